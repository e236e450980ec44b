#include "platform/QtSerialComm.h"

#include <sys/stat.h>

#include <QFileInfo>

#include "meter/ComPort.h"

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

bool IsCharacterDevice(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

}  // namespace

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

void QtSerialComm::SetLineSettings(std::uint32_t baudRate, TParity parity, TByteSize byteSize,
                                   TStopBits stopBits) {
  baudRate_ = baudRate;
  parity_ = parity;
  byteSize_ = byteSize;
  stopBits_ = stopBits;
  if (port_.isOpen()) ApplyLineSettings();
}

void QtSerialComm::ApplyLineSettings() {
  port_.setBaudRate(static_cast<qint32>(baudRate_));
  port_.setParity(ToQt(parity_));
  port_.setDataBits(static_cast<QSerialPort::DataBits>(static_cast<int>(byteSize_) + 5));
  port_.setStopBits(ToQt(stopBits_));
  port_.setFlowControl(QSerialPort::NoFlowControl);
}

void QtSerialComm::StartComm() {
  portOpenError_.clear();
  systemError_.clear();
  if (port_.isOpen()) {
    portOpenError_ = "This serial port already opened";
    return;
  }
  const std::string device = ComPortDevice(commPort_, dataRoot_);
  port_.setPortName(QString::fromStdString(device));
  if (!port_.open(QIODevice::ReadOnly)) {
    systemError_ = device + ": " + port_.errorString().toStdString();
    portOpenError_ = IsCharacterDevice(device) || !QFileInfo::exists(QString::fromStdString(device))
                         ? "Error opening serial port"
                         : "File handle is not a comm handle ";
    return;
  }
  ApplyLineSettings();
  // Pseudo-terminals refuse the modem lines; that is no failure of the opening.
  port_.setDataTerminalReady(false);
  port_.setRequestToSend(false);
  port_.clearError();
}

void QtSerialComm::StopComm() {
  if (port_.isOpen()) port_.close();
}

bool QtSerialComm::PortOpen() const {
  return port_.isOpen();
}

std::string QtSerialComm::PortOpenError() const {
  return portOpenError_;
}

void QtSerialComm::ReadChunks() {
  char chunk[kInputLen];
  for (;;) {
    const qint64 length = port_.read(chunk, kInputLen);
    if (length <= 0) return;
    if (handler_) handler_(chunk, static_cast<std::uint16_t>(length));
  }
}

}  // namespace tessel
