#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// Ranks the hero's deviations from the pool by (position, statistic), so a leak shows where it
/// lives rather than hiding in one overall average. The pool side is every other player in the
/// hero's own hands, per position, from the same query as the hero's side. Rates are percentages
/// from 0 to 100.
namespace quillrake::core::coaching::leak_finder {

/// One position of a breakdown query.
struct PositionStats {
  /// Stat id -> percent with 2 decimals; absent (or nullopt) when there was no opportunity.
  std::map<std::string, std::optional<double>, std::less<>> values;
  long long hands = 0;
  /// Stat id -> opportunities; a missing id counts as 0.
  std::map<std::string, long long, std::less<>> opportunities;

  /// The rate of `stat_id`, nullopt when absent.
  std::optional<double> rate(std::string_view stat_id) const;
  /// The opportunities of `stat_id`, 0 when absent.
  long long opportunities_of(std::string_view stat_id) const;
};

/// Position label -> stats, in the query's order ("BTN/SB" already counted under "SB").
using PositionBreakdown = std::vector<std::pair<std::string, PositionStats>>;

/// Fewest hero opportunities of a statistic at a position before it is judged.
inline constexpr long long MIN_SAMPLE = 20;

/// The statistics judged, in judging order.
inline constexpr std::array<std::string_view, 7> LEAK_STAT_IDS{
    "steal_att", "four_bet", "fold_4bet", "fold_to_steal", "flop_fold_cbet", "wtsd", "wsd"};

/// Display label of a judged stat id.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 7> STAT_LABELS{{
    {"steal_att", "Steal Attempt"},
    {"four_bet", "4-Bet"},
    {"fold_4bet", "Fold to 4-Bet"},
    {"fold_to_steal", "Fold to Steal"},
    {"flop_fold_cbet", "Fold to Flop C-Bet"},
    {"wtsd", "WTSD"},
    {"wsd", "W$SD"},
}};

/// The label of `stat_id`; an id without a label is its own label.
std::string stat_label(std::string_view stat_id);

/// A category of the Leaks by Position view and the stat ids it holds.
struct LeakCategory {
  std::string_view name;
  std::vector<std::string_view> stat_ids;
};

/// The category choice, in its shown order.
const std::vector<LeakCategory>& LEAK_CATEGORIES();

/// One judged (position, statistic).
struct LeakEntry {
  std::string position;
  std::string stat_id;
  std::string stat_label;
  double hero_rate = 0.0;        ///< percent
  double population_rate = 0.0;  ///< percent
  long long sample = 0;          ///< the hero's opportunities
  double score = 0.0;            ///< |deviation| x sample, 1 decimal

  /// Hero rate - population rate, points.
  double deviation() const { return hero_rate - population_rate; }
  bool operator==(const LeakEntry&) const = default;
};

/// The (position, statistic) whose deviation from the pool shrank most between two periods.
struct ImprovementEntry {
  std::string position;
  std::string stat_id;
  std::string stat_label;
  double current_rate = 0.0;
  double previous_rate = 0.0;
  double population_rate = 0.0;  ///< the pool's rate in the current period
  double improvement = 0.0;      ///< points, 2 decimals
  bool operator==(const ImprovementEntry&) const = default;
};

/// Every (position, statistic) the hero and the pool both have a rate for, with at least
/// `min_sample` hero opportunities (the pool's play no part), highest score first; equal scores
/// keep position-then-stat order. A position the pool lacks yields nothing.
std::vector<LeakEntry> find_leaks(const PositionBreakdown& hero_by_position,
                                  const PositionBreakdown& population_by_position,
                                  long long min_sample = MIN_SAMPLE);

/// The entry whose |hero - pool| shrank most from the previous period to the current one,
/// whichever side of the pool the hero was on; nullopt when nothing improved by more than 0.
/// The hero needs `min_sample` opportunities in both periods.
std::optional<ImprovementEntry> find_biggest_improvement(
    const PositionBreakdown& current_by_position, const PositionBreakdown& previous_by_position,
    const PositionBreakdown& current_population_by_position,
    const PositionBreakdown& previous_population_by_position, long long min_sample = MIN_SAMPLE);

/// The entries in their order, keeping at most `max_per_stat` per stat id.
std::vector<LeakEntry> diversify_leaks(const std::vector<LeakEntry>& entries, int max_per_stat = 2);

}  // namespace quillrake::core::coaching::leak_finder
