/*
 * Feeds GGPoker hand-history text to the parser and compares the hand that comes back field by
 * field. The short cases put one play, showdown or summary text into the fixed cash hand of
 * hand_with, so a changed result comes from that text; tournament and whole-hand cases bring their
 * own text or read a data file. A line may add to the hand, be known and leave no trace, or land
 * in unmatched_lines, and the tests tell these three apart. A header that fits no form, or a bad
 * card code, throws GGParseError and fails the whole hand.
 */
#include "core/parsers/ggpoker_parser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/text.h"
#include "test_paths.h"

namespace quillrake::core::parsers {
namespace {

using Cards = std::vector<models::DisplayCard>;
using A = models::Action;

// The id RC42, the dollar sign and the cash form of this header are what the cash half of
// GGPokerHeader expects back, so a change here must be made there too.
constexpr std::string_view CASH_HEADER =
    "Poker Hand #RC42: Hold'em No Limit ($0.05/$0.10) - 2024/03/15 20:15:33";

// Builds a whole two-seat hand around the given texts. There is no street marker before the play
// text, so actions in it are read as PREFLOP. An argument left empty leaves a blank line in its
// section, and the tests rely on such lines not showing up as unmatched.
std::string hand_with(std::string_view play, std::string_view showdown = "",
                      std::string_view summary = "") {
  // The string_view is turned into a std::string first because + does not join a string_view to a
  // literal.
  return std::string(CASH_HEADER) +
         "\nTable 'T' 6-max Seat #1 is the button\nSeat 1: Hero ($10 in chips)\n"
         "Seat 2: a1 ($10 in chips)\n" +
         std::string(play) + "\n*** SHOWDOWN ***\n" + std::string(showdown) +
         "\n*** SUMMARY ***\n" + std::string(summary) + "\n";
}

// One play line and what it must leave behind in the parsed hand. The defaults describe a line
// that is known but has no effect, so a case names just what differs from that.
struct LineCase {
  std::string line;
  std::optional<A> action;  // nullopt: no action
  // True when the line must land in unmatched_lines. False together with no action means the
  // parser knows the line and drops it, as with "Hero: posts the ante 25".
  bool unmatched = false;
  // Zero stands for nothing credited, since winnings.get gives 0.0 then. That makes "Pays Cashout
  // Risk ($12.25)" a real check: its amount must not be taken for a win, while "Receives Cashout
  // ($12.25)" must give 12.25.
  double hero_winnings = 0.0;
};
// GoogleTest picks this overload by the argument's type and prints the play line for a failing
// case instead of the bytes of the struct.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.line; }

class GGPokerPlayLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(GGPokerPlayLine, ReadsAsItsForm) {
  const auto& c = GetParam();
  // The line goes in as the play part of an otherwise plain hand, so one action, one unmatched
  // line or one credit can come from nothing else.
  const auto hand = parse_ggpoker_hand_history(hand_with(c.line));
  if (c.action) {
    // An ASSERT, because the next line indexes the list; with an EXPECT an empty list would be
    // read out of bounds.
    ASSERT_EQ(hand.actions.size(), 1u);
    EXPECT_EQ(hand.actions[0], *c.action);
  } else {
    EXPECT_TRUE(hand.actions.empty());
  }
  // Checked for known lines as well. Without this, a line the parser dropped on purpose and one it
  // failed to read would both pass as "no action".
  EXPECT_EQ(hand.unmatched_lines.size(), c.unmatched ? 1u : 0u);
  EXPECT_EQ(hand.winnings.get("Hero"), c.hero_winnings);
}

// Near twins mark the edges of each form. A raise takes the "to" amount, so "raises $0.20 to
// $0.30" gives 0.30. Amounts may carry "$", "€" or no sign, but "£1" is unmatched. A cashout needs
// its "$": "($12.25)" pays and "(12.25)" does not match. The small blind is an action, yet a big
// blind with "and is all-in" is unmatched, though the same ending is accepted on a raise. "Hero
// collected $1 from pot" is unmatched because it stands before the showdown.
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
  // The same two kinds of line stand on both sides of the marker. Shown cards count in the play
  // part but are unmatched in the showdown, and collected amounts are credited in the showdown,
  // including after "SECOND SHOWDOWN".
  const auto h = parse_ggpoker_hand_history(hand_with(
      "Hero: shows [Ah Kd]",
      "a1: shows [2c 2d]\nHero collected $1.50 from pot\n"
      "a1 collected $0.25 from pot\nHero collected $1 from side pot\n*** SECOND SHOWDOWN ***\n"
      "Hero collected $2 from pot"));
  EXPECT_EQ(h.players[0].hole_cards, (Cards{"A♥", "K♦"}));
  EXPECT_TRUE(h.players[1].hole_cards.empty());
  // 1.50 from the first showdown plus 2 from the second gives 3.5. The side pot's $1 is left out
  // because its line did not match.
  EXPECT_EQ(h.winnings.get("Hero"), 3.5);
  EXPECT_EQ(h.winnings.get("a1"), 0.25);
  EXPECT_EQ(h.unmatched_lines,
            (std::vector<std::string>{"a1: shows [2c 2d]", "Hero collected $1 from side pot"}));
}

TEST(GGPokerPhases, SummaryReadsThePotAndSkipsRecaps) {
  // The run-twice note, the second board and the "Seat 1:" recap pass silently. The recap's $2.85
  // must not be credited, and a "collected" line is not a known form here, so it comes back as
  // unmatched and winnings stay empty.
  const auto h = parse_ggpoker_hand_history(hand_with(
      "", "",
      "Total pot $3 | Rake $0.15 | Jackpot $0.05\nHand was run two times\n"
      "SECOND Board [Ah Kd 2c 3s 4h]\nSeat 1: Hero won ($2.85)\nHero collected $1 from pot"));
  EXPECT_EQ(h.total_pot, 3.0);
  EXPECT_EQ(h.rake, 0.15);
  EXPECT_TRUE(h.winnings.empty());
  EXPECT_EQ(h.unmatched_lines, (std::vector<std::string>{"Hero collected $1 from pot"}));
  // With main and side pots written between the total and the rake the line is not the plain pot
  // form, so total_pot stays absent instead of becoming 3.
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
  // Ties the label constant to the seat name written in hand_with: if one of them changes, this
  // fails.
  EXPECT_EQ(cash.players[0].name, GGPOKER_HERO_LABEL);
  // A header and the summary marker alone make a hand that parses, without seats or actions. This
  // header also has no seconds in its time, which must read as 20:15:00.
  const auto t = parse_ggpoker_hand_history(
      "Poker Hand #TM9: Tournament #77, €4.60+€0.40 Bounty Hold'em - Level12(600/1200) - "
      "2024/03/15 20:15\n*** SUMMARY ***");
  EXPECT_EQ(t.session_type, "tournament");
  // The currency of a tournament hand is "$" even though this buy-in is written in euros; the euro
  // amounts still arrive in buy_in and fee.
  EXPECT_EQ(t.currency, "$");
  EXPECT_EQ(t.tournament_id, "77");
  EXPECT_EQ(t.buy_in, 4.60);
  EXPECT_EQ(t.fee, 0.40);
  EXPECT_EQ(t.small_blind, 600.0);
  EXPECT_EQ(t.big_blind, 1200.0);
  EXPECT_EQ(t.game_type, "Texas Hold'em");
  EXPECT_EQ(base::format_iso(*t.played_at), "2024-03-15T20:15:00");
}

// One tournament header and the fields it must give. The aggregate is filled by position, so the
// order of the members is the order of the values in the table below.
struct TournamentHeaderCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold just
  // letters, digits and underscores.
  std::string name;
  std::string header;
  std::string tournament_id;
  double small_blind, big_blind;
  std::string played_at;
  // Both are absent when the header names no buy-in. A buy-in without a fee is different: "€5"
  // gives 5.0 and a fee of 0.0, not an absent fee.
  std::optional<double> buy_in, fee;
  std::string game_type = "Texas Hold'em";
};
void PrintTo(const TournamentHeaderCase& c, std::ostream* os) { *os << c.header; }

