#include <QCoreApplication>
#include <iostream>
#include <variant>

#include "platform/QtText.h"
#include "store/LocalFile.h"
#include "store/PatientAssignments.h"
#include "store/PatientRegister.h"
#include "store/Sqlite.h"
#include "tesselctl/Commands.h"
#include "tesselctl/Workspace.h"

namespace tessel::ctl {

namespace {

enum class Action { Add, List, Show };

struct Options {
  Action action;
  Patient patient;         // add's
  std::string identifier;  // show's
};

constexpr char kExitStatus[] =
    "Exit status: 0 on success; 1 on a failure (said in one line), such as an identifier another "
    "patient has; 2 for a wrong command line";

// "GIVEN FAMILY": the last word is the family name, the first the given name, any between the
// middle name.
void SetName(Patient& patient, const QString& name) {
  const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (words.isEmpty()) return;
  patient.last = words.last().toStdString();
  if (words.size() > 1) patient.first = words.first().toStdString();
  if (words.size() > 2) patient.middle = words.mid(1, words.size() - 2).join(' ').toStdString();
}

std::variant<Options, int> ParseAdd(const QStringList& arguments) {
  QCommandLineParser parser;
  const QCommandLineOption identifier(
      QStringLiteral("identifier"),
      QStringLiteral("The clinic's identifier of the patient, such as the medical record number "
                     "(required); no other patient may have it."),
      QStringLiteral("ID"));
  const QCommandLineOption name(
      QStringLiteral("name"),
      QStringLiteral("The given and family name (required), as one argument: \"GIVEN FAMILY\"; "
                     "words between them are the middle name."),
      QStringLiteral("NAME"));
  const QCommandLineOption birthDate(QStringLiteral("birth-date"),
                                     QStringLiteral("The birth date, if known."),
                                     QStringLiteral("YYYY-MM-DD"));
  const QCommandLineOption gender(
      QStringLiteral("gender"),
      QStringLiteral("female, male, other or unknown, as FHIR names them; none if not given."),
      QStringLiteral("GENDER"));
  for (const auto* option : {&identifier, &name, &birthDate, &gender})
    parser.addOption(*option);
  if (const auto exitCode = ParseCommand(
          parser, arguments, QStringLiteral("patients add"),
          QStringLiteral(
              "Add a patient to the register in the encrypted database, with the identifier "
              "system of [PATIENTS] IdentifierSystem in APP.INI. The name and the birth date are "
              "taken out of the command line as soon as the command starts, so that other users' "
              "process lists do not show them. Works while the program runs.\n\n") +
              QString::fromLatin1(kExitStatus) + QLatin1Char('.'))) {
    return *exitCode;
  }
  for (const auto* option : {&identifier, &name}) {
    if (!parser.isSet(*option) || parser.value(*option).trimmed().isEmpty())
      return UsageError(QStringLiteral("patients add needs --%1").arg(option->names().first()));
  }
  Options options{Action::Add, {}, {}};
  options.patient.identifier = parser.value(identifier).toStdString();
  SetName(options.patient, parser.value(name));
  options.patient.birthDate = parser.value(birthDate).toStdString();
  options.patient.gender = parser.value(gender).toStdString();
  return options;
}

std::variant<Options, int> Parse(const QStringList& arguments) {
  const auto chosen =
      ChooseSubcommand(arguments, QStringLiteral("patients"),
                       {QStringLiteral("add"), QStringLiteral("list"), QStringLiteral("show")},
                       "Add a patient, list the patients, or show one");
  if (const int* exitCode = std::get_if<int>(&chosen)) return *exitCode;
  const QString name = std::get<QString>(chosen);
  const QStringList rest = QStringList{arguments[0]} + arguments.mid(2);
  if (name == QLatin1String("add")) return ParseAdd(rest);
  QCommandLineParser parser;
  if (name == QLatin1String("list")) {
    if (const auto exitCode =
            ParseCommand(parser, rest, QStringLiteral("patients list"),
                         QStringLiteral("List the register's patients by name: identifier, name, "
                                        "birth date and gender, separated by tabs.\n\n") +
                             QString::fromLatin1(kExitStatus) + QLatin1Char('.')))
      return *exitCode;
    return Options{Action::List, {}, {}};
  }
  parser.addPositionalArgument(QStringLiteral("ID"), QStringLiteral("The patient's identifier."));
  if (const auto exitCode = ParseCommand(
          parser, rest, QStringLiteral("patients show"),
          QStringLiteral("Show the patient with the identifier ID: name, birth date, gender, "
                         "the identifier's system, the meter whose results were last "
                         "assigned to the patient, and the numbers of the patient's results.\n\n") +
              QString::fromLatin1(kExitStatus) + QStringLiteral("; 1 when no patient has ID."),
          1))
    return *exitCode;
  if (parser.positionalArguments().size() < 2)
    return UsageError(QStringLiteral("patients show needs the patient's identifier"));
  return Options{Action::Show, {}, parser.positionalArguments()[1].toStdString()};
}

int Run(Options options) {
  Workspace workspace(ToFileName(QCoreApplication::applicationFilePath()));
  if (!workspace.Open(TDM::Access::Reading)) return kFailure;
  Database& db = workspace.dm.Connection();
  if (options.action == Action::Add) {
    UpgradeLocalFile(db);
    options.patient.system = workspace.option.PatientIdentifierSystem;
    try {
      PatientRegister(db).Add(options.patient);
    } catch (const PatientError& error) {
      Say(error.Said(workspace.texts));
      return error.GetReason() == PatientError::Reason::TakenIdentifier ? kFailure : kUsage;
    }
    std::cout << "Added the patient " << options.patient.identifier << "." << std::endl;
    return 0;
  }
  const bool registered = HasPatientRegister(db);
  PatientRegister patients(db);
  if (options.action == Action::List) {
    std::cout << "Identifier\tName\tBirth date\tGender\n";
    for (const Patient& patient : registered ? patients.All() : std::vector<Patient>{})
      std::cout << patient.identifier << '\t' << patient.FullName() << '\t' << patient.birthDate
                << '\t' << patient.gender << '\n';
    std::cout << std::flush;
    return 0;
  }
  const auto patient = workspace.PatientByIdentifier(options.identifier);
  if (!patient) return kFailure;
  std::cout << "Identifier: " << patient->identifier << '\n'
            << "Identifier system: " << patient->system << '\n'
            << "Name: " << patient->FullName() << '\n'
            << "Birth date: " << patient->birthDate << '\n'
            << "Gender: " << patient->gender << '\n'
            << "Last meter: " << (patient->lastMeter.empty() ? "none" : patient->lastMeter) << '\n'
            << "Last transfer: " << (patient->lastTransfer.empty() ? "none" : patient->lastTransfer)
            << '\n'
            << "Results:";
  const std::vector<std::int64_t> rows = PatientAssignments(db, ThisActor()).RowsOf(patient->id);
  for (const std::int64_t row : rows)
    std::cout << ' ' << row;
  std::cout << (rows.empty() ? " none" : "") << std::endl;
  return 0;
}

}  // namespace

int RunPatients(const QStringList& arguments) {
  auto parsed = Parse(arguments);
  if (const int* exitCode = std::get_if<int>(&parsed)) return *exitCode;
  return Run(std::get<Options>(std::move(parsed)));
}

}  // namespace tessel::ctl
