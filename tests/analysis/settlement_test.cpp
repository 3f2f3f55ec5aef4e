/*
 * Checks how one player's net result in a hand is shared out among the players on the other side
 * of it. Each test builds a hand, runs it through settle for one viewpoint after another and
 * compares the outcome with hand-computed amounts. A positive amount is money gained from the
 * named player, a negative one money lost to him.
 */
#include "core/analysis/settlement.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "hand_builder.h"

namespace quillrake::core::analysis {
namespace {

using test::HandBuilder;
using Split = std::vector<std::pair<std::string, double>>;

// Copies the result into a vector in iteration order, so the tests also pin the order in which
// opponents come out.
Split settle(const models::Hand& hand, std::string_view player) {
  models::NameAmounts m = settlement_for_player(hand.actions, hand.winnings, player);
  return Split(m.begin(), m.end());
}

// The size check must abort the helper, because the loop indexes want by the length of got.
void expect_split(const Split& got, const Split& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].first, want[i].first);
    EXPECT_NEAR(got[i].second, want[i].second, 1e-9) << got[i].first;
  }
}

TEST(Settlement, WinnerSplitsByLossesLosersOweTheWinner) {
  // Nets: A +30, B -10, C -20.
  models::Hand h = HandBuilder().call("A", 20).call("B", 10).call("C", 20).win("A", 50).build();
  // A's gain of 30 is split by loss: 10 of the 30 lost came from B, 20 from C.
  expect_split(settle(h, "A"), {{"B", 10.0}, {"C", 20.0}});
  expect_split(settle(h, "B"), {{"A", -10.0}});
  expect_split(settle(h, "C"), {{"A", -20.0}});
}

TEST(Settlement, LoserSplitsByGains) {
  // Nets: A +20, B +10, C -30.
  models::Hand h =
      HandBuilder().call("A", 30).call("B", 30).call("C", 30).win("A", 50).win("B", 40).build();
  // C's loss of 30 follows the gains of 20 and 10, so A gets two thirds of it.
  expect_split(settle(h, "C"), {{"A", -20.0}, {"B", -10.0}});
  expect_split(settle(h, "A"), {{"C", 20.0}});
  expect_split(settle(h, "B"), {{"C", 10.0}});
}

TEST(Settlement, RakeMakesTheTwoSidesDiffer) {
  models::Hand h = HandBuilder().call("A", 10.5).call("B", 10.5).win("A", 20.5).build();
  // A nets 20.5 - 10.5 = 10 while B is down 10.5; each view adds up to its own player's net, and
  // the 0.5 gap is the rake.
  expect_split(settle(h, "A"), {{"B", 10.0}});
  expect_split(settle(h, "B"), {{"A", -10.5}});
}

TEST(Settlement, MoneyInFollowsTheChipAccounting) {
  // B's unmatched 60 never counts as lost: the largest total is capped at the second.
  models::Hand h = HandBuilder().bet("B", 100).call("A", 40).win("A", 80).build();
  expect_split(settle(h, "B"), {{"A", -40.0}});
  // A put in 40 and won 80, so the 40 gained equals B's capped loss.
  expect_split(settle(h, "A"), {{"B", 40.0}});
}

TEST(Settlement, NothingToSettle) {
  // D broke even: an empty map of its own and absent from everyone else's.
  models::Hand h =
      HandBuilder().call("A", 10).call("B", 10).call("D", 10).win("A", 20).win("D", 10).build();
  EXPECT_TRUE(settle(h, "D").empty());
  expect_split(settle(h, "A"), {{"B", 10.0}});
  expect_split(settle(h, "B"), {{"A", -10.0}});
  EXPECT_TRUE(settle(h, "Nobody").empty());

  models::Hand nearly_even =
      HandBuilder().call("A", 10).call("B", 10).win("A", 10 + 1e-10).win("B", 10 - 1e-10).build();
  // Nets of plus and minus 1e-10 are not exactly zero, yet they must count as even rather than
  // yield a tiny entry.
  EXPECT_TRUE(settle(nearly_even, "A").empty());

  // Winnings that no recorded loss covers.
  models::Hand uncovered = HandBuilder().win("A", 5).build();
  EXPECT_TRUE(settle(uncovered, "A").empty());

  EXPECT_TRUE(settlement_for_player({}, {}, "A").empty());
}

}  // namespace
}  // namespace quillrake::core::analysis
