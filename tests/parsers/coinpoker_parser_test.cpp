/*
 * Tests the CoinPoker hand reader, from single play lines up to a file of several hands. Small
 * hand texts are built around a shared header and a closing summary marker, then parsed whole, so
 * each line is judged in its section. Three outcomes are kept apart: a line yields data, is
 * recognised and ignored, or lands in the unmatched list. Faulty headers and cards raise errors,
 * which the file reader turns into entries under the hand number.
 */
#include "core/parsers/coinpoker_parser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/text.h"

namespace quillrake::core::parsers {
namespace {

using A = models::Action;
using Cards = std::vector<models::DisplayCard>;

// Bob is listed first and Amy second; tests below rely on that order when they index the players.
// The final line break lets a body be appended directly.
constexpr std::string_view HEADER =
    "Hand #42: No Limit Hold'em (₮0.05/₮0.10) 2024/03/15 20:15:33 GMT\n"
    "Seat 1: Bob (₮10.00 in chips)\nSeat 2: Amy (₮10.00 in chips)\n";

// Places the body before the summary marker, so its lines are read as play and not as a recap.
std::string hand_with(std::string_view body) {
  return std::string(HEADER) + std::string(body) + "\n*** SUMMARY ***\n";
}

struct LineCase {
  std::string line;
  // Without an action, the flag below tells a line that is known but ignored from one the parser
  // does not recognise.
  std::optional<models::Action> action;  // nullopt: no action
  bool unmatched = false;
};
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.line; }

class CoinPokerPlayLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(CoinPokerPlayLine, ReadsAsItsForm) {
  const auto& c = GetParam();
  const auto hand = parse_coinpoker_hand_history(hand_with(c.line));
  if (c.action) {
    // Stops this case when the count is wrong, so the index below stays within the list.
    ASSERT_EQ(hand.actions.size(), 1u);
    EXPECT_EQ(hand.actions[0], *c.action);
  } else {
    EXPECT_TRUE(hand.actions.empty());
  }
  EXPECT_EQ(hand.unmatched_lines.size(), c.unmatched ? 1u : 0u);
  // Holds for every case, including the "collected" line: without a showdown marker before it, it
  // pays nobody.
  EXPECT_TRUE(hand.winnings.empty());
}

// In a raise the figure after "to" is kept, so "raises ₮0.40 to ₮0.60" records 0.60. With no "to"
// figure the raise is still recorded, but without an amount, since 0.40 is only the increase. A
// name may itself contain a colon, as in "A: B". Antes and straddles are known lines that produce
// no action, and ALLIN is accepted only in capitals.
INSTANTIATE_TEST_SUITE_P(
    Forms, CoinPokerPlayLine,
    ::testing::Values(LineCase{"Bob: ALLIN ₮2.50", A{"PREFLOP", "Bob", "Allin", 2.50}},
                      LineCase{"Bob: raises ₮0.40 to ₮0.60", A{"PREFLOP", "Bob", "Raise", 0.60}},
                      LineCase{"Bob: raises to ₮0.60", A{"PREFLOP", "Bob", "Raise", 0.60}},
                      LineCase{"Bob: raises ₮0.40", A{"PREFLOP", "Bob", "Raise", std::nullopt}},
                      LineCase{"Bob: calls ₮0.10", A{"PREFLOP", "Bob", "Call", 0.10}},
                      LineCase{"Bob: bets ₮1", A{"PREFLOP", "Bob", "Bet", 1.0}},
                      LineCase{"Bob: folds", A{"PREFLOP", "Bob", "Fold", std::nullopt}},
                      LineCase{"Bob: checks", A{"PREFLOP", "Bob", "Check", std::nullopt}},
                      LineCase{"A: B: calls ₮1", A{"PREFLOP", "A: B", "Call", 1.0}},
                      LineCase{"Bob: RETURN ₮0.60", A{"PREFLOP", "Bob", "Uncalled Return", 0.60}},
                      LineCase{"Bob: posts small blind ₮0.02",
                               A{"PREFLOP", "Bob", "Post SB", 0.02}},
                      LineCase{"Amy: posts big blind ₮0.10", A{"PREFLOP", "Amy", "Post BB", 0.10}},
                      LineCase{"Bob: posts ante ₮0.01", std::nullopt, false},
                      LineCase{"Bob: STRADDLE ₮0.20", std::nullopt, false},
                      LineCase{"*** HOLE CARDS ***", std::nullopt, false},
                      LineCase{"Dealt to Bob", std::nullopt, false},
                      // Every amount needs "₮" right before it; nothing may follow an action.
                      LineCase{"Bob: calls 0.10", std::nullopt, true},
                      LineCase{"Bob: calls $0.10", std::nullopt, true},
                      LineCase{"Bob: calls ₮0.10 and is all-in", std::nullopt, true},
                      LineCase{"Bob: raises ₮0.40 to 0.60", std::nullopt, true},
                      LineCase{"Bob: posts small blind 0.02", std::nullopt, true},
                      LineCase{"Bob: allin ₮2.50", std::nullopt, true},
                      LineCase{"Uncalled bet (₮0.60) returned to Bob", std::nullopt, true},
                      LineCase{"Bob: shows [Ah Kd]", std::nullopt, true},
                      LineCase{"Bob collected ₮1.00 from pot", std::nullopt, true},
                      LineCase{"Seat 3: Cy (₮5.00 in chips) is sitting out", std::nullopt, true},
                      LineCase{"Seat 3: Cy (5.00 in chips)", std::nullopt, true}));

// The third amount in the header, 0.25, is an ante and must not shift the two blinds. The table
// name is taken from between the quotes, so its brackets and spaces survive, and the game text is
// normalised to one name whatever its word order.
TEST(CoinPokerHeader, ReadsStakesDateAndTable) {
  const auto h = parse_coinpoker_hand_history(
      "Hand #9: Hold'em No Limit (₮1/₮2/₮0.25) 2024/12/31 23:59:59 GMT\n"
      "Table 'A (b) c' 9-max Seat #7 is the button\n"
      "Bob: posts small blind ₮0.50\n*** SUMMARY ***\n");
  EXPECT_EQ(h.hand_id, "9");
  EXPECT_EQ(h.game_type, "Texas Hold'em");
  EXPECT_EQ(h.currency, "₮");
  // A short small blind does not replace the header's figure.
  EXPECT_EQ(h.small_blind, 1.0);
  EXPECT_EQ(h.big_blind, 2.0);
  EXPECT_EQ(base::format_iso(*h.played_at), "2024-12-31T23:59:59");
  EXPECT_EQ(h.table_name, "A (b) c");
  EXPECT_EQ(h.table_size, 9);
  EXPECT_EQ(h.button_seat, 7);
  EXPECT_EQ(h.session_type, "cash");
  EXPECT_EQ(h.source, "coinpoker");
  EXPECT_EQ(h.tournament_id, std::nullopt);
}

TEST(CoinPokerHeader, FailuresAndTheirMessages) {
  struct Bad {
    std::string text, message;
  };
  // Failures come in two stages. A header of the wrong shape gives the general message; one of the
  // right shape can still fail when its values are converted, and the message then quotes the
  // value. So "24:00:00" and "0..10" get past the shape check, while a hyphenated date or "GMT+1"
  // does not.
  for (const Bad& b : {
           Bad{"", "Empty hand text"},
           Bad{" \n\t\n", "Empty hand text"},
           Bad{"Hand #42: NLH (₮0.05/₮0.10) 2024/03/15 20:15:33 UTC", "Hand header not recognised"},
           Bad{"Hand #42: NLH (₮0.05/₮0.10) 2024/03/15 20:15:33 GMT+1",
               "Hand header not recognised"},
           Bad{"Hand #42: NLH (€0.05/€0.10) 2024/03/15 20:15:33 GMT", "Hand header not recognised"},
           Bad{"Hand #42: NLH (₮0.05/0.10) 2024/03/15 20:15:33 GMT", "Hand header not recognised"},
           Bad{"Hand #42: NLH (₮0.05/₮0.10) 2024-03-15 20:15:33 GMT", "Hand header not recognised"},
           Bad{"Hand #4x2: NLH (₮0.05/₮0.10) 2024/03/15 20:15:33 GMT",
               "Hand header not recognised"},
           Bad{"Hand #42:NLH (₮0.05/₮0.10) 2024/03/15 20:15:33 GMT", "Hand header not recognised"},
           Bad{"Tournament #42: NLH (₮0.05/₮0.10) 2024/03/15 20:15:33 GMT",
               "Hand header not recognised"},
           Bad{"Hand #42: NLH (₮0.05/₮0.10) 2024/03/15 24:00:00 GMT",
               "invalid date or time: '2024/03/15 24:00:00'"},
           Bad{"Hand #42: NLH (₮0.05/₮0.10) 2024/03/15 20:15:3 GMT",
               "invalid date or time: '2024/03/15 20:15:3'"},
           Bad{"Hand #42: NLH (₮0.05/₮0..10) 2024/03/15 20:15:33 GMT",
               "could not convert to a number: '0..10'"},
       }) {
    try {
      (void)parse_coinpoker_hand_history(b.text);
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << b.text;
    } catch (const base::ValueError& e) {
      EXPECT_EQ(std::string(e.what()), b.message) << b.text;
    }
  }
}

// Compares two parses instead of literals: the only difference between the texts is the ante, so
// any difference in these fields comes from it.
TEST(CoinPokerHeader, AntePartReadsLikeAPlainHeader) {
  const auto with_ante = parse_coinpoker_hand_history(
      "Hand #1: NLH (₮0.05/₮0.10/₮0.02) 2024/03/15 20:15:33 GMT\n*** SUMMARY ***");
  const auto without = parse_coinpoker_hand_history(
      "Hand #1: NLH (₮0.05/₮0.10) 2024/03/15 20:15:33 GMT\n*** SUMMARY ***");
  EXPECT_EQ(with_ante.small_blind, without.small_blind);
  EXPECT_EQ(with_ante.big_blind, without.big_blind);
  EXPECT_EQ(with_ante.played_at, without.played_at);
}

// The card rule: rank then suit letter, the rank one of the thirteen characters.
TEST(CoinPokerCards, MalformedCodesFailTheHandWithTheirCode) {
  struct Bad {
    std::string line, message;
  };
  // The rank is one upper-case character, so ten must be written T and "10h" is refused. A bad
  // board card fails the hand just as a bad hole card does, and the message names the offending
  // code rather than the whole line.
  for (const Bad& b : {
           Bad{"Dealt to Bob [1h Kd]", "Unknown rank in card: 1h"},
           Bad{"Dealt to Bob [10h Kd]", "Unknown rank in card: 10h"},
           Bad{"Dealt to Bob [Ah kd]", "Unknown rank in card: kd"},
           Bad{"Dealt to Bob [Ah Kx]", "Unknown suit in card: Kx"},
           Bad{"*** FLOP *** [Ah Kd 1c]", "Unknown rank in card: 1c"},
       }) {
    try {
      (void)parse_coinpoker_hand_history(hand_with(b.line));
      ADD_FAILURE() << b.line;
    } catch (const CoinPokerParseError& e) {
      EXPECT_EQ(std::string(e.what()), b.message) << b.line;
    }
  }
  // The trailing "x" keeps the line from having the form of a deal with cards, so the rest is
  // taken as a name. That is why the lower-case rank in "tD" raises no error here.
  const auto h = parse_coinpoker_hand_history(hand_with("Dealt to Bob [AH tD]x"));
  EXPECT_TRUE(h.players[0].hole_cards.empty());  // name-only deal line: "Bob [AH tD]x"
}

// Amy's first show and payout come before any marker, so they go to the unmatched list and leave
// her cards and total alone. Later payouts add up across both showdowns: 1.00 and 0.50 make 1.5.
// Cy has no seat but still gets an entry. Muck lines are accepted silently, whereas a fold after
// the marker no longer counts as play.
TEST(CoinPokerShowdown, ShowsAndPayoutsCountOnlyAfterTheMarker) {
  const auto h = parse_coinpoker_hand_history(hand_with(
      "Dealt to Bob [AH 2S]\n"
      "Amy: shows [Kc Kd]\nAmy collected ₮1.00 from pot\n"
      "*** FIRST SHOWDOWN ***\nAmy: shows [Qc Qd]\nAmy collected ₮1.00 from pot\n"
      "Bob: mucks hand\nBob: folds\n"
      "*** SECOND SHOWDOWN ***\nAmy collected ₮0.50 from pot\nBob collected ₮0.50 from pot\n"
      "Cy collected ₮0.25 from pot"));
  EXPECT_EQ(h.players[0].hole_cards, (Cards{"A♥", "2♠"}));
  EXPECT_EQ(h.players[1].hole_cards, (Cards{"Q♣", "Q♦"}));
  // Entries stand in the order of first payment, and the comparison depends on that order.
  EXPECT_EQ(h.winnings.entries(),
            (std::vector<models::NameAmounts::Entry>{{"Amy", 1.5}, {"Bob", 0.5}, {"Cy", 0.25}}));
  EXPECT_EQ(h.unmatched_lines,
            (std::vector<std::string>{"Amy: shows [Kc Kd]", "Amy collected ₮1.00 from pot",
                                      "Bob: folds"}));
}

// The first total has no currency sign before its figure, so the whole line is unmatched; the
// second supplies both pot and rake, and its jackpot part is passed over. A payout repeated after
// the summary marker is not counted again, which would otherwise double winnings.
TEST(CoinPokerSummary, PotNeedsTetherAmountsAndRecapsAreIgnored) {
  const auto h = parse_coinpoker_hand_history(
      std::string(HEADER) +
      "*** SUMMARY ***\nTotal pot 1.00 | Rake ₮0.05\nTotal pot ₮1.00 | Rake ₮0.05 | Jackpot ₮0\n"
      "SECOND Board [Ah Kd 2c]\nSeat 1: Bob won\nHand was run twice\nGame ended: now\n"
      "Bob collected ₮0.95 from pot\n");
  EXPECT_EQ(h.total_pot, 1.0);
  EXPECT_EQ(h.rake, 0.05);
  EXPECT_TRUE(h.winnings.empty());
  EXPECT_EQ(h.unmatched_lines, (std::vector<std::string>{"Total pot 1.00 | Rake ₮0.05",
                                                         "Bob collected ₮0.95 from pot"}));
}

// Only a number after "Hand #" starts a new hand, so the "#x" line stays inside hand 7. That hand
// lacks the GMT ending and is reported by number, and reading goes on to hand 8.
TEST(CoinPokerFile, FailedHandsAreNamedByTheirNumber) {
  const auto result = parse_coinpoker_hand_history_file(
      "Hand #7: NLH (₮1/₮2) 2024/03/15 20:15:33\n*** SUMMARY ***\n"
      "Hand #x: not a hand start, part of hand 7\n"
      "Hand #8: NLH (₮1/₮2) 2024/03/15 20:15:33 GMT\n*** SUMMARY ***\n");
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_EQ(result.errors[0], (ParseErrorEntry{"7", "Hand header not recognised"}));
  ASSERT_EQ(result.hands.size(), 1u);
  EXPECT_EQ(result.hands[0].hand_id, "8");
}

}  // namespace
}  // namespace quillrake::core::parsers
