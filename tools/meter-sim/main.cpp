// Sends meter records to a serial device the way a meter does, so that the program can be tried
// and tested without a meter.
//
//   meter-sim --device PATH [--chunk MIN-MAX] [--pace-ms N] [--repeat N] [--seed N] FILE...
//
// Each FILE holds raw bytes as the meter sends them. The bytes go out in chunks of a random size
// between MIN and MAX (default 1-128) with N milliseconds between chunks (default 0).

#include <fcntl.h>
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

namespace {

struct Options {
  std::string device;
  std::size_t minChunk = 1;
  std::size_t maxChunk = 128;
  int paceMs = 0;
  int repeat = 1;
  unsigned seed = 1;
  std::vector<std::string> files;
};

[[noreturn]] void Fail(const std::string& reason) {
  std::cerr << "meter-sim: " << reason << "\n";
  std::exit(2);
}

unsigned long Number(const std::string& text, const char* what) {
  try {
    std::size_t used = 0;
    const unsigned long value = std::stoul(text, &used);
    if (used == text.size()) return value;
  } catch (const std::exception&) {
  }
  Fail(std::string("bad ") + what + ": " + text);
}

Options ParseOptions(int argc, char* argv[]) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) Fail(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--device") {
      options.device = value();
    } else if (arg == "--chunk") {
      const std::string range = value();
      const auto dash = range.find('-');
      options.minChunk = Number(range.substr(0, dash), "chunk size");
      options.maxChunk = dash == std::string::npos ? options.minChunk
                                                   : Number(range.substr(dash + 1), "chunk size");
      if (options.minChunk < 1 || options.maxChunk < options.minChunk) Fail("bad chunk range");
    } else if (arg == "--pace-ms") {
      options.paceMs = static_cast<int>(Number(value(), "pace"));
    } else if (arg == "--repeat") {
      options.repeat = static_cast<int>(Number(value(), "repeat count"));
    } else if (arg == "--seed") {
      options.seed = static_cast<unsigned>(Number(value(), "seed"));
    } else if (arg.starts_with("--")) {
      Fail("unknown option " + arg);
    } else {
      options.files.push_back(arg);
    }
  }
  if (options.device.empty() || options.files.empty()) {
    Fail("usage: meter-sim --device PATH [--chunk MIN-MAX] [--pace-ms N] [--repeat N] FILE...");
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
  cfmakeraw(&tty);
  cfsetispeed(&tty, B9600);
  cfsetospeed(&tty, B9600);
  tty.c_cflag &= ~(PARENB | CSTOPB | CRTSCTS);
  tty.c_cflag |= CS8 | CLOCAL;
  tcsetattr(fd, TCSANOW, &tty);
}

void WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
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
  std::string stream;
  for (const auto& file : options.files)
    stream += ReadFile(file);

  const int fd = ::open(options.device.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) Fail("cannot open " + options.device + ": " + std::strerror(errno));
  ConfigureLine(fd);

  std::mt19937 random(options.seed);
  std::uniform_int_distribution<std::size_t> chunkSize(options.minChunk, options.maxChunk);
  for (int round = 0; round < options.repeat; ++round) {
    for (std::size_t at = 0; at < stream.size();) {
      const std::size_t size = std::min(chunkSize(random), stream.size() - at);
      WriteAll(fd, stream.data() + at, size);
      at += size;
      if (options.paceMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(options.paceMs));
    }
  }
  tcdrain(fd);
  ::close(fd);
  return 0;
}
