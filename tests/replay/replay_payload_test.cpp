/*
 * Checks the Json payload built for the replayer page, mostly on one six-player hand whose steps,
 * pot and winner are known in advance. Most tests give build_payload a one-element span, a subject
 * and their own ReplayerSettings, then read the result by key. The snapshots array has one entry
 * more than there are events: entry 0 is the table before the first event, and entry n the table
 * after event n - 1. Tests that write settings run on DataHomeTest and check what is read from the
 * store. The last tests compare the card back and the colour tables with fixed text.
 */
#include "core/replay/replay_payload.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <cmath>
#include <functional>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/hand_builder.h"
#include "config/data_home.h"
#include "config/settings.h"
#include "core/replay/replay_format.h"
#include "test_paths.h"

namespace quillrake::core::replay {
namespace {

using base::Json;
using quillrake::test::HandBuilder;

// Six players with the hero in seat 3; the button on seat 1; Vil shows down and wins.
models::Hand six_max() {
  // post_blinds adds two events, so preflop is events 0 to 7, the flop 8, Vil's bet 10, the turn
  // 12, the show 15 and the win 16. Preflop leaves 1 + 2 + 2 = 5 in the pot, which makes the bet
  // of 3 a 60% bet and the final pot 5 + 3 + 3 = 11. The tests use these numbers as indices, so an
  // added action shifts them.
  models::Hand h = HandBuilder()
                       .id("77")
                       .table({"Btn", "Sb", "Hero", "Utg", "Vil", "Co"})
                       .small_blind(1)
                       .big_blind(2)
                       .hole("Hero", {"A♠", "K♠"})
                       .hole("Vil", {"Q♦", "Q♣"})
                       .post_blinds("Sb", "Hero")
                       .fold("Utg")
                       .call("Vil", 2)
                       .fold("Co")
                       .fold("Btn")
                       .fold("Sb")
                       .check("Hero")
                       .flop({"2♥", "7♦", "Q♠"})
                       .check("Hero")
                       .bet("Vil", 3)
                       .call("Hero", 3)
                       .turn("3♣")
                       .check("Hero")
                       .check("Vil")
                       .win("Vil", 11)
                       .build();
  // The show event comes from this text, not from an action above, and its Qd Qc appear as Q♦ Q♣
  // in the log.
  h.raw_text = "Vil: Shows [Qd Qc] three of a kind, Queens\n";
  h.played_at = base::DateTime{2024, 3, 5, 21, 7, 59, 0};
  return h;
}

// Finds a seat by the player's name and returns null when there is none. The pointer leads into
// the given Json, so that Json must outlive it.
const Json* seat_entry(const Json& hand, const std::string& name) {
  for (const Json& s : hand["seats"])
    if (s["name"] == name) return &s;
  return nullptr;
}

TEST(ReplayPayload, TopLevelKeysAndHandEntry) {
  const std::vector<models::Hand> hands = {six_max(), six_max()};
  // The start index and the entry read below are both 1, and the label counts from one, hence
  // "Hand 2 of 2".
  const Json p = build_payload(hands, "Hero", 1, ReplayerSettings{});
  std::vector<std::string> keys;
  for (const auto& [k, v] : p.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"hero", "start_index", "settings",
                                            "preferred_seat_choices", "hands"}));
  EXPECT_EQ(p["start_index"], 1);
  EXPECT_EQ(p["preferred_seat_choices"],
            Json::parse(R"(["bottom", "top", "left", "right", "actual"])"));
  EXPECT_EQ(p["settings"], Json::parse(R"({"hide_names": false, "show_known": true,
      "show_hero": true, "preferred_seat": "bottom", "chips_in_bb": true})"));
  ASSERT_EQ(p["hands"].size(), 2u);
  const Json& h = p["hands"][1];
  EXPECT_EQ(h["combo_label"], "Hand 2 of 2  ·  2024-03-05 21:07");
  EXPECT_EQ(h["combo_cards"], Json::parse(R"(["A♠", "K♠"])"));
  EXPECT_EQ(h["dealer"], "Btn");
  // 8 preflop actions, flop step and 3 actions, turn step and 2 actions, one show, one win.
  EXPECT_EQ(h["events_count"], 17);
  // One entry for each of the 17 events plus the table before the first.
  EXPECT_EQ(h["snapshots"].size(), 18u);
  // These are event indices, not snapshot indices: the flop is event 8, and the table that first
  // shows it is entry 9.
  EXPECT_EQ(h["street_step_index"], Json::parse(R"({"FLOP": 8, "TURN": 12})"));
  EXPECT_EQ(h["title"], "Replayer for  Hand #77 - £1.00/£2.00  - Texas Hold'em");
}

