/*
 * Checks river bet sizing in two stages. river_bet_and_pot_before walks a hand's actions and
 * reports the last river bet, the chips it added and the pot it went into; sizing_bucket then
 * assigns one of three sizes or none. classify_river_sizing_vs_strength counts over many hands
 * whether that bettor held three of a kind or better, which is strong, or less, which is weak.
 * Table hands start from to_the_river, whose fixed pot of 100 lets a first bet be read as a
 * percentage.
 */
#include "core/analysis/river_sizing.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "hand_builder.h"

namespace quillrake::core::analysis {
namespace {

using detail::RiverBet;
using models::Hand;
using test::HandBuilder;
using Play = std::function<void(HandBuilder&)>;

// With no pair and at most two cards of one suit, the board rules out a flush, and three of a kind
// takes a matching pocket pair.
const std::vector<std::string> BOARD = {"K♣", "9♥", "5♦", "3♠", "2♣"};

// V and H, with X a third seat for raises. The pot reaches the river at exactly 100: blinds 1
// and 2 and V's completion (4), then a flop bet of 48 and its call.
HandBuilder to_the_river(const Play& river, std::vector<std::string> v_cards = {"Q♦", "J♠"}) {
  HandBuilder b;
  // V is seated first; helpers further down rely on that when they change or remove the first
  // player.
  b.seat("V", 1).seat("H", 2).seat("X", 3);
  b.post_sb("V", 1).post_bb("H", 2).fold("X").call("V", 1);
  b.flop({BOARD[0], BOARD[1], BOARD[2]}).check("V").bet("H", 48).call("V", 48);
  b.turn(BOARD[3]).check("V").check("H");
  b.river(BOARD[4]);
  river(b);
  // An empty list leaves V without shown cards. Otherwise two entries are read, so a list of one
  // would be out of range.
  if (!v_cards.empty()) b.hole("V", {v_cards[0], v_cards[1]});
  // Aces stay a lone pair on this board, so a river bet by H counts as weak.
  b.hole("H", {"A♠", "A♥"});
  b.hole("X", {"7♣", "7♦"});
  // The builder is returned instead of the finished hand so that a caller can still add to it, as
  // doubled_name does.
  return b;
}

// ---- the walk -------------------------------------------------------------------------------

struct WalkCase {
  std::string name;
  Play river;
  // The player, the chips this action added, and the pot before it; empty when nobody bets the
  // river.
  std::optional<RiverBet> bet;
  std::optional<size_t> bucket;
};
void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

class RiverWalkTest : public ::testing::TestWithParam<WalkCase> {};

TEST_P(RiverWalkTest, LastRiverBetAgainstThePotBeforeIt) {
  const WalkCase& c = GetParam();
  const std::optional<RiverBet> bet =
      detail::river_bet_and_pot_before(to_the_river(c.river).build());
  EXPECT_EQ(bet, c.bet);
  // A bucket is asked for only when there is a bet, so a checked river expects both fields empty.
  const std::optional<size_t> bucket =
      bet ? detail::sizing_bucket(bet->chips, bet->pot_before) : std::nullopt;
  EXPECT_EQ(bucket, c.bucket);
}

// These are positions in RiverSizingCounts as well as results of sizing_bucket, so they have to
// follow the order of the labels: 33-50%, 50-100%, 100% and up.
constexpr size_t SMALL = 0, MEDIUM = 1, OVERBET = 2;

// The pot before a bet includes the earlier river chips. In the re-raise row V has 50 in and goes
// to 450, adding 400 to 100 + 50 + 150 = 300, a ratio of 1.33 and an overbet. In the all-in row H
// adds 50 to 150, which is 0.333 and just inside the smallest bucket, where V's own bet would have
// been half the pot.
INSTANTIATE_TEST_SUITE_P(
    Cases, RiverWalkTest,
    ::testing::Values(
        WalkCase{"bet_0_33_pot", [](HandBuilder& b) { b.check("V").bet("H", 33).call("V", 33); },
                 RiverBet{"H", 33, 100}, SMALL},
        WalkCase{"bet_0_32_pot_no_bucket",
                 [](HandBuilder& b) { b.check("V").bet("H", 32).fold("V"); },
                 RiverBet{"H", 32, 100}, std::nullopt},
        WalkCase{"bet_half_pot", [](HandBuilder& b) { b.bet("V", 50).call("H", 50); },
                 RiverBet{"V", 50, 100}, MEDIUM},
        WalkCase{"bet_the_pot", [](HandBuilder& b) { b.bet("V", 100).call("H", 100); },
                 RiverBet{"V", 100, 100}, OVERBET},
        // The raise adds 150 on top of the pot of 100 and the bet of 50.
        WalkCase{"raise_to_150_over_50",
                 [](HandBuilder& b) { b.bet("V", 50).raise("H", 150).call("V", 100); },
                 RiverBet{"H", 150, 150}, OVERBET},
        // A re-raise is measured by its increment over the raiser's own river chips.
        WalkCase{
            "reraise_counts_its_increment",
            [](HandBuilder& b) { b.bet("V", 50).raise("H", 150).raise("V", 450).call("H", 300); },
            RiverBet{"V", 400, 300}, OVERBET},
        WalkCase{"allin_call_is_recorded", [](HandBuilder& b) { b.bet("V", 50).allin("H", 50); },
                 RiverBet{"H", 50, 150}, SMALL},
        WalkCase{"river_checked_through", [](HandBuilder& b) { b.check("V").check("H"); },
                 std::nullopt, std::nullopt},
        WalkCase{"raise_without_amount_adds_nothing",
                 [](HandBuilder& b) {
                   // A raise without an amount must not replace the record, so V's 60 into 100
                   // stays.
                   b.bet("V", 60).act("H", models::ActionKind::RAISE, std::nullopt);
                 },
                 RiverBet{"V", 60, 100}, MEDIUM},
        // A returned bet leaves the record as it was: what was bet, into what pot.
        WalkCase{"uncalled_bet_stays_recorded",
                 [](HandBuilder& b) { b.bet("V", 80).fold("H").uncalled("V", 80); },
                 RiverBet{"V", 80, 100}, MEDIUM}),
    test::CaseName());

TEST(RiverWalk, ReturnsComeOffThePot) {
  // A contrived log, as the walk takes each entry as it comes: 1 + 2 + 9 + 8, less 4 returned.
  HandBuilder b;
  b.seat("V", 1).seat("H", 2);
  // The raise to 10 adds only 9, as V has already posted 1, and H's 8 brings its blind of 2 up to
  // the same 10.
  b.post_sb("V", 1).post_bb("H", 2).raise("V", 10).call("H", 8).uncalled("V", 4);
  // Moves straight to the river without a flop or turn; the walk needs only the street the bet is
  // logged on.
  b.street(models::Street::RIVER).bet("H", 8);
  // The extra parentheses keep the macro from splitting the braced value at its commas.
  EXPECT_EQ(detail::river_bet_and_pot_before(b.build()), (RiverBet{"H", 8, 16}));

  // Folded preflop: nothing on the river.

  HandBuilder r;
  r.seat("V", 1).seat("H", 2);
  // Raise, fold and return all happen preflop. None of them may be reported as the river bet,
  // although chips moved.
  r.post_sb("V", 1).post_bb("H", 2).raise("V", 8).fold("H").uncalled("V", 6);
  EXPECT_EQ(detail::river_bet_and_pot_before(r.build()), std::nullopt);
}

TEST(SizingBucket, EdgesAndEmptyPot) {
  // Lower edges belong to their bucket: 0.33 is already SMALL, while 0.4999 has not reached MEDIUM
  // and 0.9999 has not reached OVERBET.
  EXPECT_EQ(detail::sizing_bucket(0.33, 1.0), SMALL);
  EXPECT_EQ(detail::sizing_bucket(49.99, 100), SMALL);
  EXPECT_EQ(detail::sizing_bucket(99.99, 100), MEDIUM);
  EXPECT_EQ(detail::sizing_bucket(1000, 1), OVERBET);
  // There is no ratio to a pot of zero or less, so the result is empty and not an overbet.
  EXPECT_EQ(detail::sizing_bucket(10, 0), std::nullopt);
  EXPECT_EQ(detail::sizing_bucket(10, -5), std::nullopt);
}

// ---- the counts -----------------------------------------------------------------------------

// strong and weak of the three buckets in order.
using Counts = std::array<long long, 6>;

// Puts the six counts in one array that a row can spell out: for bucket i, strong is at 2 * i and
// weak at 2 * i + 1.
Counts flat(const RiverSizingCounts& c) {
  return {c[0].strong, c[0].weak, c[1].strong, c[1].weak, c[2].strong, c[2].weak};
}

TEST(RiverSizingCounts, EveryBucketInOrderStartingAtZero) {
  // No hands at all must still give three labelled buckets, so a reader of the counts need not
  // handle missing ones.
  const RiverSizingCounts counts = classify_river_sizing_vs_strength({});
  EXPECT_EQ(counts[0].label, "33-50% pot");
  EXPECT_EQ(counts[1].label, "50-100% pot");
  EXPECT_EQ(counts[2].label, "100%+ pot (overbet)");
  EXPECT_EQ(flat(counts), (Counts{0, 0, 0, 0, 0, 0}));
}

Play v_bets(double amount) {
  // The amount is captured by value because the callback runs after v_bets has returned.
  return [amount](HandBuilder& b) { b.bet("V", amount).call("H", amount); };
}

struct CountCase {
  std::string name;
  std::vector<Hand> hands;
  // The player whose bets are left out; nullopt counts every bettor.
  std::optional<std::string> exclude;
  Counts expected;
};
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class RiverCountTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(RiverCountTest, StrongFromThreeOfAKind) {
  const CountCase& c = GetParam();
  EXPECT_EQ(flat(classify_river_sizing_vs_strength(c.hands, c.exclude)), c.expected);
}

// V leads the river and H only calls, so V is the last bettor and its cards decide between strong
// and weak.
Hand v_bet_with(double amount, std::vector<std::string> cards) {
  return to_the_river(v_bets(amount), std::move(cards)).build();
}

// A bettor's first seat without cards, a second seat of the same name with them.
Hand doubled_name() {
  HandBuilder b = to_the_river(v_bets(50), {});
  // The second V holds a set of fives with this board. Were it looked at, the row would count a
  // strong bet; zero is expected because the first V has no cards.
  b.seat("V", 4).hole("V", {"5♣", "5♥"});
  Hand h = b.build();
  h.players[0].hole_cards.clear();
  return h;
}

Hand short_board() {
  Hand h = v_bet_with(50, {"5♣", "5♥"});
  // Removes the river card but not the river bet, so the hand is skipped for its board and not for
  // lack of a bet.
  h.board.pop_back();
  return h;
}

Hand bettor_not_seated() {
  Hand h = v_bet_with(50, {"5♣", "5♥"});
  // Removes V's seat while V's actions stay in the log, leaving a bettor whose cards cannot be
  // looked up.
  h.players.erase(h.players.begin());
  return h;
}

// In several_hands_add_up the sizes 50, 75 and 60 all fall in the middle bucket: two pair and
// queen-jack are weak, the set of fives is strong, giving 1 and 2. The fourth hand also holds the
// set, but 32 into 100 is below every bucket and adds nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, RiverCountTest,
    ::testing::Values(
        CountCase{"straight_is_strong", {v_bet_with(50, {"4♥", "A♦"})}, "H", {0, 0, 1, 0, 0, 0}},
        CountCase{
            "three_of_a_kind_is_strong", {v_bet_with(40, {"5♣", "5♥"})}, "H", {1, 0, 0, 0, 0, 0}},
        CountCase{"two_pair_is_weak", {v_bet_with(120, {"K♦", "9♠"})}, "H", {0, 0, 0, 0, 0, 1}},
        CountCase{"several_hands_add_up",
                  {v_bet_with(50, {"K♦", "9♠"}), v_bet_with(75, {"5♣", "5♥"}),
                   v_bet_with(60, {"Q♦", "J♠"}), v_bet_with(32, {"5♣", "5♥"})},
                  "H",
                  {0, 0, 1, 2, 0, 0}},
        CountCase{"hero_last_counts_nowhere",
                  {to_the_river([](HandBuilder& b) {
                     // H's raise is the last river bet and H is excluded, so the hand drops out
                     // entirely. The count does not fall back to V's earlier 50.
                     b.bet("V", 50).raise("H", 150).call("V", 100);
                   }).build()},
                  "H",
                  {0, 0, 0, 0, 0, 0}},
        CountCase{"without_exclusion_the_hero_counts",
                  {to_the_river([](HandBuilder& b) {
                     // The same play without an exclusion: H adds 150 to a pot of 150, a ratio of
                     // 1.0, which is the lower edge of the overbet bucket.
                     b.bet("V", 50).raise("H", 150).call("V", 100);
                   }).build()},
                  std::nullopt,
                  {0, 0, 0, 0, 0, 1}},  // H's aces make one pair
        // H's call of 50 into 150, not V's half-pot bet; H's aces make one pair.
        CountCase{"allin_call_measured_on_the_call",
                  {to_the_river([](HandBuilder& b) { b.bet("V", 50).allin("H", 50); }).build()},
                  std::nullopt,
                  {0, 1, 0, 0, 0, 0}},
        CountCase{"checked_through_counts_nowhere",
                  {to_the_river([](HandBuilder& b) { b.check("V").check("H"); }).build()},
                  "H",
                  {0, 0, 0, 0, 0, 0}},
        CountCase{"no_cards_shown_skipped", {v_bet_with(50, {})}, "H", {0, 0, 0, 0, 0, 0}},
        CountCase{
            "below_every_bucket_skipped", {v_bet_with(20, {"5♣", "5♥"})}, "H", {0, 0, 0, 0, 0, 0}},
        CountCase{"short_board_skipped", {short_board()}, "H", {0, 0, 0, 0, 0, 0}},
        CountCase{"bettor_not_seated_skipped", {bettor_not_seated()}, "H", {0, 0, 0, 0, 0, 0}},
        CountCase{"first_seat_of_the_name_decides", {doubled_name()}, "H", {0, 0, 0, 0, 0, 0}},
        CountCase{
            "unreadable_card_skipped", {v_bet_with(50, {"5♣", "??"})}, "H", {0, 0, 0, 0, 0, 0}}),
    test::CaseName());

}  // namespace
}  // namespace quillrake::core::analysis
