#include "database/stats_queries.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <thread>
#include <tuple>

#include "database/filter_facts.h"
#include "database/stats_summary.h"
#include "database/summary_tables.h"

namespace quillrake::database {

using detail::Conditions;

const std::array<PostflopStatColumns, 37> POSTFLOP_STAT_COLUMNS = {{
#define QR_STREET(s)                                                                               \
  {s "_cbet", s "_cbet", s "_cbet_opp"},                                                           \
      {s "_fold_cbet", s "_folded_to_cbet", s "_faced_cbet_opp"}, {s "_xr", s "_xr", s "_xr_opp"}, \
      {s "_fold_xr", s "_folded_to_xr", s "_faced_xr_opp"}, {s "_donk", s "_donk", s "_donk_opp"}, \
      {s "_fold_donk", s "_folded_to_donk", s "_faced_donk_opp"},                                  \
      {s "_fold_bet", s "_folded_to_bet", s "_face_bet_opp"},                                      \
      {s "_fold_2bet", s "_folded_to_2bet", s "_face_2bet_opp"},                                   \
      {s "_fold_3bet_street", s "_folded_to_3bet", s "_face_3bet_opp"},                            \
      {s "_float", s "_float_bet", s "_float_opp"}, {                                              \
    s "_fold_float", s "_folded_to_float", s "_faced_float_opp"                                    \
  }
    QR_STREET("flop"),
    QR_STREET("turn"),
    QR_STREET("river"),
#undef QR_STREET
    {"turn_probe", "probe_turn", "probe_turn_opp"},
    {"turn_fold_probe", "folded_to_probe_turn", "faced_probe_turn_opp"},
    {"river_probe", "probe_river", "probe_river_opp"},
    {"river_fold_probe", "folded_to_probe_river", "faced_probe_river_opp"},
}};

namespace {

// --- pool postflop sums ---

using ColumnSums = std::map<std::string, long long>;
using PoolKey = std::tuple<std::string, std::string, std::vector<SqlValue>>;

struct PoolCache {
  std::mutex mutex;
  std::map<PoolKey, ColumnSums> sums;
  // Raised by every clear: a sum that started before a clear may have read the rows the clear
  // was for, so it is not stored.
  unsigned long long generation = 0;
};
PoolCache& pool_cache() {
  static PoolCache cache;
  return cache;
}

const std::vector<std::string>& postflop_columns() {
  static const std::vector<std::string> cols = [] {
    std::set<std::string> names;
    for (const auto& c : POSTFLOP_STAT_COLUMNS) {
      names.emplace(c.made);
      names.emplace(c.opp);
    }
    return std::vector<std::string>(names.begin(), names.end());
  }();
  return cols;
}

ColumnSums postflop_sums(Connection& conn, const Conditions& scope) {
  std::string sql = "SELECT ";
  const auto& cols = postflop_columns();
  for (std::size_t i = 0; i < cols.size(); ++i) {
    if (i) sql += ", ";
    sql += "SUM(s." + cols[i] + ")";
  }
  sql += " FROM hand_player_stats s" + scope.where();
  Statement st = conn.prepare(sql);
  scope.bind(st);
  ColumnSums out;
  st.step();
  for (std::size_t i = 0; i < cols.size(); ++i) {
    const int col = static_cast<int>(i);
    out[cols[i]] = st.is_null(col) ? 0 : st.column_int64(col);
  }
  return out;
}

// The postflop sums of an answerable scope, from the summary (each an exact integer there, so
// read as SUM's integer is).
ColumnSums postflop_sums(Connection& conn, const detail::SummaryQuery& query) {
  const std::vector<double> sums = detail::summary_sums(conn, query);
  ColumnSums out;
  for (const auto& c : postflop_columns()) out[c] = static_cast<long long>(summary_value(sums, c));
  return out;
}

// The postflop sums of `scope`: from the summary when it answers, else from the rows.
ColumnSums postflop_sums(Connection& conn, const Scope& scope) {
  if (const auto query = detail::summary_query(conn, scope)) return postflop_sums(conn, *query);
  return postflop_sums(conn, scope_conditions(scope));
}

thread_local long long facts_tables = 0;

// A hand filter that selects nothing leaves the scope as it is.
bool filter_free(const std::optional<HandFilterSpec>& hand_filter) {
  return !hand_filter || filter_sql(*hand_filter).text.empty();
}

StatsQueryResult result_of(const std::vector<double>& summary_sums) {
  return detail::formula_result(std::span(summary_sums).first(detail::formula_width()));
}

Conditions with_filter(Conditions scope, const std::optional<HandFilterSpec>& hand_filter) {
  if (hand_filter) {
    const SqlFragment fragment = filter_sql(*hand_filter);
    scope.add_fragment(fragment.text, fragment.params);
  }
  return scope;
}

// Passing rows from this many are read in slices side by side: below it, the slices' own
// connections cost more than they save.
constexpr std::size_t SLICED_FROM = 10000;
constexpr unsigned MAX_SLICES = 8;

// One player's table under a filter the filter facts compare exactly: the facts of the scope
// (kept across a panel's filter changes) name the rows that pass, and the formula reads those
// alone by rowid rather than every row of the scope and the filter's columns of each. None when
// the facts cannot compare the filter, or the plain path is asked for.
std::optional<FormulaTable> table_of_passing_rows(Connection& conn, const Scope& scope,
                                                  const HandFilterSpec& spec) {
  if (scope.who != Scope::Who::player || detail::plain_stats_only()) return std::nullopt;
  const Conditions where = scope_conditions(scope);
  std::shared_ptr<const FilterFacts> facts =
      cached_filter_facts(conn, scope.player, where.sql(), where.params());
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!facts->supports(spec)) return std::nullopt;
    const std::vector<std::int64_t> rowids = facts->evaluate(spec, FilterFacts::want_rowids).rowids;
    const unsigned slices = rowids.size() < SLICED_FROM
                                ? 1
                                : std::clamp(std::thread::hardware_concurrency(), 1u, MAX_SLICES);
    FormulaTable table = detail::formula_table_of_rows(conn, rowids, slices);
    // Another connection's commit since the facts were read leaves other facts in the cache:
    // those rowids may name other rows now, so the table is made again from the new facts.
    std::shared_ptr<const FilterFacts> now =
        cached_filter_facts(conn, scope.player, where.sql(), where.params());
    if (now == facts) {
      ++facts_tables;
      return table;
    }
    facts = std::move(now);
  }
  return std::nullopt;
}

}  // namespace

