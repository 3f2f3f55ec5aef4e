/*
 * Checks what compute_snapshot shows of a hand after a given step: pot, stacks, street bets,
 * cards, status texts, board and log. A table of cases drives most of it: a case builds its hand,
 * build_events turns the hand into steps, and compute_snapshot replays them up to an index. Shared
 * functions build most of the hands, and the order of their steps gives the index numbers their
 * meaning. The tests after the table cover an index past the end, the amounts won, and
 * SnapshotWalker, which takes the steps one at a time and must agree with compute_snapshot.
 */
#include "core/replay/replay_snapshot.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "analysis/hand_builder.h"

namespace quillrake::core::replay {
namespace {

using quillrake::test::CaseName;
using quillrake::test::HandBuilder;
using Cards = std::vector<std::string>;

// These three build expected card states. The card list stays empty for back and folded, and faces
// fills it.
SeatCards back() { return {SeatCards::Kind::back, {}}; }
SeatCards folded() { return {SeatCards::Kind::folded, {}}; }
SeatCards faces(Cards c) { return {SeatCards::Kind::faces, std::move(c)}; }

// One snapshot and what it must show; empty expectations are not checked.
struct SnapCase {
  // The cases name the members they set, and the rest keep these defaults. Designated initializers
  // must follow the declaration order, so moving a member here breaks cases that set it.
  std::string name{};
  std::function<models::Hand()> hand{};
  // Index of the last step applied, counted from 0; -1 is the table before any step.
  int idx = -1;  // -2: the last step
  std::string hero = "Hero";
  AmountUnit unit = AmountUnit::big_blinds;
  bool show_known = true;
  bool show_hero = true;
  // Optional because zero is a value worth checking: the table before the first step expects a pot
  // of 0.0. The same goes for bets, board and active, whose empty values are real expectations.
  std::optional<double> pot{};
  std::string pot_text{};
  std::string last_log_line{};
  std::vector<std::pair<std::string, double>> stacks{};
  // Every player whose street bet is above zero, with the bet.
  std::optional<std::vector<std::pair<std::string, double>>> bets{};
  std::vector<std::pair<std::string, std::string>> statuses{};
  std::vector<std::pair<std::string, SeatCards>> cards{};
  std::optional<Cards> board{};
  std::optional<std::string> active{};  // "" for no active seat
};

void PrintTo(const SnapCase& c, std::ostream* os) { *os << c.name; }

// Returns what follows the last line break, or the whole log when it has a single line. A log that
// ended in a line break would give an empty string here.
std::string last_line(const std::string& log) {
  const size_t nl = log.rfind('\n');
  return nl == std::string::npos ? log : log.substr(nl + 1);
}

class Snapshots : public ::testing::TestWithParam<SnapCase> {};

TEST_P(Snapshots, ShowTheTableAfterTheSteps) {
  const SnapCase& c = GetParam();
  const models::Hand hand = c.hand();
  const std::vector<ReplayEvent> events = build_events(hand);
  // -2 can be resolved only here, once the number of steps is known.
  const int idx = c.idx == -2 ? static_cast<int>(events.size()) - 1 : c.idx;
  const ReplaySnapshot s =
      compute_snapshot(hand, events, idx, c.hero, c.show_known, c.show_hero, c.unit);
  // Every case checks something.
  const bool checks = c.pot || !c.pot_text.empty() || !c.last_log_line.empty() ||
                      !c.stacks.empty() || c.bets || !c.statuses.empty() || !c.cards.empty() ||
                      c.board || c.active;
  ASSERT_TRUE(checks) << "a case without expectations";
  if (c.pot) {
    EXPECT_NEAR(s.pot, *c.pot, 1e-9);
  }
  if (!c.pot_text.empty()) {
    EXPECT_EQ(s.pot_text, c.pot_text);
  }
  if (!c.last_log_line.empty()) {
    EXPECT_EQ(last_line(s.log_text), c.last_log_line);
  }
  for (const auto& [who, stack] : c.stacks) {
    // Ends the test when the seat is missing, since the next line dereferences the pointer.
    ASSERT_NE(s.seat(who), nullptr) << who;
    EXPECT_NEAR(s.seat(who)->stack, stack, 1e-9) << who;
  }
  if (c.bets) {
    // Entries of zero are skipped, so a returned bet counts as no bet. The rest are compared in
    // the order of street_committed, which need not be seat order: the raise case lists Sb, Vil,
    // Hero for a table of Hero, Sb, Vil.
    std::vector<std::pair<std::string, double>> bets;
    for (const auto& [who, amount] : s.street_committed)
      if (amount > 1e-9) bets.emplace_back(who, amount);
    EXPECT_EQ(bets, *c.bets);
  }
  for (const auto& [who, status] : c.statuses) {
    ASSERT_NE(s.seat(who), nullptr) << who;
    EXPECT_EQ(s.seat(who)->status_text, status) << who;
  }
  for (const auto& [who, cards] : c.cards) {
    ASSERT_NE(s.seat(who), nullptr) << who;
    EXPECT_EQ(s.seat(who)->cards, cards) << who;
  }
  if (c.board) {
    EXPECT_EQ(s.board, *c.board);
  }
  if (c.active) {
    // The names of the active seats are joined, so two active seats fail the comparison just as a
    // wrong one does, and none gives an empty string.
    std::string active;
    for (const auto& [who, st] : s.seats)
      if (st.active) active += who;
    EXPECT_EQ(active, *c.active);
  }
}

// Blinds 1/2, Hero on the button; Vil posted 2 and raises to 6.
models::Hand raise_over_post() {
  // post_blinds makes steps 0 and 1, and the raise is step 4. A call takes the chips added and a
  // raise the total for the street, so Vil's raise to 6 adds 4 to a pot of 6, giving 10, and
  // leaves 94 of 100.
  return HandBuilder()
      .table({"Hero", "Sb", "Vil"})
      .small_blind(1)
      .big_blind(2)
      .hole("Hero", {"A♠", "A♥"})
      .post_blinds("Sb", "Vil")
      .call("Hero", 2)
      .call("Sb", 1)
      .raise("Vil", 6)
      .build();
}

// Hero bets 6 into 8 on the flop, Vil folds, 6 comes back, Hero wins 8.
models::Hand uncalled_bet() {
  // Steps: posts 0 and 1, raise 2, call 3, flop 4, check 5, bet 6, fold 7, return 8, win 9. The
  // raise to 4 adds 3 to a pot of 3, so it is a 100% raise, and the bet of 6 into 8 is 75%. Hero
  // ends at 100 - 4 - 6 + 6 = 96.
  return HandBuilder()
      .table({"Hero", "Vil"})
      .small_blind(1)
      .big_blind(2)
      .post_sb("Hero", 1)
      .post_bb("Vil", 2)
      .raise("Hero", 4)
      .call("Vil", 2)
      .flop({"A♠", "7♦", "2♣"})
      .check("Vil")
      .bet("Hero", 6)
      .fold("Vil")
      .uncalled("Hero", 6)
      .win("Hero", 8)
      .build();
}

// Bets of 1 into 8 and 6 into 16.
models::Hand half_shares() {
  // Both shares end in exactly one half, so they show which way a tie goes. Vil's flop bet is step
  // 5: 1 / 8 = 12.5%, written 12%. The raise and call bring the pot to 8 + 1 + 4 + 3 = 16, and the
  // last bet is 6 / 16 = 37.5%, written 38%.
  return HandBuilder()
      .table({"Hero", "Vil"})
      .small_blind(1)
      .big_blind(2)
      .post_sb("Hero", 1)
      .post_bb("Vil", 2)
      .raise("Hero", 4)
      .call("Vil", 2)
      .flop({"A♠", "7♦", "2♣"})
      .bet("Vil", 1)
      .raise("Hero", 4)
      .call("Vil", 3)
      .turn("9♥")
      .bet("Vil", 6)
      .build();
}

// Vil shows at the end; Cy folded preflop with known cards and never shows.
models::Hand showdown() {
  // The fold is step 4, the flop 5, the bet and call 6 and 7, Vil's show 8, and the win comes
  // last. The pot is three times 2 plus twice 3, the 12 that Hero wins.
  models::Hand h = HandBuilder()
                       .table({"Hero", "Vil", "Cy"})
                       .small_blind(1)
                       .big_blind(2)
                       .hole("Hero", {"K♠", "K♥"})
                       .hole("Vil", {"Q♠", "Q♥"})
                       .hole("Cy", {"2♣", "7♦"})
                       .post_blinds("Vil", "Cy")
                       .call("Hero", 2)
                       .call("Vil", 1)
                       .fold("Cy")
                       .flop({"A♠", "7♦", "2♣"})
                       .bet("Vil", 3)
                       .call("Hero", 3)
                       .win("Hero", 12)
                       .build();
  // The show step is read from this text. Cy has a line here as well, but a player who folded
  // stays folded and keeps the status "folds".
  h.raw_text = "Vil: Shows [Qs Qh] a pair of Queens\nCy: Shows [2c 7d]\n";
  return h;
}

// Everyone all in preflop; the board runs out without actions.
models::Hand all_in_run_out() {
  // An all-in takes the chips added: 99 on top of the small blind of 1 makes 100, and the pot
  // after step 2 is 3 + 99 = 102. The cards come from deal and not from flop, turn and river
  // calls, so no street step puts them on the board and the last snapshot still has an empty one.
  return HandBuilder()
      .table({"Hero", "Vil"})
      .small_blind(1)
      .big_blind(2)
      .post_sb("Hero", 1)
      .post_bb("Vil", 2)
      .allin("Hero", 99)
      .call("Vil", 98)
      .deal({"A♠", "7♦", "2♣", "K♥", "3♠"})
      .win("Vil", 200)
      .build();
}

// Statuses and amounts follow different rules when a bet is returned: the pot, the stack and the
// street bet go back, while the bettor keeps the status of the bet. Winnings are not added to the
// stack, so Hero stays at 96 after winning 8, and the pot text still shows the 8 chips as 4.00 BB.
INSTANTIATE_TEST_SUITE_P(
    Replay, Snapshots,
    ::testing::Values(
        SnapCase{.name = "before_the_first_step",
                 .hand = raise_over_post,
                 .idx = -1,
                 .pot = 0.0,
                 .pot_text = "Pot: 0.00 BB",
                 .stacks = {{"Hero", 100}, {"Sb", 100}, {"Vil", 100}},
                 .bets = std::vector<std::pair<std::string, double>>{},
                 .cards = {{"Hero", faces({"A♠", "A♥"})}, {"Sb", back()}, {"Vil", back()}},
                 .board = Cards{},
                 .active = ""},
        SnapCase{
            .name = "raise_over_a_post_moves_the_difference",
            .hand = raise_over_post,
            .idx = 4,
            .pot = 10.0,
            .pot_text = "Pot: 5.00 BB",
            // 4 chips added to a pot of 6: 66.7% of it.
            .last_log_line = "Vil raises to 3.00 BB (67% pot)",
            .stacks = {{"Vil", 94}},
            .bets = std::vector<std::pair<std::string, double>>{{"Sb", 2}, {"Vil", 6}, {"Hero", 2}},
            .statuses = {{"Vil", "raises to 3.00 BB (67% pot)"}, {"Hero", "calls 1.00 BB"}},
            .active = "Vil"},
        SnapCase{.name = "share_of_an_opening_raise_counts_the_chips_added",
                 // 3 chips added to a pot of 3.
                 .hand = uncalled_bet,
                 .idx = 2,
                 .last_log_line = "Hero raises to 2.00 BB (100% pot)"},
        SnapCase{.name = "pot_share_half_rounds_down_to_even",
                 // 1 into 8 is 12.5%.
                 .hand = half_shares,
                 .idx = 5,
                 .last_log_line = "Vil bets 0.50 BB (12% pot)"},
        SnapCase{.name = "pot_share_half_rounds_up_to_even",
                 // 6 into 16 is 37.5%.
                 .hand = half_shares,
                 .idx = -2,
                 .last_log_line = "Vil bets 3.00 BB (38% pot)"},
        SnapCase{.name = "returned_bet_lowers_pot_bet_and_not_status",
                 .hand = uncalled_bet,
                 .idx = 8,
                 .pot = 8.0,
                 .last_log_line = "Uncalled bet (3.00 BB) returned to Hero",
                 .stacks = {{"Hero", 96}, {"Vil", 96}},
                 .bets = std::vector<std::pair<std::string, double>>{},
                 .statuses = {{"Hero", "bets 3.00 BB (75% pot)"}, {"Vil", "folds"}},
                 .cards = {{"Vil", folded()}},
                 .active = ""},
        SnapCase{.name = "no_bets_after_a_win_and_stacks_without_winnings",
                 .hand = uncalled_bet,
                 .idx = -2,
                 .pot = 8.0,
                 .pot_text = "Pot: 4.00 BB",
                 .last_log_line = "Hero wins 4.00 BB",
                 .stacks = {{"Hero", 96}},
                 .bets = std::vector<std::pair<std::string, double>>{},
                 .board = Cards{"A♠", "7♦", "2♣"},
                 .active = ""},
        SnapCase{.name = "a_shown_hand_turns_face_up",
                 .hand = showdown,
                 .idx = -2,
                 .statuses = {{"Vil", "a pair of Queens"}, {"Cy", "folds"}},
                 .cards = {{"Vil", faces({"Q♠", "Q♥"})}, {"Cy", folded()}}},
        SnapCase{.name = "show_step_logs_the_cards",
                 .hand = showdown,
                 .idx = 8,
                 .last_log_line = "Vil shows [Q♠ Q♥] a pair of Queens",
                 .active = ""},
        SnapCase{.name = "known_cards_hidden_when_off",
                 .hand = showdown,
                 .idx = -2,
                 .show_known = false,
                 .cards = {{"Vil", back()}, {"Cy", folded()}, {"Hero", faces({"K♠", "K♥"})}}},
        SnapCase{.name = "hero_cards_as_backs_when_off",
                 .hand = showdown,
                 .idx = 0,
                 .show_hero = false,
                 .cards = {{"Hero", back()}}},
        SnapCase{.name = "all_in_run_out_keeps_the_preflop_board",
                 .hand = all_in_run_out,
                 .idx = -2,
                 .pot = 200.0,
                 .board = Cards{}},
        SnapCase{.name = "native_dollars_with_the_unit_off",
                 .hand = all_in_run_out,
                 .idx = 2,
                 .unit = AmountUnit::native,
                 .pot_text = "Pot: $102.00",
                 .last_log_line = "Hero is all-in $99.00"},
        SnapCase{.name = "no_big_blind_gives_plain_amounts",
                 .hand =
                     [] {
                       // The unit is native here, yet without a big blind the amounts carry no
                       // symbol.
                       return HandBuilder()
                           .no_big_blind()
                           .table({"Hero", "Vil"})
                           .bet("Hero", 12.5)
                           .build();
                     },
                 .idx = 0,
                 .unit = AmountUnit::native,
                 .pot_text = "Pot: 12.50",
                 .last_log_line = "Hero bets 12.50"},
        SnapCase{.name = "absent_stack_goes_below_zero",
                 .hand =
                     [] {
                       models::Hand h = HandBuilder().table({"Hero", "Vil"}).bet("Vil", 3).build();
                       // An absent stack counts from zero, so the bet of 3 leaves -3; the result
                       // is not held at zero.
                       h.players[1].stack.reset();
                       return h;
                     },
                 .idx = 0,
                 .stacks = {{"Vil", -3}}}),
    CaseName{});

TEST(ReplaySnapshot, IndexBeyondTheStepsStopsAtTheLast) {
  const models::Hand h = uncalled_bet();
  const auto events = build_events(h);
  const auto last = compute_snapshot(h, events, static_cast<int>(events.size()) - 1, "Hero", true,
                                     true, AmountUnit::big_blinds);
  // The hand has ten steps, so 99 has to be cut down to the last index, 9.
  const auto beyond = compute_snapshot(h, events, 99, "Hero", true, true, AmountUnit::big_blinds);
  EXPECT_EQ(beyond.log_text, last.log_text);
  EXPECT_EQ(beyond.seats, last.seats);
}

TEST(ReplaySnapshot, WinnerAmountsAddUpAndExistOnlyAfterTheFirstWin) {
  models::Hand h = uncalled_bet();
  // A win of zero must leave Vil without a winner amount, and it must not add a step after Hero's
  // win, or the index of size() - 2 below would already include that win.
  h.winnings.add("Vil", 0.0);
  h.winnings.set("Hero", 8);
  // A late action on a street the hand never reached. Hero's win still has to be the last step
  // after it.
  h.actions.push_back({"RIVER", "Hero", "Check", std::nullopt});
  const auto events = build_events(h);
  const auto before = compute_snapshot(h, events, static_cast<int>(events.size()) - 2, "Hero", true,
                                       true, AmountUnit::big_blinds);
  EXPECT_FALSE(before.seat("Hero")->winner_amount);
  const auto after = compute_snapshot(h, events, static_cast<int>(events.size()) - 1, "Hero", true,
                                      true, AmountUnit::big_blinds);
  // Checked first, because the next line dereferences the optional.
  ASSERT_TRUE(after.seat("Hero")->winner_amount);
  EXPECT_EQ(*after.seat("Hero")->winner_amount, 8.0);
  EXPECT_FALSE(after.seat("Vil")->winner_amount);
}

TEST(ReplaySnapshot, WalkerGivesWhatTheFullComputationGives) {
  const models::Hand h = showdown();
  const auto events = build_events(h);
  // Without enough steps the loop below would compare little or nothing and still pass.
  ASSERT_GT(events.size(), 5u);
  SnapshotWalker walker(h, "Hero", {true, true}, AmountUnit::native);
  for (size_t i = 0; i < events.size(); ++i) {
    // One walker lives through the whole loop and takes each step once, in order, while
    // compute_snapshot starts from the hand at every index. Anything the walker carries over
    // wrongly from an earlier step shows up as a difference.
    walker.apply(events[i]);
    const auto direct =
        compute_snapshot(h, events, static_cast<int>(i), "Hero", true, true, AmountUnit::native);
    // The step passed in is the one just applied, the same one at which compute_snapshot stops
    // above, so the two must agree on the active seat too, which is part of seats.
    const auto walked = walker.snapshot(&events[i]);
    EXPECT_EQ(walked.log_text, direct.log_text) << i;
    EXPECT_EQ(walked.seats, direct.seats) << i;
    EXPECT_EQ(walked.street_committed, direct.street_committed) << i;
    EXPECT_EQ(walked.pot_text, direct.pot_text) << i;
  }
}

}  // namespace
}  // namespace quillrake::core::replay
