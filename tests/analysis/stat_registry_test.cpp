/*
 * Checks the table that describes each statistic: its id, label, category, kind and, for some, a
 * normal range from lo to hi. The first tests pin the table's size, order and lookup by id. The
 * rest follow an entry into the helpers that use it: the midpoint of the range, the colour tone of
 * a value, and the texts shown for values and population averages. The kind decides the
 * formatting, while the range, where there is one, drives tone and average.
 */
#include "core/analysis/stat_registry.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>
#include <string>

#include "hand_builder.h"

namespace quillrake::core::analysis {
namespace {

TEST(StatRegistry, CountsByCategoryAndKind) {
  // The set drops repeats while the category and kind counters do not. Both counters sum to 66,
  // the same as the set's size, so no id can occur twice.
  std::set<std::string_view> ids;
  std::map<std::string_view, int> by_category;
  std::map<std::string_view, int> by_kind;
  int banded = 0;
  for (const StatEntry& e : STAT_REGISTRY) {
    ids.insert(e.id);
    ++by_category[e.category];
    ++by_kind[e.kind];
    // A range is all or nothing: one bound without the other would leave the midpoint and the tone
    // undefined.
    EXPECT_EQ(e.lo.has_value(), e.hi.has_value()) << e.id;
    if (e.lo) {
      ++banded;
      EXPECT_EQ(e.kind, StatKind::PCT) << e.id;
      EXPECT_LT(*e.lo, *e.hi) << e.id;
    }
  }
  EXPECT_EQ(ids.size(), 66u);
  EXPECT_EQ(by_category,
            (std::map<std::string_view, int>{
                {"Overall", 7}, {"Preflop", 16}, {"Flop", 13}, {"Turn", 15}, {"River", 15}}));
  EXPECT_EQ(by_kind, (std::map<std::string_view, int>{{"pct", 59}, {"plain", 5}, {"signed", 2}}));
  EXPECT_EQ(banded, 17);
}

TEST(StatRegistry, OrderAndLabelsOfStreetBlocks) {
  EXPECT_EQ(STAT_REGISTRY.front().id, "bb100");
  EXPECT_EQ(STAT_REGISTRY[7].id, "vpip");
  // Follows from the block sizes: 7 overall entries and 16 preflop ones put the first flop entry
  // at index 23.
  EXPECT_EQ(STAT_REGISTRY[23].id, "flop_cbet");
  EXPECT_EQ(STAT_REGISTRY[34].id, "flop_af");
  EXPECT_EQ(STAT_REGISTRY[34].label, "Flop AF");
  // Three street blocks of 13 starting at 23 end at index 61. The four entries after it lie
  // outside those blocks, so the Turn and River categories, with 15 entries each, are larger than
  // their blocks.
  EXPECT_EQ(STAT_REGISTRY[61].id, "river_afq");
  EXPECT_EQ(STAT_REGISTRY[61].label, "River AFq");
  EXPECT_EQ(STAT_REGISTRY.back().id, "river_fold_probe");
  // Street labels repeat; the category tells them apart.
  EXPECT_EQ(STAT_REGISTRY_BY_ID.at("turn_cbet").label, "Cbet");
  EXPECT_EQ(STAT_REGISTRY_BY_ID.at("river_cbet").label, "Cbet");
  EXPECT_EQ(STAT_REGISTRY_BY_ID.at("wsd").label, "W$SD");
  EXPECT_EQ(STAT_REGISTRY_BY_ID.at("turn_probe").category, "Turn");
  for (const StatEntry& e : STAT_REGISTRY)
    if (e.category == "River") {
      EXPECT_FALSE(e.lo.has_value()) << e.id;
    }
}

TEST(StatRegistry, LookUpById) {
  for (const StatEntry& e : STAT_REGISTRY) {
    // Compares addresses, so the index must point into the registry itself and not hold copies.
    // The loop variable has to stay a reference for this to work.
    EXPECT_EQ(STAT_REGISTRY_BY_ID.find(e.id), &e);
  }
  EXPECT_EQ(STAT_REGISTRY_BY_ID.find("nope"), nullptr);
  // Ids are case-sensitive. For an unknown id, find gives null where at throws.
  EXPECT_FALSE(STAT_REGISTRY_BY_ID.contains("VPIP"));
  EXPECT_THROW(STAT_REGISTRY_BY_ID.at("nope"), std::out_of_range);
}

TEST(StatRegistry, PopAvgIsTheBandMidpoint) {
  // The range 22 to 26 gives (22 + 26) / 2 = 24; an entry without a range has no midpoint.
  EXPECT_EQ(pop_avg(STAT_REGISTRY_BY_ID.at("vpip")), 24.0);
  EXPECT_EQ(pop_avg(STAT_REGISTRY_BY_ID.at("fold_to_steal")), 60.0);
  EXPECT_EQ(pop_avg(STAT_REGISTRY_BY_ID.at("turn_xr")), 8.0);
  EXPECT_EQ(pop_avg(STAT_REGISTRY_BY_ID.at("three_bet")), 9.0);
  EXPECT_EQ(pop_avg(STAT_REGISTRY_BY_ID.at("four_bet")), std::nullopt);
}

struct ToneCase {
  std::string name;
  std::string_view id;
  double value;
  StatTone expected;
};
void PrintTo(const ToneCase& c, std::ostream* os) { *os << c.name; }

class StatTones : public ::testing::TestWithParam<ToneCase> {};

TEST_P(StatTones, ByKindAndBand) {
  const ToneCase& c = GetParam();
  EXPECT_EQ(stat_value_tone(STAT_REGISTRY_BY_ID.at(c.id), c.value), c.expected);
}

// Both edges of a zone belong to the better colour: 26 is still green and 28 still orange, while
// 28.1 and 19.99 are red. Without a range a percentage gets a lighter neutral. Signed values go by
// sign, with zero counted as green, and plain ones stay neutral even when negative.
INSTANTIATE_TEST_SUITE_P(Cases, StatTones,
                         ::testing::Values(
                             // VPIP band 22 to 26, half width 2: orange from 20 to 28.
                             ToneCase{"vpip_low_edge", "vpip", 22.0, StatTone::green},
                             ToneCase{"vpip_high_edge", "vpip", 26.0, StatTone::green},
                             ToneCase{"vpip_orange", "vpip", 27.5, StatTone::orange},
                             ToneCase{"vpip_orange_edge", "vpip", 28.0, StatTone::orange},
                             ToneCase{"vpip_red", "vpip", 28.1, StatTone::red},
                             ToneCase{"vpip_orange_below", "vpip", 20.0, StatTone::orange},
                             ToneCase{"vpip_red_below", "vpip", 19.99, StatTone::red},
                             ToneCase{"river_cbet_no_band", "river_cbet", 99.0,
                                      StatTone::neutral_light},
                             ToneCase{"signed_zero", "bb100", 0.0, StatTone::green},
                             ToneCase{"signed_negative", "bb100", -0.01, StatTone::red},
                             ToneCase{"plain", "flop_af", -3.0, StatTone::neutral}),
                         test::CaseName{});

TEST(StatRegistry, ValueTextsByKind) {
  EXPECT_EQ(stat_value_text(StatKind::PCT, std::nullopt), "—");
  // Both inputs are exact in binary, so they are true ties at the third decimal, and they round to
  // the even digit: 24.125 down to 24.12, 24.375 up to 24.38.
  EXPECT_EQ(stat_value_text(StatKind::PCT, 24.125), "24.12%");
  EXPECT_EQ(stat_value_text(StatKind::PCT, 24.375), "24.38%");
  EXPECT_EQ(stat_value_text(StatKind::SIGNED, 0.0), "+0.00");
  EXPECT_EQ(stat_value_text(StatKind::SIGNED, -3.5), "-3.50");
  // The sign is taken from the value before rounding, so a tiny loss keeps its minus.
  EXPECT_EQ(stat_value_text(StatKind::SIGNED, -0.001), "-0.00");
  EXPECT_EQ(stat_value_text(StatKind::PLAIN, 2.0), "2.00");
  EXPECT_EQ(stat_value_tone(STAT_REGISTRY_BY_ID.at("vpip"), std::nullopt), StatTone::neutral);
}

TEST(StatRegistry, PopAvgLinePrefersThePooledValue) {
  const StatEntry& vpip = STAT_REGISTRY_BY_ID.at("vpip");
  EXPECT_EQ(pop_avg_text(vpip), "Pop avg: 24.0%");
  // The optional second argument replaces the midpoint and also supplies an average where there is
  // no range, as with four_bet. For bb100, which is signed and not a percentage, the line stays
  // empty even with a value given.
  EXPECT_EQ(pop_avg_text(vpip, 28.2), "Pop avg: 28.2%");
  EXPECT_EQ(pop_avg_text(STAT_REGISTRY_BY_ID.at("four_bet")), "");
  EXPECT_EQ(pop_avg_text(STAT_REGISTRY_BY_ID.at("four_bet"), 3.0), "Pop avg: 3.0%");
  EXPECT_EQ(pop_avg_text(STAT_REGISTRY_BY_ID.at("bb100"), 3.0), "");
}

}  // namespace
}  // namespace quillrake::core::analysis