class GGPokerTournamentHeader : public ::testing::TestWithParam<TournamentHeaderCase> {};

TEST_P(GGPokerTournamentHeader, GivesTheTournamentLevelAndTime) {
  const auto& c = GetParam();
  // As above, the summary marker after the header is enough text for a hand. The cases share the
  // id TM1, which is why it is checked here and not listed in the table.
  const auto h = parse_ggpoker_hand_history(c.header + "\n*** SUMMARY ***");
  EXPECT_EQ(h.hand_id, "TM1");
  EXPECT_EQ(h.session_type, "tournament");
  EXPECT_EQ(h.currency, "$");
  EXPECT_EQ(h.tournament_id, c.tournament_id);
  EXPECT_EQ(h.small_blind, c.small_blind);
  EXPECT_EQ(h.big_blind, c.big_blind);
  // Stops the test before the next line reads a time that is not there.
  ASSERT_TRUE(h.played_at.has_value());
  EXPECT_EQ(base::format_iso(*h.played_at), c.played_at);
  EXPECT_EQ(h.buy_in, c.buy_in);
  EXPECT_EQ(h.fee, c.fee);
  EXPECT_EQ(h.game_type, c.game_type);
}

// A dollar amount inside the name, as in "Sunday Special $55", must not be read as a buy-in; a
// buy-in counts where it directly follows the id and comma. Blinds may stand right against the
// level or one blank after it, and "1,250/2,500" reads as 1250 and 2500.
INSTANTIATE_TEST_SUITE_P(
    Headers, GGPokerTournamentHeader,
    ::testing::Values(
        // As the site writes them: a tournament name and no buy-in.
        TournamentHeaderCase{"named_with_blank_before_blinds",
                             "Poker Hand #TM1: Tournament #9876543, Sunday Special $55 [Turbo], "
                             "$100K GTD Hold'em No Limit - Level12 (1,250/2,500) - 2024/03/15 "
                             "20:05:11",
                             "9876543", 1250, 2500, "2024-03-15T20:05:11", std::nullopt,
                             std::nullopt},
        TournamentHeaderCase{"name_with_dollar_comma_brackets",
                             "Poker Hand #TM1: Tournament #555, Bounty Hunters $21 [6-Max], Turbo "
                             "Hold'em No Limit - Level7 (150/300) - 2024/01/02 03:04:05",
                             "555", 150, 300, "2024-01-02T03:04:05", std::nullopt, std::nullopt},
        TournamentHeaderCase{"level_glued_to_blinds",
                             "Poker Hand #TM1: Tournament #556, Daily Hyper #3: Final Hold'em No "
                             "Limit - Level14(300/600) - 2024/01/02 23:59:59",
                             "556", 300, 600, "2024-01-02T23:59:59", std::nullopt, std::nullopt},
        TournamentHeaderCase{"grouped_blinds",
                             "Poker Hand #TM1: Tournament #557, Main Event, Day 1 Hold'em No Limit "
                             "- Level20(1,000/2,000) - 2024/07/04 12:00:00",
                             "557", 1000, 2000, "2024-07-04T12:00:00", std::nullopt, std::nullopt},
        // The game is the last game text: a name may hold one too, and " - Level" as well.
        TournamentHeaderCase{"name_holding_a_game_word",
                             "Poker Hand #TM1: Tournament #558, Hold'em Heroes $10 Omaha Pot Limit "
                             "- Level3(50/100) - 2024/01/02 03:04:05",
                             "558", 50, 100, "2024-01-02T03:04:05", std::nullopt, std::nullopt,
                             "Omaha"},
        TournamentHeaderCase{"name_holding_level_text",
                             "Poker Hand #TM1: Tournament #559, Road to Glory - Level Up Hold'em "
                             "No Limit - Level2(20/40) - 2024/01/02 03:04:05",
                             "559", 20, 40, "2024-01-02T03:04:05", std::nullopt, std::nullopt},
        // With a buy-in right after the id, read as always.
        TournamentHeaderCase{"buy_in_and_fee",
                             "Poker Hand #TM1: Tournament #150000001, $9.20+$0.80 Hold'em No Limit "
                             "- Level7(100/200) - 2024/03/16 21:05:09",
                             "150000001", 100, 200, "2024-03-16T21:05:09", 9.20, 0.80},
        TournamentHeaderCase{"buy_in_without_fee",
                             "Poker Hand #TM1: Tournament #150000002, €5 Hold'em No Limit - "
                             "Level1(10/20) - 2024/03/16 21:07:00",
                             "150000002", 10, 20, "2024-03-16T21:07:00", 5.0, 0.0},
        TournamentHeaderCase{"buy_in_with_grouped_blinds",
                             "Poker Hand #TM1: Tournament #150000003, $10+$1 Hold'em No Limit - "
                             "Level9 (1,000/2,000) - 2024/03/16 22:00:00",
                             "150000003", 1000, 2000, "2024-03-16T22:00:00", 10.0, 1.0}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(GGPokerTournamentHeader, HeadersThatFitNeitherFormAreRefused) {
  // Each header breaks one thing in an otherwise accepted form: a level without a number, a letter
  // in the tournament id, no comma after the id, two blanks before the blinds, the wrongly grouped
  // "1,0000", a "$" on a blind, and no " - " before the date.
  for (const std::string header : {
           "Poker Hand #TM1: Tournament #1, Sunday Hold'em No Limit - Level(10/20) - 2024/01/02 "
           "03:04:05",
           "Poker Hand #TM1: Tournament #x1, Sunday Hold'em No Limit - Level1(10/20) - 2024/01/02 "
           "03:04:05",
           "Poker Hand #TM1: Tournament #1 Sunday Hold'em No Limit - Level1(10/20) - 2024/01/02 "
           "03:04:05",
           "Poker Hand #TM1: Tournament #1, Sunday Hold'em No Limit - Level1  (10/20) - 2024/01/02 "
           "03:04:05",
           "Poker Hand #TM1: Tournament #1, Sunday Hold'em No Limit - Level1(1,0000/2,000) - "
           "2024/01/02 03:04:05",
           "Poker Hand #TM1: Tournament #1, Sunday Hold'em No Limit - Level1(10/$20) - 2024/01/02 "
           "03:04:05",
           "Poker Hand #TM1: Tournament #1, Sunday Hold'em No Limit - Level1(10/20) 2024/01/02 "
           "03:04:05",
       }) {
    // ADD_FAILURE is reached when the parser accepts the header. An exception of another type is
    // not caught here and fails the test by itself.
    try {
      (void)parse_ggpoker_hand_history(header + "\n*** SUMMARY ***");
      ADD_FAILURE() << header;
    } catch (const GGParseError& e) {
      EXPECT_EQ(std::string(e.what()), "Hand header not recognised") << header;
    }
  }
}

// Every amount may group its digits, and a comma that does not start a group of three ends the
// amount.
TEST(GGPokerTournamentChips, GroupedAmountsReadInTournamentHands) {
  // Nine play lines with three outcomes: seven become actions, the ante leaves nothing, and "Hero:
  // bets 12,50" is unmatched. The seats cover one and two commas in a stack, "45,152" and
  // "1,204,500".
  const std::string tournament =
      "Poker Hand #TM1: Tournament #7, Daily Hold'em No Limit - Level9(1,000/2,000) - 2024/01/02 "
      "03:04:05\nTable '1' 6-max Seat #1 is the button\nSeat 1: Hero (45,152 in chips)\n"
      "Seat 2: a1 (1,204,500 in chips)\nHero: posts the ante 1,000\nHero: posts small blind "
      "1,000\na1: posts big blind 2,000\nHero: raises 2,000 to 4,000\na1: raises 8,000 to 12,000 "
      "and is all-in\nHero: calls 8,000\nHero: bets 1,250.5\nHero: bets 12,50\n"
      "Uncalled bet (1,250.5) returned to Hero\n*** SHOWDOWN ***\na1 collected 26,000 from pot\n"
      "*** SUMMARY ***\nTotal pot 26,000 | Rake 0";
  const auto t = parse_ggpoker_hand_history(tournament);
  ASSERT_EQ(t.players.size(), 2u);
  EXPECT_EQ(t.players[0].stack, 45152.0);
  EXPECT_EQ(t.players[1].stack, 1204500.0);
  // Raises hold the amount raised to (4,000 and 12,000), while a call holds what was added
  // (8,000). The "and is all-in" ending changes nothing in the record.
  EXPECT_EQ(t.actions, (std::vector<A>{{"PREFLOP", "Hero", "Post SB", 1000.0},
                                       {"PREFLOP", "a1", "Post BB", 2000.0},
                                       {"PREFLOP", "Hero", "Raise", 4000.0},
                                       {"PREFLOP", "a1", "Raise", 12000.0},
                                       {"PREFLOP", "Hero", "Call", 8000.0},
                                       {"PREFLOP", "Hero", "Bet", 1250.5},
                                       {"PREFLOP", "Hero", "Uncalled Return", 1250.5}}));
  EXPECT_EQ(t.unmatched_lines, std::vector<std::string>{"Hero: bets 12,50"});
  EXPECT_EQ(t.winnings.get("a1"), 26000.0);
  EXPECT_EQ(t.total_pot, 26000.0);
}

// A cash hand whose amounts run into thousands, as the site prints them: every line reads, and
// what is collected plus the rake is the pot.
TEST(GGPokerCashAmounts, GroupedDollarsReadOnEveryLine) {
  const auto h = parse_ggpoker_hand_history(
      "Poker Hand #RC9: Hold'em No Limit ($25/$50) - 2026/01/20 23:40:00\n"
      "Table 'NLHBlack1' 6-max Seat #1 is the button\n"
      "Seat 1: Hero ($12,345.50 in chips)\n"
      "Seat 2: 9c0ffee1 ($8,000 in chips)\n"
      "Seat 3: 4b1d2e3f ($2,500 in chips)\n"
      "9c0ffee1: posts small blind $25\n"
      "4b1d2e3f: posts big blind $50\n"
      "*** HOLE CARDS ***\n"
      "Dealt to Hero [Ks Kh]\n"
      "Hero: raises $100 to $150\n"
      "9c0ffee1: raises $400 to $550\n"
      "4b1d2e3f: folds\n"
      "Hero: raises $1,100 to $1,650\n"
      "9c0ffee1: calls $1,100\n"
      "*** FLOP *** [Kd 7c 2h]\n"
      "9c0ffee1: bets $1,250\n"
      "Hero: raises $6,350 to $7,600\n"
      "9c0ffee1: calls $5,100 and is all-in\n"
      "Uncalled bet ($1,250) returned to Hero\n"
      "9c0ffee1: shows [Ac Ad] (a pair of Aces)\n"
      "Hero: shows [Ks Kh] (three of a kind, Kings)\n"
      "*** TURN *** [Kd 7c 2h] [3s]\n"
      "*** RIVER *** [Kd 7c 2h 3s] [9d]\n"
      "*** SHOWDOWN ***\n"
      "Hero collected $16,047 from pot\n"
      "*** SUMMARY ***\n"
      "Total pot $16,050 | Rake $3 | Jackpot $0 | Bingo $0\n"
      "Board [Kd 7c 2h 3s 9d]\n"
      "Seat 1: Hero (button) showed [Ks Kh] and won ($16,047) with three of a kind, Kings\n");
  // The streamed front() is evaluated just when the check fails, that is, when the list has an
  // entry, so it is not called on an empty list.
  EXPECT_TRUE(h.unmatched_lines.empty()) << h.unmatched_lines.front();
  ASSERT_EQ(h.players.size(), 3u);
  EXPECT_EQ(h.players[0].stack, 12345.5);
  EXPECT_EQ(h.players[1].stack, 8000.0);
  // Seven actions before the flop (two blinds, three raises, a fold and a call) and four on it,
  // counting the returned bet. The shown cards and the later board lines add none, so indexes 5
  // and 10 below are the raise to 1,650 and the return.
  EXPECT_EQ(h.actions.size(), 11u);
  EXPECT_EQ(h.actions[5], (A{"PREFLOP", "Hero", "Raise", 1650.0}));
  EXPECT_EQ(h.actions[10], (A{"FLOP", "Hero", "Uncalled Return", 1250.0}));
  EXPECT_EQ(h.winnings.get("Hero"), 16047.0);
  ASSERT_TRUE(h.total_pot && h.rake);
  EXPECT_EQ(*h.total_pot, 16050.0);
  EXPECT_EQ(*h.rake, 3.0);
  // 16,047 + 3 = 16,050. These are whole numbers that a double holds exactly, so == is fair here;
  // amounts with cents could differ in the last bit. Each player's share is 1,650 before the flop
  // plus 6,350 on it, after the 1,250 comes back to Hero.
  EXPECT_EQ(h.winnings.get("Hero") + *h.rake, *h.total_pot);
  // Each player's 8,000 and the big blind's 50.
  EXPECT_EQ(*h.total_pot, 8000.0 + 8000.0 + 50.0);
  EXPECT_EQ(h.big_blind, 50.0);
}

// Tournament hands end "Total pot 1,110" with no rake part: the pot, and no rake taken.
TEST(GGPokerTournamentChips, APotLineWithoutRakeIsThePotWithNoRake) {
  // The small blind folds 60, and the other two put in 750 each: Hero by raising to 750, the
  // opponent by raising to 300 and calling 450. The flop bet of 1,065 goes back to Hero and is no
  // part of the pot.
  const auto h = parse_ggpoker_hand_history(
      "Poker Hand #TM5: Tournament #77, Bounty Hunters $5.40 Hold'em No Limit - Level3(60/120) - "
      "2026/01/21 19:02:11\n"
      "Table '12' 8-max Seat #2 is the button\n"
      "Seat 1: Hero (3,210 in chips)\n"
      "Seat 2: 51a2b3c4 (2,950 in chips)\n"
      "Seat 3: 6d7e8f90 (1,400 in chips)\n"
      "Hero: posts the ante 15\n"
      "51a2b3c4: posts the ante 15\n"
      "6d7e8f90: posts the ante 15\n"
      "6d7e8f90: posts small blind 60\n"
      "Hero: posts big blind 120\n"
      "*** HOLE CARDS ***\n"
      "Dealt to Hero [Ac Qc]\n"
      "51a2b3c4: raises 180 to 300\n"
      "6d7e8f90: folds\n"
      "Hero: raises 450 to 750\n"
      "51a2b3c4: calls 450\n"
      "*** FLOP *** [Qh 8d 3s]\n"
      "Hero: bets 1,065\n"
      "51a2b3c4: folds\n"
      "Uncalled bet (1,065) returned to Hero\n"
      "*** SHOWDOWN ***\n"
      "Hero collected 1,605 from pot\n"
      "*** SUMMARY ***\n"
      "Total pot 1,605\n"
      "Board [Qh 8d 3s]\n"
      "Seat 1: Hero (big blind) collected (1,605)\n");
  EXPECT_TRUE(h.unmatched_lines.empty()) << h.unmatched_lines.front();
  ASSERT_TRUE(h.total_pot && h.rake);
  // Antes 3 x 15, the small blind's 60 and both players' 750.
  EXPECT_EQ(*h.total_pot, 3 * 15 + 60 + 2 * 750);
  // The rake must be present and zero. An absent rake would have stopped the test at the ASSERT
  // above.
  EXPECT_EQ(*h.rake, 0.0);
  EXPECT_EQ(h.winnings.get("Hero") + *h.rake, *h.total_pot);
  // The short form holds when the line ends after the amount. With more text behind it the line is
  // unmatched, so an unknown ending is not mistaken for a pot without rake.
  const auto with_more = parse_ggpoker_hand_history(hand_with("", "", "Total pot $3 and more"));
  EXPECT_EQ(with_more.total_pot, std::nullopt);
  EXPECT_EQ(with_more.unmatched_lines, std::vector<std::string>{"Total pot $3 and more"});
}

// A whole tournament hand as the site writes it adds up: what is collected plus the rake is the
// printed pot, and the pot is the antes plus everyone's matched chips.
TEST(GGPokerTournamentChips, WholeHandsSumUp) {
  const auto result = parse_ggpoker_hand_history_file(quillrake::test::read_file(
      quillrake::test::data_dir() / "hands" / "ggpoker" / "tournament_named_grouped_chips.txt"));
  ASSERT_TRUE(result.errors.empty());
  // The loop below indexes pots by hand number, so a third hand in the data file must stop the
  // test here.
  ASSERT_EQ(result.hands.size(), 2u);
  // Antes 4 x 250; SB all-in for 18,500, called by Hero; the big blind's 2,500 folded.
  const std::vector<double> pots = {4 * 250 + 18500 + 18500 + 2500,
                                    // Antes 3 x 300; SB 1,500 folded; 6,600 + 15,000 each.
                                    3 * 300 + 1500 + 2 * (6600 + 15000)};
  // For the first hand 1,000 + 18,500 + 18,500 + 2,500 = 40,500, for the second 900 + 1,500 +
  // 43,200 = 45,600. The sums come from the play and not from the printed total, so a misread pot
  // line cannot confirm itself.
  for (size_t i = 0; i < result.hands.size(); ++i) {
    const auto& h = result.hands[i];
    SCOPED_TRACE(h.hand_id);
    EXPECT_TRUE(h.unmatched_lines.empty());
    EXPECT_EQ(h.tournament_id, "9876543");
    EXPECT_FALSE(h.buy_in.has_value());
    EXPECT_FALSE(h.fee.has_value());
    double collected = 0;
    // Adds up the credits of all players, so a pot shared by several winners would still balance.
    for (const auto& [name, amount] : h.winnings) collected += amount;
    ASSERT_TRUE(h.total_pot && h.rake);
    EXPECT_EQ(collected + *h.rake, *h.total_pot);
    EXPECT_EQ(*h.total_pot, pots[i]);
  }
  EXPECT_EQ(result.hands[0].players[0].stack, 45152.0);
  EXPECT_EQ(result.hands[0].big_blind, 2500.0);
  EXPECT_EQ(result.hands[1].big_blind, 3000.0);
}

TEST(GGPokerCards, BadCodesFailWithTheFormatsError) {
  // A bad card code fails the hand instead of leaving an unmatched line. The message quotes the
  // faulty code, which is the second or third card in three of the four lines, so the good cards
  // before it must have been passed. Ten is not accepted as "10".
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
