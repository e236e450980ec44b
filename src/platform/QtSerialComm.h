#pragma once

#include <QObject>
#include <QSerialPort>
#include <string>

#include "meter/SerialPort.h"

namespace tessel {

// The meter's serial port on QSerialPort: receive only, no flow control, DTR and RTS off, and
// received bytes handed on in chunks of at most 128 bytes on the thread that owns the object.
class QtSerialComm : public QObject, public SerialPort {
  Q_OBJECT

 public:
  static constexpr qint64 kInputLen = 128;

  // dataRoot is where the "ports" folder that maps COM numbers to devices may be.
  explicit QtSerialComm(std::string dataRoot, QObject* parent = nullptr);
  ~QtSerialComm() override;

  void SetReceiveHandler(ReceiveHandler handler) override;
  void SetCommPort(std::uint8_t port) override;
  void SetLineSettings(std::uint32_t baudRate, TParity parity, TByteSize byteSize,
                       TStopBits stopBits) override;
  void StartComm() override;
  void StopComm() override;
  bool PortOpen() const override;
  std::string PortOpenError() const override;

  std::string CommName() const { return "COM" + std::to_string(commPort_); }
  // The system's own words for the last failure to open, for diagnostics.
  std::string SystemError() const { return systemError_; }

 private:
  void ApplyLineSettings();
  void ReadChunks();

  std::string dataRoot_;
  QSerialPort port_;
  ReceiveHandler handler_;
  std::uint8_t commPort_ = 1;
  std::uint32_t baudRate_ = 9600;
  TParity parity_ = TParity::None;
  TByteSize byteSize_ = TByteSize::_8;
  TStopBits stopBits_ = TStopBits::_1;
  std::string portOpenError_;
  std::string systemError_;
};

}  // namespace tessel
