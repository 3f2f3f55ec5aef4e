#include "core/parsers/ggpoker_parser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/text.h"
#include "fixture_support.h"

namespace quillrake::core::parsers {
namespace {

using Cards = std::vector<models::DisplayCard>;
using A = models::Action;

TEST(GGPokerFixtures, EveryCaseMatchesItsExpectedHands) {
  const auto inputs = testing::fixture_inputs("ggpoker", ".txt");
  ASSERT_FALSE(inputs.empty());
  for (const auto& input : inputs) {
    SCOPED_TRACE(input.filename().string());
    const std::string text = base::decode_text(quillrake::test::read_file(input));
    testing::expect_matches_fixture(input, parse_ggpoker_hand_history_file(text));
  }
}

constexpr std::string_view CASH_HEADER =
    "Poker Hand #RC42: Hold'em No Limit ($0.05/$0.10) - 2024/03/15 20:15:33";

std::string hand_with(std::string_view play, std::string_view showdown = "",
                      std::string_view summary = "") {
  return std::string(CASH_HEADER) +
         "\nTable 'T' 6-max Seat #1 is the button\nSeat 1: Hero ($10 in chips)\n"
         "Seat 2: a1 ($10 in chips)\n" +
         std::string(play) + "\n*** SHOWDOWN ***\n" + std::string(showdown) +
         "\n*** SUMMARY ***\n" + std::string(summary) + "\n";
}

struct LineCase {
  std::string line;
  std::optional<A> action;  // nullopt: no action
  bool unmatched = false;
  double hero_winnings = 0.0;
};
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.line; }

class GGPokerPlayLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(GGPokerPlayLine, ReadsAsItsForm) {
  const auto& c = GetParam();
  const auto hand = parse_ggpoker_hand_history(hand_with(c.line));
  if (c.action) {
    ASSERT_EQ(hand.actions.size(), 1u);
    EXPECT_EQ(hand.actions[0], *c.action);
  } else {
    EXPECT_TRUE(hand.actions.empty());
  }
  EXPECT_EQ(hand.unmatched_lines.size(), c.unmatched ? 1u : 0u);
  EXPECT_EQ(hand.winnings.get("Hero"), c.hero_winnings);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, GGPokerPlayLine,
    ::testing::Values(
        LineCase{"Hero: raises $0.20 to $0.30 and is all-in", A{"PREFLOP", "Hero", "Raise", 0.30}},
        LineCase{"Hero: calls €1.5", A{"PREFLOP", "Hero", "Call", 1.5}},
        LineCase{"Hero: bets 300", A{"PREFLOP", "Hero", "Bet", 300.0}},
        LineCase{"Hero: posts small blind $0.05", A{"PREFLOP", "Hero", "Post SB", 0.05}},
        LineCase{"Uncalled bet ($0.60) returned to Hero",
                 A{"PREFLOP", "Hero", "Uncalled Return", 0.60}},
        LineCase{"Hero: posts big blind $0.10 and is all-in", std::nullopt, true},
        LineCase{"Hero: calls £1", std::nullopt, true},
        LineCase{"Hero: Receives Cashout ($12.25)", std::nullopt, false, 12.25},
        LineCase{"Hero: Receives Cashout (12.25)", std::nullopt, true},
        LineCase{"Hero: Pays Cashout Risk ($12.25)", std::nullopt, false},
        LineCase{"Hero: Chooses to EV Cashout", std::nullopt, false},
        LineCase{"Hero: posts the ante 25", std::nullopt, false},
        LineCase{"Hero: straddle $0.20", std::nullopt, false},
        LineCase{"Cash Drop to Pot : total $1", std::nullopt, false},
        LineCase{"Hero collected $1 from pot", std::nullopt, true},
        LineCase{"Hero: sits out", std::nullopt, true},
        LineCase{"Hero: folds [Ah Kd]", std::nullopt, true},
        LineCase{"Seat 3: b2 ($5 in chips) is sitting out", std::nullopt, true}));

TEST(GGPokerPhases, OnlyTheShowdownPaysAndItReadsNoCards) {
  const auto h = parse_ggpoker_hand_history(hand_with(
      "Hero: shows [Ah Kd]",
      "a1: shows [2c 2d]\nHero collected $1.50 from pot\n"
      "a1 collected $0.25 from pot\nHero collected $1 from side pot\n*** SECOND SHOWDOWN ***\n"
      "Hero collected $2 from pot"));
  EXPECT_EQ(h.players[0].hole_cards, (Cards{"A♥", "K♦"}));
  EXPECT_TRUE(h.players[1].hole_cards.empty());
  EXPECT_EQ(h.winnings.get("Hero"), 3.5);
  EXPECT_EQ(h.winnings.get("a1"), 0.25);
  EXPECT_EQ(h.unmatched_lines,
            (std::vector<std::string>{"a1: shows [2c 2d]", "Hero collected $1 from side pot"}));
}

TEST(GGPokerPhases, SummaryReadsThePotAndSkipsRecaps) {
  const auto h = parse_ggpoker_hand_history(hand_with(
      "", "",
      "Total pot $3 | Rake $0.15 | Jackpot $0.05\nHand was run two times\n"
      "SECOND Board [Ah Kd 2c 3s 4h]\nSeat 1: Hero won ($2.85)\nHero collected $1 from pot"));
  EXPECT_EQ(h.total_pot, 3.0);
  EXPECT_EQ(h.rake, 0.15);
  EXPECT_TRUE(h.winnings.empty());
  EXPECT_EQ(h.unmatched_lines, (std::vector<std::string>{"Hero collected $1 from pot"}));
  const auto split = parse_ggpoker_hand_history(
      hand_with("", "", "Total pot $3 Main pot $1. Side pot $2. | Rake $0"));
  EXPECT_EQ(split.total_pot, std::nullopt);
}

TEST(GGPokerHeader, CashAndTournamentFields) {
  const auto cash = parse_ggpoker_hand_history(hand_with(""));
  EXPECT_EQ(cash.hand_id, "RC42");
  EXPECT_EQ(cash.currency, "$");
  EXPECT_EQ(cash.source, "ggpoker");
  EXPECT_EQ(cash.session_type, "cash");
  EXPECT_EQ(cash.players[0].name, GGPOKER_HERO_LABEL);
  const auto t = parse_ggpoker_hand_history(
      "Poker Hand #TM9: Tournament #77, €4.60+€0.40 Bounty Hold'em - Level12(600/1200) - "
      "2024/03/15 20:15\n*** SUMMARY ***");
  EXPECT_EQ(t.session_type, "tournament");
  EXPECT_EQ(t.currency, "$");
  EXPECT_EQ(t.tournament_id, "77");
  EXPECT_EQ(t.buy_in, 4.60);
  EXPECT_EQ(t.fee, 0.40);
  EXPECT_EQ(t.small_blind, 600.0);
  EXPECT_EQ(t.big_blind, 1200.0);
  EXPECT_EQ(t.game_type, "Texas Hold'em");
  EXPECT_EQ(base::format_iso(*t.played_at), "2024-03-15T20:15:00");
}

TEST(GGPokerCards, BadCodesFailWithTheFormatsError) {
  for (const auto& [line, message] : std::vector<std::pair<std::string, std::string>>{
           {"Dealt to Hero [10h As]", "Unknown rank in card: 10h"},
           {"Dealt to Hero [Ah Kq]", "Unknown suit in card: Kq"},
           {"*** FLOP *** [Ah Kd 1c]", "Unknown rank in card: 1c"},
           {"a1: shows [Qd 0d]", "Unknown rank in card: 0d"},
       }) {
    try {
      (void)parse_ggpoker_hand_history(hand_with(line));
      ADD_FAILURE() << line;
    } catch (const GGParseError& e) {
      EXPECT_EQ(std::string(e.what()), message) << line;
    }
  }
}

}  // namespace
}  // namespace quillrake::core::parsers
