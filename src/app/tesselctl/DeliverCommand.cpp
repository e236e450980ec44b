/*
 * Sends the patients' waiting results to the EHR, or reports on the outbox, retries one refused
 * message or questions the FHIR server. Parse turns the arguments into a Command, or into an exit
 * code when nothing is to run. Run takes the destinations from the settings, opens the database
 * unless only a check was asked for, and hands each destination to RunAt. An EhrError ends the
 * work at its own destination only, and Worse folds the separate results into one exit status.
 */
#include <QCoreApplication>
#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <variant>

#include "ehr/EhrDestination.h"
#include "ehr/EhrError.h"
#include "ehr/EhrOutbox.h"
#include "ehr/FhirCourier.h"
#include "platform/QtText.h"
#include "shell/Actor.h"
#include "shell/ControlEscape.h"
#include "shell/EventFd.h"
#include "tesselctl/Commands.h"
#include "tesselctl/Workspace.h"

namespace tessel::ctl {

namespace {

// Send is what a plain "tesselctl deliver" does; the others need their word after the command.
enum class Action { Send, Status, Retry, Check };

struct Command {
  Action action;
  std::int64_t message = 0;  // retry's
};

// Parse appends this to the description of each deliver command, so a code changed in Worse,
// Status, Check or RunAt has to be changed here too.
constexpr char kExitStatus[] =
    "Exit status: 0 when nothing waits for the EHR and nothing was refused; 1 on a failure (said "
    "in one line); 2 for a wrong command line; 6 when the EHR cannot be reached, acknowledges "
    "nothing or does not let this workstation in; 7 when a setting, certificate or key file must "
    "change first, or (deliver check) the FHIR server cannot take results as they are sent; 8 "
    "when deliver status finds results waiting; 9 when the EHR refused messages (deliver status "
    "lists them). With two destinations, the first of 6, 7, 9 and 8 that one of them gives.";

// The count with its noun: 1 gives "1 message", while 0 and 2 give "0 messages" and "2 messages".
std::string Counted(std::int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The exit status of several destinations': what asks most of the user first.
int Worse(int a, int b) {
  // The order of this list is the ranking, not the size of the codes: Worse(8, 9) passes 6 and 7
  // and gives 9, and Worse(9, 7) gives 7.
  for (const int code : {kClinicUnreachable, kClinicRefused, kDeliveryRefused, kClinicWaiting})
    if (a == code || b == code) return code;
  // Reached when neither code is in the list: the first one that is not 0 wins, and two successes
  // stay 0.
  return a ? a : b;
}

// Prints nothing when no message is refused. The number before each reason is the one that deliver
// retry takes.
void SayRefusals(EhrOutbox& outbox) {
  const std::vector<OutboxRefusal> refusals = outbox.Refusals();
  if (refusals.empty()) return;
  std::cout << "Refused by the EHR for their content: "
            << Counted(static_cast<std::int64_t>(refusals.size()), "message", "messages")
            << " (tesselctl deliver retry N sends one again)\n";
  // The reason holds the EHR's own words, so its control characters are escaped before they reach
  // the terminal.
  for (const OutboxRefusal& refusal : refusals)
    std::cout << "  " << refusal.id << ": " << EscapedControls(refusal.reason) << "\n";
  std::cout << std::flush;
}

// Gives the command to run, or the exit code when help was printed or the command line is wrong.
std::variant<Command, int> Parse(const QStringList& arguments) {
  // A missing word, or an option in its place, means send: "tesselctl deliver --help" shows the
  // help of deliver itself.
  const QString name = arguments.size() > 2 && !arguments[2].startsWith(QLatin1Char('-'))
                           ? arguments[2]
                           : QStringLiteral("send");
  if (name != QLatin1String("send") && name != QLatin1String("status") &&
      name != QLatin1String("retry") && name != QLatin1String("check"))
    return UsageError(QStringLiteral("unknown deliver command '%1'").arg(name));
  // False when send was only implied, so that the argument after "deliver" is not dropped as if it
  // were the subcommand's name.
  const bool named = arguments.size() > 2 && arguments[2] == name;
  // ParseCommand expects the program's name and then one command word, so a named subcommand takes
  // the place of "deliver": "tesselctl deliver retry 5" becomes "tesselctl retry 5", while
  // "tesselctl deliver --help" is kept whole.
  const QStringList rest = QStringList{arguments[0]} + arguments.mid(named ? 2 : 1);
  QCommandLineParser parser;
  if (name == QLatin1String("retry"))
    parser.addPositionalArgument(
        QStringLiteral("N"), QStringLiteral("The refused message, as deliver status lists it."));
  const QString description =
      name == QLatin1String("status")
          ? QStringLiteral(
                "Tell the EHR's destinations named by [HL7] and [FHIR] in APP.INI, how many "
                "results wait to be delivered to each and since when, when each last took one, "
                "and the messages each refused with its words; nothing is sent.")
      : name == QLatin1String("retry")
          ? QStringLiteral(
                "Send a message the EHR refused again, once its cause is mended there. Works "
                "while the program runs.")
      : name == QLatin1String("check")
          ? QStringLiteral(
                "Read the CapabilityStatement of the FHIR server named by [FHIR] BaseURL and tell "
                "whether it takes transactions and conditional creates and whether it lets this "
                "workstation in as [FHIR] Auth says; no result is sent.")
          : QStringLiteral(
                "Deliver every result of a patient that waits to the EHR: to the HL7 receiver "
                "named by [HL7] as one ORU^R01 message per result and change of its patient, and "
                "to the FHIR server named by [FHIR] as one transaction each, in their order, "
                "waiting for each answer. 'deliver status' tells what waits and what was "
                "refused, 'deliver retry N' sends a refused message again, 'deliver check' asks "
                "the FHIR server what it can take. Works while the program runs.");
  // The full name, such as "deliver retry", is passed for the help's usage line. Only retry takes
  // an operand, and since the 1 is an upper limit, a missing number has to be caught further down.
  if (const auto exitCode =
          ParseCommand(parser, rest,
                       name == QLatin1String("send") ? QStringLiteral("deliver")
                                                     : QStringLiteral("deliver ") + name,
                       description + QStringLiteral("\n\n") + QString::fromLatin1(kExitStatus),
                       name == QLatin1String("retry") ? 1 : 0))
    return *exitCode;
  if (name == QLatin1String("send")) return Command{Action::Send};
  if (name == QLatin1String("status")) return Command{Action::Status};
  if (name == QLatin1String("check")) return Command{Action::Check};
  const QStringList given = parser.positionalArguments();
  bool number = false;
  // The positional arguments are the command word and then the number, so two are needed. When the
  // number is missing, is not a whole number or does not fit in 64 bits, the flag stays or becomes
  // false and the usage error follows.
  const qlonglong message = given.size() == 2 ? given[1].toLongLong(&number) : 0;
  if (!number || message < 1)
    return UsageError(QStringLiteral("deliver retry needs a message's number"));
  return Command{Action::Retry, message};
}

// Reads the outbox and prints it without opening a courier, so the EHR is not contacted.
int Status(EhrOutbox& outbox, const EhrDestination& destination) {
  const std::int64_t waiting = outbox.Waiting();
  const std::string oldest = outbox.OldestWaiting();
  const std::string last = outbox.LastDelivered();
  std::cout << (destination.kind == EhrDestination::Kind::Fhir ? "EHR FHIR server: "
                                                               : "EHR receiver: ")
            << destination.where << "\n"
            << "Waiting: " << Counted(waiting, "message", "messages")
            << (oldest.empty() ? "" : ", the oldest since " + oldest) << "\n"
            << "Last acknowledged: " << (last.empty() ? "never" : last) << std::endl;
  SayRefusals(outbox);
  // Refusals outrank waiting messages, as in Worse: with 3 waiting and 1 refused the status is 9,
  // not 8.
  if (!outbox.Refusals().empty()) return kDeliveryRefused;
  return waiting > 0 ? kClinicWaiting : 0;
}

// Asks the server what it supports and prints the answers before judging them, so the user sees
// all of them whichever exit code follows.
int Check(const EhrDestination& destination, const TFhirOption& setting, int cancel) {
  std::cout << "EHR FHIR server: " << destination.where << std::endl;
  const FhirCapabilities told = FhirCourier(setting, cancel).Check();
  std::cout << "Software: " << (told.software.empty() ? "not named" : told.software)
            << (told.fhirVersion.empty() ? "" : ", FHIR " + told.fhirVersion) << "\n"
            << "Transactions: " << (told.transactions ? "taken" : "not taken") << "\n"
            << "Conditional create: ";
  // The list names the resource types for which the server does not state conditional creates;
  // empty means that all four are covered.
  if (told.withoutConditionalCreate.empty()) {
    std::cout << "taken for Patient, Device, Observation and DiagnosticReport\n";
  } else {
    std::cout << "not said for";
    for (const std::string& type : told.withoutConditionalCreate)
      std::cout << " " << type;
    std::cout << "\n";
  }
  std::cout << "Authorization (" << (setting.Auth.empty() ? "none" : setting.Auth)
            << "): " << (told.authorized ? "works, " : "fails: ")
            << EscapedControls(told.authorization) << std::endl;
  // Tested before the capabilities: a server that does not let the workstation in gives 6 even if
  // it also lacks transactions.
  if (!told.authorized) return kClinicUnreachable;
  // Both are required, because a result is sent as one transaction made of conditional creates; a
  // single type without them is enough for 7.
  if (!told.transactions || !told.withoutConditionalCreate.empty()) {
    Say("The FHIR server does not say that it takes results as they are sent: as one "
        "transaction of conditional creates.");
    return kClinicRefused;
  }
  return 0;
}

// What the command does at one destination, said; its exit status.
int RunAt(const Command& command, const EhrDestination& destination, Workspace& workspace) {
  // Declared outside the try block so that the handler can still count what waits. It stays empty
  // for a check, and when the outbox itself could not be set up.
  std::optional<EhrOutbox> outbox;
  try {
    // Nothing here signals this event, so the work is not cancelled from this command. It is
    // declared before the couriers that get its descriptor, and so outlives them.
    const EventFd never;
    if (command.action == Action::Check) {
      // There is nothing to ask an HL7 receiver without sending, so it gives 0 and leaves the
      // combined status to the FHIR server.
      if (destination.kind != EhrDestination::Kind::Fhir) {
        std::cout << "EHR receiver: " << destination.where
                  << ": an HL7 receiver is checked by what it acknowledges." << std::endl;
        return 0;
      }
      return Check(destination, workspace.option.Fhir, never.Fd());
    }
    outbox.emplace(workspace.dm.Connection(), destination.name);
    if (command.action == Action::Status) return Status(*outbox, destination);
    if (command.action == Action::Retry) {
      // Run calls this for each destination, so one that did not refuse the message does nothing
      // and gives 0. Run has already made sure that at least one did.
      const std::vector<OutboxRefusal> refused = outbox->Refusals();
      if (std::none_of(refused.begin(), refused.end(),
                       [&](const OutboxRefusal& r) { return r.id == command.message; }))
        return 0;
      const std::unique_ptr<EhrCourier> courier = destination.open(never.Fd());
      outbox->Retry(command.message, *courier);
      // Drops the first four characters of the destination's name in running text, so that a
      // leading "the " does not follow "The". The name must have at least four characters, or
      // substr throws.
      std::cout << "The " << destination.called.substr(4) << " took the message " << command.message
                << "." << std::endl;
      return 0;
    }
    const std::unique_ptr<EhrCourier> courier = destination.open(never.Fd());
    const EhrSent sent = outbox->Send(*courier);
    std::cout << "Delivered " << Counted(sent.delivered, "message", "messages") << " to "
              << destination.called << "." << std::endl;
    // Lists what the outbox holds as refused, earlier runs' messages included, so a run that
    // delivers everything can still give 9 until those are dealt with.
    SayRefusals(*outbox);
    return outbox->Refusals().empty() ? 0 : kDeliveryRefused;
  } catch (const EhrError& error) {
    // Tells how much is left after a delivery or retry broke off.
    if (outbox)
      std::cout << "Waiting: " << Counted(outbox->Waiting(), "message", "messages") << std::endl;
    Say(error.what());
    // Every cause but Unreachable gives 7, the code for something that must be changed before
    // another try can help.
    return error.GetCause() == EhrError::Cause::Unreachable ? kClinicUnreachable : kClinicRefused;
  }
}

// Needs at least one destination in the settings; the exit status covers all of them.
int Run(const Command& command) {
  Workspace workspace(ToFileName(QCoreApplication::applicationFilePath()));
  const std::vector<EhrDestination> destinations =
      EhrDestinationsOf(workspace.option, ThisActor().user);
  if (destinations.empty()) {
    Say("No EHR is named: set Host and Port in the [HL7] section of " + workspace.paths.UserDir +
        "APP.INI, or BaseURL in its [FHIR] section.");
    return kFailure;
  }
  // A check needs only the settings, so it works even when the database cannot be opened.
  if (command.action != Action::Check && !workspace.Open(TDM::Access::Reading)) return kFailure;
  if (command.action == Action::Retry) {
    // A message is retried where it was refused.
    bool refused = false;
    // All destinations are searched before anything is sent, so an unknown number is reported once
    // and gives 7, where RunAt alone would pass over it silently and give 0.
    for (const EhrDestination& destination : destinations) {
      const std::vector<OutboxRefusal> refusals =
          EhrOutbox(workspace.dm.Connection(), destination.name).Refusals();
      refused |= std::any_of(refusals.begin(), refusals.end(),
                             [&](const OutboxRefusal& r) { return r.id == command.message; });
    }
    if (!refused) {
      Say("No message " + std::to_string(command.message) + " was refused by the EHR.");
      return kClinicRefused;
    }
  }
  int exitCode = 0;
  // The loop goes on after a failure: if the first destination gives 6 and the second 0, the
  // second has still had its messages and the result is 6.
  for (const EhrDestination& destination : destinations)
    exitCode = Worse(exitCode, RunAt(command, destination, workspace));
  return exitCode;
}

}  // namespace

// When Parse gives an exit code, help's 0 included, it is returned before a workspace is made.
int RunDeliver(const QStringList& arguments) {
  const auto parsed = Parse(arguments);
  if (const int* exitCode = std::get_if<int>(&parsed)) return *exitCode;
  return Run(std::get<Command>(parsed));
}

}  // namespace tessel::ctl
