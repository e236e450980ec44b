#include "platform/TermiosSerialPort.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "meter/ComPort.h"
#include "platform/PortDiagnosis.h"

namespace tessel {

namespace {

// Closes the port, its exclusive use ended first: on a pseudo-terminal the flag outlives the
// descriptor, and every later open but root's, a second Start among them, would find it busy.
void GiveBack(int fd) {
  ::ioctl(fd, TIOCNXCL);
  ::close(fd);
}

// The terminal's speed constant for a baud rate; 0 for a rate the terminal interface lacks.
speed_t Speed(std::uint32_t baudRate) {
  switch (baudRate) {
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    default:
      return 0;
  }
}

tcflag_t ParityFlags(TParity parity) {
  switch (parity) {
    case TParity::Odd:
      return PARENB | PARODD;
    case TParity::Even:
      return PARENB;
    case TParity::Mark:
      return PARENB | PARODD | CMSPAR;
    case TParity::Space:
      return PARENB | CMSPAR;
    case TParity::None:
      break;
  }
  return 0;
}

tcflag_t SizeFlag(TByteSize byteSize) {
  switch (byteSize) {
    case TByteSize::_5:
      return CS5;
    case TByteSize::_6:
      return CS6;
    case TByteSize::_7:
      return CS7;
    case TByteSize::_8:
      break;
  }
  return CS8;
}

// The line flags this port sets, and so reads back.
constexpr tcflag_t kLineFlags =
    CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CREAD | CLOCAL;

std::string SystemText(int error) {
  return std::strerror(error);
}

// The device a port name leads to: a "ports" entry is a link, and the user knows the device.
std::string LinkTarget(const std::string& device) {
  std::error_code error;
  const std::filesystem::path target = std::filesystem::canonical(device, error);
  return error ? device : target.string();
}

}  // namespace

PortFailure PortFailureFromErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
      return PortFailure::NoSuchDevice;
    case EACCES:
    case EPERM:
    case EROFS:
      return PortFailure::PermissionDenied;
    case EBUSY:
    case EWOULDBLOCK:
      return PortFailure::Busy;
    default:
      return PortFailure::Other;
  }
}

TermiosSerialPort::TermiosSerialPort(std::string dataRoot, QObject* parent)
    : QObject(parent), dataRoot_(std::move(dataRoot)) {}

TermiosSerialPort::~TermiosSerialPort() {
  Close();
}

void TermiosSerialPort::SetReceiveHandler(ReceiveHandler handler) {
  handler_ = std::move(handler);
}

void TermiosSerialPort::SetLostHandler(LostHandler handler) {
  lostHandler_ = std::move(handler);
}

void TermiosSerialPort::SetCommPort(std::uint8_t port) {
  commPort_ = port;
}

std::uint8_t TermiosSerialPort::CommPort() const {
  return commPort_;
}

void TermiosSerialPort::SetLineSettings(std::uint32_t baudRate, TParity parity, TByteSize byteSize,
                                        TStopBits stopBits) {
  baudRate_ = baudRate;
  parity_ = parity;
  byteSize_ = byteSize;
  stopBits_ = stopBits;
  if (fd_ < 0) return;
  const std::string refused = ApplyLineSettings(fd_);
  // A line that cannot run as configured would deliver garbage: it is closed, and said why.
  if (!refused.empty()) Lose(refused);
}

std::string TermiosSerialPort::ApplyLineSettings(int fd) const {
  const speed_t speed = Speed(baudRate_);
  if (speed == 0) return "the baud rate " + std::to_string(baudRate_) + " is not supported";
  termios wanted{};
  if (::tcgetattr(fd, &wanted) != 0) return SystemText(errno);
  ::cfmakeraw(&wanted);
  wanted.c_cflag &= ~kLineFlags;
  // One and a half stop bits exist only with five data bits, where the terminal gives them for
  // the two-stop-bit flag.
  wanted.c_cflag |= CREAD | CLOCAL | SizeFlag(byteSize_) | ParityFlags(parity_) |
                    (stopBits_ == TStopBits::_1 ? 0 : CSTOPB);
  // A read returns what has come, without waiting: an empty input is EAGAIN, and an end of the
  // input (0) means a hang-up.
  wanted.c_cc[VMIN] = 1;
  wanted.c_cc[VTIME] = 0;
  if (::cfsetispeed(&wanted, speed) != 0 || ::cfsetospeed(&wanted, speed) != 0 ||
      ::tcsetattr(fd, TCSANOW, &wanted) != 0) {
    return SystemText(errno);
  }
  // tcsetattr succeeds when any one setting took: every one is read back.
  termios taken{};
  if (::tcgetattr(fd, &taken) != 0) return SystemText(errno);
  if ((taken.c_cflag & kLineFlags) != (wanted.c_cflag & kLineFlags) ||
      ::cfgetispeed(&taken) != speed || ::cfgetospeed(&taken) != speed ||
      taken.c_iflag != wanted.c_iflag || taken.c_oflag != wanted.c_oflag ||
      taken.c_lflag != wanted.c_lflag) {
    return "the device did not take the line settings";
  }
  return {};
}

