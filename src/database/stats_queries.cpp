#include "database/stats_queries.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>
#include <stdexcept>
#include <tuple>

#include "base/rounding.h"
#include "database/stats_rows.h"

namespace quillrake::database {

using detail::Conditions;

const std::array<PostflopStatColumns, 37> POSTFLOP_STAT_COLUMNS = {{
#define QR_STREET(s)                                                   \
  {s "_cbet", s "_cbet", s "_cbet_opp"},                               \
      {s "_fold_cbet", s "_folded_to_cbet", s "_faced_cbet_opp"},      \
      {s "_xr", s "_xr", s "_xr_opp"},                                 \
      {s "_fold_xr", s "_folded_to_xr", s "_faced_xr_opp"},            \
      {s "_donk", s "_donk", s "_donk_opp"},                           \
      {s "_fold_donk", s "_folded_to_donk", s "_faced_donk_opp"},      \
      {s "_fold_bet", s "_folded_to_bet", s "_face_bet_opp"},          \
      {s "_fold_2bet", s "_folded_to_2bet", s "_face_2bet_opp"},       \
      {s "_fold_3bet_street", s "_folded_to_3bet", s "_face_3bet_opp"}, \
      {s "_float", s "_float_bet", s "_float_opp"},                    \
      {s "_fold_float", s "_folded_to_float", s "_faced_float_opp"}
    QR_STREET("flop"), QR_STREET("turn"), QR_STREET("river"),
#undef QR_STREET
    {"turn_probe", "probe_turn", "probe_turn_opp"},
    {"turn_fold_probe", "folded_to_probe_turn", "faced_probe_turn_opp"},
    {"river_probe", "probe_river", "probe_river_opp"},
    {"river_fold_probe", "folded_to_probe_river", "faced_probe_river_opp"},
}};

namespace {

// The first twelve columns are identity and money, the last eleven the filter facts.
constexpr std::size_t FIRST_COUNTING = 12;
constexpr std::size_t COUNTING_COLS = 168 - FIRST_COUNTING - 11;

// The ten sums the formula needs beyond the counting columns, in select order: each is the sum
// of its per-row expression.
constexpr std::array<std::pair<std::string_view, std::string_view>, 10> EXTRA_SUMS = {{
    {"won_showdown", "CASE WHEN s.reached_showdown = 1 AND s.won_hand = 1 THEN 1 ELSE 0 END"},
    {"won_saw_flop", "CASE WHEN s.saw_flop = 1 AND s.won_hand = 1 THEN 1 ELSE 0 END"},
    {"bb_sum", "CASE WHEN s.big_blind > 0 THEN s.profit / s.big_blind END"},
    {"bb_hands", "CASE WHEN s.big_blind > 0 THEN 1 ELSE 0 END"},
    {"ev_bb_sum", "CASE WHEN s.big_blind > 0 THEN COALESCE(s.ev, s.profit) / s.big_blind END"},
    {"profit_sum", "s.profit"},
    {"cbet_ip_opp", "CASE WHEN s.flop_is_ip = 1 THEN s.flop_cbet_opp END"},
    {"cbet_ip", "CASE WHEN s.flop_is_ip = 1 THEN s.flop_cbet END"},
    {"cbet_oop_opp", "CASE WHEN s.flop_is_ip = 0 THEN s.flop_cbet_opp END"},
    {"cbet_oop", "CASE WHEN s.flop_is_ip = 0 THEN s.flop_cbet END"},
}};
constexpr std::size_t SUMMED = COUNTING_COLS + EXTRA_SUMS.size();

// Column (or extra sum) name -> its sum in one formula row.
class Sums {
 public:
  void set(std::string_view name, double value) { sums_.emplace_back(name, value); }
  double operator[](std::string_view name) const {
    for (const auto& [n, v] : sums_)
      if (n == name) return v;
    throw std::out_of_range("no such summed column: " + std::string(name));
  }

