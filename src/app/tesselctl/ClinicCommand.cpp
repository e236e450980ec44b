#include <QCoreApplication>
#include <iostream>
#include <optional>
#include <variant>

#include "platform/QtText.h"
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
      const std::int64_t sent = outbox.Send(*clinic).rows;
      std::cout << "Sent " << sent << " rows to the clinic store." << std::endl;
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
