// What the import stores does not depend on where the file came from or the machine it runs on:
// a database made by an older version (its later columns added at the end of each table) and the
// C library's locale leave every stored value in its own column with the same bytes.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/comma_locale.h"
#include "core/parsers/demo_hands.h"
#include "core/parsers/hand_history_scanner.h"
#include "database/database_fixture.h"
#include "database/hand_import.h"
#include "database/poker_database.h"
#include "database/stats_rows.h"
#include "database/stored_rows.h"
#include "support/test_paths.h"

namespace quillrake::database {
namespace {

using test::IMPORTED_TABLES;
using test::stored_rows;

// Columns that the migrations add, per table: an older file lacks them.
const std::set<std::string> ADDED_STATS_COLUMNS = [] {
  std::set<std::string> out = {"vpip_pfr_opp",
                               "source",
                               "limp_opp",
                               "limp",
                               "limp_call_opp",
                               "limp_call",
                               "faced_3bet_as_raiser_opp",
                               "folded_to_3bet_as_raiser",
                               "rake",
                               "session_type",
                               "tournament_id",
                               "faced_probe_turn_bet",
                               "faced_probe_turn_pot_before",
                               "faced_probe_river_bet",
                               "faced_probe_river_pot_before"};
  for (const char* street : {"flop", "turn", "river"}) {
    for (const char* column :
         {"faced_cbet_bet", "faced_cbet_pot_before", "faced_xr_bet", "faced_xr_pot_before",
          "faced_float_bet", "faced_float_pot_before", "is_ip"}) {
      out.insert(std::string(street) + "_" + column);
    }
  }
  for (const auto& [name, type] : FACT_COLS) out.insert(std::string(name));
  return out;
}();

const std::set<std::string> ADDED_HAND_COLUMNS = {"session_type", "tournament_id", "buy_in", "fee"};

// The CREATE TABLE of `table` as a new file declares it, without the `dropped` columns.
std::string older_table(Connection& fresh, const std::string& table,
                        const std::set<std::string>& dropped) {
  Statement st =
      fresh.prepare("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)");
  st.bind(1, table);
  std::string columns;
  std::vector<std::pair<long long, std::string>> key;
  while (st.step()) {
    const std::string name = st.column_text(0);
    if (dropped.count(name)) continue;
    if (!columns.empty()) columns += ", ";
    columns += "\"" + name + "\" " + st.column_text(1);
    if (st.column_int(2)) columns += " NOT NULL";
    if (auto d = st.column_opt_text(3)) columns += " DEFAULT " + *d;
    if (st.column_int64(4) > 0) key.emplace_back(st.column_int64(4), name);
  }
  std::sort(key.begin(), key.end());
  std::string pk;
  for (const auto& [order, name] : key) pk += (pk.empty() ? "" : ", ") + name;
  return "CREATE TABLE " + table + " (" + columns + ", PRIMARY KEY (" + pk + "))";
}

std::vector<std::string> column_order(Connection& conn, const std::string& table) {
  std::vector<std::string> names;
  Statement st = conn.prepare("SELECT name FROM pragma_table_info(?) ORDER BY cid");
  st.bind(1, table);
  while (st.step()) names.push_back(st.column_text(0));
  return names;
}

class StoredLayoutTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const {
    return (std::filesystem::path(dir_.path().toStdString()) / name).string();
  }

  // An import as the callers make it: the demo hands with their hero, then our parser fixtures
  // of every site.
  static void import_sample(PokerDatabase& db) {
    test::import_demo_hands(db, 160);
    const auto fixtures =
        core::parsers::parse_selected_files({(quillrake::test::data_dir() / "hands").string()});
    ASSERT_FALSE(fixtures.hands.empty());
    ImportOptions no_hero;
    no_hero.ev_iterations = 20;
    import_hands_with_outcome(db, fixtures.hands, no_hero);
  }

