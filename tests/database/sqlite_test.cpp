/*
 * Exercises the SQLite wrapper: implicit and scoped transactions, preparing, binding and reading,
 * interruption, per-connection functions and read-only opening. Tests that need a second
 * connection or a reopened file work in a temporary folder; the others use an in-memory database.
 * Failures are checked by the engine's own result codes, or by the message where the text matters.
 */
#include "database/sqlite.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <array>
#include <atomic>
#include <filesystem>
#include <string_view>

namespace quillrake::database {
namespace {

// GoogleTest builds a new fixture for each test, so every test has its own folder and file names
// cannot clash between tests.
class SqliteTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const {
    return (std::filesystem::path(dir_.path().toStdString()) / name).string();
  }
  QTemporaryDir dir_;
};

TEST_F(SqliteTest, DataChangeOpensImplicitTransactionUntilCommit) {
  Connection conn(path("a.db"));
  conn.exec_script("CREATE TABLE t (x INTEGER)");
  EXPECT_FALSE(conn.in_transaction());
  conn.execute("INSERT INTO t VALUES (?)", 1);
  EXPECT_TRUE(conn.in_transaction());
  // A second connection to the same file sees committed data only, which makes it the witness of
  // whether the insert is still pending.
  Connection other(path("a.db"));
  Statement count = other.prepare("SELECT COUNT(*) FROM t");
  ASSERT_TRUE(count.step());
  EXPECT_EQ(count.column_int(0), 0);  // not visible before the commit
  // The stepped count still holds its read lock; the reset gives it up so the commit can write the
  // file, and lets the next step read afresh.
  count.reset();
  conn.commit();
  EXPECT_FALSE(conn.in_transaction());
  ASSERT_TRUE(count.step());
  EXPECT_EQ(count.column_int(0), 1);
}

TEST_F(SqliteTest, TransactionRollsBackUnlessCommitted) {
  Connection conn(path("b.db"));
  conn.exec_script("CREATE TABLE t (x INTEGER)");
  try {
    // Leaving the block by the exception destroys `tx` before the handler is entered, so the
    // rollback is already done when the checks below run.
    Transaction tx(conn, Transaction::Mode::immediate);
    conn.execute("INSERT INTO t VALUES (1)");
    throw std::runtime_error("boom");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(conn.in_transaction());
  Statement st = conn.prepare("SELECT COUNT(*) FROM t");
  ASSERT_TRUE(st.step());
  EXPECT_EQ(st.column_int(0), 0);
}

TEST_F(SqliteTest, PrepareRefusesTrailingStatements) {
  Connection conn(":memory:");
  conn.exec_script("CREATE TABLE t (x INTEGER)");
  // Only a further statement is refused: a comment and white space after the semicolon are
  // accepted.
  EXPECT_NO_THROW(conn.prepare("SELECT x FROM t; -- trailing comment\n"));
  EXPECT_THROW(conn.prepare("SELECT x FROM t; DROP TABLE t"), SqliteError);
  EXPECT_THROW(conn.prepare("SELEC x"), SqliteError);
}

TEST_F(SqliteTest, BindsAndReadsNullableValues) {
  Connection conn(":memory:");
  conn.exec_script("CREATE TABLE t (a INTEGER, b REAL, c TEXT)");
  // The empty optional is bound as NULL and must come back as an empty optional, not as 0. 2.5 has
  // an exact binary form, so it can be compared with ==.
  conn.execute("INSERT INTO t VALUES (?, ?, ?)", std::optional<int>{}, 2.5, std::string("é"));
  Statement st = conn.prepare("SELECT a, b, c FROM t");
  ASSERT_TRUE(st.step());
  EXPECT_FALSE(st.column_opt_int64(0));
  EXPECT_EQ(st.column_opt_double(1), 2.5);
  EXPECT_EQ(st.column_text(2), "é");
}

TEST_F(SqliteTest, ProgressHandlerInterruptsLongQuery) {
  Connection conn(":memory:");
  std::atomic<int> calls{0};
  // Called about every 1000 virtual machine steps. Calls 1 to 3 return false and the fourth
  // returns true, which stops the query; ten million recursive rows leave ample time for four
  // calls.
  conn.set_progress_handler(1000, [&] { return ++calls > 3; });
  Statement st = conn.prepare(
      "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 10000000) "
      "SELECT SUM(n) FROM c");
  try {
    st.step();
    FAIL() << "not interrupted";
  } catch (const SqliteError& e) {
    EXPECT_EQ(e.code(), SQLITE_INTERRUPT);
  }
}

// A function whose calls count themselves in the state its user data points at.
struct Calls {
  int n = 0;
};
void count_call(sqlite3_context* ctx, int, sqlite3_value**) {
  // Increments before returning, so the first call gives 1. The state pointer is the one handed
  // over at registration and must stay valid while the function can be called.
  sqlite3_result_int(ctx, ++static_cast<Calls*>(sqlite3_user_data(ctx))->n);
}
const std::array<SqlFunction, 1> COUNTER = {
    {{"quillrake_test_counter", 0, SQLITE_UTF8, count_call}}};

// Takes the statement by value, so its life ends with the call. EXPECT is used because ASSERT only
// works in functions that return void.
int single_int(Statement st) {
  EXPECT_TRUE(st.step());
  return st.column_int(0);
}

TEST_F(SqliteTest, FunctionsAreRegisteredOnFirstNeedWithTheConnectionsOwnState) {
  Connection conn(":memory:");
  // Proves the function is unknown at first, so the later plain prepare can only succeed through
  // the registration in between.
  EXPECT_THROW(conn.prepare("SELECT quillrake_test_counter()"), SqliteError);
  // This reference is taken before the connection is moved; the address check further down shows
  // that the state itself stays where it is.
  Calls& calls = conn.function_state<Calls>();
  // The engine matches names ignoring case.
  EXPECT_EQ(
      single_int(conn.prepare_with_functions("SELECT QUILLRAKE_TEST_COUNTER()", COUNTER, &calls)),
      1);
  // Registered once, found by a plain prepare too; the state moves with the connection.
  Connection moved = std::move(conn);
  EXPECT_EQ(&moved.function_state<Calls>(), &calls);
  EXPECT_EQ(single_int(moved.prepare("SELECT quillrake_test_counter()")), 2);
  EXPECT_EQ(calls.n, 2);
  // Another connection has its own.
  Connection other(":memory:");
  EXPECT_NE(&other.function_state<Calls>(), &calls);
  // A missing function that is not among them fails as it would without them.
  try {
    moved.prepare_with_functions("SELECT quillrake_test_other()", COUNTER, &calls);
    ADD_FAILURE() << "prepared a call of a missing function";
  } catch (const SqliteError& e) {
    EXPECT_NE(std::string_view(e.what()).find("quillrake_test_other"), std::string_view::npos);
  }
}

TEST_F(SqliteTest, FileUriEscapesCharactersThatWouldChangeTheTarget) {
  // `?` would start the query and `#` the fragment. The percent sign needs escaping too, or what
  // follows it could be read as an escape; the slashes stay.
  EXPECT_EQ(sqlite_file_uri("/a b/c?d#e%f.db", "mode=ro"), "file:/a%20b/c%3Fd%23e%25f.db?mode=ro");
}

// Every read-only connection of the program opens this way: the file the path names, never
// written, with the wait asked for.
TEST_F(SqliteTest, OpenReadOnlyReadsTheFileItNamesAndNeverWrites) {
  // A backslash is a file name character here, not a separator.
  const std::string odd = path("we?ird#100%\\x .db");
  {
    Connection conn(odd);
    conn.exec_script("CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (7)");
  }
  for (const bool serialized : {true, false}) {
    Connection reader = Connection::open_read_only(odd, 1234, serialized);
    Statement st = reader.prepare("SELECT x FROM t");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.column_int(0), 7);
    st.reset();
    Statement timeout = reader.prepare("PRAGMA busy_timeout");
    ASSERT_TRUE(timeout.step());
    EXPECT_EQ(timeout.column_int(0), 1234);
    // SQLite gives a connection a mutex only in serialized mode, so a null pointer shows that the
    // other mode was really used.
    EXPECT_EQ(sqlite3_db_mutex(reader.raw()) != nullptr, serialized);
    try {
      reader.execute("INSERT INTO t VALUES (8)");
      ADD_FAILURE() << "a read-only connection wrote";
    } catch (const SqliteError& e) {
      // Extended result codes keep the primary code in their low byte: 1032 & 0xff is 8,
      // SQLITE_READONLY.
      EXPECT_EQ(e.code() & 0xff, SQLITE_READONLY);
    }
    EXPECT_FALSE(reader.in_transaction());  // no implicit transaction was begun
  }
  // A doubled first slash names the same file (as a URI it would start an authority).
  {
    Connection reader = Connection::open_read_only("/" + odd, 10);
    Statement st = reader.prepare("SELECT x FROM t");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.column_int(0), 7);
  }
  EXPECT_THROW(Connection::open_read_only(path("none.db"), 10), SqliteError);
  // A plain open would create a missing file; the failed read-only open must not leave an empty
  // one behind.
  EXPECT_FALSE(std::filesystem::exists(path("none.db")));
}

TEST_F(SqliteTest, OpenReadOnlyWaitsItsBusyTimeOutThenFails) {
  const std::string file = path("locked.db");
  Connection writer(file);
  writer.exec_script("CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (1)");
  // Ends any transaction still open, since SQLite refuses a BEGIN inside another.
  writer.commit();
  writer.exec_script("BEGIN EXCLUSIVE");  // a rollback journal: readers must wait
  Connection reader = Connection::open_read_only(file, 50);
  try {
    // Either call may be the one that fails, because preparing already has to read the schema from
    // the locked file.
    Statement st = reader.prepare("SELECT x FROM t");
    st.step();
    ADD_FAILURE() << "read through an exclusive lock";
  } catch (const SqliteError& e) {
    EXPECT_EQ(e.code() & 0xff, SQLITE_BUSY);
  }
  // Once the lock is gone the same reader works again: a busy failure does not spoil the
  // connection.
  writer.rollback();
  Statement st = reader.prepare("SELECT x FROM t");
  ASSERT_TRUE(st.step());
  EXPECT_EQ(st.column_int(0), 1);
}

}  // namespace
}  // namespace quillrake::database
