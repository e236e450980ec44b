/*
 * Checks how patients are stored, found, taken over from an EHR and tied to results. Results are
 * inserted by SQL and assigned to a patient by row number; an assignment leaves the stored result
 * as it was and is told by audit entries and revisions instead. The fixture's helpers turn whole
 * tables into text, so one comparison shows a missing, extra or misplaced row. The last two tests
 * alter the audit directly in SQL and check what its chain then reports.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "store/PatientAssignments.h"
#include "store/PatientAuditChain.h"
#include "store/PatientFields.h"
#include "store/PatientRegister.h"
#include "store/PatientSearch.h"
#include "store/ResultRevisions.h"
#include "store/Schema.h"
#include "store/Sqlite.h"
#include "support/Person.h"
#include "support/ProgramFolder.h"

namespace tessel {
namespace {

using test::Person;

// Keeps the order of the patients given, so comparing the result checks the sorting as well as the
// choice.
std::vector<std::string> Identifiers(const std::vector<Patient>& patients) {
  std::vector<std::string> identifiers;
  for (const Patient& patient : patients)
    identifiers.push_back(patient.identifier);
  return identifiers;
}

class PatientRegisterTest : public ::testing::Test {
 protected:
  PatientRegisterTest() : db(folder.DbPath(), folder.kKey), patients(db) {}

  // Every stored field of every result row of both tables, as text.
  std::string Results() {
    // Selecting every column and marking NULL apart from an empty text lets a comparison before
    // and after notice any altered field. The order by fID keeps two readings comparable.
    std::string all;
    for (const char* table : {"Result_Log", "Result_Log_His"}) {
      Statement rows(db, std::string("SELECT * FROM ") + table + " ORDER BY fID");
      while (rows.Step()) {
        for (int column = 0; column < rows.ColumnCount(); ++column)
          all += (rows.IsNull(column) ? "NULL" : rows.Text(column)) + '|';
        all += '\n';
      }
    }
    return all;
  }

  // Every revision of results' patients in order: "row.revision patient F|W".
  std::vector<std::string> Revisions() {
    // For example, "2.3 2 F" is the third revision of row 2, final for patient 2. A status other
    // than Final is shown as W.
    std::vector<std::string> said;
    for (const ResultRevision& r : ResultRevisions(db).After(0, 100)) {
      said.push_back(std::to_string(r.row) + "." + std::to_string(r.revision) + " " +
                     std::to_string(r.patient) +
                     (r.status == ResultRevision::Status::Final ? " F" : " W"));
    }
    return said;
  }

  // Tells each entry as "- > 1: 1 2 by nurse@desk-1": rows 1 and 2 went from no patient to patient
  // 1. The coalesce is needed because joining a NULL in SQL would make the whole text NULL.
  std::vector<std::string> Audit() {
    std::vector<std::string> rows;
    Statement audit(db,
                    "SELECT coalesce(fFromPatient, '-') || ' > ' || coalesce(fToPatient, '-') || "
                    "': ' || fRows || ' by ' || fUser || '@' || fWorkstation FROM Patient_Audit "
                    "ORDER BY fID");
    while (audit.Step())
      rows.push_back(audit.Text(0));
    return rows;
  }

  // The order matters: db opens a file in this folder and the register works on db, so each must
  // be built after, and destroyed before, the one it relies on.
  test::ProgramFolder folder;
  Database db;
  PatientRegister patients;
};

TEST_F(PatientRegisterTest, PatientsAreAddedOnceAndFoundAsTyped) {
  // Takes the helper's default birth date, while the others are given their own; so the search for
  // "1970-03" below finds this patient alone.
  const std::int64_t anna = patients.Add(Person("MRN-001", "Anna", "Schmidt"));
  Patient lena = Person("MRN-002", "Lena", "Schmidt-Weber", "1985-11-30");
  lena.middle = "Maria";
  patients.Add(lena);
  patients.Add(Person("X_17", "Wei", "Zhang", "1990-01-02", "male"));
  patients.Add(Person("MRN-003", "Jürgen", "Müller", "1961-01-01", "male"));
  patients.Add(Person("MRN-004", "Åsa", "Weiß", "1962-01-01"));
  const std::int64_t wang = patients.Add(Person("CN-1", "小明", "王", "1963-01-01", "male"));
  EXPECT_EQ(patients.ById(anna)->FullName(), "Anna Schmidt");
  EXPECT_EQ(patients.ById(wang)->FullName(), "王小明") << "family name first, no blank";

  // Without an exception the line after the call reports a failure; the count after the block then
  // shows that the refused patient was not stored either.
  try {
    patients.Add(Person("MRN-001", "Other", "Person"));
    ADD_FAILURE() << "a second patient took the identifier";
  } catch (const PatientError& error) {
    EXPECT_STREQ(error.what(), "The identifier MRN-001 belongs to another patient already.");
  }
  EXPECT_EQ(patients.All().size(), 6u);

  // Each typed word must begin some part of the same patient's name, identifier or birth date, in
  // any order of words and regardless of case and accents. So "chmidt" finds nobody, and neither
  // do two words that fit different patients. The signs % and _ stand for themselves, not for SQL
  // wildcards: "x_" finds X_17 but "_" nothing. An empty text finds everyone, sorted by last name.
  const struct {
    const char* typed;
    std::vector<std::string> found;
  } searches[] = {
      {"", {"MRN-003", "MRN-001", "MRN-002", "MRN-004", "X_17", "CN-1"}},
      {"schm", {"MRN-001", "MRN-002"}},
      {"SCHMIDT-", {"MRN-002"}},
      {"maria", {"MRN-002"}},
      {"anna schm", {"MRN-001"}},
      {"  lena   1985 ", {"MRN-002"}},
      {"1970-03", {"MRN-001"}},
      {"mrn-00", {"MRN-003", "MRN-001", "MRN-002", "MRN-004"}},
      {"x_", {"X_17"}},
      {"muller", {"MRN-003"}},
      {"MÜLLER jurg", {"MRN-003"}},
      {"weiss asa", {"MRN-004"}},
      {"王小明", {"CN-1"}},
      {"小明王", {"CN-1"}},
      {"小明 王", {"CN-1"}},
      {"王", {"CN-1"}},
      {"小王", {}},
      {"%", {}},
      {"_", {}},
      {"chmidt", {}},
      {"anna zhang", {}},
  };
  const PatientSearch search(patients);
  for (const auto& c : searches)
    EXPECT_EQ(Identifiers(search.Find(c.typed)), c.found) << '"' << c.typed << '"';
  // A limit keeps the first of the sorted matches: "schm" fits two patients, and the one sorted
  // first remains.
  EXPECT_EQ(Identifiers(search.Find("schm", 1)), std::vector<std::string>{"MRN-001"});
}

// A patient taken from the EHR is the EHR's as it has it: taken again it is changed, not added,
// and the register does not change it itself.
TEST_F(PatientRegisterTest, APatientFromTheEhrIsTakenAgainAsItHasItAndNotChangedHere) {
  // Added here first, with a name spelt unlike the EHR's, so that the taking below has something
  // to overwrite.
  const std::int64_t local = patients.Add(Person("MRN-1", "Ana", "Schmit"));
  const PatientRegister::Taken first =
      patients.TakeFromEhr(Person("MRN-1", "Anna", "Schmidt", "1970-03-05"), "2027-01-04 10:00:00");
  EXPECT_EQ(first.id, local) << "the register's patient with the identifier is the EHR's";
  EXPECT_FALSE(first.added);
  EXPECT_EQ(patients.ById(local)->FullName(), "Anna Schmidt");
  // The time passed when the patient was taken is kept and marks the record as the EHR's; a
  // patient only added here has none.
  EXPECT_EQ(patients.FromEhr(local), "2027-01-04 10:00:00");
  const PatientRegister::Taken zoe =
      patients.TakeFromEhr(Person("MRN-3901", "Zoë", "Łukasiewicz-Müller", "1984-02-29", "female"),
                           "2027-01-04 10:01:00");
  EXPECT_TRUE(zoe.added);
  EXPECT_EQ(patients.ByIdentifier("MRN-3901")->FullName(), "Zoë Łukasiewicz-Müller");
  EXPECT_EQ(patients.FromEhr(patients.Add(Person("MRN-2", "Jan", "Novak"))), std::nullopt);

  // The edit is made on a copy read from the register, so the refusal comes from where the patient
  // is from and not from a wrong field. Reading it again afterwards shows the old first name still
  // stored.
  Patient edited = *patients.ById(local);
  edited.first = "Annette";
  try {
    patients.Update(edited);
    ADD_FAILURE() << "a patient from the EHR was changed here";
  } catch (const PatientError& error) {
    EXPECT_EQ(error.GetReason(), PatientError::Reason::FromTheEhr);
  }
  EXPECT_EQ(patients.ById(local)->first, "Anna");
  // Taking from the EHR checks the fields as adding does, and a refused patient leaves no record
  // under its identifier.
  try {
    patients.TakeFromEhr(Person("MRN-4", "", ""), "2027-01-04 10:02:00");
    ADD_FAILURE() << "a patient without a name was taken";
  } catch (const PatientError& error) {
    EXPECT_EQ(error.GetReason(), PatientError::Reason::NoLastName);
  }
  EXPECT_FALSE(patients.ByIdentifier("MRN-4"));
}

// Every field of the patient table is kept in its column, read back, merged and told by a
// result row's patient fields.
TEST_F(PatientRegisterTest, EveryFieldOfThePatientTableIsStoredReadMergedAndTold) {
  const Patient given = test::EveryFieldGiven();
  const std::int64_t id = patients.Add(given);
  const std::optional<Patient> read = patients.ById(id);
  ASSERT_TRUE(read);
  EXPECT_TRUE(SameFields(*read, given));
  // Walking the field table rather than a written list means that a field added to it later is
  // tested here without further work.
  for (const PatientField& field : kPatientFields) {
    SCOPED_TRACE(std::string(field.localColumn));
    Statement stored(db, "SELECT " + std::string(field.localColumn) + " FROM Patient_info");
    ASSERT_TRUE(stored.Step());
    // Only texts are compared with the raw column. Dates and genders are covered by the comparison
    // of the whole patient above.
    if (field.kind == PatientFieldKind::Text) {
      EXPECT_EQ(stored.Text(0), given.*field.member);
    }
    // A change of any one field is a change for the merge.
    Patient changed = given;
    // The new value must be valid for the field's kind, or the merge could not store it, and must
    // differ from the given one, or there would be no change to report.
    changed.*field.member = field.kind == PatientFieldKind::Gender ? "male"
                            : field.kind == PatientFieldKind::Date ? "1980-01-01"
                                                                   : "G";
    // The identifier is what tells patients apart, so a different one would not be a change to
    // this patient.
    if (field.missing == PatientError::Reason::NoIdentifier) continue;
    EXPECT_EQ(patients.Merge({changed}).changed, std::vector<std::int64_t>{id});
    EXPECT_EQ((*patients.ById(id)).*field.member, changed.*field.member);
    // Puts the given values back. Otherwise the next round would differ from the stored patient in
    // two fields, and a field whose change the merge overlooks would still be reported as changed.
    patients.Merge({given});
  }

  // The directory tells a patient by result row, so it needs a result with the number 1 that is
  // assigned to this patient.
  db.Execute("INSERT INTO Result_Log (fID, fPatientID, fMeterID) VALUES (1, -1000, 'LP-1')");
  PatientAssignments(db, {"nurse", "desk-1"}).Assign({1}, id);
  PatientDirectory directory;
  directory.Attach(&db);
  // Sized for all patient fields, since Fill writes them into the caller's list, here from
  // position 0, with the full name first.
  std::vector<FieldValue> fields(PatientFields().size());
  directory.Fill(1, fields, 0);
  EXPECT_EQ(std::get<std::string>(fields[0]), given.FullName());
  for (const PatientField& field : kPatientFields) {
    if (field.resultField.empty()) continue;
    // Looked up by name because the two field tables need not have the same order. The check that
    // it was found must stop the test, as the position is used as an index next.
    const auto at =
        std::ranges::find(PatientFields(), std::string(field.resultField), &FieldDef::name);
    ASSERT_NE(at, PatientFields().end()) << field.resultField;
    EXPECT_EQ(std::get<std::string>(fields[static_cast<std::size_t>(at - PatientFields().begin())]),
              given.*field.member)
        << field.resultField;
  }
}

TEST_F(PatientRegisterTest, AFieldThatDoesNotFitIsSaidAndNothingIsStored) {
  // One character over the limit of 30 for a last name.
  Patient longName = Person("MRN-9", "Anna", std::string(31, 'x'));
  // Each part fits its own limit of 30, but the whole name comes to 61 with the blank between
  // them, over its limit of 50.
  Patient longWhole = Person("MRN-9", std::string(30, 'a'), std::string(30, 'b'));
  // A blank alone counts as no last name.
  Patient noName = Person("MRN-9", "Anna", " ");
  Patient control = Person("MRN-9", "An\tna", "Schmidt");
  // These two bytes are U+0085 in UTF-8, a control character outside ASCII, so a check for codes
  // below 32 alone would let it pass.
  Patient c1 = Person("MRN-9", "An\xc2\x85na", "Schmidt");
  // The three bytes are U+202E, which makes the text after it display from right to left:
  // "gnp.exe" would be shown as "exe.png".
  Patient reversed = Person("MRN-9", "Eve \xe2\x80\xaegnp.exe", "Mallory");
  const struct {
    Patient patient;
    const char* said;
  } refused[] = {
      {Person(" ", "Anna", "Schmidt"), "A patient needs an identifier."},
      {noName, "A patient needs a last name."},
      {longName, "The last name is longer than 30 characters."},
      {longWhole, "The whole name is longer than 50 characters."},
      {control, "A patient's texts hold no control characters, such as tabs or line breaks."},
      {c1, "A patient's texts hold no control characters, such as tabs or line breaks."},
      {reversed, "A patient's texts hold no control characters, such as tabs or line breaks."},
      {Person("MRN-9", "Anna", "Schmidt", "1970-02-30"),
       "The birth date is no date of the form YYYY-MM-DD from 1900 on."},
      {Person("MRN-9", "Anna", "Schmidt", "05.03.1970"),
       "The birth date is no date of the form YYYY-MM-DD from 1900 on."},
      {Person("MRN-9", "Anna", "Schmidt", "2999-01-01"), "The birth date lies in the future."},
      {Person("MRN-9", "Anna", "Schmidt", "1970-03-05", "f"),
       "The gender is female, male, other or unknown."},
  };
  for (const auto& c : refused) {
    try {
      patients.Add(c.patient);
      ADD_FAILURE() << c.said;
    } catch (const PatientError& error) {
      EXPECT_STREQ(error.what(), c.said);
    }
  }
  // Checked once after all the refusals, so a record left behind by any of them would show here.
  EXPECT_TRUE(patients.All().empty());
  // Non-ASCII names count as characters, not bytes.
  EXPECT_NO_THROW(
      patients.Add(Person("MRN-9", "Jürgen", std::string("张") + "伟伟伟伟伟伟伟伟伟")));
}

TEST_F(PatientRegisterTest, ABirthDateOrGenderNotGivenIsStoredAsNone) {
  const std::int64_t id = patients.Add(Person("MRN-1", "Anna", "Schmidt", "", ""));
  EXPECT_EQ(patients.ById(id)->birthDate, "");
  EXPECT_EQ(patients.ById(id)->gender, "");
  // Reading back an empty text would not tell NULL from an empty string in the column, so the
  // column itself is asked; the expression gives 1 only if both are NULL.
  Statement stored(db, "SELECT fBirthDate IS NULL AND fGender IS NULL FROM Patient_info");
  ASSERT_TRUE(stored.Step());
  EXPECT_EQ(stored.Integer(0), 1);
  Patient known = *patients.ById(id);
  known.gender = "unknown";
  patients.Update(known);
  EXPECT_EQ(patients.ById(id)->gender, "unknown") << "told unknown is kept apart from not given";
}

TEST_F(PatientRegisterTest, AssigningChangesOnlyTheRowsPatientAndAuditsEveryChange) {
  // Rows 1 to 3 belong to one meter and row 4 to another, measured on the first four days of
  // December. The meter numbers are stored with a leading blank, yet some calls below give them
  // without it.
  for (int i = 1; i <= 4; ++i) {
    db.Execute(
        "INSERT INTO Result_Log (fPatientID, fMeterID, fDateTime, fCHOL_v) VALUES (-1000, '" +
        std::string(i <= 3 ? " LP-000123" : " LP-000999") + "', '2026-12-0" + std::to_string(i) +
        " 10:00:00.000', 5.17)");
  }
  // Row 1 was put aside into the history: it keeps its number there.
  db.Execute("INSERT INTO Result_Log_His (" + HistoryColumns() + ") SELECT " + HistoryColumns() +
             " FROM Result_Log WHERE fID = 1");
  db.Execute("DELETE FROM Result_Log WHERE fID = 1");
  // Taken after the move to the history and before the first assignment, so that a later
  // difference could only come from assigning.
  const std::string before = Results();
  const std::int64_t anna = patients.Add(Person("MRN-1", "Anna", "Schmidt"));
  const std::int64_t wei = patients.Add(Person("MRN-2", "Wei", "Zhang"));
  PatientAssignments assignments(db, {"nurse", "desk-1"});

  // Rows of the result table come first, then those of the history, hence 1 after 2 and 3. Row 4
  // is the other meter's.
  EXPECT_EQ(assignments.RowsWithoutPatient("LP-000123"), (std::vector<std::int64_t>{2, 3, 1}));
  // The return value counts rows changed, so a number given twice counts once.
  EXPECT_EQ(assignments.Assign({1, 2, 2}, anna), 2);
  // Row 2 leaves patient 1 and row 3 had none, so this one call writes two audit entries, one for
  // each former patient. Row 2 also gets two revisions: 2.2 withdraws it from patient 1 and 2.3
  // gives it to patient 2.
  EXPECT_EQ(assignments.Assign({2, 3}, wei), 2);
  EXPECT_EQ(assignments.Assign({3}, wei), 0) << "a row that is so already is left";
  // Row 4 has no patient to lose, so only row 1 counts and is audited.
  EXPECT_EQ(assignments.Assign({1, 4}, std::nullopt), 1);
  EXPECT_EQ(Audit(), (std::vector<std::string>{
                         "- > 1: 1 2 by nurse@desk-1",
                         "- > 2: 3 by nurse@desk-1",
                         "1 > 2: 2 by nurse@desk-1",
                         "1 > -: 1 by nurse@desk-1",
                     }));
  // What a receiver of results is sent: a change to another patient withdraws the first.
  EXPECT_EQ(Revisions(), (std::vector<std::string>{"1.1 1 F", "2.1 1 F", "2.2 1 W", "2.3 2 F",
                                                   "3.1 2 F", "1.2 1 W"}));
  EXPECT_EQ(assignments.PatientOf(1), std::nullopt);
  EXPECT_EQ(assignments.PatientOf(3), wei);
  // Row 1 is free again after its patient was taken away, and is still found although it lies in
  // the history.
  EXPECT_EQ(assignments.RowsWithoutPatient("LP-000123"), (std::vector<std::int64_t>{1}));
  EXPECT_EQ(Results(), before) << "every stored field of every row is as it was";

  // The meter of the newest row given is remembered, and proposed for its next download.
  EXPECT_EQ(assignments.ProposedFor(" LP-000123"), wei);
  // This is the transfer time of row 3, the newest row given to this patient, without its
  // milliseconds.
  EXPECT_EQ(patients.ById(wei)->lastTransfer, "2026-12-03 10:00:00");
  EXPECT_EQ(assignments.ProposedFor("LP-000999"), std::nullopt);

  // In the first case row 2 exists and could be moved, but the unknown number 77 refuses the whole
  // call. The checks after the loop would show a row moved, an audit entry or a revision left by
  // half an assignment.
  for (const auto& [rows, patient, said] :
       {std::tuple{std::vector<std::int64_t>{2, 77}, std::optional<std::int64_t>(anna),
                   "No result has the number 77."},
        std::tuple{std::vector<std::int64_t>{2}, std::optional<std::int64_t>(42),
                   "No patient has the number 42."}}) {
    try {
      assignments.Assign(rows, patient);
      ADD_FAILURE() << said;
    } catch (const PatientError& error) {
      EXPECT_STREQ(error.what(), said);
    }
  }
  EXPECT_EQ(assignments.PatientOf(2), wei) << "a refused assignment changes nothing";
  EXPECT_EQ(Audit().size(), 4u);
  EXPECT_EQ(Revisions().size(), 6u);
  // Even plain SQL that goes round the program's classes is refused, by triggers on the audit
  // table.
  for (const char* sql : {"DELETE FROM Patient_Audit", "UPDATE Patient_Audit SET fUser = 'x'"}) {
    try {
      db.Execute(sql);
      ADD_FAILURE() << sql;
    } catch (const DatabaseError& error) {
      EXPECT_STREQ(error.what(), "The audit of patients is never changed or removed.");
    }
  }
}

TEST_F(PatientRegisterTest, TheAuditsChainFindsWhatWasChangedOtherThanByTheProgram) {
  // Five of the six rows are assigned below, one call each, which gives audit entries 1 to 5; row
  // 6 stays free for the forged entry to claim.
  for (int i = 1; i <= 6; ++i)
    db.Execute("INSERT INTO Result_Log (fPatientID, fMeterID) VALUES (-1000, ' LP-000123')");
  const std::int64_t anna = patients.Add(Person("MRN-1", "Anna", "Schmidt"));
  PatientAssignments assignments(db, {"nurse", "desk-1"});
  for (std::int64_t row = 1; row <= 5; ++row)
    assignments.Assign({row}, anna);
  EXPECT_EQ(CheckPatientAudit(db), std::nullopt) << "as the program wrote it";

  // The file's owner drops the triggers with the key and rewrites the audit; each copy of the
  // file is tampered with in one way.
  const struct {
    const char* what;
    const char* sql;
    AuditBreak::Kind kind;
    // The first entry at which the chain no longer fits. With entry 2 gone, it is 3 that no longer
    // follows from the one before it. With the last entries gone, those left still fit together,
    // so the break is of the kind Removed and names the last one kept.
    std::int64_t entry;
  } tamperings[] = {
      {"an entry changed", "UPDATE Patient_Audit SET fUser = 'someone' WHERE fID = 3",
       AuditBreak::Kind::Changed, 3},
      {"an entry removed", "DELETE FROM Patient_Audit WHERE fID = 2", AuditBreak::Kind::Changed, 3},
      {"the last entries removed", "DELETE FROM Patient_Audit WHERE fID >= 4",
       AuditBreak::Kind::Removed, 3},
      {"an entry forged",
       "INSERT INTO Patient_Audit (fWhen, fUser, fWorkstation, fToPatient, fRows) VALUES "
       "('2026-01-01 10:00:00', 'nurse', 'desk-1', 1, '6')",
       AuditBreak::Kind::Changed, 6},
  };
  for (const auto& t : tamperings) {
    // A new copy for each case, so that one tampering cannot hide or cause the break of the next.
    test::ProgramFolder copy;
    std::filesystem::copy_file(folder.DbPath(), copy.DbPath(),
                               std::filesystem::copy_options::overwrite_existing);
    Database file(copy.DbPath(), copy.kKey);
    // With the triggers in place the changes and removals below would be refused before the chain
    // was ever tested.
    file.Execute("DROP TRIGGER Patient_Audit_Kept_UPDATE");
    file.Execute("DROP TRIGGER Patient_Audit_Kept_DELETE");
    file.Execute(t.sql);
    // Puts the triggers back, as the last check of the loop shows, but must not compute the chain
    // anew over the altered entries; otherwise the break would vanish.
    KeepPatientAudit(file);
    const auto broken = CheckPatientAudit(file);
    // Stops the test if no break was found, since the lines below read through the result.
    ASSERT_TRUE(broken) << t.what;
    EXPECT_EQ(broken->kind, t.kind) << t.what;
    EXPECT_EQ(broken->entry, t.entry) << t.what;
    EXPECT_THROW(file.Execute("DELETE FROM Patient_Audit"), DatabaseError)
        << "the triggers are back: " << t.what;
  }
}

TEST(PatientAudit, AnAuditMadeBeforeTheChainIsChainedOnce) {
  test::ProgramFolder folder;
  Database db(folder.DbPath(), folder.kKey);
  db.Execute("INSERT INTO Result_Log (fPatientID, fMeterID) VALUES (-1000, ' LP-000123')");
  const std::int64_t anna = PatientRegister(db).Add(Person("MRN-1", "Anna", "Schmidt"));
  PatientAssignments(db, {"nurse", "desk-1"}).Assign({1}, anna);
  // As a file of the previous program holds it: no digests.
  db.Execute("ALTER TABLE Patient_Audit RENAME TO Chained");
  db.Execute(
      "CREATE TABLE Patient_Audit (fID INTEGER PRIMARY KEY AUTOINCREMENT, fWhen VARCHAR(19) NOT "
      "NULL, fUser VARCHAR(64) NOT NULL, fWorkstation VARCHAR(255) NOT NULL, fFromPatient "
      "INTEGER, fToPatient INTEGER, fRows TEXT NOT NULL)");
  db.Execute(
      "INSERT INTO Patient_Audit SELECT fID, fWhen, fUser, fWorkstation, fFromPatient, "
      "fToPatient, fRows FROM Chained");
  // The triggers followed the old table through its renaming, and SQLite drops them with it, so
  // the new table starts without any.
  db.Execute("DROP TABLE Chained");
  EXPECT_EQ(CheckPatientAudit(db), std::nullopt) << "no chain yet, nothing to find";
  KeepPatientAudit(db);
  EXPECT_EQ(CheckPatientAudit(db), std::nullopt);
  // Writes a second entry, which has to continue from the digest just given to the old one.
  PatientAssignments(db, {"nurse", "desk-1"}).Assign({1}, std::nullopt);
  EXPECT_EQ(CheckPatientAudit(db), std::nullopt) << "the chain goes on";
  // Both entries must carry a digest of 64 characters: the old one chained afterwards and the new
  // one chained as it was written.
  Statement digests(db, "SELECT count(*) FROM Patient_Audit WHERE length(fDigest) = 64");
  digests.Step();
  EXPECT_EQ(digests.Integer(0), 2);
}

}  // namespace
}  // namespace tessel