  static void expect_same_rows(Connection& got, Connection& expected) {
    for (const char* table : IMPORTED_TABLES) {
      SCOPED_TRACE(table);
      const auto want = stored_rows(expected, table);
      EXPECT_FALSE(want.empty());
      EXPECT_EQ(stored_rows(got, table), want);
    }
  }

  QTemporaryDir dir_;
};

TEST_F(StoredLayoutTest, AMigratedFileStoresEveryValueInItsOwnColumnAndARebuildRepairsIt) {
  PokerDatabase fresh(path("fresh.db"));
  {
    // A file as an older version left it: the later columns are missing.
    Connection older(path("older.db"));
    older.exec_script(older_table(fresh.conn, "hands", ADDED_HAND_COLUMNS));
    older.exec_script(older_table(fresh.conn, "hand_player_stats", ADDED_STATS_COLUMNS));
    older.exec_script(
        older_table(fresh.conn, "preflop_matchup_lines", {"hole_card1", "hole_card2"}));
    older.commit();
  }
  PokerDatabase migrated(path("older.db"));
  // The migrations put the added columns at the end: another order than a new file's.
  const auto stats_order = column_order(migrated.conn, "hand_player_stats");
  ASSERT_EQ(stats_order.size(), STATS_COLS.size());
  EXPECT_FALSE(std::equal(stats_order.begin(), stats_order.end(), STATS_COLS.begin()));

  import_sample(fresh);
  import_sample(migrated);
  expect_same_rows(migrated.conn, fresh.conn);
  {
    // The hero's row of a known hand, read by name, holds what its names say.
    Statement st = migrated.conn.prepare(
        "SELECT typeof(vpip_pfr_opp), session_type, source FROM hand_player_stats "
        "WHERE player_name = ? ORDER BY hand_id LIMIT 1");
    st.bind(1, std::string(core::parsers::DEMO_HERO));
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.column_text(0), "integer");
    EXPECT_EQ(st.column_text(1), "cash");
    EXPECT_EQ(st.column_text(2), "demo");
  }

  // The fault of earlier versions: the stats values written by position.
  {
    std::vector<HandRowSet> sets;
    for (const auto& h : core::parsers::generate_demo_hands(160, 11))
      sets.push_back(build_hand_data(h, 20, std::string(core::parsers::DEMO_HERO)));
    std::string sql = "INSERT OR REPLACE INTO hand_player_stats VALUES (";
    for (size_t i = 0; i < STATS_COLS.size(); ++i) sql += i ? ", ?" : "?";
    Statement st = migrated.conn.prepare(sql + ")");
    for (const auto& set : sets) {
      for (const auto& row : set.stats) {
        for (size_t i = 0; i < row.size(); ++i) bind_value(st, static_cast<int>(i + 1), row[i]);
        st.run();
        st.reset();
      }
    }
    migrated.conn.commit();
  }
  ASSERT_NE(stored_rows(migrated.conn, "hand_player_stats"),
            stored_rows(fresh.conn, "hand_player_stats"));

  ImportOptions options;
  options.ev_iterations = 20;
  options.hero = std::string(core::parsers::DEMO_HERO);
  const long long hands = fresh.hand_count();
  EXPECT_EQ(rebuild_hand_player_stats(migrated, options).rebuilt, hands);
  EXPECT_EQ(rebuild_hand_player_stats(fresh, options).rebuilt, hands);
  expect_same_rows(migrated.conn, fresh.conn);
}

TEST_F(StoredLayoutTest, AnImportUnderADecimalCommaLocaleStoresTheSameBytes) {
  PokerDatabase plain(path("c.db"));
  PokerDatabase comma(path("comma.db"));
  {
    const quillrake::test::CLocale c;
    import_sample(plain);
  }
  {
    const quillrake::test::CommaLocale german;
    ASSERT_TRUE(german.active()) << "the de_DE.UTF-8 locale is not installed";
    import_sample(comma);
  }
  expect_same_rows(comma.conn, plain.conn);
}

}  // namespace
}  // namespace quillrake::database