// Returns the keys in the object's own iteration order, so comparing the result catches a changed
// order as well as a missing or extra key.
std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [k, v] : object.items()) keys.push_back(k);
  return keys;
}

// Every entry of the page payload carries its keys, in the order they are listed for it.
TEST(ReplayPayload, EveryEntryHasItsKeysInOrder) {
  const models::Hand hand = six_max();
  const Json p = build_payload(std::span(&hand, 1), "Hero", 0, ReplayerSettings{});
  const Json& h = p["hands"][0];
  EXPECT_EQ(keys_of(h),
            (std::vector<std::string>{"title", "combo_label", "combo_cards", "seats", "dealer",
                                      "events_count", "street_step_index", "snapshots"}));
  // Counted because the loop would pass without checking anything if the array were empty.
  size_t seats = 0;
  for (const Json& seat : h["seats"]) {
    EXPECT_EQ(keys_of(seat),
              (std::vector<std::string>{"name", "display_name", "tooltip", "position", "pos_color",
                                        "is_hero", "hole_cards", "angle"}));
    ++seats;
  }
  EXPECT_EQ(seats, 6u);
  // After Vil's flop bet: a step with a bet.
  const Json& step = h["snapshots"][11];
  EXPECT_EQ(keys_of(step),
            (std::vector<std::string>{"pot_text", "board", "log_text", "seats", "bets"}));
  EXPECT_EQ(step["seats"].size(), 6u);
  for (const auto& [name, state] : step["seats"].items())
    EXPECT_EQ(keys_of(state),
              (std::vector<std::string>{"folded", "active", "cards", "stack_text", "winner_text",
                                        "winner_bb", "status_text", "status_kind"}))
        << name;
  // Must hold before the entry is read by name on the next line.
  ASSERT_EQ(step["bets"].size(), 1u);
  EXPECT_EQ(keys_of(step["bets"]["Vil"]), (std::vector<std::string>{"text", "bb"}));
}

TEST(ReplayPayload, SeatEntries) {
  const models::Hand hand = six_max();
  const Json p = build_payload(std::span(&hand, 1), "Hero", 0, ReplayerSettings{});
  const Json& h = p["hands"][0];
  ASSERT_EQ(h["seats"].size(), 6u);
  const Json& hero = *seat_entry(h, "Hero");
  EXPECT_EQ(hero["position"], "BB");
  EXPECT_EQ(hero["pos_color"], "#f85149");
  EXPECT_EQ(hero["is_hero"], true);
  EXPECT_EQ(hero["hole_cards"], Json::parse(R"(["A♠", "K♠"])"));
  // The default preferred seat is the bottom, at π/2. The stored setting "left" puts the subject
  // at π further down, so angles grow clockwise.
  EXPECT_NEAR(hero["angle"].get<double>(), std::numbers::pi / 2, 1e-12);
  // The next seat clockwise is a sixth of a turn on.
  EXPECT_NEAR((*seat_entry(h, "Utg"))["angle"].get<double>(),
              std::numbers::pi / 2 + std::numbers::pi / 3, 1e-12);
  const Json& vil = *seat_entry(h, "Vil");
  EXPECT_EQ(vil["hole_cards"], Json::array());  // other players' cards only through the steps
  EXPECT_EQ(vil["is_hero"], false);
  EXPECT_EQ(vil["tooltip"], "Vil");
  EXPECT_EQ(vil["position"], "MP");
  // This is the colour of a seat without a position too, while the button and the two blinds have
  // colours of their own.
  EXPECT_EQ(vil["pos_color"], "#8b949e");
  EXPECT_EQ((*seat_entry(h, "Btn"))["pos_color"], "#e3b341");
  EXPECT_EQ((*seat_entry(h, "Sb"))["pos_color"], "#388bfd");
}

