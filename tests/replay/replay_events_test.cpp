/*
 * Checks how a recorded hand becomes the list of steps a replay plays back. One function reads
 * player names and hand descriptions from the show lines of the raw text, and build_events joins
 * them with the recorded actions, board and winnings. In a step, delta is what it adds to the
 * player's money in the pot, while amount is the figure to display, so the two can differ. The
 * showdown tests at the end run the whole path, from a site's text through its parser and the
 * steps to the final snapshot.
 */
#include "core/replay/replay_events.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/hand_builder.h"
#include "core/parsers/ggpoker_parser.h"
#include "core/parsers/pokerstars_parser.h"
#include "core/replay/replay_snapshot.h"
#include "test_paths.h"

namespace quillrake::core::replay {
namespace {

using quillrake::test::CaseName;
using quillrake::test::HandBuilder;

struct ShowCase {
  std::string name;
  std::string raw;
  ShowDescriptions expected;
};

void PrintTo(const ShowCase& c, std::ostream* os) { *os << c.name; }

class ShowLines : public ::testing::TestWithParam<ShowCase> {};

// Compares the whole result, so an extra entry fails the case just as a missing one does.
TEST_P(ShowLines, ReadsDescribedLinesOnly) {
  EXPECT_EQ(extract_show_descriptions(GetParam().raw), GetParam().expected);
}

// A show line needs a name, a colon, the verb, two cards in brackets, a blank and a description,
// in one line. "Shows" and "shows" both fit, other capitals do not. The description may not be
// taken from the next line, or Ann's bare line would swallow Bo's. The shortest fitting name wins:
// in "A: Shows [x]: Shows [Ah Kd] two pair" the name "A" fails because "[x]" is not two cards, so
// the name grows to "A: Shows [x]".
INSTANTIATE_TEST_SUITE_P(
    Replay, ShowLines,
    ::testing::Values(
        ShowCase{"described", "Ann: Shows [Ah Kd] a pair of Aces\n", {{"Ann", "a pair of Aces"}}},
        ShowCase{"mucks_count", "Bo: Mucks [7c 2d]\tHigh Card\n", {{"Bo", "High Card"}}},
        // PokerStars and GGPoker write the verbs in lower case, the description in brackets.
        ShowCase{"lower_case_shows",
                 "Ann: shows [Ah Kd] (a pair of Aces)\n",
                 {{"Ann", "(a pair of Aces)"}}},
        ShowCase{"lower_case_mucks",
                 "Ann: mucks [Ah Kd] (a pair of Aces)\n",
                 {{"Ann", "(a pair of Aces)"}}},
        ShowCase{"other_capitals_are_no_show_line",
                 "Ann: SHOWS [Ah Kd] pair\nBo: sHows [2c 2d] x\n",
                 {}},
        ShowCase{"undescribed_line_then_described_line",
                 "Ann: Shows [Ah Kd]\nBo: Shows [Qs Qh] three of a kind\n",
                 {{"Bo", "three of a kind"}}},
        ShowCase{"blank_description_gives_nothing", "Ann: Shows [Ah Kd]   \n", {}},
        ShowCase{"no_blank_before_description", "Ann: Shows [Ah Kd]x\n", {}},
        ShowCase{"three_cards_are_no_show_line", "Ann: Shows [Ah Kd Qc] trips\n", {}},
        ShowCase{"card_symbols_are_no_tokens", "Ann: Shows [A\xe2\x99\xa5 Kd] x\n", {}},
        ShowCase{"name_is_all_text_before_the_colon",
                 "Dealer says Ann: Shows [Ah Kd] pair\n",
                 {{"Dealer says Ann", "pair"}}},
        ShowCase{"shortest_name_that_fits", "Ann: Bo: Shows [Ah Kd] pair\n", {{"Ann: Bo", "pair"}}},
        ShowCase{"name_with_colon_after_failed_shortest",
                 "A: Shows [x]: Shows [Ah Kd] two pair\n",
                 {{"A: Shows [x]", "two pair"}}},
        ShowCase{"later_line_replaces_and_keeps_place",
                 "Ann: Shows [Ah Kd] first\nBo: Mucks [2c 3c] other\nAnn: Shows [Ah Kd] second\n",
                 {{"Ann", "second"}, {"Bo", "other"}}},
        ShowCase{"crlf_lines",
                 "Ann: Shows [Ah Kd] a pair\r\nBo: Shows [2c 2d] twos\r\n",
                 {{"Ann", "a pair"}, {"Bo", "twos"}}},
        ShowCase{"description_trimmed", "Ann: Shows [10h Kd]  flush  \n", {{"Ann", "flush"}}},
        ShowCase{"empty_name_is_no_show_line", ": Shows [Ah Kd] pair\n", {}}),
    CaseName{});

TEST(ReplayShowLines, AbsentTextGivesNothing) {
  EXPECT_TRUE(extract_show_descriptions(std::nullopt).empty());
  EXPECT_TRUE(extract_show_descriptions(std::string()).empty());
}

// Flattens the steps to short texts such as "street:FLOP" or "win:BTN", so one vector comparison
// checks kind, order and player together and a failure is easy to read.
std::vector<std::string> kinds(const std::vector<ReplayEvent>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) {
    std::string k(event_kind_name(e.kind));
    if (e.kind == EventKind::street) k += ":" + e.street;
    if (!e.player.empty()) k += ":" + e.player;
    out.push_back(k);
  }
  return out;
}

// The turn and river cards are dealt but nobody acts on those streets, so they get no step. The
// win of 0.0 for BB gives no step either, which leaves eleven in all.
TEST(ReplayEvents, StreetStepsComeBeforeEachPostflopStreetsFirstAction) {
  const models::Hand h = HandBuilder()
                             .table({"BTN", "SB", "BB"})
                             .post_blinds("SB", "BB")
                             .call("BTN", 1)
                             .fold("SB")
                             .check("BB")
                             .flop({"A♠", "7♦", "2♣"})
                             .deal({"K♥", "3♠"})
                             .check("BB")
                             .bet("BTN", 2)
                             .fold("BB")
                             .uncalled("BTN", 2)
                             .win("BTN", 2.5)
                             .win("BB", 0.0)
                             .build();
  const auto events = build_events(h);
  EXPECT_EQ(kinds(events),
            (std::vector<std::string>{"action:SB", "action:BB", "action:BTN", "action:SB",
                                      "action:BB", "street:FLOP", "action:BB", "action:BTN",
                                      "action:BB", "uncalled:BTN", "win:BTN"}));
  // The flop step carries only the first three of the five board cards.
  EXPECT_EQ(events[5].cards, (std::vector<std::string>{"A♠", "7♦", "2♣"}));
  // The returned bet comes back out of the pot, so delta is negative while the displayed amount
  // stays positive.
  EXPECT_EQ(events[9].delta, -2.0);
  ASSERT_TRUE(events[9].amount);
  EXPECT_EQ(*events[9].amount, 2.0);
  EXPECT_EQ(events[10].amount, std::optional<double>(2.5));
}

// A raise amount is the player's new total for the street, so the builder of the steps has to
// remember what each player already put in. That memory is cleared on a new street: BB raises to
// 10 on the flop and adds 10, not 10 - 6 = 4.
TEST(ReplayEvents, RaiseMovesWhatItAddsToTheStreetTotal) {
  const models::Hand h = HandBuilder()
                             .table({"BTN", "SB", "BB"})
                             .big_blind(2)
                             .small_blind(1)
                             .post_blinds("SB", "BB")
                             .call("BTN", 2)
                             .raise("BB", 6)
                             .raise("BTN", 14)
                             .act("BB", "Raise", std::nullopt)
                             .flop({"A♠", "7♦", "2♣"})
                             .raise("BB", 10)
                             .build();
  const auto e = build_events(h);
  ASSERT_EQ(e.size(), 8u);
  // BB already has the blind of 2 in, so raising to 6 adds 6 - 2 = 4. The amount keeps the printed
  // total of 6.
  EXPECT_EQ(e[3].delta, 4.0);
  EXPECT_EQ(e[3].amount, std::optional<double>(6.0));
  // BTN called 2 before, so raising to 14 adds 12.
  EXPECT_EQ(e[4].delta, 12.0);
  // A raise without an amount stays at what the player had in and moves nothing.
  EXPECT_EQ(e[5].delta, 0.0);
  EXPECT_EQ(e[5].amount, std::optional<double>(6.0));
  // A new street starts everybody from nothing.
  EXPECT_EQ(e[7].delta, 10.0);
}

// The fold, the check and "Sits out" carry figures of 3, 2 and 1 on purpose, and these must be
// ignored. The actions still get a step each, so none is lost from the replay. A call without an
// amount also moves nothing.
TEST(ReplayEvents, FoldCheckAndUnknownTextsMoveNothingAndShowNoAmount) {
  const models::Hand h = HandBuilder()
                             .table({"BTN", "SB"})
                             .act("BTN", "Fold", 3.0)
                             .act("SB", "Check", 2.0)
                             .act("SB", "Sits out", 1.0)
                             .act("BTN", "Call", std::nullopt)
                             .build();
  const auto e = build_events(h);
  ASSERT_EQ(e.size(), 4u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(e[i].delta, 0.0) << i;
    EXPECT_FALSE(e[i].amount) << i;
  }
  EXPECT_EQ(e[3].delta, 0.0);
  EXPECT_FALSE(e[3].amount);
}

// A show step needs both halves: a described line in the raw text and hole cards in the record for
// a player of that name. Here just Bo has both.
TEST(ReplayEvents, ShowStepsNeedADescriptionAndKnownCards) {
  models::Hand h = HandBuilder()
                       .table({"Ann", "Bo", "Cy"})
                       .hole("Ann", {"A♥", "K♦"})
                       .hole("Bo", {"Q♠", "Q♥"})
                       .check("Ann")
                       .win("Bo", 3.0)
                       .build();
  // Cy has no known cards; Dee is not at the table; Ann's line has no description. The cards in
  // the lines are not the record's and are not used.
  h.raw_text =
      "Cy: Shows [2c 3c] nothing\nDee: Shows [4c 5c] air\nAnn: Shows [Ah Kd]\n"
      "Bo: Mucks [Js Jh] a pair of Queens\n";
  const auto e = build_events(h);
  // Ann's check, Bo's show and Bo's win, in that order: hands are shown before the pot is paid.
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[1].kind, EventKind::show);
  // Bo's line says "Mucks", yet it counts as a show, since the line gives cards and a description.
  EXPECT_EQ(e[1].player, "Bo");
  EXPECT_EQ(e[1].cards, (std::vector<std::string>{"Q♠", "Q♥"}));
  EXPECT_EQ(e[1].desc, "a pair of Queens");
  EXPECT_EQ(e[2].kind, EventKind::win);
}

