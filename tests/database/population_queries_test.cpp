/*
 * Checks the read queries behind opponent, hand and matchup statistics by writing small sets of
 * rows and comparing the answers with totals worked out by hand. A test fills the fixture's
 * database through stats_row, line or prepared inserts, then passes db_ and a Scope to the query.
 * The Scope selects one player or the pool without that player, and can narrow by dates, session
 * type, stake or site, so some rows exist to fall just outside it. Expected counts depend on the
 * exact rows written before the query, so an added row can shift several of them.
 */
#include "database/population_queries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "database/query_fixture.h"

namespace quillrake::database {
namespace {

using test::flag;
using test::null;
using test::num;
using test::text;

// Both ends of a period are whole days: during(JAN1, JAN2) takes in 2024-01-02T23:00:00 and leaves
// out 2024-01-03T00:00:00. JAN9 lies after the rows of the test that uses it.
const base::Date JAN1{2024, 1, 1};
const base::Date JAN2{2024, 1, 2};
const base::Date JAN9{2024, 1, 9};

class PopulationTest : public test::QueryFixture {};

TEST_F(PopulationTest, SummarySumsEachOpponentAndDropsAnonymousSeats) {
  // Four players share h1. The pool scope removes Hero, and "Player 12" is dropped as an anonymous
  // seat, while the trailing letter keeps "Player 12a" as a real name.
  for (const std::string name : {"Hero", "Player 12", "Player 12a", "Villain"})
    stats_row("h1", name, "2024-01-01T10:00:00",
              {{"vpip", flag(1)},
               {"vpip_pfr_opp", flag(1)},
               {"saw_flop", flag(1)},
               {"won_hand", flag(1)},
               {"profit", num(1.5)}});
  stats_row("h2", "Villain", "2024-01-02T23:00:00",
            {{"vpip", flag(0)},
             {"saw_flop", flag(1)},
             {"won_hand", flag(0)},
             {"reached_showdown", flag(1)},
             {"three_bet_opp", flag(1)},
             {"profit", null()}});
  // h3 starts at the first instant after the period, so its vpip must not count. h4 is a
  // tournament hand inside the period and counts until the scope asks for cash.
  stats_row("h3", "Villain", "2024-01-03T00:00:00", {{"vpip", flag(1)}});
  stats_row("h4", "Villain", "2024-01-02T12:00:00",
            {{"vpip", flag(1)}, {"session_type", text("tournament")}});

  auto rows = population_summary_query(db_, Scope::pool_of("Hero").during(JAN1, JAN2));
  std::vector<std::string> names;
  for (const auto& [name, row] : rows) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"Player 12a", "Villain"}));
  const auto& v = rows.at("Villain");
  EXPECT_EQ(v.name, "Villain");
  // h1, h2 and h4 make three hands, and vpip adds up to 1 + 0 + 1 = 2.
  EXPECT_EQ(v.hands, 3);
  EXPECT_EQ(v.vpip, 2);
  EXPECT_EQ(v.vpip_pfr_opp, 3);  // the column's default of 1
  EXPECT_EQ(v.saw_flop, 2);
  // A win counts here when the same hand saw the flop: h1 has both flags, h2 saw the flop and
  // lost, h4 sets neither.
  EXPECT_EQ(v.won_saw_flop, 1);
  EXPECT_EQ(v.reached_showdown, 1);
  EXPECT_EQ(v.three_bet_opp, 1);
  EXPECT_EQ(v.three_bet, 0);  // a null sum is 0
  EXPECT_DOUBLE_EQ(v.total_profit, 1.5);

  // Without the tournament hand h4, h1 and h2 remain. Neither names a session type, so the default
  // has to match cash.
  EXPECT_EQ(population_summary_query(db_, Scope::pool_of("Hero").during(JAN1, JAN2).of_type("cash"))
                .at("Villain")
                .hands,
            2);
  EXPECT_TRUE(
      population_summary_query(db_, Scope::pool_of("Hero").during(JAN1, JAN2).at_stake("$1/$2"))
          .empty());
}

