/*
 * Checks the report that check_database_health builds: SQLite's integrity result, the row counts,
 * and the issue texts derived from them. Each test fills a database with imported hands, then
 * removes rows, adds a stray one or damages the file, and compares the report with counts worked
 * out by hand. The two damage tests close the database and open it again, so that the check works
 * from what is on disk.
 */
#include "database/health_check.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "analysis/hand_builder.h"
#include "core/parsers/demo_hands.h"
#include "database/database_fixture.h"
#include "database/hand_import.h"
#include "database/poker_database.h"

namespace quillrake::database {
namespace {

using HealthCheckTest = test::DatabaseTest<>;

TEST_F(HealthCheckTest, EmptyAndImportedDatabasesPass) {
  HealthReport empty = check_database_health(db_);
  EXPECT_TRUE(empty.ok);
  EXPECT_EQ(empty.integrity_check, "ok");
  EXPECT_EQ(empty.hand_count, 0);
  EXPECT_EQ(empty.stats_row_count, 0);
  EXPECT_EQ(empty.orphaned_stats_rows, 0);
  EXPECT_EQ(empty.hands_missing_stats, 0);
  EXPECT_TRUE(empty.issues.empty());

  import_demo(40);
  HealthReport full = check_database_health(db_);
  EXPECT_TRUE(full.ok);
  EXPECT_EQ(full.hand_count, 40);
  EXPECT_EQ(full.stats_row_count, 240);  // six seats in every demo hand
  EXPECT_TRUE(full.issues.empty());
  // The check must not leave a transaction open on the connection it borrowed.
  EXPECT_FALSE(db_.conn.in_transaction());
}

TEST_F(HealthCheckTest, HandsWithoutStatsRowsGiveOneIssue) {
  // What a lean restore leaves: hands, no derived rows.
  import_demo(1200);
  db_.conn.execute("DELETE FROM hand_player_stats");
  db_.conn.commit();
  HealthReport report = check_database_health(db_);
  EXPECT_FALSE(report.ok);
  // All 1200 hands share one issue line. The escaped bytes in its text are a dash in UTF-8.
  EXPECT_EQ(report.hands_missing_stats, 1200);
  // Counts are written plain, with no thousands separator.
  EXPECT_EQ(
      report.issues,
      std::vector<std::string>{
          "1200 hand(s) have no computed stats yet \xE2\x80\x94 try Rebuild Stats Database."});
}

TEST_F(HealthCheckTest, OrphanedRowsAndMissingStatsAreListedInOrder) {
  import_demo(30);
  db_.conn.exec_script("PRAGMA foreign_keys = OFF");
  db_.conn.execute("INSERT INTO hand_player_stats (hand_id, player_name) VALUES ('gone', 'X')");
  db_.conn.execute("DELETE FROM hand_player_stats WHERE hand_id IN ('demo-1', 'demo-2')");
  db_.conn.commit();
  db_.conn.exec_script("PRAGMA foreign_keys = ON");
  HealthReport report = check_database_health(db_);
  EXPECT_EQ(report.orphaned_stats_rows, 1);
  EXPECT_EQ(report.hands_missing_stats, 2);
  // Thirty hands of six seats give 180 rows; less the 12 of two hands, plus the orphan, leaves
  // 169. Orphans are part of the row count.
  EXPECT_EQ(report.stats_row_count, 30 * 6 - 12 + 1);
  EXPECT_EQ(report.issues,
            (std::vector<std::string>{
                "1 stat row(s) reference a hand that no longer exists.",
                "2 hand(s) have no computed stats yet \xE2\x80\x94 try Rebuild Stats Database."}));
}

TEST_F(HealthCheckTest, HeroOnlySiteHandWithoutTheHeroCountsAsMissingStats) {
  models::Hand hand = test::HandBuilder()
                          .id("gg-1")
                          .table({"BTN", "SB", "BB"})
                          .post_blinds("SB", "BB")
                          .fold("BTN")
                          .fold("SB")
                          .win("BB", 1.5)
                          .build();
  hand.source = "ggpoker";
  ImportOptions options;
  options.ev_iterations = 20;
  // This hero does not sit at the table, so the import leaves the hand without stats rows.
  options.hero = std::string("SomeoneElse");
  import_hands_with_outcome(db_, {hand}, options);
  EXPECT_EQ(check_database_health(db_).hands_missing_stats, 1);
  // A rebuild with the same hero gives the hand no rows either, so the count and its issue remain.
  rebuild_hand_player_stats(db_, options);
  HealthReport report = check_database_health(db_);
  EXPECT_EQ(report.hands_missing_stats, 1);
  EXPECT_EQ(report.issues.size(), 1u);
}

TEST_F(HealthCheckTest, DamageTheEngineCanReadIsNamedInTheReport) {
  import_demo(20);
  // An index whose stored definition no longer matches its entries.
  db_.conn.exec_script(
      "PRAGMA writable_schema = ON;"
      "UPDATE sqlite_master SET sql = 'CREATE INDEX idx_hands_played_at ON hands(table_name)' "
      "WHERE name = 'idx_hands_played_at';"
      "PRAGMA writable_schema = OFF;");
  db_.conn.commit();
  // An open connection keeps the schema it has already parsed; reopening makes SQLite read the
  // altered index definition.
  db_.close();
  PokerDatabase damaged(db_path());
  HealthReport report = check_database_health(damaged);
  EXPECT_FALSE(report.ok);
  EXPECT_NE(report.integrity_check, "ok");
  ASSERT_FALSE(report.issues.empty());
  EXPECT_EQ(report.issues[0], "SQLite integrity check failed: " + report.integrity_check);
  EXPECT_EQ(report.hand_count, 20);
}

TEST_F(HealthCheckTest, OnlyTheFirstLineOfTheIntegrityTextIsShown) {
  import_demo(200);
  Statement root = db_.conn.prepare(
      "SELECT rootpage FROM sqlite_master WHERE type = 'table' AND name = 'actions'");
  ASSERT_TRUE(root.step());
  const long long page = root.column_int64(0);
  Statement size = db_.conn.prepare("PRAGMA page_size");
  ASSERT_TRUE(size.step());
  const long long page_size = size.column_int64(0);
  // Emptying the statements releases them, because SQLite cannot fully close a connection that
  // still has live ones.
  root = Statement();
  size = Statement();
  db_.close();
  {
    // Overwrite the cell pointers of the actions table's root page: many lines of damage.
    std::fstream file(db_path(), std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(file.good());
    // Pages are numbered from 1, and an interior page has a 12-byte header before its cell
    // pointers. With 4096-byte pages, page 5 would give offset 4 * 4096 + 12 = 16396.
    file.seekp(static_cast<std::streamoff>((page - 1) * page_size + 12));
    // Cell pointers take two bytes each, so 40 bytes overwrite twenty of them.
    const std::string garbage(40, '\xff');
    file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
  }
  PokerDatabase damaged(db_path());
  std::string full;
  {
    Statement check = damaged.conn.prepare("PRAGMA integrity_check");
    ASSERT_TRUE(check.step());
    full = check.column_text(0);
  }
  // With a single line of damage, the shortening would not be tested at all.
  ASSERT_NE(full.find('\n'), std::string::npos) << full;
  const std::string first_line = full.substr(0, full.find('\n'));
  HealthReport report = check_database_health(damaged);
  EXPECT_EQ(report.integrity_check, first_line);
  ASSERT_FALSE(report.issues.empty());
  EXPECT_EQ(report.issues[0], "SQLite integrity check failed: " + first_line);
}

}  // namespace
}  // namespace quillrake::database
