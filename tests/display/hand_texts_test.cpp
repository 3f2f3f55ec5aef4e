/*
 * Tests the short texts and amounts worked out from a poker hand: made-hand names, final hand and
 * winner, the preflop situation, action letters, native amounts and site names. Most groups pair a
 * case struct with a table of expected answers that one parameterized test runs through. The hands
 * come from HandBuilder chains in small factory functions; each call builds a new Hand, so a case
 * can alter its own. Chain order is the order of play, which the expected texts depend on.
 */
#include "core/display/hand_texts.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "analysis/hand_builder.h"
#include "base/errors.h"

namespace quillrake::core::display {
namespace {

using models::DisplayCard;
using models::Hand;
using test::CaseName;
using test::HandBuilder;

// ---------------------------------------------------------------------------------------------
// Made-hand names.

struct RankCase {
  std::string name;
  std::vector<DisplayCard> cards;
  std::string expected;
};
// Googletest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of RankCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const RankCase& c, std::ostream* os) { *os << c.name; }

class DescribeHandRank : public ::testing::TestWithParam<RankCase> {};

TEST_P(DescribeHandRank, NamesTheBestFiveCards) {
  EXPECT_EQ(describe_hand_rank(GetParam().cards), GetParam().expected);
}

// Of the pairs T, A and 3 only the two highest count, and the higher comes first. J-T-9-8-7 beats
// the pair of twos beside it. In A-2-3-4-5 the ace is low, so the straight is Five High although a
// king is there too. The ace of spades is not of the flush suit, which leaves King High. Plurals
// are the rank name plus s, hence the exact text Sixs.
INSTANTIATE_TEST_SUITE_P(
    Categories, DescribeHandRank,
    ::testing::Values(
        RankCase{"high_card", {"Q♠", "9♦", "7♣", "4♥", "2♠"}, "High Card, Queen High"},
        RankCase{"pair_of_sixes_plural_is_sixs",
                 {"6♠", "6♦", "2♣", "9♥", "J♠", "K♦", "3♣"},
                 "One Pair, Sixs"},
        RankCase{"pair_of_nines", {"9♠", "9♦", "A♣", "5♥", "3♠"}, "One Pair, Nines"},
        RankCase{"two_pair_higher_first",
                 {"T♠", "A♦", "T♣", "A♥", "3♠", "3♦"},
                 "Two Pair, Aces and Tens"},
        RankCase{"trips", {"Q♠", "Q♦", "Q♣", "7♥", "2♠"}, "Three of a Kind, Queens"},
        RankCase{"straight_jack_high",
                 {"J♠", "T♦", "9♣", "8♥", "7♠", "2♦", "2♣"},
                 "Straight, Jack High"},
        RankCase{"wheel_is_five_high", {"A♠", "2♦", "3♣", "4♥", "5♠", "K♦"}, "Straight, Five High"},
        RankCase{"flush_king_high", {"K♥", "9♥", "6♥", "4♥", "2♥", "A♠", "A♦"}, "Flush, King High"},
        RankCase{"full_house_sixes",
                 {"K♠", "K♦", "K♣", "6♥", "6♠", "2♦", "3♣"},
                 "Full House, Kings full of Sixs"},
        RankCase{"quads", {"2♠", "2♦", "2♣", "2♥", "A♠"}, "Four of a Kind, Twos"},
        RankCase{"straight_flush",
                 {"9♥", "8♥", "7♥", "6♥", "5♥", "9♠", "9♦"},
                 "Straight Flush, Nine High"}),
    CaseName{});

// Four high cards in sequence still make no five-card hand, and the function throws rather than
// naming what is there.
TEST(DescribeHandRankErrors, RefusesTooFewCards) {
  const std::vector<DisplayCard> four = {"A♠", "K♠", "Q♠", "J♠"};
  EXPECT_THROW(describe_hand_rank(four), base::ValueError);
}

// ---------------------------------------------------------------------------------------------
// Final hand, winner and winning hand.

// Three players see a river; "BTN" folds it, "SB" and "BB" show down.
Hand river_showdown(bool btn_folds) {
  // The board gives SB a pair of aces, BB a pair of sixes and BTN the straight J-T-9-8-7. call
  // takes the chips added, not the total: SB has 0.5 posted and adds 0.5 to match the 1.
  HandBuilder b;
  b.table({"BTN", "SB", "BB"})
      .hole("SB", {"A♠", "A♦"})
      .hole("BB", {"6♣", "6♥"})
      .hole("BTN", {"T♠", "8♠"})
      .post_blinds("SB", "BB")
      .call("BTN", 1)
      .call("SB", 0.5)
      .check("BB")
      .flop({"2♣", "7♦", "9♠"})
      .check("SB")
      .check("BB")
      .check("BTN")
      .turn("J♥")
      .check("SB")
      .check("BB")
      .check("BTN")
      .river("3♦")
      .bet("SB", 2)
      .call("BB", 2);
  if (btn_folds) {
    b.fold("BTN");
  } else {
    b.call("BTN", 2);
  }
  return b.win("SB", 8.7).build();
}

// "BTN" bets the flop and everybody folds; the unanswered bet comes back.
Hand uncontested_flop_bet() {
  // raise takes the total, call the chips added: BTN makes it 3, and BB adds 2 to the blind of 1.
  // Once the 4 has come back, the pot is 3 + 3 + SB's 0.5 = 6.5.
  return HandBuilder()
      .table({"BTN", "SB", "BB"})
      .hole("BTN", {"K♠", "Q♠"})
      .post_blinds("SB", "BB")
      .raise("BTN", 3)
      .fold("SB")
      .call("BB", 2)
      .flop({"2♣", "7♦", "9♠"})
      .check("BB")
      .bet("BTN", 4)
      .fold("BB")
      .uncalled("BTN", 4)
      .win("BTN", 6.5)
      .build();
}

struct FinalHandCase {
  std::string name;
  Hand hand;
  std::string player;
  std::string expected;
};
void PrintTo(const FinalHandCase& c, std::ostream* os) { *os << c.name; }

class FinalHandText : public ::testing::TestWithParam<FinalHandCase> {};

// A fold decides first and names its street. Failing that, a showdown with known hole cards and
// enough board names the made hand. Whatever is left gives (did not show hand).
TEST_P(FinalHandText, FollowsFoldThenShowdownThenNothing) {
  EXPECT_EQ(final_hand_text(GetParam().hand, GetParam().player), GetParam().expected);
  // The list's one pass over the showdown names the same final hand.
  EXPECT_EQ(showdown_texts(GetParam().hand, GetParam().player).final_hand, GetParam().expected);
}

// BB folds with known aces, so the fold must win over the cards. BTN's raise to 3 meets only the
// blind of 1, which sends 2 back and leaves 1 + 1 + 0.5 = 2.5 to win.
Hand preflop_fold() {
  return HandBuilder()
      .table({"BTN", "SB", "BB"})
      .hole("BB", {"A♠", "A♦"})
      .post_blinds("SB", "BB")
      .raise("BTN", 3)
      .fold("SB")
      .fold("BB")
      .uncalled("BTN", 2)
      .win("BTN", 2.5)
      .build();
}

// An all-in called preflop, run out to three cards only: a showdown without a full flop.
Hand showdown_on_short_board() {
  // SB's 99.5 joins the 0.5 posted and BB's 99 the blind of 1, so the pot is 200. With two cards
  // dealt, each player has four in all, one too few for describe_hand_rank.
  Hand h = HandBuilder()
               .table({"BTN", "SB", "BB"})
               .hole("SB", {"A♠", "A♦"})
               .hole("BB", {"K♠", "K♦"})
               .post_blinds("SB", "BB")
               .fold("BTN")
               .allin("SB", 99.5)
               .call("BB", 99)
               .deal({"2♣", "7♦"})
               .win("SB", 200)
               .build();
  return h;
}

// Four cases ask the same river hand about BTN, SB, BB and a stranger and get four different
// answers. On the short board SB's aces give the did-not-show text and no ValueError.
INSTANTIATE_TEST_SUITE_P(
    Precedence, FinalHandText,
    ::testing::Values(
        FinalHandCase{"fold_on_river_beats_a_showdown_of_others", river_showdown(true), "BTN",
                      "(folded river)"},
        FinalHandCase{"preflop_fold", preflop_fold(), "BB", "(folded preflop)"},
        FinalHandCase{"showdown_names_the_made_hand", river_showdown(true), "SB", "One Pair, Aces"},
        FinalHandCase{"other_showdown_player", river_showdown(true), "BB", "One Pair, Sixs"},
        FinalHandCase{"uncontested_winner_did_not_show", uncontested_flop_bet(), "BTN",
                      "(did not show hand)"},
        FinalHandCase{"showdown_names_a_straight", river_showdown(false), "BTN",
                      "Straight, Jack High"},
        FinalHandCase{"short_board_is_not_named", showdown_on_short_board(), "SB",
                      "(did not show hand)"},
        FinalHandCase{"player_not_in_hand", river_showdown(true), "Nobody", "(did not show hand)"}),
    CaseName{});

// With the cards in place BTN would have Straight, Jack High. Reaching the showdown is not enough;
// the cards must be known.
TEST(FinalHandTextCards, ShowdownWithoutHoleCardsDidNotShow) {
  Hand h = river_showdown(false);
  for (auto& p : h.players)
    if (p.name == "BTN") p.hole_cards.clear();
  EXPECT_EQ(final_hand_text(h, "BTN"), "(did not show hand)");
}

struct WinnerCase {
  std::string name;
  Hand hand;
  // A player's name, [Split Pot], or nothing when nobody won; in this table winning_hand is empty
  // in just the same cases.
  std::string winner;
  std::string winning_hand;
};
void PrintTo(const WinnerCase& c, std::ostream* os) { *os << c.name; }

class WinnerAndHandText : public ::testing::TestWithParam<WinnerCase> {};

TEST_P(WinnerAndHandText, NamesWinnersInWinningsOrder) {
  const auto [winner, winning_hand] = winner_and_hand_text(GetParam().hand);
  EXPECT_EQ(winner, GetParam().winner);
  EXPECT_EQ(winning_hand, GetParam().winning_hand);
  // The list's one pass gives the same winner texts whoever the subject is, the winner too.
  ASSERT_FALSE(GetParam().hand.players.empty());
  // Winner texts must not depend on who asks. The assertion above is needed because an empty
  // player list would let this loop pass unchecked.
  for (const models::Player& p : GetParam().hand.players) {
    const ShowdownTexts texts = showdown_texts(GetParam().hand, p.name);
    EXPECT_EQ(texts.winner, GetParam().winner) << p.name;
    EXPECT_EQ(texts.winning_hand, GetParam().winning_hand) << p.name;
    EXPECT_EQ(texts.final_hand, final_hand_text(GetParam().hand, p.name)) << p.name;
  }
}

// Takes the hand by value, so the caller's keeps its winnings. The names come in a vector because
// their order counts: the first winner with a nameable hand supplies the winning hand.
Hand with_winnings(Hand h, std::vector<std::pair<std::string, double>> winnings) {
  h.winnings.clear();
  for (const auto& [name, amount] : winnings) h.winnings.set(name, amount);
  return h;
}

// Three players share the pot; the first in the winnings' order has no known cards, so the
// second names the winning hand.
Hand three_way_split() {
  // Starts from the version where BTN calls and so can show. BTN stands before SB, which makes the
  // result the straight and not the aces.
  Hand h = river_showdown(false);
  for (auto& p : h.players)
    if (p.name == "BB") p.hole_cards.clear();
  return with_winnings(h, {{"BB", 3.0}, {"BTN", 3.0}, {"SB", 3.0}});
}

// An amount of 1e-10 counts as nothing, so such a hand has no winner and both texts are empty. An
// uncontested win does have a winner, whose hand was not shown. Two winners give [Split Pot] even
// without a showdown.
INSTANTIATE_TEST_SUITE_P(
    Winners, WinnerAndHandText,
    ::testing::Values(
        WinnerCase{"showdown_winner", river_showdown(true), "SB", "One Pair, Aces"},
        WinnerCase{"uncontested", uncontested_flop_bet(), "BTN", "(did not show hand)"},
        WinnerCase{"split_pot_first_qualifying_winner", three_way_split(), "[Split Pot]",
                   "Straight, Jack High"},
        WinnerCase{"all_winnings_zero",
                   with_winnings(river_showdown(true), {{"SB", 0.0}, {"BB", 1e-10}}), "", ""},
        WinnerCase{"no_winnings", with_winnings(river_showdown(true), {}), "", ""},
        WinnerCase{"split_without_shown_cards",
                   with_winnings(uncontested_flop_bet(), {{"BTN", 3.0}, {"BB", 3.0}}),
                   "[Split Pot]", "(did not show hand)"}),
    CaseName{});

// ---------------------------------------------------------------------------------------------
// Preflop situation and letters. Six seats with the button on seat 1, so every player is named
// after its position; preflop order is UTG, MP, CO, BTN, SB, BB.

HandBuilder six_max() {
  // Returns the builder unbuilt, so each case adds its own actions from UTG onwards. The blinds of
  // 0.5 and 1 are already in and count towards the size of a later all-in.
  HandBuilder b;
  b.table({"BTN", "SB", "BB", "UTG", "MP", "CO"}).post_blinds("SB", "BB");
  return b;
}

struct FacingCase {
  std::string name;
  Hand hand;
  std::string player;
  // Describes what happened before the player's first action, with the blinds left out; later
  // raises do not change it.
  std::string facing;
  // The player's own actions in order: R raise, C call, F fold, X check. It stays empty for a big
  // blind who never had to act.
  std::string letters;
};
void PrintTo(const FacingCase& c, std::ostream* os) { *os << c.name; }

class FacingAndPfAct : public ::testing::TestWithParam<FacingCase> {};

TEST_P(FacingAndPfAct, CountsWhatCameBeforeTheFirstAction) {
  const auto [facing, letters] = facing_and_pf_act(GetParam().hand, GetParam().player);
  EXPECT_EQ(facing, GetParam().facing);
  EXPECT_EQ(letters, GetParam().letters);
}

// The blind counts as the first bet, so one raise is 1 Raiser, two are 3Bet Cold and three 4Bet
// Cold. An all-in is measured with the posted blind added: BB's 2.5 + 1 = 3.5 tops the 3 and is R,
// while 1.5 + 1 = 2.5 is C. After MP's short 6 into a bet of 10, CO still faces 1 Raiser, without
// the caller wording. A blind returned to BB turns All players fold into Unopened Pot but adds no
// letter.
INSTANTIATE_TEST_SUITE_P(
    Situations, FacingAndPfAct,
    ::testing::Values(
        FacingCase{"walked_big_blind",
                   six_max().fold("UTG").fold("MP").fold("CO").fold("BTN").fold("SB").build(), "BB",
                   "All players fold", ""},
        FacingCase{"walked_big_blind_with_returned_blind",
                   six_max()
                       .fold("UTG")
                       .fold("MP")
                       .fold("CO")
                       .fold("BTN")
                       .fold("SB")
                       .uncalled("BB", 0.5)
                       .build(),
                   "BB", "Unopened Pot", ""},
        FacingCase{"open_raise", six_max().fold("UTG").raise("MP", 3).build(), "MP", "Unopened Pot",
                   "R"},
        FacingCase{"one_limper", six_max().call("UTG", 1).raise("MP", 4).build(), "MP", "1 Limper",
                   "R"},
        FacingCase{"two_limpers_raise_then_fold_to_reraise",
                   six_max()
                       .call("UTG", 1)
                       .call("MP", 1)
                       .raise("CO", 5)
                       .raise("BTN", 15)
                       .fold("SB")
                       .fold("BB")
                       .fold("UTG")
                       .fold("MP")
                       .fold("CO")
                       .build(),
                   "CO", "2+ Limpers", "RF"},
        FacingCase{"one_raiser", six_max().raise("UTG", 3).fold("MP").call("CO", 3).build(), "CO",
                   "1 Raiser", "C"},
        FacingCase{"raise_and_caller", six_max().raise("UTG", 3).call("MP", 3).fold("CO").build(),
                   "CO", "1 Raise & Caller(s)", "F"},
        FacingCase{"three_bet_cold", six_max().raise("UTG", 3).raise("MP", 9).fold("CO").build(),
                   "CO", "3Bet Cold", "F"},
        FacingCase{"four_bet_cold",
                   six_max().raise("UTG", 3).raise("MP", 9).raise("CO", 22).call("BTN", 22).build(),
                   "BTN", "4Bet Cold", "C"},
        FacingCase{"caller_of_a_three_bet_resets_nothing",
                   six_max().raise("UTG", 3).raise("MP", 9).call("CO", 9).fold("BTN").build(),
                   "BTN", "3Bet Cold", "F"},
        FacingCase{"small_blind_completing_is_a_limper",
                   six_max()
                       .fold("UTG")
                       .fold("MP")
                       .fold("CO")
                       .fold("BTN")
                       .call("SB", 0.5)
                       .check("BB")
                       .build(),
                   "BB", "1 Limper", "X"},
        FacingCase{"short_allin_is_a_call_and_no_raise",
                   six_max().raise("UTG", 10).allin("MP", 6).fold("CO").build(), "MP", "1 Raiser",
                   "C"},
        FacingCase{"short_allin_leaves_one_raiser_behind",
                   six_max().raise("UTG", 10).allin("MP", 6).fold("CO").build(), "CO", "1 Raiser",
                   "F"},
        FacingCase{"allin_above_the_bet_is_a_raise",
                   six_max().raise("UTG", 3).allin("MP", 20).fold("CO").build(), "MP", "1 Raiser",
                   "R"},
        FacingCase{"allin_raise_counts_for_the_next_player",
                   six_max().raise("UTG", 3).allin("MP", 20).fold("CO").build(), "CO", "3Bet Cold",
                   "F"},
        FacingCase{"blind_post_counts_toward_a_later_allin",
                   six_max()
                       .raise("UTG", 3)
                       .fold("MP")
                       .fold("CO")
                       .fold("BTN")
                       .fold("SB")
                       .allin("BB", 2.5)
                       .build(),
                   "BB", "1 Raiser", "R"},
        FacingCase{"big_blind_short_shove_is_a_call",
                   six_max()
                       .raise("UTG", 3)
                       .fold("MP")
                       .fold("CO")
                       .fold("BTN")
                       .fold("SB")
                       .allin("BB", 1.5)
                       .build(),
                   "BB", "1 Raiser", "C"},
        FacingCase{"subject_not_in_hand", six_max().raise("UTG", 3).build(), "Nobody",
                   "All players fold", ""}),
    CaseName{});

// ---------------------------------------------------------------------------------------------
// Postflop letters.

struct PostflopCase {
  std::string name;
  Hand hand;
  std::string player;
  // Upper-case street name, as in FLOP or TURN. A street that was not dealt gives an empty text
  // and no error.
  std::string street;
  std::string expected;
};
void PrintTo(const PostflopCase& c, std::ostream* os) { *os << c.name; }

class PostflopAct : public ::testing::TestWithParam<PostflopCase> {};

TEST_P(PostflopAct, JoinsThePlayersLetters) {
  EXPECT_EQ(postflop_act(GetParam().hand, GetParam().player, GetParam().street),
            GetParam().expected);
}

// Heads-up to the flop: "BB" acts first, then "BTN".
HandBuilder flop_heads_up() {
  // BTN raises to 3 and BB adds 2 to the blind, so the betting is level when the flop comes.
  HandBuilder b;
  b.table({"BTN", "SB", "BB"})
      .post_blinds("SB", "BB")
      .raise("BTN", 3)
      .fold("SB")
      .call("BB", 2)
      .flop({"2♣", "7♦", "9♠"});
  return b;
}

// An all-in is R only when it goes above the bet: 20 over 10 is R, while 6 against 10 and 5
// against 5 are C. With no bet before it, it is also R and not B.
INSTANTIATE_TEST_SUITE_P(
    Letters, PostflopAct,
    ::testing::Values(
        PostflopCase{"street_not_dealt", uncontested_flop_bet(), "BTN", "TURN", ""},
        PostflopCase{"player_did_not_act", uncontested_flop_bet(), "SB", "FLOP", ""},
        PostflopCase{"bet_everybody_folds_return_adds_nothing", uncontested_flop_bet(), "BTN",
                     "FLOP", "B"},
        PostflopCase{"check_fold", flop_heads_up().check("BB").bet("BTN", 4).fold("BB").build(),
                     "BB", "FLOP", "XF"},
        PostflopCase{"check_call", flop_heads_up().check("BB").bet("BTN", 4).call("BB", 4).build(),
                     "BB", "FLOP", "XC"},
        PostflopCase{"check_raise",
                     flop_heads_up().check("BB").bet("BTN", 4).raise("BB", 12).build(), "BB",
                     "FLOP", "XR"},
        PostflopCase{"bet_call", flop_heads_up().bet("BB", 3).raise("BTN", 9).call("BB", 6).build(),
                     "BB", "FLOP", "BC"},
        PostflopCase{"bet_fold", flop_heads_up().bet("BB", 3).raise("BTN", 9).fold("BB").build(),
                     "BB", "FLOP", "BF"},
        PostflopCase{"short_allin_is_a_call",
                     flop_heads_up().check("BB").bet("BTN", 10).allin("BB", 6).build(), "BB",
                     "FLOP", "XC"},
        PostflopCase{"allin_over_a_bet_is_a_raise",
                     flop_heads_up().check("BB").bet("BTN", 10).allin("BB", 20).build(), "BB",
                     "FLOP", "XR"},
        PostflopCase{"allin_into_nothing_is_a_raise",
                     flop_heads_up().allin("BB", 20).call("BTN", 20).build(), "BB", "FLOP", "R"},
        PostflopCase{"allin_equal_to_the_bet_is_a_call",
                     flop_heads_up().bet("BB", 5).allin("BTN", 5).build(), "BTN", "FLOP", "C"}),
    CaseName{});

// ---------------------------------------------------------------------------------------------
// Currency and site names.

struct NativeCase {
  std::string name;
  std::optional<double> usd;
  std::optional<std::string> currency;
  double expected;
};
void PrintTo(const NativeCase& c, std::ostream* os) { *os << c.name; }

class ToNative : public ::testing::TestWithParam<NativeCase> {};

// EXPECT_EQ compares doubles exactly here, so to_native has to divide by the very rate that
// multiplied the amount; multiplying by a rounded inverse could miss in the last digits.
TEST_P(ToNative, UndoesTheImportRate) {
  EXPECT_EQ(to_native(GetParam().usd, GetParam().currency), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, ToNative,
    ::testing::Values(
        // The import stored 10 pounds as 10 * 1.3524; dividing gives the printed amount back.
        NativeCase{"pound_round_trip", 10 * 1.3524, "£", 10.0},
        NativeCase{"euro_round_trip", 0.75 * 1.1603, "€", 0.75},
        NativeCase{"absent_amount", std::nullopt, "£", 0.0},
        NativeCase{"dollar_unchanged", 13.524, "$", 13.524},
        NativeCase{"no_currency_unchanged", 13.524, std::nullopt, 13.524},
        NativeCase{"symbol_without_rate_unchanged", 2.5, "₮", 2.5}),
    CaseName{});

// The literal 13.524 need not be the same double as 10 * 1.3524, hence the small tolerance instead
// of an exact match.
TEST(ToNativeLiteral, ThirteenPointFiveTwoFourPoundsIsTen) {
  EXPECT_NEAR(to_native(13.524, "£"), 10.0, 1e-12);
}

// A known key gives its long name, an unknown key comes back unchanged, and an absent site gives a
// dash.
TEST(GridSiteName, LongNamesKeyFallbackAndDash) {
  EXPECT_EQ(grid_site_name(std::string("ipoker")), "iPoker Network");
  EXPECT_EQ(grid_site_name(std::string("grosvenor_xml")), "Grosvenor Poker");
  EXPECT_EQ(grid_site_name(std::string("winning_network")), "Winning Network");
  EXPECT_EQ(grid_site_name(std::string("demo")), "demo");
  EXPECT_EQ(grid_site_name(std::nullopt), "—");
}

}  // namespace
}  // namespace quillrake::core::display