TEST_F(PopulationTest, HandSourcesAndShowdownIds) {
  stats_row("h1", "Hero", "2024-01-01T10:00:00", {{"source", text("ipoker")}});
  stats_row("h2", "Hero", "2024-01-01T11:00:00", {{"source", text("ipoker")}});
  stats_row("h3", "Hero", "2024-01-01T12:00:00", {{"source", text("ggpoker")}});
  // h1 reaches showdown with two opponents and h3 with none. h9 is inside the two-day period as
  // well, but only the hero's row exists for it, so the pool yields h1 and h2.
  stats_row("h1", "A", "2024-01-01T10:00:00", {{"reached_showdown", flag(1)}});
  stats_row("h1", "B", "2024-01-01T10:00:00", {{"reached_showdown", flag(1)}});
  stats_row("h2", "A", "2024-01-01T11:00:00", {{"reached_showdown", flag(1)}});
  stats_row("h3", "A", "2024-01-01T12:00:00", {{"reached_showdown", flag(0)}});
  stats_row("h9", "Hero", "2024-01-02T12:00:00", {{"reached_showdown", flag(1)}});

  EXPECT_EQ(hero_hand_sources_query(db_, Scope::of("Hero").during(JAN1, JAN1)),
            (std::map<std::string, long long>{{"ggpoker", 1}, {"ipoker", 2}}));
  EXPECT_TRUE(hero_hand_sources_query(db_, Scope::of("Hero").during(JAN9, JAN9)).empty());

  // Passing nullopt lifts the cap. The ids are sorted because this check concerns which hands come
  // back, not their order.
  auto all = showdown_hand_ids_query(db_, Scope::pool_of("Hero").during(JAN1, JAN2), std::nullopt);
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<std::string>{"h1", "h2"}));  // distinct, never the hero's
  EXPECT_EQ(showdown_hand_ids_query(db_, Scope::pool_of("Hero").during(JAN1, JAN2), 1).size(), 1u);
  EXPECT_EQ(showdown_hand_ids_query(db_, Scope::pool_of("Hero").during(JAN1, JAN2)).size(), 2u);
}

TEST_F(PopulationTest, StakesListedOnceSmallestBigBlindFirst) {
  // The $1/$2 label appears with two big blinds, 2 and 1.9. Grouping by label and blind together
  // would list it twice.
  stats_row("h1", "Hero", "2024-01-01T10:00:00",
            {{"stakes_label", text("$1/$2")}, {"big_blind", num(2)}, {"source", text("ipoker")}});
  stats_row("h2", "Hero", "2024-01-01T11:00:00",
            {{"stakes_label", text("$1/$2")}, {"big_blind", num(1.9)}, {"source", text("gg")}});
  stats_row("h3", "Hero", "2024-01-01T12:00:00",
            {{"stakes_label", text("$0.5/$1")}, {"big_blind", num(1)}, {"source", text("")}});
  // A null big blind sorts ahead of the numbers, so "odd" leads the list. Plain text order would
  // put it last, because "$" sorts before letters.
  stats_row("h4", "Hero", "2024-01-01T13:00:00",
            {{"stakes_label", text("odd")}, {"big_blind", null()}, {"source", text("ipoker")}});
  // h5 is the one tournament row, and its null label adds no stake, so the tournament scope gives
  // an empty list.
  stats_row("h5", "Hero", "2024-01-01T14:00:00",
            {{"stakes_label", null()},
             {"big_blind", num(100)},
             {"session_type", text("tournament")},
             {"source", text("ipoker")}});

  EXPECT_EQ(available_stakes_query(db_, Scope::of("Hero").during(JAN1, JAN1)),
            (std::vector<std::string>{"odd", "$0.5/$1", "$1/$2"}));
  EXPECT_EQ(available_stakes_query(db_, Scope::of("Hero").during(JAN1, JAN1).on_site("ipoker")),
            (std::vector<std::string>{"odd", "$1/$2"}));
  EXPECT_TRUE(
      available_stakes_query(db_, Scope::of("Hero").during(JAN1, JAN1).of_type("tournament"))
          .empty());
  EXPECT_EQ(available_sites_query(db_, Scope::of("Hero").during(JAN1, JAN1)),
            (std::vector<std::string>{"gg", "ipoker"}));
  EXPECT_TRUE(available_sites_query(db_, Scope::of("Hero").during(JAN2, JAN2)).empty());
}

