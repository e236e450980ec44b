/*
 * Parses and runs the four patients subcommands: add, list, show and find. RunPatients lets Parse
 * turn the command line into Options or an exit status, and only Options reach Run, which builds
 * the Workspace. Run passes find on to Find and opens the local database itself for the other
 * three. Find asks the EHR first and opens the database only for a single match by identifier, so
 * a search by name leaves the register alone.
 */
#include <QCoreApplication>
#include <iostream>
#include <variant>

#include "ehr/EhrError.h"
#include "ehr/EhrPatientSearch.h"
#include "platform/QtText.h"
#include "shell/ControlEscape.h"
#include "shell/DateTime.h"
#include "shell/EventFd.h"
#include "store/LocalFile.h"
#include "store/PatientAssignments.h"
#include "store/PatientRegister.h"
#include "store/Sqlite.h"
#include "tesselctl/Commands.h"
#include "tesselctl/Workspace.h"

namespace tessel::ctl {

namespace {

enum class Action { Add, List, Show, Find };

// Each action fills only what it needs: add the patient, show the identifier, list neither. For
// find, an empty identifier is what tells Find to search by name, so ParseFind must not let a
// blank --identifier through.
struct Options {
  Action action;
  Patient patient;         // add's; find's name and birth date
  std::string identifier;  // show's and find's
};

// Shared by the help of add, list and show, and left without a closing full stop so that each can
// end the sentence; show adds one more case to it.
constexpr char kExitStatus[] =
    "Exit status: 0 on success; 1 on a failure (said in one line), such as an identifier another "
    "patient has; 2 for a wrong command line";

// "GIVEN FAMILY": the last word is the family name, the first the given name, any between the
// middle name.
void SetName(Patient& patient, const QString& name) {
  const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  // An empty or blank name leaves the patient untouched. ParseFind relies on this: it calls
  // SetName with an empty value when only --identifier was given.
  if (words.isEmpty()) return;
  patient.last = words.last().toStdString();
  if (words.size() > 1) patient.first = words.first().toStdString();
  // For "Ana Maria de Lopez" there are four words, so mid(1, 2) takes "Maria de" as the middle
  // name, between Ana and Lopez.
  if (words.size() > 2) patient.middle = words.mid(1, words.size() - 2).join(' ').toStdString();
}

// Gives the patient to add, or the exit status that ends the command. Only the presence of the
// identifier and the name is checked here; the birth date and gender are passed on as typed, and
// Run reports what PatientRegister::Add refuses.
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
  // A value of blanks counts as missing; SetName would otherwise leave the family name empty for
  // it.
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

std::variant<Options, int> ParseFind(const QStringList& arguments) {
  QCommandLineParser parser;
  const QCommandLineOption identifier(
      QStringLiteral("identifier"),
      QStringLiteral("The patient's identifier of [PATIENTS] IdentifierSystem: the one patient "
                     "the EHR has with it is added to the register, or updated there."),
      QStringLiteral("ID"));
  const QCommandLineOption name(
      QStringLiteral("name"),
      QStringLiteral("List the EHR's patients of that name, \"GIVEN FAMILY\" or \"FAMILY\"; "
                     "nobody is added."),
      QStringLiteral("NAME"));
  const QCommandLineOption birthDate(QStringLiteral("birth-date"),
                                     QStringLiteral("With --name: born on that day."),
                                     QStringLiteral("YYYY-MM-DD"));
  for (const auto* option : {&identifier, &name, &birthDate})
    parser.addOption(*option);
  if (const auto exitCode = ParseCommand(
          parser, arguments, QStringLiteral("patients find"),
          QStringLiteral(
              "Find a patient in the EHR's register through its FHIR server ([FHIR] in APP.INI). "
              "By identifier, the patient is added to the register as the EHR has it, or the "
              "register's patient with the identifier is updated to it, marked as from the EHR; "
              "several patients with one identifier are said, and none is added. By name, the "
              "matches are listed: identifier, name, birth date, gender and who assigned the "
              "identifier, separated by tabs.\n\nExit status: 0 on success; 1 when the EHR has "
              "no such patient, or several with the identifier, or on another failure (said in "
              "one line); 2 for a wrong command line; 6 when the EHR cannot be reached or does "
              "not let this workstation in; 7 when a setting or key file must change first."))) {
    return *exitCode;
  }
  // Equal means that both options or neither were given. Exactly one must be, since it decides
  // which search Find runs.
  if (parser.isSet(identifier) == parser.isSet(name))
    return UsageError(QStringLiteral("patients find needs --identifier or --name"));
  Options options{Action::Find, {}, parser.value(identifier).trimmed().toStdString()};
  SetName(options.patient, parser.value(name));
  options.patient.birthDate = parser.value(birthDate).toStdString();
  // An identifier of blanks is empty after trimming, and Find would take it for a search by name
  // with no name in it.
  if (parser.isSet(identifier) && options.identifier.empty())
    return UsageError(QStringLiteral("patients find needs an identifier"));
  return options;
}

// Finds the patient in the EHR, saying what was found and done.
int Find(const Options& options, Workspace& workspace) {
  const TFhirOption& setting = workspace.option.Fhir;
  if (setting.BaseURL.empty()) {
    Say("No EHR is named: set BaseURL in the [FHIR] section of " + workspace.paths.UserDir +
        "APP.INI.");
    return kFailure;
  }
  const std::string& system = workspace.option.PatientIdentifierSystem;
  try {
    // Nothing in this function signals this event. It is declared before the client so that its
    // descriptor is still open when the client is destroyed.
    const EventFd never;
    FhirClient client(setting, never.Fd());
    EhrPatientSearch search(client, system);
    // The search by name ends inside this branch: it prints what the EHR sent and returns before
    // the database is opened.
    if (options.identifier.empty()) {
      const std::vector<EhrPatient> found =
          search.ByName(options.patient.last, options.patient.first, options.patient.birthDate);
      if (found.empty()) {
        Say("The EHR knows no patient of that name" +
            std::string(options.patient.birthDate.empty() ? "" : " and birth date") + ".");
        return kFailure;
      }
      std::cout << "Identifier\tName\tBirth date\tGender\tAssigned by\n";
      for (const EhrPatient& match : found) {
        // These texts come from another system. Tabs and line ends separate the columns and rows,
        // so a raw control character in a field could break the table or act on the terminal.
        std::cout << EscapedControls(match.patient.identifier) << '\t'
                  << EscapedControls(match.patient.FullName()) << '\t'
                  << EscapedControls(match.patient.birthDate) << '\t'
                  << EscapedControls(match.patient.gender) << '\t'
                  << EscapedControls(match.authority) << '\n';
      }
      std::cout << std::flush;
      return 0;
    }
    const std::vector<EhrPatient> found = search.ByIdentifier(options.identifier);
    const std::string named = system + "|" + options.identifier;
    if (found.empty()) {
      Say("The EHR knows no patient with the identifier " + named + ": nobody was added.");
      return kFailure;
    }
    if (found.size() > 1) {
      Say("The EHR has " + std::to_string(found.size()) + " patients with the identifier " + named +
          ": none was added, since which one is meant cannot be told.");
      return kFailure;
    }
    // Opened only now, so a search that found nobody or several patients does not touch the
    // database.
    if (!workspace.Open(TDM::Access::Reading)) return kFailure;
    Database& db = workspace.dm.Connection();
    // Must come before PatientRegister writes, as for add. The actions that only read ask
    // HasPatientRegister instead, since a database may lack the register.
    UpgradeLocalFile(db);
    Patient patient = found.front().patient;
    // The identifier asked for and the configured system replace whatever the EHR's record
    // carried, so the register gets the patient under the key the user searched with.
    patient.identifier = options.identifier;
    patient.system = system;
    // The register gets the local time of this reading along with the patient. The result tells
    // whether an entry was added or an existing one updated, which picks the first word of the
    // message.
    const PatientRegister::Taken taken =
        PatientRegister(db).TakeFromEhr(patient, LocalNowText("%Y-%m-%d %H:%M:%S"));
    std::cout << (taken.added ? "Added" : "Updated") << " the patient " << patient.identifier
              << " from the EHR: " << EscapedControls(patient.FullName())
              << (patient.birthDate.empty() ? "" : ", born " + patient.birthDate)
              << (patient.gender.empty() ? "" : ", " + patient.gender) << "." << std::endl;
    return 0;
  } catch (const EhrError& error) {
    Say(error.what());
    // Only an unreachable server has a status of its own here; every other cause counts as a
    // refusal. Exceptions that neither handler takes leave Find, and main catches those derived
    // from std::exception.
    return error.GetCause() == EhrError::Cause::Unreachable ? kClinicUnreachable : kClinicRefused;
  } catch (const PatientError& error) {
    // The status is not kUsage, as it can be for add: the values came from the EHR, so a corrected
    // command line would not help.
    Say("The EHR's patient cannot be kept here: " + error.Said(workspace.texts));
    return kFailure;
  }
}

std::variant<Options, int> Parse(const QStringList& arguments) {
  const auto chosen =
      ChooseSubcommand(arguments, QStringLiteral("patients"),
                       {QStringLiteral("add"), QStringLiteral("list"), QStringLiteral("show"),
                        QStringLiteral("find")},
                       "Add a patient, list the patients, show one, or find one in the EHR");
  if (const int* exitCode = std::get_if<int>(&chosen)) return *exitCode;
  const QString name = std::get<QString>(chosen);
  // Drops the word "patients" but keeps the program's name in front, which QCommandLineParser
  // skips: {tesselctl, patients, show, 17} becomes {tesselctl, show, 17}.
  const QStringList rest = QStringList{arguments[0]} + arguments.mid(2);
  if (name == QLatin1String("add")) return ParseAdd(rest);
  if (name == QLatin1String("find")) return ParseFind(rest);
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
  // The subcommand's own name is the first positional argument, so {show, 17} has two and the
  // identifier is at index 1; {show} alone is an error.
  if (parser.positionalArguments().size() < 2)
    return UsageError(QStringLiteral("patients show needs the patient's identifier"));
  return Options{Action::Show, {}, parser.positionalArguments()[1].toStdString()};
}

// Takes Options by value because add completes the patient with the identifier system before
// storing it.
int Run(Options options) {
  Workspace workspace(ToFileName(QCoreApplication::applicationFilePath()));
  // Comes before Open, since Find asks the EHR first and opens the database itself once it has one
  // patient to store.
  if (options.action == Action::Find) return Find(options, workspace);
  if (!workspace.Open(TDM::Access::Reading)) return kFailure;
  Database& db = workspace.dm.Connection();
  if (options.action == Action::Add) {
    UpgradeLocalFile(db);
    options.patient.system = workspace.option.PatientIdentifierSystem;
    try {
      PatientRegister(db).Add(options.patient);
    } catch (const PatientError& error) {
      Say(error.Said(workspace.texts));
      // A taken identifier is a conflict with what the register holds. Any other reason is put
      // down to the values typed and counts as a wrong command line.
      return error.GetReason() == PatientError::Reason::TakenIdentifier ? kFailure : kUsage;
    }
    std::cout << "Added the patient " << options.patient.identifier << "." << std::endl;
    return 0;
  }
  // list and show do not upgrade the file, so the register may be absent. Then list prints its
  // heading alone, and show ends at PatientByIdentifier, before patients is asked anything.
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
            << "Gender: " << patient->gender << '\n';
  const std::optional<std::string> fromEhr = patients.FromEhr(patient->id);
  std::cout << "Source: " << (fromEhr ? "the EHR, read " + *fromEhr : std::string("this register"))
            << '\n'
            << "Last meter: " << (patient->lastMeter.empty() ? "none" : patient->lastMeter) << '\n'
            << "Last transfer: " << (patient->lastTransfer.empty() ? "none" : patient->lastTransfer)
            << '\n'
            << "Results:";
  const std::vector<std::int64_t> rows = PatientAssignments(db, ThisActor()).RowsOf(patient->id);
  for (const std::int64_t row : rows)
    std::cout << ' ' << row;
  // With no rows the loop prints nothing and the line reads "Results: none"; with rows 4 and 9 it
  // reads "Results: 4 9".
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
