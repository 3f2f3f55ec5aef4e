/*
 * Checks the queries that turn a figure on screen into the list of hands behind it. One fixture
 * fills stats rows for the player "P", and the tests ask for them by stat, position, postflop
 * chance, leak or session; the other fills preflop matchup lines and asks by pair of seats or by
 * listed hand ids. A Scope carries the player and narrows by period, stake, site, game type and
 * position. The rows are chosen so that a condition that is dropped or too wide changes the ids
 * that come back.
 */
#include "database/drilldown_queries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "database/query_fixture.h"

namespace quillrake::database {
namespace {

using test::flag;
using test::ids_of;
using test::null;
using test::num;
using test::text;

const base::Date JAN1{2024, 1, 1};
const base::Date JAN2{2024, 1, 2};

// For the tests where order is not the point. Only the result is sorted, so the expected ids must
// be written in ascending order; the session and matchup tests compare unsorted ids because there
// the order counts.
std::vector<std::string> sorted(std::vector<std::string> ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

class DrilldownTest : public test::QueryFixture {
 protected:
  DrilldownTest() {
    // The player "P" over two days, two stakes, two sites and both game types.
    stats_row("h1", "P", "2024-01-01T10:00:00",
              {{"position", text("SB")},
               {"vpip", flag(1)},
               {"vpip_pfr_opp", flag(1)},
               {"stakes_label", text("$0.5/$1")},
               {"source", text("ipoker")},
               {"profit", num(2.5)},
               {"ev", num(1.5)},
               {"pf_role", text("opener")}});
    // "BTN/SB" is the heads-up button, which also posts the small blind. A scope at SB must list
    // this hand and a scope at BTN must not.
    stats_row("h2", "P", "2024-01-01T11:00:00",
              {{"position", text("BTN/SB")},
               {"vpip", flag(1)},
               {"vpip_pfr_opp", flag(1)},
               {"stakes_label", text("$0.5/$1")},
               {"source", text("ipoker")},
               {"pf_role", text("caller")}});
    // The last second of January 2: a period ending that day must still hold it, so comparing with
    // the bare end date would lose this hand.
    stats_row("h3", "P", "2024-01-02T23:59:59",
              {{"position", text("BTN")},
               {"vpip", flag(1)},
               {"vpip_pfr_opp", flag(1)},
               {"stakes_label", text("$1/$2")},
               {"source", text("ggpoker")},
               {"pf_role", text("opener")}});
    // One second after h3 and the first moment outside a period ending January 2. The player could
    // have put money in and did not, which makes it the one hand of "vpip_tight".
    stats_row("h4", "P", "2024-01-03T00:00:00",
              {{"position", text("SB")},
               {"vpip", flag(0)},
               {"vpip_pfr_opp", flag(1)},
               {"stakes_label", text("$0.5/$1")},
               {"source", text("ipoker")}});
    // No VPIP chance at all, so it belongs neither to the stat nor to the tight leak. It is also
    // P's one tournament hand, which a cash scope has to drop.
    stats_row("h5", "P", "2024-01-02T09:00:00",
              {{"position", text("BB")},
               {"vpip", flag(0)},
               {"vpip_pfr_opp", flag(0)},
               {"session_type", text("tournament")}});
    // Another player's rows never leak into P's lists.
    stats_row("h1", "Q", "2024-01-01T10:00:00", {{"position", text("BTN")}, {"vpip", flag(1)}});
  }
};

// An empty optional leaves its part of the scope open. The cases fill the fields by position, so a
// new field in the middle shifts the values of every case below.
struct StatCase {
  std::string name;
  std::string stat_id;
  std::optional<std::string> position;
  std::optional<base::Date> d_from;
  std::optional<base::Date> d_to;
  std::optional<std::string> stake;
  std::optional<std::string> site;
  std::optional<std::string> session_type;
  std::vector<std::string> expected;
};

// GoogleTest finds this by argument lookup and shows the case name in a failure instead of the raw
// bytes of the struct.
void PrintTo(const StatCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the fixture's own.
class StatDrilldownTest : public DrilldownTest, public ::testing::WithParamInterface<StatCase> {};

TEST_P(StatDrilldownTest, ListsTheHandsWhereThePlayerMadeTheStat) {
  const StatCase& c = GetParam();
  auto rows = hands_for_stat_query(db_,
                                   Scope::of("P")
                                       .during(c.d_from, c.d_to)
                                       .at_stake(c.stake)
                                       .on_site(c.site)
                                       .of_type(c.session_type)
                                       .at_position(c.position),
                                   c.stat_id);
  EXPECT_EQ(sorted(ids_of(rows)), c.expected);
}

// With only a first day of January 2 the list still has h1 and h2 from January 1: a period needs
// both ends. Empty texts count like absent ones. The tournament case is empty because h5 has vpip
// 0, and an unknown stat id gives an empty list, not an error.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatDrilldownTest,
    ::testing::Values(
        StatCase{"no_scope", "vpip", {}, {}, {}, {}, {}, {}, {"h1", "h2", "h3"}},
        StatCase{"sb_includes_heads_up_button", "vpip", "SB", {}, {}, {}, {}, {}, {"h1", "h2"}},
        StatCase{"btn_excludes_heads_up_button", "vpip", "BTN", {}, {}, {}, {}, {}, {"h3"}},
        StatCase{"both_days_included", "vpip", {}, JAN1, JAN2, {}, {}, {}, {"h1", "h2", "h3"}},
        StatCase{"one_day", "vpip", {}, JAN2, JAN2, {}, {}, {}, {"h3"}},
        StatCase{"only_d_from_is_no_period", "vpip", {}, JAN2, {}, {}, {}, {}, {"h1", "h2", "h3"}},
        StatCase{"stake", "vpip", {}, {}, {}, "$1/$2", {}, {}, {"h3"}},
        StatCase{"site", "vpip", {}, {}, {}, {}, "ipoker", {}, {"h1", "h2"}},
        StatCase{"empty_texts_are_absent", "vpip", "", {}, {}, "", "", "", {"h1", "h2", "h3"}},
        StatCase{"game_type", "vpip", {}, {}, {}, {}, {}, "tournament", {}},
        StatCase{"unknown_stat", "vpip_pct", {}, {}, {}, {}, {}, {}, {}}),
    [](const auto& p) { return p.param.name; });

// The hand filter adds to the scope instead of replacing it: SB with VPIP gives h1 and h2, and the
// opener role then leaves h1. Its profit of 2.5 and EV of 1.5 differ, so swapped columns would
// show.
TEST_F(DrilldownTest, StatListCarriesTheFiveColumnsAndAppliesTheHandFilter) {
  HandFilterSpec only_openers = {{"role", {"opener"}}};
  auto rows = hands_for_stat_query(db_, Scope::of("P").at_position("SB"), "vpip", only_openers);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (models::HandListRow{"h1", "2024-01-01T10:00:00", "$0.5/$1", 2.5, 1.5}));

  auto all = hands_for_position_query(db_, Scope::of("P"), only_openers);
  EXPECT_EQ(sorted(ids_of(all)), (std::vector<std::string>{"h1", "h3"}));
}

TEST_F(DrilldownTest, PositionListWithoutPositionListsEveryHandInScope) {
  EXPECT_EQ(sorted(ids_of(hands_for_position_query(db_, Scope::of("P")))),
            (std::vector<std::string>{"h1", "h2", "h3", "h4", "h5"}));
  EXPECT_EQ(sorted(ids_of(hands_for_position_query(db_, Scope::of("P").at_position("SB")))),
            (std::vector<std::string>{"h1", "h2", "h4"}));
  // h4 falls out by the period and h5 by the game type, so both conditions must hold together.
  EXPECT_EQ(sorted(ids_of(
                hands_for_position_query(db_, Scope::of("P").during(JAN1, JAN2).of_type("cash")))),
            (std::vector<std::string>{"h1", "h2", "h3"}));
}

// p1 folded and p2 did not, yet both faced the probe and are listed; p3 never faced one. "vpip" is
// a stat but no postflop chance, so it gives an empty list.
TEST_F(DrilldownTest, PostflopChanceListsEveryFacedSpotWhateverThePlayerDid) {
  stats_row("p1", "V", "2024-01-01T10:00:00",
            {{"faced_probe_turn_opp", flag(1)}, {"folded_to_probe_turn", flag(1)}});
  stats_row("p2", "V", "2024-01-01T11:00:00",
            {{"faced_probe_turn_opp", flag(1)}, {"folded_to_probe_turn", flag(0)}});
  stats_row("p3", "V", "2024-01-01T12:00:00", {{"faced_probe_turn_opp", flag(0)}});
  EXPECT_EQ(sorted(ids_of(hands_for_postflop_chance_query(db_, Scope::of("V"), "turn_fold_probe"))),
            (std::vector<std::string>{"p1", "p2"}));
  EXPECT_TRUE(hands_for_postflop_chance_query(db_, Scope::of("V"), "vpip").empty());
  EXPECT_TRUE(
      hands_for_postflop_chance_query(db_, Scope::of("V").during(JAN2, JAN2), "turn_fold_probe")
          .empty());
}

TEST_F(DrilldownTest, LeakListsUseTheLeaksOwnCondition) {
  // A tight VPIP is shown by the hands that could have been played and were not.
  EXPECT_EQ(ids_of(hands_for_leak_query(db_, Scope::of("P"), "vpip_tight")),
            (std::vector<std::string>{"h4"}));
  EXPECT_EQ(
      sorted(ids_of(hands_for_leak_query(db_, Scope::of("P").during(JAN1, JAN1), "vpip_loose"))),
      (std::vector<std::string>{"h1", "h2"}));
  EXPECT_TRUE(hands_for_leak_query(db_, Scope::of("P"), "no_such_leak").empty());
}

// The sizes are pinned, so adding or removing a condition means changing the number here too. A
// grouped label splits into its seats, while a single seat such as "BB" has no members.
TEST(DrilldownTables, EveryConditionNamesOnlyStatsRowColumns) {
  EXPECT_EQ(STAT_COLUMN_CONDITIONS.size(), 28u);
  EXPECT_EQ(LEAK_HAND_CONDITIONS.size(), 38u);
  EXPECT_TRUE(is_drilldown_stat("wwsf"));
  EXPECT_FALSE(is_drilldown_stat("bb100"));
  EXPECT_EQ(opponent_group_members("UTG/MP"), (std::vector<std::string>{"UTG", "MP"}));
  EXPECT_EQ(opponent_group_members("CO/BTN"), (std::vector<std::string>{"CO", "BTN"}));
  EXPECT_TRUE(opponent_group_members("BB").empty());
}

// The ids come from the tables themselves, so a new entry is run here without a change to the
// test. It checks that the query runs, not which hands it lists.
TEST_F(DrilldownTest, EveryTableConditionRunsAgainstTheSchema) {
  // A misspelt column would only fail when a player clicks that one number.
  for (const auto& [id, condition] : STAT_COLUMN_CONDITIONS)
    EXPECT_NO_THROW(hands_for_stat_query(db_, Scope::of("P"), id)) << id;
  for (const auto& [id, condition] : LEAK_HAND_CONDITIONS)
    EXPECT_NO_THROW(hands_for_leak_query(db_, Scope::of("P"), id)) << id;
}

TEST_F(DrilldownTest, SessionListKeepsToTheRowsDayAndLabel) {
  // n1 goes in before the earlier n0, so the expected order can come only from the time played and
  // not from the order of insertion.
  stats_row("n1", "P", "2024-01-01T12:00:00", {{"stakes_label", null()}});
  stats_row("n0", "P", "2024-01-01T08:00:00", {{"stakes_label", null()}});
  stats_row("n2", "P", "2024-01-02T12:00:00", {{"stakes_label", null()}});
  stats_row("t1", "P", "2024-01-01T13:00:00",
            {{"stakes_label", null()}, {"session_type", text("tournament")}});

  // A row without a label lists only the unlabelled cash hands of that day, oldest first.
  EXPECT_EQ(ids_of(hands_for_session_query(db_, "P", "2024-01-01", std::nullopt)),
            (std::vector<std::string>{"n0", "n1"}));
  EXPECT_EQ(ids_of(hands_for_session_query(db_, "P", "2024-01-01", "$0.5/$1")),
            (std::vector<std::string>{"h1", "h2"}));
  EXPECT_EQ(ids_of(hands_for_session_query(db_, "P", "2024-01-01", "$0.5/$1", "ggpoker")),
            (std::vector<std::string>{}));
}

class MatchupDrilldownTest : public test::QueryFixture {
 protected:
  // Adds one decision of P without a stats row. Stake, site, action and profit are the same for
  // every line, so the seats, the time and the decision type alone tell them apart.
  void line(const std::string& hand_id, const std::string& hero_pos, const std::string& opp_pos,
            const std::string& played_at, const std::string& type = "vs_open") {
    insert("preflop_matchup_lines", {{"hand_id", text(hand_id)},
                                     {"player_name", text("P")},
                                     {"played_at", text(played_at)},
                                     {"stakes_label", text("$0.5/$1")},
                                     {"source", text("ipoker")},
                                     {"big_blind", num(1.0)},
                                     {"decision_type", text(type)},
                                     {"hero_position", text(hero_pos)},
                                     {"opponent_position", text(opp_pos)},
                                     {"action", text("fold")},
                                     {"profit", num(-0.5)}});
  }

