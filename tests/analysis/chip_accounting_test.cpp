/*
 * Checks how the chips each player put in are added up, how profit follows from that, and when an
 * all-in counts as a raise. The InvestedCase rows build action logs with HandBuilder and list the
 * totals compute_invested() must return once the largest has been lowered to the second largest.
 * Whole hands then go through compute_profit(), which subtracts those totals from the winnings.
 * Amounts are in the units of the log, with blinds of 0.5 and 1.
 */
#include "core/analysis/chip_accounting.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "hand_builder.h"

namespace quillrake::core::analysis {
namespace {

using models::Hand;
using test::HandBuilder;
using Totals = std::vector<std::pair<std::string, double>>;

// Copying into a vector allows comparison by index, so the order in which the players are listed
// is tested along with the amounts.
Totals as_totals(const models::NameAmounts& m) { return Totals(m.begin(), m.end()); }

struct InvestedCase {
  std::string name;
  Hand hand;
  // Players who put nothing in must be left out here, not listed with zero.
  Totals expected;
};

void PrintTo(const InvestedCase& c, std::ostream* os) { *os << c.name; }

class ComputeInvested : public ::testing::TestWithParam<InvestedCase> {};

TEST_P(ComputeInvested, SumsStreetsAndCapsTheLargest) {
  const auto& c = GetParam();
  const auto got = as_totals(compute_invested(c.hand));
  // Comes before the loop because the loop indexes `expected` by the size of `got`; a player who
  // should be absent fails here.
  ASSERT_EQ(got.size(), c.expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].first, c.expected[i].first);
    EXPECT_DOUBLE_EQ(got[i].second, c.expected[i].second) << got[i].first;
  }
}

// Bets, calls and all-ins add to a player's street total, whereas a raise sets it. In
// raise_sets_street_total SB goes to 3, calls 6 more to reach 9, and adds 5 on the flop: 14.
// Capping needs a second total to cap to: 30 against 10 becomes 10, 50 against 50 stays although C
// has just 20, and a lone 5 is left as it is. A raise without an amount changes nothing, so SB's
// 0.5 plus a call of 2.5 gives 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComputeInvested,
    ::testing::Values(
        InvestedCase{"equal_totals_stay",
                     HandBuilder().table({"A", "B"}).bet("A", 10).call("B", 10).build(),
                     {{"A", 10}, {"B", 10}}},
        InvestedCase{"largest_lowered_to_second",
                     HandBuilder().table({"A", "B"}).bet("A", 30).allin("B", 10).build(),
                     {{"A", 10}, {"B", 10}}},
        InvestedCase{
            "two_equal_leaders_stay",
            HandBuilder().table({"A", "B", "C"}).bet("A", 50).call("B", 50).allin("C", 20).build(),
            {{"A", 50}, {"B", 50}, {"C", 20}}},
        InvestedCase{"folder_without_post_absent",
                     HandBuilder()
                         .table({"BTN", "SB", "BB"})
                         .post_blinds("SB", "BB")
                         .fold("BTN")
                         .call("SB", 0.5)
                         .check("BB")
                         .build(),
                     {{"SB", 1}, {"BB", 1}}},
        // A raise-to amount replaces the street total, the posted blind included.
        InvestedCase{"raise_sets_street_total",
                     HandBuilder()
                         .table({"SB", "BB"})
                         .post_blinds("SB", "BB")
                         .raise("SB", 3)
                         .raise("BB", 9)
                         .call("SB", 6)
                         .flop({"2♣", "3♦", "4♥"})
                         .bet("BB", 5)
                         .call("SB", 5)
                         .build(),
                     {{"SB", 14}, {"BB", 14}}},
        // The bettor's uncovered excess comes back through the log's own return entry.
        InvestedCase{"uncalled_return_in_log",
                     HandBuilder()
                         .table({"A", "B"})
                         .flop({"2♣", "3♦", "4♥"})
                         .bet("A", 1.0)
                         .allin("B", 0.4)
                         .uncalled("A", 0.6)
                         .build(),
                     {{"A", 0.4}, {"B", 0.4}}},
        // Walk: the big blind's uncalled half comes back by the capping rule.
        InvestedCase{"walk",
                     HandBuilder()
                         .table({"BTN", "SB", "BB"})
                         .post_blinds("SB", "BB")
                         .fold("BTN")
                         .fold("SB")
                         .build(),
                     {{"SB", 0.5}, {"BB", 0.5}}},
        InvestedCase{"single_contributor_unchanged",
                     HandBuilder().table({"A", "B"}).bet("A", 5).fold("B").build(),
                     {{"A", 5}}},
        InvestedCase{"raise_without_amount_keeps_total",
                     HandBuilder()
                         .table({"SB", "BB"})
                         .post_blinds("SB", "BB")
                         .act("SB", models::ActionKind::RAISE, std::nullopt)
                         .raise("BB", 3)
                         .call("SB", 2.5)
                         .build(),
                     {{"SB", 3}, {"BB", 3}}},
        InvestedCase{"empty_log", HandBuilder().table({"A", "B"}).build(), {}}),
    test::CaseName());

