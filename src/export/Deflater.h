#pragma once

#include <zlib.h>

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string_view>

namespace tessel {

// Raw deflate into a sink, in pieces, keeping the CRC-32 and size of what went in, as a zip entry
// needs them. Streams flushed to a byte boundary and not finished may be followed by another
// stream's bytes: the parts of the sheet are deflated apart and joined. One thread at a time.
class Deflater {
 public:
  // level as zlib's: 1 fastest, 9 smallest. Throws std::bad_alloc when zlib cannot start.
  explicit Deflater(int level) {
    if (deflateInit2(&stream_, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      throw std::bad_alloc();
  }
  ~Deflater() { deflateEnd(&stream_); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  std::uint32_t Crc() const { return crc_; }
  std::uint64_t Size() const { return size_; }

  // Calls sink with compressed bytes; flush is Z_NO_FLUSH, Z_SYNC_FLUSH or Z_FINISH. Throws what
  // sink throws, and std::logic_error when called again after Z_FINISH.
  template <typename Sink>
  void Add(std::string_view text, int flush, Sink&& sink) {
    crc_ = static_cast<std::uint32_t>(
        crc32_z(crc_, reinterpret_cast<const Bytef*>(text.data()), text.size()));
    size_ += text.size();
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream_.avail_in = static_cast<uInt>(text.size());
    char out[1 << 16];
    do {
      stream_.next_out = reinterpret_cast<Bytef*>(out);
      stream_.avail_out = sizeof out;
      if (deflate(&stream_, flush) == Z_STREAM_ERROR) throw std::logic_error("deflate failed");
      sink(std::string_view(out, sizeof out - stream_.avail_out));
    } while (stream_.avail_out == 0);
  }

 private:
  z_stream stream_{};
  std::uint32_t crc_ = static_cast<std::uint32_t>(crc32_z(0, Z_NULL, 0));
  std::uint64_t size_ = 0;
};

}  // namespace tessel
