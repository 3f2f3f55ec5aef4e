/*
 * Tests the reading and writing of the font measure file, the text widths summed from it and the
 * tables built into the program. A small sample gives figures that can be checked by hand for
 * parsing, width and JSON. The shipped tables are held to general rules instead, so a change of
 * font need not break the tests.
 */
#include "core/display/text_metrics.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/errors.h"

namespace quillrake::core::display {
namespace {

TEST(MetricCharacters, TheThreeHundredThirtyTwoOfTheTable) {
  const auto& chars = metric_characters();
  // U+0020 to U+007E fills indexes 0 to 94, U+00A0 to U+017F the next 224 up to 318, and 13
  // symbols make up the 332.
  ASSERT_EQ(chars.size(), 332u);
  EXPECT_EQ(chars.front(), U' ');
  EXPECT_EQ(chars[94], U'~');
  EXPECT_EQ(chars[95], U'\u00a0');
  EXPECT_EQ(chars[318], U'\u017f');
  EXPECT_EQ(chars.back(), U'\u2666');
  EXPECT_EQ(std::set<char32_t>(chars.begin(), chars.end()).size(), chars.size());
  for (char32_t c : {U'\u2026', U'\u20ac', U'\u2014', U'\u2660'})
    EXPECT_NE(std::find(chars.begin(), chars.end(), c), chars.end());
}

// A # line may lack a value; with key: value it can be looked up as provenance. L and J have
// kerning but no advance, which the parser accepts.
const char* const SAMPLE = R"(# header line without a value
# font file: Plex.woff2
# font sha256: ab12
advance U+0041 8
advance U+0056 8
advance U+0020 3
advance U+2026 10
kerning U+0041 U+0056 -1
kerning U+004C U+004A 1
)";

TEST(MetricsFile, ParsesWritesAndReadsBack) {
  const TextMetricsFile metrics = parse_metrics_file(SAMPLE);
  EXPECT_EQ(metrics.provenance_value("font file"), "Plex.woff2");
  EXPECT_EQ(metrics.provenance_value("font sha256"), "ab12");
  EXPECT_EQ(metrics.provenance_value("command"), "");
  EXPECT_EQ(metrics.advances.size(), 4u);
  EXPECT_EQ(metrics.advances.at(U'\u2026'), 10);
  EXPECT_EQ(metrics.kerning.at({U'A', U'V'}), -1);
  const TextMetricsFile again = parse_metrics_file(format_metrics_file(metrics));
  EXPECT_EQ(again.advances, metrics.advances);
  EXPECT_EQ(again.kerning, metrics.kerning);
  EXPECT_EQ(again.provenance, metrics.provenance);
  EXPECT_NE(format_metrics_file(metrics).find("kerning U+004C U+004A 1\n"), std::string::npos);
}

TEST(MetricsFile, RefusesLinesItDoesNotKnow) {
  for (const char* bad : {"advance U+0041\n", "advance U+41 8\n", "kerning U+0041 U+0056 x\n",
                          "width U+0041 8\n", "advance U+0041 8 9\n"}) {
    EXPECT_THROW(parse_metrics_file(bad), base::ValueError) << bad;
  }
}

// Kerning belongs to an ordered pair of neighbours: AV is 8 + 8 - 1 = 15, VA stays 16. An unknown
// character adds 0 but still parts its neighbours, so no kerning applies across it.
TEST(TextWidth, AdvancesPlusNeighbourKerning) {
  const TextMetricsFile metrics = parse_metrics_file(SAMPLE);
  EXPECT_EQ(text_width("AV", metrics), 15);
  EXPECT_EQ(text_width("VA", metrics), 16);
  EXPECT_EQ(text_width("A V", metrics), 19);
  EXPECT_EQ(text_width("A…", metrics), 18);
  EXPECT_EQ(text_width("", metrics), 0);
  // Characters outside the table count nothing here; the page measures them.
  EXPECT_EQ(text_width("AжV", metrics), 16);
}

// Keys come out in code point order, not file order.
TEST(MetricsJson, CharacterAndPairTexts) {
  const TextMetricsFile metrics = parse_metrics_file(SAMPLE);
  EXPECT_EQ(base::write_json(advances_json(metrics), base::JSON_PAGE),
            R"({" ": 3, "A": 8, "V": 8, "…": 10})");
  EXPECT_EQ(base::write_json(kerning_json(metrics), base::JSON_PAGE), R"({"AV": -1, "LJ": 1})");
}

// The shipped tables: whatever the font's figures, the rules the lists rely on hold.
TEST(ShippedTables, CoverEveryCharacterAndKeepTheRules) {
  const auto& chars = metric_characters();
  EXPECT_EQ(ADVANCES().size(), chars.size());
  for (char32_t c : chars) EXPECT_EQ(ADVANCES().count(c), 1u) << static_cast<unsigned>(c);
  EXPECT_EQ(ADVANCES().at(U'\u00ad'), 0);  // the soft hyphen takes no room
  // Equal digit widths let columns of numbers line up.
  for (char32_t d = U'1'; d <= U'9'; ++d) EXPECT_EQ(ADVANCES().at(d), ADVANCES().at(U'0'));
  EXPECT_GT(ADVANCES().at(U'm'), ADVANCES().at(U'i'));
  EXPECT_GT(ADVANCES().at(U'W'), ADVANCES().at(U'l'));
  EXPECT_FALSE(KERNING().empty());
  // Capitals over lower case close up ("To"): the font's kerning is in the table.
  EXPECT_LT(KERNING().at({U'T', U'o'}), 0);
  // A pair without a correction is left out of the table, so a stored zero is an error.
  for (const auto& [pair, correction] : KERNING()) {
    EXPECT_NE(correction, 0);
    EXPECT_EQ(ADVANCES().count(pair.first), 1u);
    EXPECT_EQ(ADVANCES().count(pair.second), 1u);
  }
  EXPECT_FALSE(text_metrics().provenance_value("font sha256").empty());
}

}  // namespace
}  // namespace quillrake::core::display
