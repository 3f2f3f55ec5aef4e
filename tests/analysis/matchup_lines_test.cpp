/*
 * Checks which preflop decisions detect_matchup_lines turns into lines, and what those lines
 * carry. HandBuilder turns a betting sequence into a Hand, the function runs on it, and brief()
 * flattens the result into rows of strings, so one comparison covers players, positions, actions
 * and order. Hand id, profit and hole cards are left out of those rows and are checked on the
 * lines themselves. The all-in cases share one parameterised test; the conditions on session type,
 * button and source are set on a finished Hand, so the betting stays the same while one field
 * changes.
 */
#include "core/analysis/matchup_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hand_builder.h"

namespace quillrake::core::analysis {
namespace {

using models::Hand;
using test::HandBuilder;

// (player, decision, own position, opponent position, action) of each line, in order.
using Brief = std::vector<std::vector<std::string>>;

// Keeps the order of the input, so a comparison with an expected Brief fails on a reordered result
// as well as on a wrong row.
Brief brief(const std::vector<MatchupLine>& lines) {
  Brief out;
  for (const MatchupLine& l : lines)
    out.push_back({l.player_name, l.decision_type, l.hero_position, l.opponent_position, l.action});
  return out;
}

HandBuilder six_max() { return HandBuilder().table({"BTN", "SB", "BB", "UTG", "MP", "CO"}); }

// A raise amount is the player's total for the street, not an addition. BTN puts in 9 and gets 6
// back uncalled, which leaves a pot of 3 + 3 plus the blinds of 0.5 and 1, the 7.5 it wins.
Hand open_three_bet_all_fold() {
  return six_max()
      .post_blinds("SB", "BB")
      .raise("UTG", 3)
      .fold("MP")
      .fold("CO")
      .raise("BTN", 9)
      .fold("SB")
      .fold("BB")
      .fold("UTG")
      .uncalled("BTN", 6)
      .win("BTN", 7.5)
      .hole("BTN", {"A♠", "K♠"})
      .build();
}

TEST(MatchupLines, OpenThreeBetFold) {
  // Lines come in seating order, not in order of action: BTN acts after UTG, MP and CO yet stands
  // first. UTG made the open, so its line is for the answer to the 3-bet.
  std::vector<MatchupLine> lines = detect_matchup_lines(open_three_bet_all_fold(), std::nullopt);
  // SB and BB first act after the 3-bet: no line.
  EXPECT_EQ(brief(lines), (Brief{{"BTN", "vs_open", "BTN", "UTG", "raise"},
                                 {"UTG", "facing_3bet_after_open", "UTG", "BTN", "fold"},
                                 {"MP", "vs_open", "MP", "UTG", "fold"},
                                 {"CO", "vs_open", "CO", "UTG", "fold"}}));
  // Ends the test on a wrong count, since the indexing below would otherwise read past the end of
  // the vector.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].hand_id, "test-1");
  // Profit is the net of the whole hand, not of the one decision: 7.5 won + 6 returned - 9 put in
  // = 4.5.
  EXPECT_DOUBLE_EQ(lines[0].profit, 4.5);
  EXPECT_DOUBLE_EQ(lines[1].profit, -3.0);
  // MP folded without having posted a blind, so its line exists with a profit of zero.
  EXPECT_DOUBLE_EQ(lines[2].profit, 0.0);
  // The optional must hold a value before the next check dereferences it.
  ASSERT_TRUE(lines[0].hole_cards.has_value());
  EXPECT_EQ(*lines[0].hole_cards, std::make_pair(std::string("A♠"), std::string("K♠")));
  EXPECT_FALSE(lines[1].hole_cards.has_value());
}

TEST(MatchupLines, NoLinesWithoutCashOrPositions) {
  Hand tournament = open_three_bet_all_fold();
  // The betting is the same one that gives four lines above, so the session type alone accounts
  // for the empty result.
  tournament.session_type = "tournament";
  EXPECT_TRUE(detect_matchup_lines(tournament, std::nullopt).empty());

  // The hand has an open and six folds facing it, so the empty result comes from the table size
  // and not from a lack of decisions.
  Hand seven = HandBuilder()
                   .table({"BTN", "SB", "BB", "UTG", "MP", "HJ", "CO"})
                   .post_blinds("SB", "BB")
                   .raise("UTG", 3)
                   .fold("MP")
                   .fold("HJ")
                   .fold("CO")
                   .fold("BTN")
                   .fold("SB")
                   .fold("BB")
                   .build();
  EXPECT_TRUE(detect_matchup_lines(seven, std::nullopt).empty());

  Hand no_button = open_three_bet_all_fold();
  // Positions are counted from the button, so without its seat no player can be given one.
  no_button.button_seat.reset();
  EXPECT_TRUE(detect_matchup_lines(no_button, std::nullopt).empty());
}

TEST(MatchupLines, LimperFacingAnOpenGetsNoVsOpenLine) {
  // UTG's first action is a limp, so its later call of BTN's raise is not a vs_open decision. MP
  // and CO folded before there was an open to face, and BTN as the opener met no 3-bet, which
  // leaves the two blinds.
  Hand h = six_max()
               .post_blinds("SB", "BB")
               .call("UTG", 1)
               .fold("MP")
               .fold("CO")
               .raise("BTN", 4)
               .fold("SB")
               .fold("BB")
               .call("UTG", 3)
               .build();
  EXPECT_EQ(
      brief(detect_matchup_lines(h, std::nullopt)),
      (Brief{{"SB", "vs_open", "SB", "BTN", "fold"}, {"BB", "vs_open", "BB", "BTN", "fold"}}));
}

struct AllinCase {
  std::string name;
  Hand hand;
  Brief expected;
};
// GoogleTest finds this overload by argument lookup and prints the short name for a failing case
// instead of the raw bytes of the struct.
void PrintTo(const AllinCase& c, std::ostream* os) { *os << c.name; }

class MatchupAllins : public ::testing::TestWithParam<AllinCase> {};

// An all-in has no action label of its own in a line: it reads "raise" when it takes the player's
// street total above the current bet, and "call" otherwise.
TEST_P(MatchupAllins, RaiseOnlyWhenTheBetIsLifted) {
  EXPECT_EQ(brief(detect_matchup_lines(GetParam().hand, std::nullopt)), GetParam().expected);
}

// All-in and call amounts are additions to what the player already has in. SB's 2.5 on top of the
// 0.5 blind makes 3, equal to the open, so it is a call. CO's 20 on top of 3 makes 23, above the
// 3-bet of 9, so it is a raise, and BTN then needs 14 to match. CO's 6 on top of 3 makes exactly
// 9, so it is a call again.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatchupAllins,
    ::testing::Values(AllinCase{"allin_call_of_open",
                                HandBuilder()
                                    .table({"BTN", "SB", "BB"})
                                    .post_blinds("SB", "BB")
                                    .raise("BTN", 3)
                                    .allin("SB", 2.5)
                                    .fold("BB")
                                    .build(),
                                Brief{{"SB", "vs_open", "SB", "BTN", "call"},
                                      {"BB", "vs_open", "BB", "BTN", "fold"}}},
                      AllinCase{"opener_allin_lifts_3bet",
                                HandBuilder()
                                    .table({"BTN", "SB", "BB", "CO"})
                                    .post_blinds("SB", "BB")
                                    .raise("CO", 3)
                                    .raise("BTN", 9)
                                    .fold("SB")
                                    .fold("BB")
                                    .allin("CO", 20)
                                    .call("BTN", 14)
                                    .build(),
                                Brief{{"BTN", "vs_open", "BTN", "CO", "raise"},
                                      {"CO", "facing_3bet_after_open", "CO", "BTN", "raise"}}},
                      AllinCase{"opener_allin_short_of_3bet",
                                HandBuilder()
                                    .table({"BTN", "SB", "BB", "CO"})
                                    .post_blinds("SB", "BB")
                                    .raise("CO", 3)
                                    .raise("BTN", 9)
                                    .fold("SB")
                                    .fold("BB")
                                    .allin("CO", 6)
                                    .build(),
                                Brief{{"BTN", "vs_open", "BTN", "CO", "raise"},
                                      {"CO", "facing_3bet_after_open", "CO", "BTN", "call"}}},
                      AllinCase{"heads_up_call",
                                HandBuilder()
                                    .table({"BTN/SB", "BB"})
                                    .post_blinds("BTN/SB", "BB")
                                    .raise("BTN/SB", 3)
                                    .call("BB", 2)
                                    .build(),
                                Brief{{"BB", "vs_open", "BB", "BTN/SB", "call"}}}),
    test::CaseName{});

TEST(MatchupLines, RelabellingSitesKeepOnlyTheHero) {
  // Builds a fresh hand for each source. The button is x1, so x2 is SB, Hero is BB and x4 is CO;
  // x4 opens and the other three each face it.
  auto hand_from = [](const char* source) {
    Hand h = HandBuilder()
                 .table({"x1", "x2", "Hero", "x4"})
                 .post_blinds("x2", "Hero")
                 .raise("x4", 3)
                 .fold("x1")
                 .fold("x2")
                 .call("Hero", 2)
                 .build();
    h.source = source;
    return h;
  };
  for (const char* site : {"ggpoker", "winning_network", "coinpoker"}) {
    // Of the three decisions facing the open, the one by the seat labelled "Hero" is kept when no
    // name is given.
    EXPECT_EQ(brief(detect_matchup_lines(hand_from(site), std::nullopt)),
              (Brief{{"Hero", "vs_open", "BB", "CO", "call"}}))
        << site;
    EXPECT_EQ(brief(detect_matchup_lines(hand_from(site), "")),
              (Brief{{"Hero", "vs_open", "BB", "CO", "call"}}))
        << site;
    // A given hero name replaces the seat label.
    EXPECT_EQ(brief(detect_matchup_lines(hand_from(site), "x1")),
              (Brief{{"x1", "vs_open", "BTN", "CO", "fold"}}))
        << site;
  }
  // For this source the lines of x1, x2 and Hero stay, and the next check shows that passing a
  // hero name does not narrow them.
  EXPECT_EQ(detect_matchup_lines(hand_from("ipoker"), std::nullopt).size(), 3u);
  EXPECT_EQ(detect_matchup_lines(hand_from("ipoker"), "x1").size(), 3u);
}

TEST(MatchupLines, HoleCardsOnlyWhenExactlyTwoAreKnown) {
  Hand h = HandBuilder()
               .table({"BTN", "SB", "BB"})
               .post_blinds("SB", "BB")
               .raise("BTN", 3)
               .fold("SB")
               .call("BB", 2)
               .hole("SB", {"A♠"})
               .hole("BB", {"9♣", "9♦"})
               .build();
  // BTN opened and met no 3-bet, so index 0 is SB and index 1 is BB.
  std::vector<MatchupLine> lines = detect_matchup_lines(h, std::nullopt);
  ASSERT_EQ(lines.size(), 2u);
  // One known card is treated like none: the pair is left absent rather than half filled.
  EXPECT_FALSE(lines[0].hole_cards.has_value());
  ASSERT_TRUE(lines[1].hole_cards.has_value());
  EXPECT_EQ(lines[1].hole_cards->first, "9♣");
}

}  // namespace
}  // namespace quillrake::core::analysis
