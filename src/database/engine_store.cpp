#include "database/engine_store.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "base/json_writer.h"
#include "base/number_text.h"
#include "base/rounding.h"
#include "config/logging.h"
#include "core/coaching/gto_action_mix.h"
#include "database/poker_database.h"

namespace quillrake::database {

namespace coaching = core::coaching;

namespace {

constexpr std::array<std::string_view, 6> SEATS{"UTG", "MP", "CO", "BTN", "SB", "BB"};
// Evidence lists are short, but stay well under SQLite's parameter limit all the same.
constexpr size_t EVIDENCE_CHUNK = 500;

const config::Logger& engine_log() { return config::get_logger("database.engine_store"); }

std::string_view seat_of(std::string_view seat) { return seat == "BTN/SB" ? "SB" : seat; }

void bind_params(Statement& st, int first, const std::vector<SqlValue>& params) {
  int index = first;
  for (const SqlValue& v : params) bind_value(st, index++, v);
}

std::string dim_sql(const coaching::Dim& d) { return d.sql.empty() ? "NULL" : d.sql; }

// "player_name <op> ? AND street = ? AND <base> AND <scope...>"; the base and the scope are
// conjunctions without a top-level OR, so they splice in without parentheses.
std::string family_where(const coaching::Family& family, std::string_view player_op,
                         const EngineFilters& scope) {
  std::string where = "player_name ";
  where += player_op;
  where += " ? AND street = ? AND ";
  where += family.base;
  for (const std::string& c : scope.conditions) {
    where += " AND ";
    where += c;
  }
  return where;
}

std::string hit_sql(const coaching::Family& family) {
  return "CASE WHEN (" + family.target + ") THEN 1 ELSE 0 END";
}

bool solver_benchmark(const coaching::Family& family) {
  return family.benchmark && family.benchmark->starts_with("solver");
}

}  // namespace

void check_stop(const StopCheck& should_stop) {
  if (should_stop && should_stop()) throw EngineCancelled();
}

EngineFilters filters(const std::optional<base::Date>& first_day,
                      const std::optional<base::Date>& last_day,
                      const std::optional<std::string>& stake,
                      const std::optional<std::string>& site) {
  EngineFilters out;
  out.conditions = {"session_type = 'cash'", "position <> 'BTN/SB'",
                    "COALESCE(pf_raiser_pos, '') <> 'BTN/SB'"};
  if (first_day && last_day) {
    out.conditions.emplace_back("played_at >= ?");
    out.params.emplace_back(base::format_date(*first_day));
    out.conditions.emplace_back("played_at < ?");
    out.params.emplace_back(base::format_date(base::add_days(*last_day, 1)));
  }
  if (stake) {
    out.conditions.emplace_back("stakes_label = ?");
    out.params.emplace_back(*stake);
  }
  if (site) {
    out.conditions.emplace_back("source = ?");
    out.params.emplace_back(*site);
  }
  return out;
}

std::string join_conditions(const std::vector<std::string>& conditions) {
  std::string out;
  for (const std::string& c : conditions) {
    if (!out.empty()) out += " AND ";
    out += c;
  }
  return out;
}

const std::vector<std::string>& all_hands() {
  static const std::vector<std::string> hands = [] {
    constexpr std::string_view RANKS = "AKQJT98765432";
    std::vector<std::string> out;
    out.reserve(169);
    for (size_t i = 0; i < RANKS.size(); ++i) {
      for (size_t j = 0; j < RANKS.size(); ++j) {
        if (i == j) {
          out.push_back({RANKS[i], RANKS[i]});
        } else if (i < j) {
          out.push_back({RANKS[i], RANKS[j], 's'});
        } else {
          out.push_back({RANKS[j], RANKS[i], 'o'});
        }
      }
    }
    return out;
  }();
  return hands;
}

std::optional<double> solver_rate(const coaching::Family& family,
                                  const std::optional<std::string>& position,
                                  const std::optional<std::string>& opponent,
                                  const std::optional<std::string>& hole) {
  if (!hole || !family.solver_action || !position || !opponent) return std::nullopt;
  const std::string_view spot = family.benchmark == "solver_vs_open"
                                    ? coaching::DECISION_VS_OPEN
                                    : coaching::DECISION_FACING_3BET_AFTER_OPEN;
  const auto mix = coaching::gto_action_mix(spot, seat_of(*position), seat_of(*opponent), *hole);
  if (!mix) return std::nullopt;
  const double* share = mix->find(*family.solver_action);
  if (!share) return std::nullopt;
  return *share;
}

SolverCoverage solver_coverage(const coaching::Family& family) {
  SolverCoverage out;
  if (!family.solver_action) return out;
  for (std::string_view seat : SEATS) {
    for (std::string_view opponent : SEATS) {
      if (seat == opponent) continue;
      const std::optional<std::string> pos{std::string(seat)};
      const std::optional<std::string> opp{std::string(opponent)};
      std::string classes;
      for (const std::string& hand : all_hands()) {
        if (!solver_rate(family, pos, opp, hand)) continue;
        if (!classes.empty()) classes += ' ';
        classes += hand;
      }
      if (!classes.empty()) out.emplace(*pos + "|" + *opp, std::move(classes));
    }
  }
  return out;
}

bool covered_by(const CoverageSets& coverage, const std::optional<std::string>& position,
                const std::optional<std::string>& opponent,
                const std::optional<std::string>& hole) {
  if (!position || !opponent || !hole) return false;
  std::string key(seat_of(*position));
  key += '|';
  key += seat_of(*opponent);
  const auto it = coverage.find(key);
  return it != coverage.end() && it->second.contains(*hole);
}

std::vector<coaching::HeroRow> family_rows(Connection& conn, const coaching::Family& family,
                                           const std::string& hero, const EngineFilters& scope) {
  std::string sql = "SELECT hand_id, played_at, stakes_label, " + hit_sql(family) +
                    ", pot_bb, facing_frac, profit_bb, board_class, position, pf_raiser_pos, hole";
  if (family.dims.empty()) {
    sql += ", NULL";
  } else {
    for (const coaching::Dim& d : family.dims) sql += ", " + dim_sql(d);
  }
  sql += " FROM decision_nodes WHERE " + family_where(family, "=", scope);

  Statement st = conn.prepare(sql);
  st.bind(1, hero);
  st.bind(2, family.street);
  bind_params(st, 3, scope.params);

  const bool with_solver = solver_benchmark(family);
  constexpr int FIRST_DIM = 11;
  std::vector<coaching::HeroRow> rows;
  while (st.step()) {
    coaching::HeroRow r;
    r.hand_id = st.column_text(0);
    r.played_at = st.column_text(1);
    r.stakes = st.column_text(2);
    r.hit = st.column_int64(3) != 0;
    r.pot_bb = st.column_opt_double(4).value_or(0.0);
    r.facing_frac = st.column_opt_double(5);
    r.profit_bb = st.column_opt_double(6).value_or(0.0);
    r.board_class = st.column_opt_text(7);
    if (with_solver) {
      r.solver_rate =
          solver_rate(family, st.column_opt_text(8), st.column_opt_text(9), st.column_opt_text(10));
    }
    r.cells.reserve(family.dims.size());
    for (size_t i = 0; i < family.dims.size(); ++i) {
      r.cells.emplace_back(family.dims[i].id, st.column_opt_text(FIRST_DIM + static_cast<int>(i)));
    }
    rows.push_back(std::move(r));
  }
  return rows;
}

coaching::CellPools family_pool(Connection& conn, const coaching::Family& family,
                                const std::string& hero, const EngineFilters& scope) {
  const int n_dims = static_cast<int>(family.dims.size());
  std::string sql = "SELECT ";
  for (const coaching::Dim& d : family.dims) sql += dim_sql(d) + ", ";
  sql += "stakes_label, SUM(" + hit_sql(family) + "), COUNT(*) FROM decision_nodes WHERE " +
         family_where(family, "<>", scope) + " GROUP BY ";
  for (int i = 1; i <= n_dims + 1; ++i) {
    if (i > 1) sql += ", ";
    sql += std::to_string(i);
  }

  Statement st = conn.prepare(sql);
  st.bind(1, hero);
  st.bind(2, family.street);
  bind_params(st, 3, scope.params);

  coaching::CellPools pools;
  auto& whole = pools[{"all", "all"}];
  while (st.step()) {
    const std::string stake = st.column_text(n_dims);
    const long long hits = st.column_int64(n_dims + 1);
    const long long count = st.column_int64(n_dims + 2);
    auto add = [&](coaching::PoolCounts& bucket) {
      auto& [h, n] = bucket[stake];
      h += hits;
      n += count;
    };
    add(whole);
    for (int i = 0; i < n_dims; ++i) {
      if (st.is_null(i)) continue;
      add(pools[{family.dims[static_cast<size_t>(i)].id, st.column_text(i)}]);
    }
  }
  return pools;
}

long long hero_hand_count(Connection& conn, const std::string& hero, const EngineFilters& scope) {
  std::string sql =
      "SELECT COUNT(DISTINCT hand_id) FROM decision_nodes WHERE player_name = ? AND street = ?";
  for (const std::string& c : scope.conditions) sql += " AND " + c;
  Statement st = conn.prepare(sql);
  st.bind(1, hero);
  st.bind(2, "PREFLOP");
  bind_params(st, 3, scope.params);
  return st.step() ? st.column_int64(0) : 0;
}

bool nodes_available(PokerDatabase& db) { return db.decision_nodes_status() == "complete"; }

long long rebuild_minutes(long long hands) {
  const double minutes = static_cast<double>(hands) * REBUILD_SECONDS_PER_HAND / 60.0;
  return std::max(1LL, base::round_to_int(minutes));
}

std::string history_message(const std::string& nodes_status, long long hands) {
  const long long minutes = rebuild_minutes(hands);
  const std::string how_long = "about " + std::to_string(minutes) + " minute" +
                               (minutes == 1 ? "" : "s") + " for your " + base::grouped_int(hands) +
                               " hands";
  if (nodes_status == "stale") {
    return "Quillrake's hand analysis has improved since your hands were last analysed. Run "
           "Tools \u2192 Rebuild Stats Database once (" +
           how_long +
           ") so leaks and Focus use the corrected analysis. Until then they're not shown, rather "
           "than mixing old and new.";
  }
  return "Quillrake needs to analyse your existing hands decision by decision before it can judge "
         "your whole history. Run Tools \u2192 Rebuild Stats Database once (" +
         how_long +
         "); hands you import after that are analysed automatically. Until then nothing is shown "
         "here, rather than judging only your most recent hands as if they were everything.";
}

coaching::EngineResult run_leak_engine(Connection& conn, const std::string& hero,
                                       const std::optional<base::Date>& first_day,
                                       const std::optional<base::Date>& last_day,
                                       const std::optional<std::string>& stake,
                                       const std::optional<std::string>& site,
                                       const StopCheck& should_stop) {
  const EngineFilters scope = filters(first_day, last_day, stake, site);
  coaching::FamiliesRows rows;
  coaching::FamiliesPool pools;
  for (const coaching::Family& family : coaching::FAMILIES) {
    check_stop(should_stop);
    rows[family.id] = family_rows(conn, family, hero, scope);
    check_stop(should_stop);
    pools[family.id] = family_pool(conn, family, hero, scope);
  }
  check_stop(should_stop);
  const long long hands = hero_hand_count(conn, hero, scope);
  return coaching::analyse(rows, pools, hands);
}

std::string signature(const std::string& hero, const std::optional<base::Date>& first_day,
                      const std::optional<base::Date>& last_day,
                      const std::optional<std::string>& stake,
                      const std::optional<std::string>& site) {
  base::Json key = base::Json::array();
  key.push_back(hero);
  key.push_back(first_day ? base::Json(base::format_date(*first_day)) : base::Json(nullptr));
  key.push_back(last_day ? base::Json(base::format_date(*last_day)) : base::Json(nullptr));
  key.push_back(stake ? base::Json(*stake) : base::Json(nullptr));
  key.push_back(site ? base::Json(*site) : base::Json(nullptr));
  return base::write_json(key, base::JSON_DATABASE);
}

std::string data_version(Connection& conn) {
  Statement nodes = conn.prepare("SELECT COALESCE(MAX(rowid), 0) FROM decision_nodes");
  const std::int64_t max_node = nodes.step() ? nodes.column_int64(0) : 0;
  Statement cash = conn.prepare("SELECT COUNT(*) FROM hands WHERE session_type = 'cash'");
  const std::int64_t cash_hands = cash.step() ? cash.column_int64(0) : 0;
  Statement gen = conn.prepare("SELECT value FROM derived_state WHERE key = ?");
  gen.bind(1, "stats_rebuild_generation");
  std::string generation = "0";
  if (gen.step() && !gen.is_null(0)) generation = gen.column_text(0);
  return std::to_string(coaching::ENGINE_VERSION) + ":" + std::to_string(max_node) + ":" +
         std::to_string(cash_hands) + ":" + generation;
}

CachedResult cached_result(Connection& conn, const std::string& signature) {
  Statement st = conn.prepare("SELECT version, result FROM leak_engine_cache WHERE signature = ?");
  st.bind(1, signature);
  if (!st.step()) return {};
  const std::optional<std::string> version = st.column_opt_text(0);
  const std::optional<std::string> text = st.column_opt_text(1);
  st.reset();
  if (!text) return {};
  CachedResult out;
  try {
    out.result = coaching::result_from_dict(base::read_json(*text));
  } catch (const std::exception&) {
    // A damaged or foreign row: recomputed like a missing one.
    return {};
  }
  out.current = version && *version == data_version(conn);
  return out;
}

CachedResult cached_result(PokerDatabase& db, const std::string& signature) {
  return cached_result(db.conn, signature);
}

std::string result_json_text(const coaching::EngineResult& result) {
  return base::write_json(coaching::result_to_dict(result), base::JSON_DATABASE);
}

bool store_result_if_current(PokerDatabase& db, const std::string& signature,
                             const std::string& version, const coaching::EngineResult& result,
                             const StopCheck& should_stop) {
  Connection& conn = db.conn;
  const std::string text = result_json_text(result);
  bool begun = false;
  try {
    conn.exec_script("BEGIN IMMEDIATE");
    begun = true;
    if (data_version(conn) != version || (should_stop && should_stop())) {
      conn.rollback();
      return false;
    }
    conn.execute(
        "INSERT OR REPLACE INTO leak_engine_cache (signature, version, result) "
        "VALUES (?, ?, ?)",
        signature, version, text);
    conn.commit();
    return true;
  } catch (const SqliteError&) {
    engine_log().log(config::LogLevel::warning, "leak engine: couldn't save a current result",
                     std::current_exception());
    // Only our own transaction is ours to end: a failed BEGIN leaves another one untouched.
    if (begun) {
      try {
        conn.rollback();
      } catch (const SqliteError&) {
        // SQLite has already ended it.
      }
    }
    return false;
  }
}

bool store_result(PokerDatabase& db, const std::string& signature, const std::string& version,
                  const coaching::EngineResult& result) {
  Connection& conn = db.conn;
  try {
    conn.execute(
        "INSERT OR REPLACE INTO leak_engine_cache (signature, version, result) "
        "VALUES (?, ?, ?)",
        signature, version, result_json_text(result));
    conn.commit();
    return true;
  } catch (const std::exception&) {
    engine_log().log(config::LogLevel::warning,
                     "leak engine: couldn't save the result to the cache",
                     std::current_exception());
    try {
      conn.rollback();
    } catch (const SqliteError&) {
      // Nothing left to roll back.
    }
    return false;
  }
}

ReadOnlyConnection::ReadOnlyConnection(const std::string& db_path, StopCheck should_stop)
    : should_stop_(std::move(should_stop)) {
  std::string path = db_path;
#ifdef _WIN32
  std::replace(path.begin(), path.end(), '\\', '/');
#endif
  Connection::Options options;
  options.read_only = true;
  options.uri = true;
  options.busy_timeout_ms = BUSY_TIMEOUT_MS;
  options.implicit_transactions = false;
  conn = Connection(sqlite_file_uri(path, "mode=ro"), options);
  if (should_stop_) {
    conn.set_progress_handler(PROGRESS_STEPS, [this] { return should_stop_(); });
  }
  // Deferred: the first read takes the snapshot that every later read of the run shares.
  conn.exec_script("BEGIN");
}

ReadOnlyConnection::~ReadOnlyConnection() {
  try {
    conn.clear_progress_handler();
    conn.rollback();
  } catch (const SqliteError&) {
    // Closing ends the read transaction anyway.
  }
  conn.close();
}

ReadOnlyResult compute_readonly(const std::string& db_path, const std::string& hero,
                                const std::optional<base::Date>& first_day,
                                const std::optional<base::Date>& last_day,
                                const std::optional<std::string>& stake,
                                const std::optional<std::string>& site,
                                const StopCheck& should_stop) {
  return with_readonly_connection(db_path, should_stop, [&](Connection& conn) {
    ReadOnlyResult out;
    out.version = data_version(conn);
    out.result = run_leak_engine(conn, hero, first_day, last_day, stake, site, should_stop);
    return out;
  });
}

std::vector<HandListRow> evidence_rows(Connection& conn, const std::string& hero,
                                       const std::vector<std::string>& hand_ids) {
  std::vector<HandListRow> rows;
  if (hand_ids.empty()) return rows;
  for (size_t from = 0; from < hand_ids.size(); from += EVIDENCE_CHUNK) {
    const size_t to = std::min(hand_ids.size(), from + EVIDENCE_CHUNK);
    std::string sql =
        "SELECT hand_id, played_at, stakes_label, profit, ev FROM hand_player_stats "
        "WHERE player_name = ? AND hand_id IN (";
    for (size_t i = from; i < to; ++i) sql += i == from ? "?" : ", ?";
    sql += ") ORDER BY played_at DESC";
    Statement st = conn.prepare(sql);
    st.bind(1, hero);
    int index = 2;
    for (size_t i = from; i < to; ++i) st.bind(index++, hand_ids[i]);
    while (st.step()) {
      HandListRow r;
      r.hand_id = st.column_text(0);
      r.played_at = st.column_text(1);
      r.stakes_label = st.column_opt_text(2);
      r.profit = st.column_opt_double(3);
      r.ev = st.column_opt_double(4);
      rows.push_back(std::move(r));
    }
  }
  if (hand_ids.size() > EVIDENCE_CHUNK) {
    std::stable_sort(rows.begin(), rows.end(), [](const HandListRow& a, const HandListRow& b) {
      return a.played_at > b.played_at;
    });
  }
  return rows;
}

}  // namespace quillrake::database
