/*
 * Tests find_gto_matchup_leaks, which sets a player's fold share in a spot against the reference
 * and weighs the gap by what folding and continuing earned, and actual_action_mix_grid, which
 * turns the player's own actions into shares per hand label. The fixture picks its hands from the
 * charts by fold share instead of naming them, so these tests do not hang on one solve of the
 * charts. Rows builds the input with running ids, which lets a test tell by position which hands
 * must be reported.
 */
#include "core/coaching/gto_matchup_leak_finder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/analysis/hand_notation.h"
#include "core/coaching/gto_action_mix.h"

namespace quillrake::core::coaching {
namespace {

using gto_matchup_leak_finder::actual_action_mix_grid;
using gto_matchup_leak_finder::find_gto_matchup_leaks;
using gto_matchup_leak_finder::GtoMatchupRow;

/// Two card texts that make `label`.
std::pair<std::string, std::string> cards_for(const std::string& label) {
  const std::string hi(1, label[0]);
  const std::string lo(1, label[1]);
  // Two characters mean a pair, which needs two suits to be two different cards. With a third
  // character, s gives both cards one suit and anything else gives them different suits.
  if (label.size() == 2) return {hi + "s", lo + "h"};
  if (label[2] == 's') return {hi + "d", lo + "d"};
  return {hi + "c", lo + "s"};
}

/// The first grid label whose reference fold share in the spot satisfies `want`.
std::string label_where(const char* decision, const char* seat, const char* opp,
                        bool (*want)(double fold)) {
  for (const auto& row : analysis::grid_layout())
    for (const std::string& label : row) {
      // Labels without an answer are skipped, so in a spot the reference does not grade the search
      // runs through the whole grid and finds nothing.
      const auto mix = gto_action_mix(decision, seat, opp, label);
      if (mix && want(mix->fold)) return label;
    }
  // The callers check for this empty result before they build rows, because cards_for reads the
  // first two characters of the label.
  return "";
}

struct Rows {
  std::vector<GtoMatchupRow> rows;
  // Runs on across add calls, so ids follow the order of insertion: after a first add of 45 rows
  // the next row is h45.
  int next_id = 0;
  // Profit and big blind share one unit. A profit of -0.5 at the default big blind of 0.5 is -1
  // big blind a hand, or -100 bb/100.
  void add(const char* decision, const char* seat, const char* opp, const std::string& label,
           const char* action, double profit, int count = 1,
           std::optional<double> big_blind = 0.5) {
    const auto [c1, c2] = cards_for(label);
    for (int i = 0; i < count; ++i)
      rows.push_back(GtoMatchupRow{"h" + std::to_string(next_id++), decision, seat, opp, action,
                                   profit, big_blind, c1, c2});
  }
};

constexpr const char* VS_OPEN = "vs_open";

class GtoMatchupLeaks : public ::testing::Test {
 protected:
  void SetUp() override {
    // The shares are compared exactly, so a hand with a tiny rounding remainder in its fold share
    // is passed over.
    always_folds = label_where(VS_OPEN, "BB", "BTN", [](double f) { return f == 1.0; });
    never_folds = label_where(VS_OPEN, "BB", "BTN", [](double f) { return f == 0.0; });
    // A fatal failure in SetUp keeps the test body from running, so no test works with an empty
    // label.
    ASSERT_FALSE(always_folds.empty());
    ASSERT_FALSE(never_folds.empty());
  }
  std::string always_folds;
  std::string never_folds;
};

TEST_F(GtoMatchupLeaks, WorkedExample) {
  // 100 graded decisions: 45 hands the reference always folds, 55 it never folds. The player
  // folds 60 (15 of them hands the reference plays), folding at -100 bb/100 and continuing at +20.
  Rows r;
  r.add(VS_OPEN, "BB", "BTN", always_folds, "fold", -0.5, 45);
  r.add(VS_OPEN, "BB", "BTN", never_folds, "fold", -0.5, 15);
  r.add(VS_OPEN, "BB", "BTN", never_folds, "call", 0.1, 30);
  r.add(VS_OPEN, "BB", "BTN", never_folds, "raise", 0.1, 10);
  // The player folds 60% against 45%, and continuing earns 20 - (-100) = 120 bb/100 more than
  // folding, so the spot costs 0.15 * 120 = 18 bb/100. It makes up 100 of the 10000 hands, which
  // scales the impact to 0.18.
  const auto leaks = find_gto_matchup_leaks(r.rows, 10000);
  ASSERT_EQ(leaks.size(), 1u);
  const auto& e = leaks[0];
  EXPECT_EQ(e.label, "BB vs BTN open");
  EXPECT_EQ(e.opponent_position, "BTN");
  EXPECT_EQ(e.n, 100);
  EXPECT_EQ(e.fold_n, 60);
  EXPECT_EQ(e.continue_n, 40);
  EXPECT_DOUBLE_EQ(e.hero_fold_pct, 60.0);
  EXPECT_DOUBLE_EQ(e.gto_fold_pct, 45.0);
  EXPECT_NEAR(e.fold_bb100, -100.0, 1e-9);
  EXPECT_NEAR(e.continue_bb100, 20.0, 1e-9);
  EXPECT_DOUBLE_EQ(e.impact_bb100, 0.18);
  // Only the 15 folds of hands the reference plays went against its majority action.
  ASSERT_EQ(e.leak_hand_ids.size(), 15u);
  // The first add used h0 to h44 for folds that agree with the reference, so the 15 wrong folds
  // start at h45.
  EXPECT_EQ(e.leak_hand_ids.front(), "h45");
  EXPECT_EQ(e.leak_hand_ids.back(), "h59");
}

TEST_F(GtoMatchupLeaks, EachBranchNeedsTheMinimumAndUngradedRowsDoNotCount) {
  Rows r;
  // 40 graded rows are not enough when one branch holds 19 of them. The single fold added further
  // down brings that branch to 20 and the leak appears.
  r.add(VS_OPEN, "BB", "BTN", never_folds, "fold", -0.5, 19);
  r.add(VS_OPEN, "BB", "BTN", never_folds, "call", 1.0, 21);
  // MP facing a UTG open is a spot the reference does not answer: 50 rows, none graded.
  r.add(VS_OPEN, "MP", "UTG", "AA", "call", 5.0, 50);
  EXPECT_TRUE(find_gto_matchup_leaks(r.rows, 1000).empty());

  r.add(VS_OPEN, "BB", "BTN", never_folds, "fold", -0.5, 1);
  const auto leaks = find_gto_matchup_leaks(r.rows, 1000);
  ASSERT_EQ(leaks.size(), 1u);
  // 20 folds and 21 calls; the 50 rows of MP against UTG would have made it 91.
  EXPECT_EQ(leaks[0].n, 41);
  // The impact is a share of the total hand count, so a count of zero or none gives no leaks
  // instead of a division by zero.
  EXPECT_TRUE(find_gto_matchup_leaks(r.rows, 0).empty());
  EXPECT_TRUE(find_gto_matchup_leaks(r.rows, std::nullopt).empty());
}

TEST_F(GtoMatchupLeaks, RowsWithoutABigBlindLeaveTheBranchesButStayGraded) {
  Rows r;
  r.add(VS_OPEN, "BB", "BTN", never_folds, "fold", -0.5, 20);
  r.add(VS_OPEN, "BB", "BTN", never_folds, "fold", -0.5, 20, std::nullopt);
  r.add(VS_OPEN, "BB", "BTN", never_folds, "call", 1.0, 20);
  const auto leaks = find_gto_matchup_leaks(r.rows, 1000);
  ASSERT_EQ(leaks.size(), 1u);
  EXPECT_EQ(leaks[0].n, 60);
  EXPECT_EQ(leaks[0].fold_n, 20);
  // The player's fold share counts only the folds with a big blind: 20 of 60.
  EXPECT_DOUBLE_EQ(leaks[0].hero_fold_pct, 33.3);
}

TEST_F(GtoMatchupLeaks, FoldingLikeTheReferenceOrTheWrongWayIsNotListed) {
  Rows same;
  same.add(VS_OPEN, "BB", "BTN", always_folds, "fold", -0.5, 30);
  same.add(VS_OPEN, "BB", "BTN", never_folds, "call", 1.0, 30);
  // 30 of 60 hands are folded and the reference folds the same half, so the gap is zero and so is
  // the impact.
  EXPECT_TRUE(find_gto_matchup_leaks(same.rows, 1000).empty());

  // Folds more than the reference while folding earned more: negative impact.
  Rows wrong;
  wrong.add(VS_OPEN, "BB", "BTN", always_folds, "fold", -0.5, 30);
  wrong.add(VS_OPEN, "BB", "BTN", never_folds, "fold", -0.5, 10);
  wrong.add(VS_OPEN, "BB", "BTN", never_folds, "call", -2.0, 20);
  // The player folds 40 of 60 against the reference's 30, but continuing earns -400 bb/100 and
  // folding -100. A gap of +1/6 times an edge of -300 is -50, and a spot where the deviation paid
  // is no leak.
  EXPECT_TRUE(find_gto_matchup_leaks(wrong.rows, 1000).empty());

  // Folds less while folding earned more: listed, with the continues of always-folded hands.
  Rows loose;
  loose.add(VS_OPEN, "BB", "BTN", always_folds, "fold", -0.5, 20);
  loose.add(VS_OPEN, "BB", "BTN", always_folds, "call", -2.0, 20);
  loose.add(VS_OPEN, "BB", "BTN", never_folds, "call", -2.0, 20);
  // The player folds 20 of 60 where the reference folds 40, and the edge of continuing is -400 -
  // (-100) = -300. Two negative factors, -1/3 and -300, make an impact of +100 within the spot.
  const auto leaks = find_gto_matchup_leaks(loose.rows, 1000);
  ASSERT_EQ(leaks.size(), 1u);
  EXPECT_GT(leaks[0].impact_bb100, 0.0);
  EXPECT_LT(leaks[0].edge_bb100(), 0.0);
  EXPECT_EQ(leaks[0].leak_hand_ids.size(), 20u);
  EXPECT_EQ(leaks[0].leak_hand_ids.front(), "h20");
}

TEST_F(GtoMatchupLeaks, AHalfFoldedHandCountsAsOneTheReferenceFolds) {
  const std::string half = label_where(VS_OPEN, "BB", "BTN", [](double f) { return f == 0.5; });
  // Whether a hand sits at exactly 0.5 depends on the chart data, so its absence skips the test
  // rather than failing it.
  if (half.empty()) GTEST_SKIP() << "no hand at exactly 0.5 in this chart";
  Rows r;
  r.add(VS_OPEN, "BB", "BTN", half, "fold", -0.5, 20);
  // The player folds 20 of 60, below the reference's 50%, and continuing earns less than folding,
  // so the spot is listed and its hand ids can be checked.
  r.add(VS_OPEN, "BB", "BTN", half, "call", -2.0, 40);
  const auto leaks = find_gto_matchup_leaks(r.rows, 100);
  ASSERT_EQ(leaks.size(), 1u);
  EXPECT_EQ(leaks[0].leak_hand_ids.size(), 40u);  // the calls, never the folds
}

TEST(ActualActionMixGrid, SharesPerLabelInOrderOfFirstRow) {
  Rows r;
  r.add(VS_OPEN, "BB", "BTN", "KQo", "call", 0.0);
  r.add(VS_OPEN, "BB", "BTN", "AA", "fold", 0.0);
  r.add(VS_OPEN, "BB", "BTN", "KQo", "raise", 0.0);
  // This row has another opponent and the next one another decision type. If either filter failed,
  // 72o would show up as a third label.
  r.add(VS_OPEN, "BB", "CO", "72o", "fold", 0.0);
  r.add("facing_3bet_after_open", "BB", "BTN", "72o", "fold", 0.0);
  const auto grid = actual_action_mix_grid(r.rows, VS_OPEN, "BB", "BTN");
  ASSERT_EQ(grid.size(), 2u);
  EXPECT_EQ(grid[0].first, "KQo");
  // KQo has one call and one raise, so each gets 1/2. It comes ahead of AA because its first row
  // does, even though its second row follows that of AA.
  EXPECT_EQ(grid[0].second, (ActionMix{0.0, 0.5, 0.5}));
  EXPECT_EQ(grid[1].first, "AA");
  EXPECT_EQ(grid[1].second, (ActionMix{1.0, 0.0, 0.0}));
  EXPECT_TRUE(actual_action_mix_grid({}, VS_OPEN, "BB", "BTN").empty());
}

}  // namespace
}  // namespace quillrake::core::coaching