TEST(ReplayPayload, StepEntries) {
  const models::Hand hand = six_max();
  const Json p = build_payload(std::span(&hand, 1), "Hero", 0, ReplayerSettings{});
  const Json& snaps = p["hands"][0]["snapshots"];
  const Json& first = snaps[0];
  EXPECT_EQ(first["pot_text"], "Pot: 0.00 BB");
  EXPECT_EQ(first["log_text"], "");
  EXPECT_EQ(first["bets"], Json::object());
  // cards is a string, "back" or "folded", for a hand that is not visible, and an array of cards
  // for one that is.
  EXPECT_EQ(first["seats"]["Vil"]["cards"], "back");
  EXPECT_EQ(first["seats"]["Hero"]["cards"], Json::parse(R"(["A♠", "K♠"])"));
  EXPECT_EQ(first["seats"]["Hero"]["winner_text"], nullptr);
  // Before a win the text is null, but the number is 0.0.
  EXPECT_EQ(first["seats"]["Hero"]["winner_bb"], 0.0);
  // A stack of 100 over the big blind of 2, with the blinds not yet posted.
  EXPECT_EQ(first["seats"]["Hero"]["stack_text"], "50.00 BB");

  // After Vil's flop bet: only players with chips in on the street have bets.
  const Json& bet = snaps[11];
  EXPECT_EQ(bet["bets"], Json::parse(R"({"Vil": {"text": "1.50 BB", "bb": 1.5}})"));
  EXPECT_EQ(bet["seats"]["Vil"]["active"], true);
  // 3 chips over a big blind of 2 are 1.50 BB, and 3 into the pot of 5 is 60%.
  EXPECT_EQ(bet["seats"]["Vil"]["status_text"], "bets 1.50 BB (60% pot)");
  EXPECT_EQ(bet["seats"]["Utg"]["cards"], "folded");
  EXPECT_EQ(bet["seats"]["Utg"]["status_kind"], "fold");
  EXPECT_EQ(bet["board"], Json::parse(R"(["2♥", "7♦", "Q♠"])"));

  // The table after the win, event 16: 11 / 2 = 5.50 BB. The street bets are cleared by then.
  const Json& last = snaps[17];
  EXPECT_EQ(last["seats"]["Vil"]["winner_text"], "5.50 BB");
  EXPECT_EQ(last["seats"]["Vil"]["winner_bb"], 5.5);
  EXPECT_EQ(last["seats"]["Vil"]["cards"], Json::parse(R"(["Q♦", "Q♣"])"));
  EXPECT_EQ(last["bets"], Json::object());
  EXPECT_EQ(last["seats"]["Hero"]["active"], false);
}

TEST(ReplayPayload, HiddenNamesSpareOnlyTheSubject) {
  const models::Hand hand = six_max();
  ReplayerSettings s;
  s.hide_names = true;
  // h is a copy taken out of the payload, so it stays valid after this statement ends.
  const Json h = build_payload(std::span(&hand, 1), "Hero", 0, s)["hands"][0];
  ASSERT_EQ(h["seats"].size(), 6u);
  for (const Json& seat : h["seats"]) {
    if (seat["name"] == "Hero") {
      EXPECT_EQ(seat["display_name"], "Hero");
      EXPECT_EQ(seat["tooltip"], "Hero");
    } else {
      // An opponent gets the placeholder as display name and a null tooltip, so hovering cannot
      // give the name back.
      EXPECT_EQ(seat["display_name"], "Hidden") << seat["name"];
      EXPECT_TRUE(seat["tooltip"].is_null()) << seat["name"];
    }
  }
  // The log still names everybody.
  EXPECT_NE(h["snapshots"][17]["log_text"].get<std::string>().find("Vil bets"), std::string::npos);
}