TEST(ChipAccounting, ProfitIsWinningsLessInvested) {
  const Hand h = HandBuilder()
                     .table({"BTN", "SB", "BB"})
                     .post_blinds("SB", "BB")
                     .raise("BTN", 3)
                     .fold("SB")
                     .call("BB", 2)
                     .flop({"2♣", "3♦", "4♥"})
                     .bet("BB", 20)
                     .fold("BTN")
                     .uncalled("BB", 20)
                     .win("BB", 6.5)
                     .build();
  // BB has 1 + 2 in before the flop, and the 20 bet there comes back in full, leaving 3 against
  // 6.5 won. That 6.5 is 3 + 3 + 0.5, so the three profits add up to zero.
  EXPECT_DOUBLE_EQ(compute_profit(h, "BB"), 3.5);
  EXPECT_DOUBLE_EQ(compute_profit(h, "BTN"), -3.0);
  EXPECT_DOUBLE_EQ(compute_profit(h, "SB"), -0.5);
  // A name that is not in the hand has neither winnings nor chips in, which gives zero and no
  // error.
  EXPECT_DOUBLE_EQ(compute_profit(h, "nobody"), 0.0);
  // A player who only folded, without posting, has profit equal to its winnings.
  const Hand folded = HandBuilder().table({"A", "B"}).fold("A").win("A", 2).build();
  // Absent from the map altogether, so code that looks a player up must allow for a missing entry.
  EXPECT_FALSE(compute_invested(folded).contains("A"));
  EXPECT_DOUBLE_EQ(compute_profit(folded, "A"), 2.0);
}

// The second argument is the level the action reaches and the third the bet it has to beat. An
// all-in is judged by comparing the two, while the words Raise, Bet and Call settle the answer
// here whatever the amounts.
TEST(ChipAccounting, AllinIsARaiseOnlyWhenItLiftsTheBetByMoreThanEpsilon) {
  EXPECT_TRUE(is_raise_like("Raise", 1.0, 5.0));  // even a short raise entry is a raise
  EXPECT_TRUE(is_raise_like("Allin", 1.5, 1.0));
  EXPECT_TRUE(is_raise_like("Allin", 1.0 + 2e-09, 1.0));
  // Sensitive to how the comparison is written: in doubles (1.0 + 1e-09) - 1.0 comes out slightly
  // above 1e-09, so testing the difference against 1e-09 would call this a raise.
  EXPECT_FALSE(is_raise_like("Allin", 1.0 + 1e-09, 1.0));
  EXPECT_FALSE(is_raise_like("Allin", 1.0, 1.0));
  EXPECT_FALSE(is_raise_like("Allin", 0.5, 1.0));
  // Opening the betting is no raise, even though 5 is more than 0.
  EXPECT_FALSE(is_raise_like("Bet", 5.0, 0.0));
  EXPECT_FALSE(is_raise_like("Call", 5.0, 0.0));
}

}  // namespace
}  // namespace quillrake::core::analysis
