#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json_writer.h"

/// What the leak engine takes (hero rows) and what it produces (cells, findings, the result), with
/// the stored JSON form of a result. Rates are percentages from 0 to 100 unless a field says
/// otherwise; gaps are percentage points.
namespace quillrake::core::coaching {

/// One hero decision of one family as the hand database delivers it.
struct HeroRow {
  std::string hand_id;
  std::string played_at;  ///< ISO text; empty sorts before every date
  std::string stakes;     ///< stakes label; empty when the hand has none
  /// The node's key in each dimension of the family (absent: the node is in no cell there).
  /// A short list rather than a map: rows number in the millions and families have 1-3 dims.
  std::vector<std::pair<std::string, std::optional<std::string>>> cells;
  bool hit = false;                   ///< the family's target holds for this decision
  double pot_bb = 0.0;                ///< pot before the decision, big blinds
  std::optional<double> facing_frac;  ///< bet faced over the pot it was made into
  std::optional<double> solver_rate;  ///< solver's share (0..1) of the measured action
  double profit_bb = 0.0;             ///< result of the whole hand, big blinds
  std::optional<std::string> board_class;

  /// The key in dimension `dim`, or null when the row has none there.
  const std::string* cell(std::string_view dim) const {
    for (const auto& [id, key] : cells) {
      if (same_text(id, dim)) return key ? &*key : nullptr;
    }
    return nullptr;
  }

  /// Equality of short texts without a library call: the engine asks it millions of times.
  static bool same_text(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }
};

/// One tested cell; the whole family is dimension "all" with key "all".
struct Cell {
  std::string dim;
  std::string key;
  long long n = 0;
  double hero_rate = 0.0;
  std::optional<double> pool_rate;  ///< standardised pool, or the solver's rate for vs "solver"
  std::optional<double> gap;
  std::optional<double> ci_half;  ///< 1.96 standard errors of the gap, points
  std::optional<double> p_value;
  bool significant = false;
  double share_of_excess = 0.0;  ///< 0..1, set only while a headline is chosen
  std::string vs = "pool";       ///< "pool" or "solver"

  bool operator==(const Cell&) const = default;
};

/// Example hands of a finding.
struct Evidence {
  std::vector<std::string> hand_ids;  ///< at most 25
  long long total_matching = 0;       ///< the finding's decisions in the leak direction
  std::vector<std::pair<std::string, long long>> boards;  ///< at most 4, most frequent first
  double result_bb = 0.0;  ///< summed profit of all matching decisions, 1 decimal

  bool operator==(const Evidence&) const = default;
};

/// One finding.
struct Leak {
  std::string leak_id;
  std::string family;
  std::string title;
  std::string what;
  std::string where;
  std::string direction;  ///< "high" or "low"
  long long level = 1;
  std::string level_name;
  std::string confidence;  ///< "High", "Medium" or "Low"
  long long sample = 0;
  double frequency_per_1000 = 0.0;
  double hero_rate = 0.0;
  double pool_rate = 0.0;
  double gap_pp = 0.0;
  double gap_low_pp = 0.0;
  std::optional<double> benchmark_rate;
  std::optional<std::string> benchmark_name;
  double priority = 0.0;
  std::string impact;
  std::string why_priority;
  std::string trend;
  bool hidden_by_average = false;
  double overall_rate = 0.0;
  std::optional<double> overall_pool_rate;
  // Fields from here on may be missing from a stored Leak.
  std::vector<Cell> other_cells;
  std::vector<std::string> tags;
  std::string study;
  std::optional<Evidence> evidence;
  std::string street;
  std::vector<std::string> hotspots;
  std::string caveat;
  std::string comparison = "pool";
  long long total_opportunities = 0;
  std::optional<double> pool_hero_rate;
  bool prescriptive = true;
  std::optional<double> mdf_rate;

  bool operator==(const Leak&) const = default;
};

/// Findings that share a theme tag.
struct Cluster {
  std::string tag;
  std::string title;
  std::vector<std::string> leak_ids;

  bool operator==(const Cluster&) const = default;
};

/// A difference from the pool that the solver does not back.
struct CloserToTheory {
  std::string family;
  std::string title;
  std::string where;
  long long sample = 0;
  double hero_rate = 0.0;
  double pool_rate = 0.0;
  double benchmark_rate = 0.0;
  std::string benchmark_name;

  bool operator==(const CloserToTheory&) const = default;
};

/// One run of the leak engine.
struct EngineResult {
  long long hands = 0;
  long long decisions = 0;  ///< hero rows of all families; a row in two families counts twice
  std::vector<Leak> opportunities;  ///< at most TOP_N
  std::vector<Leak> watching;
  std::vector<Cluster> clusters;
  long long tested_cells = 0;
  std::vector<std::string> notes;
  std::vector<CloserToTheory> closer_to_theory;

  bool operator==(const EngineResult&) const = default;
};

/// The stored object form: keys in field order, absent values as null.
base::Json result_to_dict(const EngineResult& result);
/// Rebuilds a result; throws base::ValueError, with no partial result, on a missing required key,
/// a key a record does not have, or a value of the wrong type.
EngineResult result_from_dict(const base::Json& map);

/// One Leak in the same object form (a Focus track stores a finding alone).
base::Json leak_to_dict(const Leak& leak);
/// Fields 25 to 36 may be missing; throws base::ValueError as `result_from_dict` does.
Leak leak_from_dict(const base::Json& map);

}  // namespace quillrake::core::coaching
