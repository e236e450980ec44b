// Zips the export's template from its parts, the same from build to build: the parts in the
// order given, deflated, each dated by SOURCE_DATE_EPOCH in UTC (the release's date) and with no
// other time, owner or permission in the archive.
//
//   tessel-template-zip OUTPUT DIR PART...   (PART a path under DIR, as the archive names it)

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "export/ZipWriter.h"
#include "shell/FileRead.h"

namespace {

std::string Deflated(const std::string& bytes) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflate cannot start");
  std::string out(deflateBound(&stream, bytes.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  if (argc < 4 || !epoch) {
    std::fprintf(stderr, "usage: SOURCE_DATE_EPOCH=S tessel-template-zip OUTPUT DIR PART...\n");
    return 2;
  }
  try {
    const int fd = ::open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error(std::string("cannot create ") + argv[1]);
    tessel::ZipWriter zip(fd);
    for (int i = 3; i < argc; ++i) {
      const std::string bytes = tessel::ReadWholeFile(std::string(argv[2]) + "/" + argv[i]);
      tessel::ZipWriter::PartInfo info;
      info.crc = static_cast<std::uint32_t>(
          crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
      info.size = bytes.size();
      tessel::ToDosTime(std::strtoll(epoch, nullptr, 10), info.dosTime, info.dosDate, true);
      zip.Begin(argv[i]);
      zip.Write(Deflated(bytes));
      zip.End(info);
    }
    zip.Finish();
    if (::close(fd) != 0) throw std::runtime_error(std::string("cannot write ") + argv[1]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tessel-template-zip: %s\n", error.what());
    return 1;
  }
  return 0;
}
