/*
 * Feeds small handwritten hand histories to the single-hand parser and the file parser and checks
 * the hands, leftover lines and error texts that come back. Many tests go through one helper that
 * wraps a body and a summary in a fixed valid header with two seats, so just the lines under test
 * vary. A bad header or card code makes the single-hand parser throw, whereas a play line of no
 * known form does not: it lands in unmatched_lines. The file parser turns such a throw into an
 * error entry and goes on with the next hand.
 */
#include "core/parsers/winning_network_parser.h"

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
using Entries = std::vector<models::NameAmounts::Entry>;

constexpr std::string_view FIRST_LINE = "***** Hand History For Game abc123 *****\n";
constexpr std::string_view STAKES =
    "$0.05/$0.10 Texas Holdem Game Table (NL) - Fri Mar 15 20:15:33 EDT 2024\n";
// Bob is listed before Amy, which makes them players[0] and players[1] in the card tests.
constexpr std::string_view SEATS = "Seat 1: Bob ($10.00)\nSeat 2: Amy ($10.00)\n";

// The newline before the summary marker ends the last body line, so callers pass a body without
// one. With an empty body it leaves a blank line, which must not count as unmatched.
std::string hand_with(std::string_view body, std::string_view summary = "") {
  return std::string(FIRST_LINE) + std::string(STAKES) + std::string(SEATS) + std::string(body) +
         "\n** Summary **\n" + std::string(summary);
}

models::Hand parse(const std::string& text) { return parse_winning_network_hand_history(text); }

// A missing action alone does not say why nothing was recorded. The unmatched flag separates a
// notice the parser knows and passes over from a line it cannot read.
struct LineCase {
  std::string line;
  std::optional<models::Action> action;  // nullopt: no action
  bool unmatched = false;
};
// GoogleTest finds this by argument type and prints the history line for a failing case instead of
// the raw bytes of the struct.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.line; }

class WinningNetworkPlayLine : public ::testing::TestWithParam<LineCase> {};

// The case line is the whole body and no street line comes before it, which is why the expected
// actions are on PREFLOP.
TEST_P(WinningNetworkPlayLine, ReadsAsItsForm) {
  const auto& c = GetParam();
  const auto hand = parse(hand_with(c.line));
  if (c.action) {
    // Stops the test here if nothing was parsed, because the next line reads the first element.
    ASSERT_EQ(hand.actions.size(), 1u);
    EXPECT_EQ(hand.actions[0], *c.action);
  } else {
    EXPECT_TRUE(hand.actions.empty());
  }
  EXPECT_EQ(hand.unmatched_lines.size(), c.unmatched ? 1u : 0u);
  // Play lines pay nobody. Winnings come from the balance lines of the summary, which is empty
  // here.
  EXPECT_TRUE(hand.winnings.empty());
}

