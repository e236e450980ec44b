#include <QCoreApplication>
#include <iostream>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/QtText.h"
#include "shell/ControlEscape.h"
#include "store/ClinicOutbox.h"
#include "store/Postgres.h"
#include "tesselctl/Commands.h"
#include "tesselctl/Workspace.h"

namespace tessel::ctl {

namespace {

enum class Action { Status, Send };

constexpr char kExitStatus[] =
    "Exit status: 0 when nothing waits and the clinic store answers; 1 on a failure (said in one "
    "line); 2 for a wrong command line; 6 when the clinic store cannot be reached; 7 when it "
    "refuses (a setting or a right must change first)";

constexpr char kPatientsWaiting[] = "Patients and changes of results' patients waiting: ";

std::string Counted(std::int64_t count, const std::string& one, const std::string& many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "Sent 3 rows, 1 patient and 2 changes of results' patients to the clinic store."
std::string WhatWasSent(const ClinicSent& sent) {
  std::vector<std::string> parts{Counted(sent.rows, "row", "rows")};
  if (sent.patients.patients > 0)
    parts.push_back(Counted(sent.patients.patients, "patient", "patients"));
  if (sent.patients.changes > 0) {
    parts.push_back(Counted(sent.patients.changes, "change of results' patients",
                            "changes of results' patients"));
  }
  std::string text = "Sent " + parts.front();
  for (std::size_t i = 1; i < parts.size(); ++i)
    text += (i + 1 == parts.size() ? " and " : ", ") + parts[i];
  return text + " to the clinic store.";
}

// The rows the store refused, each with the server's words.
void SayRefusals(ClinicOutbox& outbox) {
  const std::vector<ClinicRefusal> refusals = outbox.Refusals();
  if (refusals.empty()) return;
  std::cout << "Refused by the clinic store for their content, kept in this workstation's file: "
            << Counted(static_cast<std::int64_t>(refusals.size()), "row", "rows") << "\n";
  for (const ClinicRefusal& refusal : refusals)
    std::cout << "  row " << refusal.row << ": " << EscapedControls(refusal.reason) << "\n";
  std::cout << std::flush;
}

std::variant<Action, int> Parse(const QStringList& arguments) {
  const auto chosen = ChooseSubcommand(arguments, QStringLiteral("clinic"),
                                       {QStringLiteral("status"), QStringLiteral("send")},
                                       "Tell what waits for the clinic store, or send it now");
  if (const int* exitCode = std::get_if<int>(&chosen)) return *exitCode;
  const QString name = std::get<QString>(chosen);
  const bool status = name == QLatin1String("status");
  QCommandLineParser parser;
  if (const auto exitCode = ParseCommand(
          parser, QStringList{arguments[0]} + arguments.mid(2), QStringLiteral("clinic ") + name,
          status ? QStringLiteral(
                       "Tell the clinic store named by [CLINIC] Service in APP.INI, how many "
                       "rows of this workstation wait to be sent to it, when rows were last "
                       "sent, how many of its patients and changes of its results' patients "
                       "wait, and whether it answers.\n\n") +
                       QString::fromLatin1(kExitStatus) +
                       QStringLiteral("; 8 when rows wait and the store answers.")
                 : QStringLiteral(
                       "Send every row of this workstation that the clinic store named by "
                       "[CLINIC] Service in APP.INI lacks, then its patients and the changes of "
                       "its results' patients, and wait until the store confirms them; then "
                       "take the patients the clinic gained or changed meanwhile into its "
                       "register. Works while the program runs.\n\n") +
                       QString::fromLatin1(kExitStatus) + QStringLiteral("."))) {
    return *exitCode;
  }
  return status ? Action::Status : Action::Send;
}

int Run(Action action) {
  Workspace workspace(ToFileName(QCoreApplication::applicationFilePath()));
  const std::string setting = workspace.option.ClinicService;
  if (setting.empty()) {
    Say("No clinic store is named: set Service in the [CLINIC] section of " +
        workspace.paths.UserDir + "APP.INI.");
    return kFailure;
  }
  if (!workspace.Open(TDM::Access::Reading)) return kFailure;
  ClinicOutbox outbox(workspace.dm.Connection(), setting);
  std::optional<PgConnection> clinic;
  try {
    clinic.emplace(ClinicConninfo(setting));
    if (action == Action::Send) {
      const ClinicSent sent = outbox.Send(*clinic);
      if (!sent.notice.empty()) std::cout << sent.notice << "\n";
      std::cout << WhatWasSent(sent) << std::endl;
      if (sent.refused > 0) SayRefusals(outbox);
    }
  } catch (const ClinicError& error) {
    std::cout << "Waiting: " << outbox.Waiting() << " rows" << std::endl;
    if (const std::int64_t changes = outbox.PatientChangesWaiting(); changes > 0)
      std::cout << kPatientsWaiting << changes << std::endl;
    return SayClinicError(error);
  }
  const std::int64_t waiting = outbox.Waiting();
  const std::int64_t changes = outbox.PatientChangesWaiting();
  const bool done = waiting == 0 && changes == 0;
  if (action == Action::Status) {
    const std::string last = outbox.LastSent();
    std::cout << "Clinic store: " << setting << " (as " << clinic->User() << ")\n"
              << "Waiting: " << waiting << " rows\n"
              << "Last sent: " << (last.empty() ? "never" : last) << "\n"
              << kPatientsWaiting << changes << std::endl;
    SayRefusals(outbox);
    return done ? 0 : kClinicWaiting;
  }
  return done ? 0 : kFailure;
}

}  // namespace

int RunClinic(const QStringList& arguments) {
  const auto parsed = Parse(arguments);
  if (const int* exitCode = std::get_if<int>(&parsed)) return *exitCode;
  return Run(std::get<Action>(parsed));
}

}  // namespace tessel::ctl
