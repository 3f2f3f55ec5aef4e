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
#include "database/sql_value.h"

// Every statistic shown for a player, a group, a position or a time slice comes from one
// aggregate statement over the stats rows (`detail::villain_stats_from_where`; per position the
// same sums kept per bucket in one pass), so two pages can never disagree about a number.
//
// Reusing the formula from another query module: build the scope with `detail::hero_scope`
// (or `detail::pool_scope`), add any further conditions to the returned `detail::Conditions`
// (columns qualified with the alias `s`), then pass it to `detail::villain_stats_from_where`:
//
//   auto scope = detail::hero_scope(hero, d_from, d_to, stake, site, session_type);
//   scope.add("s.position = ?", std::string("BTN"));
//   StatsQueryResult r = detail::villain_stats_from_where(db.conn, scope);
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

/// One player's statistics (hero or villain). Dates include both days and apply only when both
/// are given; an empty text counts as absent; without a game type cash and tournament rows count
/// together.
StatsQueryResult villain_stats_query(
    PokerDatabase& db, const std::string& player_name,
    const std::optional<base::Date>& d_from = std::nullopt,
    const std::optional<base::Date>& d_to = std::nullopt,
    const std::optional<std::string>& stake = std::nullopt,
    const std::optional<std::string>& site = std::nullopt,
    const std::optional<std::string>& session_type = std::nullopt,
    const std::optional<HandFilterSpec>& hand_filter = std::nullopt);

/// Pooled over every row of every named player (a ratio of pooled counts). An empty list gives
/// empty maps and a count of 0 without touching the database.
StatsQueryResult villain_group_stats_query(
    PokerDatabase& db, const std::vector<std::string>& names,
    const std::optional<base::Date>& d_from = std::nullopt,
    const std::optional<base::Date>& d_to = std::nullopt,
    const std::optional<std::string>& stake = std::nullopt,
    const std::optional<std::string>& site = std::nullopt,
    const std::optional<std::string>& session_type = std::nullopt);

/// One player's statistics per position.
PositionBreakdown position_breakdown_query(
    PokerDatabase& db, const std::string& player_name,
    const std::optional<base::Date>& d_from = std::nullopt,
    const std::optional<base::Date>& d_to = std::nullopt,
    const std::optional<std::string>& stake = std::nullopt,
    const std::optional<std::string>& site = std::nullopt,
    const std::optional<std::string>& session_type = std::nullopt,
    const std::optional<HandFilterSpec>& hand_filter = std::nullopt);

/// The pool's (everyone but the hero) statistics per position.
PositionBreakdown population_by_position_query(
    PokerDatabase& db, const std::string& hero,
    const std::optional<base::Date>& d_from = std::nullopt,
    const std::optional<base::Date>& d_to = std::nullopt,
    const std::optional<std::string>& stake = std::nullopt,
    const std::optional<std::string>& site = std::nullopt,
    const std::optional<std::string>& session_type = std::nullopt);

/// Each of the 37 postflop ids -> the percentage of the pool without the hero and without
/// `villain`, or none without an opportunity. The pool's sums are cached per database and scope;
/// only the villain's own sums are read on every call.
std::map<std::string, std::optional<double>> pool_postflop_values_query(
    PokerDatabase& db, const std::string& hero, const std::string& villain,
    const std::optional<base::Date>& d_from = std::nullopt,
    const std::optional<base::Date>& d_to = std::nullopt,
    const std::optional<std::string>& stake = std::nullopt,
    const std::optional<std::string>& site = std::nullopt,
    const std::optional<std::string>& session_type = std::nullopt);

/// Empties the process-wide cache of the pool's postflop sums (after imports that added cash
/// hands and after a full rebuild).
void clear_pool_postflop_cache();

namespace detail {

/// The two bound texts of a period: the first day ("YYYY-MM-DD", compared with `>=`) and the day
/// after the last (compared with `<`).
std::pair<std::string, std::string> date_bounds(const base::Date& d_from, const base::Date& d_to);

/// The shared scope over `s`, each condition only when its argument is given, in this order:
/// player equal, the period (both dates needed), stake, site, game type.
Conditions hero_scope(const std::optional<std::string>& player_name,
                      const std::optional<base::Date>& d_from,
                      const std::optional<base::Date>& d_to,
                      const std::optional<std::string>& stake = std::nullopt,
                      const std::optional<std::string>& site = std::nullopt,
                      const std::optional<std::string>& session_type = std::nullopt);

/// The same scope with its player test turned round (`s.player_name <> ?`): everyone but `hero`.
Conditions pool_scope(const std::string& hero, const std::optional<base::Date>& d_from,
                      const std::optional<base::Date>& d_to,
                      const std::optional<std::string>& stake = std::nullopt,
                      const std::optional<std::string>& site = std::nullopt,
                      const std::optional<std::string>& session_type = std::nullopt);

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
