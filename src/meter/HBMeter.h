#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "meter/MeterNotifier.h"
#include "meter/MeterQueues.h"
#include "meter/ProcThread.h"
#include "meter/RecordFramer.h"
#include "meter/SerialPort.h"
#include "meter/Ticks.h"
#include "meter/Tlog.h"

namespace tessel {

// The meter driver: owns the serial port, cuts the received bytes into raw records and hands them
// to its processing thread, which logs and parses them into the record queue and notifies the
// owner. Everything but ParseRecord, NewTransfer and Post runs on the thread that created the
// driver (the GUI thread); the owner notifier must outlive the driver.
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
  // Opening empties the buffers first; closing pauses the processing thread and closes the raw
  // log. A failure to open is left in Comm() (PortOpen, OpenFailure), not raised.
  void SetActive(bool active);
  void ClearBuffers();
  // Bytes that come after a quiet period begin anew: what a record the meter never finished left
  // is put aside for TakeUnfinishedRecord, never joined to the next record.
  void CommReceiveData(const char* buffer, std::uint16_t length);
  // What made no record: the bytes of a record the meter began and never finished (nothing came
  // for the quiet period since) and the damaged parts the framer put aside. The first
  // kUnfinishedKept bytes are kept, and all are counted.
  struct Unfinished {
    std::string kept;
    std::uint64_t count = 0;
  };
  static constexpr std::size_t kUnfinishedKept = 4096;
  // GUI thread, at a transfer's end: what made no record since the last take, taken out of the
  // receive buffer; count 0 when nothing.
  Unfinished TakeUnfinishedRecord();
  // Any thread: when the last bytes came (ticks).
  std::uint32_t LastBytesTick() const { return lastBytesTick_; }

  void SetOwnerHandle(MeterNotifier* owner) { ownerHandle_ = owner; }
  const std::string& RawLogPath() const { return rawLogPath_; }
  std::int32_t RecordCount() const { return recordCount_; }
  TMeterRecordQuery& RecordQueue() { return recordQueue_; }
  TBufQuery& RawQueue() { return rawQueue_; }
  SerialPort& Comm() { return *comm_; }
  bool Paused() const { return procThread_->Paused(); }

  // Processing thread only: logs the raw record's hex dump, then queues what it parses to. A raw
  // log that cannot be written costs no record: the record is marked as not logged, and the
  // failure is kept for TakeRawLogFailure, the first one of each transfer.
  void ParseRecord(const std::string& raw);
  // Processing thread only: a transfer begins.
  void NewTransfer();
  // "Unable to write to <raw log>: <reason>", once per transfer that could not log; nothing when
  // all was written since the last call.
  std::optional<std::string> TakeRawLogFailure();
  // GUI thread: the port stopped delivering, for reason (the device and the system's words). The
  // processing thread posts the PortLost event once the records received before are parsed and
  // their events posted.
  void PortLost(const std::string& reason);
  // Posts an event to the owner, if there is one.
  void Post(MeterEvent event);

 private:
  // Puts the receive buffer's bytes aside as unfinished when nothing came for the quiet period.
  void TakeStaleBytes();
  void KeepUnfinished(std::string_view bytes);

  std::unique_ptr<SerialPort> comm_;
  std::string rawLogPath_;
  // The raw log stays open while the port is; its failure waits for the GUI thread.
  std::mutex rawLogMutex_;
  std::optional<Tlog> rawLog_;
  std::optional<std::string> rawLogFailure_;
  bool rawLogFailureNoted_ = false;
  TickSource ticks_;
  RecordFramer receiveBuffer_;
  std::atomic<std::uint32_t> lastBytesTick_{0};  // written on the GUI thread only
  Unfinished unfinished_;                        // GUI thread only
  TBufQuery rawQueue_;
  TMeterRecordQuery recordQueue_;
  std::atomic<std::int32_t> recordCount_{0};
  std::atomic<MeterNotifier*> ownerHandle_{nullptr};
  std::unique_ptr<TProcThread> procThread_;  // last: it uses everything above
};

}  // namespace tessel
