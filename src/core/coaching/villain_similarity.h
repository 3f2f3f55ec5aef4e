#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/analysis/population_rows.h"

/// Finds the opponents whose overall statistics are closest to one villain: a weighted mean of
/// absolute differences over six pool-table percentages, turned into a score from 0 to 100. A
/// plain distance over computed statistics, no learned model.
namespace quillrake::core::coaching::villain_similarity {

/// Which percentage of a PopulationRow a dimension reads.
using RowPercent = std::optional<double> (analysis::PopulationRow::*)() const;

struct Dimension {
  std::string_view id;
  RowPercent percent;
  double weight;
};

/// The compared percentages and their weights, in order.
inline constexpr std::array<Dimension, 6> DIMENSION_WEIGHTS{{
    {"vpip_pct", &analysis::PopulationRow::vpip_pct, 1.5},
    {"pfr_pct", &analysis::PopulationRow::pfr_pct, 1.5},
    {"three_bet_pct", &analysis::PopulationRow::three_bet_pct, 1.0},
    {"fold_3bet_pct", &analysis::PopulationRow::fold_3bet_pct, 0.75},
    {"wwsf_pct", &analysis::PopulationRow::wwsf_pct, 0.5},
    {"wtsd_pct", &analysis::PopulationRow::wtsd_pct, 0.5},
}};

/// The default of `min_hands`.
inline constexpr long long MIN_HANDS_FOR_SIMILARITY = 30;

struct SimilarPlayer {
  std::string name;
  double similarity = 0.0;  ///< 0 to 100, 1 decimal
  long long hands = 0;      ///< the candidate's hands in scope
  bool operator==(const SimilarPlayer&) const = default;
};

/// Player name -> row, in the query's order.
using PopulationRows = std::vector<std::pair<std::string, analysis::PopulationRow>>;

/// At most `limit` other players with at least `min_hands` hands, most similar first (ties keep
/// the rows' order). Only dimensions present on both sides are compared; a candidate sharing
/// none is left out. Empty when `target_name` has no row (the target needs no minimum).
std::vector<SimilarPlayer> find_similar_villains(std::string_view target_name,
                                                 const PopulationRows& all_rows, int limit = 5,
                                                 long long min_hands = MIN_HANDS_FOR_SIMILARITY);

/// The same over rows keyed by name in name order.
std::vector<SimilarPlayer> find_similar_villains(
    std::string_view target_name, const std::map<std::string, analysis::PopulationRow>& all_rows,
    int limit = 5, long long min_hands = MIN_HANDS_FOR_SIMILARITY);

}  // namespace quillrake::core::coaching::villain_similarity
