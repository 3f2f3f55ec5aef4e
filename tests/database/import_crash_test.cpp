#include <gtest/gtest.h>
#include <signal.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <filesystem>

#include "database/health_check.h"
#include "database/poker_database.h"
#include "database/summary_check.h"

namespace quillrake::database {
namespace {

constexpr int HANDS = 6000;

// Reads the child's output until it reports `done` hands stored; false when it ends first.
bool wait_for_stored(QProcess& child, long long done) {
  QByteArray seen;
  const QDeadlineTimer guard(120000);
  while (!guard.hasExpired()) {
    if (!child.waitForReadyRead(1000) && child.state() != QProcess::Running) return false;
    seen += child.readAllStandardOutput();
    if (seen.contains("stored " + QByteArray::number(done) + "\n")) return true;
  }
  return false;
}

TEST(ImportCrashTest, KilledImportLeavesASoundDatabaseWithStatsForEveryHand) {
  QTemporaryDir dir;
  const std::string file = (std::filesystem::path(dir.path().toStdString()) / "k.db").string();
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QUILLRAKE_IMPORT_CHILD, {QString::fromStdString(file), QString::number(HANDS)});
  ASSERT_TRUE(child.waitForStarted());
  ASSERT_TRUE(wait_for_stored(child, 1000));
  ASSERT_EQ(::kill(static_cast<pid_t>(child.processId()), SIGKILL), 0);
  ASSERT_TRUE(child.waitForFinished());
  EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

  // The stats summary was kept in the same transactions as the rows: as of the last commit it
  // describes them, before any open could fill it again.
  {
    Connection raw(file);
    test::expect_summary_matches_a_refill(raw);
  }

  PokerDatabase db(file);
  const HealthReport report = check_database_health(db);
  EXPECT_EQ(report.integrity_check, "ok");
  EXPECT_GE(report.hand_count, 1000);
  EXPECT_LT(report.hand_count, HANDS);
  EXPECT_EQ(report.hand_count % 500, 0);  // whole batches only
  EXPECT_EQ(report.hands_missing_stats, 0);
  EXPECT_EQ(report.orphaned_stats_rows, 0);
  Statement players = db.conn.prepare(
      "SELECT COUNT(*) FROM hands h WHERE NOT EXISTS "
      "(SELECT 1 FROM hand_players p WHERE p.hand_id = h.hand_id)");
  players.step();
  EXPECT_EQ(players.column_int64(0), 0);
}

}  // namespace
}  // namespace quillrake::database