// With show_known off, an opponent's cards stay a string in all 18 entries, even after Vil has
// shown. The setting acts on the seats and not on the log, which still spells the cards out.
TEST(ReplayPayload, KnownCardsOffHidesOpponentsButTheLogKeepsThem) {
  const models::Hand hand = six_max();
  ReplayerSettings s;
  s.show_known = false;
  const Json h = build_payload(std::span(&hand, 1), "Hero", 0, s)["hands"][0];
  size_t steps = 0;
  size_t opponents = 0;
  for (const Json& step : h["snapshots"]) {
    for (const auto& [name, seat] : step["seats"].items())
      if (name != "Hero") {
        EXPECT_TRUE(seat["cards"].is_string()) << name;
        ++opponents;
      }
    ++steps;
  }
  EXPECT_EQ(steps, 18u);
  // Five opponents in each of the 18 entries. The total proves that the name filter left nobody
  // else out.
  EXPECT_EQ(opponents, 18u * 5u);
  const std::string log = h["snapshots"][17]["log_text"];
  EXPECT_NE(log.find("Vil shows [Q♦ Q♣] three of a kind, Queens"), std::string::npos);
}

// show_hero acts on the cards in the snapshots. combo_cards, which go with the hand's label in the
// selector, are left as they are.
TEST(ReplayPayload, HeroCardsOffKeepsTheSelectorCards) {
  const models::Hand hand = six_max();
  ReplayerSettings s;
  s.show_hero = false;
  const Json h = build_payload(std::span(&hand, 1), "Hero", 0, s)["hands"][0];
  EXPECT_EQ(h["combo_cards"], Json::parse(R"(["A♠", "K♠"])"));
  EXPECT_EQ(h["snapshots"][0]["seats"]["Hero"]["cards"], "back");
}

// The second argument decides whose view is built. Vil's cards now fill combo_cards and Vil sits
// at the bottom, while Hero counts as an opponent and is face down in entry 0 although show_known
// is on.
TEST(ReplayPayload, SubjectMayBeAnOpponent) {
  const models::Hand hand = six_max();
  const Json h = build_payload(std::span(&hand, 1), "Vil", 0, ReplayerSettings{})["hands"][0];
  EXPECT_EQ(h["combo_cards"], Json::parse(R"(["Q♦", "Q♣"])"));
  EXPECT_EQ((*seat_entry(h, "Hero"))["hole_cards"], Json::array());
  EXPECT_EQ(h["snapshots"][0]["seats"]["Hero"]["cards"], "back");
  EXPECT_NEAR((*seat_entry(h, "Vil"))["angle"].get<double>(), std::numbers::pi / 2, 1e-12);
}

TEST(ReplayPayload, NoButtonNoDealer) {
  models::Hand hand = six_max();
  // Positions are counted from the button, so without it the seat has no position and takes the
  // neutral colour, and no dealer is named.
  hand.button_seat.reset();
  const Json h = build_payload(std::span(&hand, 1), "Hero", 0, ReplayerSettings{})["hands"][0];
  EXPECT_TRUE(h["dealer"].is_null());
  EXPECT_TRUE((*seat_entry(h, "Hero"))["position"].is_null());
  EXPECT_EQ((*seat_entry(h, "Hero"))["pos_color"], "#8b949e");
}

// Who holds the dealer button: the player at "BTN" or "BTN/SB", else nobody.
struct DealerCase {
  std::string name;
  // A function rather than a finished hand, so the hand is built when the test runs and not while
  // the suite is being registered.
  std::function<models::Hand()> hand;
  Json dealer;  ///< the player's name, or null
};
void PrintTo(const DealerCase& c, std::ostream* os) { *os << c.name; }

class Dealer : public ::testing::TestWithParam<DealerCase> {};

TEST_P(Dealer, IsThePlayerOnTheButtonOrNobody) {
  const models::Hand hand = GetParam().hand();
  // P1 is the subject in these cases, so the dealers P4 and P2 show that the dealer does not
  // follow the subject.
  const Json h = build_payload(std::span(&hand, 1), "P1", 0, ReplayerSettings{})["hands"][0];
  EXPECT_EQ(h["dealer"], GetParam().dealer);
}

