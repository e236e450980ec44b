/*
 * Runs two workstations against one throwaway Postgres store and checks what becomes of patients,
 * their results and the audit between them. A test writes to a desk's local file through
 * PatientRegister or PatientAssignments, or straight to the store through ClinicAssignments, and
 * then compares the local files, the store's tables and the audit. A send carries a desk's own
 * changes to the store and also takes what other desks have sent. The order of sends therefore
 * matters: a change made at desk 1 is seen at desk 2 once desk 1 has sent and desk 2 has sent
 * after it.
 */
#include <gtest/gtest.h>

#include <barrier>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "clinic/ClinicAssignments.h"
#include "clinic/ClinicOutbox.h"
#include "clinic/ClinicRegister.h"
#include "clinic/ClinicRows.h"
#include "clinic/ClinicStoreFixture.h"
#include "store/PatientAssignments.h"
#include "store/PatientRegister.h"
#include "store/Sqlite.h"
#include "support/Person.h"
#include "support/ProgramFolder.h"

namespace tessel {
namespace {

using namespace std::chrono_literals;

using test::Person;

// A workstation: its local file, its role in the store, and its link's outbox.
struct Workstation {
  // Opens the local file and logs in to the store under the workstation's role, so the schema and
  // the role must exist before one is made. The outbox is given the same connection setting as the
  // link, which is the name it knows the store by.
  Workstation(const test::ThrowawayStore& store, const std::string& name)
      : role(store.Role(name)),
        local(folder.DbPath(), folder.kKey),
        outbox(local, store.Conninfo(role)),
        clinic(store.Conninfo(role)) {}

  // A downloaded result of the meter; gives its number.
  std::int64_t Result(const std::string& meter) {
    // The date is the same for every result, so rows made here differ by number and meter, not by
    // time.
    local.Execute("INSERT INTO Result_Log (fMeterID, fDateTime) VALUES (' " + meter +
                  "', '2026-03-05 09:41:00.000')");
    return local.LastInsertRowId();
  }
  // Reads the local file anew on each call, so a test sees what the last send or update left
  // there; empty when this desk has no such patient.
  std::optional<Patient> Find(const std::string& identifier) {
    return PatientRegister(local).ByIdentifier(identifier);
  }
  // Drops the counts that Send returns; tests that check them call the outbox directly.
  void Send() { outbox.Send(clinic); }

  // Members are built in this order whatever the initializer list says: the folder must exist
  // before the file in it is opened, and the role and the file before the outbox that uses both.
  std::string role;
  test::ProgramFolder folder;
  Database local;
  ClinicOutbox outbox;
  PgConnection clinic;
};

class ClinicPatientsTest : public ClinicStoreTest {
 protected:
  // The base goes first because it makes the schema and the two roles; a Workstation logs in as
  // its role while it is being constructed.
  void SetUp() override {
    ClinicStoreTest::SetUp();
    desk1 = std::make_unique<Workstation>(store, "desk1");
    desk2 = std::make_unique<Workstation>(store, "desk2");
  }

  // Gives one line for each audit entry, oldest first, so back() is the latest. An entry that
  // gives rows 1 and 2 to Anna reads "- > MRN-1: role/file/1 role/file/2 by role for clara". The
  // coalesce is needed because joining a NULL would turn the whole line into NULL.
  std::vector<std::string> Audit() {
    PgConnection owner(store.Conninfo("postgres"));
    return Column(owner,
                  "SELECT coalesce(from_patient, '-') || ' > ' || coalesce(to_patient, '-') || "
                  "': ' || array_to_string(rows, ' ') || ' by ' || sent_by || ' for ' || os_user "
                  "FROM clinic_assignment_audit ORDER BY id");
  }

