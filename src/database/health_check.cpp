/*
 * Gathers counts about stored hands and their stats rows, then turns the bad ones into messages
 * for the player. All figures are filled in first and judged afterwards, so the report carries the
 * numbers even when nothing is wrong. Hands that cannot be decoded are looked up one by one
 * against the stats table, because they decide how many of the missing stats a rebuild could
 * supply.
 */
#include "database/health_check.h"

#include "database/hand_loader.h"
#include "database/poker_database.h"
#include "database/sqlite.h"

namespace quillrake::database {

namespace {

long long count_of(Connection& conn, const char* sql) {
  Statement st = conn.prepare(sql);
  // COUNT without GROUP BY gives one row even for an empty table, so the result of the step needs
  // no test.
  st.step();
  return st.column_int64(0);
}

}  // namespace

HealthReport check_database_health(Connection& conn) {
  HealthReport report;
  {
    // Only the first line matters; later rows, and later lines of the first, list further
    // damage found by the same check.
    Statement st = conn.prepare("PRAGMA integrity_check");
    // With no row the text stays empty, which differs from "ok" and is therefore reported below as
    // a failed check.
    report.integrity_check = st.step() ? st.column_text(0) : std::string();
    report.integrity_check = report.integrity_check.substr(0, report.integrity_check.find('\n'));
  }
  report.hand_count = count_of(conn, "SELECT COUNT(*) FROM hands");
  report.stats_row_count = count_of(conn, "SELECT COUNT(*) FROM hand_player_stats");
  report.orphaned_stats_rows =
      count_of(conn,
               "SELECT COUNT(*) FROM hand_player_stats s "
               "WHERE NOT EXISTS (SELECT 1 FROM hands h WHERE h.hand_id = s.hand_id)");
  report.hands_missing_stats =
      count_of(conn,
               "SELECT COUNT(*) FROM hands h "
               "WHERE NOT EXISTS (SELECT 1 FROM hand_player_stats s WHERE s.hand_id = h.hand_id)");

  const LoadProblems undecodable = find_undecodable_hands(conn);
  report.undecodable_hands = static_cast<long long>(undecodable.size());
  long long undecodable_without_stats = 0;
  {
    Statement has_stats = conn.prepare("SELECT 1 FROM hand_player_stats WHERE hand_id = ? LIMIT 1");
    for (const auto& [hand_id, message] : undecodable) {
      has_stats.bind(1, hand_id);
      if (!has_stats.step()) ++undecodable_without_stats;
      // SQLite refuses new bindings on a statement that has been stepped and not reset.
      has_stats.reset();
    }
  }
  // Only undecodable hands without stats are part of hands_missing_stats, so only those are taken
  // off. With 5 hands missing stats and 3 undecodable, one of which still has stats rows, 5 - 2 =
  // 3 hands are worth a rebuild.
  const long long rebuildable = report.hands_missing_stats - undecodable_without_stats;

  if (report.integrity_check != "ok") {
    report.issues.push_back("SQLite integrity check failed: " + report.integrity_check);
  }
  if (report.orphaned_stats_rows > 0) {
    report.issues.push_back(std::to_string(report.orphaned_stats_rows) +
                            " stat row(s) reference a hand that no longer exists.");
  }
  if (rebuildable > 0) {
    report.issues.push_back(std::to_string(rebuildable) +
                            " hand(s) have no computed stats yet \xE2\x80\x94 try Rebuild Stats "
                            "Database.");
  }
  if (report.undecodable_hands > 0) {
    report.issues.push_back(std::to_string(report.undecodable_hands) +
                            " hand(s) have damaged stored data and are left out of hand lists and "
                            "stats.");
  }
  report.ok = report.issues.empty();
  return report;
}

HealthReport check_database_health(PokerDatabase& db) { return check_database_health(db.conn); }

}  // namespace quillrake::database
