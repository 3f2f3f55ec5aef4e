/*
 * Covers the table rules shared by the models: position labels, who acts later after the flop, the
 * stakes text and the site names. Hands are built from seat numbers and a button, turned into a
 * map from player name to label, and compared whole. The position comparisons take such a map
 * directly, so they are tested without building a hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "models/positions.h"
#include "models/sites.h"
#include "models/stakes.h"

namespace quillrake::models {
namespace {

// Each player is named after the seat, "p8" for seat 8, so the expected maps can be read as seat
// to label.
Hand seated(const std::vector<int>& seats, std::optional<int> button) {
  Hand h;
  h.hand_id = "1";
  for (int s : seats) h.players.push_back({"p" + std::to_string(s), s, 1.0, {}});
  h.button_seat = button;
  return h;
}

TEST(AssignPositions, SeatOrderFromTheButtonSkipsGaps) {
  // Counting starts at seat 8 and wraps past the highest seat: 8, 10, 1, 3, 5, 6 receive BTN, SB,
  // BB, UTG, MP, CO in that order.
  const auto pos = assign_positions(seated({1, 3, 5, 6, 8, 10}, 8));
  const PositionMap expected = {{"p8", "BTN"}, {"p10", "SB"}, {"p1", "BB"},
                                {"p3", "UTG"}, {"p5", "MP"},  {"p6", "CO"}};
  EXPECT_EQ(pos, expected);
}

TEST(AssignPositions, UsesSeatOrderNotListOrder) {
  // Players listed out of seat order still get labels by seat.
  const auto pos = assign_positions(seated({5, 2, 9}, 5));
  const PositionMap expected = {{"p5", "BTN"}, {"p9", "SB"}, {"p2", "BB"}};
  EXPECT_EQ(pos, expected);
}

TEST(AssignPositions, HeadsUpButtonIsAlsoSmallBlind) {
  const PositionMap expected = {{"p7", "BTN/SB"}, {"p2", "BB"}};
  EXPECT_EQ(assign_positions(seated({2, 7}, 7)), expected);
}

TEST(AssignPositions, NoLabelsWhenTheTableCannotBeLabelled) {
  EXPECT_TRUE(assign_positions(seated({1, 2, 3}, 4)).empty()) << "empty button seat";
  EXPECT_TRUE(assign_positions(seated({1, 2, 3}, std::nullopt)).empty()) << "no button";
  EXPECT_TRUE(assign_positions(seated({1}, 1)).empty()) << "one player";
  // Six labelled seats are the limit; one more player leaves the whole map empty rather than
  // partly filled.
  EXPECT_TRUE(assign_positions(seated({1, 2, 3, 4, 5, 6, 7}, 1)).empty()) << "seven players";
}

TEST(AssignPositions, PlayersWithoutSeatAreNotCounted) {
  Hand h = seated({1, 2, 3}, 1);
  // This player has no seat, so the table counts as three-handed and the name does not appear in
  // the result.
  h.players.push_back({"ghost", std::nullopt, std::nullopt, {}});
  const PositionMap expected = {{"p1", "BTN"}, {"p2", "SB"}, {"p3", "BB"}};
  EXPECT_EQ(assign_positions(h), expected);
}

// The order after the flop differs from the order before it: heads-up, the button acts last, and
// three-handed the big blind acts after the small blind. A name without a label gives false.
TEST(HasPositionOn, FollowsPostflopRank) {
  const PositionMap hu = {{"a", "BTN/SB"}, {"b", "BB"}};
  EXPECT_TRUE(has_position_on(hu, "a", "b"));
  EXPECT_FALSE(has_position_on(hu, "b", "a"));
  const PositionMap three = {{"a", "BTN"}, {"b", "SB"}, {"c", "BB"}};
  EXPECT_TRUE(has_position_on(three, "c", "b"));
  EXPECT_FALSE(has_position_on(three, "a", "nobody"));
}

TEST(IsLastToAct, TrueFalseOrUnknown) {
  const PositionMap pos = {{"btn", "BTN"}, {"sb", "SB"}, {"bb", "BB"}, {"co", "CO"}};
  EXPECT_EQ(is_last_to_act(pos, "btn", std::vector<std::string>{"sb", "bb", "btn"}), true);
  // The asked player need not be in the list; the button still acts after the cutoff, so the
  // answer is false. Any name without a label, on either side, makes the answer unknown instead.
  EXPECT_EQ(is_last_to_act(pos, "co", std::vector<std::string>{"btn"}), false);
  EXPECT_EQ(is_last_to_act(pos, "co", std::vector<std::string>{"co"}), true);
  EXPECT_EQ(is_last_to_act(pos, "btn", std::vector<std::string>{"stranger"}), std::nullopt);
  EXPECT_EQ(is_last_to_act(pos, "stranger", std::vector<std::string>{"sb"}), std::nullopt);
}

TEST(StakesLabel, NativeValuesFirstTwoCorrectlyRoundedDecimals) {
  Hand h;
  h.currency = "$";
  h.small_blind = 0.02 * 1.3524;
  h.big_blind = 0.04 * 1.3524;
  h.native_currency = "£";
  h.native_small_blind = 0.02;
  h.native_big_blind = 0.04;
  // The converted blinds, 0.027048 and 0.054096, would print as $0.03/$0.05, so this result shows
  // that the native figures were chosen.
  EXPECT_EQ(stakes_label(h), "£0.02/£0.04");

  Hand plain;
  plain.currency = "₮";
  plain.small_blind = 0.1;
  plain.big_blind = 0.2;
  EXPECT_EQ(stakes_label(plain), "₮0.10/₮0.20");

  Hand none;
  EXPECT_EQ(stakes_label(none), "£0.00/£0.00");
  none.currency = "";
  none.native_currency = "";
  EXPECT_EQ(stakes_label(none), "£0.00/£0.00");

  Hand tie;  // 0.125 is exact in binary: the tie goes to the even neighbour.
  tie.currency = "€";
  tie.small_blind = 0.125;
  tie.big_blind = 2.675;  // just below 2.675 in binary
  EXPECT_EQ(stakes_label(tie), "€0.12/€2.67");
}

TEST(Sites, LabelsAndKeys) {
  EXPECT_EQ(site_label("grosvenor_xml"), "Grosvenor");
  EXPECT_EQ(site_label("winning_network"), "Winning Network");
  // A key without a label is returned as it stands.
  EXPECT_EQ(site_label("demo"), "demo");
  EXPECT_EQ(site_label(""), "");
  EXPECT_EQ(site_value("Winning Network"), "winning_network");
  EXPECT_EQ(site_value("winning_network"), "winning_network");
  // The round trip holds only while no two keys share a label, so a new site needs a label of its
  // own.
  for (const auto& [key, label] : SITE_LABELS) EXPECT_EQ(site_value(site_label(key)), key);
}

}  // namespace
}  // namespace quillrake::models
