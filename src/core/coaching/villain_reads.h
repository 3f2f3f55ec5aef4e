#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/coaching/action_mix.h"

/// Says what one opponent does differently and what the hero should do about it. Preflop, the
/// villain's action counts in each heads-up spot are set against the reference's frequencies
/// for the whole spot (each hand weighted by its combinations), so no cards are needed. Postflop
/// there is no reference, so fourteen statistics are set against the Pool and, for folding to a
/// bet, against the minimum-defence ceiling of the bets the villain faced. Preflop gaps are
/// fractions, postflop gaps percentage points, so each kind of read is ranked only among itself.
namespace quillrake::core::coaching::villain_reads {

inline constexpr long long MIN_DECISIONS = 30;  ///< fewest decisions of a preflop spot
inline constexpr double MIN_GAP = 0.05;         ///< smallest preflop gap, also for "also"
inline constexpr long long MIN_CHANCES = 30;    ///< fewest chances of a postflop statistic
inline constexpr double MIN_POST_GAP = 8.0;     ///< smallest postflop gap, points
/// Points above the minimum-defence ceiling at which a fold rate counts against it.
inline constexpr double MDF_MARGIN = 10.0;
/// Reference fold share from which a shown hand counts as one the reference folds.
inline constexpr double SOLVER_FOLDS = 0.9;
/// The order of actions in every mix and every tie-break.
inline constexpr std::array<std::string_view, 3> ACTIONS{"fold", "call", "raise"};

/// (decision type, the villain's seat, the opponent seat).
struct SpotKey {
  std::string decision_type;
  std::string position;
  std::string opponent_position;
  bool operator==(const SpotKey&) const = default;
};

/// The villain's action counts in one spot.
struct VillainSpotRow {
  std::string decision_type;      ///< "vs_open" or "facing_3bet_after_open"
  std::string position;           ///< the villain's own seat, as stored
  std::string opponent_position;  ///< the opener or the 3-bettor
  long long folds = 0;
  long long calls = 0;
  long long raises = 0;
};

/// Spot -> hand labels the villain continued with and showed, newest first.
using ShownContinues = std::vector<std::pair<SpotKey, std::vector<std::string>>>;

struct ShownHand {
  std::string hand;
  bool solver_folds = false;  ///< the reference folds it at least 90% of the time there
  bool operator==(const ShownHand&) const = default;
};

struct PreflopRead {
  std::string decision;
  std::string position;  ///< the villain's seat
  std::string opponent;  ///< the opener ("vs_open") or the 3-bettor
  long long n = 0;
  ActionMix them;    ///< the villain's shares
  ActionMix solver;  ///< the reference's spot frequencies
  std::string key;   ///< the action with the largest absolute difference
  double gap = 0.0;  ///< that difference, absolute, fraction
  std::string verdict;
  std::pair<std::string, std::string> advice;  ///< (bold part, may be empty; rest)
  std::string also;                            ///< the second difference as a sentence, or ""
  std::vector<ShownHand> shown;

  bool big() const { return gap >= 0.1; }
  /// The gap, trusting samples below 150 decisions less.
  double score() const;
};

struct PostflopRead {
  std::string stat_id;
  std::string street;  ///< "Flop", "Turn" or "River"
  std::string name;
  std::string kind;           ///< "act" or "fold"
  long long n = 0;            ///< the villain's chances
  double them = 0.0;          ///< percent
  double pool = 0.0;          ///< percent
  std::optional<double> mdf;  ///< minimum-defence fold ceiling, percent, "fold" statistics only
  double gap = 0.0;           ///< points
  bool high = false;          ///< the villain is above the benchmark
  std::string verdict;
  std::pair<std::string, std::string> advice;  ///< (bold part, rest)

  bool big() const { return gap >= 15.0; }
  double score() const;
};

/// One postflop statistic the reads compare.
struct PostflopStat {
  std::string_view stat_id;
  std::string_view street;
  std::string_view name;
  std::string_view kind;
  std::string_view villain_text;              ///< "{}" takes the villain's percentage
  std::optional<std::string_view> pool_text;  ///< "{}" takes the Pool's; none for "fold"
  std::string_view advice_high;
  std::string_view advice_low;
};

/// The fourteen statistics in reading order, with their texts and advice.
const std::vector<PostflopStat>& POSTFLOP();

/// Stat id -> percent (nullopt or absent without chances); for fold statistics also the ceiling
/// under the id followed by "_mdf".
using StatValues = std::map<std::string, std::optional<double>, std::less<>>;
/// Stat id -> chances.
using StatCounts = std::map<std::string, long long, std::less<>>;

/// The reference's mix over the whole spot, each hand weighted by its combinations (and, facing a
/// 3-bet, by how often `position` opens it); none when the reference answers no hand there.
/// Memoised for the life of the process; safe from any thread.
std::optional<ActionMix> gto_spot_frequencies(std::string_view decision, std::string_view position,
                                              std::string_view opponent);

/// A read for every spot with enough decisions, a reference and a gap of at least 0.05, best
/// score first (ties keep spot order). `shown` supplies each spot's shown hands.
std::vector<PreflopRead> preflop_reads(const std::vector<VillainSpotRow>& spots,
                                       const ShownContinues& shown = {});

/// One qualifying "vs_open" spot of the summary.
struct SummarySpot {
  VillainSpotRow row;
  long long n = 0;
  double fold = 0.0;   ///< the villain's fold share
  double raise = 0.0;  ///< the villain's raise share
  ActionMix solver;
};

/// The villain's overall shape facing opens.
struct PreflopSummary {
  std::vector<SummarySpot> spots;
  std::vector<SummarySpot> fold_more;  ///< spots folding 0.03 or more above the reference
  double three_bet = 0.0;              ///< decision-weighted mean raise share
  double solver_three_bet = 0.0;       ///< the same of the reference
  long long decisions = 0;
};

/// Over the "vs_open" spots with a reference and at least 30 decisions; none when none qualify.
std::optional<PreflopSummary> preflop_summary(const std::vector<VillainSpotRow>& spots);

/// A read for every statistic of POSTFLOP with 30 chances and a gap of at least 8 points from the
/// Pool (or, for a fold rate more than 10 points above its ceiling, from the ceiling), best score
/// first (ties keep POSTFLOP order).
std::vector<PostflopRead> postflop_reads(const StatValues& values, const StatCounts& opp_counts,
                                         const StatValues& pool);

namespace detail {

/// Preflop share text: a fraction as a whole percent, halves to even ("12%" for 0.125).
std::string pct(double fraction);
/// Postflop percent text: below 1 to one decimal without trailing zeros ("0.5%", "0%"), else
/// whole ("72%" for 72.5).
std::string pc(double percent);

/// The read of one spot against a given reference mix; none below 30 decisions or a 0.05 gap.
std::optional<PreflopRead> preflop_read_against(const VillainSpotRow& spot, const ActionMix& solver,
                                                const std::vector<std::string>& shown);

/// The summary with `solver_of` in place of the spot frequencies.
std::optional<PreflopSummary> preflop_summary_with(
    const std::vector<VillainSpotRow>& spots,
    const std::function<std::optional<ActionMix>(const VillainSpotRow&)>& solver_of);

/// Combinations of a hand label: 6 for a pair, 4 suited, 12 offsuit.
int combos(std::string_view label);

}  // namespace detail

}  // namespace quillrake::core::coaching::villain_reads