TEST_F(PopulationTest, ShowdownCapKeepsTheNewest) {
  // 5,001 showdown hands, a minute apart, written in an order unlike their times; the oldest is
  // "h1000", neither the first written nor the smallest id.
  constexpr long long N = 5001;
  const base::DateTime start{2024, 1, 1, 0, 0, 0};
  std::vector<std::string> newest_first(N);
  {
    // Both statements are reused, for 5,001 hands and 6,668 stat rows, so they are reset after a
    // run before new values are bound. The enclosing block destroys them before the queries start.
    Statement hand = db_.conn.prepare("INSERT INTO hands (hand_id) VALUES (?)");
    Statement row = db_.conn.prepare(
        "INSERT INTO hand_player_stats (hand_id, player_name, played_at, reached_showdown) "
        "VALUES (?, ?, ?, ?)");
    for (long long i = 0; i < N; ++i) {
      // Adding N keeps the product non-negative for i below 1000, since % keeps the sign of its
      // left side. 7919 shares no factor with 5001 = 3 * 1667, so no minute repeats. For i = 1001
      // the result is 5002 * 7919 % 5001 = 2918.
      const long long minute = (i - 1000 + N) * 7919 % N;  // a permutation; "h1000" gets 0
      const std::string id = "h" + std::to_string(i);
      const std::string at = base::format_iso(base::add_seconds(start, 60 * minute));
      // Minute 5000 goes to slot 0 and minute 0 to slot 5000, which leaves the vector newest first
      // whatever the writing order.
      newest_first[static_cast<size_t>(N - 1 - minute)] = id;
      hand.bind_all(id);
      hand.run();
      hand.reset();
      // Two opponents at some showdowns: the hand is listed once.
      for (const std::string player : {"A", "B"}) {
        // Every third hand gets a second opponent row, 1,667 in total. A cap applied to rows
        // before duplicates are removed would return fewer than 5,000 hands.
        if (player == "B" && i % 3 != 0) continue;
        row.bind_all(id, player, at, 1LL);
        row.run();
        row.reset();
      }
    }
  }
  // The hero's own showdown, newer than all of them, is not listed.
  stats_row("hero_only", "Hero", "2024-02-01T00:00:00", {{"reached_showdown", flag(1)}});

  // The period includes 1 February, so the hero's midnight showdown is excluded by the pool scope
  // and not by its date.
  const Scope pool = Scope::pool_of("Hero").during(JAN1, base::Date{2024, 2, 1});
  const std::vector<std::string> capped = showdown_hand_ids_query(db_, pool);
  ASSERT_EQ(capped.size(), 5000u);
  EXPECT_EQ(capped, std::vector<std::string>(newest_first.begin(), newest_first.end() - 1));
  EXPECT_EQ(std::find(capped.begin(), capped.end(), "h1000"), capped.end());
  EXPECT_EQ(showdown_hand_ids_query(db_, pool, std::nullopt).size(), 5001u);
  EXPECT_EQ(showdown_hand_ids_query(db_, pool, 2),
            (std::vector<std::string>{newest_first[0], newest_first[1]}));
}

