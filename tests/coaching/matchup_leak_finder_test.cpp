/*
 * Checks how a hero's fold rate is priced against the pool's. Opponent seats are merged into
 * groups on both sides, then the fold deviation is multiplied by the difference between the hero's
 * own continue and fold results and spread over the hands played. A matchup is listed when it has
 * enough decisions, known results for both choices and an impact that is still above zero after
 * rounding.
 */
#include "core/coaching/matchup_leak_finder.h"

#include <gtest/gtest.h>

namespace quillrake::core::coaching {
namespace {

using matchup_leak_finder::ActionResult;
using matchup_leak_finder::find_matchup_leaks;
using matchup_leak_finder::MatchupActions;
using matchup_leak_finder::MatchupBreakdown;
using matchup_leak_finder::MatchupKey;

// A zero count leaves the action out altogether, so a hero who didn't continue has no call or
// raise entry rather than one with a count of 0. An unset bb/100 stays unset.
MatchupActions actions(long long folds, std::optional<double> fold_bb, long long calls,
                       std::optional<double> call_bb, long long raises = 0,
                       std::optional<double> raise_bb = std::nullopt) {
  MatchupActions out;
  if (folds) out.push_back({"fold", {folds, fold_bb}});
  if (calls) out.push_back({"call", {calls, call_bb}});
  if (raises) out.push_back({"raise", {raises, raise_bb}});
  return out;
}

const MatchupKey BB_VS_CO{"vs_open", "BB", "CO"};

TEST(MatchupLeaks, WorkedExamplePricesTheExtraFolds) {
  // Hero folds 70 of 100 at -100 bb/100 and continues at +50; the pool folds 60%.
  const MatchupBreakdown hero{{BB_VS_CO, actions(70, -100.0, 20, 50.0, 10, 50.0)}};
  const MatchupBreakdown pool{{BB_VS_CO, actions(600, -90.0, 400, 10.0)}};
  const auto leaks = find_matchup_leaks(hero, pool, 10000);
  ASSERT_EQ(leaks.size(), 1u);
  const auto& e = leaks[0];
  EXPECT_EQ(e.decision_type, "vs_open");
  EXPECT_EQ(e.hero_position, "BB");
  EXPECT_EQ(e.opponent_position, "CO/BTN");
  EXPECT_EQ(e.label, "BB vs CO/BTN open");
  EXPECT_EQ(e.n, 100);
  EXPECT_EQ(e.fold_n, 70);
  EXPECT_EQ(e.continue_n, 30);
  EXPECT_DOUBLE_EQ(e.hero_fold_pct, 70.0);
  EXPECT_DOUBLE_EQ(e.population_fold_pct, 60.0);
  EXPECT_DOUBLE_EQ(e.fold_bb100, -100.0);
  EXPECT_DOUBLE_EQ(e.continue_bb100, 50.0);
  // 10 points of extra folding over 100 decisions is 10 hands; at an edge of 150 bb/100 they cost
  // 10 x 150 / 100 = 15 bb, which is 0.15 bb/100 over 10,000 hands. The pool's own results of -90
  // and 10 don't enter the price.
  EXPECT_DOUBLE_EQ(e.impact_bb100, 0.15);
  EXPECT_DOUBLE_EQ(e.edge_bb100(), 150.0);
  EXPECT_DOUBLE_EQ(e.deviation(), 10.0);
}

// The pool has just the MP seat while the hero has UTG and MP. They still meet, because both sides
// are keyed by the UTG/MP group before they are compared.
TEST(MatchupLeaks, PoolsOpponentSeatsIntoGroupsOnBothSides) {
  const MatchupKey vs_utg{"vs_open", "BB", "UTG"};
  const MatchupKey vs_mp{"vs_open", "BB", "MP"};
  // 12 + 10 = 22 decisions together; each seat alone is under the minimum.
  const MatchupBreakdown hero{{vs_utg, actions(10, -100.0, 2, 40.0)},
                              {vs_mp, actions(8, -50.0, 2, 20.0)}};
  const MatchupBreakdown pool{{vs_mp, actions(50, -80.0, 50, 0.0)}};
  const auto leaks = find_matchup_leaks(hero, pool, 1000);
  ASSERT_EQ(leaks.size(), 1u);
  EXPECT_EQ(leaks[0].label, "BB vs UTG/MP open");
  EXPECT_EQ(leaks[0].n, 22);
  // bb/100 re-weighted by count: (10 x -100 + 8 x -50) / 18 and (2 x 40 + 2 x 20) / 4.
  EXPECT_DOUBLE_EQ(leaks[0].fold_bb100, -1400.0 / 18.0);
  EXPECT_DOUBLE_EQ(leaks[0].continue_bb100, 30.0);
  // 18 of 22 is 81.818..., kept to one decimal, while the bb/100 values above stay unrounded.
  EXPECT_DOUBLE_EQ(leaks[0].hero_fold_pct, 81.8);

  // 8 + 2 + 7 + 2 = 19 decisions, still under the minimum after merging.
  const MatchupBreakdown nineteen{{vs_utg, actions(8, -100.0, 2, 40.0)},
                                  {vs_mp, actions(7, -50.0, 2, 20.0)}};
  EXPECT_TRUE(find_matchup_leaks(nineteen, pool, 1000).empty());
}

// Impact is a product of two signed terms, so folding too little is costly too when folding paid
// more. For CO against a BTN 3-bet the product is +0.30 x (-60 + 20), below zero: the extra folds
// saved money.
TEST(MatchupLeaks, ListsBothCostlyDirectionsAndSkipsTheRest) {
  const MatchupKey sb_vs_btn{"vs_open", "SB", "BTN"};
  const MatchupKey co_vs_btn_3bet{"facing_3bet_after_open", "CO", "BTN"};
  const MatchupKey bb_vs_sb{"vs_open", "BB", "SB"};
  const MatchupKey btn_vs_bb_3bet{"facing_3bet_after_open", "BTN", "BB"};
  const MatchupBreakdown hero{
      // Folds less than the pool while folding paid more: listed.
      {sb_vs_btn, actions(30, -50.0, 70, -120.0)},
      // Folds more while continuing paid less: impact below 0, not listed.
      {co_vs_btn_3bet, actions(80, -20.0, 20, -60.0)},
      // Never continued: not judged.
      {bb_vs_sb, actions(40, -100.0, 0, std::nullopt)},
      // Not in the pool: dropped.
      {btn_vs_bb_3bet, actions(60, -100.0, 40, 100.0)},
  };
  const MatchupBreakdown pool{{sb_vs_btn, actions(70, 0.0, 30, 0.0)},
                              {co_vs_btn_3bet, actions(50, 0.0, 50, 0.0)},
                              {bb_vs_sb, actions(50, 0.0, 50, 0.0)}};
  const auto leaks = find_matchup_leaks(hero, pool, 2000);
  ASSERT_EQ(leaks.size(), 1u);
  EXPECT_EQ(leaks[0].label, "SB vs CO/BTN open");
  // -0.40 x 100 x -70 / 100 = 28 bb over 2000 hands.
  EXPECT_DOUBLE_EQ(leaks[0].impact_bb100, 1.4);

  // With a hand count of zero or none there is nothing to spread the cost over.
  EXPECT_TRUE(find_matchup_leaks(hero, pool, 0).empty());
  EXPECT_TRUE(find_matchup_leaks(hero, pool, std::nullopt).empty());
}

TEST(MatchupLeaks, SortsByImpactAndDropsImpactsThatRoundToZero) {
  const MatchupKey a{"vs_open", "BB", "BTN"};
  const MatchupKey b{"facing_3bet_after_open", "CO", "SB"};
  const MatchupKey c{"vs_open", "SB", "CO"};
  const MatchupBreakdown hero{{a, actions(60, -100.0, 40, 0.0)},     // 0.1 x 100 x 100 / 100 = 10
                              {b, actions(70, -100.0, 30, 0.0)},     // 20
                              {c, actions(51, -100.0, 49, -99.9)}};  // 0.001 bb: rounds to 0.00
  const MatchupBreakdown pool{{a, actions(50, 0.0, 50, 0.0)},
                              {b, actions(50, 0.0, 50, 0.0)},
                              {c, actions(50, 0.0, 50, 0.0)}};
  const auto leaks = find_matchup_leaks(hero, pool, 1000);
  // b comes first although a is listed before it: 20 bb over 1,000 hands is 2.0 bb/100, against
  // 1.0 for a.
  ASSERT_EQ(leaks.size(), 2u);
  EXPECT_EQ(leaks[0].label, "CO open vs SB 3-bet");
  EXPECT_DOUBLE_EQ(leaks[0].impact_bb100, 2.0);
  EXPECT_EQ(leaks[1].label, "BB vs CO/BTN open");
  EXPECT_DOUBLE_EQ(leaks[1].impact_bb100, 1.0);
}

TEST(MatchupLeaks, AnUnknownResultIsNotPricedAsZero) {
  // A seat that is its own group still passes through the pooling; an unknown bb/100 there must
  // stay unknown rather than read as 0.
  const MatchupKey key{"vs_open", "BB", "SB"};
  // Read as 0, the fold result would give an edge of 50 on 20 extra folds, so 10 bb or 1.0 bb/100,
  // and the matchup would be listed.
  const MatchupBreakdown hero{{key, actions(70, std::nullopt, 30, 50.0)}};
  const MatchupBreakdown pool{{key, actions(50, 0.0, 50, 0.0)}};
  EXPECT_TRUE(find_matchup_leaks(hero, pool, 1000).empty());
}

TEST(MatchupLeaks, Labels) {
  EXPECT_EQ(matchup_leak_finder::matchup_label("vs_open", "BB", "UTG/MP"), "BB vs UTG/MP open");
  EXPECT_EQ(matchup_leak_finder::matchup_label("facing_3bet_after_open", "CO", "BTN"),
            "CO open vs BTN 3-bet");
  // A decision type without its own wording falls back to the two positions.
  EXPECT_EQ(matchup_leak_finder::matchup_label("squeeze", "BB", "CO"), "BB vs CO");
  EXPECT_EQ(matchup_leak_finder::opponent_group("SB"), "SB");
  EXPECT_EQ(matchup_leak_finder::opponent_group("BTN"), "CO/BTN");
}

}  // namespace
}  // namespace quillrake::core::coaching