long long detail::filter_facts_tables() { return facts_tables; }

StatsQueryResult villain_stats_query(PokerDatabase& db, const Scope& scope,
                                     const std::optional<HandFilterSpec>& hand_filter) {
  if (filter_free(hand_filter))
    if (const auto query = detail::summary_query(db.conn, scope))
      return result_of(detail::summary_sums(db.conn, *query));
  return detail::villain_stats_from_where(db.conn,
                                          with_filter(scope_conditions(scope), hand_filter));
}

StatsQueryResult villain_group_stats_query(PokerDatabase& db, const Scope& scope) {
  if (scope.who == Scope::Who::group && scope.group.empty()) return {};
  return detail::villain_stats_from_where(db.conn, scope_conditions(scope));
}

PositionBreakdown position_breakdown_query(PokerDatabase& db, const Scope& scope,
                                           const std::optional<HandFilterSpec>& hand_filter) {
  if (filter_free(hand_filter))
    if (const auto query = detail::summary_query(db.conn, scope)) {
      PositionBreakdown out;
      for (const auto& [label, sums] : detail::summary_position_sums(db.conn, *query))
        out.emplace(label, result_of(sums));
      return out;
    }
  return detail::formula_breakdown(db.conn, with_filter(scope_conditions(scope), hand_filter));
}

