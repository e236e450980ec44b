#pragma once

#include <functional>
#include <string>
#include <utility>

namespace tessel {

// Something the core has to tell the user, as a value: its words, already in the user's language,
// and its kind. The window shows it in a message box, tesselctl on its standard error stream.
struct Notice {
  enum class Kind {
    Message,  // information: "Message"
    Warning,  // something the user should see to: "Warning"
    Error,    // a command failed: "Error"
    Meter,    // what a meter's records say: under the program's title
  };

  static Notice Message(std::string text, std::string detail = {}) {
    return {Kind::Message, std::move(text), std::move(detail)};
  }
  static Notice Warning(std::string text) { return {Kind::Warning, std::move(text), {}}; }
  static Notice Error(std::string text) { return {Kind::Error, std::move(text), {}}; }
  static Notice Meter(std::string text) { return {Kind::Meter, std::move(text), {}}; }

  Kind kind = Kind::Message;
  std::string text;
  std::string detail;  // a second paragraph, shown smaller where it can be
};

// Where the core tells its notices. Telling never waits for the user: the window shows what it
// was told once the command that told it has returned, one box at a time and in order, so no
// command runs inside a box that another opened. Called on the thread of the command.
class NoticeSink {
 public:
  virtual ~NoticeSink() = default;
  virtual void Tell(Notice notice) = 0;
};

// Runs command; an exception it throws is told in its own words as an error. Returns false then.
bool Reported(NoticeSink& sink, const std::function<void()>& command);

}  // namespace tessel