 private:
  std::vector<std::pair<std::string_view, double>> sums_;
};

// The counting columns, then the extra expressions, each summed.
std::string summed_list() {
  std::string sql;
  for (std::size_t i = FIRST_COUNTING; i < FIRST_COUNTING + COUNTING_COLS; ++i)
    sql += ", SUM(s." + std::string(STATS_COLS[i]) + ")";
  for (const auto& extra : EXTRA_SUMS) sql += ", SUM(" + std::string(extra.second) + ")";
  return sql;
}

const std::string& formula_select() {
  static const std::string text = "SELECT COUNT(*)" + summed_list();
  return text;
}

double column_or_zero(const Statement& st, int col) {
  return st.is_null(col) ? 0.0 : st.column_double(col);
}

// The sums in formula order.
Sums named_sums(const std::array<double, SUMMED>& values) {
  Sums sums;
  std::size_t k = 0;
  for (std::size_t i = FIRST_COUNTING; i < FIRST_COUNTING + COUNTING_COLS; ++i)
    sums.set(STATS_COLS[i], values[k++]);
  for (const auto& extra : EXTRA_SUMS) sums.set(extra.first, values[k++]);
  return sums;
}

// Reads the sums from column `first` on (the order of formula_select after its COUNT).
Sums read_sums(const Statement& st, int first) {
  std::array<double, SUMMED> values{};
  for (std::size_t k = 0; k < SUMMED; ++k)
    values[k] = column_or_zero(st, first + static_cast<int>(k));
  return named_sums(values);
}

std::optional<double> af(double bets, double calls) {
  if (calls == 0) return std::nullopt;
  return base::round_to(bets / calls, 2);
}

long long count(double sum) { return std::llround(sum); }

struct StreetStat {
  std::string_view id;
  std::string_view made;
  std::string_view opp;
};
constexpr std::array<StreetStat, 11> STREET_KEYS = {{
    {"cbet", "cbet", "cbet_opp"},
    {"fold_cbet", "folded_to_cbet", "faced_cbet_opp"},
    {"xr", "xr", "xr_opp"},
    {"fold_xr", "folded_to_xr", "faced_xr_opp"},
    {"donk", "donk", "donk_opp"},
    {"fold_donk", "folded_to_donk", "faced_donk_opp"},
    {"fold_bet", "folded_to_bet", "face_bet_opp"},
    {"fold_2bet", "folded_to_2bet", "face_2bet_opp"},
    {"fold_3bet_street", "folded_to_3bet", "face_3bet_opp"},
    {"float", "float_bet", "float_opp"},
    {"fold_float", "folded_to_float", "faced_float_opp"},
}};
constexpr std::array<std::string_view, 3> STREETS = {"flop", "turn", "river"};

// Tables A to C over one row of sums.
StatsQueryResult build_result(long long rows, const Sums& s) {
  StatsQueryResult r;
  r.hand_count = rows;
  auto& v = r.values;
  auto& o = r.opp_counts;
  const auto rate = [&](const std::string& id, std::string_view made, std::string_view opp) {
    v[id] = detail::pct(s[made], s[opp]);
    o[id] = count(s[opp]);
  };

  // Table A.
  const double bb_hands = s["bb_hands"];
  v["profit"] = s["profit_sum"];
  v["bb_per_hand"] = bb_hands == 0 ? std::nullopt
                                   : std::optional(base::round_to(s["bb_sum"] / bb_hands, 4));
  v["bb100"] = bb_hands == 0 ? std::nullopt
                             : std::optional(base::round_to(100.0 * s["bb_sum"] / bb_hands, 2));
  v["ev_bb100"] = bb_hands == 0
                      ? std::nullopt
                      : std::optional(base::round_to(100.0 * s["ev_bb_sum"] / bb_hands, 2));
  rate("wtsd", "reached_showdown", "saw_flop");
  rate("wsd", "won_showdown", "reached_showdown");
  rate("wwsf", "won_saw_flop", "saw_flop");
  double post_bets = 0, post_calls = 0, post_folds = 0;
  for (std::string_view street : STREETS) {
    const std::string p(street);
    post_bets += s[p + "_bet_raise"];
    post_calls += s[p + "_call"];
    post_folds += s[p + "_fold"];
  }
  v["total_af"] = af(post_bets, post_calls);
  v["total_afq"] = detail::pct(post_bets, post_bets + post_calls + post_folds);
  rate("vpip", "vpip", "vpip_pfr_opp");
  rate("pfr", "pfr", "vpip_pfr_opp");
  rate("three_bet", "three_bet", "three_bet_opp");
  rate("fold_3bet", "folded_to_3bet", "faced_3bet_opp");
  rate("fold_3bet_as_raiser", "folded_to_3bet_as_raiser", "faced_3bet_as_raiser_opp");
  rate("four_bet", "four_bet", "four_bet_opp");
  rate("fold_4bet", "folded_to_4bet", "faced_4bet_opp");
  rate("squeeze", "squeeze", "squeeze_opp");
  rate("raise_vs_squeeze", "raised_vs_squeeze", "squeeze_def_opp");
  rate("fold_to_squeeze", "folded_to_squeeze", "squeeze_def_opp");
  rate("limp", "limp", "limp_opp");
  rate("limp_call", "limp_call", "limp_call_opp");
  rate("steal_att", "steal_att", "steal_opp");
  rate("steal_success", "steal_success", "steal_att");
  rate("fold_to_steal", "folded_to_steal", "blind_def_opp");
  v["preflop_af"] = af(s["preflop_bet_raise"], s["preflop_call"]);
  {
    const double acts = s["preflop_bet_raise"] + s["preflop_call"] + s["preflop_fold"];
    v["preflop_afq"] = detail::pct(s["preflop_bet_raise"], acts);
    o["preflop_afq"] = count(acts);
  }

  // Table B.
  for (std::string_view street : STREETS) {
    const std::string p = std::string(street) + "_";
    for (const auto& k : STREET_KEYS)
      rate(p + std::string(k.id), p + std::string(k.made), p + std::string(k.opp));
  }

  // Table C.
  for (std::string_view street : STREETS) {
    const std::string p(street);
    const double bets = s[p + "_bet_raise"];
    const double calls = s[p + "_call"];
    const double acts = bets + calls + s[p + "_fold"];
    v[p + "_af"] = af(bets, calls);
    v[p + "_afq"] = detail::pct(bets, acts);
    o[p + "_afq"] = count(acts);
  }
  rate("turn_probe", "probe_turn", "probe_turn_opp");
  rate("turn_fold_probe", "folded_to_probe_turn", "faced_probe_turn_opp");
  rate("river_probe", "probe_river", "probe_river_opp");
  rate("river_fold_probe", "folded_to_probe_river", "faced_probe_river_opp");
  const auto mdf = [&](const std::string& id, const std::string& bet, const std::string& pot,
                       const std::string& opp) {
    v[id] = detail::mdf_ceiling(s[bet], s[pot]);
    o[id] = count(s[opp]);
  };
  for (std::string_view street : STREETS) {
    const std::string p(street);
    mdf(p + "_fold_cbet_mdf", p + "_faced_cbet_bet", p + "_faced_cbet_pot_before",
        p + "_faced_cbet_opp");
    if (street != "river")
      mdf(p + "_fold_xr_mdf", p + "_faced_xr_bet", p + "_faced_xr_pot_before",
          p + "_faced_xr_opp");
  }
  mdf("flop_fold_float_mdf", "flop_faced_float_bet", "flop_faced_float_pot_before",
      "flop_faced_float_opp");
  mdf("turn_fold_probe_mdf", "faced_probe_turn_bet", "faced_probe_turn_pot_before",
      "faced_probe_turn_opp");
  mdf("river_fold_probe_mdf", "faced_probe_river_bet", "faced_probe_river_pot_before",
      "faced_probe_river_opp");
  rate("flop_cbet_ip", "cbet_ip", "cbet_ip_opp");
  rate("flop_cbet_oop", "cbet_oop", "cbet_oop_opp");
  return r;
}

std::string where_clause(std::string_view where_sql) {
  return where_sql.empty() ? std::string() : " WHERE " + std::string(where_sql);
}

void bind_params(Statement& st, const std::vector<SqlValue>& params, int first = 1) {
  for (const auto& p : params) bind_value(st, first++, p);
}

// The formula once per position label in scope, in one grouped statement (one pass over the
// scope instead of one per position), the heads-up button counted as the small blind. Rows
// without a position are in no bucket.
PositionBreakdown breakdown(Connection& conn, const Conditions& scope) {
  constexpr std::string_view BUCKET =
      "CASE WHEN s.position = 'BTN/SB' THEN 'SB' ELSE s.position END";
  std::string where = scope.sql();
  if (!where.empty()) where += " AND ";
  where += "s.position IS NOT NULL";
  Statement st = conn.prepare("SELECT " + std::string(BUCKET) + ", " +
                              formula_select().substr(std::string_view("SELECT ").size()) +
                              " FROM hand_player_stats s" + where_clause(where) + " GROUP BY 1");
  bind_params(st, scope.params());
  PositionBreakdown out;
  while (st.step())
    out.emplace(st.column_text(0), build_result(st.column_int64(1), read_sums(st, 2)));
  return out;
}

// --- pool postflop sums ---

using ColumnSums = std::map<std::string, long long>;
using PoolKey = std::tuple<std::string, std::string, std::vector<SqlValue>>;

struct PoolCache {
  std::mutex mutex;
  std::map<PoolKey, ColumnSums> sums;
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

Conditions with_filter(Conditions scope, const std::optional<HandFilterSpec>& hand_filter) {
  if (hand_filter) {
    const SqlFragment fragment = filter_sql(*hand_filter);
    scope.add_fragment(fragment.text, fragment.params);
  }
  return scope;
}

}  // namespace

namespace detail {

std::pair<std::string, std::string> date_bounds(const base::Date& d_from, const base::Date& d_to) {
  return {base::format_date(d_from), base::format_date(base::add_days(d_to, 1))};
}

Conditions hero_scope(const std::optional<std::string>& player_name,
                      const std::optional<base::Date>& d_from,
                      const std::optional<base::Date>& d_to,
                      const std::optional<std::string>& stake,
                      const std::optional<std::string>& site,
                      const std::optional<std::string>& session_type) {
  Conditions c;
  c.add_if("s.player_name = ?", player_name);
  c.add_period("s.played_at", d_from, d_to);
  c.add_if("s.stakes_label = ?", stake);
  c.add_if("s.source = ?", site);
  c.add_if("s.session_type = ?", session_type);
  return c;
}

Conditions pool_scope(const std::string& hero, const std::optional<base::Date>& d_from,
                      const std::optional<base::Date>& d_to,
                      const std::optional<std::string>& stake,
                      const std::optional<std::string>& site,
                      const std::optional<std::string>& session_type) {
  Conditions c;
  c.add("s.player_name <> ?", hero);
  c.add_period("s.played_at", d_from, d_to);
  c.add_if("s.stakes_label = ?", stake);
  c.add_if("s.source = ?", site);
  c.add_if("s.session_type = ?", session_type);
  return c;
}

StatsQueryResult villain_stats_from_where(Connection& conn, std::string_view where_sql,
                                          const std::vector<SqlValue>& params) {
  Statement st =
      conn.prepare(formula_select() + " FROM hand_player_stats s" + where_clause(where_sql));
  bind_params(st, params);
  st.step();  // an aggregate without GROUP BY always gives one row
  return build_result(st.column_int64(0), read_sums(st, 1));
}

std::optional<double> pct(double made, double opp) {
  if (opp == 0) return std::nullopt;
  return base::round_to(100.0 * made / opp, 2);
}

std::optional<double> mdf_ceiling(double bet_sum, double pot_before_sum) {
  const double total = pot_before_sum + bet_sum;
  if (total == 0) return std::nullopt;
  return base::round_to(100.0 * bet_sum / total, 2);
}

}  // namespace detail

StatsQueryResult villain_stats_query(PokerDatabase& db, const std::string& player_name,
                                     const std::optional<base::Date>& d_from,
                                     const std::optional<base::Date>& d_to,
                                     const std::optional<std::string>& stake,
                                     const std::optional<std::string>& site,
                                     const std::optional<std::string>& session_type,
                                     const std::optional<HandFilterSpec>& hand_filter) {
  const Conditions scope = with_filter(
      detail::hero_scope(player_name, d_from, d_to, stake, site, session_type), hand_filter);
  return detail::villain_stats_from_where(db.conn, scope);
}

StatsQueryResult villain_group_stats_query(PokerDatabase& db,
                                           const std::vector<std::string>& names,
                                           const std::optional<base::Date>& d_from,
                                           const std::optional<base::Date>& d_to,
                                           const std::optional<std::string>& stake,
                                           const std::optional<std::string>& site,
                                           const std::optional<std::string>& session_type) {
  if (names.empty()) return {};
  Conditions scope;
  // One JSON parameter for the whole list, so a large group never meets the parameter limit.
  scope.add_in("s.player_name", names);
  scope.add_period("s.played_at", d_from, d_to);
  scope.add_if("s.stakes_label = ?", stake);
  scope.add_if("s.source = ?", site);
  scope.add_if("s.session_type = ?", session_type);
  return detail::villain_stats_from_where(db.conn, scope);
}

PositionBreakdown position_breakdown_query(PokerDatabase& db, const std::string& player_name,
                                           const std::optional<base::Date>& d_from,
                                           const std::optional<base::Date>& d_to,
                                           const std::optional<std::string>& stake,
                                           const std::optional<std::string>& site,
                                           const std::optional<std::string>& session_type,
                                           const std::optional<HandFilterSpec>& hand_filter) {
  return breakdown(db.conn, with_filter(detail::hero_scope(player_name, d_from, d_to, stake, site,
                                                           session_type),
                                        hand_filter));
}

PositionBreakdown population_by_position_query(PokerDatabase& db, const std::string& hero,
                                               const std::optional<base::Date>& d_from,
                                               const std::optional<base::Date>& d_to,
                                               const std::optional<std::string>& stake,
                                               const std::optional<std::string>& site,
                                               const std::optional<std::string>& session_type) {
  return breakdown(db.conn, detail::pool_scope(hero, d_from, d_to, stake, site, session_type));
}

std::map<std::string, std::optional<double>> pool_postflop_values_query(
    PokerDatabase& db, const std::string& hero, const std::string& villain,
    const std::optional<base::Date>& d_from, const std::optional<base::Date>& d_to,
    const std::optional<std::string>& stake, const std::optional<std::string>& site,
    const std::optional<std::string>& session_type) {
  const Conditions pool = detail::pool_scope(hero, d_from, d_to, stake, site, session_type);
  PoolKey key{db.db_path(), pool.sql(), pool.params()};
  ColumnSums pool_sums;
  {
    PoolCache& cache = pool_cache();
    std::unique_lock lock(cache.mutex);
    auto it = cache.sums.find(key);
    if (it != cache.sums.end()) {
      pool_sums = it->second;
    } else {
      // Sum outside the cache's lock: a slow pool sum must not hold up a clear on the UI thread.
      lock.unlock();
      pool_sums = postflop_sums(db.conn, pool);
      lock.lock();
      cache.sums.emplace(std::move(key), pool_sums);
    }
  }
  // The hero is not in the pool, so there is nothing of theirs to take out again.
  ColumnSums own;
  if (villain != hero)
    own = postflop_sums(db.conn,
                        detail::hero_scope(villain, d_from, d_to, stake, site, session_type));
  std::map<std::string, std::optional<double>> out;
  for (const auto& c : POSTFLOP_STAT_COLUMNS) {
    const std::string made(c.made), opp(c.opp);
    out[std::string(c.id)] =
        detail::pct(static_cast<double>(pool_sums[made] - own[made]),
                    static_cast<double>(pool_sums[opp] - own[opp]));
  }
  return out;
}

void clear_pool_postflop_cache() {
  PoolCache& cache = pool_cache();
  std::lock_guard lock(cache.mutex);
  cache.sums.clear();
}

}  // namespace quillrake::database
