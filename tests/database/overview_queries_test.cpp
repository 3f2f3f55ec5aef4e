/*
 * Checks the queries that give a player's overview figures, running graph lines, sessions, trend
 * slices and VPIP sequence. Most tests store a few hand-made rows, run one query over a dated
 * Scope and compare the result with figures worked out by hand. Tournament rows are mixed in to
 * show which queries leave them out by themselves and which need the scope to say so. The last
 * test imports generated hands instead and holds the overview, the stats formula and the sessions
 * to the same totals.
 */
#include "database/overview_queries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/parsers/demo_hands.h"
#include "database/hand_import.h"
#include "database/query_fixture.h"
#include "database/stats_queries.h"

namespace quillrake::database {
namespace {

using test::flag;
using test::null;
using test::num;
using test::text;

using Line = std::vector<double>;

// The size check leaves this helper at once on a mismatch, which keeps got[i] in range; the
// calling test still goes on to its next line. A failure is labelled with name and index, such as
// "total1" for the second point.
void expect_line(const Line& got, const Line& want, const char* name) {
  ASSERT_EQ(got.size(), want.size()) << name;
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << name << i;
}

class OverviewQueries : public test::QueryFixture {
 protected:
  // The last day of a period counts whole: during(march1, march1) finds a hand at 10:00 that day,
  // while one at midnight on April 1 is outside March.
  const base::Date march1{2026, 3, 1};
  const base::Date march31{2026, 3, 31};
};

// The period does hold a row, but a tournament one. Totals over no cash hands are 0, while rates
// have nothing to divide by and stay unset.
TEST_F(OverviewQueries, PeriodWithoutCashHandsGivesZerosAndEmptyLines) {
  stats_row("t1", "Hero", "2026-03-05T10:00:00",
            {{"session_type", text("tournament")}, {"big_blind", num(100.0)}});
  const HeroOverviewResult r = hero_overview_query(db_, Scope::of("Hero").during(march1, march31));
  EXPECT_EQ(r.values.at("hands"), 0.0);
  EXPECT_EQ(r.values.at("profit"), 0.0);
  EXPECT_EQ(r.values.at("rake"), 0.0);
  for (const char* id : {"bb100", "ev_bb100", "vpip", "pfr", "three_bet", "fold_3bet", "four_bet",
                         "fold_4bet", "wtsd", "wwsf", "wsd"})
    EXPECT_FALSE(r.values.at(id).has_value()) << id;
  EXPECT_EQ(r.graph, HeroOverviewGraph{});
}

TEST_F(OverviewQueries, RunningSumsInStartTimeOrder) {
  // Stored out of order; a tournament row, another player's row and a row after the period
  // stay out.
  stats_row("h3", "Hero", "2026-03-03T10:00:00",
            {{"big_blind", num(2.0)},
             {"profit", num(-4.0)},
             {"ev", num(-2.0)},
             {"reached_showdown", flag(0)},
             {"rake", null()}});
  // With no ev stored, the profit of 2 stands in for it, so the ev line starts at 2.
  stats_row("h1", "Hero", "2026-03-01T10:00:00",
            {{"big_blind", num(1.0)},
             {"profit", num(2.0)},
             {"ev", null()},
             {"reached_showdown", flag(1)},
             {"won_hand", flag(1)},
             {"saw_flop", flag(1)},
             {"rake", num(0.1)}});
  // A big blind of 0 adds money but no big blinds, and stays out of the bb/100 count.
  stats_row("h2", "Hero", "2026-03-02T10:00:00",
            {{"big_blind", num(0.0)},
             {"profit", num(3.0)},
             {"ev", num(1.0)},
             {"reached_showdown", flag(0)},
             {"rake", num(0.2)}});
  stats_row("t1", "Hero", "2026-03-02T11:00:00",
            {{"session_type", text("tournament")}, {"big_blind", num(100.0)}});
  // Shares the hand id h1 with the hero's row, so the rows must be told apart by player as well.
  stats_row("h1", "Villain", "2026-03-01T10:00:00", {{"profit", num(-2.0)}});
  stats_row("h9", "Hero", "2026-04-01T00:00:00", {{"profit", num(50.0)}});

  const HeroOverviewResult r = hero_overview_query(db_, Scope::of("Hero").during(march1, march31));
  EXPECT_EQ(r.values.at("hands"), 3.0);
  EXPECT_NEAR(*r.values.at("profit"), 1.0, 1e-9);
  EXPECT_NEAR(*r.values.at("rake"), 0.3, 1e-9);
  EXPECT_EQ(r.values.at("bb100"), 0.0);      // (2 - 2) over 2 hands with a big blind
  EXPECT_EQ(r.values.at("ev_bb100"), 50.0);  // (2 - 1) over 2
  // One hand reached showdown and it was won, so 1 of 1.
  EXPECT_EQ(r.values.at("wsd"), 100.0);
  EXPECT_EQ(r.values.at("wwsf"), 100.0);

  const HeroOverviewGraph& g = r.graph;
  EXPECT_EQ(g.x, (std::vector<long long>{1, 2, 3}));
  // In time order the profits are 2, 3 and -4, which add up to 2, 5, 1.
  expect_line(g.total, {2, 5, 1}, "total");
  expect_line(g.showdown, {2, 2, 2}, "showdown");
  // Only h1 went to showdown, so h2 and h3 move this line: 0, 3, then 3 - 4 = -1. Showdown and
  // non-showdown add up to the total at each point.
  expect_line(g.non_showdown, {0, 3, -1}, "non_showdown");
  expect_line(g.ev, {2, 3, 1}, "ev");
  // Each profit is divided by its own hand's big blind: 2 / 1, nothing for h2, then -4 / 2, giving
  // 2, 2, 0.
  expect_line(g.total_bb, {2, 2, 0}, "total_bb");
  expect_line(g.showdown_bb, {2, 2, 2}, "showdown_bb");
  expect_line(g.non_showdown_bb, {0, 0, -2}, "non_showdown_bb");
  expect_line(g.ev_bb, {2, 2, 1}, "ev_bb");
  expect_line(g.rake, {0.1, 0.3, 0.3}, "rake");
  // The 0.2 of h2 has no big blind to be measured in and the rake of h3 is null, so the line stays
  // flat after h1.
  expect_line(g.rake_bb, {0.1, 0.1, 0.1}, "rake_bb");

  EXPECT_EQ(
      hero_overview_query(db_, Scope::of("Hero").during(march1, march31).at_stake("").on_site(""))
          .values.at("hands"),
      3.0);
  EXPECT_EQ(hero_overview_query(db_, Scope::of("Hero").during(march1, march1)).values.at("hands"),
            1.0);
}

TEST_F(OverviewQueries, SessionsAreOneRowPerDayAndStake) {
  const auto row = [&](const char* id, const char* at, std::optional<std::string> stake,
                       std::optional<double> bb, double profit) {
    stats_row(id, "Hero", at,
              {{"stakes_label", stake ? text(*stake) : null()},
               {"big_blind", bb ? num(*bb) : null()},
               {"profit", num(profit)}});
  };
  // Two stretches at one stake on one day make one row spanning both.
  row("a1", "2026-03-01T10:00:00", "$0.5/$1", 1.0, 1.0);
  row("a2", "2026-03-01T10:30:00", "$0.5/$1", 1.0, 0.5);
  row("a3", "2026-03-01T18:15:00", "$0.5/$1", 1.0, -3.0);
  // Falls between a2 and a3 in time, yet does not split their row, because stake and day alone
  // decide the grouping.
  row("b1", "2026-03-01T12:00:00", "$1/$2", 2.0, 4.0);
  // Rows without a stake form a group of their own. They have no big blind either, so their bb/100
  // figures come out as 0 although the profit is 3.
  row("c1", "2026-03-02T09:00:00", std::nullopt, std::nullopt, 2.0);
  row("c2", "2026-03-02T09:20:00", std::nullopt, std::nullopt, 1.0);
  row("d1", "2026-03-02T20:00:00", "$0.5/$1", 1.0, 1.0);

  const std::vector<SessionRow> rows =
      sessions_query(db_, Scope::of("Hero").during(march1, march31));
  // The later day comes first, and within a day the row that began later: 20:00 before 09:00,
  // 12:00 before 10:00. The $0.5/$1 row of March 1 sums 1 + 0.5 - 3 = -1.5 over 3 hands, which is
  // -50 per 100, and lasts from 10:00 to 18:15, or 8.25 hours. Twenty minutes round to 0.33, and a
  // single hand lasts 0.
  const std::vector<SessionRow> want = {
      {"2026-03-02", "$0.5/$1", 1, 1.0, 100.0, 100.0, 0.0},
      {"2026-03-02", std::nullopt, 2, 3.0, 0.0, 0.0, 0.33},
      {"2026-03-01", "$1/$2", 1, 4.0, 200.0, 200.0, 0.0},
      {"2026-03-01", "$0.5/$1", 3, -1.5, -50.0, -50.0, 8.25},
  };
  EXPECT_EQ(rows, want);
  EXPECT_EQ(sessions_query(db_, Scope::of("Hero").during(march1, march31).at_stake("$1/$2")).size(),
            1u);
}

TEST_F(OverviewQueries, TrendSlicesCutAtTheLastDay) {
  stats_row("h1", "Hero", "2026-03-01T10:00:00", {{"vpip_pfr_opp", flag(1)}, {"vpip", flag(1)}});
  // Late on the seventh day, so still in the first slice; h3, two hours later, opens the second.
  stats_row("h2", "Hero", "2026-03-07T23:00:00", {{"vpip_pfr_opp", flag(1)}, {"vpip", flag(0)}});
  stats_row("h3", "Hero", "2026-03-08T01:00:00", {{"vpip_pfr_opp", flag(1)}, {"vpip", flag(1)}});
  stats_row("t1", "Hero", "2026-03-10T01:00:00",
            {{"session_type", text("tournament")}, {"vpip_pfr_opp", flag(0)}});
  stats_row("h4", "Hero", "2026-03-11T01:00:00", {{"vpip_pfr_opp", flag(1)}});

  const TrendSeries t = pct_trend_query(
      db_, Scope::of("Hero").during(march1, base::Date{2026, 3, 10}), {"vpip", "no_such_stat"});
  // Slices are seven days long when no interval is passed. The second would run to March 14 but
  // ends with the period on March 10, which keeps h4 out.
  EXPECT_EQ(t.starts, (std::vector<std::string>{"2026-03-01", "2026-03-08"}));
  EXPECT_EQ(t.hand_counts, (std::vector<long long>{2, 2}));  // the tournament row counts too
  // One of two hands gives 50. In the second slice the tournament row has no opportunity, so h3
  // alone gives 1 of 1.
  EXPECT_EQ(t.values.at("vpip"), (std::vector<std::optional<double>>{50.0, 100.0}));
  // An unknown stat id yields one unset value per slice, so its list stays as long as `starts`.
  EXPECT_EQ(t.values.at("no_such_stat"),
            (std::vector<std::optional<double>>{std::nullopt, std::nullopt}));

  const TrendSeries cash = pct_trend_query(
      db_, Scope::of("Hero").during(march1, base::Date{2026, 3, 10}).of_type("cash"), {"vpip"}, 7);
  EXPECT_EQ(cash.hand_counts, (std::vector<long long>{2, 1}));

  const TrendSeries one_day =
      pct_trend_query(db_, Scope::of("Hero").during(march1, march1), {"vpip"});
  EXPECT_EQ(one_day.starts, (std::vector<std::string>{"2026-03-01"}));
  EXPECT_TRUE(
      pct_trend_query(db_, Scope::of("Hero").during(march31, march1), {"vpip"}).starts.empty());
  // An interval below 1 is read as one day rather than looping for ever.
  EXPECT_EQ(pct_trend_query(db_, Scope::of("Hero").during(march1, base::Date{2026, 3, 3}), {}, 0)
                .starts.size(),
            3u);
}

TEST_F(OverviewQueries, VpipSequenceIsTheCashRowsInOrder) {
  stats_row("h2", "Hero", "2026-03-02T10:00:00",
            {{"profit", num(-1.0)},
             {"big_blind", num(0.5)},
             {"vpip", flag(1)},
             {"vpip_pfr_opp", flag(1)}});
  // The missing big blind and the null vpip must come back unset, not as 0, which would read as a
  // fold.
  stats_row("h1", "Hero", "2026-03-01T10:00:00", {{"profit", num(2.0)}, {"vpip", null()}});
  stats_row("t1", "Hero", "2026-03-01T11:00:00", {{"session_type", text("tournament")}});
  const auto rows = hero_vpip_sequence_query(db_, Scope::of("Hero").during(march1, march31));
  const std::vector<VpipSequenceRow> want = {
      {"2026-03-01T10:00:00", 2.0, std::nullopt, std::nullopt, 1},
      {"2026-03-02T10:00:00", -1.0, 0.5, 1, 1},
  };
  EXPECT_EQ(rows, want);
}

TEST_F(OverviewQueries, OverviewFiguresAgreeWithTheStatsFormula) {
  ImportOptions options;
  options.ev_iterations = 10;
  options.hero = std::string(core::parsers::DEMO_HERO);
  import_hands_with_outcome(db_, core::parsers::generate_demo_hands(300, 5), options);
  const std::string hero(core::parsers::DEMO_HERO);
  const base::Date from{2026, 1, 1}, to{2026, 12, 31};
  const HeroOverviewResult overview = hero_overview_query(db_, Scope::of(hero).during(from, to));
  // The overview counts cash hands by itself, so this side has to be narrowed to cash for the two
  // to cover the same rows.
  const StatsQueryResult formula =
      villain_stats_query(db_, Scope::of(hero).during(from, to).of_type("cash"));
  EXPECT_EQ(overview.values.at("hands"), static_cast<double>(formula.hand_count));
  // Keeps the comparisons below from passing on two empty results.
  EXPECT_GT(formula.hand_count, 0);
  for (const char* id : {"profit", "bb100", "ev_bb100", "vpip", "pfr", "three_bet", "fold_3bet",
                         "four_bet", "fold_4bet", "wtsd", "wwsf", "wsd"})
    EXPECT_EQ(overview.values.at(id), formula.values.at(id)) << id;
  // Must stop the test here, since back() on an empty vector is undefined.
  ASSERT_FALSE(overview.graph.total.empty());
  EXPECT_NEAR(overview.graph.total.back(), *formula.values.at("profit"), 1e-6);
  // Sessions add up to the overview.
  long long hands = 0;
  // A hand left out of the sessions, or counted in two of them, would change this sum.
  for (const auto& s : sessions_query(db_, Scope::of(hero).during(from, to))) hands += s.hands;
  EXPECT_EQ(hands, formula.hand_count);
}

}  // namespace
}  // namespace quillrake::database
