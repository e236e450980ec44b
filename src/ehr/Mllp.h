#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessel {

// The minimal lower layer protocol: each message between a start byte 0x0B and the end bytes
// 0x1C 0x0D.
std::string MllpFramed(std::string_view message);

// Takes the bytes a peer sends, in whatever pieces they arrive, and gives the messages framed in
// them. Bytes outside a frame are dropped. One thread.
class MllpReader {
 public:
  // Refuses a frame longer than this (a peer that never ends one).
  static constexpr std::size_t kLongestMessage = 1 << 20;

  void Add(std::string_view bytes);
  // The next whole message, without its frame; nothing until one has arrived.
  std::optional<std::string> Next();
  // Whether a frame has grown past kLongestMessage without its end.
  bool Overlong() const { return inFrame_ && frame_.size() > kLongestMessage; }

 private:
  std::string pending_;  // bytes not yet looked at
  std::string frame_;
  bool inFrame_ = false;
};

}  // namespace tessel
