#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tessel {

enum class TParity : std::uint8_t { None, Odd, Even, Mark, Space };
enum class TByteSize : std::uint8_t { _5, _6, _7, _8 };  // data bits = value + 5
enum class TStopBits : std::uint8_t { _1, _1_5, _2 };

// The serial port component the meter driver owns. It delivers received bytes in order, in chunks
// of at most 128 bytes, to the receive handler on the thread that owns the driver.
class SerialPort {
 public:
  using ReceiveHandler = std::function<void(const char* buffer, std::uint16_t length)>;

  virtual ~SerialPort() = default;

  virtual void SetReceiveHandler(ReceiveHandler handler) = 0;
  // Takes effect at the next opening of the port.
  virtual void SetCommPort(std::uint8_t port) = 0;
  // Applied to an open port at once.
  virtual void SetLineSettings(std::uint32_t baudRate, TParity parity, TByteSize byteSize,
                               TStopBits stopBits) = 0;
  // A failure to open is recorded in PortOpenError, not raised.
  virtual void StartComm() = 0;
  virtual void StopComm() = 0;
  virtual bool PortOpen() const = 0;
  virtual std::string PortOpenError() const = 0;
};

}  // namespace tessel
