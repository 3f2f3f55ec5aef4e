/*
 * Checks the per-player stats rows derived from a hand: their column order against the database
 * schema, and the values they hold for a few small hands. Each hand test builds a hand, sets
 * source, session or rake fields on it afterwards, and passes it to build_player_stat_rows. Cells
 * are then looked up by column name through STATS_COLS, so these lookups are only as right as the
 * order that the schema test checks.
 */
#include "database/stats_rows.h"

#include <gtest/gtest.h>

#include "analysis/hand_builder.h"
#include "database/poker_database.h"
#include "database/sqlite.h"

namespace quillrake::database {
namespace {

using test::HandBuilder;

size_t col(std::string_view name) {
  for (size_t i = 0; i < STATS_COLS.size(); ++i)
    if (STATS_COLS[i] == name) return i;
  ADD_FAILURE() << "no column " << name;
  return 0;
}

const SqlValue& cell(const SqlRow& row, std::string_view name) { return row.at(col(name)); }
bool is_null(const SqlRow& row, std::string_view name) {
  return std::holds_alternative<std::monostate>(cell(row, name));
}

TEST(StatsRows, ColumnsMatchTheSchemaOrder) {
  Connection conn(":memory:");
  conn.exec_script(schema_sql());
  Statement st = conn.prepare("SELECT name FROM pragma_table_info('hand_player_stats')");
  size_t i = 0;
  while (st.step()) {
    // Must stop the test here, since the next line would index past the end if the table had more
    // columns than STATS_COLS.
    ASSERT_LT(i, STATS_COLS.size());
    EXPECT_EQ(st.column_text(0), STATS_COLS[i]) << i;
    ++i;
  }
  // Catches the opposite case, a table with fewer columns than STATS_COLS, which the loop alone
  // would pass.
  EXPECT_EQ(i, STATS_COLS.size());
  // The fact columns must form the tail of STATS_COLS, in the same order.
  for (size_t f = 0; f < FACT_COLS.size(); ++f)
    EXPECT_EQ(FACT_COLS[f].first, STATS_COLS[STATS_COLS.size() - FACT_COLS.size() + f]);
}

TEST(StatsRows, HeroOnlySitesKeepTheHeroRow) {
  auto hand = HandBuilder()
                  .table({"BTN", "SB", "BB", "UTG", "MP", "Hero"})
                  .post_blinds("SB", "BB")
                  .fold("UTG")
                  .fold("MP")
                  .raise("Hero", 3)
                  .fold("BTN")
                  .fold("SB")
                  .fold("BB")
                  .uncalled("Hero", 2)
                  .win("Hero", 2.5)
                  .build();
  hand.source = "ggpoker";
  auto rows = build_player_stat_rows(hand, 10);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(std::get<std::string>(cell(rows[0], "player_name")), "Hero");
  auto named = build_player_stat_rows(hand, 10, std::string("me"));
  EXPECT_TRUE(named.empty());  // no seat carries the given hero's name
  // The same hand under another source gives all six seats, so the single row above came from the
  // source.
  hand.source = "pokerstars";
  EXPECT_EQ(build_player_stat_rows(hand, 10).size(), 6u);
}

TEST(StatsRows, TournamentRowsCarryNoMoney) {
  auto hand = HandBuilder()
                  .table({"BTN", "SB", "BB"})
                  .post_blinds("SB", "BB")
                  .fold("BTN")
                  .fold("SB")
                  .win("BB", 1.5)
                  .build();
  hand.session_type = "tournament";
  hand.tournament_id = "T77";
  // A rake is set so that the null checked below comes from the session type, not from a missing
  // value.
  hand.rake = 0.1;
  for (const auto& row : build_player_stat_rows(hand, 10)) {
    for (auto name : {"profit", "ev", "rake", "stakes_label"})
      EXPECT_TRUE(is_null(row, name)) << name;
    EXPECT_EQ(std::get<std::string>(cell(row, "tournament_id")), "T77");
  }
}

TEST(StatsRows, RakeIsSharedByFlopSeersAndWalkClosesTheBigBlindsOpportunity) {
  auto hand = HandBuilder()
                  .table({"BTN", "SB", "BB", "UTG"})
                  .post_blinds("SB", "BB")
                  .fold("UTG")
                  .call("BTN", 1)
                  .call("SB", 0.5)
                  .check("BB")
                  .flop({"A♠", "7♦", "2♣"})
                  .check("SB")
                  .check("BB")
                  .check("BTN")
                  .win("BB", 2.25)
                  .build();
  // Three players put in 1 each, and 3 less this rake leaves the 2.25 won.
  hand.rake = 0.75;
  auto rows = build_player_stat_rows(hand, 10);
  ASSERT_EQ(rows.size(), 4u);
  for (const auto& row : rows) {
    std::string name = std::get<std::string>(cell(row, "player_name"));
    double rake = std::get<double>(cell(row, "rake"));
    // BTN, SB and BB saw the flop, so each carries 0.75 / 3 = 0.25; UTG folded before it and gets
    // 0, not null.
    EXPECT_DOUBLE_EQ(rake, name == "UTG" ? 0.0 : 0.25) << name;
  }
  hand.rake.reset();
  for (const auto& row : build_player_stat_rows(hand, 10)) EXPECT_TRUE(is_null(row, "rake"));

  auto walk = HandBuilder()
                  .table({"BTN", "SB", "BB"})
                  .post_blinds("SB", "BB")
                  .fold("BTN")
                  .fold("SB")
                  .win("BB", 1.5)
                  .build();
  for (const auto& row : build_player_stat_rows(walk, 10)) {
    std::string name = std::get<std::string>(cell(row, "player_name"));
    // Everyone folds to the big blind, who never gets to act and so has no opportunity.
    EXPECT_EQ(std::get<std::int64_t>(cell(row, "vpip_pfr_opp")), name == "BB" ? 0 : 1) << name;
    EXPECT_TRUE(is_null(row, "flop_is_ip"));
    EXPECT_TRUE(is_null(row, "flop_players"));
    // Without a flop the line is an empty string, while the other flop columns here are null.
    EXPECT_EQ(std::get<std::string>(cell(row, "flop_line")), "");
  }
}

}  // namespace
}  // namespace quillrake::database
