#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/iso_datetime.h"
#include "database/sqlite.h"
#include "database/stats_summary.h"
#include "database/summary_population.h"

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

/// What random scopes over a table of rows are drawn from: the first and last real day of its
/// text start times, its text stakes, and the player other than `hero` with the most rows.
struct ScopeSample {
  base::Date first, last;
  std::vector<std::string> stakes;
  std::string villain;
};

inline ScopeSample sample_scope_values(database::Connection& conn, const std::string& table,
                                       const std::string& hero) {
  ScopeSample sample;
  database::Statement days = conn.prepare(
      "SELECT MIN(played_at), MAX(played_at) FROM " + table +
      " WHERE typeof(played_at) = 'text' AND played_at GLOB '[0-9]*-[0-9]*-[0-9]*T*' AND "
      "substr(played_at, 9, 2) <> '00'");
  days.step();
  sample.first = base::parse_date(days.column_text(0).substr(0, 10)).value();
  sample.last = base::parse_date(days.column_text(1).substr(0, 10)).value();
  database::Statement stakes = conn.prepare("SELECT DISTINCT stakes_label FROM " + table +
                                            " WHERE typeof(stakes_label) = 'text'");
  while (stakes.step()) sample.stakes.push_back(stakes.column_text(0));
  database::Statement villain =
      conn.prepare("SELECT player_name FROM " + table +
                   " WHERE player_name <> ? GROUP BY player_name ORDER BY COUNT(*) DESC LIMIT 1");
  villain.bind(1, hero);
  villain.step();
  sample.villain = villain.column_text(0);
  return sample;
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

/// The population summary is current and answers a few scopes (every player, the pool, periods
/// split at the middle day of the rows) as one filled afresh from the stored rows answers them
/// (the check fills it afresh, which leaves it as it should be). Rows it cannot keep exactly (a
/// count past the whole numbers) leave it not kept, and then a fill from scratch cannot keep it
/// either.
inline void expect_population_matches_a_refill(database::Connection& conn) {
  namespace db = database;
  if (!db::detail::population_summary_current(conn)) {
    db::detail::prepare_population_summary(conn, {});
    EXPECT_FALSE(db::detail::population_summary_current(conn))
        << "the population summary was given up on rows a fill keeps";
    return;
  }
  std::vector<db::Scope> scopes = {db::Scope::anyone(), db::Scope::pool_of("DemoHero"),
                                   db::Scope::pool_of("DemoHero").of_type("cash")};
  {
    db::Statement st = conn.prepare(
        "SELECT MIN(substr(played_at, 1, 10)), MAX(substr(played_at, 1, 10)) FROM "
        "hand_player_stats WHERE typeof(played_at) = 'text' AND played_at GLOB "
        "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*'");
    st.step();
    const auto first = st.is_null(0) ? std::nullopt : base::parse_date(st.column_text(0));
    const auto last = st.is_null(1) ? std::nullopt : base::parse_date(st.column_text(1));
    if (first && last) {
      const base::Date mid = base::add_days(
          *first, (base::days_from_civil(*last) - base::days_from_civil(*first)) / 2);
      for (const auto& [a, b] : {std::pair{*first, *last}, std::pair{*first, mid},
                                 std::pair{base::add_days(mid, 1), *last}, std::pair{mid, mid}})
        scopes.push_back(db::Scope::pool_of("DemoHero").during(a, b));
    }
  }
  std::vector<std::optional<std::map<std::string, core::analysis::PopulationRow>>> kept;
  for (const db::Scope& s : scopes) kept.push_back(db::detail::summary_population_rows(conn, s));
  {
    db::Transaction tx(conn, db::Transaction::Mode::immediate);
    db::detail::fill_population_summary(conn);
    tx.commit();
  }
  for (size_t i = 0; i < scopes.size(); ++i) {
    SCOPED_TRACE("population scope " + std::to_string(i));
    // A sum the read cannot give exactly (a count past the whole numbers) is no answer, kept
    // up or filled afresh alike; the plain query answers then.
    EXPECT_EQ(kept[i], db::detail::summary_population_rows(conn, scopes[i]));
  }
}

/// The summary is current and holds what one filled afresh from the stored rows holds (the
/// check refills it, which leaves it as it should be); the population summary too.
inline void expect_summary_matches_a_refill(database::Connection& conn) {
  expect_population_matches_a_refill(conn);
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
