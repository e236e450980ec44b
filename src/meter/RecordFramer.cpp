#include "meter/RecordFramer.h"

#include <algorithm>
#include <utility>

namespace tessel {

namespace {

constexpr std::string_view kRecordEnd{"\r\n\r\n", 4};
constexpr std::string_view kShortRecordEnd{"\r\n\0", 3};

}  // namespace

void RecordFramer::Receive(std::string_view chunk, TBufQuery& records) {
  buffer_.append(chunk);
  // Each record ends at the first end marker after it, of either kind: whichever marker a meter
  // sends, and however the system splits the reads, the same records come out.
  for (;;) {
    // Line breaks begin no record, but inside a damaged part they are its bytes.
    if (!inDamaged_) StripLeadingLineBreaks();
    const auto end4 = Find(kRecordEnd, searched4_);
    const auto end3 = Find(kShortRecordEnd, searched3_);
    if (end4 == std::string::npos && end3 == std::string::npos) break;
    if (end3 == std::string::npos || (end4 != std::string::npos && end4 < end3)) {
      Cut(end4 + kRecordEnd.size(), records);
    } else {
      Cut(end3 + kShortRecordEnd.size(), records);
    }
  }
  if (inDamaged_ || buffer_.size() - head_ > kLongestRecord) {
    // The last bytes stay: an end marker may start in them. The rest of the part, up to its end
    // marker, is damaged too.
    const std::size_t end =
        buffer_.size() - std::min(buffer_.size() - head_, kRecordEnd.size() - 1);
    damaged_.append(buffer_, head_, end - head_);
    inDamaged_ = true;
    head_ = end;
    searched4_ = std::max(searched4_, head_);
    searched3_ = std::max(searched3_, head_);
  }
  Compact();
}

std::string RecordFramer::TakeDamaged() {
  return std::exchange(damaged_, {});
}

std::size_t RecordFramer::Find(std::string_view marker, std::size_t& searched) const {
  const auto at = buffer_.find(marker, std::max(head_, searched));
  if (at == std::string::npos) {
    // A marker may still start in the last bytes, once the rest of it comes.
    searched = std::max(head_, buffer_.size() - std::min(buffer_.size(), marker.size() - 1));
  }
  return at;
}

void RecordFramer::Clear() {
  buffer_.clear();
  damaged_.clear();
  inDamaged_ = false;
  head_ = searched4_ = searched3_ = 0;
}

void RecordFramer::StripLeadingLineBreaks() {
  while (buffer_.size() - head_ >= 2 && buffer_[head_] == '\r' && buffer_[head_ + 1] == '\n') {
    head_ += 2;
  }
}

void RecordFramer::Cut(std::size_t end, TBufQuery& records) {
  // However the stream was split, a part longer than a record is damaged as a whole.
  if (inDamaged_ || end - head_ > kLongestRecord) {
    damaged_.append(buffer_, head_, end - head_);
    inDamaged_ = false;
  } else {
    records.Push(buffer_.substr(head_, end - head_));
  }
  head_ = end;
  searched4_ = std::max(searched4_, head_);
  searched3_ = std::max(searched3_, head_);
}

void RecordFramer::Compact() {
  if (head_ == buffer_.size()) {
    buffer_.clear();
    head_ = searched4_ = searched3_ = 0;
  } else if (head_ > buffer_.size() / 2) {
    buffer_.erase(0, head_);
    searched4_ -= head_;
    searched3_ -= head_;
    head_ = 0;
  }
}

}  // namespace tessel
