#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/coaching/action_mix.h"

/// Prices a player's preflop decisions in each heads-up matchup against the solver reference,
/// hand by hand: how often the player folded against how often the reference folds the very hands
/// the player held, turned into big blinds per 100 hands with the player's own results when
/// folding and when continuing. Unlike the pool-based matchup finder only the player's sample is
/// gated and opponent seats are never pooled.
namespace quillrake::core::coaching::gto_matchup_leak_finder {

/// One preflop matchup decision with both hole cards known.
struct GtoMatchupRow {
  std::string hand_id;
  std::string decision_type;        ///< "vs_open" or "facing_3bet_after_open"
  std::string hero_position;        ///< the row player's own seat ("BTN/SB" arrives as "SB")
  std::string opponent_position;    ///< the opener, or the 3-bettor when facing a 3-bet
  std::string action;               ///< "fold", "call" or "raise"
  double profit = 0.0;              ///< the player's net result of the whole hand, US dollars
  std::optional<double> big_blind;  ///< US dollars
  std::string hole_card1;
  std::string hole_card2;
};

/// The default of `min_sample`.
inline constexpr long long MIN_SAMPLE = 20;

/// One priced bucket.
struct GtoMatchupLeakEntry {
  std::string decision_type;
  std::string hero_position;
  std::string opponent_position;
  std::string label;
  long long n = 0;             ///< graded decisions
  long long fold_n = 0;        ///< graded folds with a big blind above 0
  long long continue_n = 0;    ///< graded calls and raises with a big blind above 0
  double hero_fold_pct = 0.0;  ///< 1 decimal
  double gto_fold_pct = 0.0;   ///< the reference's fold percentage over the same hands, 1 decimal
  double fold_bb100 = 0.0;     ///< mean result of the folds, bb/100, not rounded
  double continue_bb100 = 0.0;
  double impact_bb100 = 0.0;  ///< bb/100 of all the player's hands given away, 2 decimals, > 0
  /// Decisions against the reference's majority action, in row order.
  std::vector<std::string> leak_hand_ids;

  double deviation() const { return hero_fold_pct - gto_fold_pct; }
  /// Positive: continuing earned more than folding, so the player should continue more.
  double edge_bb100() const { return continue_bb100 - fold_bb100; }
  bool operator==(const GtoMatchupLeakEntry&) const = default;
};

/// The buckets (decision type, own seat, opponent seat) that give big blinds away against the
/// reference, largest impact first (ties keep the order buckets first appear). Rows the reference
/// does not answer, or whose cards make no hand label, are left out of their bucket entirely.
/// Empty when `hero_total_hands` is 0 or unknown.
std::vector<GtoMatchupLeakEntry> find_gto_matchup_leaks(const std::vector<GtoMatchupRow>& rows,
                                                        std::optional<long long> hero_total_hands,
                                                        long long min_sample = MIN_SAMPLE);

/// Hand label -> the player's observed shares in one bucket, labels in order of first row. A
/// label never held there is absent (no data, never a fold).
std::vector<std::pair<std::string, ActionMix>> actual_action_mix_grid(
    const std::vector<GtoMatchupRow>& rows, std::string_view decision_type,
    std::string_view hero_position, std::string_view opponent_position);

}  // namespace quillrake::core::coaching::gto_matchup_leak_finder
