/*
 * Checks the clinic's store from its schema and roles to the outbox that copies local results into
 * it, and the connection underneath. The outbox tests put rows into a local file, send them over a
 * PgConnection, and compare what still waits locally with what the store holds. The file carries
 * its own identity and a mark of what each store has confirmed, and most cases turn on these two
 * agreeing with the store or not. Trouble is produced for real, with triggers, stopped processes
 * and a throttled link, against a throwaway server.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "clinic/ClinicOutbox.h"
#include "clinic/ClinicRowText.h"
#include "clinic/ClinicSchema.h"
#include "clinic/ClinicStoreFixture.h"
#include "clinic/Postgres.h"
#include "clinic/SlowLink.h"
#include "store/Outbox.h"
#include "store/Schema.h"
#include "store/Sqlite.h"
#include "support/ProgramFolder.h"

namespace tessel {
namespace {

using namespace std::chrono_literals;

TEST_F(ClinicStoreTest, TheSchemaIsMadeOnceAndOnlyByItsOwner) {
  PgConnection owner(store.Conninfo("postgres"));
  // The fixture has already set up the schema and added desk1, so this is a second run.
  const SchemaChange again = SetUpClinicSchema(owner);
  EXPECT_EQ(again.before, kClinicSchemaVersion);
  EXPECT_EQ(again.after, kClinicSchemaVersion) << "a second run changes nothing";
  EXPECT_FALSE(AddWorkstation(owner, store.Role("desk1"))) << "there already";

  PgConnection desk(store.Conninfo(store.Role("desk1")));
  try {
    SetUpClinicSchema(desk);
    ADD_FAILURE() << "a workstation set up the schema";
  } catch (const ClinicError& error) {
    EXPECT_EQ(error.GetCause(), ClinicError::Cause::Refused);
  }
  // The names are a quote that would end the SQL string, an empty one, and one of 64 characters.
  // Postgres cuts names after 63 bytes, so the last would become a different role. The count below
  // also shows that the table is still there.
  for (const std::string& name :
       std::vector<std::string>{"x'; DROP TABLE clinic_results; --", "", std::string(64, 'a')}) {
    EXPECT_THROW(AddWorkstation(owner, name), ClinicError) << name;
  }
  EXPECT_EQ(Column(owner, "SELECT count(*) FROM clinic_results"), std::vector<std::string>{"0"});
}

// Does without the fixture, which would have made the schema before the two threads could race for
// it.
TEST(ClinicSchema, TwoSetUpsAtOnceMakeItOnce) {
  test::ThrowawayStore store;
  // Sized before the threads start, since each keeps a reference to its element and growing the
  // vector would move them.
  std::vector<SchemaChange> changes(2);
  std::vector<std::thread> setUps;
  for (SchemaChange& change : changes) {
    setUps.emplace_back([&] {
      try {
        PgConnection owner(store.Conninfo("postgres"));
        change = SetUpClinicSchema(owner);
      } catch (const ClinicError& error) {
        // An exception leaving a thread would end the whole program, so it is caught here. The -1
        // makes the checks below fail, as the smaller before must be 0.
        change = {-1, -1};
        std::cerr << error.what() << "\n";
      }
    });
  }
  for (std::thread& setUp : setUps)
    setUp.join();
  // Each step is made by one of them; the other finds it made.
  EXPECT_EQ(std::min(changes[0].before, changes[1].before), 0);
  EXPECT_EQ(changes[0].after, kClinicSchemaVersion);
  EXPECT_EQ(changes[1].after, kClinicSchemaVersion);
  PgConnection owner(store.Conninfo("postgres"));
  // Joins the versions of all rows, so a second row left by the other set-up would show as "N,N"
  // and not match.
  EXPECT_EQ(owner.Execute("SELECT string_agg(version::text, ',') FROM clinic_schema").Text(0, 0),
            std::to_string(kClinicSchemaVersion));
}

TEST_F(ClinicStoreTest, AWorkstationAddsItsOwnRowsAndChangesNone) {
  PgConnection desk1(store.Conninfo(store.Role("desk1")));
  PgConnection desk2(store.Conninfo(store.Role("desk2")));
  PgConnection owner(store.Conninfo("postgres"));
  // Neither insert names a workstation; the store fills it in from the role. Both rows have number
  // 1 and still stand side by side, so the number alone does not identify a row.
  desk1.Execute("INSERT INTO clinic_results (local_id, fmeterid) VALUES (1, ' LP-1')");
  desk2.Execute("INSERT INTO clinic_results (local_id, fmeterid) VALUES (1, ' LP-2')");
  EXPECT_EQ(Column(desk1, "SELECT workstation FROM clinic_results ORDER BY fmeterid"),
            (std::vector<std::string>{store.Role("desk1"), store.Role("desk2")}))
      << "each reads every row, and each row names who sent it";

  // A workstation is stopped by its privileges, which is what 42501 stands for.
  const struct {
    const char* what;
    std::string sql;
  } refused[] = {
      {"a row in another's name", "INSERT INTO clinic_results (workstation, local_id) VALUES ('" +
                                      store.Role("desk2") + "', 2)"},
      {"update", "UPDATE clinic_results SET fmeterid = 'x'"},
      {"delete", "DELETE FROM clinic_results"},
      {"truncate", "TRUNCATE clinic_results"},
  };
  for (const auto& c : refused) {
    const auto error = Failure(desk1, c.sql);
    ASSERT_TRUE(error) << c.what;
    EXPECT_EQ(error->GetCause(), ClinicError::Cause::Refused) << c.what;
    EXPECT_EQ(error->SqlState(), "42501") << c.what << ": " << error->what();
  }
  // For the owner it is a rule of the store that answers, with its own message, so the text is
  // compared whole. CASCADE keeps Postgres from turning TRUNCATE down merely because other tables
  // refer to this one, before the rule is reached.
  for (const char* sql : {"DELETE FROM clinic_results", "UPDATE clinic_results SET fmeterid = 'x'",
                          "TRUNCATE clinic_results CASCADE"}) {
    const auto error = Failure(owner, sql);
    ASSERT_TRUE(error) << "even the owner: " << sql;
    EXPECT_STREQ(error->what(), "ERROR:  The clinic's results are never changed or removed.");
  }
  EXPECT_EQ(Column(owner, "SELECT count(*) FROM clinic_results"), std::vector<std::string>{"2"});
}

// Adds a program folder and its local file to the store fixture. The outbox is left to each test,
// because several need a store name, file or connection of their own.
class ClinicOutboxTest : public ClinicStoreTest {
 protected:
  ClinicOutboxTest() : local(folder.DbPath(), folder.kKey) {}

  // One row into the result table, its values as SQL literals by column.
  void Insert(const std::string& columns, const std::string& values) {
    // The text goes into the statement as it is, so callers quote their values and may pass
    // expressions such as x'e9' or char(9).
    local.Execute("INSERT INTO Result_Log (" + columns + ") VALUES (" + values + ")");
  }
  // Moves the result rows that match where into the history, as Start and Clear Data do.
  void PutAside(const std::string& where) {
    // The copied columns include the row's number, so a row is the same one to the outbox in
    // either table. The condition is used twice and must pick the same rows both times; "1" picks
    // all of them.
    const std::string columns = HistoryColumns();
    local.Execute("INSERT INTO Result_Log_His (" + columns + ") SELECT " + columns +
                  " FROM Result_Log WHERE " + where);
    local.Execute("DELETE FROM Result_Log WHERE " + where);
  }
  // rows result rows, each with a comment of size bytes, in one transaction.
  void Fill(int rows, std::size_t size) {
    // A single transaction keeps tens of thousands of inserts quick. The statement is prepared
    // once and has to be reset before it can be bound again.
    Transaction fill(local);
    Statement insert(local, "INSERT INTO Result_Log (fMeterID, fComment) VALUES ('LP-1', ?)");
    for (int i = 0; i < rows; ++i) {
      insert.Reset();
      insert.Bind(1, std::string(size, 'c'));
      insert.Step();
    }
    fill.Commit();
  }
  // Ordered by local number, so the values line up with the order in which the test inserted its
  // rows. The column may be any SQL expression.
  std::vector<std::string> Stored(PgConnection& connection, const std::string& column) {
    return Column(connection, "SELECT " + column + " FROM clinic_results ORDER BY local_id");
  }

  // Must stay above local, whose file lies in this folder.
  test::ProgramFolder folder;
  Database local;
};

TEST_F(ClinicOutboxTest, EveryLocalRowArrivesOnceAsTheProgramShowsIt) {
  // The ugliest rows the local file keeps: a text longer than its column, bytes that are not
  // UTF-8, a date of year 0, a missing value beside "NA", text in a number's column, and the
  // characters COPY escapes.
  Insert("fMeterID, fDate, fCHOL_v, fTRIG_Flag, fHDL_v",
         "'" + std::string(300, 'L') + "', '0000-00-00 00:00:00.000', 5.17, 'NA', NULL");
  Insert("fMeterID, fDate, fHDL_v", "'M' || x'e9' || 'TER-1', '2026-03-05 09:41:00.000', 'NA'");
  Insert("fMeterID, fComment, fCHD_v",
         "'tab' || char(9) || 'line' || char(10) || 'back\\slash', 'cr' || char(13), 0.1");
  // Rows 1 and 2 are now in the history and row 3 in the result table, so the 3 waiting below are
  // counted over both.
  PutAside("fID <= 2");
  ClinicOutbox outbox(local, store.Conninfo(store.Role("desk1")));
  EXPECT_EQ(outbox.Waiting(), 3);
  EXPECT_EQ(outbox.LastSent(), "");

  PgConnection desk(store.Conninfo(store.Role("desk1")));
  // Batches of 2 make this 2 rows and then 1; the count returned is that of the whole send.
  EXPECT_EQ(outbox.Send(desk, 2).rows, 3) << "in two batches";
  EXPECT_EQ(outbox.Waiting(), 0);
  EXPECT_NE(outbox.LastSent(), "");
  EXPECT_EQ(Stored(desk, "local_id"), (std::vector<std::string>{"1", "2", "3"}));
  // The long text arrives uncut, and the single byte E9 is read as Latin-1 and arrives as the two
  // UTF-8 bytes of the same letter.
  EXPECT_EQ(Stored(desk, "fmeterid"),
            (std::vector<std::string>{std::string(300, 'L'), "M\xc3\xa9TER-1",
                                      "tab\tline\nback\\slash"}));
  EXPECT_EQ(Stored(desk, "fdate"), (std::vector<std::string>{"0000-00-00 00:00:00.000",
                                                             "2026-03-05 09:41:00.000", "NULL"}));
  // A missing value and the text "NA" stay apart: row 1 has NULL, row 2 has NA, and row 3 was
  // given nothing.
  EXPECT_EQ(Stored(desk, "fhdl_v"), (std::vector<std::string>{"NULL", "NA", "NULL"}));
  EXPECT_EQ(Stored(desk, "fchol_v"), (std::vector<std::string>{"5.17", "NULL", "NULL"}));
  EXPECT_EQ(Stored(desk, "fcomment"), (std::vector<std::string>{"NULL", "NULL", "cr\r"}));
  EXPECT_EQ(Stored(desk, "fchd_v"), (std::vector<std::string>{"NULL", "NULL", "0.1"}));

  // Rows put aside into the history keep their numbers: nothing new waits.
  PutAside("1");
  EXPECT_EQ(outbox.Waiting(), 0);

  // A send whose confirmation was lost: the rows the store holds are confirmed, not sent again.
  Insert("fMeterID", "' LP-4'");
  // Makes the outbox forget what was confirmed, so the three stored rows wait again beside the new
  // one.
  Outbox::Restart(local, OutboxKind::ClinicRows);
  EXPECT_EQ(outbox.Waiting(), 4);
  // Counts confirmed rows, not new ones: 4, though the store gains only row 4.
  EXPECT_EQ(outbox.Send(desk).rows, 4);
  EXPECT_EQ(Stored(desk, "local_id"), (std::vector<std::string>{"1", "2", "3", "4"}));
}

TEST_F(ClinicOutboxTest, EveryByteOfARowReachesTheStoreWhateverItHolds) {
  // Meters send NUL (a serial break), bytes that are not UTF-8, and IDs far longer than any
  // index entry may be.
  const std::string nul = std::string("LP\0-1", 5);
  const std::string latin1 = "M\xe9TER";
  const std::string longest(19915, 'L');
  for (const std::string& id : {nul, latin1, longest, std::string("LP-4")}) {
    // Bound as parameters, since a NUL cannot stand in the SQL text itself. The rows get the
    // numbers 1 to 4 in this order, which are the result rows 0 to 3 below.
    Statement insert(local, "INSERT INTO Result_Log (fMeterID, fComment) VALUES (?, ?)");
    insert.Bind(1, id);
    insert.Bind(2, std::string_view("a\0b", 3));
    insert.Step();
  }
  ClinicOutbox outbox(local, store.Conninfo(store.Role("desk1")));
  PgConnection desk(store.Conninfo(store.Role("desk1")));
  const ClinicSent sent = outbox.Send(desk);
  EXPECT_EQ(sent.rows, 4);
  EXPECT_EQ(sent.refused, 0);
  EXPECT_EQ(outbox.Waiting(), 0);

  // What is shown, and the bytes beside it wherever the two differ.
  const PgResult rows = desk.Execute(
      "SELECT fmeterid, octet_length(fmeterid), fcomment, "
      "decode(local_bytes->>'fmeterid', 'hex'), decode(local_bytes->>'fcomment', 'hex') "
      "FROM clinic_results ORDER BY local_id");
  // Asserted, because the checks below read rows by index.
  ASSERT_EQ(rows.Rows(), 4);
  const std::string replacement = "\xef\xbf\xbd";
  // Postgres text cannot hold a NUL, so the replacement character stands in its place.
  EXPECT_EQ(rows.Text(0, 0), "LP" + replacement + "-1");
  EXPECT_EQ(rows.Text(1, 0), "M\xc3\xa9TER");
  // The limit is in bytes and includes the three of the ellipsis at the end. Each L is one byte,
  // so the shortened text fills it exactly.
  EXPECT_EQ(rows.Text(2, 1), std::to_string(kClinicIndexedTextLimit));
  EXPECT_TRUE(rows.Text(2, 0).ends_with("\xe2\x80\xa6"));
  EXPECT_EQ(rows.Text(3, 0), "LP-4");
  EXPECT_TRUE(rows.IsNull(3, 3)) << "a text kept as it is needs no bytes beside it";
  // Postgres writes bytes as \x and two hex digits each: 4c 50 00 2d 31 is L, P, NUL, hyphen, 1.
  EXPECT_EQ(rows.Text(0, 3), "\\x4c50002d31");
  EXPECT_EQ(rows.Text(1, 3), "\\x4de9544552");
  // All 19915 bytes are kept beside the shortened text: 2 for the prefix and 2 for each byte make
  // 39832 characters.
  EXPECT_EQ(rows.Text(2, 3).size(), 2 + 2 * longest.size());
  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(rows.Text(row, 2), "a" + replacement + "b");
    EXPECT_EQ(rows.Text(row, 4), "\\x610062");
  }
}

TEST_F(ClinicOutboxTest, ARowTheStoreRefusesIsSetAsideAndHoldsNoneBehindIt) {
  // A rule of the store that one row breaks, as a server's limit would.
  PgConnection owner(store.Conninfo("postgres"));
  owner.Execute(
      "ALTER TABLE clinic_results ADD CONSTRAINT no_bad CHECK (fmeterid IS DISTINCT FROM 'BAD')");
  for (const char* id : {"LP-1", "LP-2", "BAD", "LP-4", "LP-5", "LP-6", "LP-7"})
    Insert("fMeterID", std::string("'") + id + "'");
  ClinicOutbox outbox(local, store.Conninfo(store.Role("desk1")));
  PgConnection desk(store.Conninfo(store.Role("desk1")));
  // The first batch is rows 1 to 5 with BAD as number 3. Its four neighbours must still arrive,
  // then 6 and 7, which makes 6 sent and 1 refused.
  const ClinicSent sent = outbox.Send(desk, 5);
  EXPECT_EQ(sent.rows, 6);
  EXPECT_EQ(sent.refused, 1);
  // A refused row no longer waits; it is listed among the refusals instead.
  EXPECT_EQ(outbox.Waiting(), 0);
  EXPECT_EQ(Stored(desk, "local_id"), (std::vector<std::string>{"1", "2", "4", "5", "6", "7"}));
  const std::vector<OutboxRefusal> refusals = outbox.Refusals();
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_EQ(refusals[0].id, 3);
  // The reason carries the server's own words, here the name of the broken constraint.
  EXPECT_NE(refusals[0].reason.find("no_bad"), std::string::npos) << refusals[0].reason;

  // The next send neither sends it again nor takes the store's rows for lost.
  Insert("fMeterID", "'LP-8'");
  // The store holds 6 of the 7 rows already dealt with. The refused one has to be allowed for, or
  // the gap would look like rows the store has lost and bring a notice.
  const ClinicSent next = outbox.Send(desk);
  EXPECT_EQ(next.rows, 1);
  EXPECT_EQ(next.notice, "");
  EXPECT_EQ(outbox.Refusals().size(), 1u);
}

TEST_F(ClinicOutboxTest, AFileRestoredFromABackupSendsItsNewRowsUnderANewIdentity) {
  const std::string setting = store.Conninfo(store.Role("desk1"));
  PgConnection desk(setting);
  // Ordered by time of sending first, so the rows under the old identity come before those under
  // the new one.
  const auto meters = [&] {
    return Column(desk,
                  "SELECT local_file || ' ' || local_id || ' ' || fmeterid FROM "
                  "clinic_results ORDER BY sent_at, local_file, local_id");
  };
  Insert("fMeterID", "'LP-1'");
  ClinicOutbox(local, setting).Send(desk);
  // Copied after the first send, so the backup knows of row 1 as confirmed and of nothing later.
  const std::filesystem::path backup = folder.dir.Path() / "backup.dat";
  std::filesystem::copy_file(folder.DbPath(), backup);
  Insert("fMeterID", "'LP-2'");
  Insert("fMeterID", "'LP-3'");
  // The same file simply goes on: rows 2 and 3 follow under its first identity, with no notice.
  EXPECT_EQ(ClinicOutbox(local, setting).Send(desk).notice, "");

  // The backup comes back, and new results take the numbers the store holds already.
  {
    Database restored(backup.string(), folder.kKey);
    // The backup ends at row 1, so this becomes row 2, a number the store already holds for LP-2.
    restored.Execute("INSERT INTO Result_Log (fMeterID) VALUES ('NEW-2')");
    ClinicOutbox outbox(restored, setting);
    const ClinicSent sent = outbox.Send(desk);
    EXPECT_NE(sent.notice.find("new identity"), std::string::npos) << sent.notice;
    // Row 1 goes again together with NEW-2, since the store has nothing under the new identity.
    EXPECT_EQ(sent.rows, 2) << "the file's rows, under its new identity";
    EXPECT_EQ(outbox.Send(desk).notice, "") << "said once";
  }
  const std::vector<std::string> stored = meters();
  ASSERT_EQ(stored.size(), 5u);
  const std::string first = stored[0].substr(0, 32);
  const std::string renewed = stored[3].substr(0, 32);
  EXPECT_NE(first, renewed);
  // What was sent before stays untouched, so LP-1 is there under both identities and LP-2 is not
  // replaced by NEW-2.
  EXPECT_EQ(stored,
            (std::vector<std::string>{first + " 1 LP-1", first + " 2 LP-2", first + " 3 LP-3",
                                      renewed + " 1 LP-1", renewed + " 2 NEW-2"}));
}

TEST_F(ClinicOutboxTest, AStoreThatLostWhatItConfirmedIsSentItAgain) {
  // Another store under the name the outbox knows: an older dump restored, or a new server.
  for (int id = 1; id <= 3; ++id)
    Insert("fMeterID", "'LP-" + std::to_string(id) + "'");
  // The second argument is the name the mark is kept under, while the rows go over whatever
  // connection Send is given. One name for two servers makes the second look like the first with
  // its rows gone.
  ClinicOutbox outbox(local, "clinic");
  {
    PgConnection desk(store.Conninfo(store.Role("desk1")));
    EXPECT_EQ(outbox.Send(desk).rows, 3);
  }
  test::ThrowawayStore other;
  {
    PgConnection owner(other.Conninfo("postgres"));
    SetUpClinicSchema(owner);
    AddWorkstation(owner, other.Role("desk1"));
  }
  PgConnection desk(other.Conninfo(other.Role("desk1")));
  const ClinicSent sent = outbox.Send(desk);
  // The mark says 3 rows are confirmed and the store has none of them, so the outbox says so and
  // starts over.
  EXPECT_NE(sent.notice.find("holds only 0 of the 3 rows"), std::string::npos) << sent.notice;
  EXPECT_EQ(sent.rows, 3);
  EXPECT_EQ(Stored(desk, "fmeterid"), (std::vector<std::string>{"LP-1", "LP-2", "LP-3"}));
}

TEST_F(ClinicOutboxTest, AStalledStoreNeverHoldsTheLocalFile) {
  // A server that stops in the middle of a large COPY, as a frozen backend or a full disk does.
  Fill(60000, 200);
  PgConnection owner(store.Conninfo("postgres"));
  // The pause of 7 s is longer than the 5 s a writer waits for the local file. Had the send kept
  // the file locked meanwhile, the download below would fail.
  owner.Execute(
      "CREATE FUNCTION stall() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
      "IF NEW.local_id = 5 THEN PERFORM pg_sleep(7); END IF; RETURN NEW; END $$");
  owner.Execute(
      "CREATE TRIGGER stall BEFORE INSERT ON clinic_results FOR EACH ROW EXECUTE FUNCTION "
      "stall()");
  // Written by the thread and read after the join, so it needs no lock.
  std::optional<std::string> failure;
  std::thread sender([&] {
    try {
      // The sender has a file handle and a connection of its own. Its timeout of 20 s outlasts the
      // pause, and a batch of 60000 puts all rows, some 12 MB of comments, into one copy.
      Database file(folder.DbPath(), folder.kKey);
      PgConnection desk(store.Conninfo(store.Role("desk1")), 20s);
      ClinicOutbox(file, store.Conninfo(store.Role("desk1"))).Send(desk, 60000);
    } catch (const std::exception& error) {
      failure = error.what();
    }
  });
  // Waits until the server is really asleep inside the insert, so that the download falls into the
  // stall and not before it.
  while (Column(owner, "SELECT count(*) FROM pg_stat_activity WHERE wait_event = 'PgSleep'") !=
         std::vector<std::string>{"1"}) {
    std::this_thread::sleep_for(50ms);
  }
  // A download stores its records meanwhile, within the file's usual wait (5 s).
  Database download(folder.DbPath(), folder.kKey);
  EXPECT_NO_THROW({
    Transaction transaction(download);
    download.Execute("INSERT INTO Result_Log (fMeterID) VALUES ('LP-2')");
    transaction.Commit();
  });
  sender.join();
  EXPECT_FALSE(failure) << *failure;
  // The row added during the stall is included: the send goes on after its first batch until
  // nothing waits.
  EXPECT_EQ(Column(owner, "SELECT count(*) FROM clinic_results"),
            std::vector<std::string>{"60001"});
  // last_analyze is set by an ANALYZE someone ran, not by the automatic one, so it shows that the
  // send itself asked for it.
  EXPECT_EQ(Column(owner,
                   "SELECT last_analyze IS NOT NULL FROM pg_stat_user_tables WHERE relname "
                   "= 'clinic_results'"),
            std::vector<std::string>{"t"})
      << "a large send has the statistics renewed";
}

TEST_F(ClinicOutboxTest, ALostServerLeavesTheMarkAtTheLastConfirmedBatch) {
  for (int id = 1; id <= 4; ++id)
    Insert("fMeterID", "' LP-" + std::to_string(id) + "'");
  ClinicOutbox outbox(local, store.Conninfo(store.Role("desk1")));
  PgConnection owner(store.Conninfo("postgres"));
  {
    PgConnection desk(store.Conninfo(store.Role("desk1")));
    // The server ends the connection in the second batch, as a restart does.
    const std::string pid = desk.Execute("SELECT pg_backend_pid()").Text(0, 0);
    // Row 3 is the first of the second batch, so one batch is confirmed before the cut. The
    // function runs as desk1's role, which Postgres lets end sessions of its own. It is created by
    // the owner.
    owner.Execute(
        "CREATE FUNCTION cut() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF NEW.local_id = 3 THEN PERFORM pg_terminate_backend(" +
        pid + "); END IF; RETURN NEW; END $$");
    owner.Execute(
        "CREATE TRIGGER cut BEFORE INSERT ON clinic_results FOR EACH ROW "
        "EXECUTE FUNCTION cut()");
    try {
      outbox.Send(desk, 2);
      ADD_FAILURE() << "the send went through";
    } catch (const ClinicError& error) {
      // A lost server is told apart from a refusal, as the rows are still good to be sent again.
      EXPECT_EQ(error.GetCause(), ClinicError::Cause::Unreachable) << error.what();
    }
  }
  EXPECT_EQ(outbox.Waiting(), 2) << "the first batch was confirmed, the second was not";
  owner.Execute("DROP TRIGGER cut ON clinic_results");

  // A new connection sends the whole batch again.
  PgConnection again(store.Conninfo(store.Role("desk1")));
  // Rows 3 and 4 go as a whole; nothing of the broken batch was left in the store.
  EXPECT_EQ(outbox.Send(again, 2).rows, 2);
  EXPECT_EQ(Stored(again, "local_id"), (std::vector<std::string>{"1", "2", "3", "4"}));
}

TEST_F(ClinicOutboxTest, TwoLocalFilesOfOneWorkstationKeepTheirRowsApart) {
  // A second program folder, or a file made anew, numbers its rows from 1 again.
  test::ProgramFolder second;
  Database other(second.DbPath(), second.kKey);
  // Both files number their rows 1 to 3 under one role, so only the identity of the file keeps
  // them apart.
  for (Database* file : {&local, &other}) {
    for (int i = 1; i <= 3; ++i)
      file->Execute("INSERT INTO Result_Log (fMeterID) VALUES (' LP-" + std::to_string(i) + "')");
  }
  PgConnection desk(store.Conninfo(store.Role("desk1")));
  EXPECT_EQ(ClinicOutbox(local, store.Conninfo(store.Role("desk1"))).Send(desk).rows, 3);
  ClinicOutbox outbox(other, store.Conninfo(store.Role("desk1")));
  EXPECT_EQ(outbox.Send(desk).rows, 3);
  // Reads "2 6": two identities and three rows of each.
  EXPECT_EQ(
      Column(desk, "SELECT count(DISTINCT local_file) || ' ' || count(*) FROM clinic_results"),
      std::vector<std::string>{"2 6"});
  // A store name this file has not used has no mark yet, so its 3 rows are sent again. They carry
  // the same identity, so the store recognises them and its count below stays at 6.
  EXPECT_EQ(ClinicOutbox(other, "another store").Send(desk).rows, 3)
      << "the file's identity is kept";
  EXPECT_EQ(Column(desk, "SELECT count(*) FROM clinic_results"), std::vector<std::string>{"6"});
}

TEST_F(ClinicOutboxTest, TwoSendersOfOneFileAtOnceStoreEachRowOnce) {
  // The window's link and a tesselctl clinic send of one program folder, racing batch by batch.
  {
    Transaction fill(local);
    for (int i = 0; i < 3000; ++i)
      local.Execute("INSERT INTO Result_Log (fMeterID) VALUES (' LP-1')");
    fill.Commit();
  }
  const std::string desk = store.Conninfo(store.Role("desk1"));
  std::optional<std::string> failures[2];
  std::vector<std::thread> senders;
  // Each thread writes to its own element and opens its own file handle and connection, as two
  // separate programs would. Batches of 100 give 30 of them to race for.
  for (auto& failure : failures) {
    senders.emplace_back([&] {
      try {
        Database file(folder.DbPath(), folder.kKey);
        PgConnection clinic(desk);
        ClinicOutbox(file, desk).Send(clinic, 100);
      } catch (const std::exception& error) {
        failure = error.what();
      }
    });
  }
  for (std::thread& sender : senders)
    sender.join();
  for (const auto& failure : failures)
    EXPECT_FALSE(failure) << *failure;
  PgConnection clinic(desk);
  // Three equal numbers rule out both faults at once: a row stored twice would raise the count
  // above the distinct ones, and a missing one would leave it below the highest number.
  EXPECT_EQ(Column(clinic,
                   "SELECT count(*) || ' ' || count(DISTINCT local_id) || ' ' || "
                   "max(local_id) FROM clinic_results"),
            std::vector<std::string>{"3000 3000 3000"});
  EXPECT_EQ(ClinicOutbox(local, desk).Waiting(), 0);
}

// Without the fixture, as that would have made the tables. The refusal has to name the command to
// run, and the row has to go on waiting.
TEST(ClinicSchema, AStoreNotSetUpIsRefusedWithWhatToRun) {
  test::ThrowawayStore store;
  test::ProgramFolder folder;
  Database local(folder.DbPath(), folder.kKey);
  local.Execute("INSERT INTO Result_Log (fMeterID) VALUES (' LP-1')");
  PgConnection owner(store.Conninfo("postgres"));
  ClinicOutbox outbox(local, store.Conninfo("postgres"));
  try {
    outbox.Send(owner);
    ADD_FAILURE() << "sent to a store without its tables";
  } catch (const ClinicError& error) {
    EXPECT_EQ(error.GetCause(), ClinicError::Cause::Refused);
    EXPECT_NE(std::string(error.what()).find("tessel-dbsetup --clinic"), std::string::npos)
        << error.what();
  }
  EXPECT_EQ(outbox.Waiting(), 1);
}

TEST_F(ClinicOutboxTest, ABacklogDrainsOverALinkSlowerThanABatchPerTimeout) {
  // 300 KB over a 64 KB/s line, with an answer time of one second: no batch is carried within
  // it, but every second carries some of it.
  Fill(1000, 250);
  const std::filesystem::path dir = folder.dir.Path() / "link";
  std::filesystem::create_directory(dir);
  // The link's socket carries the name a Postgres client looks for in the folder given as host, so
  // the setting below differs from a direct one in its folder alone.
  test::SlowLink link(dir.string(), store.SocketDir() + "/.s.PGSQL.5432", 64 << 10);
  const std::string setting =
      "host=" + dir.string() + " dbname=" + store.Name() + " user=" + store.Role("desk1");
  // The comments alone are 250,000 bytes, nearly 4 s at 65,536 bytes a second. A timeout of 1 s
  // can hold only if it runs from the last progress and not from the start of the batch.
  PgConnection desk(setting, 1s);
  ClinicOutbox outbox(local, setting);
  EXPECT_EQ(outbox.Send(desk).rows, 1000);
  EXPECT_EQ(outbox.Waiting(), 0);
}

TEST_F(ClinicOutboxTest, AFrozenServerIsUnreachableWithinTheTimeout) {
  PgConnection desk(store.Conninfo(store.Role("desk1")), 500ms);
  const pid_t backend = std::stoi(desk.Execute("SELECT pg_backend_pid()").Text(0, 0));
  // A stopped process keeps its socket open, so the system reports no error and nothing but the
  // timeout can end the wait.
  ASSERT_EQ(::kill(backend, SIGSTOP), 0);
  const auto start = std::chrono::steady_clock::now();
  // The error is kept and checked after the process is resumed, since an assertion here could
  // leave the server's process stopped.
  const auto error = Failure(desk, "SELECT 1");
  const auto waited = std::chrono::steady_clock::now() - start;
  ::kill(backend, SIGCONT);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->GetCause(), ClinicError::Cause::Unreachable) << error->what();
  // Ten times the timeout, which leaves room for a busy machine and still tells a timeout from a
  // hang.
  EXPECT_LT(waited, 5s);
}

TEST(ClinicConnection, ALinkThatBreaksInTheHandshakeFailsAndIsNoRefusal) {
  // The server answers a ping through the link, but this connection's bytes were cut.
  test::ThrowawayStore store;
  test::TempDir dir;
  test::SlowLink link(dir.Path().string(), store.SocketDir() + "/.s.PGSQL.5432", 1 << 20, 1);
  const std::string setting =
      "host=" + dir.Path().string() + " dbname=" + store.Name() + " user=postgres";
  try {
    // The link is reachable but no login is completed, so the cause must be Unreachable and not
    // Refused.
    PgConnection cut(setting, 2s);
    ADD_FAILURE() << "connected through a cut link";
  } catch (const ClinicError& error) {
    EXPECT_EQ(error.GetCause(), ClinicError::Cause::Unreachable) << error.what();
  }
  // And the server's own no is a refusal, through the same link.
  try {
    // Here the server itself answers that it has no such role. The cause thus follows from whether
    // the server spoke, not from the step at which connecting failed.
    PgConnection refused("host=" + dir.Path().string() + " dbname=" + store.Name() + " user=nobody",
                         2s);
    ADD_FAILURE() << "connected as nobody";
  } catch (const ClinicError& error) {
    EXPECT_EQ(error.GetCause(), ClinicError::Cause::Refused) << error.what();
  }
}

TEST(ClinicConnection, SettingsThatWouldExposeTheStoreAreRefusedBeforeAnyWordIsSent) {
  test::TempDir dir;
  // Written with mode 0644, so others on the machine could read the password in it.
  const std::string openPassFile = (dir.Path() / "pgpass").string();
  std::ofstream(openPassFile) << "*:*:*:*:secret\n";
  ::chmod(openPassFile.c_str(), 0644);
  test::ThrowawayStore store;
  // Each case gives a setting, the cause expected and words the message must contain, often the
  // remedy. A host counts as local only through a socket folder, so even a loopback address over
  // TCP needs sslmode=verify-full.
  const struct {
    std::string conninfo;
    ClinicError::Cause cause;
    std::string says;
  } cases[] = {
      {"host=/tmp dbname=clinic password=secret", ClinicError::Cause::Refused, "~/.pgpass"},
      {"host=127.0.0.9 dbname=clinic sslmode=require", ClinicError::Cause::Refused,
       "sslmode=verify-full"},
      {"postgresql://127.0.0.9/clinic", ClinicError::Cause::Refused, "sslmode=verify-full"},
      // A socket folder first does not make the TCP host after it local, nor does an address.
      {"host=" + store.SocketDir() + ",127.0.0.9 port=5432,5432 dbname=clinic sslmode=disable",
       ClinicError::Cause::Refused, "127.0.0.9 is reached over the network"},
      {"host=" + store.SocketDir() + " hostaddr=127.0.0.9 dbname=clinic",
       ClinicError::Cause::Refused, "127.0.0.9 is reached over the network"},
      {store.Conninfo("postgres") + " passfile=" + openPassFile, ClinicError::Cause::Refused,
       "chmod 600 " + openPassFile},
      {"host=" + (dir.Path() / "none").string() + " dbname=clinic", ClinicError::Cause::Unreachable,
       "cannot be reached"},
      {store.Conninfo("nobody"), ClinicError::Cause::Refused, "\"nobody\" does not exist"},
      {"service=nonesuch", ClinicError::Cause::Refused, "nonesuch"},
  };
  for (const auto& c : cases) {
    try {
      PgConnection connection(c.conninfo, 2s);
      ADD_FAILURE() << c.conninfo << " connected";
    } catch (const ClinicError& error) {
      EXPECT_EQ(error.GetCause(), c.cause) << c.conninfo << ": " << error.what();
      EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos)
          << c.conninfo << ": " << error.what();
    }
  }
  // A single word is taken as the name of a libpq service, while text that is already a setting
  // passes unchanged.
  EXPECT_EQ(ClinicConninfo("clinic"), "service=clinic");
  EXPECT_EQ(ClinicConninfo("host=/run/postgresql dbname=clinic"),
            "host=/run/postgresql dbname=clinic");
}

}  // namespace
}  // namespace tessel
