// A stored cell that does not decode costs its hand, never the profile: the loaders leave the
// hand out and say which and why, the rebuild completes without it, and the health check names it.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <string>
#include <vector>

#include "core/parsers/demo_hands.h"
#include "database/database_fixture.h"
#include "database/hand_import.h"
#include "database/hand_loader.h"
#include "database/health_check.h"
#include "database/poker_database.h"
#include "database/stored_rows.h"

namespace quillrake::database {
namespace {

constexpr int HANDS = 40;
constexpr const char* DAMAGED = "demo-5";

struct DamageCase {
  const char* name;
  // Run on the database with the damaged hand's id as its one parameter.
  const char* damage_sql;
  const char* message;
};
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class DamagedCellTest : public test::DatabaseTest<::testing::TestWithParam<DamageCase>> {
 protected:
  DamagedCellTest() {
    for (const auto& h : core::parsers::generate_demo_hands(HANDS, 4)) ids_.push_back(h.hand_id);
    import_demo(HANDS, 4);
  }

  void damage() {
    db_.conn.execute(GetParam().damage_sql, std::string(DAMAGED));
    db_.conn.commit();
  }

  // The stats rows of every hand but the damaged one.
  std::vector<std::string> other_stats() {
    std::vector<std::string> out;
    for (const auto& row : test::stored_rows(db_.conn, "hand_player_stats"))
      if (row.find(std::string("hand_id=T") + DAMAGED + "|") == std::string::npos)
        out.push_back(row);
    return out;
  }

  long long count(const std::string& sql) {
    Statement st = db_.conn.prepare(sql);
    st.bind(1, std::string(DAMAGED));
    st.step();
    return st.column_int64(0);
  }

  const ImportOptions options_ = test::demo_import_options();
  std::vector<std::string> ids_;
};

TEST_P(DamagedCellTest, CostsOneHandNeverTheDatabase) {
  const auto others_before = other_stats();
  ASSERT_FALSE(others_before.empty());
  damage();
  const LoadProblems expected = {{DAMAGED, GetParam().message}};

  // The single loader: no hand, and the problem says which and why.
  LoadProblems problems;
  EXPECT_FALSE(load_hand(db_.conn, DAMAGED, &problems));
  EXPECT_EQ(problems, expected);
  EXPECT_TRUE(load_hand(db_.conn, "demo-6"));

  // The bulk load (what the hand lists read) leaves the hand out, so a list shows its
  // "hand data unavailable" row, and keeps every other.
  problems.clear();
  const auto loaded = load_hands_bulk(db_.conn, ids_, &problems);
  EXPECT_EQ(loaded.size(), static_cast<size_t>(HANDS - 1));
  EXPECT_EQ(loaded.count(DAMAGED), 0u);
  EXPECT_EQ(problems, expected);
  EXPECT_EQ(find_undecodable_hands(db_.conn), expected);

  // Before a rebuild the hand still has its stats: only the damage is an issue.
  HealthReport before = check_database_health(db_);
  EXPECT_EQ(before.undecodable_hands, 1);
  EXPECT_EQ(before.issues, std::vector<std::string>{
                               "1 hand(s) have damaged stored data and are left out of hand lists "
                               "and stats."});

  // The rebuild completes without the hand, reports it, and the others keep their rows.
  const RebuildOutcome rebuilt = rebuild_hand_player_stats(db_, options_);
  EXPECT_EQ(rebuilt.status, RebuildStatus::rebuilt);
  EXPECT_EQ(rebuilt.rebuilt, HANDS - 1);
  EXPECT_EQ(rebuilt.problems, expected);
  EXPECT_FALSE(db_.rebuild_in_progress());
  EXPECT_EQ(db_.decision_nodes_status(), "complete");
  EXPECT_EQ(other_stats(), others_before);
  EXPECT_EQ(count("SELECT COUNT(*) FROM hand_player_stats WHERE hand_id = ?"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM hands WHERE hand_id = ?"), 1);  // never deleted

  // A later rebuild succeeds the same way, and the health check does not send the player to a
  // rebuild that cannot help: one line names the damage.
  EXPECT_EQ(rebuild_hand_player_stats(db_, options_).rebuilt, HANDS - 1);
  HealthReport after = check_database_health(db_);
  EXPECT_FALSE(after.ok);
  EXPECT_EQ(after.hands_missing_stats, 1);
  EXPECT_EQ(after.undecodable_hands, 1);
  EXPECT_EQ(after.issues, before.issues);

  // New hands still import beside it.
  auto more = core::parsers::generate_demo_hands(3, 9);
  for (auto& h : more) h.hand_id = "new-" + h.hand_id;
  EXPECT_EQ(import_hands_with_outcome(db_, more, options_).inserted, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, DamagedCellTest,
    ::testing::Values(
        DamageCase{"board_not_json", "UPDATE hands SET board = 'A♠ K♦' WHERE hand_id = ?",
                   "stored board cannot be read: not a JSON list of card texts"},
        DamageCase{"board_an_object", "UPDATE hands SET board = '{\"a\": 1}' WHERE hand_id = ?",
                   "stored board cannot be read: not a JSON list of card texts"},
        DamageCase{"board_of_numbers", "UPDATE hands SET board = '[1, 2, 3]' WHERE hand_id = ?",
                   "stored board cannot be read: not a JSON list of card texts"},
        DamageCase{"time_not_a_time",
                   "UPDATE hands SET played_at = '2024-13-45T99:00:00' WHERE hand_id = ?",
                   "stored time cannot be read: '2024-13-45T99:00:00'"},
        DamageCase{"hole_cards_cut_short",
                   "UPDATE hand_players SET hole_cards = '[\"A' WHERE hand_id = ? AND "
                   "player_name = 'DemoHero'",
                   "stored hole cards of DemoHero cannot be read: not a JSON list of card "
                   "texts"}),
    [](const ::testing::TestParamInfo<DamageCase>& param) {
      return std::string(param.param.name);
    });

}  // namespace
}  // namespace quillrake::database
