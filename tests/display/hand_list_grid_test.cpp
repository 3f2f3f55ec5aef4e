// The shown-hands grid rule of both hand lists: colours, tips, ids and the caveat.
#include "core/display/hand_list_grid.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "analysis/hand_builder.h"

namespace quillrake::core::display {
namespace {

// One blend to check: a cell seen count times in a grid whose fullest cell was seen max times, and
// the hex colour expected.
struct ColorCase {
  const char* name;
  int count;
  int max;
  const char* color;
};
// GoogleTest calls this to print the parameter, so a failing case shows its name instead of the
// raw bytes of the struct.
void PrintTo(const ColorCase& c, std::ostream* os) { *os << c.name; }

// Empty fixture that only carries the parameter; the suite below supplies the cases.
class SeenColor : public ::testing::TestWithParam<ColorCase> {};

// Worked out by hand: channel = base + (target - base) * (0.4 + 0.6 * count / max) from
// #21262d to #3fb950, an exact half going to the even neighbour.
TEST_P(SeenColor, BlendsTowardGreenWithHalvesToEven) {
  EXPECT_EQ(seen_color(GetParam().count, GetParam().max), GetParam().color);
}

INSTANTIATE_TEST_SUITE_P(Cases, SeenColor,
                         ::testing::Values(ColorCase{"highest_is_the_target", 5, 5, "#3fb950"},
                                           // t 0.6: 51, 126.2, 66
                                           ColorCase{"one_of_three", 1, 3, "#337e42"},
                                           // t 0.8: 57, 155.6, 73
                                           ColorCase{"two_of_three", 2, 3, "#399c49"},
                                           // t 0.85: 58.5 to 58 (even), 162.95, 74.75
                                           ColorCase{"red_half_goes_down_to_even", 3, 4, "#3aa34b"},
                                           // t 0.7: 54, 140.9, 69.5 to 70 (even)
                                           ColorCase{"blue_half_goes_up_to_even", 1, 2, "#368d46"}),
                         test::CaseName{});

TEST(RangeGridRule, CellsCaveatTipsAndNotations) {
  // The cards are picked to test the notation. h3 holds the lower card first and must join h1 in
  // AKs, "10" and "t" must both read as T, and the X of h6 is no rank.
  const std::vector<GridEntry> entries = {
      {"h1", {"A\u2660", "K\u2660"}}, {"h2", {"Q\u2665", "Q\u2666"}},
      {"h3", {"K\u2663", "A\u2663"}}, {"h4", {"10\u2665", "9\u2665"}},
      {"h5", {"t\u2666", "9\u2663"}}, {"h6", {"X\u2666", "9\u2663"}}};
  // The 6 and the 9 go straight into the caveat, so h6 is still part of the "6 of 9" although it
  // lands in no cell.
  const RangeGrid grid = range_grid(entries, 6, 9, false);
  ASSERT_EQ(grid.cells.size(), 169u);
  EXPECT_EQ(grid.caveat,
            "6 of 9 hand(s) here had visible cards \u2014 not this player's true range, just what "
            "we've actually seen. Click a cell to replay its hand(s).");
  // Finds a cell by its notation. A missing one records a failure and yields an empty cell, so the
  // checks after it still run.
  const auto cell = [&](const std::string& n) {
    for (const auto& c : grid.cells)
      if (c.n == n) return c;
    ADD_FAILURE() << n;
    return RangeGridCell{};
  };
  EXPECT_EQ(cell("AKs").ids, (std::vector<std::string>{"h1", "h3"}));
  // AKs holds two hands, the most in this grid, so it gets the full target colour.
  EXPECT_EQ(cell("AKs").bg, "#3fb950");
  EXPECT_EQ(cell("AKs").fg, "#05130a");
  EXPECT_TRUE(cell("AKs").bold);
  EXPECT_EQ(cell("QQ").ids, (std::vector<std::string>{"h2"}));
  // One hand against the maximum of two gives t = 0.4 + 0.6 * 0.5 = 0.7, the blend of one_of_two
  // in the colour cases.
  EXPECT_EQ(cell("QQ").bg, "#368d46");
  EXPECT_EQ(cell("T9s").ids, (std::vector<std::string>{"h4"}));
  EXPECT_EQ(cell("T9o").ids, (std::vector<std::string>{"h5"}));
  EXPECT_EQ(cell("T9o").tip, "T9o \u2014 seen 1x \u2014 click to replay hand");
  EXPECT_EQ(cell("72o").tip, "72o");
  EXPECT_FALSE(cell("72o").bold);
  int seen = 0;
  // Counts cells, not hands: AKs, QQ, T9s and T9o.
  for (const auto& c : grid.cells) seen += c.ids.empty() ? 0 : 1;
  EXPECT_EQ(seen, 4);  // the unknown rank counts nowhere
  EXPECT_EQ(grid.cells.front().n, "AA");
  // Cells run row by row, 13 to a row, so the pairs sit on the diagonal at every 14th index: AA at
  // 0, KK at 14, 22 at 168.
  EXPECT_EQ(grid.cells[14].n, "KK");
  EXPECT_EQ(grid.cells.back().n, "22");
  // True adds the sentence about hands from several positions, placed before the click hint.
  EXPECT_EQ(grid_caveat(1, 2, true),
            "1 of 2 hand(s) here had visible cards \u2014 not this player's true range, just what "
            "we've actually seen. Hands span every position, not just one \u2014 a range is "
            "normally position-specific. Click a cell to replay its hand(s).");
}

}  // namespace
}  // namespace quillrake::core::display
