/*
 * Turns a std::exception from a command into an error notice; anything else thrown passes through.
 */
#include "shell/Notice.h"

#include <exception>

namespace tessel {

bool Reported(NoticeSink& sink, const std::function<void()>& command) {
  try {
    command();
    return true;
  } catch (const std::exception& error) {
    sink.Tell(Notice::Error(error.what()));
    return false;
  }
}

}  // namespace tessel
