#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tessel {

enum class TParity : std::uint8_t { None, Odd, Even, Mark, Space };
enum class TByteSize : std::uint8_t { _5, _6, _7, _8 };  // data bits = value + 5
enum class TStopBits : std::uint8_t { _1, _1_5, _2 };

// Why a port could not be opened, as causes a user can act on. The serial adapter maps the
// system's error into one of these once, where it arises.
enum class PortFailure {
  None,
  NoSuchDevice,      // nothing at the port's device path: the meter is not connected
  PermissionDenied,  // the user may not read the device (on Debian: not in the dialout group)
  Busy,              // another program, or another copy of this one, holds the port
  Other,
};

// What the system shows about a port that could not be opened, for advice the user can act on.
struct PortFailureDetail {
  std::string device;          // the device file tried, not a link to it
  std::string user;            // the user the program runs as
  std::string group;           // the device's group when the user is not a member of it
  std::string owner;           // the device's owner when nobody else may read it
  std::string holder;          // the name of a program that has the device open, when visible
  bool brailleDriver = false;  // brltty is installed, which claims some USB-to-UART bridges
};

// The serial port component the meter driver owns. It delivers received bytes in order, in chunks
// of at most 128 bytes, to the receive handler on the thread that owns the driver. Every call is
// made on that thread.
class SerialPort {
 public:
  using ReceiveHandler = std::function<void(const char* buffer, std::uint16_t length)>;
  // Told once when an open port stops delivering (the device is gone or the line hung up), with
  // the device and the system's words; the port is closed by then.
  using LostHandler = std::function<void(const std::string& reason)>;

  virtual ~SerialPort() = default;

  virtual void SetReceiveHandler(ReceiveHandler handler) = 0;
  virtual void SetLostHandler(LostHandler handler) = 0;
  // Takes effect at the next opening of the port.
  virtual void SetCommPort(std::uint8_t port) = 0;
  virtual std::uint8_t CommPort() const = 0;
  // Applied to an open port at once.
  virtual void SetLineSettings(std::uint32_t baudRate, TParity parity, TByteSize byteSize,
                               TStopBits stopBits) = 0;
  // A failure to open is recorded (PortOpenError, OpenFailure, SystemError), not raised.
  virtual void StartComm() = 0;
  virtual void StopComm() = 0;
  virtual bool PortOpen() const = 0;
  // The component's own text for the last failure to open, such as "Error opening serial port".
  virtual std::string PortOpenError() const = 0;
  // The cause of the last failure to open; None after a successful opening.
  virtual PortFailure OpenFailure() const = 0;
  // The system's own words for the last failure to open, for the debug log.
  virtual std::string SystemError() const = 0;
  // What was found out about the last failure to open; empty after a successful opening.
  virtual PortFailureDetail FailureDetail() const = 0;
};

}  // namespace tessel
