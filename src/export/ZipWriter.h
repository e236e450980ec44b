#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {

// Writes a zip archive to an open, seekable file, part by part, holding only the directory in
// memory. Parts arrive compressed: copied from another archive as they are, or deflated by the
// caller as they are produced. Sizes past 4 GiB are refused (no Zip64). Throws std::runtime_error
// with the system's reason when the file cannot be written.
class ZipWriter {
 public:
  static constexpr std::uint16_t kStored = 0;
  static constexpr std::uint16_t kDeflated = 8;

  struct PartInfo {
    std::uint16_t method = kDeflated;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;                     // uncompressed
    std::uint32_t dosTime = 0, dosDate = 0x21;  // 1980-01-01 00:00
  };

  explicit ZipWriter(int fd) : fd_(fd) {}

  // A part whose compressed bytes are written in pieces between Begin and End; End gives what
  // they unpack to.
  void Begin(const std::string& name);
  void Write(std::string_view compressed);
  void End(const PartInfo& info);

  // Writes the directory; the archive is complete.
  void Finish();

 private:
  struct Entry {
    std::string name;
    PartInfo info;
    std::uint64_t compressedSize, offset;
  };
  void WriteAt(std::uint64_t offset, std::string_view bytes);

  int fd_;
  std::uint64_t at_ = 0;  // bytes written so far
  std::vector<Entry> entries_;
};

// Converts a time as seconds since 1970 to the archive's date and time fields, which hold no time
// zone: as local time, or with utc as UTC (a build's fixed date, the same wherever it is made).
// A time before 1980 gives 1980-01-01 00:00.
void ToDosTime(std::int64_t seconds, std::uint32_t& dosTime, std::uint32_t& dosDate,
               bool utc = false);

}  // namespace tessel
