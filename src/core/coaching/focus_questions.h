#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/coaching/leak_families.h"
#include "core/coaching/leak_records.h"

/// The statistics behind Focus: the frozen question of a finding, the band its rate should reach,
/// how many new opportunities to wait for, and the verdicts at checkpoints and monitoring windows.
/// Inside the calculations a rate is a fraction; bands and every reported rate are percentages.
/// Pure functions over constants: safe on any thread.
namespace quillrake::core::coaching {

inline constexpr double TARGET_TOLERANCE_PP = 3.0;
inline constexpr double MIN_MEANINGFUL_PP = 3.0;
inline constexpr long long MIN_REQUIRED = 100;
inline constexpr long long MAX_REQUIRED = 600;
/// A before-snapshot smaller than this is judged at ALPHA_STRICT.
inline constexpr long long SMALL_BASELINE = 300;
inline constexpr double ALPHA = 0.05;
inline constexpr double ALPHA_STRICT = 0.01;
inline constexpr double POWER = 0.8;
/// How far beyond the band edge a monitoring window must be before it can fail, in points.
inline constexpr double EXIT_MARGIN_PP = 5.0;

/// What a Focus track counts: the hero's decisions on `street` satisfying scope, base and cell
/// conditions are opportunities, those also satisfying the target condition are hits. Frozen
/// when a finding is first stored; the engine's later definitions never rebuild it.
struct Question {
  std::string family;
  std::string dim;        ///< dimension id, "all" for the whole family
  std::string cell_key;   ///< "all" for the whole family
  std::string direction;  ///< "high" or "low"
  std::string street;
  std::string scope_sql;
  std::string base_sql;
  std::string cell_sql;
  std::string target_sql;
  std::string measure;

  /// First 8 lowercase hex digits of the SHA-1 over the JSON array of street, scope, base, cell
  /// and target conditions (one line, ", " between items, ASCII-escaped).
  std::string definition_hash() const;
  /// family ":" dim "=" cell_key ":" direction "@" definition_hash. Never holds a rate or rank,
  /// so it identifies the track for ever; changing a condition makes a new track.
  std::string key() const;

  friend bool operator==(const Question&, const Question&) = default;
};

/// The text as an SQL string literal, single quotes doubled.
std::string sql_literal(std::string_view value);

using DimsById = std::map<std::string, Dim, std::less<>>;

/// The question of `leak`, which must belong to `family`; `dims` holds that family's dimensions
/// by id. Throws base::ValueError when the leak id names a dimension missing from `dims`.
Question question_for(const Leak& leak, const Family& family, const DimsById& dims,
                      std::string_view scope_sql);

/// The band the measured rate should end up in, percent; an absent edge is no limit.
struct Target {
  std::string source;  ///< "solver", "pool"; "mdf" only on old tracks (no lower edge)
  double value = 0.0;
  std::optional<double> lo;
  std::optional<double> hi;

  /// Both edges belong to the band.
  bool contains(double rate) const;
  /// The edge a leak moves toward while being fixed: `hi` for "high", `lo` otherwise.
  std::optional<double> edge_toward(std::string_view direction) const;
  /// "37–43%", or "at most 62%" without a lower edge.
  std::string describe() const;

  friend bool operator==(const Target&, const Target&) = default;
};

/// The solver's rate ± 3 points when the leak's benchmark is "Solver", else the pool rate's,
/// clamped to 0..100.
Target target_for(const Leak& leak);

/// ALPHA_STRICT below SMALL_BASELINE opportunities, else ALPHA.
double alpha_for(long long baseline_n);

/// New opportunities before the first checkpoint (MIN_REQUIRED..MAX_REQUIRED), so that a real
/// move from the before-rate to the near edge of the band shows about POWER of the time.
/// Throws base::ValueError without a before opportunity or without the edge the direction asks
/// for.
long long required_opportunities(long long baseline_k, long long baseline_n, const Target& target,
                                 std::string_view direction);

/// Opportunities since the start at checkpoint number done + 1: required + done * step, with
/// step = max(1, required / 2).
long long next_checkpoint(long long required, long long done);
/// The checkpoint counts that do not exceed `count`.
std::vector<long long> checkpoint_thresholds(long long required, long long count);

/// One checkpoint's judgement of everything since the start against the before-snapshot.
struct Verdict {
  std::string kind;  ///< "on_target", "improving", "no_clear_improvement", "not_clear"
  long long k = 0;
  long long n = 0;
  double rate = 0.0;     ///< percent, 1 decimal
  double z = 0.0;        ///< 3 decimals
  double p_value = 0.0;  ///< one-sided, 5 decimals
  bool better = false;
  bool inside = false;

  std::string label() const;

  friend bool operator==(const Verdict&, const Verdict&) = default;
};

/// Needs baseline_n >= 1, n >= 1 and the edge the direction asks for.
Verdict evaluate_checkpoint(long long baseline_k, long long baseline_n, long long k, long long n,
                            const Target& target, std::string_view direction);

/// One monitoring window after resolution.
struct MonitorResult {
  bool failed = false;
  long long k = 0;
  long long n = 0;
  double rate = 0.0;  ///< percent, 1 decimal

  friend bool operator==(const MonitorResult&, const MonitorResult&) = default;
};

/// Fails when the window's rate is beyond the band edge by max(EXIT_MARGIN_PP, its own 95% noise)
/// and clearly worse than at resolution (always at the 0.05 level). resolved_k of resolved_n
/// are the hits and opportunities since the start at the resolving checkpoint.
MonitorResult evaluate_monitor(long long resolved_k, long long resolved_n, long long k, long long n,
                               const Target& target, std::string_view direction);

}  // namespace quillrake::core::coaching
