#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "download/RecordImport.h"
#include "meter/MeterNotifier.h"
#include "meter/SerialPort.h"
#include "shell/Notice.h"
#include "shell/UserTextMarks.h"

namespace tessel {

class CHBMeter;
class ComPortRegistry;
class MeterNotifier;
class TDM;
class UserTexts;
struct TGlobalOption;

// What a download shows to the user, its notices among them. The main window implements it with
// its widgets and boxes, tesselctl with its standard error stream. Called on the GUI thread only.
class DownloadView : public NoticeSink {
 public:
  static constexpr int kStatusPanel = 0;  // what is going on
  static constexpr int kPortPanel = 1;    // the port listened on

  // Status texts are never translated.
  virtual void SetStatusText(int panel, const std::string& text) = 0;
  // The Start/Stop controls in their Receiving or Stopped state.
  virtual void ShowReceiving(bool receiving) = 0;
  // Clear Data, Export Excel, Exit and History: disabled while a transfer runs.
  virtual void EnableTransferLockedCommands(bool enabled) = 0;
  // A wait cursor while records are imported.
  virtual void ShowBusy(bool busy) = 0;
  // Rows were written to the database: the clinic store's sender looks at once.
  virtual void RowsStored() = 0;
  // A fault that stops nothing but that the user should hear of, such as a raw log that cannot be
  // written (it is in the debug log as well).
  virtual void ReportProblem(const std::string& text) = 0;
  // What becomes of rows the database refused, in a sentence that follows where they are kept:
  // the window writes them at the next Start; tesselctl ends, and they are brought back from the
  // raw log rawLog.
  virtual std::string RefusedRowsFate(const std::string& rawLog) const = 0;
  // A question the user answers Yes or No, in the user's language; true for Yes. tesselctl, which
  // asks nobody, answers No.
  virtual bool Confirm(const std::string& question) = 0;
};

// The download control shared by the main window and tesselctl: Start/Stop, the answers to the
// meter driver's three messages, the import with its counters, device removal, closing, and
// clearing the results (rows go to the history first).
//
// GUI thread only. Commands catch their errors: the error's text is told to the view as an error,
// and the command returns false. Notices are told to the view, never waited for.
class DownloadSession {
  TESSEL_USER_TEXTS(TesselHB)

 public:
  // reloadSettings re-reads the paths and the settings file into option (InitAppPaths). The driver
  // is given the settings' port at once. A port that does not exist is said with the setting that
  // names it, in settingsFile, and the ports that ports finds. Everything passed in must outlive
  // the session.
  DownloadSession(CHBMeter& meter, MeterNotifier& owner, TDM& dm, const UserTexts& texts,
                  TGlobalOption& option, std::function<void()> reloadSettings, DownloadView& view,
                  ComPortRegistry& ports, std::string settingsFile);

  bool IsReceiving() const { return receiving_; }
  // Whether the port was lost since the last Start: the transfer was cut, the records received
  // before it are stored.
  bool PortWasLost() const { return !lostReason_.empty(); }
  const ImportCounters& Counters() const { return counters_; }

  // Gives the driver a port, as port discovery does. A number outside 1..255 is refused with an
  // error and leaves the driver without a port.
  void SetMeterPort(std::int32_t port);

  // Start/Stop. Start re-reads the settings, opens the port they name and, only once it is open,
  // moves the result rows into the history and empties the result table. A port that cannot be
  // opened is shown with its device and cause ("Cannot open COM n"), and the download stays
  // stopped; so does one whose earlier rows cannot be written.
  bool StartStop();
  // The driver's events, as posted: transfer start and done, records ready (imported), and a lost
  // port (the download stops; the status says "Port lost: <device>: <reason>", and the
  // transfer's end adds the count to it instead of calling the transfer done).
  // A batch the database refuses stops the download and is said once; its rows stay pending and
  // are written first at the next Start (or Clear Data). Records dropped for their date are said
  // once, when their transfer is done.
  bool OnMeterEvent(const MeterEvent& event);
  // A device was removed: a running download stops.
  bool DeviceRemoved();
  // The window closes: a running download stops and the port is closed.
  bool Close();
  // Clear Data: refused while receiving, "No Records!" when there are none, else after a "Yes".
  bool ClearData();

  // Copies every result row into the history, empties the result table, re-queries the result
  // query and sets both counters to 0. Rows not yet written are written first. Throws
  // DatabaseError; nothing is deleted then.
  void DeleteResults();
  // Where the rows the database refused are kept: in the raw log, but for those whose records it
  // could not keep either (then both counts are given). Translated.
  std::string WhereRefusedRowsAre() const;

 private:
  void Start();
  void Stop();
  void ImportQueued();
  // The port stopped delivering: the records before are imported, the download stops and the
  // status says why.
  void PortLost(const std::string& reason);
  // Says what an import noted, after its write: its notices in order, then a refused write.
  void Report(const ImportReport& report);
  void ReportRawLogFailure();
  // Once at the end of a transfer: a record the meter began and never finished, put into the
  // debug log, and how many of its records were dropped, and where they are.
  void ReportUnfinishedRecord();
  void ReportDroppedRecords();
  void WriteFailed(const std::string& reason);
  std::string PortOpenFailureText(PortFailure cause, const PortFailureDetail& detail,
                                  const std::string& systemError) const;

  CHBMeter& meter_;
  MeterNotifier& owner_;
  TDM& dm_;
  const UserTexts& texts_;
  TGlobalOption& option_;
  std::function<void()> reloadSettings_;
  DownloadView& view_;
  ComPortRegistry& ports_;
  const std::string settingsFile_;

  bool receiving_ = false;
  bool hasPort_ = false;
  ImportCounters counters_;
  std::vector<std::string> droppedDates_;  // of this transfer's records dropped for their date
  bool writeFailed_ = false;               // rows are pending that the database refused
  std::string lostReason_;                 // why the port was lost since the last Start, if it was
};

}  // namespace tessel
