// Sends meter records to a serial device the way a meter does, so that the program can be tried
// and tested without a meter.
//
//   meter-sim --device PATH [--chunk MIN-MAX] [--pace-ms N] [--repeat N] [--seed N] FILE...
//
// See --help.

#include <fcntl.h>
#include <getopt.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "shell/Version.h"

namespace {

// Writes the bytes of the named files to a serial device in chunks of random size, with a pause
// between them if asked. ParseOptions fills the options, main joins the files into one string, and
// WriteAll sends it chunk by chunk, as many times as wanted. A helper that meets an error it
// cannot pass over calls Fail, which ends the program with 2, so main checks only the opening of
// the device. The seed fixes the chunk sizes, so a run can be repeated with the same cuts.
struct Options {
  std::string device;
  // Both bounds are inclusive, and 1 <= minChunk <= maxChunk must hold: the distribution in main
  // requires the order, and a chunk of 0 bytes would not move its loop forward.
  std::size_t minChunk = 1;
  std::size_t maxChunk = 128;
  int paceMs = 0;
  int repeat = 1;
  unsigned seed = 1;
  std::vector<std::string> files;
};

// Being noreturn, it lets Number end in a call to it without returning a value.
[[noreturn]] void Fail(const std::string& reason) {
  std::cerr << "meter-sim: " << reason << "\n";
  std::exit(2);
}

// The whole text must be used up: for "12x" stoul stops after 2 of 3 characters, so it is refused.
// An empty text or a number too large makes stoul throw, and ends in the same Fail.
unsigned long Number(const std::string& text, const char* what) {
  try {
    std::size_t used = 0;
    const unsigned long value = std::stoul(text, &used);
    if (used == text.size()) return value;
  } catch (const std::exception&) {
  }
  Fail(std::string("bad ") + what + ": " + text);
}

// The defaults in the text repeat the initial values in Options; change them together.
void PrintHelp() {
  std::cout << "Usage: meter-sim --device PATH [OPTION]... FILE...\n"
               "Send meter records to a serial device the way a meter does, so that TesselHB\n"
               "can be tried and tested without a meter. Each FILE holds raw bytes as the\n"
               "meter sends them; they go out in chunks of a random size.\n"
               "\n"
               "  -d, --device PATH    the serial device (or pseudo-terminal) to write to\n"
               "  -c, --chunk MIN-MAX  chunk sizes in bytes (default 1-128)\n"
               "  -p, --pace-ms N      milliseconds between chunks (default 0)\n"
               "  -r, --repeat N       send the files N times (default 1)\n"
               "  -s, --seed N         seed of the chunk sizes (default 1)\n"
               "  -h, --help           display this help and exit\n"
               "  -V, --version        output version information and exit\n"
               "\n"
               "Exit status: 0 when every byte was written, 2 otherwise.\n";
}

Options ParseOptions(int argc, char* argv[]) {
  static const option longOptions[] = {
      {"device", required_argument, nullptr, 'd'},  {"chunk", required_argument, nullptr, 'c'},
      {"pace-ms", required_argument, nullptr, 'p'}, {"repeat", required_argument, nullptr, 'r'},
      {"seed", required_argument, nullptr, 's'},    {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},       {nullptr, 0, nullptr, 0}};
  Options options;
  for (int option = 0;
       (option = getopt_long(argc, argv, "d:c:p:r:s:hV", longOptions, nullptr)) != -1;) {
    switch (option) {
      case 'd':
        options.device = optarg;
        break;
      case 'c': {
        const std::string range = optarg;
        const auto dash = range.find('-');
        options.minChunk = Number(range.substr(0, dash), "chunk size");
        // "16-64" gives 16 and 64. A single number such as "16" has no dash, so it serves as both
        // bounds and all chunks but a shorter last one have that size.
        options.maxChunk = dash == std::string::npos ? options.minChunk
                                                     : Number(range.substr(dash + 1), "chunk size");
        if (options.minChunk < 1 || options.maxChunk < options.minChunk) Fail("bad chunk range");
        break;
      }
      case 'p':
        options.paceMs = static_cast<int>(Number(optarg, "pace"));
        break;
      case 'r':
        options.repeat = static_cast<int>(Number(optarg, "repeat count"));
        break;
      case 's':
        options.seed = static_cast<unsigned>(Number(optarg, "seed"));
        break;
      case 'h':
        PrintHelp();
        std::exit(0);
      case 'V':
        std::cout << "meter-sim (TesselHB) " << tessel::kPackageVersion << "\n";
        std::exit(0);
      default:
        Fail("Try 'meter-sim --help' for more information.");
    }
  }
  // The order of the command line is kept, as it is the order of sending.
  for (int i = optind; i < argc; ++i)
    options.files.push_back(argv[i]);
  if (options.device.empty() || options.files.empty()) {
    Fail("a device and at least one file are needed; try 'meter-sim --help'");
  }
  return options;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Raw 9600 8N1, as the meter's line runs.
void ConfigureLine(int fd) {
  termios tty{};
  if (tcgetattr(fd, &tty) != 0) return;  // not a terminal: plain bytes are fine
  // Without raw mode the terminal layer could change the bytes on their way, such as a line feed
  // into a carriage return and line feed. It also clears the character size bits, so CS8 can
  // simply be set below.
  cfmakeraw(&tty);
  cfsetispeed(&tty, B9600);
  cfsetospeed(&tty, B9600);
  tty.c_cflag &= ~(PARENB | CSTOPB | CRTSCTS);
  tty.c_cflag |= CS8 | CLOCAL;
  tcsetattr(fd, TCSANOW, &tty);
}

void WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    // write may take less than it is given: if it takes 60 of 100 bytes, the next turn sends the
    // other 40. An interrupted call wrote nothing and is repeated.
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      Fail(std::string("write failed: ") + std::strerror(errno));
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  const Options options = ParseOptions(argc, argv);
  // All files are read before the device is opened, so an unreadable one stops the run before a
  // byte is sent.
  std::string stream;
  for (const auto& file : options.files)
    stream += ReadFile(file);

  // O_NOCTTY keeps the device from becoming the controlling terminal of this process.
  const int fd = ::open(options.device.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) Fail("cannot open " + options.device + ": " + std::strerror(errno));
  ConfigureLine(fd);

  // Made once, outside the rounds, so each round goes on with the sequence instead of repeating
  // the first round's cuts.
  std::mt19937 random(options.seed);
  std::uniform_int_distribution<std::size_t> chunkSize(options.minChunk, options.maxChunk);
  for (int round = 0; round < options.repeat; ++round) {
    for (std::size_t at = 0; at < stream.size();) {
      // The last chunk is cut to what is left, even below minChunk: with 300 bytes, at 256 and a
      // draw of 100, it is 44.
      const std::size_t size = std::min(chunkSize(random), stream.size() - at);
      WriteAll(fd, stream.data() + at, size);
      at += size;
      if (options.paceMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(options.paceMs));
    }
  }
  // Waits until a terminal has sent what is still in its output queue, before the device is
  // closed.
  tcdrain(fd);
  ::close(fd);
  return 0;
}
