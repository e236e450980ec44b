#include "meter/RecordFramer.h"

#include <algorithm>

namespace tessel {

namespace {

constexpr std::string_view kRecordEnd{"\r\n\r\n", 4};
constexpr std::string_view kShortRecordEnd{"\r\n\0", 3};

}  // namespace

void RecordFramer::Receive(std::string_view chunk, TBufQuery& records) {
  buffer_.append(chunk);
  StripLeadingLineBreaks();

  for (;;) {
    const auto at = buffer_.find(kRecordEnd, std::max(head_, searched4_));
    if (at == std::string::npos) {
      searched4_ =
          std::max(head_, buffer_.size() - std::min(buffer_.size(), kRecordEnd.size() - 1));
      break;
    }
    Cut(at + kRecordEnd.size(), records);
    StripLeadingLineBreaks();
  }

  const auto at = buffer_.find(kShortRecordEnd, std::max(head_, searched3_));
  if (at == std::string::npos) {
    searched3_ =
        std::max(head_, buffer_.size() - std::min(buffer_.size(), kShortRecordEnd.size() - 1));
  } else {
    Cut(at + kShortRecordEnd.size(), records);
  }
  Compact();
}

void RecordFramer::Clear() {
  buffer_.clear();
  head_ = searched4_ = searched3_ = 0;
}

void RecordFramer::StripLeadingLineBreaks() {
  while (buffer_.size() - head_ >= 2 && buffer_[head_] == '\r' && buffer_[head_ + 1] == '\n') {
    head_ += 2;
  }
}

void RecordFramer::Cut(std::size_t end, TBufQuery& records) {
  records.Push(buffer_.substr(head_, end - head_));
  head_ = end;
  searched4_ = std::max(searched4_, head_);
  searched3_ = std::max(searched3_, head_);
}

void RecordFramer::Compact() {
  if (head_ == buffer_.size()) {
    Clear();
  } else if (head_ > buffer_.size() / 2) {
    buffer_.erase(0, head_);
    searched4_ -= head_;
    searched3_ -= head_;
    head_ = 0;
  }
}

}  // namespace tessel
