#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/reports/report_texts.h"

// For each statistic on the Trend page: the hero's bb/100 in the check-in periods where the
// hero's own rate ran clearly above or below the hero's own average, beside the periods of
// normal play. A replay of the hero's history bucket by bucket, not a causal claim.
namespace quillrake::core::reports {

/// Percentage points a bucket's rate must lie above (below) the baseline to count as high (low).
inline constexpr double DEVIATION_POINTS = 5.0;
/// The fewest hands a bucket needs to take part at all.
inline constexpr long long MIN_BUCKET_HANDS = 30;

/// The buckets of one group.
struct BacktestGroup {
  long long hands = 0;
  /// bb/100 weighted by each bucket's hands over the group's buckets that have one, two
  /// decimals; absent when none has.
  std::optional<double> bb100;
  bool operator==(const BacktestGroup&) const = default;
};

struct DeviationBacktest {
  /// The hand-weighted rate over the taking-part buckets, percent, one decimal.
  double baseline_stat = 0.0;
  std::optional<BacktestGroup> high;
  std::optional<BacktestGroup> low;
  std::optional<BacktestGroup> normal;
  double deviation_points = DEVIATION_POINTS;
  long long min_bucket_hands = MIN_BUCKET_HANDS;
  bool operator==(const DeviationBacktest&) const = default;
};

/// Over parallel per-bucket lists (a trend series): a bucket takes part with a statistic value
/// and at least `min_bucket_hands` hands; each is high at `deviation_points` or more above the
/// unrounded baseline, low at as much below, normal otherwise. Absent with fewer than two taking
/// part. Lists of unequal length are read to the shortest.
std::optional<DeviationBacktest> backtest_stat_deviation(
    const std::vector<std::optional<double>>& stat_values,
    const std::vector<long long>& hand_counts,
    const std::vector<std::optional<double>>& bb100_values,
    double deviation_points = DEVIATION_POINTS, long long min_bucket_hands = MIN_BUCKET_HANDS);

/// The largest |group bb/100 - normal bb/100| x group hands over the high and low groups; 0
/// when the normal group or its bb/100 is missing, and a group without bb/100 adds nothing.
double backtest_impact(const DeviationBacktest& result);

/// One statistic worth a card.
struct BacktestCard {
  std::string stat_id;
  DeviationBacktest result;
  double impact = 0.0;
  bool operator==(const BacktestCard&) const = default;
};

/// The most cards the dialog shows.
inline constexpr std::size_t MAX_BACKTEST_CARDS = 4;

/// What the trend query is asked for: `stat_ids`, then "bb100" unless among them, each id once,
/// in order.
std::vector<std::string> backtest_query_ids(const std::vector<std::string>& stat_ids);

/// The cards for `stat_ids` (the Trend selection) from one trend query for backtest_query_ids:
/// `values` its series by id, `hand_counts` its hands per bucket. A statistic without a result,
/// or with neither a high nor a low group, is left out; the rest sort by impact, largest first,
/// equal impacts in selection order; at most `limit`.
///
/// Query with the game type "cash" whatever the filter bar's: bb/100 leaves tournament hands
/// out, so tournament hands in the counts would pass a 2-hand bb/100 through the 30-hand gate.
std::vector<BacktestCard> top_backtest_cards(
    const std::vector<std::string>& stat_ids,
    const std::map<std::string, std::vector<std::optional<double>>>& values,
    const std::vector<long long>& hand_counts, std::size_t limit = MAX_BACKTEST_CARDS);

// The texts of the dialog.

inline constexpr std::string_view BACKTEST_HEADING =
    "BB/100 DURING YOUR OWN HIGH/LOW PERIODS FOR EACH TREND STAT  ·  a replay of your own "
    "history, not a causal claim";

/// Shown (dim) when no statistic gets a card.
inline constexpr std::string_view NO_DEVIATION_TEXT =
    "No stat in your current Trend selection has a period that deviated meaningfully from your "
    "own average with enough hands to compare.";

/// The card's title: the registry label of `stat_id`, or the id itself for an unknown one.
std::string backtest_card_title(std::string_view stat_id);

/// One group's line of a card: `lead` (dim), " · ", `bb100` with " bb/100 ", then `hands` (dim).
struct BacktestLine {
  /// "VPIP above 25.6% avg", "Normal periods" or "VPIP below 25.6% avg".
  std::string lead;
  /// "+1.2" green at 0 or more, red below; "—" dim when the group has no bb/100.
  ToneText bb100;
  /// "(1,234 hands)".
  std::string hands;
  bool operator==(const BacktestLine&) const = default;
};

/// The lines of a card, high, normal, low, each only when its group exists.
std::vector<BacktestLine> backtest_lines(const BacktestCard& card);

}  // namespace quillrake::core::reports
