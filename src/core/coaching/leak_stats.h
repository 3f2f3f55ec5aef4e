#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/coaching/leak_families.h"
#include "core/coaching/leak_records.h"

/// The statistics of the leak engine: a cell of hero decisions against the stake-weighted pool or
/// the solver, false-discovery control, split-half agreement, trend and the theory benchmarks.
/// Rates inside are fractions; every result handed on is in percent and points.
namespace quillrake::core::coaching {

/// Pool decisions of one cell per stakes label: (hits k, decisions n). The hero is never in it.
using PoolCounts = std::map<std::string, std::pair<long long, long long>, std::less<>>;

/// Hero decisions per stakes label, in order of first appearance (the order of summation).
using StakesMix = std::vector<std::pair<std::string, long long>>;

/// The pool's rate (0..1) re-weighted to the hero's stakes mix, with its variance; absent when the
/// hero has no decisions or fewer than MIN_POOL_COVERAGE of them lie at stakes where the pool has
/// at least MIN_POOL_N_PER_STAKE decisions. `pool` may be null (no pool data).
std::optional<std::pair<double, double>> standardised_pool(const StakesMix& hero_stakes,
                                                           const PoolCounts* pool);

/// Benjamini-Hochberg step-up at rate q: true, in input order, where the p-value survives.
std::vector<bool> benjamini_hochberg(const std::vector<double>& p_values, double q = FDR_Q);

/// Wilson score interval: rate and both ends in percent; all zero for n of 0 or less.
struct WilsonInterval {
  double rate = 0.0;
  double low = 0.0;
  double high = 0.0;
};
WilsonInterval wilson(long long k, long long n, double z = 1.96);

namespace detail {

/// Rows of one cell, pointing into the caller's row lists (which must outlive them).
using RowRefs = std::vector<const HeroRow*>;

/// n, hero rate (percent), comparison rate (percent), gap and 95% half-width (points), p-value.
struct CellStat {
  long long n = 0;
  double hero_rate = 0.0;
  std::optional<double> rate;
  std::optional<double> gap;
  std::optional<double> ci_half;
  std::optional<double> p_value;
};

using StatFn = std::function<std::optional<CellStat>(const RowRefs&)>;

/// Two-sided p-value of a standard normal z score.
double p_two_sided(double z);

/// Decisions, hits and the stakes mix of some rows, gathered in one pass.
struct Tally {
  long long n = 0;
  long long k = 0;
  StakesMix stakes;
  void add(const HeroRow& row);
};

/// Against the pool; absent for no rows; without comparison when the pool does not cover it.
std::optional<CellStat> cell_stats(const RowRefs& rows, const PoolCounts* pool);
/// The same from a tally of the rows.
std::optional<CellStat> cell_stats(const Tally& tally, const PoolCounts* pool);
/// Against the solver; absent for no rows or under 80% of them carrying a solver rate.
std::optional<CellStat> cell_vs_solver(const RowRefs& rows);

/// Both halves (by date) show a gap of at least CONSISTENCY_FLOOR_PP in the `sign` direction.
/// `stats` defaults to `cell_stats` against `pool`.
bool halves_agree(const RowRefs& rows, const PoolCounts* pool, int sign, const StatFn& stats = {});
/// "new", "improving", "worsening", "stable" or "not enough recent hands".
std::string trend_of(const RowRefs& rows, const PoolCounts* pool, int sign,
                     const StatFn& stats = {});

/// `halves_agree` and `trend_of` over rows already ordered by `by_date`.
bool halves_agree_ordered(const RowRefs& ordered, const PoolCounts* pool, int sign,
                          const StatFn& stats = {});
std::string trend_ordered(const RowRefs& ordered, const PoolCounts* pool, int sign,
                          const StatFn& stats = {});

/// Minimum Defense Frequency ceiling in percent for the bets faced, or absent.
std::optional<double> mdf_ceiling(const RowRefs& rows);

bool is_solver(const Family& family);
/// The rows with a solver rate; absent when none or fewer than 80% of all rows.
std::optional<RowRefs> solver_covered(const RowRefs& rows);
/// "agrees", "disagrees" or "none"; rates in percent.
std::string benchmark_verdict(const Family& family, double hero_rate, std::optional<double> bench,
                              std::string_view direction);
/// The covered rows split by every other dimension and kept where the solver gap is sharp.
std::vector<Cell> solver_cells(const Family& family, const Cell& headline, const RowRefs& covered,
                               int sign);

/// One cell's rows with their tally.
struct Group {
  std::string key;
  RowRefs rows;
  Tally tally;
};
/// Rows grouped by their key in `dim`, groups in order of first appearance; rows without a key
/// are in no group.
std::vector<Group> group_rows(const RowRefs& rows, std::string_view dim);
/// The rows ordered by `played_at` (ascending, or descending with `newest_first`); equal dates
/// keep their order and an empty date is the earliest.
RowRefs by_date(const RowRefs& rows, bool newest_first = false);
/// Refs to every row of a list, in order.
RowRefs refs_of(const std::vector<HeroRow>& rows);
/// A Cell from a statistic.
Cell make_cell(std::string dim, std::string key, const CellStat& stat, std::string vs);

}  // namespace detail

}  // namespace quillrake::core::coaching
