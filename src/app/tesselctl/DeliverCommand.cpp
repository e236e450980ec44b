#include <QCoreApplication>
#include <iostream>
#include <optional>
#include <string>
#include <variant>

#include "ehr/EhrError.h"
#include "ehr/Hl7Outbox.h"
#include "ehr/Hl7Settings.h"
#include "platform/QtText.h"
#include "shell/Actor.h"
#include "shell/ControlEscape.h"
#include "shell/EventFd.h"
#include "tesselctl/Commands.h"
#include "tesselctl/Workspace.h"

namespace tessel::ctl {

namespace {

enum class Action { Send, Status, Retry };

struct Command {
  Action action;
  std::int64_t message = 0;  // retry's
};

constexpr char kExitStatus[] =
    "Exit status: 0 when nothing waits for the EHR and nothing was refused; 1 on a failure (said "
    "in one line); 2 for a wrong command line; 6 when the EHR's receiver cannot be reached or "
    "acknowledges nothing; 7 when a setting, certificate or key file must change first; 8 when "
    "deliver status finds results waiting; 9 when the receiver refused messages (deliver status "
    "lists them).";

std::string Counted(std::int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

void SayRefusals(Hl7Outbox& outbox) {
  const std::vector<OutboxRefusal> refusals = outbox.Refusals();
  if (refusals.empty()) return;
  std::cout << "Refused by the EHR's receiver for their content: "
            << Counted(static_cast<std::int64_t>(refusals.size()), "message", "messages")
            << " (tesselctl deliver retry N sends one again)\n";
  for (const OutboxRefusal& refusal : refusals)
    std::cout << "  " << refusal.id << ": " << EscapedControls(refusal.reason) << "\n";
  std::cout << std::flush;
}

std::variant<Command, int> Parse(const QStringList& arguments) {
  const QString name = arguments.size() > 2 && !arguments[2].startsWith(QLatin1Char('-'))
                           ? arguments[2]
                           : QStringLiteral("send");
  if (name != QLatin1String("send") && name != QLatin1String("status") &&
      name != QLatin1String("retry"))
    return UsageError(QStringLiteral("unknown deliver command '%1'").arg(name));
  const bool named = arguments.size() > 2 && arguments[2] == name;
  const QStringList rest = QStringList{arguments[0]} + arguments.mid(named ? 2 : 1);
  QCommandLineParser parser;
  if (name == QLatin1String("retry"))
    parser.addPositionalArgument(
        QStringLiteral("N"), QStringLiteral("The refused message, as deliver status lists it."));
  const QString description =
      name == QLatin1String("status")
          ? QStringLiteral(
                "Tell the EHR's receiver named by [HL7] in APP.INI, how many results "
                "wait to be delivered to it and since when, when it last acknowledged "
                "one, and the messages it refused with its words; nothing is sent.")
      : name == QLatin1String("retry")
          ? QStringLiteral(
                "Send a message the EHR's receiver refused again, once its cause is "
                "mended there. Works while the program runs.")
          : QStringLiteral(
                "Deliver every result of a patient that waits to the EHR's receiver named by "
                "[HL7] in APP.INI, as one HL7 ORU^R01 message per result and change of its "
                "patient, in their order, and wait for each acknowledgement. 'deliver status' "
                "tells what waits and what was refused, 'deliver retry N' sends a refused "
                "message again. Works while the program runs.");
  if (const auto exitCode =
          ParseCommand(parser, rest,
                       name == QLatin1String("send") ? QStringLiteral("deliver")
                                                     : QStringLiteral("deliver ") + name,
                       description + QStringLiteral("\n\n") + QString::fromLatin1(kExitStatus),
                       name == QLatin1String("retry") ? 1 : 0))
    return *exitCode;
  if (name == QLatin1String("send")) return Command{Action::Send};
  if (name == QLatin1String("status")) return Command{Action::Status};
  const QStringList given = parser.positionalArguments();
  bool number = false;
  const qlonglong message = given.size() == 2 ? given[1].toLongLong(&number) : 0;
  if (!number || message < 1)
    return UsageError(QStringLiteral("deliver retry needs a message's number"));
  return Command{Action::Retry, message};
}

int Run(const Command& command) {
  Workspace workspace(ToFileName(QCoreApplication::applicationFilePath()));
  const THl7Option& setting = workspace.option.Hl7;
  if (setting.Host.empty()) {
    Say("No EHR receiver is named: set Host and Port in the [HL7] section of " +
        workspace.paths.UserDir + "APP.INI.");
    return kFailure;
  }
  if (!workspace.Open(TDM::Access::Reading)) return kFailure;
  std::optional<Hl7Outbox> outbox;
  try {
    const Hl7Endpoint endpoint = Hl7EndpointOf(setting);
    outbox.emplace(workspace.dm.Connection(), endpoint, Hl7PartiesOf(setting), ThisActor().user);
    const std::string where = endpoint.host + ":" + std::to_string(endpoint.port);
    if (command.action == Action::Status) {
      const std::int64_t waiting = outbox->Waiting();
      const std::string oldest = outbox->OldestWaiting();
      const std::string last = outbox->LastDelivered();
      std::cout << "EHR receiver: " << where << " (HL7 v2.5.1 over MLLP)\n"
                << "Waiting: " << Counted(waiting, "message", "messages")
                << (oldest.empty() ? "" : ", the oldest since " + oldest) << "\n"
                << "Last acknowledged: " << (last.empty() ? "never" : last) << std::endl;
      SayRefusals(*outbox);
      if (!outbox->Refusals().empty()) return kDeliveryRefused;
      return waiting > 0 ? kClinicWaiting : 0;
    }
    const EventFd never;
    MllpLink link(endpoint, never.Fd());
    if (command.action == Action::Retry) {
      outbox->Retry(command.message, link);
      std::cout << "The EHR's receiver " << where << " took the message " << command.message << "."
                << std::endl;
      return 0;
    }
    const Hl7Sent sent = outbox->Send(link);
    std::cout << "Delivered " << Counted(sent.delivered, "message", "messages")
              << " to the EHR's receiver " << where << "." << std::endl;
    SayRefusals(*outbox);
    return outbox->Refusals().empty() ? 0 : kDeliveryRefused;
  } catch (const EhrError& error) {
    if (outbox)
      std::cout << "Waiting: " << Counted(outbox->Waiting(), "message", "messages") << std::endl;
    Say(error.what());
    return error.GetCause() == EhrError::Cause::Unreachable ? kClinicUnreachable : kClinicRefused;
  }
}

}  // namespace

int RunDeliver(const QStringList& arguments) {
  const auto parsed = Parse(arguments);
  if (const int* exitCode = std::get_if<int>(&parsed)) return *exitCode;
  return Run(std::get<Command>(parsed));
}

}  // namespace tessel::ctl
