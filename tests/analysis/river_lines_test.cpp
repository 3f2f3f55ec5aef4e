/*
 * Exercises detect_exploit_line, which reduces a single-raised, two-player pot with one river bet
 * to a short record: who bet, in which role and position, how the three streets went, the size
 * against the pot, and how good the bettor's cards were. One hand skeleton lets callbacks write
 * the streets after CO's open and BB's call; the other lets a callback write the preflop play.
 * Positive tests vary play, size and cards, while the RiverNoLine rows each expect an empty
 * result. The size buckets are also tested directly.
 */
#include "core/analysis/river_lines.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "hand_builder.h"

namespace quillrake::core::analysis {
namespace {

using models::Hand;
using test::HandBuilder;
using Street = std::function<void(HandBuilder&)>;

// Six-handed, CO opens to 3 and BB calls; each street's play is given by the caller.
Hand co_vs_bb(const Street& flop, const Street& turn, const Street& river,
              std::vector<std::string> board = {"K♣", "9♥", "5♦", "3♠", "2♣"}) {
  // One builder collects the whole hand. The callbacks take it by reference and run right after
  // their street is dealt, so each must add only that street's actions; calling them in another
  // order would put actions on the wrong street.
  HandBuilder b;
  // CO and BB put in 3 each. The ratios expected below start from that 6, without the half the
  // small blind posted and folded.
  b.table({"BTN", "SB", "BB", "UTG", "MP", "CO"})
      .post_blinds("SB", "BB")
      .fold("UTG")
      .fold("MP")
      .raise("CO", 3)
      .fold("BTN")
      .fold("SB")
      .call("BB", 2)
      .flop({board[0], board[1], board[2]});
  flop(b);
  b.turn(board[3]);
  turn(b);
  b.river(board[4]);
  river(b);
  return b.build();
}

// BB is out of position and acts first in each of these helpers. A street checked through reads CC
// in the line.
void checks(HandBuilder& b) { b.check("BB").check("CO"); }
// Check, bet, call, which the line writes as XBC. The street adds 4 + 4 to the pot.
void bb_xbc(HandBuilder& b) { b.check("BB").bet("CO", 4).call("BB", 4); }
// BB leads without checking first, so the line ends in B and not XB.
void bb_bets_co_calls(HandBuilder& b) { b.bet("BB", 10).call("CO", 10); }

TEST(RiverLines, WorkedExample) {
  Hand h = co_vs_bb(bb_xbc, checks, bb_bets_co_calls);
  // With nullopt no player is treated as the hero, so any bettor can be recorded.
  std::optional<ExploitLine> line = detect_exploit_line(h, std::nullopt);
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->hand_id, "test-1");
  EXPECT_EQ(line->player_name, "BB");
  EXPECT_EQ(line->role, "PFC");
  EXPECT_EQ(line->position, "OOP");
  EXPECT_EQ(line->line, "XBC|CC|B");
  EXPECT_DOUBLE_EQ(line->s_ratio, 10.0 / 14.0);  // pot 6 + 8
  // 10 / 14 is about 0.714, between the bucket edges 0.62 and 0.85.
  EXPECT_EQ(line->size_bucket, "75");
  EXPECT_TRUE(line->called);
  EXPECT_FALSE(line->held.has_value());  // BB never showed
}

TEST(RiverLines, OpenerBettingInPosition) {
  Hand h = co_vs_bb([](HandBuilder& b) { b.check("BB").check("CO"); },
                    [](HandBuilder& b) { b.check("BB").bet("CO", 3).call("BB", 3); },
                    [](HandBuilder& b) { b.check("BB").allin("CO", 30).fold("BB"); });
  // Nobody at the table is called Someone, so passing that name rules out no bettor.
  std::optional<ExploitLine> line = detect_exploit_line(h, "Someone");
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->player_name, "CO");
  EXPECT_EQ(line->role, "PFA");
  EXPECT_EQ(line->position, "IP");
  // The river part covers both players: BB's check is the X ahead of CO's B. An all-in counts as
  // the river bet and is written like one.
  EXPECT_EQ(line->line, "CC|XBC|XB");
  // The turn bet of 3 and its call lift the pot from 6 to 12, so the ratio is 2.5, past the 1.25
  // edge.
  EXPECT_DOUBLE_EQ(line->s_ratio, 30.0 / 12.0);
  EXPECT_EQ(line->size_bucket, "over");
  EXPECT_FALSE(line->called);
  EXPECT_FALSE(line->held.has_value());
}

