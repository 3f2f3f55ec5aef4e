#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/analysis/stat_registry.h"

// The hero's headline numbers on the Overview page: which cards there are, in which order, and
// how each value is written and coloured. The values come from the hero overview query.

namespace quillrake::core::analysis {

/// How an Overview card writes its value.
namespace OverviewKind {
inline constexpr std::string_view INT = "int";
inline constexpr std::string_view MONEY = "money";
inline constexpr std::string_view SIGNED = "signed";
inline constexpr std::string_view PCT = "pct";
}  // namespace OverviewKind

/// One Overview card. The band (percent, both or neither) equals the registry's band of `key`.
struct OverviewStat {
  std::string_view label;
  std::string_view key;
  std::string_view kind;
  std::optional<int> lo;
  std::optional<int> hi;
};

/// The fifteen cards in display order.
extern const std::array<OverviewStat, 15> OVERVIEW_STATS;

/// Cards per row of the Overview grid.
inline constexpr int OVERVIEW_COLUMNS = 6;

/// Grid cell of card `index` (from 0): row index / 6, column index % 6.
struct OverviewCell {
  int row;
  int column;
  bool operator==(const OverviewCell&) const = default;
};
OverviewCell overview_card_cell(int index);

/// The card title: the label without a trailing " %" ("VPIP %" is "VPIP").
std::string overview_card_title(const OverviewStat& stat);

/// The line under the value: "Typical 22–26%" with a band, else empty.
std::string overview_band_text(const OverviewStat& stat);

/// The value text: "—" when absent; int grouped ("12,345"); money (a stored US-dollar amount) in
/// the reporting currency `currency`, signed, grouped, with two decimals ("£-1,234.50",
/// "$+3.00"); signed with two decimals and a sign; pct with two decimals and "%". Exact halves
/// round to even.
std::string overview_value_text(const OverviewStat& stat, std::optional<double> value,
                                std::string_view currency);

/// The value's tone: neutral when absent or int; money and signed green at 0 or more, red
/// below; pct by the band (neutral_light without one).
StatTone overview_value_tone(const OverviewStat& stat, std::optional<double> value);

/// Rakeback: the hero's rake (absent counts as 0) times `rakeback_pct` / 100; nullopt when the
/// setting is null.
std::optional<double> compute_rakeback(std::optional<double> rake,
                                       std::optional<double> rakeback_pct);

/// Profit (absent counts as 0) plus rakeback; nullopt when rakeback is absent.
std::optional<double> compute_profit_rakeback(std::optional<double> profit,
                                              std::optional<double> rakeback);

}  // namespace quillrake::core::analysis