// The second argument of table is the button's seat. With seven players P1 does sit on the button,
// yet the dealer is null, because the dealer is found through the position names.
INSTANTIATE_TEST_SUITE_P(
    Tables, Dealer,
    ::testing::Values(
        DealerCase{"six_max_button_on_seat_4",
                   [] {
                     return HandBuilder().table({"P1", "P2", "P3", "P4", "P5", "P6"}, 4).build();
                   },
                   "P4"},
        DealerCase{"heads_up_button_is_the_small_blind",
                   [] {
                     return HandBuilder().table({"P1", "P2"}, 2).build();
                   },
                   "P2"},
        DealerCase{"button_seat_nobody_occupies",
                   [] {
                     return HandBuilder().table({"P1", "P2", "P3"}, 7).build();
                   },
                   nullptr},
        DealerCase{"no_button_seat",
                   [] {
                     return HandBuilder().table({"P1", "P2", "P3"}).button(std::nullopt).build();
                   },
                   nullptr},
        // Positions are named for tables of two to six only.
        DealerCase{
            "seven_players",
            [] {
              return HandBuilder().table({"P1", "P2", "P3", "P4", "P5", "P6", "P7"}, 1).build();
            },
            nullptr}),
    quillrake::test::CaseName{});

TEST(ReplayPayload, NoTimeNoBigBlind) {
  models::Hand hand = HandBuilder().no_big_blind().table({"Hero", "Vil"}).bet("Vil", 3).build();
  const Json h = build_payload(std::span(&hand, 1), "Hero", 0, ReplayerSettings{})["hands"][0];
  EXPECT_EQ(h["combo_label"], "Hand 1 of 1  ·  —");
  EXPECT_EQ(h["combo_cards"], Json::array());
  // Entry 1 is the table after the single bet. Without a big blind there is nothing to divide by,
  // so the text is the bare number and bb is 0.0, although the default settings ask for big
  // blinds.
  EXPECT_EQ(h["snapshots"][1]["bets"], Json::parse(R"({"Vil": {"text": "3.00", "bb": 0.0}})"));
}

TEST(ReplayPayload, TinyBetsAreLeftOut) {
  models::Hand hand =
      HandBuilder().table({"Hero", "Vil"}).bet("Vil", 1e-10).bet("Hero", 2e-9).build();
  const Json h = build_payload(std::span(&hand, 1), "Hero", 0, ReplayerSettings{})["hands"][0];
  // Entry 2 is the table after both bets. The cut-off lies between the two amounts: 1e-10 is
  // dropped and 2e-9 stays.
  EXPECT_EQ(h["snapshots"][2]["bets"].size(), 1u);
  EXPECT_TRUE(h["snapshots"][2]["bets"].contains("Hero"));
}

TEST(ReplayPayload, NativeUnitChangesEveryAmount) {
  models::Hand hand = six_max();
  hand.native_currency = "£";
  ReplayerSettings s;
  s.chips_in_bb = false;
  const Json h = build_payload(std::span(&hand, 1), "Hero", 0, s)["hands"][0];
  const std::string text = write_json(h, base::JSON_PAGE);
  // The space inside the searched text matters: the seat entries still hold "BB" as Hero's
  // position, which is no amount and must not match.
  EXPECT_EQ(text.find(" BB"), std::string::npos);
  // 100 dollars of stack are 73.94 pounds.
  EXPECT_EQ(h["snapshots"][0]["seats"]["Hero"]["stack_text"], "£73.94");
}

// Tests on this fixture write replayer settings to the store, while the ReplayPayload tests pass
// theirs in.
class StoredPayload : public test::DataHomeTest {};

TEST_F(StoredPayload, OneHandIsIndexZeroWithTheStoredSettings) {
  config::set_replayer_hide_names(true);
  config::set_preferred_seat("left");
  config::set_replayer_chips_in_bb(false);
  const models::Hand hand = six_max();
  const std::vector<models::Hand> list = {hand, hand, hand};
  // With an empty list the hand becomes a list of its own, so start_index is 0 although 2 is
  // passed. With the list of three below, the 2 is kept.
  const Json one = build_payload(hand, "Hero", {}, 2);
  EXPECT_EQ(one["start_index"], 0);
  EXPECT_EQ(one["hands"].size(), 1u);
  EXPECT_EQ(one["settings"]["hide_names"], true);
  EXPECT_EQ(one["settings"]["preferred_seat"], "left");
  EXPECT_EQ(one["settings"]["chips_in_bb"], false);
  EXPECT_EQ(one["hands"][0]["snapshots"][0]["pot_text"], "Pot: $0.00");
  // The stored seat "left" moves the subject from π/2 to π.
  EXPECT_NEAR((*seat_entry(one["hands"][0], "Hero"))["angle"].get<double>(), std::numbers::pi,
              1e-12);
  const Json many = build_payload(hand, "Hero", list, 2);
  EXPECT_EQ(many["start_index"], 2);
  EXPECT_EQ(many["hands"].size(), 3u);
  EXPECT_EQ(many["hands"][2]["combo_label"], "Hand 3 of 3  ·  2024-03-05 21:07");
}

