#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "database/sqlite.h"
#include "database/stats_summary.h"

namespace quillrake::test {

/// One stored value as a test compares it: its storage class and its bytes or number.
struct StoredValue {
  int type = SQLITE_NULL;
  std::string bytes;
  long long whole = 0;
  double real = 0.0;
};

/// Every row of a summary table in key order, each value as stored.
inline std::vector<std::vector<StoredValue>> summary_rows(database::Connection& conn,
                                                          const std::string& table,
                                                          const std::string& where,
                                                          const std::string& order) {
  std::vector<std::vector<StoredValue>> rows;
  database::Statement st =
      conn.prepare("SELECT * FROM " + table + " WHERE " + where + " ORDER BY " + order);
  while (st.step()) {
    std::vector<StoredValue> row;
    for (int c = 0; c < st.column_count(); ++c) {
      StoredValue v;
      v.type = sqlite3_column_type(st.raw(), c);
      if (v.type == SQLITE_INTEGER) v.whole = st.column_int64(c);
      if (v.type == SQLITE_FLOAT) v.real = st.column_double(c);
      if (v.type == SQLITE_TEXT || v.type == SQLITE_BLOB) {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(st.raw(), c));
        v.bytes.assign(data ? data : "", static_cast<size_t>(sqlite3_column_bytes(st.raw(), c)));
      }
      row.push_back(std::move(v));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

/// The summary's three tables as stored.
struct SummaryTables {
  std::vector<std::vector<StoredValue>> totals, hands, players;
};

inline SummaryTables read_summary(database::Connection& conn) {
  // A key whose rows were all replaced by rows of other keys keeps a row of zeros.
  return {summary_rows(conn, "stats_summary", "row_count <> 0",
                       "player_name, span, day, month, stakes_label, source, session_type"),
          summary_rows(conn, "stats_summary_hands", "1",
                       "player_name, day, stakes_label, source, session_type"),
          summary_rows(conn, "stats_summary_players", "1", "player_name")};
}

/// Integers and texts exactly; sums of reals to the last few bits, since a sum kept up batch by
/// batch adds the same values in another grouping than one made at once.
inline void expect_same_rows(const std::vector<std::vector<StoredValue>>& got,
                             const std::vector<std::vector<StoredValue>>& want,
                             const std::string& table) {
  ASSERT_EQ(got.size(), want.size()) << table;
  for (size_t r = 0; r < got.size(); ++r) {
    ASSERT_EQ(got[r].size(), want[r].size()) << table;
    for (size_t c = 0; c < got[r].size(); ++c) {
      const StoredValue& a = got[r][c];
      const StoredValue& b = want[r][c];
      SCOPED_TRACE(table + " row " + std::to_string(r) + " column " + std::to_string(c));
      EXPECT_EQ(a.type == SQLITE_NULL, b.type == SQLITE_NULL);
      if (a.type == SQLITE_FLOAT || b.type == SQLITE_FLOAT) {
        const double x = a.type == SQLITE_FLOAT ? a.real : static_cast<double>(a.whole);
        const double y = b.type == SQLITE_FLOAT ? b.real : static_cast<double>(b.whole);
        EXPECT_NEAR(x, y, 1e-9 * std::max({1.0, std::abs(x), std::abs(y)}));
      } else {
        EXPECT_EQ(a.type, b.type);
        EXPECT_EQ(a.whole, b.whole);
        EXPECT_EQ(a.bytes, b.bytes);
      }
    }
  }
}

/// The summary is current and holds what one filled afresh from the stored rows holds (the
/// check refills it, which leaves it as it should be).
inline void expect_summary_matches_a_refill(database::Connection& conn) {
  EXPECT_TRUE(database::detail::stats_summary_current(conn));
  const SummaryTables kept = read_summary(conn);
  database::refill_stats_summary(conn);
  ASSERT_TRUE(database::detail::stats_summary_current(conn));
  const SummaryTables fresh = read_summary(conn);
  expect_same_rows(kept.totals, fresh.totals, "stats_summary");
  expect_same_rows(kept.hands, fresh.hands, "stats_summary_hands");
  expect_same_rows(kept.players, fresh.players, "stats_summary_players");
}

}  // namespace quillrake::test
