/*
 * Checks two analyses of a hand: which seated players saw the flop, reached showdown and won, and
 * how often each player bet or raised, called and folded on each street. The showdown half is
 * driven by a table of hands with expected flags, which one parameterised test compares seat by
 * seat. The aggression half builds its hands inline and looks counts up by street, then by player.
 * The last test works on bare counts to pin the ratios derived from them.
 */
#include "core/analysis/showdown_flags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hand_builder.h"

namespace quillrake::core::analysis {
namespace {

using models::Hand;
using test::HandBuilder;

// One hand with its expected flags. The expected list must cover every seat, even those whose
// flags are all false, since the test compares sizes and then walks both lists in step.
struct ShowdownCase {
  std::string name;
  Hand hand;
  /// (player, saw_flop, reached_showdown, won_hand) for every seated player, in seat order.
  std::vector<std::tuple<std::string, bool, bool, bool>> expected;
};

// Found by gtest through argument-dependent lookup, so a failing case prints its name instead of a
// raw byte dump of the struct.
void PrintTo(const ShowdownCase& c, std::ostream* os) { *os << c.name; }

// The cases separate the three flags from each other. A preflop all-in still counts as seeing the
// flop and reaching showdown once the board is dealt, while a river fold leaves the winner with
// saw_flop and won_hand but no showdown. With side pots two players can have won_hand in the same
// hand.
std::vector<ShowdownCase> showdown_cases() {
  return {
      {"ends_preflop_nobody_saw_flop",
       HandBuilder()
           .table({"BTN", "SB", "BB"})
           .post_blinds("SB", "BB")
           .raise("BTN", 3)
           .fold("SB")
           .fold("BB")
           .uncalled("BTN", 2)
           .win("BTN", 2.5)
           .build(),
       {{"BTN", false, false, true}, {"SB", false, false, false}, {"BB", false, false, false}}},
      {"allin_preflop_board_run_out",
       HandBuilder()
           .table({"BTN", "SB", "BB"})
           .post_blinds("SB", "BB")
           .allin("BTN", 50)
           .fold("SB")
           .call("BB", 49)
           .deal({"2♣", "7♦", "9♥", "J♠", "K♣"})
           .win("BB", 100.5)
           .build(),
       {{"BTN", true, true, false}, {"SB", false, false, false}, {"BB", true, true, true}}},
      {"river_fold_leaves_one_player",
       HandBuilder()
           .table({"SB", "BB"})
           .post_blinds("SB", "BB")
           .call("SB", 0.5)
           .check("BB")
           .flop({"2♣", "7♦", "9♥"})
           .check("BB")
           .check("SB")
           .turn("J♠")
           .check("BB")
           .check("SB")
           .river("K♣")
           .bet("BB", 1)
           .fold("SB")
           .uncalled("BB", 1)
           .win("BB", 2)
           .build(),
       {{"SB", true, false, false}, {"BB", true, false, true}}},
      // A side-pot winner has won_hand as much as the main-pot winner.
      {"split_and_side_pots",
       HandBuilder()
           .table({"A", "B", "C"})
           .post_blinds("B", "C")
           .allin("A", 10)
           .call("B", 29.5)
           .call("C", 29)
           .deal({"2♣", "7♦", "9♥", "J♠", "K♣"})
           .win("A", 30)
           .win("B", 40)
           .build(),
       {{"A", true, true, true}, {"B", true, true, true}, {"C", true, true, false}}},
      // A seat listed with no entry at all (sitting out) is not in the hand: the heads-up pot
      // stays heads-up and he neither sees the flop nor reaches the showdown.
      {"seat_without_entries_is_not_in_the_hand",
       HandBuilder()
           .table({"BTN", "SB", "BB", "AWAY"})
           .post_blinds("SB", "BB")
           .fold("BTN")
           .call("SB", 0.5)
           .check("BB")
           .flop({"2♣", "7♦", "9♥"})
           .bet("SB", 1)
           .fold("BB")
           .uncalled("SB", 1)
           .win("SB", 2)
           .build(),
       {{"BTN", false, false, false},
        {"SB", true, false, true},
        {"BB", true, false, false},
        {"AWAY", false, false, false}}},
  };
}

class Showdown : public ::testing::TestWithParam<ShowdownCase> {};

TEST_P(Showdown, FlagsPerSeatedPlayer) {
  const auto& c = GetParam();
  const auto got = analyze_showdown(c.hand);
  // Must abort on a mismatch: the loop below advances i once per result and would otherwise index
  // past the end of expected.
  ASSERT_EQ(got.size(), c.expected.size());
  size_t i = 0;
  for (const auto& [name, f] : got) {
    // Pairs results with expectations by position, so a wrong seat order fails on the name before
    // the flags are compared.
    const auto& [want_name, saw, reached, won] = c.expected[i++];
    EXPECT_EQ(name, want_name);
    EXPECT_EQ(f.saw_flop, saw) << name;
    EXPECT_EQ(f.reached_showdown, reached) << name;
    EXPECT_EQ(f.won_hand, won) << name;
  }
}

// The last argument generates the test name suffixes, which gtest requires to be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Showdown, ::testing::ValuesIn(showdown_cases()), test::CaseName());

// Can share the name Showdown with the fixture because the instantiated cases are registered under
// the prefix Cases/.
TEST(Showdown, UnseatedActorsGetNoRecord) {
  // The ghost opens the betting and A calls him, yet only the two seats appear in the result.
  const Hand h = HandBuilder().table({"A", "B"}).bet("ghost", 1).call("A", 1).build();
  EXPECT_EQ(analyze_showdown(h).names(), (std::vector<std::string>{"A", "B"}));
}

using Counts = AggressionCounts;

// Counts holds bets and raises, then calls, then folds. An all-in has no column of its own: it is
// sorted by what it does to the current bet, so BTN's 2.5 against 3 is a call and SB's 4.5 in
// total is a raise.
TEST(Aggression, CountsPerStreetAndPlayer) {
  const Hand h = HandBuilder()
                     .table({"BTN", "SB", "BB", "CO"})
                     .post_blinds("SB", "BB")
                     .raise("CO", 3)     // raise: bet_raise
                     .allin("BTN", 2.5)  // all-in for less than the bet: call
                     .allin("SB", 4)     // 4.5 total lifts 3 by 1.5: raise
                     .fold("BB")
                     .call("CO", 1.5)
                     .uncalled("SB", 0)
                     .flop({"2♣", "7♦", "9♥"})
                     .check("SB")
                     .bet("CO", 2)
                     .raise("SB", 6)
                     .fold("CO")
                     .build();
  const auto got = analyze_aggression(h);
  // All four streets are present even though the hand ends on the flop; the unplayed ones are
  // empty.
  EXPECT_EQ(got.names(), (std::vector<std::string>{"PREFLOP", "FLOP", "TURN", "RIVER"}));
  const auto& pre = got.at("PREFLOP");
  // Players come in the order of their first entry on the street, with the blind posts counting as
  // entries, and not in seat order, which would put BTN first.
  EXPECT_EQ(pre.names(), (std::vector<std::string>{"SB", "BB", "CO", "BTN"}));
  EXPECT_EQ(pre.at("CO"), (Counts{1, 1, 0}));
  EXPECT_EQ(pre.at("BTN"), (Counts{0, 1, 0}));
  EXPECT_EQ(pre.at("SB"), (Counts{1, 0, 0}));
  EXPECT_EQ(pre.at("BB"), (Counts{0, 0, 1}));
  const auto& flop = got.at("FLOP");
  EXPECT_EQ(flop.at("SB"), (Counts{1, 0, 0}));  // the check counts nowhere
  EXPECT_EQ(flop.at("CO"), (Counts{1, 0, 1}));  // bet, then fold to the raise
  EXPECT_TRUE(got.at("TURN").empty());
  EXPECT_TRUE(got.at("RIVER").empty());
}

TEST(Aggression, PostsAndChecksGiveZeroRecords) {
  const Hand h = HandBuilder()
                     .table({"SB", "BB"})
                     .post_blinds("SB", "BB")
                     .call("SB", 0.5)
                     .check("BB")
                     .flop({"2♣", "7♦", "9♥"})
                     .check("BB")
                     .bet("SB", 1)
                     .call("BB", 1)
                     .build();
  const auto got = analyze_aggression(h);
  // BB only posts and checks preflop. He still needs a record, because at looks him up by name,
  // but all its counts stay zero.
  EXPECT_EQ(got.at("PREFLOP").at("BB"), (Counts{0, 0, 0}));
  // SB's post adds nothing; the single call is his completion of 0.5.
  EXPECT_EQ(got.at("PREFLOP").at("SB"), (Counts{0, 1, 0}));
  EXPECT_EQ(got.at("FLOP").at("BB"), (Counts{0, 1, 0}));
  EXPECT_EQ(got.at("FLOP").at("SB"), (Counts{1, 0, 0}));
}

// The factor is bets and raises over calls: 2 / 3 gives 0.67. The frequency is bets and raises
// over all three counts: 1 / 3 gives 33.33. A zero divisor yields no value rather than zero or
// infinity. Exact comparison works here because the results are already rounded.
TEST(Aggression, RatesRoundToTwoDecimals) {
  EXPECT_EQ((Counts{3, 0, 0}).af(), std::nullopt);
  EXPECT_EQ((Counts{0, 0, 0}).afq_pct(), std::nullopt);
  EXPECT_EQ((Counts{1, 1, 1}).afq_pct(), 33.33);
  EXPECT_EQ((Counts{2, 3, 0}).af(), 0.67);
  EXPECT_EQ((Counts{1, 2, 3}).add(Counts{4, 5, 6}), (Counts{5, 7, 9}));
}

}  // namespace
}  // namespace quillrake::core::analysis
