/*
 * Checks how find_similar_villains gates, scores and orders candidates against a target. The row
 * helper builds one player's counts over 100 chances, so a count reads directly as a percentage,
 * and rows_of turns such rows into the name-and-row list that the search takes. The last test also
 * passes the same players as a map keyed by name.
 */
#include "core/coaching/villain_similarity.h"

#include <gtest/gtest.h>

namespace quillrake::core::coaching {
namespace {

using analysis::PopulationRow;
using villain_similarity::find_similar_villains;
using villain_similarity::PopulationRows;
using villain_similarity::SimilarPlayer;

/// A row with the given percentages (each over 100 chances; none leaves the divisor at 0).
PopulationRow row(const std::string& name, long long hands, std::optional<int> vpip,
                  std::optional<int> pfr, std::optional<int> three_bet,
                  std::optional<int> fold_3bet, std::optional<int> wwsf, std::optional<int> wtsd) {
  PopulationRow r(name);
  r.hands = hands;
  // VPIP and PFR share one divisor, so giving just one of them makes the other a real 0%, not a
  // missing value.
  if (vpip || pfr) r.vpip_pfr_opp = 100;
  r.vpip = vpip.value_or(0);
  r.pfr = pfr.value_or(0);
  if (three_bet) r.three_bet_opp = 100, r.three_bet = *three_bet;
  if (fold_3bet) r.faced_3bet_opp = 100, r.folded_to_3bet = *fold_3bet;
  if (wwsf || wtsd) r.saw_flop = 100;
  r.won_saw_flop = wwsf.value_or(0);
  r.reached_showdown = wtsd.value_or(0);
  return r;
}

PopulationRows rows_of(std::vector<PopulationRow> rows) {
  PopulationRows out;
  for (auto& r : rows) out.push_back({r.name, r});
  return out;
}

TEST(SimilarVillains, WorkedExampleLeavesOutAOneSidedDimension) {
  const auto rows = rows_of(
      {row("target", 5, 30, 20, 8, 60, 45, 28), row("cand", 100, 25, 22, 6, std::nullopt, 40, 30)});
  // The five shared differences are 5, 2, 2, 5 and 2, a mean of 3.2, and the score is 100 minus
  // twice that: 93.6.
  EXPECT_EQ(find_similar_villains("target", rows),
            (std::vector<SimilarPlayer>{{"cand", 93.6, 100}}));
}

TEST(SimilarVillains, GatesScoresAndOrder) {
  // With 29 hands few misses the default minimum that twin meets with 30; the target's own single
  // hand doesn't matter. The mean difference of far is about 58, so its score stops at 0, yet it
  // is still listed.
  const auto rows = rows_of({
      row("few", 29, 30, 20, 8, 60, 45, 28),
      row("twin", 30, 30, 20, 8, 60, 45, 28),
      row("far", 200, 90, 80, 70, 0, 0, 90),
      row("target", 1, 30, 20, 8, 60, 45, 28),
      row("one_dim", 40, std::nullopt, std::nullopt, 18, std::nullopt, std::nullopt, std::nullopt),
      row("none_shared", 40, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
          std::nullopt),
      row("twin2", 31, 30, 20, 8, 60, 45, 28),
  });
  const auto found = find_similar_villains("target", rows);
  // one_dim shares only the 3-bet: 18 against 8 is a mean difference of 10.
  EXPECT_EQ(
      found,
      (std::vector<SimilarPlayer>{
          {"twin", 100.0, 30}, {"twin2", 100.0, 31}, {"one_dim", 80.0, 40}, {"far", 0.0, 200}}));
  EXPECT_TRUE(find_similar_villains("nobody", rows).empty());
  EXPECT_EQ(find_similar_villains("target", rows, 5, 29).front().name, "few");
}

TEST(SimilarVillains, ReturnsOnlyTheLimit) {
  std::vector<PopulationRow> list{row("target", 50, 30, 20, 8, 60, 45, 28)};
  // VPIP falls from 37 for p0 to 31 for p6, so later players are closer to the target's 30.
  for (int i = 0; i < 7; ++i)
    list.push_back(row("p" + std::to_string(i), 50, 30 + 7 - i, 20, 8, 60, 45, 28));
  const auto found = find_similar_villains("target", rows_of(list));
  ASSERT_EQ(found.size(), 5u);
  EXPECT_EQ(found.front().name, "p6");
  EXPECT_EQ(found.back().name, "p2");

  std::map<std::string, PopulationRow> by_name;
  for (const auto& r : list) by_name[r.name] = r;
  EXPECT_EQ(find_similar_villains("target", by_name, 2),
            (std::vector<SimilarPlayer>{found[0], found[1]}));
}

}  // namespace
}  // namespace quillrake::core::coaching
