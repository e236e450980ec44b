#pragma once

#include <QObject>
#include <memory>
#include <string>

#include "meter/SerialPort.h"

class QSocketNotifier;

namespace tessel {

// The cause of a failed opening for the errno of opening the device.
PortFailure PortFailureFromErrno(int error);

// The meter's serial port on the terminal device itself: opened once, receive only, raw, no flow
// control, DTR and RTS off, and held with terminal exclusivity and an exclusive advisory lock,
// which another copy of the program (root's too) sees as busy. The system's error is mapped into
// a cause where it arises; every line setting is read back and checked (a pseudo-terminal's modem
// lines alone are excused: it has none). Received bytes are handed on in chunks of at most 128
// bytes on the thread that owns the object, watched by a socket notifier; a read that finds the
// device gone or the line hung up closes the port and tells the lost handler.
class TermiosSerialPort : public QObject, public SerialPort {
 public:
  static constexpr std::size_t kInputLen = 128;

  // dataRoot is where the "ports" folder that maps COM numbers to devices may be.
  explicit TermiosSerialPort(std::string dataRoot, QObject* parent = nullptr);
  ~TermiosSerialPort() override;

  void SetReceiveHandler(ReceiveHandler handler) override;
  void SetLostHandler(LostHandler handler) override;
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
  // The reason the device refused a setting; empty when every setting took.
  std::string ApplyLineSettings(int fd) const;
  void Fail(PortFailure cause, std::string text, const std::string& device,
            const std::string& reason);
  void ReadChunks();
  void Close();
  void Lose(const std::string& reason);

  std::string dataRoot_;
  int fd_ = -1;
  std::string device_;
  QSocketNotifier* notifier_ = nullptr;  // watches fd_ while it is open
  ReceiveHandler handler_;
  LostHandler lostHandler_;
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
