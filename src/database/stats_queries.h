#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/iso_datetime.h"
#include "database/hand_filter.h"
#include "database/poker_database.h"
#include "database/query_conditions.h"
#include "database/scope.h"
#include "database/sql_value.h"

// Every statistic shown for a player, a group, a position or a time slice comes from one
// aggregate statement over the stats rows (`detail::villain_stats_from_where`; per position the
// same sums kept per bucket in one pass), so two pages can never disagree about a number.
//
// Reusing the formula from another query module: turn a `Scope` into `detail::Conditions` with
// `scope_conditions`, add any further conditions (columns qualified with the alias `s`), then
// pass them to `detail::villain_stats_from_where`:
//
//   auto where = scope_conditions(Scope::of(hero).during(d_from, d_to));
//   where.add("s.position = ?", std::string("BTN"));
//   StatsQueryResult r = detail::villain_stats_from_where(db.conn, where);
//
// The statement always names the table `hand_player_stats s`.
namespace quillrake::database {

/// What the formula gives for one scope.
struct StatsQueryResult {
  /// Stat id -> value (percentages 0..100 and bb/100 to 2 decimals, bb per hand to 4), or none
  /// where the stat had no opportunity. Holds all 79 ids (the empty group aside).
  std::map<std::string, std::optional<double>> values;
  /// Rows in scope (for one player: hands played).
  long long hand_count = 0;
  /// Stat id -> the opportunities behind its value (0 when none), for the ids that have one.
  std::map<std::string, long long> opp_counts;
  bool operator==(const StatsQueryResult&) const = default;
};

/// Position label -> the formula over that position's rows. "BTN/SB" rows count under "SB";
/// rows without a position are in no bucket.
using PositionBreakdown = std::map<std::string, StatsQueryResult>;

/// The 37 postflop stat ids with their (made column, opportunity column).
struct PostflopStatColumns {
  std::string_view id;
  std::string_view made;
  std::string_view opp;
};
extern const std::array<PostflopStatColumns, 37> POSTFLOP_STAT_COLUMNS;

/// The statistics of the scope's rows: one player's (hero or villain) for `Scope::of`. Without a
/// game type cash and tournament rows count together.
StatsQueryResult villain_stats_query(
    PokerDatabase& db, const Scope& scope,
    const std::optional<HandFilterSpec>& hand_filter = std::nullopt);

/// Pooled over every row of every player of a `Scope::group_of` scope (a ratio of pooled counts).
/// An empty group gives empty maps and a count of 0 without touching the database.
StatsQueryResult villain_group_stats_query(PokerDatabase& db, const Scope& scope);

/// The statistics of the scope's rows per position; the scope's own position, if any, still
/// applies.
PositionBreakdown position_breakdown_query(
    PokerDatabase& db, const Scope& scope,
    const std::optional<HandFilterSpec>& hand_filter = std::nullopt);

/// The pool's statistics per position: `scope` is `Scope::pool_of(hero)` with the period, stake,
/// site and game type.
PositionBreakdown population_by_position_query(PokerDatabase& db, const Scope& scope);

/// Each of the 37 postflop ids -> the percentage of the pool without the hero and without
/// `villain`, or none without an opportunity. `pool` is `Scope::pool_of(hero)` with the period,
/// stake, site and game type; its position is not used. The pool's sums are cached per database
/// and scope; only the villain's own sums are read on every call.
std::map<std::string, std::optional<double>> pool_postflop_values_query(PokerDatabase& db,
                                                                        const Scope& pool,
                                                                        const std::string& villain);

/// Empties the process-wide cache of the pool's postflop sums (after imports that added cash
/// hands and after a full rebuild).
void clear_pool_postflop_cache();

namespace detail {

/// The formula: one aggregate statement over `hand_player_stats s` restricted by `where_sql`
/// (conditions without the word WHERE; empty for every row), `params` bound in order.
StatsQueryResult villain_stats_from_where(Connection& conn, std::string_view where_sql,
                                          const std::vector<SqlValue>& params);

/// The same statement prepared once for many scopes that differ only in their values (a
/// trend's slices): each `run` binds `params` in order and gives the formula over those rows.
class FormulaStatement {
 public:
  FormulaStatement(Connection& conn, std::string_view where_sql);
  StatsQueryResult run(const std::vector<SqlValue>& params);
  const std::string& where_sql() const { return where_sql_; }

 private:
  std::string where_sql_;
  Statement st_;
};
inline StatsQueryResult villain_stats_from_where(Connection& conn, const Conditions& scope) {
  return villain_stats_from_where(conn, scope.sql(), scope.params());
}

/// 100 * made / opp to 2 decimals; none when opp is 0.
std::optional<double> pct(double made, double opp);
/// 100 * bet / (pot + bet) to 2 decimals: the largest share of folds that is ever correct
/// against the bets faced; none when pot + bet is 0.
std::optional<double> mdf_ceiling(double bet_sum, double pot_before_sum);

}  // namespace detail
}  // namespace quillrake::database