struct PotCase {
  std::string name;
  // An empty list writes no rows at all, while a nullopt entry writes a row whose pot_bb is null.
  std::vector<std::optional<double>> pots;
  long long pot_max;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name on failure, where it
// would otherwise dump the struct's bytes.
void PrintTo(const PotCase& c, std::ostream* os) { *os << c.name; }

// PopulationTest already supplies the test base class, so just the parameter interface is added.
// TestWithParam would bring in a second one.
class PotMaxTest : public PopulationTest, public ::testing::WithParamInterface<PotCase> {};

TEST_P(PotMaxTest, LargestPotRoundsUpToTen) {
  int i = 0;
  for (const auto& pot : GetParam().pots)
    stats_row("h" + std::to_string(++i), "Hero", "2024-01-01T10:00:00",
              {{"pot_bb", pot ? num(*pot) : null()}});
  EXPECT_EQ(position_filter_context(db_, Scope::of("Hero")).pot_max, GetParam().pot_max);
}

INSTANTIATE_TEST_SUITE_P(Cases, PotMaxTest,
                         ::testing::Values(PotCase{"fraction_rounds_up", {23.5, 4}, 30},
                                           PotCase{"exact_multiple_stays", {20}, 20},
                                           PotCase{"small_gives_ten", {3}, 10},
                                           PotCase{"only_null_gives_ten", {std::nullopt}, 10},
                                           PotCase{"no_rows_gives_ten", {}, 10}),
                         [](const auto& p) { return p.param.name; });

TEST_F(PopulationTest, FilterContextCountsTheScopeAndTheFilteredRows) {
  // The largest pot in the period is 41, which rounds up to 50. If h4 were let in, pot_max would
  // be 90 and total 4.
  stats_row("h1", "Hero", "2024-01-01T10:00:00",
            {{"pot_bb", num(12)}, {"pf_role", text("opener")}, {"position", text("BTN")}});
  stats_row("h2", "Hero", "2024-01-01T11:00:00",
            {{"pot_bb", num(41)}, {"pf_role", text("caller")}, {"position", text("BB")}});
  stats_row("h3", "Hero", "2024-01-01T12:00:00", {{"pot_bb", num(5)}});   // no filter facts
  stats_row("h4", "Hero", "2024-01-05T12:00:00", {{"pot_bb", num(90)}});  // out of the period
  // Shares both hand and role with the hero's h1. Matching by hand id without the player would
  // count two openers.
  stats_row("h1", "Other", "2024-01-01T10:00:00", {{"pf_role", text("opener")}});

  auto plain = position_filter_context(db_, Scope::of("Hero").during(JAN1, JAN2));
  EXPECT_EQ(plain.total, 3);
  EXPECT_EQ(plain.shown, 3);
  EXPECT_EQ(plain.pot_max, 50);
  EXPECT_EQ(plain.missing, 1);
  EXPECT_EQ(plain.counts.options["pos"], (std::map<std::string, long long>{{"BB", 1}, {"BTN", 1}}));

  HandFilterSpec openers = {{"role", {"opener"}}};
  // total stays the size of the scope, while shown and the option counts follow the filter. h1 is
  // the hero's one opener here, so BB disappears from the position counts.
  auto some = position_filter_context(db_, Scope::of("Hero").during(JAN1, JAN2), openers);
  EXPECT_EQ(some.total, 3);
  EXPECT_EQ(some.shown, 1);
  EXPECT_EQ(some.counts.options["pos"], (std::map<std::string, long long>{{"BTN", 1}}));

  // A filter that keeps nothing leaves the scope's own numbers as they were.
  HandFilterSpec nothing = {{"role", {"4bettor"}}};
  auto none = position_filter_context(db_, Scope::of("Hero").during(JAN1, JAN2), nothing);
  EXPECT_EQ(none.shown, 0);
  EXPECT_EQ(none.total, 3);
  EXPECT_EQ(none.pot_max, 50);
  EXPECT_EQ(none.missing, 1);
}

class MatchupQueryTest : public test::QueryFixture {
 protected:
  // Writes one decision line; stake, source and decision type are the same for all callers. Empty
  // optionals become null, not zero. played_at comes last, so a caller that sets a time has to
  // pass both card arguments too.
  void line(const std::string& hand_id, const std::string& player, const std::string& hero_pos,
            const std::string& opp_pos, const std::string& action, std::optional<double> profit,
            std::optional<double> big_blind, std::optional<std::string> c1 = std::nullopt,
            std::optional<std::string> c2 = std::nullopt,
            const std::string& played_at = "2024-01-01T10:00:00") {
    insert("preflop_matchup_lines", {{"hand_id", text(hand_id)},
                                     {"player_name", text(player)},
                                     {"played_at", text(played_at)},
                                     {"stakes_label", text("$0.5/$1")},
                                     {"source", text("ipoker")},
                                     {"big_blind", big_blind ? num(*big_blind) : null()},
                                     {"decision_type", text("vs_open")},
                                     {"hero_position", text(hero_pos)},
                                     {"opponent_position", text(opp_pos)},
                                     {"action", text(action)},
                                     {"profit", profit ? num(*profit) : null()},
                                     {"hole_card1", c1 ? text(*c1) : null()},
                                     {"hole_card2", c2 ? text(*c2) : null()}});
  }
};

TEST_F(MatchupQueryTest, BreakdownReadsTheHeadsUpButtonAsSmallBlindOnBothSides) {
  namespace mlf = core::coaching::matchup_leak_finder;
  // Results are in big blinds per 100 hands. -0.5 / 1.0 and -1.0 / 2.0 are both -0.5, so a and b
  // merge into one SB against BTN fold entry with count 2 and mean -50.
  line("a", "Hero", "SB", "BTN", "fold", -0.5, 1.0);
  line("b", "Hero", "BTN/SB", "BTN", "fold", -1.0, 2.0);
  line("c", "Hero", "BB", "BTN/SB", "call", 3.0, 1.0);
  line("d", "Hero", "BB", "SB", "call", 1.0, std::nullopt);  // no big blind: not in the mean
  // A zero big blind cannot be divided by, so e is counted but its mean stays empty. In the merged
  // call entry, d likewise adds to the count while c alone gives 3.0 / 1.0 * 100 = 300.
  line("e", "Hero", "BB", "CO", "raise", 2.0, 0.0);
  line("a", "Villain", "BB", "SB", "fold", -1.0, 1.0);

  auto hero = hero_matchup_breakdown_query(db_, Scope::of("Hero"));
  // The checks below index into the list, so its order matters: BB before SB, and within BB the
  // opponent CO before SB.
  ASSERT_EQ(hero.size(), 3u);
  EXPECT_EQ(hero[0].first, (mlf::MatchupKey{"vs_open", "BB", "CO"}));
  EXPECT_EQ(hero[0].second, (mlf::MatchupActions{{"raise", {1, std::nullopt}}}));
  EXPECT_EQ(hero[1].first, (mlf::MatchupKey{"vs_open", "BB", "SB"}));
  EXPECT_EQ(hero[1].second, (mlf::MatchupActions{{"call", {2, 300.0}}}));
  EXPECT_EQ(hero[2].first, (mlf::MatchupKey{"vs_open", "SB", "BTN"}));
  EXPECT_EQ(hero[2].second, (mlf::MatchupActions{{"fold", {2, -50.0}}}));

  auto pool = population_matchup_breakdown_query(db_, Scope::pool_of("Hero"));
  ASSERT_EQ(pool.size(), 1u);
  EXPECT_EQ(pool[0].second, (mlf::MatchupActions{{"fold", {1, -100.0}}}));
  EXPECT_TRUE(hero_matchup_breakdown_query(db_, Scope::of("Hero").during(JAN2, JAN2)).empty());
  EXPECT_TRUE(hero_matchup_breakdown_query(db_, Scope::of("Hero").at_stake("$1/$2")).empty());
}

TEST_F(MatchupQueryTest, SolverRowsAndUngradedCountDescribeTheSameLines) {
  line("a", "Hero", "BTN/SB", "BB", "raise", 2.0, 1.0, "A♠", "K♠");
  line("b", "Hero", "BB", "BTN/SB", "fold", std::nullopt, 1.0, "7♦", "2♣");
  line("c", "Hero", "BB", "CO", "fold", -1.0, 1.0);
  line("d", "Hero", "BB", "CO", "fold", -1.0, 1.0, "7♦", "2♣", "2024-01-05T10:00:00");
  line("e", "Villain", "BB", "CO", "fold", -1.0, 1.0, "7♦", "2♣");

  auto rows = gto_matchup_rows_query(db_, Scope::of("Hero").during(JAN1, JAN2));
  // Rows are put in hand order first, so the indexes below do not depend on the order the query
  // returns.
  std::sort(rows.begin(), rows.end(),
            [](const auto& x, const auto& y) { return x.hand_id < y.hand_id; });
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].hero_position, "SB");
  EXPECT_EQ(rows[0].opponent_position, "BB");
  EXPECT_EQ(rows[0].hole_card1, "A♠");
  EXPECT_EQ(rows[0].big_blind, 1.0);
  EXPECT_EQ(rows[1].opponent_position, "SB");
  EXPECT_EQ(rows[1].profit, 0.0);
  // The hero has three lines in the period: two rows with cards plus c without them. Dropping the
  // period adds d to the rows, giving 3 + 1 = 4 lines.
  EXPECT_EQ(ungraded_matchup_lines_count(db_, Scope::of("Hero").during(JAN1, JAN2)), 1);
  EXPECT_EQ(ungraded_matchup_lines_count(db_, Scope::of("Hero")), 1);
  EXPECT_EQ(gto_matchup_rows_query(db_, Scope::of("Hero")).size(), 3u);
}

