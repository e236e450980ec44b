#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "meter/MeterQueues.h"
#include "meter/ProcThread.h"
#include "meter/RecordFramer.h"
#include "meter/SerialPort.h"
#include "meter/Ticks.h"

namespace tessel {

class MeterNotifier;

// The meter driver: owns the serial port, cuts the received bytes into raw records and hands them
// to its processing thread, which parses them into the record queue and notifies the owner.
// Everything but ParseRecord runs on the thread that created the driver.
class CHBMeter {
 public:
  CHBMeter(std::unique_ptr<SerialPort> comm, std::string rawLogPath,
           TickSource ticks = SystemTicks);
  // Stops the processing thread before the port and the queues go.
  ~CHBMeter();

  CHBMeter(const CHBMeter&) = delete;
  CHBMeter& operator=(const CHBMeter&) = delete;

  // A port number of 0 leaves the port as it is.
  void SetCommParams(std::uint8_t port, std::uint32_t baudRate, TParity parity, TByteSize byteSize,
                     TStopBits stopBits);
  // Opening empties the buffers first; closing pauses the processing thread.
  void SetActive(bool active);
  void ClearBuffers();
  void CommReceiveData(const char* buffer, std::uint16_t length);

  void SetOwnerHandle(MeterNotifier* owner) { ownerHandle_ = owner; }
  std::int32_t RecordCount() const { return recordCount_; }
  TMeterRecordQuery& RecordQueue() { return recordQueue_; }
  TBufQuery& RawQueue() { return rawQueue_; }
  SerialPort& Comm() { return *comm_; }
  bool Paused() const { return procThread_->Paused(); }

  // Processing thread only: logs the raw record's hex dump, then queues what it parses to.
  // Throws when the raw log cannot be written; the record is then not queued.
  void ParseRecord(const std::string& raw);
  // Posts a message to the owner, if there is one.
  void Post(unsigned message, std::int64_t wParam, std::int64_t lParam);

 private:
  std::unique_ptr<SerialPort> comm_;
  std::string rawLogPath_;
  RecordFramer receiveBuffer_;
  TBufQuery rawQueue_;
  TMeterRecordQuery recordQueue_;
  std::atomic<std::int32_t> recordCount_{0};
  std::atomic<MeterNotifier*> ownerHandle_{nullptr};
  std::unique_ptr<TProcThread> procThread_;  // last: it uses everything above
};

}  // namespace tessel