// A raise records its "to" figure: "raises ($0.20) to $0.30" gives 0.30. If just the increment is
// printed, the amount stays absent rather than passing 0.20 off as the total. Brackets, the dollar
// sign and trailing blanks are optional around an amount, but a further word such as "more" makes
// the line unmatched. The final dot counts too: "Bob is all-in." is a known notice, "Bob is
// all-in" is not. The name is the text before the verb, so "Player 5" and "Bob:" stay whole.
INSTANTIATE_TEST_SUITE_P(
    Forms, WinningNetworkPlayLine,
    ::testing::Values(LineCase{"Bob raises ($0.20) to $0.30", A{"PREFLOP", "Bob", "Raise", 0.30}},
                      LineCase{"Bob raises to 300", A{"PREFLOP", "Bob", "Raise", 300.0}},
                      LineCase{"Bob raises ($0.20)", A{"PREFLOP", "Bob", "Raise", std::nullopt}},
                      LineCase{"Bob calls ($0.10)", A{"PREFLOP", "Bob", "Call", 0.10}},
                      LineCase{"Bob calls $0.10  ", A{"PREFLOP", "Bob", "Call", 0.10}},
                      LineCase{"Bob bets (250", A{"PREFLOP", "Bob", "Bet", 250.0}},
                      LineCase{"Bob folds", A{"PREFLOP", "Bob", "Fold", std::nullopt}},
                      LineCase{"Bob checks", A{"PREFLOP", "Bob", "Check", std::nullopt}},
                      LineCase{"Player 5 calls ($1)", A{"PREFLOP", "Player 5", "Call", 1.0}},
                      LineCase{"Bob posts small blind ($0.05)",
                               A{"PREFLOP", "Bob", "Post SB", 0.05}},
                      LineCase{"Amy posts big blind (100)", A{"PREFLOP", "Amy", "Post BB", 100.0}},
                      // Notices that move no chips of the log.
                      LineCase{"Bob posts ante ($0.01)", std::nullopt, false},
                      LineCase{"Bob is all-In.", std::nullopt, false},
                      LineCase{"Bob is all-in.", std::nullopt, false},
                      LineCase{"** Dealing down cards **", std::nullopt, false},
                      LineCase{"Creating Main Pot with $1.00 with Bob, Amy", std::nullopt, false},
                      LineCase{"Creating Side Pot 2 with $1.00 with Bob, Amy", std::nullopt, false},
                      LineCase{"Bob could not respond in time.(disconnected)", std::nullopt, false},
                      LineCase{"Bob Cash-out Premium % is 3", std::nullopt, false},
                      LineCase{"Bob opted for cash-out", std::nullopt, false},
                      LineCase{"Bob probabilty is 75.1", std::nullopt, false},
                      LineCase{"Bob Cashout Amount is $4.10", std::nullopt, false},
                      LineCase{"Total number of players : 2/6", std::nullopt, false},
                      LineCase{"Dealt to Amy", std::nullopt, false},
                      // No uncalled-bet lines, no all-in verb, no colon after names.
                      LineCase{"Uncalled bet ($0.60) returned to Bob", std::nullopt, true},
                      LineCase{"Bob allin ($2.50)", std::nullopt, true},
                      LineCase{"Bob: calls ($0.10)", A{"PREFLOP", "Bob:", "Call", 0.10}},
                      LineCase{"Bob calls ($0.10) more", std::nullopt, true},
                      LineCase{"Bob is all-in", std::nullopt, true},
                      LineCase{"Creating Side Pot with $1", std::nullopt, true}));

TEST(WinningNetworkHeader, CashAndTournamentStakesLines) {
  const auto cash = parse(hand_with(""));
  EXPECT_EQ(cash.hand_id, "abc123");
  EXPECT_EQ(cash.currency, "$");
  EXPECT_EQ(cash.game_type, "Texas Hold'em");
  EXPECT_EQ(cash.small_blind, 0.05);
  EXPECT_EQ(cash.big_blind, 0.10);
  // The clock time is kept as printed. The zone word EDT is accepted but shifts nothing.
  EXPECT_EQ(base::format_iso(*cash.played_at), "2024-03-15T20:15:33");
  EXPECT_EQ(cash.session_type, "cash");
  EXPECT_EQ(cash.fee, std::nullopt);
  EXPECT_EQ(cash.table_size, std::nullopt);

  const auto tour = parse(
      "***** Hand History For Game t1 *****\n"
      "10/20 Tourney Texas Holdem Game Table (NL) (Big (Tournament) Tournament #77) "
      "(Buyin $2.20 + $0.20) - Sat Jan 6 1:02:03 UTC 2024\n** Summary **\n");
  EXPECT_EQ(tour.session_type, "tournament");
  // The tournament name itself contains "(Tournament)", so the id has to come from the later
  // "Tournament #77".
  EXPECT_EQ(tour.tournament_id, "77");
  EXPECT_EQ(tour.buy_in, 2.20);
  // Buy-in and fee stay apart as 2.20 and 0.20; they are not added up to 2.40.
  EXPECT_EQ(tour.fee, 0.20);
  EXPECT_EQ(tour.currency, "$");
  EXPECT_EQ(tour.small_blind, 10.0);
  EXPECT_EQ(base::format_iso(*tour.played_at), "2024-01-06T01:02:03");
}