void TermiosSerialPort::StartComm() {
  portOpenError_.clear();
  systemError_.clear();
  openFailure_ = PortFailure::None;
  failureDetail_ = {};
  if (fd_ >= 0) {
    Fail(PortFailure::Busy, "This serial port already opened", device_, "already open");
    return;
  }
  const std::string device = LinkTarget(ComPortDevice(commPort_, dataRoot_));
  const int fd = ::open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    Fail(PortFailureFromErrno(error), "Error opening serial port", device, SystemText(error));
    return;
  }
  // Only a port this copy took is given back: another copy's exclusive use is not ended for it.
  bool taken = false;
  const auto refuse = [&](PortFailure cause, std::string text, const std::string& reason) {
    if (taken) {
      GiveBack(fd);
    } else {
      ::close(fd);
    }
    Fail(cause, std::move(text), device, reason);
  };
  if (!::isatty(fd)) {
    refuse(PortFailure::Other, "File handle is not a comm handle ", "not a terminal");
    return;
  }
  // Terminal exclusivity does not stop root, so every copy of the program also takes this lock:
  // two readers would split the meter's records between them.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TIOCEXCL) != 0) {
    const int error = errno;
    refuse(PortFailureFromErrno(error), "Error opening serial port", SystemText(error));
    return;
  }
  taken = true;
  if (const std::string refused = ApplyLineSettings(fd); !refused.empty()) {
    refuse(PortFailure::Other, "Error setting up serial port", refused);
    return;
  }
  // The meter needs no modem lines. A pseudo-terminal has none and says so; nothing else may fail.
  int lines = TIOCM_DTR | TIOCM_RTS;
  if (::ioctl(fd, TIOCMBIC, &lines) != 0 && errno != ENOTTY && errno != EINVAL) {
    const int error = errno;
    refuse(PortFailure::Other, "Error setting up serial port", SystemText(error));
    return;
  }
  ::tcflush(fd, TCIFLUSH);
  fd_ = fd;
  device_ = device;
  notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &TermiosSerialPort::ReadChunks);
}

void TermiosSerialPort::Fail(PortFailure cause, std::string text, const std::string& device,
                             const std::string& reason) {
  openFailure_ = cause;
  portOpenError_ = std::move(text);
  systemError_ = device + ": " + reason;
  failureDetail_ = DiagnosePortFailure(cause, device);
}

void TermiosSerialPort::ReadChunks() {
  char chunk[kInputLen];
  while (fd_ >= 0) {
    const ssize_t length = ::read(fd_, chunk, sizeof chunk);
    if (length > 0) {
      if (handler_) handler_(chunk, static_cast<std::uint16_t>(length));
      continue;
    }
    if (length < 0 && errno == EINTR) continue;
    if (length < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // The end of the input, or an error: the device is gone or the line hung up.
    Lose(length == 0 ? std::string("the line hung up") : SystemText(errno));
  }
}

void TermiosSerialPort::Lose(const std::string& reason) {
  const std::string lost = device_ + ": " + reason;
  Close();
  if (lostHandler_) lostHandler_(lost);
}

void TermiosSerialPort::Close() {
  if (fd_ < 0) return;
  // The notifier may be the sender of the running slot: it goes once control is back.
  notifier_->setEnabled(false);
  notifier_->deleteLater();
  notifier_ = nullptr;
  GiveBack(fd_);
  fd_ = -1;
}

void TermiosSerialPort::StopComm() {
  Close();
}

bool TermiosSerialPort::PortOpen() const {
  return fd_ >= 0;
}

PortFailureDetail TermiosSerialPort::FailureDetail() const {
  return failureDetail_;
}

std::string TermiosSerialPort::PortOpenError() const {
  return portOpenError_;
}

PortFailure TermiosSerialPort::OpenFailure() const {
  return openFailure_;
}

std::string TermiosSerialPort::SystemError() const {
  return systemError_;
}

}  // namespace tessel
