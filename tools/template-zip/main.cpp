// Zips the export's template from its parts, the same from build to build: the parts in the
// order given, deflated, each dated by SOURCE_DATE_EPOCH in UTC (the release's date) and with no
// other time, owner or permission in the archive.
//
//   tessel-template-zip OUTPUT DIR PART...   (PART a path under DIR, as the archive names it)

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "export/Deflater.h"
#include "export/ZipWriter.h"
#include "shell/FileRead.h"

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
      zip.Begin(argv[i]);
      tessel::Deflater deflater(Z_BEST_COMPRESSION);
      deflater.Add(bytes, Z_FINISH, [&zip](std::string_view out) { zip.Write(out); });
      tessel::ZipWriter::PartInfo info;
      info.crc = deflater.Crc();
      info.size = deflater.Size();
      tessel::ToDosTime(std::strtoll(epoch, nullptr, 10), info.dosTime, info.dosDate, true);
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
