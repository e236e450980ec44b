/*
 * Receives a meter's bytes through QSerialPort and keeps the outcome of the last attempt to open
 * the port. Port number and line settings may be stored beforehand; StartComm resolves the number
 * to a device, opens it, takes an advisory lock and then applies the settings. From then on
 * readyRead drives ReadChunks, which passes the data to the handler. StartComm returns nothing, so
 * callers learn of a failure from PortOpen and the error getters, whose values Fail sets.
 */
#include "platform/QtSerialComm.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QFileInfo>

#include "meter/ComPort.h"
#include "platform/PortDiagnosis.h"

namespace tessel {

namespace {

QSerialPort::Parity ToQt(TParity parity) {
  switch (parity) {
    case TParity::Odd:
      return QSerialPort::OddParity;
    case TParity::Even:
      return QSerialPort::EvenParity;
    case TParity::Mark:
      return QSerialPort::MarkParity;
    case TParity::Space:
      return QSerialPort::SpaceParity;
    case TParity::None:
      break;
  }
  return QSerialPort::NoParity;
}

QSerialPort::StopBits ToQt(TStopBits stopBits) {
  switch (stopBits) {
    case TStopBits::_1_5:
      return QSerialPort::OneAndHalfStop;
    case TStopBits::_2:
      return QSerialPort::TwoStop;
    case TStopBits::_1:
      break;
  }
  return QSerialPort::OneStop;
}

// stat follows links, so a link to a device counts as the device.
bool IsCharacterDevice(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

// The errno of opening the device ourselves, as QSerialPort opens it; 0 when that succeeds.
int ProbeOpen(const std::string& device) {
  // O_NOCTTY keeps the device from becoming the controlling terminal, and O_NONBLOCK keeps the
  // open from waiting for a carrier.
  const int fd = ::open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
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
    // A non-blocking flock reports a lock held elsewhere with this errno.
    case EWOULDBLOCK:
      return PortFailure::Busy;
    default:
      return PortFailure::Other;
  }
}

QtSerialComm::QtSerialComm(std::string dataRoot, QObject* parent)
    : QObject(parent), dataRoot_(std::move(dataRoot)) {
  connect(&port_, &QSerialPort::readyRead, this, &QtSerialComm::ReadChunks);
}

QtSerialComm::~QtSerialComm() {
  StopComm();
}

void QtSerialComm::SetReceiveHandler(ReceiveHandler handler) {
  handler_ = std::move(handler);
}

void QtSerialComm::SetCommPort(std::uint8_t port) {
  commPort_ = port;
}

std::uint8_t QtSerialComm::CommPort() const {
  return commPort_;
}

void QtSerialComm::SetLineSettings(std::uint32_t baudRate, TParity parity, TByteSize byteSize,
                                   TStopBits stopBits) {
  baudRate_ = baudRate;
  parity_ = parity;
  byteSize_ = byteSize;
  stopBits_ = stopBits;
  // On a closed port the values just wait for StartComm.
  if (port_.isOpen()) ApplyLineSettings();
}

void QtSerialComm::ApplyLineSettings() {
  port_.setBaudRate(static_cast<qint32>(baudRate_));
  port_.setParity(ToQt(parity_));
  // The sum is the number of data bits: an enum value of 3 gives 8, which is Data8.
  port_.setDataBits(static_cast<QSerialPort::DataBits>(static_cast<int>(byteSize_) + 5));
  port_.setStopBits(ToQt(stopBits_));
  port_.setFlowControl(QSerialPort::NoFlowControl);
}

void QtSerialComm::StartComm() {
  portOpenError_.clear();
  systemError_.clear();
  openFailure_ = PortFailure::None;
  failureDetail_ = {};
  // The open port is left running here, so OpenFailure can say Busy while PortOpen is still true.
  if (port_.isOpen()) {
    Fail(PortFailure::Busy, "This serial port already opened", port_.portName().toStdString(),
         "already open");
    return;
  }
  const std::string device = ComPortDevice(commPort_, dataRoot_);
  port_.setPortName(QString::fromStdString(device));
  if (!port_.open(QIODevice::ReadOnly)) {
    const std::string reason = port_.errorString().toStdString();
    // A path that exists but is no character device, such as a regular file, gets its own message;
    // a missing path goes on to the errno mapping below.
    if (!IsCharacterDevice(device) && QFileInfo::exists(QString::fromStdString(device))) {
      Fail(PortFailure::Other, "File handle is not a comm handle ", device, reason);
      return;
    }
    // QSerialPort reports permission, busy and lock failures alike; the errno of our own try at
    // the device tells them apart. A device we can open was held by QSerialPort's lock: busy.
    const int error =
        port_.error() == QSerialPort::DeviceNotFoundError ? ENOENT : ProbeOpen(device);
    Fail(error == 0 ? PortFailure::Busy : PortFailureFromErrno(error), "Error opening serial port",
         device, reason);
    return;
  }
  // Terminal exclusivity does not stop root, so every copy of the program also takes this lock:
  // two readers would split the meter's records between them.
  if (::flock(static_cast<int>(port_.handle()), LOCK_EX | LOCK_NB) != 0) {
    // Closing may overwrite errno, so it is saved first.
    const int error = errno;
    port_.close();
    Fail(PortFailureFromErrno(error), "Error opening serial port", device, std::strerror(error));
    return;
  }
  ApplyLineSettings();
  // Pseudo-terminals refuse the modem lines; that is no failure of the opening.
  port_.setDataTerminalReady(false);
  port_.setRequestToSend(false);
  // Otherwise a refused modem line would linger in port_.error().
  port_.clearError();
}

void QtSerialComm::Fail(PortFailure cause, std::string text, const std::string& device,
                        const std::string& reason) {
  openFailure_ = cause;
  portOpenError_ = std::move(text);
  systemError_ = device + ": " + reason;
  failureDetail_ = DiagnosePortFailure(cause, device);
}

// Closing the descriptor also drops the flock; the recorded failure stays until the next
// StartComm.
void QtSerialComm::StopComm() {
  if (port_.isOpen()) port_.close();
}

bool QtSerialComm::PortOpen() const {
  return port_.isOpen();
}

PortFailureDetail QtSerialComm::FailureDetail() const {
  return failureDetail_;
}

std::string QtSerialComm::PortOpenError() const {
  return portOpenError_;
}

PortFailure QtSerialComm::OpenFailure() const {
  return openFailure_;
}

std::string QtSerialComm::SystemError() const {
  return systemError_;
}

// Drains the port: 300 buffered bytes reach the handler as 128, 128 and 44. The buffer is reused
// for each read, so a handler must copy what it keeps. If the handler calls StopComm, the next
// read returns -1 and the loop ends.
void QtSerialComm::ReadChunks() {
  char chunk[kInputLen];
  for (;;) {
    const qint64 length = port_.read(chunk, kInputLen);
    if (length <= 0) return;
    if (handler_) handler_(chunk, static_cast<std::uint16_t>(length));
  }
}

}  // namespace tessel
