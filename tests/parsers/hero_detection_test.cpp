/*
 * These tests pin how the hero is picked from a set of parsed hands and how the other functions
 * then use that name. Detection counts seats by name, share and currency are counted over hands
 * that seat the hero, and alias folding rewrites hands in place. The inputs are tiny hands built
 * in memory, so no parser runs here.
 */
#include "core/parsers/hero_detection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillrake::core::parsers {
namespace {

// Seats are numbered from 1 in list order, which is the order that decides ties. The names come in
// by value, so moving them out leaves the caller's strings alone.
models::Hand seated(std::vector<std::string> names, const std::string& currency = "£") {
  models::Hand hand;
  hand.currency = currency;
  int seat = 1;
  for (auto& name : names) hand.players.push_back({std::move(name), seat++, 1.0, {}});
  return hand;
}

TEST(DetectHero, MostSeatedNameWinsAndTiesGoToTheNameMetFirst) {
  // "cat" and "ant" sit in 3 hands each; "cat" is met first (seat order of the first hand).
  const std::vector<models::Hand> tie = {seated({"bee", "cat", "ant"}), seated({"ant", "cat"}),
                                         seated({"ant", "cat"})};
  EXPECT_EQ(detect_hero(tie), "cat");
  const std::vector<models::Hand> clear = {seated({"bee", "cat"}), seated({"ant", "bee"})};
  EXPECT_EQ(detect_hero(clear), "bee");
  // A name listed twice in one hand counts twice.
  EXPECT_EQ(detect_hero({seated({"ant", "bee"}), seated({"bee", "cat", "cat"})}), "bee");
  // By hands alone this would be a 1 to 1 tie that "ant" wins as first met; the doubled seat makes
  // it 2 to 1 for "bee".
  EXPECT_EQ(detect_hero({seated({"ant"}), seated({"bee", "bee"})}), "bee");
  EXPECT_EQ(detect_hero({}), "Hero");
  EXPECT_EQ(detect_hero({models::Hand{}}), "Hero");
}

TEST(HeroShareAndCurrency, CountOnlyHandsThatSeatTheHero) {
  const std::vector<models::Hand> hands = {seated({"me", "x"}, "€"), seated({"x"}, "$"),
                                           seated({"me"}, "$"), seated({"me"}, "€")};
  EXPECT_DOUBLE_EQ(hero_hand_share(hands, "me"), 0.75);
  // Names are compared with case, so "Me" has no seat.
  EXPECT_DOUBLE_EQ(hero_hand_share(hands, "Me"), 0.0);
  // With no hands the share is 0, not a division by zero.
  EXPECT_DOUBLE_EQ(hero_hand_share({}, "me"), 0.0);
  EXPECT_EQ(dominant_currency(hands, "me"), "€");  // 2 against 1
  // One hand each, so the currency met first wins.
  EXPECT_EQ(dominant_currency({seated({"me"}, "$"), seated({"me"}, "£")}, "me"), "$");
  // All four hands would tie at two each with "€" first, so "$" here is the fallback for a name
  // without a seat.
  EXPECT_EQ(dominant_currency(hands, "nobody"), "$");
}

TEST(NormalizeHeroAliases, FoldsSeatsActionsAndWinningsIntoTheHero) {
  models::Hand hand = seated({"alt", "me", "x"});
  hand.players[0].hole_cards = {"A♠", "K♠"};
  hand.actions = {{"PREFLOP", "alt", "Bet", 1.0}, {"PREFLOP", "x", "Fold", std::nullopt}};
  hand.winnings.set("x", 1.0);
  hand.winnings.set("alt", 5.00);
  hand.invested.set("alt", 1.0);
  models::Hand with_own = hand;
  // This copy already has an amount under the hero's own name, so folding must add 5.0 to 2.0 and
  // not overwrite it.
  with_own.winnings.set("me", 2.0);

  std::vector<models::Hand> hands{hand, with_own};
  normalize_hero_aliases(hands, "me", {"alt", "me"});
  EXPECT_EQ(hands[0].players[0].name, "me");
  EXPECT_EQ(hands[0].players[0].hole_cards, (std::vector<std::string>{"A♠", "K♠"}));
  EXPECT_EQ(hands[0].actions[0].player, "me");
  EXPECT_EQ(hands[0].winnings.entries(),
            (std::vector<models::NameAmounts::Entry>{{"x", 1.0}, {"me", 5.0}}));
  EXPECT_EQ(hands[1].winnings.entries(),
            (std::vector<models::NameAmounts::Entry>{{"x", 1.0}, {"me", 7.0}}));
  // Only winnings are folded; the invested amounts keep the alias as their key.
  EXPECT_TRUE(hands[0].invested.contains("alt"));

  // No alias other than the hero itself: nothing changes.
  std::vector<models::Hand> untouched{hand};
  normalize_hero_aliases(untouched, "me", {"me"});
  EXPECT_EQ(untouched[0], hand);
}

// The rejected names cover a trailing letter, lower case, missing digits, extra spaces and a
// full-width digit, which does not count as a digit.
TEST(AnonPlaceholder, IsPlayerSpaceDigitsExactly) {
  for (const char* yes : {"Player 7", "Player 12345"}) EXPECT_TRUE(is_anon_placeholder(yes)) << yes;
  for (const char* no : {"Player 7a", "player 7", "Player", "Player ", "Player  7", " Player 7",
                         "Player 7 ", "Player ７"})
    EXPECT_FALSE(is_anon_placeholder(no)) << no;
}

}  // namespace
}  // namespace quillrake::core::parsers
