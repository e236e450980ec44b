/*
 * Carries out the commands that link results to patients: managing the register, giving a result a
 * patient or taking it away, proposing the last patient after a transfer, and settling differences
 * with the clinic store. Each runs its work inside Change, which turns exceptions into notices
 * and, unless the work reports that nothing changed, refreshes the data module before calling
 * changed_. The register and assignment objects are made anew for each command on the data
 * module's connection. proposedUpTo_ and settling_ are the state kept between calls.
 */
#include "ui/PatientCommands.h"

#include <QStringList>
#include <algorithm>
#include <map>
#include <set>

#include "clinic/ClinicRegister.h"
#include "platform/QtText.h"
#include "shell/AsciiText.h"
#include "shell/Notice.h"
#include "shell/Settings.h"
#include "shell/Translation.h"
#include "store/DataModule.h"
#include "store/GridRows.h"
#include "store/PatientAssignments.h"
#include "store/PatientRegister.h"
#include "ui/NoticeBoxes.h"
#include "ui/PatientEditor.h"
#include "ui/PatientsDialog.h"

namespace tessel {

namespace {

// The number and the meter of the result in a row; nothing for a row not yet numbered.
std::optional<std::pair<std::int64_t, std::string>> Result(const GridRows& rows, int row) {
  // A row outside the list, such as -1, gives nothing, and the commands then end without a box.
  if (row < 0 || row >= rows.ShownCount()) return std::nullopt;
  const FieldValue number = rows.Value(row, rows.CheckedIndex("fID"));
  if (!std::holds_alternative<std::int64_t>(number)) return std::nullopt;
  return std::pair{
      std::get<std::int64_t>(number),
      std::string(TrimmedAscii(AsString(rows.Value(row, rows.CheckedIndex("fMeterID")))))};
}

// A patient's fields in one line, for the user to compare two versions.
QString Summary(const Patient& patient, const UserTexts& texts) {
  QStringList fields{ToQString(patient.FullName())};
  if (!patient.birthDate.empty()) fields << ToQString(patient.birthDate);
  if (!patient.gender.empty())
    fields << ToQString(texts.LangText(PatientEditor::GenderName(patient.gender)));
  for (const std::string* field : {&patient.phone, &patient.email}) {
    if (!field->empty()) fields << ToQString(*field);
  }
  return fields.join(QStringLiteral(", "));
}

}  // namespace

PatientCommands::PatientCommands(const UserTexts& texts, TDM& dm, const TGlobalOption& option,
                                 NoticeBoxes& boxes, QWidget& window, std::function<void()> changed)
    : texts_(texts),
      dm_(dm),
      option_(option),
      boxes_(boxes),
      window_(window),
      changed_(std::move(changed)) {}

void PatientCommands::Change(const std::function<bool()>& change) {
  // It stays true when change throws, so the views are read again in that case too.
  bool changed = true;  // a failure may have come after a change
  try {
    changed = change();
  } catch (const PatientError& error) {
    boxes_.Tell(Notice::Error(error.Said(texts_)));
  } catch (const std::exception& error) {
    boxes_.Tell(Notice::Error(error.what()));
  }
  if (!changed) return;
  dm_.PatientsChanged();
  changed_();
}

const TFhirOption* PatientCommands::Ehr() const {
  // Null tells the dialogs that no FHIR server is set.
  return option_.Fhir.BaseURL.empty() ? nullptr : &option_.Fhir;
}

void PatientCommands::Manage() {
  Change([&] {
    PatientRegister patients(dm_.Connection());
    PatientsDialog dialog(texts_, patients, option_.PatientIdentifierSystem, std::nullopt, Ehr(),
                          &window_);
    dialog.exec();
    return dialog.Changed();
  });
}

void PatientCommands::Assign(const GridRows& rows, int row) {
  const auto result = Result(rows, row);
  if (!result) return;
  Change([&] {
    Database& db = dm_.Connection();
    PatientRegister patients(db);
    PatientAssignments assignments(db, ThisActor());
    // The meter's results without a patient, and the selected one in either case.
    std::vector<std::int64_t> waiting = assignments.RowsWithoutPatient(result->second);
    // The selected result may already have a patient and so be absent from the list. If 7 and 9
    // wait and 4 is selected, the list becomes 7, 9, 4 and the dialog is told of 3 results.
    if (std::find(waiting.begin(), waiting.end(), result->first) == waiting.end())
      waiting.push_back(result->first);
    PatientsDialog dialog(texts_, patients, option_.PatientIdentifierSystem,
                          AssignScope{result->second, static_cast<int>(waiting.size())}, Ehr(),
                          &window_);
    // Patients may have been edited in the dialog even when none was chosen, so its own changes
    // still decide whether the views are refreshed.
    if (dialog.exec() != QDialog::Accepted || !dialog.Chosen()) return dialog.Changed();
    const int given =
        assignments.Assign(dialog.WholeMeter() ? waiting : std::vector<std::int64_t>{result->first},
                           dialog.Chosen()->id);
    const QString who = ToQString(dialog.Chosen()->NameAndIdentifier());
    boxes_.Tell(Notice::Message(
        (given == 1 ? ToQString(texts_.LangText("1 result given to %1.")).arg(who)
                    : ToQString(texts_.LangText("%1 results given to %2.")).arg(given).arg(who))
            .toStdString()));
    return true;
  });
}

void PatientCommands::Unassign(const GridRows& rows, int row) {
  const auto result = Result(rows, row);
  if (!result) return;
  Change([&] {
    Database& db = dm_.Connection();
    PatientAssignments assignments(db, ThisActor());
    const auto patient = assignments.PatientOf(result->first);
    // Nothing to take away: no question is asked and nothing is refreshed.
    if (!patient) return false;
    const auto who = PatientRegister(db).ById(*patient);
    // A patient whom the register does not find is named by number, so the result can still be
    // freed.
    const QString question =
        ToQString(texts_.LangText("Take the patient %1 from this result?"))
            .arg(ToQString(who ? who->NameAndIdentifier() : std::to_string(*patient)));
    // The assignment runs only after a Yes. Giving nullopt as the patient takes the present one
    // away.
    return boxes_.Confirm(question.toStdString()) &&
           assignments.Assign({result->first}, std::nullopt) > 0;
  });
}

void PatientCommands::Propose(const GridRows& results, bool cut) {
  // The rows of this transfer without a patient, by meter.
  std::map<std::string, std::vector<std::int64_t>> waiting;
  std::int64_t newest = proposedUpTo_;
  Change([&] {
    bool given = false;
    Database& db = dm_.Connection();
    PatientAssignments assignments(db, ThisActor());
    for (int row = 0; row < results.ShownCount(); ++row) {
      const auto result = Result(results, row);
      // Numbers up to proposedUpTo_ were dealt with by an earlier call. With 40 there and rows 41,
      // 42 and 43, of which 42 has a patient, 41 and 43 are kept and newest becomes 43.
      if (!result || result->first <= proposedUpTo_ || assignments.PatientOf(result->first))
        continue;
      newest = std::max(newest, result->first);
      waiting[result->second].push_back(result->first);
    }
    // Moved on before the first question, so these results are not proposed again, whether the
    // user says No or a later step throws.
    proposedUpTo_ = newest;
    PatientRegister patients(db);
    for (const auto& [meter, numbers] : waiting) {
      const auto proposed = assignments.ProposedFor(meter);
      // A meter with no earlier patient to go by is passed over without a question.
      if (!proposed) continue;
      const auto patient = patients.ById(*proposed);
      if (!patient) continue;
      // One meter may serve several patients: the user says whether it is the same one.
      // In one pass, %2 in both of its places: no name is read for a marker.
      std::string question = WithArguments(
          texts_.LangText("The last results of meter %1 were given to %2. Give the %3 new "
                          "results of this meter to %2 too?"),
          {meter, patient->NameAndIdentifier(), std::to_string(numbers.size())});
      if (cut)
        question = texts_.LangText("The transfer was incomplete: the rest is still on the meter.") +
                   "\n\n" + question;
      // Assign stands first so that it runs for each meter confirmed; given then keeps an earlier
      // success when a later meter changes nothing.
      if (boxes_.Confirm(question)) given = assignments.Assign(numbers, patient->id) > 0 || given;
    }
    return given;
  });
}

bool PatientCommands::SettleConflicts() {
  // A box waits in an event loop of its own, where the link may tell again.
  if (option_.ClinicService.empty() || settling_) return false;
  settling_ = true;
  // Kept outside the work so that a choice already made is still reported if a later conflict
  // throws.
  bool settled = false;
  Change([&] {
    ClinicRegister clinic(dm_.Connection(), option_.ClinicService);
    for (const ClinicPatientConflict& conflict : clinic.Conflicts()) {
      const QString question =
          ToQString(texts_.LangText("%1 was changed here and, meanwhile, at another "
                                    "workstation.\n\nHere: %2\nIn the clinic store: %3\n\nYes "
                                    "keeps this workstation's version and sends it to the clinic "
                                    "store. No takes the clinic store's version here. Cancel asks "
                                    "again later."))
              .arg(ToQString(conflict.mine.NameAndIdentifier()), Summary(conflict.mine, texts_),
                   Summary(conflict.theirs, texts_));
      switch (boxes_.Ask(question.toStdString())) {
        case BoxAnswer::Yes:
          clinic.Choose(conflict.mine.identifier, ClinicRegister::Choice::Mine);
          // Set only after Choose has returned, so a choice that failed does not count as settled.
          settled = true;
          break;
        case BoxAnswer::No:
          clinic.Choose(conflict.mine.identifier, ClinicRegister::Choice::Theirs);
          settled = true;
          break;
        case BoxAnswer::Cancel:
        case BoxAnswer::Ok:
          // The conflict is left as it is, and the loop goes on to the next one rather than
          // ending.
          break;
      }
    }
    return settled;
  });
  // Change has caught the exceptions of the work, so the guard is lifted after a failure too and a
  // later call can ask again.
  settling_ = false;
  return settled;
}

}  // namespace tessel
