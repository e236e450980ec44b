#pragma once

#include <QObject>
#include <QSerialPort>
#include <string>

#include "meter/SerialPort.h"

namespace tessel {

// The cause of a failed opening for the errno of opening the device.
PortFailure PortFailureFromErrno(int error);

// The meter's serial port on QSerialPort: receive only, no flow control, DTR and RTS off, and
// received bytes handed on in chunks of at most 128 bytes on the thread that owns the object. An
// open port is also held with an exclusive advisory lock, which another copy of the program
// (root's too) sees as busy.
class QtSerialComm : public QObject, public SerialPort {
  Q_OBJECT

 public:
  static constexpr qint64 kInputLen = 128;

  // dataRoot is where the "ports" folder that maps COM numbers to devices may be.
  explicit QtSerialComm(std::string dataRoot, QObject* parent = nullptr);
  ~QtSerialComm() override;

  void SetReceiveHandler(ReceiveHandler handler) override;
  void SetCommPort(std::uint8_t port) override;
  std::uint8_t CommPort() const override;
  void SetLineSettings(std::uint32_t baudRate, TParity parity, TByteSize byteSize,
                       TStopBits stopBits) override;
  void StartComm() override;
  void StopComm() override;
  bool PortOpen() const override;
  std::string PortOpenError() const override;
  PortFailure OpenFailure() const override;
  std::string SystemError() const override;
  PortFailureDetail FailureDetail() const override;

 private:
  void ApplyLineSettings();
  void Fail(PortFailure cause, std::string text, const std::string& device,
            const std::string& reason);
  void ReadChunks();

  std::string dataRoot_;
  QSerialPort port_;
  ReceiveHandler handler_;
  std::uint8_t commPort_ = 1;
  std::uint32_t baudRate_ = 9600;
  TParity parity_ = TParity::None;
  TByteSize byteSize_ = TByteSize::_8;
  TStopBits stopBits_ = TStopBits::_1;
  PortFailure openFailure_ = PortFailure::None;
  std::string portOpenError_;
  std::string systemError_;
  PortFailureDetail failureDetail_;
};

}  // namespace tessel
