#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// The leak engine's vocabulary: its constants, the decision families with their dimensions and
/// the theme tags. The SQL texts here are spliced into the hand database's queries and frozen into
/// Focus questions (whose track keys end in a digest over them), so they must never be reformatted.
namespace quillrake::core::coaching {

inline constexpr int MIN_CELL_N = 100;
inline constexpr int MIN_FAMILY_N = 200;
inline constexpr int MIN_POOL_N_PER_STAKE = 30;
inline constexpr double MIN_POOL_COVERAGE = 0.7;
inline constexpr double EFFECT_FLOOR_PP = 5.0;
inline constexpr double LOWER_BOUND_FLOOR_PP = 2.0;
inline constexpr double FDR_Q = 0.01;
inline constexpr double CONSISTENCY_FLOOR_PP = 2.5;
inline constexpr double BENCHMARK_MARGIN_PP = 3.0;
inline constexpr double CONCENTRATION_SHARE = 0.5;
inline constexpr int TOP_N = 5;
inline constexpr double IMPACT_HIGH = 20.0;
inline constexpr double IMPACT_MEDIUM = 5.0;
/// Raising it makes every cached engine result stale.
inline constexpr int ENGINE_VERSION = 4;

/// One way of splitting a family into cells.
struct Dim {
  std::string id;            ///< unique within its family; part of leak ids
  std::string label;         ///< short readable name ("position", "flop")
  std::string sql;           ///< expression over decision-node columns giving the cell key, or NULL
  bool solver_only = false;  ///< cells compared with the solver only, never a headline
};

/// One recurring decision situation and the action measured in it.
struct Family {
  std::string id;
  std::string title;
  std::string street;  ///< "PREFLOP", "FLOP", "TURN" or "RIVER"
  std::string base;    ///< SQL condition selecting the family's nodes (besides the street)
  std::string target;  ///< SQL condition true when the node's action is the measured one
  std::string measure;
  std::string high_text;
  std::string low_text;
  std::vector<Dim> dims;
  std::optional<std::string> benchmark;      ///< "mdf", "solver_vs_open", "solver_vs_3bet"
  std::optional<std::string> solver_action;  ///< "fold" or "raise"
  std::vector<std::string> tags_high;
  std::vector<std::string> tags_low;
  std::string study_high;
  std::string study_low;
  std::string caveat;
  bool needs_benchmark = false;
};

/// The thirteen families in order of analysis. Built during static initialisation of this
/// library: read them from functions, not from other static initialisers.
extern const std::vector<Family> FAMILIES;
extern const std::map<std::string, Family, std::less<>> FAMILY_BY_ID;

/// Theme tag to cluster title, in table order.
extern const std::vector<std::pair<std::string, std::string>> CLUSTER_TITLES;

/// Evidence level (1 to 3) to its name.
extern const std::map<int, std::string> LEVEL_NAMES;

/// The cluster title of a tag, or the tag itself when it has none.
std::string cluster_title(std::string_view tag);

/// "High" from IMPACT_HIGH, "Medium" from IMPACT_MEDIUM, else "Low".
std::string impact_label(double priority);

namespace detail {
/// Shown with a finding that no theory benchmark judged.
extern const std::string NO_THEORY;
}  // namespace detail

}  // namespace quillrake::core::coaching
