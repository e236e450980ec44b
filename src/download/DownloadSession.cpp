/*
 * Runs the download from the meter: it opens the port, imports the records the driver announces
 * and tells the view how it went. Start passes through SetMeterPort, the driver's activation and
 * DeleteResults, so the old rows leave the result table once a port is open. A RecordsReady event
 * goes through ImportQueued to Report, which holds back dropped dates until TransferDone and hands
 * a refused write to WriteFailed. These paths share receiving_, and StartStop flips it rather than
 * setting it, so callers that want a stop must check it first.
 */
#include "download/DownloadSession.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "download/PortDiscovery.h"
#include "meter/HBMeter.h"
#include "meter/HexDump.h"
#include "meter/MeterNotifier.h"
#include "shell/AppPaths.h"
#include "shell/DebugLog.h"
#include "shell/Settings.h"
#include "shell/Translation.h"
#include "store/DataModule.h"
#include "store/Sqlite.h"

namespace tessel {

namespace {

// COM1 to COM255: the serial component takes the port number as one byte.
bool InPortRange(std::int32_t port) {
  // Zero, negative numbers and anything from 256 up fail here, so a port that passes fits the byte
  // SetMeterPort casts it to.
  return port >= 1 && port <= 255;
}

}  // namespace

DownloadSession::DownloadSession(CHBMeter& meter, MeterNotifier& owner, TDM& dm,
                                 const UserTexts& texts, TGlobalOption& option,
                                 std::function<void()> reloadSettings, DownloadView& view,
                                 ComPortRegistry& ports, std::string settingsFile)
    : meter_(meter),
      owner_(owner),
      dm_(dm),
      texts_(texts),
      option_(option),
      reloadSettings_(std::move(reloadSettings)),
      view_(view),
      ports_(ports),
      settingsFile_(std::move(settingsFile)) {
  // A bad number is passed over silently at construction; the next Start checks the setting again
  // through SetMeterPort and tells the user then.
  if (InPortRange(option_.Comm.Port)) SetMeterPort(option_.Comm.Port);
}

void DownloadSession::SetMeterPort(std::int32_t port) {
  // Start reads hasPort_ after its call here to learn whether the number was accepted, since this
  // method returns nothing.
  hasPort_ = InPortRange(port);
  if (!hasPort_) {
    view_.Tell(Notice::Error(
        texts_.LangText("The meter's port number in APP.INI must lie between 1 and 255:") + " " +
        std::to_string(port)));
    return;
  }
  // The range check above makes the cast lossless. Without it 256 would become 0 and 257 would
  // become 1, a different port.
  meter_.SetCommParams(static_cast<std::uint8_t>(port), 9600, TParity::None, TByteSize::_8,
                       TStopBits::_1);
}

// A toggle: the same call starts or stops, depending on receiving_. The settings are re-read
// before the flip, so if that throws, receiving_ still matches what the driver is doing.
bool DownloadSession::StartStop() {
  return Reported(view_, [this] {
    reloadSettings_();
    receiving_ = !receiving_;
    dm_.qryCheckDataEntry.Sort("FID");
    if (receiving_) {
      Start();
    } else {
      Stop();
    }
  });
}

void DownloadSession::Start() {
  // The settings just re-read name the port (port discovery writes the bridge it adopts there),
  // so the port opened is the one the status panel names.
  SetMeterPort(option_.Comm.Port);
  // SetMeterPort has told the error already. The flag flipped by StartStop must go back, or the
  // next press would be taken for a Stop.
  if (!hasPort_) {
    receiving_ = false;
    // The port panel follows the last attempt, not an earlier port's.
    view_.SetStatusText(DownloadView::kPortPanel,
                        "Cannot open COM " + std::to_string(option_.Comm.Port));
    return;
  }
  // The driver needs its event receiver before it is activated, because events are posted there
  // from then on.
  meter_.SetOwnerHandle(&owner_);
  meter_.SetActive(true);
  SerialPort& port = meter_.Comm();
  // Activation gives no result here, so the port itself is asked whether it opened. Nothing has
  // been moved to the history yet, and a failed attempt leaves the earlier results in place.
  if (!port.PortOpen()) {
    receiving_ = false;
    meter_.SetActive(false);
    const std::string name = "COM" + std::to_string(port.CommPort());
    // Read after the driver was switched off, so the port has to keep its failure details past
    // deactivation.
    const PortFailureDetail detail = port.FailureDetail();
    dm_.Log().Write("Cannot open " + name + ": " + port.PortOpenError() + " (" +
                    port.SystemError() + ")");
    view_.SetStatusText(DownloadView::kPortPanel,
                        "Cannot open COM " + std::to_string(port.CommPort()));
    view_.Tell(Notice::Error(texts_.LangText("Cannot open the meter's port") + " " + name + " (" +
                             detail.device + ").\r\n" +
                             PortOpenFailureText(port.OpenFailure(), detail, port.SystemError())));
    return;
  }
  view_.ShowReceiving(true);
  try {
    // May throw when pending rows cannot be written or the move to the history fails. The handler
    // undoes the activation and the Receiving display, then rethrows so that StartStop reports the
    // error.
    DeleteResults();
  } catch (const std::exception&) {
    // Results that cannot be written or moved must not be joined by more: stay stopped.
    receiving_ = false;
    meter_.SetActive(false);
    view_.ShowReceiving(false);
    throw;
  }
  counters_.TransferCount = 0;
  // Reached once a Start has succeeded; after a failed one PortWasLost still tells of the earlier
  // loss.
  lostReason_.clear();
  view_.SetStatusText(DownloadView::kStatusPanel, "Start downloading...");
  view_.SetStatusText(DownloadView::kPortPanel,
                      "Listening COM " + std::to_string(option_.Comm.Port));
}

// The cause in words a user can act on, with the fix when the system shows one.
std::string DownloadSession::PortOpenFailureText(PortFailure cause, const PortFailureDetail& detail,
                                                 const std::string& systemError) const {
  // Built before the switch because two causes use it: a missing device with the braille driver
  // installed, and a port held by brltty.
  const std::string brltty =
      texts_.LangText(
          "The braille display driver brltty is installed; it takes some USB-to-UART bridges "
          "for itself. Unless a braille display is used, remove it:") +
      " sudo apt remove brltty";
  switch (cause) {
    case PortFailure::NoSuchDevice: {
      std::string found;
      for (const std::string& name : ports_.ScanComPortNames())
        found += (found.empty() ? "" : ", ") + name;
      // Where the port is chosen, and what it may be instead.
      return texts_.LangText(
                 "The device does not exist. Please check that the meter is connected.") +
             (found.empty()
                  ? std::string()
                  : "\r\n" + WithArguments(texts_.LangText("The port is the setting [COMM] Port "
                                                           "in %1. The ports found now: %2."),
                                           {settingsFile_, found})) +
             (detail.brailleDriver ? "\r\n" + brltty : "");
    }
    // Tried from the narrowest cause to the most general: a known owner means group membership
    // would not help, and without a group name the text falls back to dialout. With both group and
    // user known, the command can be given ready to paste, such as "sudo usermod -aG dialout
    // anna".
    case PortFailure::PermissionDenied:
      if (!detail.owner.empty()) {
        return texts_.LangText("Permission denied. Only the owner of the device may open it:") +
               " " + detail.owner + ".";
      }
      if (detail.group.empty()) {
        return texts_.LangText(
            "Permission denied. The user must be a member of the dialout group.");
      }
      return texts_.LangText("Permission denied. The user is not a member of the group") + " " +
             detail.group + ". " +
             texts_.LangText("Add the user to it, then log out and in again:") +
             " sudo usermod -aG " + detail.group + " " + detail.user;
    case PortFailure::Busy:
      if (detail.holder.empty()) return texts_.LangText("The port is in use by another program.");
      // brltty is singled out because closing it is not the advice given; the removal command is.
      // ModemManager likewise gets its own advice below.
      if (detail.holder == "brltty")
        return texts_.LangText("The port is in use by brltty.") + " " + brltty;
      return texts_.LangText("The port is in use by another program:") + " " + detail.holder +
             ". " +
             (detail.holder == "ModemManager"
                  ? texts_.LangText(
                        "The modem manager tries every new serial port. Install the udev rule "
                        "of TesselHB so that it leaves the meter alone, or remove the package "
                        "modemmanager.")
                  : texts_.LangText("Close that program, then press Start again."));
    case PortFailure::None:
    case PortFailure::Other:
      break;
  }
  // Reached for causes without advice of their own; the system's error text is then the one clue
  // the user gets.
  return texts_.LangText("The port cannot be opened.") + " (" + systemError + ")";
}

// Leaves lostReason_ alone, so a TransferDone handled after the stop can still tell a cut transfer
// from a complete one.
void DownloadSession::Stop() {
  meter_.SetActive(false);
  view_.ShowReceiving(false);
  view_.SetStatusText(DownloadView::kStatusPanel, "Stoped");
  view_.SetStatusText(DownloadView::kPortPanel, "");
}

bool DownloadSession::OnMeterEvent(const MeterEvent& event) {
  return Reported(view_, [&] {
    switch (event.kind) {
      case MeterEvent::Kind::TransferStarted:
      case MeterEvent::Kind::TransferDone: {
        const bool done = event.kind == MeterEvent::Kind::TransferDone;
        // Unlike TransferCount and DroppedCount, ReceivedCount is not reset in this branch;
        // DeleteResults clears it along with the others.
        const std::string received = std::to_string(counters_.ReceivedCount);
        // Said before what follows the transfer (the patient's proposal), which depends on it.
        if (done && PortWasLost()) {
          view_.Tell(Notice::Warning(WithArguments(
              texts_.LangText("The transfer was cut: the connection to the meter was lost (%1). "
                              "The records received before, %2, are stored; the rest is still on "
                              "the meter. Connect the meter again and send its records again."),
              {lostReason_, received})));
        }
        view_.EnableTransferLockedCommands(done);
        // A transfer the lost port cut short is not done: the status keeps saying why it ended.
        view_.SetStatusText(DownloadView::kStatusPanel,
                            !done           ? std::string("Transfer start.")
                            : PortWasLost() ? "Port lost: " + lostReason_ + ". Received " + received
                                            : "Transfer done. Received " + received);
        counters_.TransferCount = 0;
        ReportRawLogFailure();
        if (done) {
          ReportUnfinishedRecord();
          ReportDroppedRecords();
        }
        // Count and dates are cleared together, at the start of a transfer as well as its end, so
        // that a report never mixes two transfers. This must follow ReportDroppedRecords, which
        // reads both.
        counters_.DroppedCount = 0;
        droppedDates_.clear();
        break;
      }
      case MeterEvent::Kind::RecordsReady:
        ReportRawLogFailure();
        ImportQueued();
        break;
      case MeterEvent::Kind::PortLost:
        PortLost(event.lostReason);
        break;
    }
  });
}

void DownloadSession::PortLost(const std::string& reason) {
  dm_.Log().Write("Port lost: " + reason);
  lostReason_ = reason;
  // What came before the loss is stored; the port is already closed, the driver goes as at Stop.
  ImportQueued();
  // The import above may have stopped the download already through WriteFailed. Without the check
  // this call would start it again.
  if (receiving_) StartStop();
  // Set last, because Stop writes its own text to the same panel.
  view_.SetStatusText(DownloadView::kStatusPanel, "Port lost: " + reason);
}

void DownloadSession::ReportRawLogFailure() {
  if (const auto failure = meter_.TakeRawLogFailure()) {
    dm_.Log().Write(*failure);
    view_.ReportProblem(*failure);
  }
}

void DownloadSession::ReportUnfinishedRecord() {
  const CHBMeter::Unfinished bytes = meter_.TakeUnfinishedRecord();
  if (bytes.count == 0) return;
  // The count can exceed the bytes kept. With 300 counted and 256 kept, the log entry says "(300
  // bytes, the first 256 of them below)"; with equal numbers nothing is added.
  const std::string cut = bytes.count > bytes.kept.size()
                              ? " (" + std::to_string(bytes.count) + " bytes, the first " +
                                    std::to_string(bytes.kept.size()) + " of them below)"
                              : "";
  dm_.Log().Write("Record not finished by the meter, not stored" + cut + ":\r\n" +
                  HexDumpText(bytes.kept));
  view_.Tell(
      Notice::Error(texts_.LangText("The meter did not finish its last record, which was not "
                                    "stored. Its bytes are in the debug log") +
                    " " + dm_.Log().Path() + "."));
}

void DownloadSession::ReportDroppedRecords() {
  if (counters_.DroppedCount == 0) return;
  // The dates say why: a clock the meter was set to wrongly shows in them.
  std::string said;
  constexpr std::size_t kDatesSaid = 5;
  // At most five dates are quoted. Seven dropped dates give five in quotes followed by an
  // ellipsis, while the count in the message still comes from DroppedCount.
  for (std::size_t i = 0; i < std::min(droppedDates_.size(), kDatesSaid); ++i)
    said += (i > 0 ? ", \"" : "\"") + droppedDates_[i] + "\"";
  if (droppedDates_.size() > kDatesSaid) said += ", \u2026";
  view_.Tell(Notice::Error(
      texts_.LangText("Records of this transfer that could not be read and were not stored:") +
      " " + std::to_string(counters_.DroppedCount) + "\r\n" +
      WithArguments(texts_.LangText("Their dates do not exist: %1."), {said}) + "\r\n" +
      WithArguments(texts_.LangText(
                        "Their bytes are kept in the raw log %1, the reason in the debug log %2."),
                    {meter_.RawLogPath(), dm_.Log().Path()})));
}

void DownloadSession::ImportQueued() {
  // An earlier notice's import took this notice's records too: nothing to do, nothing to show.
  if (meter_.RecordQueue().Count() == 0 && dm_.qryCheckDataEntry.PendingCount() == 0) return;
  ImportReport report;
  view_.ShowBusy(true);
  try {
    report = ImportRecords(meter_.RecordQueue(),
                           {dm_.qryCheckDataEntry, counters_, [this](const std::string& status) {
                              view_.SetStatusText(DownloadView::kStatusPanel, status);
                            }});
  } catch (const DatabaseError& error) {
    // A database error from the import takes the same route as a failure the import reports
    // itself, so Report handles both.
    report.writeFailure = error.what();
  }
  // The wait cursor goes before Report, which may tell notices and stop the download.
  view_.ShowBusy(false);
  if (!report.writeFailure) view_.RowsStored();
  Report(report);
}

void DownloadSession::Report(const ImportReport& report) {
  for (const ImportNote& note : report.notes) {
    if (note.cause == ImportNote::Cause::DroppedForDate) {
      dm_.Log().Write(note.text);
      // Kept for the end of the transfer, so that many bad dates make one message; other notes are
      // told at once.
      droppedDates_.push_back(note.date);
    } else {
      view_.Tell(Notice::Meter(note.text));
    }
  }
  if (report.writeFailure) {
    WriteFailed(*report.writeFailure);
  } else {
    // A successful write arms the message again, so a later failure is told anew.
    writeFailed_ = false;
  }
}

void DownloadSession::WriteFailed(const std::string& reason) {
  // Every later records notice would fail the same way: the user hears of it once, the download
  // stops, and the rows wait in memory (and in the raw log) for the next write.
  if (writeFailed_) return;
  writeFailed_ = true;
  // The check keeps the toggle from starting a download when the write failed while already
  // stopped.
  if (receiving_) StartStop();
  view_.Tell(Notice::Error(
      texts_.LangText("The results could not be saved in the database:") + " " + reason + "\r\n" +
      texts_.LangText("The download was stopped. Results not saved yet:") + " " +
      std::to_string(dm_.qryCheckDataEntry.PendingCount()) + "\r\n" + WhereRefusedRowsAre() +
      "\r\n" + view_.RefusedRowsFate(meter_.RawLogPath())));
}

std::string DownloadSession::WhereRefusedRowsAre() const {
  const int pending = dm_.qryCheckDataEntry.PendingCount();
  // The cap keeps the subtraction below from going negative. With 12 rows pending and 3 unlogged,
  // the text gives 9 in the raw log and 3 outside it.
  const int unlogged = std::min(counters_.UnloggedPending, pending);
  if (unlogged == 0)
    return texts_.LangText("They are kept in the raw log") + " " + meter_.RawLogPath() + ".";
  return texts_.LangText("Kept in the raw log") + " " + meter_.RawLogPath() + ": " +
         std::to_string(pending - unlogged) + "\r\n" +
         texts_.LangText("Not in the raw log, which could not be written either:") + " " +
         std::to_string(unlogged);
}

bool DownloadSession::DeviceRemoved() {
  // With nothing running this is a success and StartStop is not called, as it would begin a
  // download.
  return !receiving_ || StartStop();
}

bool DownloadSession::Close() {
  const bool stopped = !receiving_ || StartStop();
  // Repeated even after StartStop, which does not reach Stop when re-reading the settings throws;
  // the port must be closed regardless.
  meter_.SetActive(false);
  return stopped;
}

bool DownloadSession::ClearData() {
  return Reported(view_, [this] {
    if (receiving_) {
      view_.Tell(Notice::Message(
          texts_.LangText("Please stop receiving first before you clear the data!")));
      return;
    }
    if (dm_.qryCheckDataEntry.RecordCount() > 0) {
      if (!view_.Confirm(texts_.LangText("Are you sure to clear the data?"))) return;
      DeleteResults();
    } else {
      view_.Tell(Notice::Message(texts_.LangText("No Records!")));
    }
    // Also shown after "No Records!", but not when the user answers No, which returns earlier.
    view_.SetStatusText(DownloadView::kStatusPanel, "Data Cleared");
  });
}

// The order protects the rows: pending ones are written first so that they reach the history too,
// and an exception at any step skips those after it. The counters are therefore cleared last, once
// the query has been refreshed.
void DownloadSession::DeleteResults() {
  ResultSet& results = dm_.qryCheckDataEntry;
  if (results.PendingCount() > 0) {
    results.UpdateBatch();
    view_.RowsStored();
  }
  writeFailed_ = false;
  dm_.MoveResultsToHistory();
  if (results.Active()) {
    results.Requery();
  } else {
    results.Open();
  }
  counters_ = {};
}

}  // namespace tessel
