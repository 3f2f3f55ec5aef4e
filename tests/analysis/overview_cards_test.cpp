/*
 * Checks the table of overview cards and the functions that place, title, format and colour them.
 * Tests fetch a card by key through card() and hand it to the text and tone functions together
 * with an optional value, as those functions work from the card's kind and band. The percentage
 * bands are compared with the stat registry, so the two tables cannot drift apart unnoticed.
 * Rakeback amounts are computed first and then sent through the same formatting.
 */
#include "core/analysis/overview_cards.h"

#include <gtest/gtest.h>

#include <string>

#include "hand_builder.h"

namespace quillrake::core::analysis {
namespace {

// Returns a reference into OVERVIEW_STATS, found by a linear search. An unknown key throws, which
// GoogleTest reports as a failure of the test that asked for it.
const OverviewStat& card(std::string_view key) {
  for (const OverviewStat& s : OVERVIEW_STATS)
    if (s.key == key) return s;
  throw std::out_of_range(std::string(key));
}

TEST(OverviewCards, TableOrderKindsAndBandsMatchTheRegistry) {
  ASSERT_EQ(OVERVIEW_STATS.size(), 15u);
  EXPECT_EQ(OVERVIEW_STATS.front().key, "hands");
  EXPECT_EQ(OVERVIEW_STATS[3].label, "Profit & Rakeback");
  EXPECT_EQ(OVERVIEW_STATS.back().key, "wsd");
  for (const OverviewStat& s : OVERVIEW_STATS) {
    // Bands belong to percentage cards, so other kinds must have no lower bound and need no
    // registry entry.
    if (s.kind != OverviewKind::PCT) {
      EXPECT_FALSE(s.lo.has_value()) << s.key;
      continue;
    }
    const StatEntry* entry = STAT_REGISTRY_BY_ID.find(s.key);
    // The entry is dereferenced below, so a missing one has to end the test here; the key in the
    // message tells which card it was.
    ASSERT_NE(entry, nullptr) << s.key;
    EXPECT_EQ(entry->kind, StatKind::PCT) << s.key;
    // The bounds are compared as optionals, so a card without a band needs a registry entry
    // without one too.
    EXPECT_EQ(s.lo, entry->lo) << s.key;
    EXPECT_EQ(s.hi, entry->hi) << s.key;
  }
}

TEST(OverviewCards, GridOfSixColumns) {
  // The cell is row then column, counted from zero: index / 6 and index % 6. Index 14, the last of
  // the 15 cards, gives row 2, column 2.
  EXPECT_EQ(overview_card_cell(0), (OverviewCell{0, 0}));
  EXPECT_EQ(overview_card_cell(5), (OverviewCell{0, 5}));
  EXPECT_EQ(overview_card_cell(6), (OverviewCell{1, 0}));
  EXPECT_EQ(overview_card_cell(14), (OverviewCell{2, 2}));
}

TEST(OverviewCards, TitlesAndBandLines) {
  EXPECT_EQ(overview_card_title(card("vpip")), "VPIP");
  EXPECT_EQ(overview_card_title(card("fold_3bet")), "Fold 3-Bet");
  EXPECT_EQ(overview_card_title(card("profit_rakeback")), "Profit & Rakeback");
  EXPECT_EQ(overview_band_text(card("vpip")), "Typical 22–26%");
  EXPECT_EQ(overview_band_text(card("four_bet")), "");
  EXPECT_EQ(overview_band_text(card("hands")), "");
}

struct TextCase {
  std::string name;
  std::string_view key;
  std::optional<double> value;
  std::string text;
  StatTone tone;
  // Stands last with a default, so cases that show pounds can leave it out.
  std::string_view currency = "£";
};
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class OverviewValues : public ::testing::TestWithParam<TextCase> {};

TEST_P(OverviewValues, TextAndTone) {
  const TextCase& c = GetParam();
  EXPECT_EQ(overview_value_text(card(c.key), c.value, c.currency), c.text);
  EXPECT_EQ(overview_value_tone(card(c.key), c.value), c.tone);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OverviewValues,
    ::testing::Values(
        TextCase{"absent", "profit", std::nullopt, "—", StatTone::neutral},
        TextCase{"hands_grouped", "hands", 1234567.0, "1,234,567", StatTone::neutral},
        TextCase{"hands_small", "hands", 0.0, "0", StatTone::neutral},
        // Money is stored in dollars and shown in pounds at the import's rate.
        TextCase{"loss", "profit", -1234.5 * 1.3524, "£-1,234.50", StatTone::red},
        TextCase{"win", "profit", 1234567.891 * 1.3524, "£+1,234,567.89", StatTone::green},
        TextCase{"zero_profit", "profit", 0.0, "£+0.00", StatTone::green},
        TextCase{"tiny_loss", "profit", -0.004, "£-0.00", StatTone::red},
        TextCase{"dollars_unchanged", "profit", 1234.5, "$+1,234.50", StatTone::green, "$"},
        TextCase{"no_symbol_is_dollars", "profit", -2.5, "$-2.50", StatTone::red, ""},
        TextCase{"money_half_to_even", "profit", 0.125, "$+0.12", StatTone::green, "$"},
        TextCase{"signed", "bb100", 5.0, "+5.00", StatTone::green},
        TextCase{"signed_tiny_loss", "ev_bb100", -0.001, "-0.00", StatTone::red},
        TextCase{"signed_half_to_even", "bb100", -2.375, "-2.38", StatTone::red},
        TextCase{"pct_band", "vpip", 24.0, "24.00%", StatTone::green},
        TextCase{"pct_orange", "vpip", 27.5, "27.50%", StatTone::orange},
        TextCase{"pct_red", "vpip", 28.1, "28.10%", StatTone::red},
        TextCase{"pct_no_band", "four_bet", 2.0, "2.00%", StatTone::neutral_light}),
    test::CaseName{});

TEST(OverviewCards, RakebackFromTheSetting) {
  // Without a rakeback setting the amount is absent, not zero, and that absence carries over into
  // the sum with profit.
  EXPECT_EQ(compute_rakeback(10.0, std::nullopt), std::nullopt);
  EXPECT_EQ(compute_profit_rakeback(-50.0, std::nullopt), std::nullopt);

  // The setting is a percentage: 10.0 * 30 / 100 = 3.0.
  std::optional<double> rakeback = compute_rakeback(10.0, 30.0);
  ASSERT_TRUE(rakeback.has_value());
  EXPECT_DOUBLE_EQ(*rakeback, 3.0);
  EXPECT_EQ(overview_value_text(card("rakeback"), rakeback, "$"), "$+3.00");
  EXPECT_EQ(overview_value_text(card("rakeback"), rakeback, "£"), "£+2.22");  // 3 / 1.3524
  EXPECT_EQ(overview_value_tone(card("rakeback"), rakeback), StatTone::green);
  EXPECT_DOUBLE_EQ(*compute_profit_rakeback(-50.0, rakeback), -47.0);
  // A missing profit counts as zero once rakeback is known, so the sum is the rakeback alone.
  EXPECT_DOUBLE_EQ(*compute_profit_rakeback(std::nullopt, rakeback), 3.0);
  // With a setting but no amount to apply it to, the result is a present zero, unlike the absent
  // value above.
  EXPECT_EQ(compute_rakeback(std::nullopt, 30.0), 0.0);
}

}  // namespace
}  // namespace quillrake::core::analysis
