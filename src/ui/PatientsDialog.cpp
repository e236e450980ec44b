/*
 * Searches the patient register as the user types, and the EHR beside it when there is one. A
 * change of the text runs Find, which fills the list at once, and AskEhr, whose answer comes later
 * through the event queue to ShowEhr. Row n of each table stands for element n of shown_ or
 * ehrShown_, so a table and its vector are refilled together. Edit and TakeFromEhr change the
 * register, then build a new PatientSearch before they search again.
 */
#include "ui/PatientsDialog.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/QtText.h"
#include "shell/DateTime.h"
#include "shell/Translation.h"
#include "store/PatientSearch.h"
#include "ui/PatientEditor.h"

namespace tessel {

// scope and ehr each add a part of the window. The pointers of a part left out stay null, and
// EnableAssign, WholeMeter and AskEhr test for that.
PatientsDialog::PatientsDialog(const UserTexts& texts, PatientRegister& patients,
                               std::string system, std::optional<AssignScope> scope,
                               const TFhirOption* ehr, QWidget* parent)
    : QDialog(parent),
      texts_(texts),
      patients_(patients),
      system_(std::move(system)),
      search_(std::make_unique<PatientSearch>(patients)) {
  setObjectName(QStringLiteral("FrmPatients"));
  setWindowTitle(
      ToQString(scope ? texts_.LangText("Assign to Patient") : texts_.LangText("Patients")));
  resize(620, 440);
  auto* findLabel = new QLabel(ToQString(texts_.LangText("&Find:")), this);
  find_ = new QLineEdit(this);
  find_->setObjectName(QStringLiteral("edtFindPatient"));
  find_->setPlaceholderText(ToQString(texts_.LangText("Name, identifier or birth date")));
  find_->setAccessibleName(ToQString(texts_.LangText("Find patient")));
  findLabel->setBuddy(find_);
  list_ = new QTableWidget(0, 4, this);
  list_->setObjectName(QStringLiteral("lstPatients"));
  list_->setAccessibleName(ToQString(texts_.LangText("Patients")));
  list_->setHorizontalHeaderLabels(
      {ToQString(texts_.LangText("Name")), ToQString(texts_.LangText("Birth date")),
       ToQString(texts_.LangText("Gender")), ToQString(texts_.LangText("Patient identifier"))});
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->verticalHeader()->hide();
  list_->horizontalHeader()->setStretchLastSection(true);
  list_->setColumnWidth(0, 220);
  found_ = new QLabel(this);
  found_->setObjectName(QStringLiteral("lblNoPatientFound"));
  found_->setText(ToQString(texts_.LangText("No patient found.")));
  found_->hide();
  auto* add = new QPushButton(ToQString(texts_.LangText("&Add...")), this);
  add->setObjectName(QStringLiteral("btnAddPatient"));
  edit_ = new QPushButton(ToQString(texts_.LangText("&Edit...")), this);
  edit_->setObjectName(QStringLiteral("btnEditPatient"));
  // Keeps Enter for the default button: an auto-default button would become the default while it
  // has the focus.
  add->setAutoDefault(false);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(add, QDialogButtonBox::ActionRole);
  buttons->addButton(edit_, QDialogButtonBox::ActionRole);
  auto* layout = new QVBoxLayout(this);
  auto* findRow = new QHBoxLayout;
  findRow->addWidget(findLabel);
  findRow->addWidget(find_);
  layout->addLayout(findRow);
  layout->addWidget(list_);
  layout->addWidget(found_);
  if (ehr) {
    ehrSaid_ = new QLabel(this);
    ehrSaid_->setObjectName(QStringLiteral("lblEhrSearch"));
    findRow->addWidget(ehrSaid_);
    auto* heading = new QLabel(ToQString(texts_.LangText("In the EHR:")), this);
    ehrList_ = new QTableWidget(0, 5, this);
    ehrList_->setObjectName(QStringLiteral("lstEhrPatients"));
    ehrList_->setAccessibleName(ToQString(texts_.LangText("In the EHR:")).remove(QLatin1Char(':')));
    ehrList_->setHorizontalHeaderLabels(
        {ToQString(texts_.LangText("Name")), ToQString(texts_.LangText("Birth date")),
         ToQString(texts_.LangText("Gender")), ToQString(texts_.LangText("Patient identifier")),
         ToQString(texts_.LangText("Assigned by"))});
    ehrList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    ehrList_->setSelectionMode(QAbstractItemView::SingleSelection);
    ehrList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ehrList_->verticalHeader()->hide();
    ehrList_->horizontalHeader()->setStretchLastSection(true);
    ehrList_->setColumnWidth(0, 200);
    ehrList_->setMaximumHeight(130);
    // Room for the EHR's fifth column, who assigned the identifier.
    resize(760, 520);
    heading->setBuddy(ehrList_);
    fromEhr_ = new QPushButton(ToQString(texts_.LangText("&Take from the EHR")), this);
    fromEhr_->setObjectName(QStringLiteral("btnTakeFromEhr"));
    fromEhr_->setAutoDefault(false);
    fromEhr_->setEnabled(false);
    layout->addWidget(heading);
    layout->addWidget(ehrList_);
    layout->addWidget(fromEhr_, 0, Qt::AlignLeft);
    connect(ehrList_, &QTableWidget::itemSelectionChanged, this,
            [this] { fromEhr_->setEnabled(!ehrList_->selectedItems().isEmpty()); });
    // click() does nothing on a disabled button, so a double click goes through the same condition
    // as the button.
    connect(ehrList_, &QTableWidget::cellDoubleClicked, fromEhr_, &QPushButton::click);
    connect(fromEhr_, &QPushButton::clicked, this, [this] {
      const int row = ehrList_->currentRow();
      if (row >= 0 && row < static_cast<int>(ehrShown_.size()))
        TakeFromEhr(ehrShown_[static_cast<std::size_t>(row)]);
    });
    // The answer is copied and queued to this object's thread, as widgets may be touched only
    // there. Queueing also means that ShowEhr never runs in the middle of another method here,
    // which TakeFromEhr relies on.
    finder_ =
        std::make_unique<EhrPatientFinder>(*ehr, system_, [this](const EhrPatientsFound& found) {
          QMetaObject::invokeMethod(
              this, [this, found] { ShowEhr(found); }, Qt::QueuedConnection);
        });
  }
  if (scope) {
    auto* results = new QGroupBox(ToQString(texts_.LangText("Results")), this);
    selectedOnly_ =
        new QRadioButton(ToQString(texts_.LangText("The selected result only")), results);
    selectedOnly_->setObjectName(QStringLiteral("rbSelectedResult"));
    wholeMeter_ = new QRadioButton(
        ToQString(texts_.LangText("Every result of meter %1 without a patient: %2"))
            .arg(ToQString(scope->meter))
            .arg(scope->waiting),
        results);
    wholeMeter_->setObjectName(QStringLiteral("rbWholeMeter"));
    auto* scopeLayout = new QVBoxLayout(results);
    scopeLayout->addWidget(wholeMeter_);
    scopeLayout->addWidget(selectedOnly_);
    layout->addWidget(results);
    // Neither choice is checked at the start, so Assign stays disabled until the user makes one.
    for (QRadioButton* choice : {wholeMeter_, selectedOnly_})
      connect(choice, &QRadioButton::toggled, this, [this] { EnableAssign(); });
    assign_ =
        buttons->addButton(ToQString(texts_.LangText("A&ssign")), QDialogButtonBox::AcceptRole);
    assign_->setObjectName(QStringLiteral("btnAssignPatient"));
    assign_->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    // This handler alone closes the dialog for Assign, since the box's accepted signal is not
    // connected. chosen_ is set before accept, so the caller finds it once exec returns.
    connect(assign_, &QPushButton::clicked, this, [this] {
      chosen_ = Selected();
      if (chosen_) accept();
    });
    // While no choice of results is made the button is disabled, and a double click assigns
    // nothing.
    connect(list_, &QTableWidget::cellDoubleClicked, assign_, &QPushButton::click);
  } else {
    // Enter opens the patient found, as a double click does.
    edit_->setDefault(true);
    buttons->addButton(QDialogButtonBox::Close);
    connect(list_, &QTableWidget::cellDoubleClicked, edit_, &QPushButton::click);
  }
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  find_->setFocus();
  // setText comes through here too, but only when it really changes the text; Edit and TakeFromEhr
  // allow for that.
  connect(find_, &QLineEdit::textChanged, this, [this] {
    Find();
    AskEhr();
  });
  // A new patient carries only the identifier system, which the editor keeps but does not show.
  connect(add, &QPushButton::clicked, this, [this] {
    Patient patient;
    patient.system = system_;
    Edit(patient);
  });
  connect(edit_, &QPushButton::clicked, this, [this] {
    if (auto patient = Selected()) Edit(*patient);
  });
  connect(list_, &QTableWidget::itemSelectionChanged, this, [this] {
    edit_->setEnabled(Selected().has_value());
    EnableAssign();
  });
  // The arrow keys reach the list from the search, so that a patient is picked by keys.
  find_->installEventFilter(this);
  // The first fill comes last: Find uses the widgets made above, and by assign_ it decides whether
  // to select the first row.
  Find();
}

// Moves the selection while the focus stays in the search field, so the user can go on typing. An
// empty list is passed over, as clamp needs an upper bound of at least 0.
bool PatientsDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == find_ && event->type() == QEvent::KeyPress && list_->rowCount() > 0) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Down || key == Qt::Key_Up) {
      const int row = list_->currentRow();
      // With nothing selected, Down starts at the first row and Up at the last. Otherwise the ends
      // hold: in a list of 5, Down on row 4 stays on row 4.
      const int next =
          !Selected() ? (key == Qt::Key_Down ? 0 : list_->rowCount() - 1)
                      : std::clamp(row + (key == Qt::Key_Down ? 1 : -1), 0, list_->rowCount() - 1);
      list_->selectRow(next);
      // The key is used up here and does not reach the field.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Called whenever the selection, the choice of results or the list changes. The two radio buttons
// exist whenever assign_ does, so the one test covers all three.
void PatientsDialog::EnableAssign() {
  if (!assign_) return;
  assign_->setEnabled(Selected() && (wholeMeter_->isChecked() || selectedOnly_->isChecked()));
}

// Defined here because the header only declares PatientSearch, and unique_ptr needs the whole type
// to delete it.
PatientsDialog::~PatientsDialog() = default;

bool PatientsDialog::WholeMeter() const {
  return wholeMeter_ && wholeMeter_->isChecked();
}

// shown_ is replaced before the table: changing the row count can signal a changed selection,
// whose handler reads shown_ through Selected.
void PatientsDialog::Find() {
  shown_ = search_->Find(find_->text().toStdString());
  list_->setRowCount(static_cast<int>(shown_.size()));
  for (int row = 0; row < list_->rowCount(); ++row) {
    const Patient& patient = shown_[static_cast<std::size_t>(row)];
    const QString cells[] = {
        ToQString(patient.FullName()), ToQString(patient.birthDate),
        patient.gender.empty()
            ? QString()
            : ToQString(texts_.LangText(PatientEditor::GenderName(patient.gender))),
        ToQString(patient.identifier)};
    for (int column = 0; column < 4; ++column)
      list_->setItem(row, column, new QTableWidgetItem(cells[column]));
  }
  // To assign, the patient is the user's pick, never the first found.
  if (!shown_.empty() && !assign_) list_->selectRow(0);
  found_->setVisible(shown_.empty());
  // Set here as well as in the selection's handler, which is not called when the same row stays
  // selected.
  edit_->setEnabled(Selected().has_value());
  EnableAssign();
}

// The current row can outlast its selection, so both are tested. A copy is returned, which stays
// valid when a later Find replaces shown_.
std::optional<Patient> PatientsDialog::Selected() const {
  const int row = list_->currentRow();
  if (row < 0 || row >= static_cast<int>(shown_.size()) || list_->selectedItems().isEmpty())
    return std::nullopt;
  return shown_[static_cast<std::size_t>(row)];
}

void PatientsDialog::AskEhr() {
  if (!finder_) return;
  const std::string typed = find_->text().toStdString();
  // A text that makes no query is not announced as a search, though the finder is still told of
  // it.
  ehrSaid_->setText(EhrQueryOf(typed).Empty() ? QString()
                                              : ToQString(texts_.LangText("Searching the EHR...")));
  // Drops the reason an earlier answer left there.
  ehrSaid_->setToolTip({});
  finder_->Ask(typed);
}

void PatientsDialog::ShowEhr(const EhrPatientsFound& found) {
  // An answer to an earlier text is dropped: when "Smi" is answered after "Smith" was typed, the
  // list waits for the answer to "Smith".
  if (found.text != find_->text().toStdString()) return;
  // An answer other than Found empties the list, so that no matches of an earlier search can be
  // taken.
  ehrShown_ =
      found.kind == EhrPatientsFound::Kind::Found ? found.patients : std::vector<EhrPatient>();
  ehrList_->setRowCount(static_cast<int>(ehrShown_.size()));
  for (int row = 0; row < ehrList_->rowCount(); ++row) {
    const EhrPatient& told = ehrShown_[static_cast<std::size_t>(row)];
    const Patient& patient = told.patient;
    const QString cells[] = {
        ToQString(patient.FullName()), ToQString(patient.birthDate),
        patient.gender.empty()
            ? QString()
            : ToQString(texts_.LangText(PatientEditor::GenderName(patient.gender))),
        ToQString(patient.identifier), ToQString(told.authority)};
    for (int column = 0; column < 5; ++column)
      ehrList_->setItem(row, column, new QTableWidgetItem(cells[column]));
  }
  fromEhr_->setEnabled(false);
  ehrSaid_->setToolTip(ToQString(found.reason));
  switch (found.kind) {
    case EhrPatientsFound::Kind::Found:
      // An empty list counts as "no such patient" only if there was something to ask for.
      ehrSaid_->setText(!ehrShown_.empty() || EhrQueryOf(found.text).Empty()
                            ? QString()
                            : ToQString(texts_.LangText("The EHR has no such patient.")));
      break;
    case EhrPatientsFound::Kind::Unreachable:
      ehrSaid_->setText(ToQString(texts_.LangText("The EHR cannot be reached.")));
      break;
    case EhrPatientsFound::Kind::Refused:
      ehrSaid_->setText(ToQString(texts_.LangText("The EHR refused the search.")));
      break;
  }
  // A patient asked to be read again is taken as soon as the EHR names it alone.
  if (!updating_.empty() && found.text == updating_) {
    updating_.clear();
    if (ehrShown_.size() == 1 && ehrShown_.front().patient.identifier == found.text)
      TakeFromEhr(ehrShown_.front());
  }
}

// told refers into ehrShown_. It stays valid through the new search started below, because the
// answer that would replace ehrShown_ is queued.
void PatientsDialog::TakeFromEhr(const EhrPatient& told) {
  // Only a patient with an identifier of this register's system is taken; the register is not
  // touched otherwise.
  if (told.patient.system != system_) {
    ehrSaid_->setText(
        ToQString(texts_.LangText("The EHR's patient has no identifier of the clinic's system.")));
    return;
  }
  try {
    patients_.TakeFromEhr(told.patient, LocalNowText("%Y-%m-%d %H:%M:%S"));
  } catch (const PatientError& error) {
    ehrSaid_->setText(ToQString(error.Said(texts_)));
    return;
  }
  changed_ = true;
  // Has to come before setText, whose signal already runs Find on search_.
  search_ = std::make_unique<PatientSearch>(patients_);
  find_->setText(ToQString(told.patient.identifier));
  // Needed when the field already held this identifier, as setText then signals nothing and the
  // list would show the old data.
  Find();
  // Said after setText, because AskEhr writes "Searching the EHR..." to the same label.
  ehrSaid_->setText(ToQString(texts_.LangText("Taken from the EHR.")));
  // Find selects nothing by itself while assigning; here the user has already picked the patient,
  // so the first match is selected in that case too.
  if (!shown_.empty()) list_->selectRow(0);
}

// The editor ends in one of three ways: read again from the EHR, stored, or closed with nothing to
// do.
void PatientsDialog::Edit(Patient patient) {
  PatientEditor editor(texts_, patients_, std::move(patient), finder_ != nullptr, this);
  const int ended = editor.exec();
  if (ended == PatientEditor::kUpdateFromEhr) {
    // Read again through the search, which never keeps the window waiting.
    updating_ = editor.Stored().identifier;
    // With the same text setText would signal nothing and the EHR would not be asked, so it is
    // asked directly. A different text runs both searches through the signal.
    if (find_->text() == ToQString(updating_)) {
      AskEhr();
    } else {
      find_->setText(ToQString(updating_));
    }
    return;
  }
  if (ended != QDialog::Accepted) return;
  changed_ = true;
  search_ = std::make_unique<PatientSearch>(patients_);
  // The patient just stored is shown, found by its identifier.
  find_->setText(ToQString(editor.Stored().identifier));
  // A changed name under an unchanged identifier leaves the text as it was, and only this call
  // then refreshes the row.
  Find();
}

}  // namespace tessel
