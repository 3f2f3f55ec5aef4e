#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/money.h"
#include "core/coaching/position_leak_finder.h"
#include "core/reports/report_texts.h"

// One calendar month of the hero's play against the month before: seven headline figures with
// their changes, the month's biggest leak against the pool and the statistic that moved closest
// to the pool, with every text the monthly report dialog draws from them.
namespace quillrake::core::reports {

/// How a headline figure is written.
enum class HeadlineSuffix {
  none,     ///< grouped with two decimals (the hand count too: "1,234.00")
  money,    ///< the currency symbol, signed, grouped, two decimals
  percent,  ///< one decimal and "%"
};

/// One row of the headline table.
struct HeadlineSpec {
  std::string_view key;
  std::string_view label;
  HeadlineSuffix suffix;
  /// Whether a rise is good news; absent for figures shown neutral (VPIP, PFR).
  std::optional<bool> higher_is_better;
};

/// The headline figures, in display order.
inline constexpr std::array<HeadlineSpec, 7> HEADLINE_STATS{{
    {"hands", "Hands", HeadlineSuffix::none, true},
    {"profit", "Profit", HeadlineSuffix::money, true},
    {"bb100", "BB/100", HeadlineSuffix::none, true},
    {"vpip", "VPIP", HeadlineSuffix::percent, std::nullopt},
    {"pfr", "PFR", HeadlineSuffix::percent, std::nullopt},
    {"wtsd", "WTSD", HeadlineSuffix::percent, true},
    {"wsd", "W$SD", HeadlineSuffix::percent, true},
}};

/// One headline figure of the month and of the month before.
struct HeadlineStat {
  std::string key;
  std::string label;
  std::optional<double> value;
  std::optional<double> previous_value;
  HeadlineSuffix suffix = HeadlineSuffix::none;
  std::optional<bool> higher_is_better;

  /// value - previous_value rounded to two decimals; absent when either is.
  std::optional<double> delta() const;
  bool operator==(const HeadlineStat&) const = default;
};

struct MonthlyReport {
  int year = 0;
  int month = 1;  ///< 1 to 12
  /// One entry per HEADLINE_STATS row, in its order.
  std::vector<HeadlineStat> headline;
  std::optional<coaching::leak_finder::LeakEntry> biggest_leak;
  std::optional<coaching::leak_finder::ImprovementEntry> biggest_improvement;
  /// The hero played cash hands in the month before.
  bool has_previous_month_data = false;
  bool operator==(const MonthlyReport&) const = default;
};

/// The values of the hero overview over the month's cash hands: "hands" and "profit" (0 when
/// none), "bb100" and the percentages (absent without hands or opportunities). A missing key is
/// absent.
using OverviewValues = std::map<std::string, std::optional<double>>;

/// The report of `year`-`month`. The overviews cover the hero's cash hands; the breakdowns (the
/// hero's and the pool's per position) every hand of the month of either game type. A first
/// tracked month passes no previous overview or empty previous breakdowns. The biggest leak is
/// the first `find_leaks` entry of the month; the biggest improvement is sought only when the
/// hero played cash hands in the month before and both previous breakdowns hold positions.
MonthlyReport build_monthly_report(
    int year, int month, const OverviewValues& current_overview,
    const std::optional<OverviewValues>& previous_overview,
    const coaching::leak_finder::PositionBreakdown& current_by_position,
    const coaching::leak_finder::PositionBreakdown& previous_by_position,
    const coaching::leak_finder::PositionBreakdown& current_pop_by_position,
    const coaching::leak_finder::PositionBreakdown& previous_pop_by_position);

// The texts of the drawing.

/// The month's English name, a blank and the year: "March 2024", in any locale.
std::string month_title(int year, int month);

/// False when the month's hand count is 0 or absent: the dialog then shows only no_hands_text.
bool has_hands(const MonthlyReport& report);

/// "No hands played in March 2024." (dim).
std::string no_hands_text(const MonthlyReport& report);

/// Shown (dim) under the headline when has_previous_month_data is false.
inline constexpr std::string_view NO_PREVIOUS_MONTH_TEXT =
    "No hands from the previous month to compare against yet.";

inline constexpr std::string_view LEAK_HEADING = "BIGGEST LEAK THIS MONTH";
inline constexpr std::string_view IMPROVEMENT_HEADING = "BIGGEST IMPROVEMENT THIS MONTH";

/// A headline figure as drawn: money "£+1,234.50" green at 0 or more and red below (absent read
/// as 0); a percentage "24.5%"; otherwise "1,234.00"; "—" for an absent percentage or plain
/// figure. All but money in `Tone::text`. Money is a stored US-dollar amount, shown in `money`.
ToneText headline_value_text(const HeadlineStat& stat, const base::ReportingCurrency& money);

/// A change against the month before: "—" (dim) when absent, "no change" (dim) at exactly 0,
/// else "▲ 1.25" or "▼ 1,234.00" (the size, grouped, two decimals), green when it goes the
/// better way, red when not, `Tone::text` when `higher_is_better` is absent.
ToneText delta_text(std::optional<double> delta, std::optional<bool> higher_is_better);

/// delta_text of the figure's own change and direction; a money figure's change in `money`.
ToneText headline_delta_text(const HeadlineStat& stat, const base::ReportingCurrency& money);

/// The leak frame's line, "Fold to Steal from BB: 72.4% vs 61.0% population average (152
/// hands)" in `Tone::text`, or its dim stand-in when the month has no leak entry.
ToneText leak_text(const MonthlyReport& report);

/// The improvement frame's line, "WTSD from CO: 34.0% → 29.5% (population average is 28.1%)" in
/// `Tone::text`, or one of its two dim stand-ins (nothing improved, or no month to compare).
ToneText improvement_text(const MonthlyReport& report);

}  // namespace quillrake::core::reports