// The message tells how far parsing got. "Stakes/date header line not recognised" means the line
// did not have the expected shape. A message quoting the date or the number means the shape fitted
// but that piece did not convert, as with Feb 29 in 2023 or "0..10". A header line with nothing
// after it counts as empty text, just like an empty string.
TEST(WinningNetworkHeader, FailuresAndTheirMessages) {
  struct Bad {
    std::string text, message;
  };
  const std::string first(FIRST_LINE);
  for (const Bad& b : {
           Bad{"", "Empty hand text"},
           Bad{first, "Empty hand text"},
           Bad{"***** Hand History For Game Abc *****\n" + std::string(STAKES),
               "Hand header not recognised"},
           Bad{"***** Hand History For Game abc ***** x\n" + std::string(STAKES),
               "Hand header not recognised"},
           Bad{first + "$0.05/$0.10 Texas Holdem Game Table (PL) - Fri Mar 15 20:15:33 EDT 2024",
               "Stakes/date header line not recognised"},
           Bad{first + "$0.05/$0.10 Texas Holdem Game Table (NL) - Fri Mar 15 20:15:33 EDT 2024 x",
               "Stakes/date header line not recognised"},
           Bad{first + "$0.05/$0.10 Texas Holdem Game Table (NL) (x Tournament #1) (Buyin 5) - "
                       "Fri Mar 15 20:15:33 EDT 2024",
               "Stakes/date header line not recognised"},
           // An unknown month word is a date that does not convert, not January.
           Bad{first + "$0.05/$0.10 Texas Holdem Game Table (NL) - Fri Mrz 15 20:15:33 EDT 2024",
               "invalid date or time: 'Fri Mrz 15 20:15:33 EDT 2024'"},
           Bad{first + "$0.05/$0.10 Texas Holdem Game Table (NL) - Fri mar 15 20:15:33 EDT 2024",
               "invalid date or time: 'Fri mar 15 20:15:33 EDT 2024'"},
           Bad{first + "$0.05/$0.10 Texas Holdem Game Table (NL) - Thu Feb 29 20:15:33 EDT 2023",
               "invalid date or time: 'Thu Feb 29 20:15:33 EDT 2023'"},
           Bad{first + "$0.05/$0.10 Texas Holdem Game Table (NL) - Fri Mar 15 20:15 EDT 2024",
               "invalid date or time: 'Fri Mar 15 20:15 EDT 2024'"},
           Bad{first + "$0.05/$0.10 Texas Holdem Game Table (NL) - Fri Mar 15 20:15:33:01 EDT 2024",
               "invalid date or time: 'Fri Mar 15 20:15:33:01 EDT 2024'"},
           Bad{first + "$0.05/$0..10 Texas Holdem Game Table (NL) - Fri Mar 15 20:15:33 EDT 2024",
               "could not convert to a number: '0..10'"},
       }) {
    try {
      (void)parse(b.text);
      // Reached when the parser accepts a bad header. It records the failure without leaving the
      // loop, so the remaining cases still run.
      ADD_FAILURE() << b.text;
    } catch (const base::ValueError& e) {
      EXPECT_EQ(std::string(e.what()), b.message) << b.text;
    }
  }
  // Leap day in a leap year is fine.
  EXPECT_NO_THROW(parse(first + "1/2 Texas Holdem Game Table (NL) - Thu Feb 29 0:0:0 X 2024"));
}

