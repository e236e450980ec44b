#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "meter/MeterQueues.h"

namespace tessel {

// Cuts the meter's byte stream into raw records: each record ends at the first CR LF CR LF or
// CR LF NUL after it, so the records do not depend on how the stream was split into chunks. Line
// breaks in front of a record are dropped. Linear in the bytes received: bytes already searched
// are not searched again and the buffer is compacted only when half of it is spent.
//
// A record holds at most kLongestRecord bytes, its end marker among them (a meter's hold about
// 150): a longer part is damaged, no record, and is put aside for TakeDamaged up to and with its
// end marker. What the framer holds stays bounded whatever the stream, and which parts are damaged
// does not depend on how the stream was split either.
//
// One thread, the meter driver's receiving one; throws only std::bad_alloc.
class RecordFramer {
 public:
  static constexpr std::size_t kLongestRecord = 4096;

  void Receive(std::string_view chunk, TBufQuery& records);
  void Clear();
  // The damaged parts put aside since the last take, in the order received.
  std::string TakeDamaged();

  // Bytes received and not yet cut into a record.
  std::string_view Pending() const { return std::string_view(buffer_).substr(head_); }

 private:
  void StripLeadingLineBreaks();
  // The first marker at or after the searched mark; npos when none is complete yet.
  std::size_t Find(std::string_view marker, std::size_t& searched) const;
  void Cut(std::size_t end, TBufQuery& records);
  void Compact();

  std::string buffer_;
  std::string damaged_;
  bool inDamaged_ = false;     // the pending bytes end a damaged part
  std::size_t head_ = 0;       // start of the pending bytes
  std::size_t searched4_ = 0;  // no CR LF CR LF starts in [head_, searched4_)
  std::size_t searched3_ = 0;  // no CR LF NUL starts in [head_, searched3_)
};

}  // namespace tessel
