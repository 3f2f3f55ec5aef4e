#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// The per-opponent summary behind the Population page and the pooled averages the villain panel
// compares one opponent with. The database's population query fills the counts.

namespace quillrake::core::analysis {

/// One opponent over the selected hands. Each count is a per-hand flag summed over the hands
/// (at most 1 per hand); `won_saw_flop` counts hands with both saw_flop and won_hand.
struct PopulationRow {
  PopulationRow() = default;
  explicit PopulationRow(std::string player_name) : name(std::move(player_name)) {}

  std::string name;
  long long hands = 0;
  long long vpip_pfr_opp = 0;
  long long vpip = 0;
  long long pfr = 0;
  long long three_bet_opp = 0;
  long long three_bet = 0;
  long long faced_3bet_opp = 0;
  long long folded_to_3bet = 0;
  long long reached_showdown = 0;
  long long saw_flop = 0;
  long long won_saw_flop = 0;
  /// Summed profit in US dollars.
  double total_profit = 0.0;

  // Percentages 0 to 100 rounded to two decimals; nullopt when the divisor is 0.
  std::optional<double> vpip_pct() const;  ///< vpip / vpip_pfr_opp
  std::optional<double> pfr_pct() const;   ///< pfr / vpip_pfr_opp
  std::optional<double> three_bet_pct() const;
  std::optional<double> fold_3bet_pct() const;  ///< folded_to_3bet / faced_3bet_opp
  std::optional<double> wwsf_pct() const;       ///< won_saw_flop / saw_flop
  std::optional<double> wtsd_pct() const;       ///< reached_showdown / saw_flop

  bool operator==(const PopulationRow&) const = default;
};

/// Pooled averages by stat id: "vpip", "pfr", "three_bet", "fold_3bet", "wwsf", "wtsd".
using PopulationAverages = std::map<std::string, std::optional<double>, std::less<>>;

/// Pooled averages over all rows: each summed made count over its summed divisor, in percent
/// rounded to one decimal, nullopt when the divisor sums to 0. A ratio of totals, so players
/// with more hands weigh more. The pooled VPIP and PFR divide by the summed hands (not by
/// vpip_pfr_opp, as a row's own percentages do). Always holds all six keys.
PopulationAverages compute_population_averages(const std::map<std::string, PopulationRow>& rows);

}  // namespace quillrake::core::analysis
