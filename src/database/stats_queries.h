#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/iso_datetime.h"
#include "core/coaching/position_leak_finder.h"
#include "database/hand_filter.h"
#include "database/poker_database.h"
#include "database/query_conditions.h"
#include "database/scope.h"
#include "database/sql_value.h"
#include "database/stats_formula.h"

// The queries built directly on the stats formula (stats_formula.h): one player's statistics, a
// group's pooled statistics, the per-position breakdowns of a player and of the pool, and the
// pool's postflop values beside one villain, with the process-wide cache of the pool's sums.
//
// Reusing the formula from another query module: turn a `Scope` into `detail::Conditions` with
// `scope_conditions`, add any further conditions (columns qualified with the alias `s`), then
// pass them to `detail::villain_stats_from_where`:
//
//   auto where = scope_conditions(Scope::of(hero).during(d_from, d_to));
//   where.add("s.position = ?", std::string("BTN"));
//   StatsQueryResult r = detail::villain_stats_from_where(db.conn, where);
namespace quillrake::database {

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

/// villain_stats_query and position_breakdown_query of the same scope and filter, from one pass
/// over the rows (or two reads of the summary where it answers): a table's totals row and its
/// positions. Under a filter, one player's table reads only the rows that pass, as the scope's
/// filter facts (filter_facts.h) name them, where those compare the filter exactly.
FormulaTable position_table_query(PokerDatabase& db, const Scope& scope,
                                  const std::optional<HandFilterSpec>& hand_filter = std::nullopt);

/// A breakdown as the leak finders take it: each position (in label order) with its values,
/// hand count and opportunity counts.
core::coaching::leak_finder::PositionBreakdown leak_breakdown(const PositionBreakdown& breakdown);

/// Each of the 37 postflop ids -> the percentage of the pool without the hero and without
/// `villain`, or none without an opportunity. `pool` is `Scope::pool_of(hero)` with the period,
/// stake, site and game type; its position is not used. The pool's sums are cached per database
/// and scope; only the villain's own sums are read on every call.
std::map<std::string, std::optional<double>> pool_postflop_values_query(PokerDatabase& db,
                                                                        const Scope& pool,
                                                                        const std::string& villain);
/// The same on `conn`, a connection of the caller's own to the database file `db_path` (the
/// database's db_path(), which keys the cache), so it can be read beside other queries.
std::map<std::string, std::optional<double>> pool_postflop_values_query(Connection& conn,
                                                                        const std::string& db_path,
                                                                        const Scope& pool,
                                                                        const std::string& villain);

/// The scope's stats rows: one per hand and player, so for `Scope::of(player)` that player's hands
/// in it. Without a game type cash and tournament rows count together.
long long stats_row_count(PokerDatabase& db, const Scope& scope);

namespace detail {
/// Filtered tables this thread has made from the rows the filter facts named, so far.
long long filter_facts_tables();
}  // namespace detail

/// Empties the process-wide cache of the pool's postflop sums (after imports that added cash
/// hands and after a full rebuild).
void clear_pool_postflop_cache();

}  // namespace quillrake::database
