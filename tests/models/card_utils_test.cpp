/*
 * Checks the two ways a card is turned into display text: from a suit-first code such as "H10",
 * and from a number from 1 to 52. Parameterized tables drive the code conversions and their exact
 * error messages, while the numeric tests compare single values, a list and both ends of the
 * range.
 */
#include "models/card_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/errors.h"

namespace quillrake::models {
namespace {

struct CardCase {
  std::string code;
  std::string expected;
};
// GoogleTest finds this by argument-dependent lookup and names the failing case by its card code.
void PrintTo(const CardCase& c, std::ostream* os) { *os << c.code; }

class HhCardToDisplay : public ::testing::TestWithParam<CardCase> {};

TEST_P(HhCardToDisplay, Converts) {
  EXPECT_EQ(hh_card_to_display(GetParam().code), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Codes, HhCardToDisplay,
                         ::testing::Values(CardCase{"H10", "T♥"}, CardCase{"S8", "8♠"},
                                           CardCase{"CT", "T♣"}, CardCase{"DA", "A♦"},
                                           CardCase{"C2", "2♣"}, CardCase{"SK", "K♠"}));

struct BadCardCase {
  std::string code;
  std::string message;
};
void PrintTo(const BadCardCase& c, std::ostream* os) { *os << c.code; }

class HhCardToDisplayFails : public ::testing::TestWithParam<BadCardCase> {};

TEST_P(HhCardToDisplayFails, WithItsMessage) {
  try {
    (void)hh_card_to_display(GetParam().code);
    FAIL() << "no error";
  } catch (const base::ValueError& e) {
    EXPECT_EQ(std::string(e.what()), GetParam().message);
  }
}

// The suit is judged first, so "X" reports its suit although it has no rank either, while "D"
// passes that check and fails on the missing rank. Letter case counts in both parts.
INSTANTIATE_TEST_SUITE_P(Codes, HhCardToDisplayFails,
                         ::testing::Values(BadCardCase{"s8", "Unknown suit in card: s8"},
                                           BadCardCase{"X", "Unknown suit in card: X"},
                                           BadCardCase{"S1", "Unknown rank in card: S1"},
                                           BadCardCase{"D", "Unknown rank in card: D"},
                                           BadCardCase{"H100", "Unknown rank in card: H100"},
                                           BadCardCase{"Ht", "Unknown rank in card: Ht"}));

TEST(HhCardToDisplay, EmptyCodeIsAbsent) { EXPECT_EQ(hh_card_to_display(""), std::nullopt); }

// One is subtracted before dividing by 13: 39 gives 38, quotient 2 (hearts) and remainder 12
// (ace). Likewise 14 gives 13, quotient 1 and remainder 0, the two of diamonds.
TEST(NumericCards, RankFromRemainderSuitFromQuotient) {
  EXPECT_EQ(numeric_card_to_display(1), "2♣");
  EXPECT_EQ(numeric_card_to_display(13), "A♣");
  EXPECT_EQ(numeric_card_to_display(14), "2♦");
  EXPECT_EQ(numeric_card_to_display(52), "A♠");
  const std::vector<int> codes = {39, 9};
  EXPECT_EQ(numeric_cards_to_display(codes), (std::vector<DisplayCard>{"A♥", "T♣"}));
  EXPECT_THROW((void)numeric_card_to_display(0), base::ValueError);
  EXPECT_THROW((void)numeric_card_to_display(53), base::ValueError);
}

}  // namespace
}  // namespace quillrake::models
