/*
 * Checks how two cards become a starting-hand label such as "AQo", how the 13 by 13 grid arranges
 * those labels, and how lists of card pairs are counted or grouped by them. The grid test feeds
 * cards back through the notation function, so the two must agree on rank order and on the suited
 * and offsuit halves. Invalid cards must raise ValueError, also when they sit inside a longer
 * list.
 */
#include "core/analysis/hand_notation.h"

#include <gtest/gtest.h>

#include <set>

#include "base/errors.h"

namespace quillrake::core::analysis {
namespace {

struct NotationCase {
  const char* card1;
  const char* card2;
  const char* expected;
};

void PrintTo(const NotationCase& c, std::ostream* os) {
  *os << c.card1 << " + " << c.card2 << " -> " << c.expected;
}

class HandNotationTest : public ::testing::TestWithParam<NotationCase> {};

TEST_P(HandNotationTest, EitherOrderGivesTheSameLabel) {
  const NotationCase& c = GetParam();
  EXPECT_EQ(hand_notation(c.card1, c.card2), c.expected);
  EXPECT_EQ(hand_notation(c.card2, c.card1), c.expected);
}

// The higher rank leads whatever the input order, and pairs carry no suit letter. A♥ with itself
// still gives "AA", so a duplicated card is not rejected here.
INSTANTIATE_TEST_SUITE_P(
    Cards, HandNotationTest,
    ::testing::Values(NotationCase{"Q♦", "A♠", "AQo"}, NotationCase{"9♣", "9♦", "99"},
                      NotationCase{"5♥", "4♥", "54s"}, NotationCase{"T♠", "J♠", "JTs"},
                      NotationCase{"2♣", "3♦", "32o"}, NotationCase{"A♥", "A♥", "AA"},
                      // a one-byte suit works as well as a symbol
                      NotationCase{"Kh", "Ah", "AKs"}));

// A valid rank alone is not enough: "A" has no suit and "AK♥" has an extra character, and both
// fail with the same message as a bad rank.
TEST(HandNotation, RefusesRanksOutsideTheThirteen) {
  for (const char* bad : {"10♥", "t♥", "1♥", "♥", "", "A", "AK♥", "X♠"}) {
    try {
      hand_notation(bad, "A♠");
      ADD_FAILURE() << "accepted " << bad;
    } catch (const base::ValueError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Unknown rank in card: ") + bad);
    }
    // With a valid first card, the exception has to come from checking the second one.
    EXPECT_THROW(hand_notation("A♠", bad), base::ValueError) << bad;
  }
}

TEST(GridRanks, RunFromTheAceDownAndIndexOnlyTheThirteen) {
  EXPECT_EQ(std::string(GRID_RANKS.begin(), GRID_RANKS.end()), "AKQJT98765432");
  EXPECT_EQ(grid_index('A'), 0);
  EXPECT_EQ(grid_index('T'), 4);
  EXPECT_EQ(grid_index('2'), 12);
  for (char bad : {'t', '1', 'a', 'X', '\0'}) EXPECT_EQ(grid_index(bad), -1) << bad;
}

TEST(GridLayout, HoldsEach169LabelOnceInItsCell) {
  const GridLayout& g = grid_layout();
  EXPECT_EQ(g[0][0], "AA");
  EXPECT_EQ(g[0][1], "AKs");
  EXPECT_EQ(g[1][0], "AKo");
  EXPECT_EQ(g[0][12], "A2s");
  EXPECT_EQ(g[12][0], "A2o");
  EXPECT_EQ(g[12][12], "22");
  EXPECT_EQ(g[4][5], "T9s");
  EXPECT_EQ(g[5][4], "T9o");

  // 13 pairs, 78 suited and 78 offsuit labels make 169, so a repeated label would leave the set
  // short.
  std::set<std::string> seen;
  const std::string suits[] = {"♣", "♦"};
  for (size_t i = 0; i < 13; ++i)
    for (size_t j = 0; j < 13; ++j) {
      seen.insert(g[i][j]);
      // the cell label is the notation of the cards it stands for
      const std::string r1(1, GRID_RANKS[i]);
      const std::string r2(1, GRID_RANKS[j]);
      // Above the diagonal both cards get clubs. Elsewhere the second gets a diamond, which also
      // keeps the diagonal's pairs made of two different cards.
      const bool suited = i < j;
      EXPECT_EQ(hand_notation(r1 + suits[0], r2 + suits[suited ? 0 : 1]), g[i][j]);
    }
  EXPECT_EQ(seen.size(), 169u);
}

TEST(TallyHands, CountsAndGroupsInOrderOfFirstAppearance) {
  const std::vector<CardPair> pairs{
      {"Q♠", "J♦"}, {"A♠", "A♥"}, {"J♣", "Q♥"}, {"Q♦", "J♠"}, {"7♥", "2♥"}};
  // The first, third and fourth pairs are all QJo despite their differing card order, so they
  // merge into one count of 3.
  const std::vector<std::pair<std::string, int>> expected{{"QJo", 3}, {"AA", 1}, {"72s", 1}};
  EXPECT_EQ(tally_hands(pairs), expected);
  EXPECT_TRUE(tally_hands({}).empty());

  const std::vector<std::pair<std::string, CardPair>> entries{
      {"h3", {"Q♠", "J♦"}}, {"h1", {"K♠", "K♦"}}, {"h9", {"J♣", "Q♥"}}, {"h2", {"Q♦", "J♠"}}};
  const auto groups = group_hand_ids_by_notation(entries);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].first, "QJo");
  // Ids keep their input order within a group; sorting them would put h2 first.
  EXPECT_EQ(groups[0].second, (std::vector<std::string>{"h3", "h9", "h2"}));
  EXPECT_EQ(groups[1].first, "KK");
  EXPECT_EQ(groups[1].second, (std::vector<std::string>{"h1"}));
}

TEST(TallyHands, ABadCardFailsTheWholeTally) {
  // The valid AKs pair ahead of the bad card yields no partial count.
  EXPECT_THROW(tally_hands({{"A♠", "K♠"}, {"10♠", "K♦"}}), base::ValueError);
}

}  // namespace
}  // namespace quillrake::core::analysis