// One bad card rejects the whole hand instead of being dropped from it. Cards are separated by
// commas, so "Ah Kd" without one arrives as a single code and is quoted whole. The gap in "Ah, ,
// Kd" is an empty code, which leaves nothing after the colon of its message.
TEST(WinningNetworkCards, MalformedCodesFailTheHandWithTheirCode) {
  struct Bad {
    std::string body, summary, message;
  };
  for (const Bad& b : {
           Bad{"Dealt to Bob [ 1h, Kd ]", "", "Unknown rank in card: 1h"},
           Bad{"Dealt to Bob [ Ah, 10d ]", "", "Unknown rank in card: 10d"},
           Bad{"Dealt to Bob [ Ah Kd ]", "", "Unknown rank in card: Ah Kd"},
           Bad{"** Dealing Flop ** : [ Ah, Kd, 2x ]", "", "Unknown suit in card: 2x"},
           Bad{"", "Board: [ Ah, Kd, 1c ]", "Unknown rank in card: 1c"},
           Bad{"", "Bob balance $1, lost $1[ Ah, , Kd ] [ x ]", "Unknown suit in card: "},
       }) {
    try {
      (void)parse(hand_with(b.body, b.summary));
      ADD_FAILURE() << b.body << b.summary;
    } catch (const WinningNetworkParseError& e) {
      EXPECT_EQ(std::string(e.what()), b.message) << b.body << b.summary;
    }
  }
}

TEST(WinningNetworkDealt, NameIsTheShortestTextBeforeAWholeCardBracket) {
  // In Cy's line the bracket "[ x ]" is no card list that ends the line, so the name grows until
  // "[ 2c, 2d ]" fits and becomes "Cy ] [ x ]", the same text as on the seat line.
  const auto h = parse(hand_with(
      "Seat 3: Cy ] [ x ] ($1)\n"
      "Dealt to Bob [ Ah, Kd, Qc ]\nDealt to Cy ] [ x ] [ 2c, 2d ]\nDealt to Amy [ 3c, 3d ] x"));
  ASSERT_EQ(h.players.size(), 3u);
  // Bob keeps three cards, so the number of cards in the bracket is not held to two.
  EXPECT_EQ(h.players[0].hole_cards, (Cards{"A♥", "K♦", "Q♣"}));
  EXPECT_TRUE(h.players[1].hole_cards.empty());  // name-only line "Amy [ 3c, 3d ] x"
  EXPECT_EQ(h.players[2].hole_cards, (Cards{"2♣", "2♦"}));
  EXPECT_TRUE(h.unmatched_lines.empty());
}

TEST(WinningNetworkStreets, BoardComesFromStreetLinesElseFromTheSummary) {
  const auto streets = parse(
      hand_with("** Dealing Flop ** : [ Ah, Kd, 2c ]\n** Dealing Turn **:[ 3s ]\nBob bets ($1)",
                "Board: [ 9h, 9d, 9c, 9s, 8h ]"));
  // The two street lines give 3 + 1 = 4 cards. The five in the summary neither replace them nor
  // fill up the missing river.
  EXPECT_EQ(streets.board, (Cards{"A♥", "K♦", "2♣", "3♠"}));
  EXPECT_EQ(streets.actions.back(), (A{"TURN", "Bob", "Bet", 1.0}));

  // Without street lines the first Board line is taken, and the second one neither adds to it nor
  // replaces it.
  const auto recap = parse(hand_with("", "Board: [ 9h, 9d, 9c ]\nBoard: [ 2h ]"));
  EXPECT_EQ(recap.board, (Cards{"9♥", "9♦", "9♣"}));
}

// The pot is the sum of the main and side pots: 200 + 210 + 360 = 770. A rake counts just with a
// dollar sign, so "Rake: 0.05" leaves it absent, and "Rake: x" is passed over for the "$0.07"
// behind it. With no readable pot figure the sum is 0.0, not absent.
TEST(WinningNetworkSummary, PotLineSumsEveryPotAndTakesTheDollarRake) {
  struct Case {
    std::string line;
    std::optional<double> pot, rake;
  };
  for (const Case& c : {
           Case{"Main Pot: $200 | Side Pot 1: $210 | Side Pot 2: $360 | Rake: $5.50", 770.0, 5.5},
           Case{"Main Pot: 17080", 17080.0, std::nullopt},
           Case{"Main Pot: $1.00 | Rake: 0.05", 1.0, std::nullopt},
           Case{"Main Pot: $1.00 | Rake: x | Rake: $0.07", 1.0, 0.07},
           Case{"Main Pot: x", 0.0, std::nullopt},
       }) {
    const auto h = parse(hand_with("", c.line));
    EXPECT_EQ(h.total_pot, c.pot) << c.line;
    EXPECT_EQ(h.rake, c.rake) << c.line;
    EXPECT_TRUE(h.unmatched_lines.empty()) << c.line;
  }
}

