/*
 * Checks the database layer on real files: encryption by key, error codes, rollback, and the
 * connection string that carries path and password. The code checks use two connections to one
 * file, so that one can lock the other out. The connection string is tested without a database, by
 * building a text and parsing it back.
 */
#include "store/Sqlite.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

#include "store/ConnectionString.h"
#include "store/RowLayout.h"
#include "store/Schema.h"
#include "support/TempDir.h"

namespace tessel {
namespace {

TEST(Database, IsEncryptedAndOpensOnlyWithItsKey) {
  test::TempDir dir;
  const std::string path = (dir.Path() / "CHOLdata1.dat").string();
  {
    Database db(path, "Rk4Tq8Wz2Pm", true);
    CreateSchema(db);
  }
  // The inner block has closed the connection, so the raw file is complete here. A plain SQLite
  // file would show both its header text and the table name.
  const std::string bytes = test::ReadFile(path);
  EXPECT_EQ(bytes.find("SQLite format"), std::string::npos);
  EXPECT_EQ(bytes.find("Result_Log"), std::string::npos);

  EXPECT_NO_THROW(Database(path, "Rk4Tq8Wz2Pm"));
  try {
    Database wrong(path, "another key");
    FAIL() << "opened with a wrong key";
  } catch (const DatabaseError& error) {
    EXPECT_STREQ(error.what(), "file is encrypted or is not a database");
  }
  test::WriteFile(dir.Path() / "plain.dat", "not a database at all, just some text in a file");
  EXPECT_THROW(Database((dir.Path() / "plain.dat").string(), "Rk4Tq8Wz2Pm"), DatabaseError);
  // Without the create argument a missing file is an error, and the failed attempt must not leave
  // an empty file behind.
  EXPECT_THROW(Database((dir.Path() / "missing.dat").string(), "Rk4Tq8Wz2Pm"), DatabaseError);
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "missing.dat"));
}

// The engine's code travels with its words, through the query's name as well.
TEST(Database, ErrorsCarryTheEnginesCodeSoThatCausesAreToldApart) {
  test::TempDir dir;
  const std::string path = (dir.Path() / "CHOLdata1.dat").string();
  Database db(path, "key", true);
  db.Execute("CREATE TABLE t (x BLOB)");
  // Gives the primary code of the DatabaseError that was thrown, or -1 if nothing was thrown,
  // which keeps a missing error apart from the code 0 expected at the end.
  const auto code = [](const std::function<void()>& failing) {
    try {
      failing();
    } catch (const DatabaseError& error) {
      return error.PrimaryCode();
    }
    return -1;
  };
  EXPECT_EQ(code([&] { Database wrong(path, "another key"); }), SQLITE_NOTADB);

  Database other(path, "key");
  // Without a wait, the insert fails at once while db holds the exclusive lock, instead of
  // retrying until a timeout.
  other.Execute("PRAGMA busy_timeout = 0");
  db.Execute("BEGIN EXCLUSIVE");
  EXPECT_EQ(code([&] { other.Execute("INSERT INTO t VALUES (1)"); }), SQLITE_BUSY);
  db.Execute("COMMIT");

  // A disk that is full, as far as the engine is let to grow the file.
  db.Execute("PRAGMA max_page_count = 8");
  // The blob needs 100000 bytes, while eight pages of 4096 bytes, for example, hold 32768, so the
  // insert cannot fit.
  EXPECT_EQ(code([&] { db.Execute("INSERT INTO t VALUES (zeroblob(100000))"); }), SQLITE_FULL);
  EXPECT_EQ(code([&] {
              try {
                db.Execute("INSERT INTO t VALUES (zeroblob(100000))");
              } catch (const DatabaseError& error) {
                // WithQueryName makes a new error from the old one; the code has to survive that
                // step.
                throw WithQueryName("qryCheckDataEntry", error);
              }
            }),
            SQLITE_FULL);

  EXPECT_EQ(code([&] { Database empty(path, ""); }), 0) << "the program's own check";
}

TEST(Database, TransactionRollsBackUnlessCommitted) {
  test::TempDir dir;
  Database db((dir.Path() / "t.dat").string(), "k", true);
  db.Execute("CREATE TABLE t (x INTEGER)");
  {
    // Leaving the block without Commit rolls the insert back. The table was created before the
    // transaction, so it can still be counted.
    Transaction transaction(db);
    db.Execute("INSERT INTO t VALUES (1)");
  }
  Statement count(db, "SELECT count(*) FROM t");
  ASSERT_TRUE(count.Step());
  EXPECT_EQ(count.Integer(0), 0);
}

TEST(ConnectionString, HasTheEighteenPropertiesAndGivesBackPathAndPassword) {
  const std::string text = BuildConnectionString("C:\\My Data\\CHOLdata1.dat", "Rk4Tq8Wz2Pm");
  EXPECT_EQ(text,
            "Provider=Microsoft.Jet.OLEDB.4.0;User ID=Admin;Data Source=C:\\My Data\\CHOLdata1.dat;"
            "Mode=Share Deny None;Extended Properties=\"\";Jet OLEDB:System database=\"\";"
            "Jet OLEDB:Registry Path=\"\";Jet OLEDB:Database Password=\"Rk4Tq8Wz2Pm\";"
            "Jet OLEDB:Engine Type=5;Jet OLEDB:Database Locking Mode=1;"
            "Jet OLEDB:Global Partial Bulk Ops=2;Jet OLEDB:Global Bulk Transactions=1;"
            "Jet OLEDB:New Database Password=\"\";Jet OLEDB:Create System Database=False;"
            "Jet OLEDB:Encrypt Database=False;Jet OLEDB:Don't Copy Locale on Compact=False;"
            "Jet OLEDB:Compact Without Replica Repair=False;Jet OLEDB:SFP=False");

  // A semicolon or an equals sign inside a path or password must not start a new property, and
  // quotes must come back unchanged. An empty password is a valid value and not a missing one.
  const struct {
    const char *path, *password;
  } cases[] = {{"/data/CHOLdata1.dat", "Rk4Tq8Wz2Pm"},
               {"/odd;Mode=x/CHOLdata1.dat", "with \"quotes\";and=more"},
               {"/p", ""}};
  for (const auto& c : cases) {
    const auto target = ParseConnectionString(BuildConnectionString(c.path, c.password));
    ASSERT_TRUE(target) << c.path;
    EXPECT_EQ(target->path, c.path);
    EXPECT_EQ(target->password, c.password);
  }
  EXPECT_FALSE(ParseConnectionString("Provider=Other;User ID=Admin"));
}

}  // namespace
}  // namespace tessel
