/*
 * Each test puts a small hand history together as text, runs it through parse_hand_history and
 * checks the resulting hand. Lines end in one of three ways: read into the hand, listed in
 * unmatched_lines, or skipped silently. A bad header instead throws base::ValueError, whose exact
 * message is checked.
 */
#include "core/parsers/ipoker_parser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/errors.h"
#include "base/text.h"

namespace quillrake::core::parsers {
namespace {

// The body lands between the seats and the summary marker, so its lines are read as play, not as
// summary. An empty body just leaves a blank line.
std::string hand_with(std::string_view header, std::string_view body) {
  return std::string(header) +
         "\nSeat 1: Bob (£1.00 in chips) DEALER\nSeat 2: Amy (£1.00 in chips)\n" +
         std::string(body) + "\n*** SUMMARY ***\n";
}
constexpr std::string_view HEADER =
    "GAME #42: Texas Hold'em NL £0.02/£0.04 2024-03-15 20:15:33/GMT";

struct LineCase {
  std::string line;
  std::optional<models::Action> action;  // nullopt: no action
  // True for a line that resembles a known form but does not fit it. With no action and false
  // here, the line is expected to be skipped without a trace.
  bool unmatched = false;
};
// GoogleTest finds this by argument-dependent lookup and prints the line itself when a case fails.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.line; }

class IPokerLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(IPokerLine, ReadsAsItsForm) {
  const auto& c = GetParam();
  const auto hand = parse_hand_history(hand_with(HEADER, c.line));
  if (c.action) {
    // A fatal assert, since reading actions[0] from an empty vector would be undefined.
    ASSERT_EQ(hand.actions.size(), 1u);
    EXPECT_EQ(hand.actions[0], *c.action);
  } else {
    EXPECT_TRUE(hand.actions.empty());
  }
  EXPECT_EQ(hand.unmatched_lines.size(), c.unmatched ? 1u : 0u);
}

using A = models::Action;
// No street line comes before these, so each action belongs to PREFLOP. In "A: B: Bet £1.00" the
// name runs up to the last colon, giving "A: B", and the uncalled return takes the whole rest of
// the line as the name. Near misses such as "Bets", text after the amount, a missing space after
// the colon, "$", three dealt cards or a two-card flop must be reported as unmatched.
INSTANTIATE_TEST_SUITE_P(
    Forms, IPokerLine,
    ::testing::Values(LineCase{"Bob: Raise (NF) £0.40", A{"PREFLOP", "Bob", "Raise", 0.40}},
                      LineCase{"Bob: Allin £2.10", A{"PREFLOP", "Bob", "Allin", 2.10}},
                      LineCase{"Bob: Fold", A{"PREFLOP", "Bob", "Fold", std::nullopt}},
                      LineCase{"Bob: Check", A{"PREFLOP", "Bob", "Check", std::nullopt}},
                      LineCase{"Bob: Call €1", A{"PREFLOP", "Bob", "Call", 1.0}},
                      LineCase{"Bob: Bet£.5", A{"PREFLOP", "Bob", "Bet", 0.5}},
                      LineCase{"A: B: Bet £1.00", A{"PREFLOP", "A: B", "Bet", 1.0}},
                      LineCase{"Bob: Post SB £0.02", A{"PREFLOP", "Bob", "Post SB", 0.02}},
                      LineCase{"Amy: Post BB £0.04", A{"PREFLOP", "Amy", "Post BB", 0.04}},
                      LineCase{"Uncalled bet (£0.60) returned to Bob: x",
                               A{"PREFLOP", "Bob: x", "Uncalled Return", 0.60}},
                      LineCase{"Bob: Bets £1", std::nullopt, true},
                      LineCase{"Bob: Call £1 more", std::nullopt, true},
                      LineCase{"Bob: Post ante £0.02", std::nullopt, true},
                      LineCase{"Bob:Call £1", std::nullopt, true},
                      LineCase{"Bob: Call $1", std::nullopt, true},
                      LineCase{"Dealt to Bob [H10 SA SK]", std::nullopt, true},
                      LineCase{"*** FLOP *** [H2 H3] [H4]", std::nullopt, true},
                      LineCase{"Table closed soon", std::nullopt, false},
                      LineCase{"*** HOLE CARDS ***", std::nullopt, false}));

TEST(IPokerHeader, BothDateOrdersGiveTheSameTime) {
  const auto ymd = parse_hand_history(hand_with(HEADER, ""));
  const auto mdy = parse_hand_history(
      hand_with("GAME #42: Texas Hold'em NL £0.02/£0.04 03-15-2024 20:15:33/GMT", ""));
  // Stops the test here if no time was read, because the next line dereferences it.
  ASSERT_TRUE(ymd.played_at);
  EXPECT_EQ(base::format_iso(*ymd.played_at), "2024-03-15T20:15:33");
  EXPECT_EQ(mdy.played_at, ymd.played_at);
}

// Text around the header, a missing colon after the number and extra spaces are all accepted. The
// hour 3 becomes 03, and the zone name does not shift the time.
TEST(IPokerHeader, FitsAnywhereInTheLineAndWithoutNL) {
  const auto h = parse_hand_history(hand_with(
      "** GAME #77 Omaha Pot Limit Omaha €0.10/€0.25  2024-01-02   3:04:05/Europe_Berlin x", ""));
  EXPECT_EQ(h.hand_id, "77");
  EXPECT_EQ(h.game_type, "Omaha");
  EXPECT_EQ(h.currency, "€");
  EXPECT_EQ(h.small_blind, 0.10);
  EXPECT_EQ(h.big_blind, 0.25);
  EXPECT_EQ(base::format_iso(*h.played_at), "2024-01-02T03:04:05");
}

// There are two stages of failure. A header of the wrong shape, such as a one-digit month, is not
// recognised at all. One that fits the shape but holds a bad value fails on conversion and quotes
// the text: 15-03-2024 is read month first, so month 15 is invalid, and 20:00 lacks its seconds.
TEST(IPokerHeader, FailuresAndTheirMessages) {
  struct Bad {
    std::string header, message;
  };
  for (const Bad& b : {
           Bad{"GAME #42: Texas Hold'em NL £0.02/£0.04 2024-03-15 25:00:00/GMT",
               "invalid date or time: '2024-03-15 25:00:00'"},
           Bad{"GAME #42: Texas Hold'em NL £0.02/£0.04 15-03-2024 20:00:00/GMT",
               "invalid date or time: '15-03-2024 20:00:00'"},
           Bad{"GAME #42: Texas Hold'em NL £0.02/£0.04 2024-03-15 20:00/GMT",
               "invalid date or time: '2024-03-15 20:00'"},
           Bad{"GAME #42: Texas Hold'em NL £0..02/£0.04 2024-03-15 20:00:00/GMT",
               "could not convert to a number: '0..02'"},
           Bad{"GAME #42: Hold'em NL £0.02/£0.04 2024-03-15 20:00:00/GMT",
               "Hand header not recognised"},
           Bad{"GAME #42: Texas Hold'em NL £0.02/£0.04 2024-3-15 20:00:00/GMT",
               "Hand header not recognised"},
       }) {
    try {
      (void)parse_hand_history(hand_with(b.header, ""));
      // Reached only if nothing was thrown; it records the failure and lets the remaining headers
      // run.
      ADD_FAILURE() << b.header;
    } catch (const base::ValueError& e) {
      EXPECT_EQ(std::string(e.what()), b.message) << b.header;
    }
  }
}

// The name may hold commas itself: "Ash, Elm, 31" loses only the final number. An info line
// without a size is skipped, not reported.
TEST(IPokerTable, NameIsTheShortestTextBeforeTheLastNumber) {
  const auto h = parse_hand_history(
      hand_with(HEADER, "Table Info: Size: 9 seats\nTable Ash, Elm, 31\nTable Info: nothing"));
  EXPECT_EQ(h.table_name, "Ash, Elm");
  EXPECT_EQ(h.table_size, 9);
  EXPECT_TRUE(h.unmatched_lines.empty());
}

// Bob's [X X] hides his cards, so the dealt H10 and SA stay, shown as T♥ and A♠. Amy was dealt [X
// X] and gets her cards from the reveal, where text after a space is allowed. The "x" stuck to the
// bracket makes the last line unmatched, so C3 D3 never replaces C2 D2.
TEST(IPokerSummary, RevealReplacesDealtCardsAndXKeepsThem) {
  const auto h = parse_hand_history(
      "GAME #42: Texas Hold'em NL £0.02/£0.04 2024-03-15 20:15:33/GMT\n"
      "Seat 1: Bob (£1.00 in chips)\nSeat 2: Amy (£1.00 in chips)\n"
      "Dealt to Bob [H10 SA]\nDealt to Amy [X X]\n*** SUMMARY ***\n"
      "Bob: Mucks [X X]\nAmy: Shows [C2 D2] two pair\nAmy: Shows [C3 D3]x\n");
  EXPECT_EQ(h.players[0].hole_cards, (std::vector<models::DisplayCard>{"T♥", "A♠"}));
  EXPECT_EQ(h.players[1].hole_cards, (std::vector<models::DisplayCard>{"2♣", "2♦"}));
  EXPECT_EQ(h.unmatched_lines, (std::vector<std::string>{"Amy: Shows [C3 D3]x"}));
  // The summary has no pot or rake line, so both stay empty and do not become zero.
  EXPECT_EQ(h.total_pot, std::nullopt);
  EXPECT_EQ(h.rake, std::nullopt);
}

}  // namespace
}  // namespace quillrake::core::parsers
