/*
 * Wraps messages in MLLP's control bytes and picks messages out of a byte stream. A frame received
 * in part is kept between calls, so Next carries on where it stopped.
 */
#include "ehr/Mllp.h"

namespace tessel {

namespace {

constexpr char kStart = 0x0B;
constexpr char kEnd = 0x1C;
constexpr char kEndLast = 0x0D;

}  // namespace

std::string MllpFramed(std::string_view message) {
  std::string framed;
  framed.reserve(message.size() + 3);
  framed += kStart;
  framed += message;
  framed += kEnd;
  framed += kEndLast;
  return framed;
}

void MllpReader::Add(std::string_view bytes) {
  pending_ += bytes;
}

std::optional<std::string> MllpReader::Next() {
  std::size_t at = 0;
  std::optional<std::string> message;
  while (at < pending_.size() && !message) {
    const char c = pending_[at++];
    if (!inFrame_) {
      inFrame_ = c == kStart;
      continue;
    }
    // A 0x0D by itself ends an HL7 segment and stays in the frame; only straight after 0x1C does
    // it end the frame.
    if (c == kStart) {
      frame_.clear();  // a frame begun again: the broken one is dropped
    } else if (c == kEndLast && !frame_.empty() && frame_.back() == kEnd) {
      frame_.pop_back();
      message = std::move(frame_);
      frame_.clear();
      inFrame_ = false;
    } else {
      frame_ += c;
    }
  }
  pending_.erase(0, at);
  return message;
}

}  // namespace tessel
