#include "database/health_check.h"

#include "database/poker_database.h"
#include "database/sqlite.h"

namespace quillrake::database {

namespace {

long long count_of(Connection& conn, const char* sql) {
  Statement st = conn.prepare(sql);
  st.step();
  return st.column_int64(0);
}

}  // namespace

HealthReport check_database_health(Connection& conn) {
  HealthReport report;
  {
    // Only the first row matters; later rows list further damage of the same check.
    Statement st = conn.prepare("PRAGMA integrity_check");
    report.integrity_check = st.step() ? st.column_text(0) : std::string();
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

  if (report.integrity_check != "ok") {
    report.issues.push_back("SQLite integrity check failed: " + report.integrity_check);
  }
  if (report.orphaned_stats_rows > 0) {
    report.issues.push_back(std::to_string(report.orphaned_stats_rows) +
                            " stat row(s) reference a hand that no longer exists.");
  }
  if (report.hands_missing_stats > 0) {
    report.issues.push_back(std::to_string(report.hands_missing_stats) +
                            " hand(s) have no computed stats yet \xE2\x80\x94 try Rebuild Stats "
                            "Database.");
  }
  report.ok = report.issues.empty();
  return report;
}

HealthReport check_database_health(PokerDatabase& db) { return check_database_health(db.conn); }

}  // namespace quillrake::database