// Each bucket includes its lower edge: 0.4 is already 50 and 1.25 is already over, while 1.2499 is
// still 100. A negative ratio belongs to no bucket.
TEST(RiverLines, SizeBucketEdges) {
  EXPECT_EQ(river_size_bucket(0.0), "33");
  EXPECT_EQ(river_size_bucket(0.39), "33");
  EXPECT_EQ(river_size_bucket(0.4), "50");
  EXPECT_EQ(river_size_bucket(0.62), "75");
  EXPECT_EQ(river_size_bucket(0.85), "100");
  EXPECT_EQ(river_size_bucket(1.2499), "100");
  EXPECT_EQ(river_size_bucket(1.25), "over");
  EXPECT_EQ(river_size_bucket(-0.1), std::nullopt);

  // Pot 6 + 2 x 2 = 10: bets of 4, 3.9 and 12.5 sit on the edges.
  auto river_of = [](double amount) {
    return co_vs_bb([](HandBuilder& b) { b.bet("BB", 2).call("CO", 2); }, checks,
                    [amount](HandBuilder& b) { b.bet("BB", amount).fold("CO"); });
  };
  // 4 / 10 rounds to the same double as the literal 0.4, and 12.5 / 10 is exactly 1.25, so both
  // land in the upper bucket without any tolerance.
  EXPECT_EQ(detect_exploit_line(river_of(4), std::nullopt)->size_bucket, "50");
  EXPECT_EQ(detect_exploit_line(river_of(3.9), std::nullopt)->size_bucket, "33");
  EXPECT_EQ(detect_exploit_line(river_of(12.5), std::nullopt)->size_bucket, "over");
}

struct HeldCase {
  std::string name;
  std::vector<std::string> board;
  std::vector<std::string> bettor_cards;
  // Empty where no grade can be given, which differs from a grade of bluff.
  std::optional<std::string> held;
};
void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }

class RiverHeld : public ::testing::TestWithParam<HeldCase> {};

TEST_P(RiverHeld, GradesTheCalledBettorsHolding) {
  const HeldCase& c = GetParam();
  // The play is the same in each row, with BB's river bet called, so only the board and BB's cards
  // decide the grade.
  Hand h = co_vs_bb(bb_xbc, checks, bb_bets_co_calls, c.board);
  // The skeleton records no hole cards, so they are set on the finished hand, by player name.
  for (auto& p : h.players)
    if (p.name == "BB") p.hole_cards = c.bettor_cards;
  std::optional<ExploitLine> line = detect_exploit_line(h, std::nullopt);
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->held, c.held);
}

// Unpaired, and open to a five-high straight: A and 4 complete 5-4-3-2-A, which the straight row
// uses.
const std::vector<std::string> DRY = {"K♣", "9♥", "5♦", "3♠", "2♣"};
const std::vector<std::string> PAIRED = {"K♣", "K♥", "9♦", "5♠", "2♣"};

// Of the rows with one pair only the nines, second to the board's king, are marginal; the fours in
// hand and the kings lying on the board both grade as value. A single card, or one that cannot be
// read such as 1♦, gives no grade at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, RiverHeld,
    ::testing::Values(HeldCase{"top_pair", DRY, {"A♠", "K♦"}, "value"},
                      HeldCase{"second_pair", DRY, {"Q♠", "9♦"}, "marginal"},
                      HeldCase{"pocket_pair_off_board", DRY, {"4♠", "4♦"}, "value"},
                      HeldCase{"no_pair", DRY, {"J♠", "T♦"}, "bluff"},
                      HeldCase{"two_pair", DRY, {"9♠", "5♣"}, "value"},
                      HeldCase{"straight", DRY, {"A♠", "4♦"}, "value"},
                      HeldCase{"pair_on_the_board", PAIRED, {"A♠", "Q♦"}, "value"},
                      HeldCase{"one_card_known", DRY, {"A♠"}, std::nullopt},
                      HeldCase{"unreadable_card", DRY, {"A♠", "1♦"}, std::nullopt}),
    test::CaseName{});

TEST(RiverLines, HeldNeedsAFullBoardAndACall) {
  Hand folded = co_vs_bb(bb_xbc, checks, [](HandBuilder& b) { b.bet("BB", 10).fold("CO"); });
  // players[2] is BB, third in the table list. Giving it readable cards leaves the fold as the
  // only reason for the missing grade.
  folded.players[2].hole_cards = {"A♠", "K♦"};
  ASSERT_TRUE(detect_exploit_line(folded, std::nullopt).has_value());
  EXPECT_FALSE(detect_exploit_line(folded, std::nullopt)->held.has_value());

  Hand short_board = co_vs_bb(bb_xbc, checks, bb_bets_co_calls);
  short_board.players[2].hole_cards = {"A♠", "K♦"};
  // Drops the river card while the river actions stay. The line is still found, since it rests on
  // the actions, but four board cards are not enough for a grade.
  short_board.board.pop_back();
  ASSERT_TRUE(detect_exploit_line(short_board, std::nullopt).has_value());
  EXPECT_FALSE(detect_exploit_line(short_board, std::nullopt)->held.has_value());
}