TEST_F(MatchupQueryTest, SpotsAndShownContinuesKeepStoredPositions) {
  namespace vr = core::coaching::villain_reads;
  line("a", "V", "BTN/SB", "BB", "raise", 2.0, 1.0, "A♠", "K♠", "2024-01-01T10:00:00");
  line("b", "V", "BTN/SB", "BB", "call", 1.0, 1.0, "9♥", "9♦", "2024-01-01T12:00:00");
  line("c", "V", "BTN/SB", "BB", "call", 1.0, 1.0, "1x", "9♦", "2024-01-01T13:00:00");
  line("d", "V", "BTN/SB", "BB", "fold", -0.5, 1.0, "7♦", "2♣", "2024-01-01T14:00:00");
  line("e", "V", "SB", "BB", "call", 1.0, 1.0, "Q♣", "J♣", "2024-01-01T11:00:00");
  line("f", "V", "SB", "BB", "call", 1.0, 1.0);

  auto spots = villain_preflop_spots_query(db_, Scope::of("V"));
  ASSERT_EQ(spots.size(), 2u);
  // The unreadable cards of "c" still count among the spot's calls.
  EXPECT_EQ(spots[0].position, "BTN/SB");
  EXPECT_EQ(spots[0].folds, 1);
  EXPECT_EQ(spots[0].calls, 2);
  EXPECT_EQ(spots[0].raises, 1);
  EXPECT_EQ(spots[1].position, "SB");
  EXPECT_EQ(spots[1].calls, 2);

  auto shown = villain_shown_continues_query(db_, Scope::of("V"));
  // Cards become hand classes, so 9♥ 9♦ reads 99 and Q♣ J♣ reads QJs. The fold d, the unreadable c
  // and the cardless f add nothing, though f still counts among the SB calls above.
  EXPECT_EQ(shown, (vr::ShownContinues{{{"vs_open", "BTN/SB", "BB"}, {"99", "AKs"}},
                                       {{"vs_open", "SB", "BB"}, {"QJs"}}}));
  EXPECT_TRUE(villain_shown_continues_query(db_, Scope::of("V").during(JAN2, JAN2)).empty());
}

}  // namespace
}  // namespace quillrake::database