// Showdowns as the sites write them: each shown hand becomes a show step and its cards turn over
// at the end of the replay.
struct SiteShowdown {
  std::string name;
  // A function and not a finished hand, so reading and parsing happen inside the test body and an
  // exception there fails that one case.
  std::function<models::Hand()> parse;
  std::vector<std::pair<std::string, std::string>> shows;  ///< player, description
  // Must name a player whose two hole cards the parser finds, because the test compares them with
  // the cards at that seat.
  std::string opponent;
};
void PrintTo(const SiteShowdown& c, std::ostream* os) { *os << c.name; }

class RealShowdowns : public ::testing::TestWithParam<SiteShowdown> {};

// Besides the show steps themselves, this checks their effect: at the last step the opponent's
// cards lie face up and the log mentions them.
TEST_P(RealShowdowns, TurnTheShownCardsOver) {
  const models::Hand hand = GetParam().parse();
  const auto events = build_events(hand);
  std::vector<std::pair<std::string, std::string>> shows;
  for (const ReplayEvent& e : events)
    if (e.kind == EventKind::show) shows.emplace_back(e.player, e.desc);
  EXPECT_EQ(shows, GetParam().shows);

  // The position is the index of the last step, size - 1, so the snapshot covers the whole hand.
  // It must be computed from the same event list that the index refers to.
  const auto end = compute_snapshot(hand, events, static_cast<int>(events.size()) - 1, "Hero", true,
                                    true, AmountUnit::big_blinds);
  const SeatState* seat = end.seat(GetParam().opponent);
  ASSERT_NE(seat, nullptr);
  // Points into the players of the parsed hand, which outlives it. It stays null if the name is
  // not found, which the assertion below catches before it is used.
  const models::Player* player = nullptr;
  for (const models::Player& p : hand.players)
    if (p.name == GetParam().opponent) player = &p;
  ASSERT_NE(player, nullptr);
  // Without this check two empty lists would compare as equal, and the test would pass with no
  // cards turned over.
  ASSERT_EQ(player->hole_cards.size(), 2u);
  EXPECT_EQ(seat->cards.faces, player->hole_cards);
  EXPECT_NE(end.log_text.find(GetParam().opponent + " shows ["), std::string::npos) << end.log_text;
}