TEST(RiverLines, FoldedRiverBetCountsWhenTheSiteLogsTheReturn) {
  // The return is logged after the fold, so the bet is not the last river entry. Line and ratio
  // must come out as if the entry were absent.
  Hand h = co_vs_bb(bb_xbc, checks,
                    [](HandBuilder& b) { b.bet("BB", 10).fold("CO").uncalled("BB", 10); });
  std::optional<ExploitLine> line = detect_exploit_line(h, std::nullopt);
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->line, "XBC|CC|B");
  EXPECT_FALSE(line->called);
  EXPECT_DOUBLE_EQ(line->s_ratio, 10.0 / 14.0);
}

// The given name is matched against the bettor only: the same hand is recorded when its caller is
// the hero and dropped when its bettor is.
TEST(RiverLines, HeroCallingIsRecordedHeroBettingIsNot) {
  Hand h = co_vs_bb(bb_xbc, checks, bb_bets_co_calls);
  EXPECT_TRUE(detect_exploit_line(h, "CO").has_value());
  EXPECT_FALSE(detect_exploit_line(h, "BB").has_value());
}

struct NoLineCase {
  std::string name;
  Hand hand;
};
void PrintTo(const NoLineCase& c, std::ostream* os) { *os << c.name; }

class RiverNoLine : public ::testing::TestWithParam<NoLineCase> {};

TEST_P(RiverNoLine, GivesNone) {
  EXPECT_FALSE(detect_exploit_line(GetParam().hand, std::nullopt).has_value());
}

Hand preflop_then_river(const Street& preflop) {
  HandBuilder b;
  b.table({"BTN", "SB", "BB", "UTG", "MP", "CO"}).post_blinds("SB", "BB");
  preflop(b);
  // Only BB and CO act from here on, whatever the preflop callback did, and the river bet is
  // called. A row built on this therefore differs from a recordable hand in its preflop play
  // alone.
  b.flop({"K♣", "9♥", "5♦"})
      .check("BB")
      .check("CO")
      .turn("3♠")
      .check("BB")
      .check("CO")
      .river("2♣")
      .bet("BB", 5)
      .call("CO", 5);
  return b.build();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RiverNoLine,
    ::testing::Values(
        NoLineCase{
            "three_bet_pot", preflop_then_river([](HandBuilder& b) {
              // BB's 10 is a second raise, so the pot is no longer single-raised.
              b.fold("UTG").fold("MP").raise("CO", 3).fold("BTN").fold("SB").raise("BB", 10).call(
                  "CO", 7);
            })},
        NoLineCase{"multiway", preflop_then_river([](HandBuilder& b) {
                     // Two callers of the open leave three players in the pot.
                     b.fold("UTG").fold("MP").raise("CO", 3).call("BTN", 3).fold("SB").call("BB",
                                                                                            2);
                   })},
        NoLineCase{
            "limp_then_call", preflop_then_river([](HandBuilder& b) {
              // There is one raise and one call, but CO had limped before it, so this is not an
              // open that gets called.
              b.fold("UTG").fold("MP").call("CO", 1).fold("BTN").fold("SB").raise("BB", 4).call(
                  "CO", 3);
            })},
        NoLineCase{"unopened", preflop_then_river([](HandBuilder& b) {
                     // With no raise there is neither a preflop aggressor nor a caller to name.
                     b.fold("UTG").fold("MP").call("CO", 1).fold("BTN").fold("SB");
                   })},
        NoLineCase{"flop_raise",
                   co_vs_bb([](HandBuilder& b) { b.bet("BB", 2).raise("CO", 6).call("BB", 4); },
                            checks, bb_bets_co_calls)},
        NoLineCase{"turn_bet_folded",
                   co_vs_bb(
                       checks, [](HandBuilder& b) { b.check("BB").bet("CO", 3).fold("BB"); },
                       bb_bets_co_calls)},
        NoLineCase{"river_checked_through", co_vs_bb(bb_xbc, checks, checks)},
        NoLineCase{"river_raised",
                   co_vs_bb(bb_xbc, checks,
                            [](HandBuilder& b) { b.bet("BB", 5).raise("CO", 15).fold("BB"); })},
        NoLineCase{
            "river_bet_without_amount",
            co_vs_bb(bb_xbc, checks,
                     [](HandBuilder& b) { b.act("BB", "Bet", std::nullopt).call("CO", 5); })},
        NoLineCase{"no_positions",
                   [] {
                     Hand h = co_vs_bb(bb_xbc, checks, bb_bets_co_calls);
                     // This is the hand of WorkedExample with only the button removed. Without a
                     // button there are no positions, and without positions no line.
                     h.button_seat.reset();
                     return h;
                   }()}),
    test::CaseName{});

}  // namespace
}  // namespace quillrake::core::analysis
