/*
 * Lays out a zip archive on a file descriptor from parts handed over already compressed. A part
 * takes Begin, its Write calls, then End, which goes back to fill in the sizes and checksum that
 * Begin left as zeros. at_ is the append position they share, and entries_ collects what the
 * directory repeats about the parts, so Finish comes once, after the last End.
 */
#include "export/ZipWriter.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>
#include <stdexcept>

namespace tessel {

namespace {

constexpr std::uint64_t kLimit = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint16_t kUtf8Names = 1 << 11;

void Put16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

// Low half first, so Put16's little-endian order carries through: 0x04034b50 goes out as the bytes
// 50 4B 03 04.
void Put32(std::string& out, std::uint64_t value) {
  Put16(out, static_cast<std::uint32_t>(value & 0xFFFF));
  Put16(out, static_cast<std::uint32_t>((value >> 16) & 0xFFFF));
}

void CheckSize(std::uint64_t size) {
  if (size > kLimit) throw std::runtime_error("The workbook is larger than 4 GiB");
}

}  // namespace

// Seconds are stored halved, so 13:45:31 reads back as 13:45:30. Years count from 1980: 2024-03-05
// packs as 44 << 9 | 3 << 5 | 5, or 0x5865. The fallback date 0x21 is month 1, day 1 of year 0,
// since neither field counts from zero.
void ToDosTime(std::int64_t seconds, std::uint32_t& dosTime, std::uint32_t& dosDate, bool utc) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  if (!(utc ? gmtime_r(&time, &parts) : localtime_r(&time, &parts)) || parts.tm_year < 80) {
    dosTime = 0;
    dosDate = 0x21;
    return;
  }
  dosTime = static_cast<std::uint32_t>(parts.tm_hour << 11 | parts.tm_min << 5 | parts.tm_sec / 2);
  dosDate = static_cast<std::uint32_t>((parts.tm_year - 80) << 9 | (parts.tm_mon + 1) << 5 |
                                       parts.tm_mday);
}

void ZipWriter::WriteAt(std::uint64_t offset, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written =
        ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (written < 0 && errno == EINTR) continue;
    // A write of zero bytes sets no errno and would repeat forever, so it is reported as EIO.
    if (written <= 0) throw std::runtime_error(std::strerror(written < 0 ? errno : EIO));
    done += static_cast<std::size_t>(written);
  }
}

void ZipWriter::Begin(const std::string& name) {
  entries_.push_back({name, {}, 0, at_});
  // The sizes and checksum are filled in by End, once they are known.
  std::string header;
  Put32(header, 0x04034b50);
  Put16(header, 20);  // version needed: deflate
  Put16(header, kUtf8Names);
  Put16(header, 0);  // method, time, date, crc and sizes: by End
  Put16(header, 0);
  Put16(header, 0);
  Put32(header, 0);
  Put32(header, 0);
  Put32(header, 0);
  Put16(header, static_cast<std::uint32_t>(name.size()));
  Put16(header, 0);
  header += name;
  Write(header);
}

void ZipWriter::Write(std::string_view compressed) {
  WriteAt(at_, compressed);
  at_ += compressed.size();
}

void ZipWriter::End(const PartInfo& info) {
  Entry& entry = entries_.back();
  // 30 is the length of Begin's fixed fields: for a 10-byte name at offset 100 the data starts at
  // 140.
  const std::uint64_t dataStart = entry.offset + 30 + entry.name.size();
  entry.info = info;
  entry.compressedSize = at_ - dataStart;
  CheckSize(entry.compressedSize);
  CheckSize(info.size);
  // Also bounds the offset of the next part, which the directory stores in 32 bits.
  CheckSize(at_);
  std::string fields;
  Put16(fields, info.method);
  Put16(fields, info.dosTime);
  Put16(fields, info.dosDate);
  Put32(fields, info.crc);
  Put32(fields, entry.compressedSize);
  Put32(fields, info.size);
  // Skips the signature, version and flags (4 + 2 + 2 bytes); the 18 bytes written end just before
  // the name's length. WriteAt leaves at_ alone, so the next part still follows the data.
  WriteAt(entry.offset + 8, fields);
}

void ZipWriter::Finish() {
  std::string directory;
  for (const Entry& entry : entries_) {
    Put32(directory, 0x02014b50);
    Put16(directory, 0x0314);  // made by: Unix, 2.0
    Put16(directory, 20);
    Put16(directory, kUtf8Names);
    Put16(directory, entry.info.method);
    Put16(directory, entry.info.dosTime);
    Put16(directory, entry.info.dosDate);
    Put32(directory, entry.info.crc);
    Put32(directory, entry.compressedSize);
    Put32(directory, entry.info.size);
    Put16(directory, static_cast<std::uint32_t>(entry.name.size()));
    Put16(directory, 0);               // extra
    Put16(directory, 0);               // comment
    Put16(directory, 0);               // disk
    Put16(directory, 0);               // internal attributes
    Put32(directory, 0100644u << 16);  // a regular file, rw-r--r--
    Put32(directory, entry.offset);
    directory += entry.name;
  }
  // Taken before the Write below moves at_ past the directory.
  const std::uint64_t start = at_;
  const std::uint64_t size = directory.size();
  CheckSize(start + size);
  if (entries_.size() > 0xFFFF) throw std::runtime_error("The workbook has too many parts");
  Put32(directory, 0x06054b50);
  Put16(directory, 0);  // this disk, the directory's disk
  Put16(directory, 0);
  Put16(directory, static_cast<std::uint32_t>(entries_.size()));
  Put16(directory, static_cast<std::uint32_t>(entries_.size()));
  Put32(directory, size);
  Put32(directory, start);
  Put16(directory, 0);  // comment
  Write(directory);
}

}  // namespace tessel
