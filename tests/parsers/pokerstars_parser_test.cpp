/*
 * Checks the PokerStars text parser on single card codes, on one line put into an otherwise fixed
 * hand, and on headers, pots, streets, seats and whole files. The line and pot cases go through
 * hand_with, which wraps the tested text in a two-seat cash hand, so any action or pot value found
 * afterwards comes from that text. A line can leave a value, be known and leave nothing, or land
 * in unmatched_lines, and the cases keep these outcomes apart. A bad header or card code throws
 * instead, and the exact message is compared.
 */
#include "core/parsers/pokerstars_parser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/text.h"
#include "core/parsers/stars_cards.h"

namespace quillrake::core::parsers {
namespace {

using Cards = std::vector<models::DisplayCard>;
using A = models::Action;

constexpr std::string_view CASH_HEADER =
    "PokerStars Hand #42:  Hold'em No Limit ($0.05/$0.10 USD) - 2024/03/15 20:15:33 ET";

// Bob is players[0] and Amy players[1], which later tests index directly. No blinds are posted
// here, so an action count of one means the body line alone made it. There is no hole cards marker
// either: actions in the body count as PREFLOP until a street line moves them on.
std::string hand_with(std::string_view body, std::string_view summary = "") {
  return std::string(CASH_HEADER) +
         "\nTable 'T' 6-max Seat #1 is the button\nSeat 1: Bob ($10 in chips)\n"
         "Seat 2: Amy ($10 in chips)\n" +
         std::string(body) + "\n*** SUMMARY ***\n" + std::string(summary) + "\n";
}

// Either card or error is filled in each case, and the empty one means that side must be absent.
struct StarsCardCase {
  std::string code, card, error;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the code, not the raw
// bytes of the struct, when a case is listed or fails.
void PrintTo(const StarsCardCase& c, std::ostream* os) { *os << c.code; }

class StarsCardRule : public ::testing::TestWithParam<StarsCardCase> {};

// A missing card is compared as "", so a case that expects an error also fails if a card comes
// back with it.
TEST_P(StarsCardRule, ConvertsOrNamesTheFault) {
  const auto& c = GetParam();
  const StarsCard r = convert_stars_card(c.code);
  EXPECT_EQ(r.card.value_or(""), c.card);
  EXPECT_EQ(r.error, c.error);
}

// The last byte is the suit and everything before it the rank, with the suit judged first: "10h"
// has the rank "10", "h" has an empty rank, and "" already fails on the suit. Suits may be in
// either case but ranks may not, so "9S" converts and "ah" does not. "A♥" fails because its last
// byte is only the tail of a multi-byte character.
INSTANTIATE_TEST_SUITE_P(Codes, StarsCardRule,
                         ::testing::Values(StarsCardCase{"Ah", "A♥", ""},
                                           StarsCardCase{"Td", "T♦", ""},
                                           StarsCardCase{"2c", "2♣", ""},
                                           StarsCardCase{"9S", "9♠", ""},
                                           StarsCardCase{"KH", "K♥", ""},
                                           StarsCardCase{"1h", "", "Unknown rank in card: 1h"},
                                           StarsCardCase{"10h", "", "Unknown rank in card: 10h"},
                                           StarsCardCase{"ah", "", "Unknown rank in card: ah"},
                                           StarsCardCase{"h", "", "Unknown rank in card: h"},
                                           StarsCardCase{"Ax", "", "Unknown suit in card: Ax"},
                                           StarsCardCase{"A♥", "", "Unknown suit in card: A♥"},
                                           StarsCardCase{"", "", "Unknown suit in card: "}));

// With no action, unmatched tells a line that is recognised and ignored (false) from one that fits
// no form (true).
struct LineCase {
  std::string line;
  std::optional<A> action;  // nullopt: no action
  bool unmatched = false;
};
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.line; }

class PokerStarsLine : public ::testing::TestWithParam<LineCase> {};

// The size check is an ASSERT because actions[0] is read right after it and must exist.
TEST_P(PokerStarsLine, ReadsAsItsForm) {
  const auto& c = GetParam();
  const auto hand = parse_pokerstars_hand_history(hand_with(c.line));
  if (c.action) {
    ASSERT_EQ(hand.actions.size(), 1u);
    EXPECT_EQ(hand.actions[0], *c.action);
  } else {
    EXPECT_TRUE(hand.actions.empty());
  }
  EXPECT_EQ(hand.unmatched_lines.size(), c.unmatched ? 1u : 0u);
}

// A raise stores the amount raised to, not the step: "raises $0.20 to $0.30" gives 0.30, and
// without a "to" part the amount stays empty. In "a: b: calls 5" the name runs to the last ": ",
// while an uncalled bet takes all that follows "returned to" as the name, so "Bob: x" stays whole.
// Amounts with a thousands comma and text after a complete form make the line unmatched. Antes and
// combined blinds are known but leave no action.
INSTANTIATE_TEST_SUITE_P(
    Forms, PokerStarsLine,
    ::testing::Values(LineCase{"Bob: raises $0.20 to $0.30", A{"PREFLOP", "Bob", "Raise", 0.30}},
                      LineCase{"Bob: raises 200 to 1500 and is all-in",
                               A{"PREFLOP", "Bob", "Raise", 1500.0}},
                      LineCase{"Bob: raises $0.20", A{"PREFLOP", "Bob", "Raise", std::nullopt}},
                      LineCase{"Bob: calls €1.5 and is all-in", A{"PREFLOP", "Bob", "Call", 1.5}},
                      LineCase{"Bob: bets£2", A{"PREFLOP", "Bob", "Bet", 2.0}},
                      LineCase{"Bob: checks", A{"PREFLOP", "Bob", "Check", std::nullopt}},
                      LineCase{"Bob: folds", A{"PREFLOP", "Bob", "Fold", std::nullopt}},
                      LineCase{"Bob: folds [Ah]", A{"PREFLOP", "Bob", "Fold", std::nullopt}},
                      LineCase{"a: b: calls 5", A{"PREFLOP", "a: b", "Call", 5.0}},
                      LineCase{"Bob: posts small blind $0.05 and is all-in",
                               A{"PREFLOP", "Bob", "Post SB", 0.05}},
                      LineCase{"Amy: posts big blind 20", A{"PREFLOP", "Amy", "Post BB", 20.0}},
                      LineCase{"Uncalled bet ($0.60) returned to Bob: x",
                               A{"PREFLOP", "Bob: x", "Uncalled Return", 0.60}},
                      LineCase{"Bob: posts the ante $0.01", std::nullopt, false},
                      LineCase{"Bob: posts small & big blinds $0.15", std::nullopt, false},
                      // Tournament antes are chips, printed without a currency.
                      LineCase{"Bob: posts the ante 10", std::nullopt, false},
                      LineCase{"Bob: posts small & big blinds 15", std::nullopt, true},
                      LineCase{"Bob: sits out", std::nullopt, false},
                      LineCase{"Bob is connected", std::nullopt, false},
                      LineCase{"Bob has timed out while disconnected", std::nullopt, false},
                      LineCase{"Bob joins the table at seat #3", std::nullopt, false},
                      LineCase{"Bob leaves the table", std::nullopt, false},
                      LineCase{"Bob: mucks hand", std::nullopt, false},
                      LineCase{"*** FIRST SHOW DOWN ***", std::nullopt, false},
                      LineCase{"Bob: shows [Ah]", std::nullopt, true},
                      LineCase{"Bob: calls $1,000", std::nullopt, true},
                      LineCase{"Bob: calls 5 more", std::nullopt, true},
                      LineCase{"Bob collected $1 from side pot-x", std::nullopt, true},
                      LineCase{"Bob collected $1 from the pot", std::nullopt, true},
                      LineCase{"Bob said, \"hi\"", std::nullopt, true}));

TEST(PokerStarsHeader, CashAndTournamentFields) {
  const auto cash = parse_pokerstars_hand_history(hand_with(""));
  EXPECT_EQ(cash.hand_id, "42");
  EXPECT_EQ(cash.currency, "$");
  EXPECT_EQ(cash.session_type, "cash");
  EXPECT_EQ(cash.tournament_id, std::nullopt);
  EXPECT_EQ(cash.buy_in, std::nullopt);
  EXPECT_EQ(cash.fee, std::nullopt);
  // Neither the currency code nor the "ET" is required. The time equals the one read with "ET", so
  // the zone is not used to shift it.
  const auto no_code = parse_pokerstars_hand_history(
      "PokerStars Hand #42: Hold'em No Limit ($0.05/$0.10) - 2024/03/15 20:15:33\n*** SUMMARY ***");
  EXPECT_EQ(no_code.small_blind, 0.05);
  EXPECT_EQ(no_code.played_at, cash.played_at);

  // A single buy-in amount is all buy-in, giving 5.0 and a fee of 0.0, and its € does not change
  // the hand's currency. The one-digit hour is accepted and comes out padded as 07.
  const auto t = parse_pokerstars_hand_history(
      "PokerStars Hand #7: Tournament #99, €5 NLHE Hold'em No Limit - Level II (15/30) - "
      "2024/03/15 7:05:09\n*** SUMMARY ***");
  EXPECT_EQ(t.session_type, "tournament");
  EXPECT_EQ(t.currency, "$");
  EXPECT_EQ(t.tournament_id, "99");
  EXPECT_EQ(t.buy_in, 5.0);
  EXPECT_EQ(t.fee, 0.0);
  EXPECT_EQ(t.small_blind, 15.0);
  EXPECT_EQ(t.big_blind, 30.0);
  EXPECT_EQ(t.game_type, "Texas Hold'em");
  EXPECT_EQ(base::format_iso(*t.played_at), "2024-03-15T07:05:09");
}

// Two stages fail differently. A header of the wrong shape, such as a one-digit month or cash
// stakes without a currency sign, is not recognised at all. One with the right shape but an
// impossible value, such as 24:00:00 or 0.0.1, passes that stage and fails with the message of the
// date or number reader. Catching base::ValueError covers both.
TEST(PokerStarsHeader, FailuresAndTheirMessages) {
  struct Bad {
    std::string text, message;
  };
  for (const Bad& b : {
           Bad{"", "Empty hand text"},
           Bad{" \n\t\n", "Empty hand text"},
           Bad{"PokerStars Hand #1: Hold'em No Limit (0.01/0.02) - 2024/03/15 20:15:33",
               "Hand header not recognised"},
           Bad{"PokerStars Hand #1:Hold'em No Limit ($0.01/$0.02) - 2024/03/15 20:15:33",
               "Hand header not recognised"},
           Bad{"PokerStars Hand #1: Hold'em No Limit ($0.01/$0.02) - 2024/3/15 20:15:33",
               "Hand header not recognised"},
           Bad{"PokerStars Hand #1: Hold'em No Limit ($0.01/$0.02) - 2024/03/15 24:00:00",
               "invalid date or time: '2024/03/15 24:00:00'"},
           Bad{"PokerStars Hand #1: Hold'em No Limit ($0.01/$0.02) - 2024/03/15 20:15:33:01",
               "invalid date or time: '2024/03/15 20:15:33:01'"},
           Bad{"PokerStars Hand #1: Hold'em No Limit ($0.0.1/$0.02) - 2024/03/15 20:15:33",
               "could not convert to a number: '0.0.1'"},
       }) {
    try {
      // Blank texts go in unchanged, since an added summary line would make them non-blank and
      // they would no longer test the empty-text error.
      const bool blank = base::trim(b.text).empty();
      (void)parse_pokerstars_hand_history(blank ? b.text : b.text + "\n*** SUMMARY ***");
      ADD_FAILURE() << b.text;
    } catch (const base::ValueError& e) {
      EXPECT_EQ(std::string(e.what()), b.message) << b.text;
    }
  }
}

// Catching the narrower PokerStarsParseError checks the type too: any other exception escapes the
// loop and fails the test. The message names the faulty code alone, even when a good card stands
// before it.
TEST(PokerStarsCards, BadCodesFailTheHandWithTheFormatsError) {
  for (const auto& [line, message] : std::vector<std::pair<std::string, std::string>>{
           {"Dealt to Bob [10h As]", "Unknown rank in card: 10h"},
           {"Dealt to Bob [Ah 1s]", "Unknown rank in card: 1s"},
           {"Dealt to Bob [Ah Kx]", "Unknown suit in card: Kx"},
           {"*** FLOP *** [Ah Kd Zc]", "Unknown rank in card: Zc"},
           {"*** TURN *** [Ah Kd 2c] [2]", "Unknown suit in card: 2"},
           {"Amy: shows [Qd 0d] (junk)", "Unknown rank in card: 0d"},
           {"Amy: folds [Qd Q]", "Unknown suit in card: Q"},
       }) {
    try {
      (void)parse_pokerstars_hand_history(hand_with(line));
      ADD_FAILURE() << line;
    } catch (const PokerStarsParseError& e) {
      EXPECT_EQ(std::string(e.what()), message) << line;
    }
  }
  // Codes that are never stored are not read: a second run's cards, a one-card fold show.
  const auto h = parse_pokerstars_hand_history(
      hand_with("Dealt to Amy [Ah Kd 1c]\n*** SECOND FLOP *** [1x 2y 3z]\nBob: folds [1x]"));
  EXPECT_TRUE(h.board.empty());
  EXPECT_TRUE(h.unmatched_lines.empty());
  EXPECT_TRUE(h.players[1].hole_cards.empty());
  ASSERT_EQ(h.actions.size(), 1u);
  // The second run's flop adds no cards but still moves the street on, so the fold after it is on
  // the FLOP.
  EXPECT_EQ(h.actions[0], (A{"FLOP", "Bob", "Fold", std::nullopt}));
}

// Both values are empty for a line that must not be read as a pot line.
struct PotCase {
  std::string line;
  std::optional<double> total, rake;
};
void PrintTo(const PotCase& c, std::ostream* os) { *os << c.line; }

class PokerStarsPot : public ::testing::TestWithParam<PotCase> {};

TEST_P(PokerStarsPot, ReadsTotalAndRakeWhateverThePotsBetween) {
  const auto& c = GetParam();
  const auto h = parse_pokerstars_hand_history(hand_with("", c.line));
  EXPECT_EQ(h.total_pot, c.total);
  EXPECT_EQ(h.rake, c.rake);
  // The expected total doubles as the flag here: a case without one must leave its line in
  // unmatched_lines.
  EXPECT_EQ(h.unmatched_lines.size(), c.total ? 0u : 1u);
}

// The total is read as printed and never summed from the pots: "Total pot $3 Side pot-1 $2." gives
// 3.0. Each pot between total and rake needs its closing period, and a side pot's dash needs a
// number after it. A line without a rake part is refused whole, while text after the rake, such as
// a jackpot, is ignored.
INSTANTIATE_TEST_SUITE_P(
    Lines, PokerStarsPot,
    ::testing::Values(
        PotCase{"Total pot $8.95 | Rake $0.40", 8.95, 0.40},
        PotCase{"Total pot 220 | Rake 0", 220.0, 0.0},
        PotCase{"Total pot $3 Main pot $1. Side pot $2. | Rake $0.10", 3.0, 0.10},
        PotCase{"Total pot 6000 Main pot 3000. Side pot-1 2000. Side pot-2 1000. | Rake 0", 6000.0,
                0.0},
        PotCase{"Total pot £9 Main pot £3. Side pot-1 £3. Side pot-2 £2. Side pot-3 £1. | "
                "Rake £0.50 | Jackpot £0.10",
                9.0, 0.50},
        PotCase{"Total pot $3 Side pot-1 $2. | Rake $0", 3.0, 0.0},
        PotCase{"Total pot $3 Main pot $1 | Rake $0", std::nullopt, std::nullopt},
        PotCase{"Total pot $3 Side pot- $1. | Rake $0", std::nullopt, std::nullopt},
        PotCase{"Total pot $3", std::nullopt, std::nullopt}));

TEST(PokerStarsStreets, RunsAddCardsOnlyForTheFirstBoard) {
  const auto h = parse_pokerstars_hand_history(
      hand_with("*** FLOP *** [Ah Kd 2c]\n*** FIRST TURN *** [Ah Kd 2c] [3s]\n"
                "*** SECOND TURN *** [Ah Kd 2c] [4s]\n*** SECOND RIVER *** [Ah Kd 2c 4s] [5s]\n"
                "Bob: checks"));
  // The flop gives three cards and the first turn adds only its new one, 3s. The 4s and 5s of the
  // second run are left out.
  EXPECT_EQ(h.board, (Cards{"A♥", "K♦", "2♣", "3♠"}));
  ASSERT_EQ(h.actions.size(), 1u);
  // The street follows the last marker of any run, so the check falls on the RIVER although the
  // board stops at four cards.
  EXPECT_EQ(h.actions[0].street, "RIVER");
}

TEST(PokerStarsSeats, SittingOutSeatsNobodyAndDropsTheirCards) {
  const auto h = parse_pokerstars_hand_history(
      hand_with("Seat 3: Cy ($5 in chips) is sitting out\nSeat 4: Di ($1,000 in chips)\n"
                "Dealt to Cy [Ah Ad]\nAmy: shows [7c 2d] (high card)\nAmy: shows [8c 3d]"));
  // Only Bob and Amy remain. Cy is sitting out, and Di's line does not fit because of the comma in
  // her stack.
  ASSERT_EQ(h.players.size(), 2u);
  // Amy shows twice, and the later cards replace the earlier ones.
  EXPECT_EQ(h.players[1].hole_cards, (Cards{"8♣", "3♦"}));
  // Cy's seat line and the cards dealt to him are recognised, so dropping them adds nothing here.
  EXPECT_EQ(h.unmatched_lines, (std::vector<std::string>{"Seat 4: Di ($1,000 in chips)"}));
}

// An id is reported only when the piece start has the full form with its colon; otherwise the
// entry carries the piece's zero-based place, so the second piece is chunk#1. Hand 14 has a good
// header but no summary and is last, so it gives neither hand nor error. Were the indented line to
// start a hand, 14 would no longer be last and would show up in the result.
TEST(PokerStarsFile, IdsOfFailedHandsAndTheUnfinishedLastHand) {
  const auto r = parse_pokerstars_hand_history_file(
      "PokerStars Zoom Hand #11: junk\n*** SUMMARY ***\n"
      "PokerStars Game #12 without colon\n*** SUMMARY ***\n"
      "PokerStarsHand #13: junk\n*** SUMMARY ***\n"
      "PokerStars Hand #14: Hold'em No Limit ($1/$2) - 2024/03/15 20:15:33\n"
      "  PokerStars Hand #15: an indented line starts no hand\n");
  EXPECT_TRUE(r.hands.empty());
  EXPECT_EQ(r.errors, (std::vector<ParseErrorEntry>{{"11", "Hand header not recognised"},
                                                    {"chunk#1", "Hand header not recognised"},
                                                    {"chunk#2", "Hand header not recognised"}}));
}

}  // namespace
}  // namespace quillrake::core::parsers
