#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "download/DeviceTones.h"
#include "download/PortDiscovery.h"
#include "shell/Notice.h"
#include "shell/Translation.h"

namespace tessel::test {

// Records every notice told.
class RecordingNotices : public NoticeSink {
 public:
  void Tell(Notice notice) override { told.push_back(std::move(notice)); }
  std::vector<Notice> told;
};

// Translations from a table; texts not in it have none, or the fallback's.
class MapTranslator : public Translator {
 public:
  std::string Translate(const std::string& english) const override {
    const auto found = texts.find(english);
    if (found != texts.end()) return found->second;
    return fallback ? fallback->Translate(english) : std::string();
  }
  std::map<std::string, std::string> texts;
  const Translator* fallback = nullptr;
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
