#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// Ranks preflop matchups (hero seat, opponent seat, decision type) by what the hero's folding
/// against the pool's costs in big blinds per 100 of the hero's hands. The hands folded beyond
/// the pool's rate are credited at the hero's own result when continuing in that matchup, not at
/// an ideal best case, so the price is conservative. Fold percentages are 0 to 100.
namespace quillrake::core::coaching::matchup_leak_finder {

/// (decision type, hero seat, opponent seat).
struct MatchupKey {
  std::string decision_type;  ///< "vs_open" or "facing_3bet_after_open"
  std::string hero_position;
  std::string opponent_position;
  bool operator==(const MatchupKey&) const = default;
};

/// One action's count and the hero's result with it.
struct ActionResult {
  long long count = 0;
  std::optional<double> bb100;  ///< big blinds per 100; nullopt when unknown
  bool operator==(const ActionResult&) const = default;
};

/// Action ("fold", "call", "raise") -> result, in the query's order.
using MatchupActions = std::vector<std::pair<std::string, ActionResult>>;

/// Matchup -> actions, in the query's order ("BTN/SB" seats already read as "SB").
using MatchupBreakdown = std::vector<std::pair<MatchupKey, MatchupActions>>;

/// Fewest hero decisions in a matchup before it is priced.
inline constexpr long long MIN_SAMPLE = 20;

/// Opponent seats pooled before comparison; "SB" and "BB" stay as they are. The hand database
/// expands a group label back into these seats when it lists a matchup's hands.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 4>
    OPPONENT_POSITION_GROUPS{
        {{"UTG", "UTG/MP"}, {"MP", "UTG/MP"}, {"CO", "CO/BTN"}, {"BTN", "CO/BTN"}}};

/// The group of `seat`, or the seat itself when it has none.
std::string opponent_group(std::string_view seat);

/// "BB vs UTG/MP open", "CO open vs BTN 3-bet", or "{hero} vs {opp}" for any other type.
std::string matchup_label(std::string_view decision_type, std::string_view hero_position,
                          std::string_view opponent_position);

/// One priced matchup.
struct MatchupLeakEntry {
  std::string decision_type;
  std::string hero_position;
  std::string opponent_position;  ///< seat or group label
  std::string label;
  long long n = 0;  ///< the hero's folds and continues
  long long fold_n = 0;
  long long continue_n = 0;
  double hero_fold_pct = 0.0;        ///< 1 decimal
  double population_fold_pct = 0.0;  ///< 1 decimal
  double fold_bb100 = 0.0;           ///< the hero's bb/100 when folding
  double continue_bb100 = 0.0;       ///< the hero's bb/100 when calling or raising
  double impact_bb100 = 0.0;         ///< 2 decimals, always above 0

  double deviation() const { return hero_fold_pct - population_fold_pct; }
  /// Above 0: the hero should continue more; below 0: fold more.
  double edge_bb100() const { return continue_bb100 - fold_bb100; }
  bool operator==(const MatchupLeakEntry&) const = default;
};

/// The matchups where the hero folds more than the pool while continuing paid more, or less
/// while folding paid more, highest impact first (ties keep the hero's order). Opponent seats are
/// pooled into groups on both sides; a matchup the pool lacks, with fewer than `min_sample` hero
/// decisions, or with either hero bb/100 unknown, is not priced. Empty when `hero_total_hands`
/// (the hero's hands in the same scope) is 0 or unknown.
std::vector<MatchupLeakEntry> find_matchup_leaks(const MatchupBreakdown& hero_matchups,
                                                 const MatchupBreakdown& population_matchups,
                                                 std::optional<long long> hero_total_hands,
                                                 long long min_sample = MIN_SAMPLE);

}  // namespace quillrake::core::coaching::matchup_leak_finder
