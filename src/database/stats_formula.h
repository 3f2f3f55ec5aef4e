#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "database/query_conditions.h"
#include "database/sql_value.h"
#include "database/sqlite.h"

// The stats formula: the sums a scope's stats rows give (the counting columns and ten extra
// sums, in one aggregate statement) and the statistics of Tables A to C built from them. Every
// statistic shown for a player, a group, a position or a time slice comes from here, so two
// pages can never disagree about a number. The statements always name the table
// `hand_player_stats s`.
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

/// One player's table by position: the formula over every row of the scope (rows without a
/// position too) and per position.
struct FormulaTable {
  StatsQueryResult all;
  PositionBreakdown by_position;
  bool operator==(const FormulaTable&) const = default;
};

namespace detail {

/// The counting columns the formula reads, in stats-row order.
const std::vector<std::string>& formula_columns();

/// The sums behind one result, in this layout: the ten EXTRA_SUMS, the row count, then the sum
/// of each of formula_columns().
std::size_t formula_width();
/// Tables A to C over sums in that layout.
StatsQueryResult formula_result(std::span<const double> sums);

/// The formula: one aggregate statement over `hand_player_stats s` restricted by `where_sql`
/// (conditions without the word WHERE; empty for every row), `params` bound in order.
StatsQueryResult villain_stats_from_where(Connection& conn, std::string_view where_sql,
                                          const std::vector<SqlValue>& params);
inline StatsQueryResult villain_stats_from_where(Connection& conn, const Conditions& scope) {
  return villain_stats_from_where(conn, scope.sql(), scope.params());
}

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

/// The formula once per position label of the rows in `scope`, in one statement (one pass over
/// the scope instead of one per position), the heads-up button counted as the small blind.
/// Rows without a position are in no bucket.
PositionBreakdown formula_breakdown(Connection& conn, const Conditions& scope);

/// The formula over every row of `scope` and per position, from one pass: the same numbers as
/// villain_stats_from_where and formula_breakdown over the same scope.
FormulaTable formula_table(Connection& conn, const Conditions& scope);

/// formula_table over the rows of `rowids` (ascending), read in `parts` slices side by side on
/// read-only connections of their own when the database is a file and `conn` holds no
/// transaction (so they see what it sees); else in one statement on `conn`. Every sum is kept
/// exact across the slices, so the table is the one statement's to the bit.
FormulaTable formula_table_of_rows(Connection& conn, std::span<const std::int64_t> rowids,
                                   unsigned parts);

/// 100 * made / opp to 2 decimals; none when opp is 0.
std::optional<double> pct(double made, double opp);
/// 100 * bet / (pot + bet) to 2 decimals: the largest share of folds that is ever correct
/// against the bets faced; none when pot + bet is 0.
std::optional<double> mdf_ceiling(double bet_sum, double pot_before_sum);

}  // namespace detail
}  // namespace quillrake::database