  MatchupDrilldownTest() {
    line("m1", "BB", "CO", "2024-01-01T10:00:00");
    line("m2", "BB", "BTN", "2024-01-01T11:00:00");
    line("m3", "BB", "UTG", "2024-01-01T12:00:00");
    line("m4", "BB", "SB", "2024-01-01T13:00:00");
    line("m5", "BB", "BTN/SB", "2024-01-01T14:00:00");
    line("m6", "SB", "CO", "2024-01-01T15:00:00");
    line("m7", "BTN/SB", "CO", "2024-01-02T16:00:00");
    // Same seats as m1 but another decision type. If the type were ignored, this later hand would
    // head the CO lists.
    line("m8", "BB", "CO", "2024-01-01T17:00:00", "facing_3bet_after_open");
    stats_row("m1", "P", "2024-01-01T10:00:00", {{"ev", num(-0.25)}});
  }
};

struct MatchupCase {
  std::string name;
  std::string hero_position;
  std::string opponent_position;
  std::vector<std::string> expected;  // newest first
};

void PrintTo(const MatchupCase& c, std::ostream* os) { *os << c.name; }

// Joined in the same way as the stat cases: the fixture is the one ::testing::Test base and the
// interface adds the parameter.
class MatchupSpotTest : public MatchupDrilldownTest,
                        public ::testing::WithParamInterface<MatchupCase> {};

TEST_P(MatchupSpotTest, ListsTheSpotsLinesNewestFirst) {
  const MatchupCase& c = GetParam();
  auto rows = hands_for_preflop_matchup_query(db_, Scope::of("P"), "vs_open", c.hero_position,
                                              c.opponent_position);
  EXPECT_EQ(ids_of(rows), c.expected);
}

// The CO/BTN group takes m1 at 10:00 and m2 at 11:00, so m2 comes first; m5 stays out although its
// label contains BTN. SB takes in the heads-up seat on either side, but BTN/SB asked for by name
// matches m7 and not m6.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatchupSpotTest,
    ::testing::Values(MatchupCase{"group_co_btn", "BB", "CO/BTN", {"m2", "m1"}},
                      MatchupCase{"group_utg_mp", "BB", "UTG/MP", {"m3"}},
                      MatchupCase{"single_seat", "BB", "CO", {"m1"}},
                      MatchupCase{"opponent_sb_includes_heads_up", "BB", "SB", {"m5", "m4"}},
                      MatchupCase{"hero_sb_includes_heads_up", "SB", "CO", {"m7", "m6"}},
                      MatchupCase{"heads_up_label_only_itself", "BTN/SB", "CO", {"m7"}},
                      MatchupCase{"unknown_spot", "UTG", "BB", {}}),
    [](const auto& p) { return p.param.name; });

TEST_F(MatchupDrilldownTest, EvComesFromTheStatsRowAndIsAbsentWithoutOne) {
  auto rows = hands_for_preflop_matchup_query(db_, Scope::of("P"), "vs_open", "BB", "CO/BTN");
  ASSERT_EQ(rows.size(), 2u);
  // The profit of -0.5 comes from the matchup line and the EV of -0.25 from the stats row, the one
  // such row this fixture adds.
  EXPECT_EQ(rows[1], (models::HandListRow{"m1", "2024-01-01T10:00:00", "$0.5/$1", -0.5, -0.25}));
  EXPECT_EQ(rows[0].profit, -0.5);
  EXPECT_EQ(rows[0].ev, std::nullopt);  // m2 has no stats row and still comes back

  // The period applies only with both days; stake and site narrow it.
  EXPECT_EQ(ids_of(hands_for_preflop_matchup_query(db_, Scope::of("P").during(JAN2, JAN2),
                                                   "vs_open", "SB", "CO")),
            (std::vector<std::string>{"m7"}));
  EXPECT_TRUE(
      hands_for_preflop_matchup_query(db_, Scope::of("P").at_stake("$1/$2"), "vs_open", "SB", "CO")
          .empty());
}

TEST_F(MatchupDrilldownTest, ListedIdsKeepToThePlayerAndDecisionType) {
  EXPECT_TRUE(hands_by_matchup_hand_ids_query(db_, "P", "vs_open", {}).empty());
  // m8 drops out by its decision type and "zz" matches nothing. m7 was played a day after m1 and
  // comes first, so the result follows the time and not the order of the ids passed in.
  EXPECT_EQ(ids_of(hands_by_matchup_hand_ids_query(db_, "P", "vs_open", {"m1", "m8", "m7", "zz"})),
            (std::vector<std::string>{"m7", "m1"}));
  EXPECT_TRUE(hands_by_matchup_hand_ids_query(db_, "Q", "vs_open", {"m1"}).empty());
}

TEST_F(MatchupDrilldownTest, ListedIdsBeyondTheEnginesParameterLimit) {
  // A new value of -1 makes sqlite3_limit report the limit without changing it.
  const int limit = sqlite3_limit(db_.conn.raw(), SQLITE_LIMIT_VARIABLE_NUMBER, -1);
  std::vector<std::string> ids;
  // Runs to the limit inclusive, so the unknown ids alone exceed it: a limit of 10 would give 11
  // of them and 13 ids with the two real ones. Those go last, where a query that cut the list at
  // the limit would lose them.
  for (int i = 0; i <= limit; ++i) ids.push_back("unknown-" + std::to_string(i));
  ids.push_back("m2");
  ids.push_back("m1");
  ASSERT_GT(ids.size(), static_cast<size_t>(limit));
  EXPECT_EQ(ids_of(hands_by_matchup_hand_ids_query(db_, "P", "vs_open", ids)),
            (std::vector<std::string>{"m2", "m1"}));
}

}  // namespace
}  // namespace quillrake::database