models::Hand first_pokerstars_hand() {
  const std::string text = quillrake::test::read_file(quillrake::test::data_dir() / "hands" /
                                                      "pokerstars" / "six_max_cash.txt");
  // The file may hold many hands but just the first is used. at(0) throws if none was parsed,
  // instead of reading past the end.
  return core::parsers::parse_pokerstars_hand_history_file(text).hands.at(0);
}

// A cash hand as GGPoker writes it: the shown hands before the showdown marker that pays.
constexpr const char* GG_SHOWDOWN =
    "Poker Hand #RC7000000001: Hold'em No Limit ($0.25/$0.50) - 2026/01/20 21:10:04\n"
    "Table 'NLHWhite7' 6-max Seat #2 is the button\n"
    "Seat 1: Hero ($50 in chips)\n"
    "Seat 2: 3f9a1c2e ($61.40 in chips)\n"
    "Seat 3: 77bd0e41 ($48.15 in chips)\n"
    "77bd0e41: posts small blind $0.25\n"
    "Hero: posts big blind $0.50\n"
    "*** HOLE CARDS ***\n"
    "Dealt to Hero [Jc Jd]\n"
    "Dealt to 3f9a1c2e\n"
    "Dealt to 77bd0e41\n"
    "3f9a1c2e: raises $0.75 to $1.25\n"
    "77bd0e41: folds\n"
    "Hero: calls $0.75\n"
    "*** FLOP *** [8s 4h 2c]\n"
    "Hero: checks\n"
    "3f9a1c2e: bets $1.50\n"
    "Hero: calls $1.50\n"
    "*** TURN *** [8s 4h 2c] [Kd]\n"
    "Hero: checks\n"
    "3f9a1c2e: checks\n"
    "*** RIVER *** [8s 4h 2c Kd] [5s]\n"
    "Hero: checks\n"
    "3f9a1c2e: checks\n"
    "3f9a1c2e: shows [Ah Qh] (Ace high)\n"
    "Hero: shows [Jc Jd] (a pair of Jacks)\n"
    "*** SHOWDOWN ***\n"
    "Hero collected $5.61 from pot\n"
    "*** SUMMARY ***\n"
    "Total pot $5.75 | Rake $0.14 | Jackpot $0 | Bingo $0 | Fortune $0 | Tax $0\n"
    "Board [8s 4h 2c Kd 5s]\n"
    "Seat 1: Hero (big blind) showed [Jc Jd] and won ($5.61) with a pair of Jacks\n"
    "Seat 2: 3f9a1c2e (button) showed [Ah Qh] and lost with Ace high\n"
    "Seat 3: 77bd0e41 (small blind) folded before Flop\n";