PositionBreakdown population_by_position_query(PokerDatabase& db, const Scope& scope) {
  return position_breakdown_query(db, scope);
}

FormulaTable position_table_query(PokerDatabase& db, const Scope& scope,
                                  const std::optional<HandFilterSpec>& hand_filter) {
  if (filter_free(hand_filter))
    if (const auto query = detail::summary_query(db.conn, scope)) {
      FormulaTable out;
      out.all = result_of(detail::summary_sums(db.conn, *query));
      for (const auto& [label, sums] : detail::summary_position_sums(db.conn, *query))
        out.by_position.emplace(label, result_of(sums));
      return out;
    }
  if (!filter_free(hand_filter))
    if (auto table = table_of_passing_rows(db.conn, scope, *hand_filter)) return std::move(*table);
  return detail::formula_table(db.conn, with_filter(scope_conditions(scope), hand_filter));
}

core::coaching::leak_finder::PositionBreakdown leak_breakdown(const PositionBreakdown& breakdown) {
  core::coaching::leak_finder::PositionBreakdown out;
  out.reserve(breakdown.size());
  for (const auto& [label, result] : breakdown) {
    core::coaching::leak_finder::PositionStats stats;
    stats.values.insert(result.values.begin(), result.values.end());
    stats.hands = result.hand_count;
    stats.opportunities.insert(result.opp_counts.begin(), result.opp_counts.end());
    out.emplace_back(label, std::move(stats));
  }
  return out;
}

std::map<std::string, std::optional<double>> pool_postflop_values_query(
    PokerDatabase& db, const Scope& pool_scope, const std::string& villain) {
  return pool_postflop_values_query(db.conn, db.db_path(), pool_scope, villain);
}

std::map<std::string, std::optional<double>> pool_postflop_values_query(
    Connection& conn, const std::string& db_path, const Scope& pool_scope,
    const std::string& villain) {
  const Conditions pool = scope_conditions(pool_scope.at_position(std::nullopt));
  PoolKey key{db_path, pool.sql(), pool.params()};
  ColumnSums pool_sums;
  {
    PoolCache& cache = pool_cache();
    std::unique_lock lock(cache.mutex);
    auto it = cache.sums.find(key);
    if (it != cache.sums.end()) {
      pool_sums = it->second;
    } else {
      // Sum outside the cache's lock: a slow pool sum must not hold up a clear on the UI thread.
      const unsigned long long started = cache.generation;
      lock.unlock();
      pool_sums = postflop_sums(conn, pool_scope.at_position(std::nullopt));
      lock.lock();
      if (cache.generation == started) cache.sums.emplace(std::move(key), pool_sums);
    }
  }
  // The hero is not in the pool, so there is nothing of theirs to take out again.
  ColumnSums own;
  if (pool_scope.who != Scope::Who::pool || villain != pool_scope.player) {
    Scope own_scope = pool_scope.at_position(std::nullopt);
    own_scope.who = Scope::Who::player;
    own_scope.player = villain;
    own = postflop_sums(conn, own_scope);
  }
  std::map<std::string, std::optional<double>> out;
  for (const auto& c : POSTFLOP_STAT_COLUMNS) {
    const std::string made(c.made), opp(c.opp);
    out[std::string(c.id)] = detail::pct(static_cast<double>(pool_sums[made] - own[made]),
                                         static_cast<double>(pool_sums[opp] - own[opp]));
  }
  return out;
}

long long stats_row_count(PokerDatabase& db, const Scope& scope) {
  const Conditions where = scope_conditions(scope);
  Statement st = db.conn.prepare("SELECT COUNT(*) FROM hand_player_stats s" + where.where());
  where.bind(st);
  st.step();
  return st.column_int64(0);
}

void clear_pool_postflop_cache() {
  PoolCache& cache = pool_cache();
  std::lock_guard lock(cache.mutex);
  cache.sums.clear();
  ++cache.generation;
}

}  // namespace quillrake::database
