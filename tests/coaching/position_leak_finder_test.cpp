/*
 * Checks the per-position leak scores and what is built on them: the biggest improvement between
 * two periods, the shortened lists for study, and the count of study days in a row. A score is the
 * distance from the pool's rate times the hero's opportunities, and the filters that follow keep
 * the order they are given. The hero's sample has to reach a minimum; the pool's sample size plays
 * no part.
 */
#include "core/coaching/position_leak_finder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/coaching/study_queue.h"

namespace quillrake::core::coaching {
namespace {

using leak_finder::LeakEntry;
using leak_finder::PositionBreakdown;
using leak_finder::PositionStats;

/// One position holding one stat's rate and opportunities.
PositionStats stat_at(const std::string& stat_id, std::optional<double> rate, long long opps) {
  PositionStats stats;
  stats.values[stat_id] = rate;
  stats.opportunities[stat_id] = opps;
  return stats;
}

// The sample gate works apart from the score: SB would lead with 40 x 19 = 760, but 19
// opportunities are too few, while BB gets in with 20. CO scores 5 x 40 = 200 and BB 4.5 x 20 =
// 90.
TEST(PositionLeaks, ScoresDeviationTimesSampleAndGatesOnHeroOpportunities) {
  PositionBreakdown hero{{"CO", stat_at("steal_att", 30.0, 40)},
                         {"BTN", stat_at("steal_att", 60.0, 10)},
                         {"SB", stat_at("wtsd", 50.0, 19)},
                         {"BB", stat_at("wtsd", 50.0, 20)},
                         {"UTG", stat_at("wtsd", 99.0, 500)}};
  // The pool's own opportunities play no part; UTG is missing from the pool entirely.
  PositionBreakdown pool{{"CO", stat_at("steal_att", 25.0, 0)},
                         {"BTN", stat_at("steal_att", 40.0, 1000)},
                         {"SB", stat_at("wtsd", 10.0, 1000)},
                         {"BB", stat_at("wtsd", 45.5, 0)}};

  const std::vector<LeakEntry> leaks = leak_finder::find_leaks(hero, pool);
  ASSERT_EQ(leaks.size(), 2u);
  EXPECT_EQ(leaks[0], (LeakEntry{"CO", "steal_att", "Steal Attempt", 30.0, 25.0, 40, 200.0}));
  EXPECT_DOUBLE_EQ(leaks[0].deviation(), 5.0);
  EXPECT_EQ(leaks[1].position, "BB");
  EXPECT_EQ(leaks[1].stat_label, "WTSD");
  EXPECT_DOUBLE_EQ(leaks[1].score, 90.0);

  // The third argument sets the minimum; at 41 even CO, with 40, drops out.
  EXPECT_TRUE(leak_finder::find_leaks(hero, pool, 41).empty());
}

// A rate has to be known on both sides. four_bet has 50 opportunities but no hero rate, and wtsd
// has no pool rate, so neither is scored.
TEST(PositionLeaks, SkipsAbsentRatesAndKeepsJudgingOrderOnEqualScores) {
  PositionStats co;
  co.values = {{"steal_att", 30.0}, {"wsd", 60.0}, {"four_bet", std::nullopt}, {"wtsd", 40.0}};
  co.opportunities = {{"steal_att", 20}, {"wsd", 20}, {"four_bet", 50}, {"wtsd", 30}};
  PositionStats co_pool;
  co_pool.values = {{"steal_att", 25.0}, {"wsd", 55.0}, {"four_bet", 5.0}};  // no wtsd
  PositionStats btn = stat_at("fold_to_steal", 20.0, 25);
  PositionStats btn_pool = stat_at("fold_to_steal", 16.0, 0);

  // The pool lists its positions the other way round, so CO before BTN can't come from the pool's
  // order. The scores tie as 5 x 20, 5 x 20 and 4 x 25.
  const auto leaks =
      leak_finder::find_leaks({{"CO", co}, {"BTN", btn}}, {{"BTN", btn_pool}, {"CO", co_pool}});
  ASSERT_EQ(leaks.size(), 3u);
  // All three score 100.0: hero positions in order, then stats in judging order.
  EXPECT_EQ(leaks[0].stat_id, "steal_att");
  EXPECT_EQ(leaks[1].stat_id, "wsd");
  EXPECT_EQ(leaks[2].stat_id, "fold_to_steal");
  EXPECT_EQ(leaks[2].position, "BTN");
}

TEST(PositionLeaks, StatLabelsAndCategories) {
  EXPECT_EQ(leak_finder::stat_label("wsd"), "W$SD");
  EXPECT_EQ(leak_finder::stat_label("flop_fold_cbet"), "Fold to Flop C-Bet");
  // An id without a label comes back unchanged.
  EXPECT_EQ(leak_finder::stat_label("vpip"), "vpip");
  const auto& categories = leak_finder::LEAK_CATEGORIES();
  ASSERT_EQ(categories.size(), 5u);
  EXPECT_EQ(categories[1].name, "4-Bet");
  EXPECT_EQ(categories[1].stat_ids, (std::vector<std::string_view>{"four_bet", "fold_4bet"}));
  EXPECT_EQ(categories[2].name, "Steal Defense");
}

// Distance is taken without its sign: 15 against 25 is 10 and 29 against 25 is 4, so moving across
// the pool's rate still counts as an improvement of 6.
TEST(BiggestImprovement, MeasuresTheShrinkingDeviationOnEitherSide) {
  // 10 points too tight before, 4 points too loose now.
  PositionBreakdown previous{{"BB", stat_at("fold_to_steal", 15.0, 30)}};
  PositionBreakdown current{{"BB", stat_at("fold_to_steal", 29.0, 30)}};
  PositionBreakdown pool{{"BB", stat_at("fold_to_steal", 25.0, 0)}};

  const auto best = leak_finder::find_biggest_improvement(current, previous, pool, pool);
  ASSERT_TRUE(best.has_value());
  EXPECT_EQ(*best, (leak_finder::ImprovementEntry{"BB", "fold_to_steal", "Fold to Steal", 29.0,
                                                  15.0, 25.0, 6.0}));

  // The same numbers with one period under the minimum are not judged.
  PositionBreakdown thin{{"BB", stat_at("fold_to_steal", 15.0, 19)}};
  EXPECT_FALSE(leak_finder::find_biggest_improvement(current, thin, pool, pool));
  // Deviations that only grew give nothing.
  EXPECT_FALSE(leak_finder::find_biggest_improvement(previous, current, pool, pool));
}

TEST(BiggestImprovement, OnlyAStrictlyLargerLaterEntryReplacesTheBest) {
  PositionStats prev;
  prev.values = {{"steal_att", 20.0}, {"four_bet", 10.0}, {"wsd", 40.0}};
  prev.opportunities = {{"steal_att", 50}, {"four_bet", 50}, {"wsd", 50}};
  // The copy keeps the 50 opportunities per stat, and just the rates are replaced below.
  PositionStats cur = prev;
  cur.values = {{"steal_att", 25.0}, {"four_bet", 7.0}, {"wsd", 45.0}};
  PositionStats pool;
  pool.values = {{"steal_att", 30.0}, {"four_bet", 5.0}, {"wsd", 50.0}};
  // steal_att improves 5, four_bet 3, wsd 5 (equal, later, so not taken).
  const auto best = leak_finder::find_biggest_improvement({{"CO", cur}}, {{"CO", prev}},
                                                          {{"CO", pool}}, {{"CO", pool}});
  ASSERT_TRUE(best.has_value());
  EXPECT_EQ(best->stat_id, "steal_att");
  EXPECT_DOUBLE_EQ(best->improvement, 5.0);

  // A position missing from either pool period is skipped.
  EXPECT_FALSE(leak_finder::find_biggest_improvement({{"CO", cur}}, {{"CO", prev}}, {{"CO", pool}},
                                                     {{"BTN", pool}}));
}

// All entries sit at BTN, so the expected lists can tell them apart by stat and score alone.
LeakEntry entry(const std::string& stat, double score) {
  return LeakEntry{"BTN", stat, leak_finder::stat_label(stat), 0.0, 0.0, 20, score};
}

std::vector<std::string> stats_of(const std::vector<LeakEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.stat_id + "@" + std::to_string(int(e.score)));
  return out;
}

// diversify_leaks keeps two entries per stat by default, so the third wtsd goes. The study queue
// keeps one per stat and then applies its limit. It doesn't fill up with repeats: three wsd and
// one wtsd give 2 entries.
TEST(DiversifyLeaks, KeepsAtMostSomanyPerStatInOrder) {
  const std::vector<LeakEntry> entries{entry("wtsd", 5), entry("wtsd", 4), entry("wsd", 3),
                                       entry("wtsd", 2), entry("four_bet", 1)};
  EXPECT_EQ(stats_of(leak_finder::diversify_leaks(entries)),
            (std::vector<std::string>{"wtsd@5", "wtsd@4", "wsd@3", "four_bet@1"}));
  EXPECT_EQ(stats_of(study_queue::build_study_queue(entries)),
            (std::vector<std::string>{"wtsd@5", "wsd@3", "four_bet@1"}));
  EXPECT_EQ(stats_of(study_queue::build_study_queue(entries, 2)),
            (std::vector<std::string>{"wtsd@5", "wsd@3"}));
  const std::vector<LeakEntry> mostly_one{entry("wsd", 4), entry("wsd", 3), entry("wsd", 2),
                                          entry("wtsd", 1)};
  EXPECT_EQ(study_queue::build_study_queue(mostly_one).size(), 2u);
}

// A run may end yesterday, so a day not yet studied doesn't reset it: {d1, d2} counts 2, while
// {d2} alone is two days back and counts 0. Repeated dates count once.
TEST(StudyStreak, CountsConsecutiveDaysEndingTodayOrYesterday) {
  const base::Date today{2024, 3, 1};  // the day after a leap day
  const base::Date d1{2024, 2, 29}, d2{2024, 2, 28}, d3{2024, 2, 27};
  struct Case {
    std::vector<base::Date> dates;
    int expected;
  };
  const std::vector<Case> cases{
      {{today, d1, d2}, 3},     {{d1, d2}, 2}, {{d2}, 0}, {{}, 0}, {{today, today, d1, d1}, 2},
      {{d2, today, d1, d3}, 4},  // any order
      {{today, d2}, 1},          // a gap ends the run
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dates.size());
    EXPECT_EQ(study_queue::compute_streak_days(c.dates, today), c.expected);
  }
  // Left out, the second argument stands for the current day. Should midnight pass between the two
  // clock readings, the answer is still 1, because the run then ends yesterday.
  EXPECT_EQ(study_queue::compute_streak_days({base::now_local().date()}), 1);
}

}  // namespace
}  // namespace quillrake::core::coaching
