/*
 * Turns the assign and unassign command lines into one change of the patient on stored results.
 * Parse checks the arguments and yields either Options or an exit code, and RunAssign calls Run
 * only for Options. Run opens the workspace exclusively, looks up the patient, settles the list of
 * result numbers and passes both to PatientAssignments. Unassigning takes the same path with no
 * patient set.
 */
#include <QCoreApplication>
#include <iostream>
#include <variant>

#include "platform/QtText.h"
#include "store/PatientAssignments.h"
#include "store/PatientRegister.h"
#include "tesselctl/Commands.h"
#include "tesselctl/Workspace.h"

namespace tessel::ctl {

namespace {

// When Parse returns this, exactly one of meter and rows is filled; Run relies on that to choose
// where the result numbers come from.
struct Options {
  std::optional<std::string> patient;  // its identifier; none: unassign
  std::optional<std::string> meter;
  std::vector<std::int64_t> rows;
};

constexpr char kExitStatus[] =
    "Exit status: 0 on success; 1 on a failure (said in one line), such as a patient or a result "
    "that does not exist, or a running program that holds the database; 2 for a wrong command "
    "line.";

std::variant<Options, int> Parse(const QStringList& arguments, bool assign) {
  const QString command = assign ? QStringLiteral("assign") : QStringLiteral("unassign");
  QCommandLineParser parser;
  const QCommandLineOption patient(QStringLiteral("patient"),
                                   QStringLiteral("The identifier of the patient (required)."),
                                   QStringLiteral("ID"));
  const QCommandLineOption meter(
      QStringLiteral("meter"),
      QStringLiteral("Every result of the meter METERID without a patient, in the result table "
                     "and the history."),
      QStringLiteral("METERID"));
  const QCommandLineOption row(
      QStringLiteral("row"),
      QStringLiteral("The result numbered N in the database (as patients show lists them); "
                     "further numbers may follow it."),
      QStringLiteral("N"));
  if (assign) {
    parser.addOption(patient);
    parser.addOption(meter);
  }
  parser.addOption(row);
  parser.addPositionalArgument(QStringLiteral("N..."), QStringLiteral("Further result numbers."));
  // The operand count of -1 switches off ParseCommand's check for surplus arguments, because a
  // list of result numbers has no fixed length; the check on stray operands is made below instead.
  if (const auto exitCode = ParseCommand(
          parser, arguments, command,
          (assign ? QStringLiteral("Give results to a patient: every result of a meter that has "
                                   "none yet, or the results numbered N. Their values stay as "
                                   "they are; the change is audited with the time, the user and "
                                   "the computer. The patient remembers the meter, and the "
                                   "program proposes the patient at the meter's next download.")
                  : QStringLiteral("Take the patient from the results numbered N, audited as "
                                   "assign is; their values stay as they are.")) +
              QStringLiteral(" The program must not be running.\n\n") +
              QString::fromLatin1(kExitStatus),
          -1)) {
    return *exitCode;
  }
  Options options;
  if (assign) {
    if (!parser.isSet(patient)) return UsageError(QStringLiteral("assign needs --patient ID"));
    options.patient = parser.value(patient).toStdString();
    if (parser.isSet(meter)) options.meter = parser.value(meter).toStdString();
  }
  // The first positional argument is the command's own name, so it is dropped here.
  const QStringList operands = parser.positionalArguments().mid(1);
  // Bare numbers count only as a continuation of --row: "--row 3 4 5" gives 3 from the option and
  // 4 and 5 from the operands, while "--meter M 5" is refused.
  if (!parser.isSet(row) && !operands.isEmpty())
    return UsageError(QStringLiteral("unexpected argument '%1'").arg(operands.first()));
  for (const QString& number : parser.values(row) + operands) {
    bool ok = false;
    const qlonglong value = number.toLongLong(&ok);
    // The conversion also fails on text that is no number and on values beyond 64 bits, so such
    // input never reaches the rows.
    if (!ok || value < 1)
      return UsageError(
          QStringLiteral("a result's number is a whole number from 1, not '%1'").arg(number));
    options.rows.push_back(value);
  }
  // The two sides are equal when both a meter and rows were given, or neither, and both cases are
  // errors. With a meter and no rows it compares true with false and passes. For unassign the
  // meter is never set, so this simply demands at least one row.
  if (options.meter.has_value() == !options.rows.empty())
    return UsageError(assign ? QStringLiteral("assign takes --meter METERID or --row N")
                             : QStringLiteral("unassign needs --row N"));
  return options;
}

int Run(const Options& options) {
  Workspace workspace(ToFileName(QCoreApplication::applicationFilePath()));
  if (workspace.HeldByProgram()) return kFailure;
  if (!workspace.Open(TDM::Access::Exclusive)) return kFailure;
  Database& db = workspace.dm.Connection();
  PatientAssignments assignments(db, ThisActor());
  try {
    // Stays empty for unassign, and Assign then receives no patient. An identifier that is not
    // found ends the run before Assign is called.
    std::optional<std::int64_t> patient;
    if (options.patient) {
      const auto found = workspace.PatientByIdentifier(*options.patient);
      if (!found) return kFailure;
      patient = found->id;
    }
    const std::vector<std::int64_t> rows =
        options.meter ? assignments.RowsWithoutPatient(*options.meter) : options.rows;
    // The message reports the count that Assign returns, not the length of the list. A count of 0
    // is still a success and prints "0 results".
    const int changed = assignments.Assign(rows, patient);
    const std::string results = std::to_string(changed) + (changed == 1 ? " result" : " results");
    if (patient) {
      std::cout << "Assigned " << results << " to the patient " << *options.patient << "."
                << std::endl;
    } else {
      std::cout << "Took the patient from " << results << "." << std::endl;
    }
  } catch (const PatientError& error) {
    // Only a PatientError is turned into a message here; other exceptions leave Run.
    Say(error.Said(workspace.texts));
    return kFailure;
  }
  return 0;
}

}  // namespace

int RunAssign(const QStringList& arguments, bool assign) {
  const auto parsed = Parse(arguments, assign);
  if (const int* exitCode = std::get_if<int>(&parsed)) return *exitCode;
  return Run(std::get<Options>(parsed));
}

}  // namespace tessel::ctl
