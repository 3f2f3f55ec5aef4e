/*
 * Checks the functions that sort bet sizes, flops, later board cards and held cards into named
 * classes, using tables of inputs with the label expected for each. Flops run as a parameterised
 * suite, one test per TextureCase, while the other tables are loops inside a single test. The
 * functions return optionals, and the tables also pin the inputs that have no answer, such as a
 * board with too few cards.
 */
#include "core/analysis/board_classifiers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hand_builder.h"

namespace quillrake::core::analysis {
namespace {

using Cards = std::vector<models::DisplayCard>;

// A boundary value belongs to the bucket above it: 0.29 is small but 0.3 is third, 0.41 is third
// but 0.42 is half, 1.149 is pot but 1.15 is over.
TEST(SizeBucket, EdgesAreInclusiveBelowExclusiveAbove) {
  const std::vector<std::pair<double, std::string>> cases = {
      {0.01, "small"},     {0.29, "small"}, {0.3, "third"}, {0.41, "third"}, {0.42, "half"},
      {0.6, "two_thirds"}, {0.85, "pot"},   {1.149, "pot"}, {1.15, "over"},  {5.0, "over"}};
  for (const auto& [frac, name] : cases) {
    // Must be an ASSERT, since the next line dereferences the optional.
    ASSERT_TRUE(size_bucket(frac).has_value()) << frac;
    EXPECT_EQ(*size_bucket(frac), name) << frac;
  }
  // Zero, negative and absent sizes have no bucket, rather than falling into "small".
  EXPECT_FALSE(size_bucket(0.0).has_value());
  EXPECT_FALSE(size_bucket(-0.5).has_value());
  EXPECT_FALSE(size_bucket(std::nullopt).has_value());
}

struct TextureCase {
  std::string name;
  Cards flop;
  // Filled by position in the rows below, so the order of FlopTexture's fields matters here.
  FlopTexture expected;  // high, suits, connect, class
};
// googletest finds this by name and prints the case's name on failure instead of its raw bytes.
void PrintTo(const TextureCase& c, std::ostream* os) { *os << c.name; }

class FlopTextures : public ::testing::TestWithParam<TextureCase> {};

TEST_P(FlopTextures, Classify) {
  const auto got = flop_texture(GetParam().flop);
  ASSERT_TRUE(got.has_value());
  const FlopTexture& e = GetParam().expected;
  EXPECT_EQ(got->high, e.high);
  EXPECT_EQ(got->suits, e.suits);
  EXPECT_EQ(got->connect, e.connect);
  EXPECT_EQ(got->board_class, e.board_class);
}

// The rows also fix which rule wins. Three spades with a pair of eights are "monotone" although
// connect says "paired", and 8-8-K is "paired" rather than K-high. The same "semi" leads to
// different classes by high card: 9-7-2 is low disconnected, Q-J-4 mid disconnected, K-Q-2 K-high
// wet. An ace also counts low, which makes A-3-2 connected.
INSTANTIATE_TEST_SUITE_P(
    Table, FlopTextures,
    ::testing::Values(
        TextureCase{"ace_low_wheel_cards_connected",
                    {"A♠", "3♦", "2♣"},
                    {"A", "rainbow", "connected", "A-high wet"}},
        TextureCase{"a26_is_dry", {"A♠", "2♦", "6♣"}, {"A", "rainbow", "dry", "A-high dry"}},
        TextureCase{"k72_dry", {"K♠", "7♦", "2♣"}, {"K", "rainbow", "dry", "K-high dry"}},
        TextureCase{"semi_low_is_disconnected",
                    {"9♠", "7♦", "2♣"},
                    {"low", "rainbow", "semi", "low disconnected"}},
        TextureCase{
            "qj4_mid_semi", {"Q♥", "J♥", "4♣"}, {"Q", "twotone", "semi", "mid disconnected"}},
        TextureCase{
            "jt2_high_jt", {"J♠", "T♦", "2♣"}, {"JT", "rainbow", "semi", "mid disconnected"}},
        TextureCase{"broadway", {"T♠", "J♦", "Q♣"}, {"Q", "rainbow", "connected", "broadway"}},
        TextureCase{"paired", {"8♠", "8♦", "K♣"}, {"K", "rainbow", "paired", "paired"}},
        TextureCase{"monotone_first", {"8♠", "8♠", "K♠"}, {"K", "mono", "paired", "monotone"}},
        TextureCase{
            "low_connected", {"5♠", "7♦", "8♣"}, {"low", "rainbow", "connected", "low connected"}},
        TextureCase{
            "mid_connected", {"Q♠", "9♦", "8♣"}, {"Q", "rainbow", "connected", "mid connected"}},
        TextureCase{"k_semi_is_wet", {"K♠", "Q♦", "2♣"}, {"K", "rainbow", "semi", "K-high wet"}}),
    test::CaseName{});

TEST(FlopTexture, NeedsThreeKnownCardsAndReadsOnlyThem) {
  EXPECT_FALSE(flop_texture(Cards{"A♠", "K♠"}).has_value());
  EXPECT_FALSE(flop_texture(Cards{"A♠", "K♠", "Xx"}).has_value());
  // The fourth and fifth cards would pair the king and the seven, yet the flop keeps its class.
  EXPECT_EQ(flop_texture(Cards{"K♠", "7♦", "2♣", "K♦", "7♥"})->board_class, "K-high dry");
}

TEST(NewCardClass, Table) {
  struct Case {
    Cards board;
    std::string street;
    std::optional<std::string> expected;
  };
  // The last card is judged against those before it, and the board's length must fit the street:
  // four cards for TURN, five for RIVER. On K♠ 7♠ 2♣ the 4♠ is a third spade and so a flush card;
  // on K-8-7 the 9 makes 7-8-9 and is a straight card. FLOP has no new card to judge, even with
  // five cards given.
  const std::vector<Case> cases = {
      {{"K♠", "7♦", "2♣", "7♥"}, "TURN", "pairs"},
      {{"K♠", "7♠", "2♣", "4♠"}, "TURN", "flush"},
      {{"K♠", "8♦", "7♣", "9♥"}, "TURN", "straight"},
      {{"9♠", "5♦", "2♣", "K♥"}, "TURN", "over"},
      {{"K♠", "7♠", "2♣", "4♠", "J♠"}, "RIVER", "brick"},  // a fourth spade is no flush card
      {{"K♠", "7♦", "2♣", "4♠", "4♦"}, "RIVER", "pairs"},
      {{"K♠", "7♦", "2♣"}, "TURN", std::nullopt},
      {{"K♠", "7♦", "2♣", "4♠"}, "RIVER", std::nullopt},
      {{"K♠", "7♦", "2♣", "4♠", "5♠"}, "FLOP", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(new_card_class(c.board, c.street), c.expected) << c.street << " " << c.board.back();
}

TEST(HandStrength, Table) {
  struct Case {
    Cards hole;
    Cards board;
    std::optional<std::string> expected;
  };
  // What the board holds by itself earns nothing: trips or a royal flush lying there leave the
  // hand "air". For straight draws, 9-8 on 7-6-2 can be completed by a five or a ten and is a
  // draw, while 9-5 on 8-6-2 needs exactly a seven and is not. The last two rows show that two
  // board cards or a single hole card give no answer.
  const std::vector<Case> cases = {
      {{"6♣", "6♦"}, {"J♠", "J♦", "4♥"}, "medium"},  // a pocket pair on a paired board
      {{"K♣", "J♦"}, {"8♠", "8♦", "8♥"}, "air"},     // trips on the board
      {{"A♥", "K♣"}, {"K♦", "K♠", "5♠"}, "strong"},
      {{"A♥", "5♣"}, {"K♦", "K♣", "5♠"}, "medium"},
      {{"A♠", "K♠"}, {"K♦", "7♣", "2♥"}, "top"},
      {{"Q♠", "Q♦"}, {"J♦", "7♣", "2♥"}, "top"},              // overpair
      {{"9♠", "8♠"}, {"K♠", "7♠", "2♥"}, "draw"},             // four spades
      {{"9♠", "8♠"}, {"K♠", "7♠", "2♥", "3♦", "J♣"}, "air"},  // no draws on the river
      {{"9♣", "8♦"}, {"7♠", "6♥", "2♣"}, "draw"},             // two windows
      {{"9♣", "5♦"}, {"8♠", "6♥", "2♣"}, "air"},              // one window
      {{"A♦", "K♣"}, {"5♠", "6♥", "7♣", "8♦"}, "air"},        // the four-straight is the board's
      {{"2♣", "3♦"}, {"A♠", "K♠", "Q♠", "J♠", "T♠"}, "air"},
      {{"A♥", "K♥"}, {"Q♥", "J♥", "T♥"}, "strong"},
      {{"A♥", "K♥"}, {"Q♥", "J♥"}, std::nullopt},
      {{"A♥"}, {"Q♥", "J♥", "2♣"}, std::nullopt},
  };
  // The failure message reads the first hole and board card, so a new row needs at least one of
  // each.
  for (const Case& c : cases)
    EXPECT_EQ(hand_strength(c.hole, c.board), c.expected) << c.hole[0] << " on " << c.board[0];
}

}  // namespace
}  // namespace quillrake::core::analysis
