/*
 * Reports on, sends or settles what this workstation has waiting for the clinic store. Parse picks
 * the subcommand and yields a Command or an exit code, and Run carries out the Command. Choosing a
 * version works on the local database alone and returns before a connection is made. Status and
 * send both connect to the store, then count what still waits in the outbox, and those counts
 * decide the exit code.
 */
#include <QCoreApplication>
#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "clinic/ClinicOutbox.h"
#include "clinic/ClinicRegister.h"
#include "clinic/Postgres.h"
#include "platform/QtText.h"
#include "shell/ControlEscape.h"
#include "tesselctl/Commands.h"
#include "tesselctl/Workspace.h"

namespace tessel::ctl {

namespace {

enum class Action { Status, Send, Choose };

// The identifier and the choice carry meaning only for Action::Choose; Run does not read them for
// the other two actions.
struct Command {
  Action action;
  std::string identifier;  // choose's patient
  ClinicRegister::Choice choice = ClinicRegister::Choice::Mine;
};

constexpr char kExitStatus[] =
    "Exit status: 0 when nothing waits and the clinic store answers; 1 on a failure (said in one "
    "line); 2 for a wrong command line; 6 when the clinic store cannot be reached; 7 when it "
    "refuses (a setting or a right must change first)";

constexpr char kPatientsWaiting[] = "Patients and changes of results' patients waiting: ";

// Only a count of exactly 1 takes the singular, so 0 gives "0 rows".
std::string Counted(std::int64_t count, const std::string& one, const std::string& many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "Sent 3 rows, 1 patient and 2 changes of results' patients to the clinic store."
std::string WhatWasSent(const ClinicSent& sent) {
  // The rows are named even when their count is 0, so the list has a front element to start the
  // sentence with; patients and changes appear only above 0.
  std::vector<std::string> parts{Counted(sent.rows, "row", "rows")};
  if (sent.patients.patients > 0)
    parts.push_back(Counted(sent.patients.patients, "patient", "patients"));
  if (sent.patients.changes > 0) {
    parts.push_back(Counted(sent.patients.changes, "change of results' patients",
                            "changes of results' patients"));
  }
  std::string text = "Sent " + parts.front();
  // The last part is joined with "and", earlier ones with a comma. With two parts, i = 1 is
  // already the last, giving "Sent 0 rows and 1 patient to the clinic store."
  for (std::size_t i = 1; i < parts.size(); ++i)
    text += (i + 1 == parts.size() ? " and " : ", ") + parts[i];
  return text + " to the clinic store.";
}

// The rows the store refused, each with the server's words.
void SayRefusals(ClinicOutbox& outbox) {
  const std::vector<OutboxRefusal> refusals = outbox.Refusals();
  if (refusals.empty()) return;
  std::cout << "Refused by the clinic store for their content, kept in this workstation's file: "
            << Counted(static_cast<std::int64_t>(refusals.size()), "row", "rows") << "\n";
  // The reason is the server's text, so it goes through EscapedControls before it is written to
  // the terminal.
  for (const OutboxRefusal& refusal : refusals)
    std::cout << "  row " << refusal.id << ": " << EscapedControls(refusal.reason) << "\n";
  std::cout << std::flush;
}

// The patients changed here and meanwhile at another workstation, both versions each.
void SayConflicts(ClinicRegister& patients) {
  const std::vector<ClinicPatientConflict> conflicts = patients.Conflicts();
  if (conflicts.empty()) return;
  // Used for both versions of a patient, so the fields stand in the same order and can be compared
  // by eye. An empty field keeps its comma and does not shift the others.
  const auto fields = [](const Patient& patient) {
    return EscapedControls(patient.FullName() + ", " + patient.birthDate + ", " + patient.gender +
                           ", " + patient.phone + ", " + patient.email);
  };
  std::cout << "Patients changed here and meanwhile at another workstation, waiting for a "
               "choice (tesselctl clinic choose ID here|clinic): "
            << conflicts.size() << "\n";
  for (const ClinicPatientConflict& conflict : conflicts) {
    std::cout << "  " << EscapedControls(conflict.mine.identifier)
              << " here: " << fields(conflict.mine)
              << "\n    in the clinic store: " << fields(conflict.theirs) << "\n";
  }
  std::cout << std::flush;
}

// Expects the arguments as Parse repacks them, without the word "clinic": the program's name,
// "choose", the identifier, then "here" or "clinic".
std::variant<Command, int> ParseChoose(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.addPositionalArgument(QStringLiteral("ID"), QStringLiteral("The patient's identifier."));
  parser.addPositionalArgument(
      QStringLiteral("here|clinic"),
      QStringLiteral("here keeps this workstation's version and sends it to the clinic store; "
                     "clinic takes the clinic store's version into this workstation's register."));
  if (const auto exitCode = ParseCommand(
          parser, arguments, QStringLiteral("clinic choose"),
          QStringLiteral("Settle a patient changed at this workstation and meanwhile at another "
                         "one, as clinic status lists them: which version stays. Nothing is "
                         "sent before the next send. Works while the program runs.\n\n") +
              QString::fromLatin1(kExitStatus) + QStringLiteral("; 1 when no choice waits for ID."),
          2))
    return *exitCode;
  const QStringList given = parser.positionalArguments();
  // ParseCommand has already refused more than two operands, so a wrong size here means too few.
  // The size is tested first because given[2] exists only with three entries: "choose", the
  // identifier and the version.
  if (given.size() != 3 ||
      (given[2] != QLatin1String("here") && given[2] != QLatin1String("clinic")))
    return UsageError(
        QStringLiteral("clinic choose needs the patient's identifier, then here "
                       "or clinic"));
  return Command{Action::Choose, given[1].toStdString(),
                 given[2] == QLatin1String("here") ? ClinicRegister::Choice::Mine
                                                   : ClinicRegister::Choice::Theirs};
}

std::variant<Command, int> Parse(const QStringList& arguments) {
  const auto chosen =
      ChooseSubcommand(arguments, QStringLiteral("clinic"),
                       {QStringLiteral("status"), QStringLiteral("send"), QStringLiteral("choose")},
                       "Tell what waits for the clinic store, send it now, or "
                       "choose the version of a patient changed at two "
                       "workstations");
  if (const int* exitCode = std::get_if<int>(&chosen)) return *exitCode;
  const QString name = std::get<QString>(chosen);
  // The parser skips its first entry as the program's name, so that name is put back in front
  // after "clinic" is cut off: {tesselctl, clinic, choose, 17, here} becomes {tesselctl, choose,
  // 17, here}.
  if (name == QLatin1String("choose"))
    return ParseChoose(QStringList{arguments[0]} + arguments.mid(2));
  const bool status = name == QLatin1String("status");
  QCommandLineParser parser;
  if (const auto exitCode = ParseCommand(
          parser, QStringList{arguments[0]} + arguments.mid(2), QStringLiteral("clinic ") + name,
          status ? QStringLiteral(
                       "Tell the clinic store named by [CLINIC] Service in APP.INI, how many "
                       "rows of this workstation wait to be sent to it, when rows were last "
                       "sent, how many of its patients and changes of its results' patients "
                       "wait, the rows the store refused, the patients changed here and "
                       "meanwhile at another workstation, and whether it answers.\n\n") +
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
  return Command{status ? Action::Status : Action::Send, {}, {}};
}

// The steps go from local to remote: the setting is checked before the database is opened, and the
// database is opened before the store is contacted. A missing setting or a pending choice can
// therefore be dealt with while the store is out of reach.
int Run(const Command& command) {
  const Action action = command.action;
  Workspace workspace(ToFileName(QCoreApplication::applicationFilePath()));
  const std::string setting = workspace.option.ClinicService;
  if (setting.empty()) {
    Say("No clinic store is named: set Service in the [CLINIC] section of " +
        workspace.paths.UserDir + "APP.INI.");
    return kFailure;
  }
  if (!workspace.Open(TDM::Access::Reading)) return kFailure;
  ClinicRegister patients(workspace.dm.Connection(), setting);
  if (action == Action::Choose) {
    // The identifier is looked up among the pending conflicts first, so that Choose is called only
    // for a patient who is listed there, and a mistyped identifier gets a message instead.
    const std::vector<ClinicPatientConflict> conflicts = patients.Conflicts();
    if (std::none_of(conflicts.begin(), conflicts.end(), [&](const auto& conflict) {
          return conflict.mine.identifier == command.identifier;
        })) {
      Say("No choice waits for the patient " + command.identifier + ".");
      return kFailure;
    }
    patients.Choose(command.identifier, command.choice);
    std::cout << (command.choice == ClinicRegister::Choice::Mine
                      ? "This workstation's version goes to the clinic store at the next send."
                      : "The clinic store's version was taken.")
              << std::endl;
    return 0;
  }
  ClinicOutbox outbox(workspace.dm.Connection(), setting);
  // Declared outside the try block because the status report below still needs the connection, yet
  // filled inside it so that a ClinicError from connecting is handled there.
  std::optional<PgConnection> clinic;
  try {
    // Status connects as well, though its counts come from the outbox: this is how it finds out
    // whether the store answers.
    clinic.emplace(ClinicConninfo(setting));
    if (action == Action::Send) {
      const ClinicSent sent = outbox.Send(*clinic);
      if (!sent.notice.empty()) std::cout << sent.notice << "\n";
      std::cout << WhatWasSent(sent) << std::endl;
      // The lists are printed only when this send met refusals or conflicts; status prints them
      // whenever there are entries.
      if (sent.refused > 0) SayRefusals(outbox);
      if (sent.patients.conflicts > 0) SayConflicts(patients);
    }
  } catch (const ClinicError& error) {
    // After a failed connection or send, the user still learns what waits, since these counts are
    // asked of the outbox without the clinic connection. The exit code then tells an unreachable
    // store from a refusing one.
    std::cout << "Waiting: " << outbox.Waiting() << " rows" << std::endl;
    if (const std::int64_t changes = outbox.PatientChangesWaiting(); changes > 0)
      std::cout << kPatientsWaiting << changes << std::endl;
    return SayClinicError(error);
  }
  // Counted after the send, so the exit code reflects what is left rather than what was sent.
  const std::int64_t waiting = outbox.Waiting();
  const std::int64_t changes = outbox.PatientChangesWaiting();
  // Both counts must be 0: with no rows but 2 patient changes waiting, the work is not done.
  const bool done = waiting == 0 && changes == 0;
  if (action == Action::Status) {
    const std::string last = outbox.LastSent();
    // The connection is set at this point, because a ClinicError while making it has already
    // returned from Run.
    std::cout << "Clinic store: " << setting << " (as " << clinic->User() << ")\n"
              << "Waiting: " << waiting << " rows\n"
              << "Last sent: " << (last.empty() ? "never" : last) << "\n"
              << kPatientsWaiting << changes << std::endl;
    SayRefusals(outbox);
    SayConflicts(patients);
    // Waiting data is not a failure for status, so it has an exit code of its own, unlike after a
    // send, where anything left over gives kFailure.
    return done ? 0 : kClinicWaiting;
  }
  return done ? 0 : kFailure;
}

}  // namespace

int RunClinic(const QStringList& arguments) {
  const auto parsed = Parse(arguments);
  if (const int* exitCode = std::get_if<int>(&parsed)) return *exitCode;
  return Run(std::get<Command>(parsed));
}

}  // namespace tessel::ctl
