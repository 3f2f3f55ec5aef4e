/*
 * Checks what a demo profile is made of: its settings text, the removal of an older database, the
 * imported hands and the money shown for them. regenerate_demo_data() fills a folder under the
 * test's own home, and the tests then read the files back, opening the database read-only. The
 * money test runs the generator a second time with the same count and matches hands by id, so it
 * relies on equal counts giving equal hands.
 */
#include "ui/app/demo_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/money.h"
#include "config/data_home.h"
#include "config/profiles.h"
#include "core/analysis/chip_accounting.h"
#include "core/display/hand_list_rows.h"
#include "database/hand_import.h"
#include "database/hand_loader.h"
#include "database/sqlite.h"
#include "test_paths.h"

namespace quillrake::ui::app {
namespace {

namespace fs = std::filesystem;

using DemoDataTest = test::DataHomeTest;

TEST_F(DemoDataTest, SettingsHoldExactlyTheDemoIdentity) {
  // Compared character by character, including key order and the lack of a final newline. The
  // pound sign is expected as a six-character JSON escape, not as a raw byte sequence.
  EXPECT_EQ(demo_settings_text(),
            "{\n"
            "  \"hero_aliases\": [],\n"
            "  \"hero_name\": \"DemoHero\",\n"
            "  \"currency_symbol\": \"\\u00a3\",\n"
            "  \"position_table_stat_ids\": null,\n"
            "  \"overall_stat_ids\": null,\n"
            "  \"trend_stat_ids\": null,\n"
            "  \"trend_interval_days\": 14,\n"
            "  \"hand_history_dirs\": []\n"
            "}");
}

TEST_F(DemoDataTest, TheDatabaseGoesWithItsLogAndSharedMemoryFiles) {
  const fs::path dir = home() / "demo";
  fs::create_directories(dir);
  // SQLite keeps its write-ahead log and shared memory in these side files; a log left behind
  // could be replayed into a new database of the same name.
  for (const char* name : {"qv_poker.db", "qv_poker.db-wal", "qv_poker.db-shm"}) {
    std::ofstream(dir / name) << "left from an older demo";
  }
  // Stop right after the deletions: the settings file cannot be written.
  fs::create_directories(dir / "settings.json.tmp" / "blocked");
  // The failure has to come before a new database is made, or the files looked for below could be
  // fresh ones. The blocking folder has content, so a plain remove cannot clear it away.
  EXPECT_ANY_THROW(regenerate_demo_data(dir, 10));
  for (const char* name : {"qv_poker.db", "qv_poker.db-wal", "qv_poker.db-shm"}) {
    EXPECT_FALSE(fs::exists(dir / name)) << name;
  }
}

TEST_F(DemoDataTest, WritesTheHandsWithTheDemoHero) {
  const fs::path dir = home() / "demo";
  regenerate_demo_data(dir, 40);
  EXPECT_EQ(quillrake::test::read_file(dir / "settings.json"), demo_settings_text());
  database::Connection::Options options;
  options.read_only = true;
  database::Connection conn((dir / "qv_poker.db").string(), options);
  database::Statement hands = conn.prepare("SELECT COUNT(*) FROM hands");
  hands.step();
  EXPECT_EQ(hands.column_int64(0), 40);
  // Knowing the hero, the import keeps every decision of the hero's and, of the opponents',
  // only those some leak family reads.
  const std::string unread = " AND NOT (" + database::family_keep_condition() + ")";
  // Counts the hero's decisions that the keep condition alone would have dropped. Finding some
  // shows that the hero's are kept regardless, while the zero for the others shows that the
  // condition was applied to them.
  database::Statement hero =
      conn.prepare("SELECT COUNT(*) FROM decision_nodes WHERE player_name = 'DemoHero'" + unread);
  hero.step();
  EXPECT_GT(hero.column_int64(0), 0);
  database::Statement others =
      conn.prepare("SELECT COUNT(*) FROM decision_nodes WHERE player_name <> 'DemoHero'" + unread);
  others.step();
  EXPECT_EQ(others.column_int64(0), 0);
}

// The generator prices its hands in pounds, as the profile's currency says: stored as dollars
// like any imported hand, every one reads back in both money columns of the hand list as the
// pounds it was generated with, the same figures a Demo profile always showed under My C Won.
TEST_F(DemoDataTest, BothWonColumnsShowTheGeneratedPoundsOfEveryHand) {
  constexpr int HANDS = 60;
  const fs::path dir = home() / "demo";
  regenerate_demo_data(dir, HANDS);
  std::map<std::string, models::Hand> generated;
  // Keyed by hand id so that each stored row can be paired with the hand it came from, whatever
  // the order.
  for (models::Hand& h : core::parsers::generate_demo_hands(HANDS)) generated[h.hand_id] = h;

  database::Connection::Options options;
  options.read_only = true;
  database::Connection conn((dir / "qv_poker.db").string(), options);
  database::Statement st = conn.prepare(
      "SELECT hand_id, played_at, stakes_label, profit, ev FROM hand_player_stats "
      "WHERE player_name = 'DemoHero' ORDER BY hand_id");
  std::vector<models::HandListRow> rows;
  std::vector<std::string> ids;
  while (st.step()) {
    // Filled by position, so the order of the selected columns must follow the order of the row's
    // fields.
    rows.push_back({st.column_text(0), st.column_text(1), st.column_opt_text(2),
                    st.column_opt_double(3), st.column_opt_double(4)});
    ids.push_back(rows.back().hand_id);
  }
  ASSERT_EQ(rows.size(), static_cast<size_t>(HANDS));
  const std::map<std::string, models::Hand> stored = database::load_hands_bulk(conn, ids);
  for (const models::HandListRow& row : rows) {
    // at() throws on an unknown id, so a hand stored under a different id fails the test instead
    // of being compared with an empty one.
    const models::Hand& made = generated.at(row.hand_id);
    const core::display::HandListCells cells =
        core::display::build_row(&stored.at(row.hand_id), row, "DemoHero", "£");
    // The expected text comes from the freshly generated hand, not the stored one, so an error in
    // converting to dollars or back shows up as a mismatch.
    const std::string pounds = base::money_text(
        "£", core::analysis::compute_profit(made, "DemoHero"), {.with_plus = true});
    EXPECT_EQ(cells.texts.at(3), pounds) << row.hand_id;
    EXPECT_EQ(cells.texts.at(4), pounds) << row.hand_id;
    // Cell 18 is checked against the total pot, which must be set on each generated hand since it
    // is dereferenced here.
    EXPECT_EQ(cells.texts.at(18), base::money_text("£", *made.total_pot)) << row.hand_id;
  }
}

TEST_F(DemoDataTest, FindsTheProfileNamedDemo) {
  EXPECT_EQ(find_demo_profile(), std::nullopt);
  // A name that only begins with "Demo" must not match. Once the exact name exists, the result is
  // the profile's id rather than its name.
  config::create_profile("Demonstration");
  EXPECT_EQ(find_demo_profile(), std::nullopt);
  const std::string id = config::create_profile("Demo");
  EXPECT_EQ(find_demo_profile(), id);
}

}  // namespace
}  // namespace quillrake::ui::app
