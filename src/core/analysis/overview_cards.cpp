/*
 * Fixes the list of Overview cards and derives what a card shows from its entry and one raw value:
 * grid cell, title, band line, text and tone. Text and tone both branch on the card's kind, so a
 * new kind needs a branch in each. The two rakeback functions chain: an absent percentage makes
 * the first result absent, and handing that on makes the second absent too.
 */
#include "core/analysis/overview_cards.h"

#include "base/money.h"
#include "base/number_text.h"

namespace quillrake::core::analysis {

namespace {

constexpr OverviewStat card(std::string_view label, std::string_view key, std::string_view kind,
                            std::optional<int> lo = std::nullopt,
                            std::optional<int> hi = std::nullopt) {
  return OverviewStat{label, key, kind, lo, hi};
}

}  // namespace

// The grid places these by index: six per row gives two full rows and three cards in the third.
// With fewer than fifteen entries the array would still compile, and the rest would be blank
// cards.
const std::array<OverviewStat, 15> OVERVIEW_STATS = {{
    card("Hands", "hands", OverviewKind::INT),
    card("Profit", "profit", OverviewKind::MONEY),
    card("Rakeback", "rakeback", OverviewKind::MONEY),
    card("Profit & Rakeback", "profit_rakeback", OverviewKind::MONEY),
    card("BB/100", "bb100", OverviewKind::SIGNED),
    card("EV BB/100", "ev_bb100", OverviewKind::SIGNED),
    card("VPIP %", "vpip", OverviewKind::PCT, 22, 26),
    card("PFR %", "pfr", OverviewKind::PCT, 17, 21),
    card("3-Bet %", "three_bet", OverviewKind::PCT, 8, 10),
    card("Fold 3-Bet %", "fold_3bet", OverviewKind::PCT, 50, 60),
    card("4-Bet %", "four_bet", OverviewKind::PCT),
    card("Fold 4-Bet %", "fold_4bet", OverviewKind::PCT, 45, 55),
    card("WTSD %", "wtsd", OverviewKind::PCT, 26, 32),
    card("WWSF %", "wwsf", OverviewKind::PCT, 38, 46),
    card("W$SD %", "wsd", OverviewKind::PCT, 50, 56),
}};

OverviewCell overview_card_cell(int index) {
  // Index 8 ("3-Bet %") gives row 8 / 6 = 1 and column 8 % 6 = 2.
  return OverviewCell{index / OVERVIEW_COLUMNS, index % OVERVIEW_COLUMNS};
}

std::string overview_card_title(const OverviewStat& stat) {
  std::string_view title = stat.label;
  constexpr std::string_view suffix = " %";
  if (title.ends_with(suffix)) title.remove_suffix(suffix.size());
  return std::string(title);
}

std::string overview_band_text(const OverviewStat& stat) {
  if (!stat.lo || !stat.hi) return {};
  return "Typical " + std::to_string(*stat.lo) + "–" + std::to_string(*stat.hi) + "%";
}

std::string overview_value_text(const OverviewStat& stat, std::optional<double> value,
                                std::string_view currency) {
  // Tests for presence, not for zero, so a real 0 is still written as a number.
  if (!value) return "—";
  if (stat.kind == OverviewKind::INT) return base::grouped(*value, 0);
  if (stat.kind == OverviewKind::MONEY)
    return base::ReportingCurrency(currency).text(*value, {.with_plus = true});
  if (stat.kind == OverviewKind::SIGNED) return base::signed_fixed(*value, 2);
  // Reached by every kind not matched above, not by PCT alone.
  return base::fixed(*value, 2) + "%";
}

StatTone overview_value_tone(const OverviewStat& stat, std::optional<double> value) {
  if (!value || stat.kind == OverviewKind::INT) return StatTone::neutral;
  if (stat.kind == OverviewKind::PCT) return band_tone(stat.lo, stat.hi, *value);
  return *value >= 0 ? StatTone::green : StatTone::red;
}

std::optional<double> compute_rakeback(std::optional<double> rake,
                                       std::optional<double> rakeback_pct) {
  if (!rakeback_pct) return std::nullopt;
  // A rake of 250 at 30 percent gives 75; with a profit of -100 the combined card then shows -25.
  return rake.value_or(0.0) * *rakeback_pct / 100.0;
}

std::optional<double> compute_profit_rakeback(std::optional<double> profit,
                                              std::optional<double> rakeback) {
  if (!rakeback) return std::nullopt;
  return profit.value_or(0.0) + *rakeback;
}

}  // namespace quillrake::core::analysis