  // Anna, added at desk 1, as both desks have her from the store.
  void AnnaAtBothDesks() {
    // Desk 1 has to send before desk 2, or desk 2 would find nothing to take. Both desks then
    // start from the store's version 1 of her.
    PatientRegister(desk1->local).Add(Person("MRN-1", "Anna", "Schmidt"));
    desk1->Send();
    desk2->Send();
  }
  // Anna's phone changed at a desk, not sent.
  static void Changed(Workstation& desk, const std::string& phone) {
    // The desk must already have MRN-1, since the optional is not checked. The other fields are
    // passed back as they were found.
    Patient patient = *desk.Find("MRN-1");
    patient.phone = phone;
    PatientRegister(desk.local).Update(patient);
  }

  // Pointers, because the workstations can be made only after the base's SetUp. As members of the
  // derived class they are destroyed before the base's store, so their connections close first.
  std::unique_ptr<Workstation> desk1, desk2;
};

TEST_F(ClinicPatientsTest, PatientsAndTheirResultsReachEveryWorkstation) {
  const std::int64_t first = desk1->Result("LP-000123");
  const std::int64_t second = desk1->Result("LP-000123");
  const std::int64_t anna = PatientRegister(desk1->local).Add(Person("MRN-1", "Anna", "Schmidt"));
  PatientAssignments(desk1->local, {"clara", "desk-1"}).Assign({first, second}, anna);
  EXPECT_EQ(desk1->outbox.Waiting(), 2);
  // The one Assign call counts as one change although it covers two rows; the patient is the
  // other.
  EXPECT_EQ(desk1->outbox.PatientChangesWaiting(), 2) << "a patient and an assignment";
  desk1->Send();
  EXPECT_EQ(desk1->outbox.Waiting() + desk1->outbox.PatientChangesWaiting(), 0);

  // Found at the other workstation, which sends nothing back for it.
  EXPECT_FALSE(desk2->Find("MRN-1"));
  // Desk 2 takes Anna here, but shown stays 0 because its local file holds no result of hers. At
  // desk 1 a later take gives 1, although two rows there are hers, so it does not count rows.
  EXPECT_EQ(desk2->outbox.Send(desk2->clinic).taken.shown, 0) << "none of its results";
  ASSERT_TRUE(desk2->Find("MRN-1"));
  EXPECT_EQ(desk2->Find("MRN-1")->FullName(), "Anna Schmidt");
  EXPECT_EQ(desk2->outbox.PatientChangesWaiting(), 0);

  // The clinic's history names her for both rows, and narrows to her.
  ClinicRows rows;
  rows.Open(desk2->clinic);
  ASSERT_EQ(rows.ShownCount(), 2);
  for (int row = 0; row < 2; ++row) {
    EXPECT_EQ(rows.DisplayText(row, rows.Layout().CheckedIndex("Patient")), "Anna Schmidt");
    EXPECT_EQ(rows.DisplayText(row, rows.Layout().CheckedIndex("PatientIdentifier")), "MRN-1");
    EXPECT_EQ(rows.DisplayText(row, rows.Layout().CheckedIndex("PatientGender")), "female");
  }
  rows.Close();
  // A third result without a patient gives the filter something to leave out: 2 rows with it, 3
  // without.
  desk2->Result("LP-000124");
  desk2->Send();
  // The filter is set before the history is opened again, as that opening is what reads the rows
  // by it.
  rows.SetPatient("MRN-1");
  rows.Open(desk2->clinic);
  EXPECT_EQ(rows.ShownCount(), 2);
  rows.SetPatient(std::nullopt);
  rows.Open(desk2->clinic);
  EXPECT_EQ(rows.ShownCount(), 3);
  rows.Close();

  // A change made at either workstation reaches the other.
  Patient changed = *desk2->Find("MRN-1");
  changed.phone = "+49 30 1234";
  PatientRegister(desk2->local).Update(changed);
  desk2->Send();
  EXPECT_EQ(desk1->outbox.Send(desk1->clinic).taken.shown, 1) << "her results here are shown anew";
  EXPECT_EQ(desk1->Find("MRN-1")->phone, "+49 30 1234");
  EXPECT_EQ(desk1->Find("MRN-1")->id, anna) << "she keeps her number in each file";

  // Assigning to no patient takes the second row away from her and leaves the first.
  PatientAssignments(desk1->local, {"clara", "desk-1"}).Assign({second}, std::nullopt);
  desk1->Send();
  // Desk 2 has sent a result too, so the store holds two local files by now. Without the condition
  // on the workstation, the first value could be desk 2's.
  const std::string file = Column(desk1->clinic,
                                  "SELECT DISTINCT local_file FROM clinic_results "
                                  "WHERE workstation = current_user::text")[0];
  // Rows are named in the audit as workstation, local file and local number, joined by slashes.
  const std::string key = desk1->role + "/" + file + "/";
  EXPECT_EQ(Audit(), (std::vector<std::string>{"- > MRN-1: " + key + std::to_string(first) + " " +
                                                   key + std::to_string(second) + " by " +
                                                   desk1->role + " for clara",
                                               "MRN-1 > -: " + key + std::to_string(second) +
                                                   " by " + desk1->role + " for clara"}));
  // The row taken from her has no assignment left at all, rather than one with an empty patient.
  EXPECT_EQ(Column(desk1->clinic, "SELECT local_id || ' ' || patient FROM clinic_assignments"),
            std::vector<std::string>{std::to_string(first) + " MRN-1"});

  // A corrected identifier takes her results along.
  Patient corrected = *desk1->Find("MRN-1");
  corrected.identifier = "MRN-01";
  PatientRegister(desk1->local).Update(corrected);
  desk1->Send();
  EXPECT_EQ(Column(desk1->clinic, "SELECT local_id || ' ' || patient FROM clinic_assignments"),
            std::vector<std::string>{std::to_string(first) + " MRN-01"});
  // Renaming her moves the one row still assigned, so the second is not named here. Update was
  // given no actor, which is why the entry carries this process's own user and not "clara".
  EXPECT_EQ(Audit().back(), "MRN-1 > MRN-01: " + key + std::to_string(first) + " by " +
                                desk1->role + " for " + ThisActor().user);
}

// Every field of the patient table reaches the store's column, the other workstation and the
// clinic's history.
TEST_F(ClinicPatientsTest, EveryFieldOfThePatientTableReachesTheStoreAndTheOtherWorkstation) {
  // One patient is the store's whole table here, so each column query below must give exactly one
  // value.
  const Patient given = test::EveryFieldGiven();
  const std::int64_t row = desk1->Result("LP-000123");
  const std::int64_t id = PatientRegister(desk1->local).Add(given);
  PatientAssignments(desk1->local, {"clara", "desk-1"}).Assign({row}, id);
  desk1->Send();
  desk2->Send();
  const std::optional<Patient> taken = desk2->Find(given.identifier);
  ASSERT_TRUE(taken);
  EXPECT_TRUE(SameFields(*taken, given));
  ClinicRows rows;
  rows.Open(desk2->clinic);
  ASSERT_EQ(rows.ShownCount(), 1);
  // Walks the program's own table of fields, so a field added there is checked in the store
  // without a change to this test.
  for (const PatientField& field : kPatientFields) {
    SCOPED_TRACE(std::string(field.clinicColumn));
    EXPECT_EQ(Column(desk1->clinic,
                     "SELECT " + std::string(field.clinicColumn) + " FROM clinic_patients"),
              std::vector<std::string>{given.*field.member});
    // A field without a result column is not part of the history and is checked in the patient
    // table alone.
    if (!field.resultField.empty()) {
      EXPECT_EQ(rows.DisplayText(0, rows.Layout().CheckedIndex(std::string(field.resultField))),
                given.*field.member);
    }
  }
  rows.Close();
}

TEST_F(ClinicPatientsTest, OneIdentifierIsOnePatientInTheClinic) {
  // Added at both workstations while neither knew of the other's.
  PatientRegister(desk1->local).Add(Person("MRN-2", "Bob", "Becker"));
  // The three sends settle it in order: desk 1 stores Becker, desk 2 stores Baker over it, and
  // desk 1's second send brings Baker back to its own file.
  PatientRegister(desk2->local).Add(Person("MRN-2", "Bob", "Baker"));
  desk1->Send();
  desk2->Send();
  desk1->Send();
  EXPECT_EQ(Column(desk1->clinic, "SELECT last_name FROM clinic_patients"),
            std::vector<std::string>{"Baker"})
      << "the last change is kept";
  EXPECT_EQ(desk1->Find("MRN-2")->last, "Baker");
  EXPECT_EQ(desk2->Find("MRN-2")->last, "Baker");

  // A change not yet sent is not overwritten by what the store has.
  Patient renamed = *desk1->Find("MRN-2");
  renamed.last = "Becker";
  PatientRegister(desk1->local).Update(renamed);
  // Takes from the store without sending first. A full send would carry Becker to the store, and
  // the store's Baker would not meet the unsent change.
  ClinicRegister(desk1->local, store.Conninfo(desk1->role)).Take(desk1->clinic);
  EXPECT_EQ(desk1->Find("MRN-2")->last, "Becker");
  desk1->Send();
  desk2->Send();
  EXPECT_EQ(desk2->Find("MRN-2")->last, "Becker");
}

TEST_F(ClinicPatientsTest, TwoWorkstationsAssigningTheSameRowsAtOnceEndInOneStateAuditedTwice) {
  // 200 is kRounds times kRows, 10 times 20; the two must be changed together, or later rounds
  // would assign rows the store lacks.
  for (int row = 0; row < 200; ++row)
    desk1->Result("LP-000123");
  PatientRegister(desk1->local).Add(Person("MRN-1", "Anna", "Schmidt"));
  PatientRegister(desk2->local).Add(Person("MRN-2", "Bob", "Baker"));
  desk1->Send();
  desk2->Send();
  const std::string file =
      Column(desk1->clinic, "SELECT DISTINCT local_file FROM clinic_results")[0];

  constexpr int kRounds = 10, kRows = 20;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<ClinicRowKey> rows;
    // The rounds use separate rows of desk 1's file, whose numbers start at 1: round 0 has 1 to
    // 20, round 3 has 61 to 80. So each round begins with rows that have no patient.
    for (int row = 1; row <= kRows; ++row)
      rows.push_back({desk1->role, file, round * kRows + row});
    // Holds both threads until the second arrives, so that the two assignments start together.
    // Each thread has a connection of its own.
    std::barrier start(2);
    const auto assign = [&](PgConnection& clinic, const char* patient) {
      start.arrive_and_wait();
      ClinicAssignments(clinic).Assign(rows, patient, {"clara", "desk"}, "2026-03-05 10:00:00");
    };
    std::jthread one([&] { assign(desk1->clinic, "MRN-1"); });
    std::jthread two([&] { assign(desk2->clinic, "MRN-2"); });
    // Both must be done before the audit is read; left to their destructors, the threads would be
    // joined only at the end of the round, after the checks.
    one.join();
    two.join();

    const std::string ids = "local_id BETWEEN " + std::to_string(round * kRows + 1) + " AND " +
                            std::to_string((round + 1) * kRows);
    // Postgres counts array elements from 1, so rows[1] is the first row of the entry. No other
    // round assigns that row, which makes it enough to find this round's entries.
    const std::vector<std::string> audit =
        Column(desk1->clinic,
               "SELECT coalesce(from_patient, '-') || ' > ' || to_patient || ' ' || "
               "cardinality(rows) FROM clinic_assignment_audit WHERE rows[1] = '" +
                   AuditName(rows[0]) + "' ORDER BY id");
    // Stops the test here, since audit[1] is read next.
    ASSERT_EQ(audit.size(), 2u) << "round " << round;
    // Which desk comes last is left to chance, so it is read from the second entry. In "MRN-1 >
    // MRN-2 20" the arrow is at 6, and the five characters from 8 are "MRN-2"; the earlier one is
    // then MRN-1.
    const std::string last = audit[1].substr(audit[1].find("> ") + 2, 5);
    const std::string earlier = last == "MRN-1" ? "MRN-2" : "MRN-1";
    EXPECT_EQ(audit,
              (std::vector<std::string>{"- > " + earlier + " 20", earlier + " > " + last + " 20"}))
        << "the later change is audited as one from the earlier, round " << round;
    // The window count is taken before DISTINCT, so 20 rows of one patient become the single line
    // "MRN-2 20". Rows split between the two patients would give two lines.
    EXPECT_EQ(Column(desk1->clinic,
                     "SELECT DISTINCT patient || ' ' || count(*) OVER () FROM clinic_assignments "
                     "WHERE " +
                         ids),
              std::vector<std::string>{last + " 20"})
        << "round " << round;
  }
}

// Desk 1 changes a patient and does not send; desk 2 changes her later and sends first.
TEST_F(ClinicPatientsTest, AChangeMadeOnAnOlderVersionIsAConflictForTheUserToChoose) {
  AnnaAtBothDesks();
  // The version shows which changes reached the store: 1 is her adding, 2 is desk 2's 222, 3 is
  // desk 1's 111 once chosen, and 4 is 444. Desk 1's 333 is given up and takes no version.
  const auto inStore = [&] {
    return Column(desk1->clinic, "SELECT phone || ' v' || version FROM clinic_patients");
  };
  Changed(*desk1, "+49 111");
  Changed(*desk2, "+49 222");
  desk2->Send();
  // Desk 1 changed version 1 while the store is at version 2 by now, so its change is held back
  // and counted as a conflict.
  const ClinicSent sent = desk1->outbox.Send(desk1->clinic);
  EXPECT_EQ(sent.patients.conflicts, 1);
  EXPECT_EQ(inStore(), std::vector<std::string>{"+49 222 v2"}) << "the newer change stays";
  EXPECT_EQ(desk1->Find("MRN-1")->phone, "+49 111") << "and so does this desk's, until chosen";
  // Made after the send that met the conflict, so what it lists was kept outside the outbox that
  // found it.
  ClinicRegister desk1Register(desk1->local, store.Conninfo(desk1->role));
  std::vector<ClinicPatientConflict> conflicts = desk1Register.Conflicts();
  ASSERT_EQ(conflicts.size(), 1u);
  EXPECT_EQ(conflicts[0].mine.phone, "+49 111");
  EXPECT_EQ(conflicts[0].theirs.phone, "+49 222");
  EXPECT_EQ(conflicts[0].theirs.last, "Schmidt");
  desk1->Send();
  EXPECT_EQ(desk1->Find("MRN-1")->phone, "+49 111") << "a take overwrites no open conflict";
  EXPECT_EQ(desk1Register.Conflicts().size(), 1u) << "asked until chosen";

  // The user keeps this desk's: it goes to the store over the newer version, and on to desk 2.
  desk1Register.Choose("MRN-1", ClinicRegister::Choice::Mine);
  EXPECT_EQ(desk1->outbox.Send(desk1->clinic).patients.conflicts, 0);
  EXPECT_EQ(inStore(), std::vector<std::string>{"+49 111 v3"});
  desk2->Send();
  EXPECT_EQ(desk2->Find("MRN-1")->phone, "+49 111");

  // Again, the other way: desk 1 takes the store's.
  Changed(*desk1, "+49 333");
  Changed(*desk2, "+49 444");
  desk2->Send();
  EXPECT_EQ(desk1->outbox.Send(desk1->clinic).patients.conflicts, 1);
  desk1Register.Choose("MRN-1", ClinicRegister::Choice::Theirs);
  // Choosing the store's side changes the local file at once, with no send between.
  EXPECT_EQ(desk1->Find("MRN-1")->phone, "+49 444");
  EXPECT_EQ(desk1->outbox.PatientChangesWaiting(), 0) << "nothing goes back";
  desk1->Send();
  EXPECT_EQ(inStore(), std::vector<std::string>{"+49 444 v4"});
}

TEST_F(ClinicPatientsTest, AChangeMadeOnTheStoresVersionOrTheSameChangeIsNoConflict) {
  AnnaAtBothDesks();
  // Desk 2's change reaches desk 1 before desk 1 changes her.
  Changed(*desk2, "+49 222");
  desk2->Send();
  desk1->Send();
  // Desk 1 took 222 with its last send, so this change is built on the version the store holds.
  Changed(*desk1, "+49 111");
  EXPECT_EQ(desk1->outbox.Send(desk1->clinic).patients.conflicts, 0);
  // Both desks make the same change.
  Changed(*desk1, "+49 555");
  Changed(*desk2, "+49 555");
  desk2->Send();
  EXPECT_EQ(desk1->outbox.Send(desk1->clinic).patients.conflicts, 0);
  EXPECT_EQ(Column(desk1->clinic, "SELECT phone FROM clinic_patients"),
            std::vector<std::string>{"+49 555"});
  EXPECT_TRUE(ClinicRegister(desk1->local, store.Conninfo(desk1->role)).Conflicts().empty());
}

TEST_F(ClinicPatientsTest, NoWorkstationCanHoldTheChangesOfOthers) {
  for (int row = 0; row < 4; ++row)
    desk1->Result("LP-000123");
  PatientRegister(desk1->local).Add(Person("MRN-1", "Anna", "Schmidt"));
  desk1->Send();
  const std::string file =
      Column(desk1->clinic, "SELECT DISTINCT local_file FROM clinic_results")[0];
  // Both ends are included: rows(1, 2) gives two keys of desk 1's file.
  const auto rows = [&](int first, int last) {
    std::vector<ClinicRowKey> keys;
    for (int id = first; id <= last; ++id)
      keys.push_back({desk1->role, file, id});
    return keys;
  };
  // desk2 takes the lock the changes once took, and holds a change of rows 1 and 2 open.
  desk2->clinic.Execute("SELECT pg_advisory_lock(hashtext('tessel clinic assignments'))");
  // The open transaction keeps the locks of the assignment below until the ROLLBACK; on its own
  // the statement would let them go as soon as it ended.
  desk2->clinic.Execute("BEGIN");
  ClinicAssignments(desk2->clinic).Assign(rows(1, 2), "MRN-1", {"eve", "desk2"}, "");
  EXPECT_EQ(ClinicAssignments(desk1->clinic).Assign(rows(3, 4), "MRN-1", {"clara", "desk"}, ""), 2)
      << "other rows change at once";
  // The SQLSTATE is checked as well as the throw: 55P03 is Postgres's code for a lock that could
  // not be had, so desk 1's call ended by giving up on the lock and not for some other reason.
  try {
    ClinicAssignments(desk1->clinic).Assign(rows(1, 2), std::nullopt, {"clara", "desk"}, "");
    ADD_FAILURE() << "the held rows changed";
  } catch (const ClinicError& error) {
    EXPECT_EQ(error.SqlState(), "55P03") << error.what();
  }
  // Asked inside the open transaction because Postgres rejects LOCK outside one, which would look
  // like the refusal wanted here. It comes last because an error leaves the transaction fit for
  // nothing but the ROLLBACK.
  EXPECT_TRUE(Failure(desk2->clinic, "LOCK clinic_results")) << "a workstation locks no table";
  // Frees the rows but not the advisory lock, which belongs to the session and outlasts a
  // rollback.
  desk2->clinic.Execute("ROLLBACK");

  // A client that gives up leaves nothing waiting on the server.
  desk2->clinic.Execute("BEGIN");
  ClinicAssignments(desk2->clinic).Assign(rows(1, 2), "MRN-1", {"eve", "desk2"}, "");
  {
    // Has a one-second timeout and is closed at the end of the block, so a wait seen afterwards is
    // one left behind on the server.
    PgConnection impatient(store.Conninfo(desk1->role), 1s);
    EXPECT_THROW(ClinicAssignments(impatient).Assign(rows(1, 2), std::nullopt, {"c", "d"}, ""),
                 ClinicError);
  }
  PgConnection owner(store.Conninfo("postgres"));
  const std::string waiting =
      "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND usename = '" +
      desk1->role + "'";
  // The server may need a moment to notice that the client is gone, so this looks up to 100 times,
  // 100 ms apart, which is ten seconds at most.
  for (int look = 0; look < 100 && Column(owner, waiting) != std::vector<std::string>{"0"}; ++look)
    std::this_thread::sleep_for(100ms);
  EXPECT_EQ(Column(owner, waiting), std::vector<std::string>{"0"});
  // Comes after the check on purpose: freeing the rows would end a leftover wait by itself and
  // hide it.
  desk2->clinic.Execute("ROLLBACK");
}

TEST_F(ClinicPatientsTest, TheClinicsPatientsAndTheirAuditAreKept) {
  PatientRegister(desk1->local).Add(Person("MRN-1", "Anna", "Schmidt"));
  desk1->Result("LP-000123");
  desk1->Send();
  // Writes the one audit entry the rest of the test relies on. The result and the patient are sent
  // before it, because the store turns down rows it lacks, as the last case below shows. Row 1 is
  // the first of desk 1's new file.
  ClinicAssignments(desk1->clinic)
      .Assign({{desk1->role,
                Column(desk1->clinic,
                       "SELECT local_file "
                       "FROM clinic_results")[0],
                1}},
              "MRN-1", {"clara", "desk"}, "2026-03-05 10:00:00");
  // 42501 is Postgres's code for a missing privilege and 23503 the one for a broken foreign key.
  // The statements run outside a transaction, so one that fails does not spoil the next.
  const struct {
    const char* what;
    const char* sql;
    const char* state;
  } refused[] = {
      {"a patient removed", "DELETE FROM clinic_patients", "42501"},
      {"the audit changed", "UPDATE clinic_assignment_audit SET to_patient = NULL", "42501"},
      {"the audit removed", "DELETE FROM clinic_assignment_audit", "42501"},
      {"a change in another's name",
       "INSERT INTO clinic_assignment_audit (sent_by, made_at, os_user, host, rows) VALUES "
       "('someone', '', '', '', '{}')",
       "42501"},
      {"a patient written as another", "UPDATE clinic_patients SET changed_by = 'someone'",
       "42501"},
      {"an assignment past the audit",
       "INSERT INTO clinic_assignments VALUES ('nobody', '', 1, 'MRN-1')", "42501"},
      {"an assignment changed past the audit", "UPDATE clinic_assignments SET patient = 'MRN-1'",
       "42501"},
      {"an assignment removed past the audit", "DELETE FROM clinic_assignments", "42501"},
      {"a row the store lacks",
       "SELECT clinic_assign('{nobody}', '{x}', '{1}', 'MRN-1', '', '', '')", "23503"},
  };
  for (const auto& c : refused) {
    const auto error = Failure(desk2->clinic, c.sql);
    ASSERT_TRUE(error) << c.what;
    EXPECT_EQ(error->SqlState(), c.state) << c.what << ": " << error->what();
  }
  PgConnection owner(store.Conninfo("postgres"));
  EXPECT_TRUE(Failure(owner, "TRUNCATE clinic_assignment_audit")) << "not even by the owner";
  EXPECT_EQ(Column(owner, "SELECT count(*) FROM clinic_assignment_audit"),
            std::vector<std::string>{"1"});
  // The user and host are what the client passed in. The client address is NULL over a Unix
  // socket, hence the word put in its place.
  EXPECT_EQ(Column(owner,
                   "SELECT sent_by || ' ' || os_user || ' ' || host || ' ' || "
                   "coalesce(client_address::text, 'socket') FROM clinic_assignment_audit"),
            std::vector<std::string>{desk1->role + " clara desk socket"})
      << "who sent it and from where are the server's words";

  // The statement leaves changed_by out, and the store sets it to desk 2's role although desk 1
  // wrote the patient first.
  desk2->clinic.Execute("UPDATE clinic_patients SET phone = '+49 30 1234'");
  EXPECT_EQ(Column(owner, "SELECT changed_by FROM clinic_patients"),
            std::vector<std::string>{desk2->role})
      << "the last writer is who changed the patient";
}

}  // namespace
}  // namespace tessel