// The whole payload takes its unit from the settings read at its start, so a unit changed in
// the store meanwhile cannot mix two units into one payload.
TEST_F(StoredPayload, EveryAmountUsesTheSettingsTheBuildStartedWith) {
  config::set_replayer_chips_in_bb(true);
  const models::Hand hand = six_max();
  ReplayerSettings native;
  native.chips_in_bb = false;
  // The store says big blinds and the argument says native, so an amount that took its unit from
  // the store would appear in this text with " BB".
  const std::string text =
      write_json(build_payload(std::span(&hand, 1), "Hero", 0, native), base::JSON_PAGE);
  EXPECT_EQ(text.find(" BB"), std::string::npos);
  EXPECT_NE(text.find("\"Pot: $0.00\""), std::string::npos);
  EXPECT_NE(text.find("Vil bets $3.00 (60% pot)"), std::string::npos);
  // fmt_bb alone still reads the store.
  EXPECT_EQ(fmt_bb(3.0, 2.0), "1.50 BB");
}

TEST(ReplayConstants, CardBackMatchesItsGoldenText) {
  const std::string svg = card_back_svg();
  EXPECT_EQ(svg,
            quillrake::test::read_file(quillrake::test::data_dir() / "replay" / "card_back.svg"));
  // Worked out apart from the golden text: 23 pairs of lines from x = -58 to 96.
  size_t lines = 0;
  for (size_t pos = svg.find("<line"); pos != std::string::npos; pos = svg.find("<line", pos + 1))
    ++lines;
  // From -58 to 96 in steps of 7 there are 154 / 7 + 1 = 23 starting points, and each has one
  // falling and one rising line: 46 in all.
  EXPECT_EQ(lines, 46u);
  EXPECT_NE(svg.find(R"(<line x1="-58" y1="0" x2="0" y2="58"/>)"), std::string::npos);
  EXPECT_NE(svg.find(R"(<line x1="96" y1="58" x2="154" y2="0"/>)"), std::string::npos);
  // 103 is the next step after 96, so its absence marks the end of the pattern.
  EXPECT_EQ(svg.find(R"(x1="103")"), std::string::npos);
  const std::string& uri = card_back_data_uri();
  const std::string prefix = "data:image/svg+xml;base64,";
  // The test has to stop here on a mismatch, because substr below throws when the text is shorter
  // than the prefix.
  ASSERT_EQ(uri.substr(0, prefix.size()), prefix);
  EXPECT_EQ(
      QByteArray::fromBase64(QByteArray::fromStdString(uri.substr(prefix.size()))).toStdString(),
      svg);
}

// Compared as text, so the order of suits and rows and the number format count too: 4.0 keeps its
// decimal, and the last row starts with 1e+18.
TEST(ReplayConstants, GradientsAndTiersAsJson) {
  EXPECT_EQ(write_json(card_gradient_json(), base::JSON_PAGE),
            R"({"♥": ["#ff6b6b", "#c62828"], "♦": ["#5b9dff", "#1a56c4"], )"
            R"("♣": ["#4fd17a", "#1f7a3f"], "♠": ["#7a8290", "#3a3f47"]})");
  EXPECT_EQ(write_json(chip_tiers_json(), base::JSON_PAGE),
            R"([[0.75, 1, "#e8e8ec"], [1.5, 1, "#3fae52"], [4.0, 2, "#2f6fd1"], )"
            R"([10.0, 3, "#2b2d31"], [25.0, 4, "#8a4fd1"], [1e+18, 5, "#d13f3f"]])");
}

}  // namespace
}  // namespace quillrake::core::replay