// The expected pairs follow the order of the show lines, so in the GGPoker hand the opponent comes
// before Hero. The round brackets stay part of the description. The summary lines with "showed"
// must add nothing, as that word is not one of the verbs looked for.
INSTANTIATE_TEST_SUITE_P(
    Sites, RealShowdowns,
    ::testing::Values(
        SiteShowdown{"pokerstars",
                     first_pokerstars_hand,
                     {{"Hero", "(a pair of Tens)"}, {"kettle", "(three of a kind, Nines)"}},
                     "kettle"},
        SiteShowdown{"ggpoker",
                     [] { return core::parsers::parse_ggpoker_hand_history(GG_SHOWDOWN); },
                     {{"3f9a1c2e", "(Ace high)"}, {"Hero", "(a pair of Jacks)"}},
                     "3f9a1c2e"}),
    CaseName{});

// Street steps depend on actions and not on the board. All five cards are dealt here, but after
// the call nobody acts again. The six steps are two blinds, the all-in, the fold, the call and the
// win.
TEST(ReplayEvents, AllInRunOutGetsNoStreetSteps) {
  const models::Hand h = HandBuilder()
                             .table({"BTN", "SB", "BB"})
                             .post_blinds("SB", "BB")
                             .allin("BTN", 100)
                             .fold("SB")
                             .call("BB", 99)
                             .deal({"A♠", "7♦", "2♣", "K♥", "3♠"})
                             .win("BB", 200.5)
                             .build();
  const auto e = build_events(h);
  for (const auto& ev : e) EXPECT_NE(ev.kind, EventKind::street);
  EXPECT_EQ(e.size(), 6u);
}

// The turn step takes the board from its first card, not just the newly dealt one, and stops at
// what is there: two cards. The flop had no action, so no flop step comes before it.
TEST(ReplayEvents, ShortBoardGivesWhatThereIs) {
  const models::Hand h =
      HandBuilder().table({"BTN", "BB"}).deal({"A♠", "7♦"}).street("TURN").check("BB").build();
  const auto e = build_events(h);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].street, "TURN");
  EXPECT_EQ(e[0].cards, (std::vector<std::string>{"A♠", "7♦"}));
}

}  // namespace
}  // namespace quillrake::core::replay
