/*
 * Carries bytes from the serial port to parsed records. CommReceiveData feeds the framer, which
 * puts raw records on rawQueue_; on the processing thread ParseRecord logs a record and queues
 * what it parses to. Bytes that make no record gather in unfinished_ until TakeUnfinishedRecord.
 * rawLogMutex_ guards the log and its failure state, which both threads touch.
 */
#include "meter/HBMeter.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "meter/MeterNotifier.h"
#include "meter/RecordText.h"

namespace tessel {

CHBMeter::CHBMeter(std::unique_ptr<SerialPort> comm, std::string rawLogPath, TickSource ticks)
    : comm_(std::move(comm)), rawLogPath_(std::move(rawLogPath)), ticks_(ticks) {
  comm_->SetReceiveHandler(
      [this](const char* buffer, std::uint16_t length) { CommReceiveData(buffer, length); });
  comm_->SetLostHandler([this](const std::string& reason) { PortLost(reason); });
  // ticks_ holds its own copy, so the parameter can be moved on here.
  procThread_ = std::make_unique<TProcThread>(*this, std::move(ticks));
}

CHBMeter::~CHBMeter() {
  procThread_.reset();
  if (comm_->PortOpen()) comm_->StopComm();
}

void CHBMeter::SetCommParams(std::uint8_t port, std::uint32_t baudRate, TParity parity,
                             TByteSize byteSize, TStopBits stopBits) {
  if (port != 0) comm_->SetCommPort(port);
  comm_->SetLineSettings(baudRate, parity, byteSize, stopBits);
}

void CHBMeter::SetActive(bool active) {
  if (active) {
    procThread_->SetPaused(true);
    ClearBuffers();
    comm_->StartComm();
    procThread_->SetPaused(false);
  } else {
    comm_->StopComm();
    procThread_->SetPaused(true);
    // ParseRecord may be using the log on the processing thread. After the reset, the next record
    // parsed opens it again.
    std::lock_guard lock(rawLogMutex_);
    rawLog_.reset();
  }
}

void CHBMeter::ClearBuffers() {
  rawQueue_.Clear();
  recordQueue_.Clear();
  receiveBuffer_.Clear();
  unfinished_ = {};
}

void CHBMeter::CommReceiveData(const char* buffer, std::uint16_t length) {
  // Must run before lastBytesTick_ is updated: afterwards the gap would be near zero, and an old
  // fragment would be joined to the new bytes.
  TakeStaleBytes();
  lastBytesTick_ = ticks_();
  receiveBuffer_.Receive(std::string_view(buffer, length), rawQueue_);
  KeepUnfinished(receiveBuffer_.TakeDamaged());
}

void CHBMeter::KeepUnfinished(std::string_view bytes) {
  unfinished_.count += bytes.size();
  // count takes in everything, kept only what fits: with 4090 bytes kept, 10 more add 10 to count
  // and 6 to kept.
  const std::size_t room = kUnfinishedKept - std::min(kUnfinishedKept, unfinished_.kept.size());
  unfinished_.kept.append(bytes.substr(0, room));
}

void CHBMeter::TakeStaleBytes() {
  // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is
  // 32.
  if (static_cast<std::uint32_t>(ticks_() - lastBytesTick_) <= TProcThread::kQuietPeriodMs) return;
  const std::string_view pending = receiveBuffer_.Pending();
  // Line breaks alone are no record.
  if (pending.find_first_not_of("\r\n") != std::string_view::npos) KeepUnfinished(pending);
  receiveBuffer_.Clear();
}

CHBMeter::Unfinished CHBMeter::TakeUnfinishedRecord() {
  TakeStaleBytes();
  return std::exchange(unfinished_, {});
}

void CHBMeter::PortLost(const std::string& reason) {
  // Behind the records already cut, so that their events come first.
  rawQueue_.Push(PortLoss{reason});
}

void CHBMeter::ParseRecord(const std::string& raw) {
  bool logged = true;
  {
    std::lock_guard lock(rawLogMutex_);
    try {
      if (!rawLog_) rawLog_.emplace(rawLogPath_);
      rawLog_->Write(raw, true);
    } catch (const std::system_error& error) {
      logged = false;
      // Dropping the log makes the next record try to open it anew, even when this failure is not
      // noted again.
      rawLog_.reset();
      if (!rawLogFailureNoted_) {
        rawLogFailureNoted_ = true;
        rawLogFailure_ = "Unable to write to " + rawLogPath_ + ": " + error.code().message();
      }
    }
  }
  // A raw record that does not parse is neither queued nor counted, though it was offered to the
  // log above.
  if (auto record = ParseRecordText(raw)) {
    record->Logged = logged;
    recordQueue_.Push(std::move(*record));
    ++recordCount_;
  }
}

void CHBMeter::NewTransfer() {
  std::lock_guard lock(rawLogMutex_);
  rawLogFailureNoted_ = false;
}

std::optional<std::string> CHBMeter::TakeRawLogFailure() {
  std::lock_guard lock(rawLogMutex_);
  return std::exchange(rawLogFailure_, std::nullopt);
}

void CHBMeter::Post(MeterEvent event) {
  // The handle is read once, so the null test and the call use the same pointer even if
  // SetOwnerHandle runs in between.
  if (MeterNotifier* owner = ownerHandle_) owner->PostMeterEvent(std::move(event));
}

}  // namespace tessel