// The recorded win is the collected figure, not the net: Bob bet 5 and collected 7, so the entry
// is 7 and not 2. Lines without "collected" pay nothing.
TEST(WinningNetworkSummary, BalanceLinesPayCollectedAmountsAndShowCards) {
  const auto h = parse(hand_with(
      "Dealt to Bob [ Qs, Qh ]",
      "Bob balance $12, bet $5, collected $7, net +$2[ Ah, Kd ] [ a pair -- Ah,Ad ]\n"
      // A split or small side pot: the net is negative, the collected amount still counts.
      "Amy balance $6, bet $5, collected $1, net -$4[ 2c, 2d ] [ a pair of twos ]\n"
      "Cy balance $9, bet $1, collected $0.50, net $-0.50\n"
      "Dee balance $9, lost $1[ 7c, 8c ] [ high card ]\n"
      "Eve balance $9, lost $1 (folded)\nFay balance $9, didn't bet (folded)\n"
      "Gus balance $9, sits out\n"
      "Hal balance $9, lost $1 [ 7c, 8c ] [ high card ]\n"
      "Bob balance $12, bet $5, collected $7, net +$2 [ Ah, Kd ] [ a pair ]"));
  // Players who lost get no zero entry, and Cy is paid although no seat line names Cy.
  EXPECT_EQ(h.winnings.entries(), (Entries{{"Bob", 7.0}, {"Amy", 1.0}, {"Cy", 0.5}}));
  EXPECT_EQ(h.players[0].hole_cards, (Cards{"A♥", "K♦"}));  // the summary's cards replace
  // Amy had no dealt cards, so the summary fills in a hand that was unknown until then.
  EXPECT_EQ(h.players[1].hole_cards, (Cards{"2♣", "2♦"}));
  // The card bracket must follow the amount directly. A blank before it makes the whole line
  // unmatched, so Bob's second balance line leaves his winnings and cards as they were.
  EXPECT_EQ(h.unmatched_lines,
            (std::vector<std::string>{"Hal balance $9, lost $1 [ 7c, 8c ] [ high card ]",
                                      "Bob balance $12, bet $5, collected $7, net +$2 [ Ah, Kd ] "
                                      "[ a pair ]"}));
  // No return of an uncalled bet may be made up from the bet and collected figures.
  for (const auto& a : h.actions) EXPECT_NE(a.action, "Uncalled Return");
}

// The upper-case "G2" is not accepted as a game id, so that hand has no name to report and is
// called by its position instead. Positions count from zero, which makes the second hand
// "chunk#1".
TEST(WinningNetworkFile, FailedHandsAreNamedByTheirGameId) {
  const auto result = parse_winning_network_hand_history_file(
      "***** Hand History For Game g1 *****\nnot a stakes line\n** Summary **\n"
      "***** Hand History For Game G2 *****\n" +
      std::string(STAKES) + "** Summary **\n" + std::string(FIRST_LINE) + std::string(STAKES) +
      "** Summary **\n");
  ASSERT_EQ(result.errors.size(), 2u);
  EXPECT_EQ(result.errors[0], (ParseErrorEntry{"g1", "Stakes/date header line not recognised"}));
  EXPECT_EQ(result.errors[1], (ParseErrorEntry{"chunk#1", "Hand header not recognised"}));
  // The last hand still parses after two failures, so one bad hand does not cost the rest of the
  // file.
  ASSERT_EQ(result.hands.size(), 1u);
  EXPECT_EQ(result.hands[0].hand_id, "abc123");
}

}  // namespace
}  // namespace quillrake::core::parsers
