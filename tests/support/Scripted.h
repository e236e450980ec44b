#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "download/DeviceTones.h"
#include "download/PortDiscovery.h"
#include "shell/MessageBox.h"
#include "shell/Translation.h"

namespace tessel::test {

// Records every message box and answers with a scripted answer.
class RecordingBox : public MessageBox {
 public:
  struct Shown {
    std::string text, caption;
    BoxIcon icon;
    BoxButtons buttons;
    std::string detail;
  };

  BoxAnswer Show(const std::string& text, const std::string& caption, BoxIcon icon,
                 BoxButtons buttons) override {
    return ShowWithDetail(text, {}, caption, icon, buttons);
  }
  BoxAnswer ShowWithDetail(const std::string& text, const std::string& detail,
                           const std::string& caption, BoxIcon icon, BoxButtons buttons) override {
    shown.push_back({text, caption, icon, buttons, detail});
    // What the user's event loop may do while the box is open.
    if (whileShown) whileShown();
    return buttons == BoxButtons::Ok ? BoxAnswer::Ok : answer;
  }

  BoxAnswer answer = BoxAnswer::Yes;
  std::function<void()> whileShown;
  std::vector<Shown> shown;
};

// Translations from a table; texts not in it have none.
class MapTranslator : public Translator {
 public:
  std::string Translate(const std::string& english) const override {
    const auto found = texts.find(english);
    return found == texts.end() ? std::string() : found->second;
  }
  std::map<std::string, std::string> texts;
};

// The ports the system would list; a scan counts itself.
class ListedPorts : public ComPortRegistry {
 public:
  std::vector<std::string> ScanComPortNames() override {
    ++scans;
    return names;
  }
  std::vector<std::string> names;
  int scans = 0;
};

// Records the tones asked for, each as {frequency, duration}, and plays none.
class RecordingTones : public TonePlayer {
 public:
  void PlayTone(std::uint16_t frequency, std::int32_t duration) override {
    played.push_back({frequency, duration});
  }
  std::vector<std::pair<int, int>> played;
};

}  // namespace tessel::test
