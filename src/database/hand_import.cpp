#include "database/hand_import.h"

#include <exception>
#include <string_view>
#include <unordered_set>
#include <variant>

#include "base/iso_datetime.h"
#include "base/json_writer.h"
#include "config/logging.h"
#include "core/analysis/decision_nodes.h"
#include "core/analysis/hand_facts.h"
#include "core/analysis/matchup_lines.h"
#include "core/analysis/river_lines.h"
#include "core/coaching/leak_families.h"
#include "database/hand_loader.h"
#include "database/poker_database.h"
#include "database/stats_rows.h"
#include "database/work_pool.h"
#include "models/positions.h"
#include "models/stakes.h"

namespace quillrake::database {

namespace an = core::analysis;

namespace {

constexpr size_t CHUNK = 25;
// Stored hands are analysed a window at a time during a rebuild so memory stays bounded.
constexpr size_t REBUILD_WINDOW = 5000;

SqlValue cards_json(const std::vector<models::DisplayCard>& cards) {
  base::Json list = base::Json::array();
  for (const auto& c : cards) list.push_back(c);
  return base::write_json(list, base::JSON_DATABASE);
}

SqlValue iso_or_null(const std::optional<base::DateTime>& dt) {
  return dt ? SqlValue(base::format_iso(*dt)) : SqlValue{};
}

// One table's insert, prepared once per import and reused for every row.
struct TableWriter {
  const char* table;
  const char* verb;
  size_t columns;
  std::optional<Statement> statement;

  void write(Connection& conn, const std::vector<SqlRow>& rows) {
    if (rows.empty()) return;
    if (!statement) {
      std::string sql = std::string(verb) + " INTO " + table + " VALUES (";
      for (size_t i = 0; i < columns; ++i) sql += i ? ", ?" : "?";
      sql += ")";
      statement.emplace(conn.prepare(sql));
    }
    sqlite3_stmt* raw = statement->raw();
    for (const auto& row : rows) {
      // Bindings are cleared after every row, so nulls need no call, and text can be bound in
      // place: the row outlives the step.
      for (size_t i = 0; i < row.size(); ++i) {
        const int index = static_cast<int>(i + 1);
        int rc = SQLITE_OK;
        if (const auto* text = std::get_if<std::string>(&row[i])) {
          rc = sqlite3_bind_text64(raw, index, text->data(), text->size(), SQLITE_STATIC,
                                   SQLITE_UTF8);
        } else if (const auto* whole = std::get_if<std::int64_t>(&row[i])) {
          rc = sqlite3_bind_int64(raw, index, *whole);
        } else if (const auto* real = std::get_if<double>(&row[i])) {
          rc = sqlite3_bind_double(raw, index, *real);
        }
        if (rc != SQLITE_OK) {
          sqlite3_clear_bindings(raw);
          conn.fail(rc);
        }
      }
      try {
        statement->run();
      } catch (...) {
        sqlite3_clear_bindings(raw);
        throw;
      }
      sqlite3_clear_bindings(raw);
    }
  }
};

// The rows gathered since the last commit, written table by table in dependency order.
struct PendingBatch {
  std::vector<SqlRow> hands, players, actions, stats, exploits, matchups, actors, nodes;
  size_t hand_count = 0;

  void add(HandRowSet&& set, bool primary) {
    if (primary) {
      hands.push_back(std::move(set.hand));
      for (auto& r : set.players) players.push_back(std::move(r));
      for (auto& r : set.actions) actions.push_back(std::move(r));
    }
    for (auto& r : set.stats) stats.push_back(std::move(r));
    if (set.exploit) exploits.push_back(std::move(*set.exploit));
    for (auto& r : set.matchups) matchups.push_back(std::move(r));
    for (auto& r : set.actors) actors.push_back(std::move(r));
    for (auto& r : set.nodes) nodes.push_back(std::move(r));
    ++hand_count;
  }
};

struct BatchWriter {
  TableWriter hands{"hands", "INSERT OR IGNORE", 21, {}};
  TableWriter players{"hand_players", "INSERT OR IGNORE", 6, {}};
  TableWriter actions{"actions", "INSERT", 6, {}};
  TableWriter stats{"hand_player_stats", "INSERT OR REPLACE", STATS_COLS.size(), {}};
  TableWriter exploits{"population_exploit_lines", "INSERT OR REPLACE", 13, {}};
  TableWriter matchups{"preflop_matchup_lines", "INSERT OR REPLACE", 13, {}};
  TableWriter actors{"preflop_actors", "INSERT OR REPLACE", 4, {}};
  TableWriter nodes{"decision_nodes", "INSERT", 38, {}};

  // Writes and commits one batch; a failure rolls the batch back before it propagates, so no
  // later commit can store half of it.
  void flush(Connection& conn, PendingBatch& batch) {
    try {
      hands.write(conn, batch.hands);
      players.write(conn, batch.players);
      actions.write(conn, batch.actions);
      stats.write(conn, batch.stats);
      exploits.write(conn, batch.exploits);
      matchups.write(conn, batch.matchups);
      actors.write(conn, batch.actors);
      nodes.write(conn, batch.nodes);
      conn.commit();
    } catch (...) {
      conn.rollback();
      throw;
    }
    batch = PendingBatch{};
  }
};

struct Analysed {
  std::optional<HandRowSet> rows;
  std::string hand_id;
  std::string error;
};

Analysed analyse_one(const models::Hand& hand, int ev_iterations,
                     const std::optional<std::string>& hero) {
  Analysed out;
  out.hand_id = hand.hand_id;
  try {
    out.rows = build_hand_data(hand, ev_iterations, hero);
  } catch (const std::exception& e) {
    out.error = e.what();
  } catch (...) {
    out.error = "unknown error";
  }
  return out;
}

long long max_node_rowid(Connection& conn) {
  Statement st = conn.prepare("SELECT COALESCE(MAX(rowid), 0) FROM decision_nodes");
  st.step();
  return st.column_int64(0);
}

void trim_decision_nodes(Connection& conn, const std::optional<std::string>& hero,
                         long long after_rowid) {
  if (!hero || hero->empty()) return;
  conn.execute("DELETE FROM decision_nodes WHERE rowid > ? AND player_name != ? AND NOT (" +
                   family_keep_condition() + ")",
               after_rowid, *hero);
}

// Analyses `hands` on the pool and writes them in batches; returns how many were written.
long long analyse_and_write(PokerDatabase& db, const std::vector<const models::Hand*>& hands,
                            const ImportOptions& options, bool primary, long long done_before,
                            long long total, BatchWriter& writer,
                            std::vector<std::pair<std::string, std::string>>& problems,
                            long long* cash_written) {
  const config::Logger& log = config::get_logger("database.hand_import");
  PendingBatch batch;
  long long done = done_before;
  long long written = 0;
  const size_t batch_size = options.batch_size == 0 ? 500 : options.batch_size;
  run_pool<Analysed>(
      hands.size(), options.workers.value_or(default_worker_count()), CHUNK,
      [&](size_t i) { return analyse_one(*hands[i], options.ev_iterations, options.hero); },
      [&](Analysed&& result) {
        ++done;
        if (result.rows) {
          if (cash_written && result.rows->cash) ++*cash_written;
          batch.add(std::move(*result.rows), primary);
          ++written;
        } else {
          log.warning("Failed to analyse hand " + result.hand_id + ": " + result.error);
          problems.emplace_back(result.hand_id, result.error);
        }
        if ((done - done_before) % static_cast<long long>(batch_size) == 0) {
          writer.flush(db.conn, batch);
          if (options.on_progress) options.on_progress(done, total);
        }
      });
  writer.flush(db.conn, batch);
  return written;
}

}  // namespace

const std::string& family_keep_condition() {
  static const std::string condition = [] {
    std::string out;
    for (const auto& family : core::coaching::FAMILIES) {
      if (!out.empty()) out += " OR ";
      out += "(street = '" + family.street + "' AND (" + family.base + "))";
    }
    return out.empty() ? std::string("0") : out;
  }();
  return condition;
}

std::vector<SqlRow> node_rows(const models::Hand& hand) {
  std::vector<SqlRow> rows;
  const auto nodes = an::extract_nodes(hand);
  if (nodes.empty()) return rows;
  const SqlValue played_at = iso_or_null(hand.played_at);
  const SqlValue stakes = models::stakes_label(hand);
  for (const auto& n : nodes) {
    SqlRow row;
    row.reserve(38);
    row.push_back(hand.hand_id);
    row.push_back(sql_int(n.order));
    row.push_back(n.player);
    row.push_back(played_at);
    row.push_back(stakes);
    row.push_back(sql_opt(hand.source));
    row.push_back(hand.session_type);
    row.push_back(sql_opt(hand.big_blind));
    row.push_back(n.street);
    row.push_back(sql_opt(n.position));
    row.push_back(n.action);
    row.push_back(sql_opt(an::preflop_node_type(n)));
    row.push_back(sql_opt(n.pf_raiser_pos));
    row.push_back(sql_opt(n.open_size_bb));
    row.push_back(sql_opt(n.pot_type));
    row.push_back(sql_flag(n.pf_aggressor));
    row.push_back(sql_int(n.n_live));
    row.push_back(sql_opt(n.is_ip));
    row.push_back(n.facing);
    row.push_back(sql_opt(n.facing_frac));
    row.push_back(sql_opt(n.size_frac));
    row.push_back(sql_opt(n.raise_mult));
    row.push_back(sql_opt(n.prev_bet_frac));
    row.push_back(n.pot_bb);
    row.push_back(sql_opt(n.spr));
    row.push_back(n.street_line);
    row.push_back(n.prior_line);
    row.push_back(n.prev_aggressor);
    row.push_back(sql_opt(n.board_class));
    row.push_back(sql_opt(n.flop_suits));
    row.push_back(sql_opt(n.flop_connect));
    row.push_back(sql_opt(n.flop_high));
    row.push_back(sql_opt(n.new_card));
    row.push_back(sql_opt(n.strength));
    row.push_back(sql_opt(n.hole));
    row.push_back(sql_flag(n.all_in));
    row.push_back(n.profit_bb);
    row.push_back(sql_flag(n.showdown));
    rows.push_back(std::move(row));
  }
  return rows;
}

HandRowSet build_hand_data(const models::Hand& hand, int ev_iterations,
                           const std::optional<std::string>& hero) {
  HandRowSet out;
  const bool cash = hand.session_type != "tournament";
  out.cash = hand.session_type == "cash";
  const SqlValue played_at = iso_or_null(hand.played_at);
  out.hand = {hand.hand_id,
              sql_opt(hand.source),
              hand.game_type,
              hand.currency,
              sql_opt(hand.small_blind),
              sql_opt(hand.big_blind),
              sql_opt(hand.native_currency),
              sql_opt(hand.native_small_blind),
              sql_opt(hand.native_big_blind),
              played_at,
              sql_opt(hand.table_name),
              sql_opt(hand.table_size),
              sql_opt(hand.button_seat),
              sql_opt(hand.total_pot),
              sql_opt(hand.rake),
              cards_json(hand.board),
              sql_opt(hand.raw_text),
              hand.session_type,
              sql_opt(hand.tournament_id),
              sql_opt(hand.buy_in),
              sql_opt(hand.fee)};
  for (const auto& p : hand.players) {
    out.players.push_back({hand.hand_id, p.name, sql_opt(p.seat), sql_opt(p.stack),
                           cards_json(p.hole_cards), hand.winnings.get(p.name)});
  }
  for (size_t i = 0; i < hand.actions.size(); ++i) {
    const auto& a = hand.actions[i];
    out.actions.push_back({hand.hand_id, a.street, a.player, a.action, sql_opt(a.amount),
                           sql_int(static_cast<long long>(i))});
  }
  // Facts and positions are worked out once and shared by the stats rows and the actor rows.
  const auto facts = an::facts::hand_facts(hand);
  const models::PositionMap positions = models::assign_positions(hand);
  out.stats = build_player_stat_rows(hand, ev_iterations, hero, facts, positions);

  const std::optional<std::string_view> hero_view =
      hero ? std::optional<std::string_view>(*hero) : std::nullopt;
  const SqlValue stakes = models::stakes_label(hand);
  if (cash) {
    if (auto line = an::detect_exploit_line(hand, hero_view)) {
      out.exploit = SqlRow{hand.hand_id,          line->player_name, played_at,
                           stakes,                sql_opt(hand.source), sql_opt(hand.big_blind),
                           line->position,        line->role,        line->line,
                           line->size_bucket,     line->s_ratio,     sql_flag(line->called),
                           sql_opt(line->held)};
    }
    for (const auto& m : an::detect_matchup_lines(hand, hero_view)) {
      out.matchups.push_back({hand.hand_id, m.player_name, played_at, stakes,
                              sql_opt(hand.source), sql_opt(hand.big_blind), m.decision_type,
                              m.hero_position, m.opponent_position, m.action, m.profit,
                              m.hole_cards ? SqlValue(m.hole_cards->first) : SqlValue{},
                              m.hole_cards ? SqlValue(m.hole_cards->second) : SqlValue{}});
    }
  }
  for (const auto& [player, tags] : facts.actors) {
    auto pos = positions.find(player);
    for (const auto& tag : tags) {
      out.actors.push_back({hand.hand_id, player,
                            pos != positions.end() ? SqlValue(pos->second) : SqlValue{}, tag});
    }
  }
  out.nodes = node_rows(hand);
  return out;
}

ImportOutcome import_hands_with_outcome(PokerDatabase& db, const std::vector<models::Hand>& hands,
                                        const ImportOptions& options) {
  ImportOutcome outcome;
  // Looked up one by one rather than loading every stored id, so memory does not grow with
  // the size of the database.
  std::vector<const models::Hand*> kept;
  {
    Statement exists = db.conn.prepare("SELECT 1 FROM hands WHERE hand_id = ?");
    std::unordered_set<std::string_view> seen;
    for (const auto& h : hands) {
      if (!seen.insert(h.hand_id).second) continue;
      exists.bind(1, h.hand_id);
      const bool stored = exists.step();
      exists.reset();
      if (!stored) kept.push_back(&h);
    }
  }
  if (kept.empty()) {
    if (options.on_progress) options.on_progress(0, 0);
    return outcome;
  }
  const long long total = static_cast<long long>(kept.size());
  const long long watermark = max_node_rowid(db.conn);
  BatchWriter writer;
  outcome.inserted = analyse_and_write(db, kept, options, true, 0, total, writer,
                                       outcome.problems, &outcome.cash_inserted);
  try {
    trim_decision_nodes(db.conn, options.hero, watermark);
    db.conn.commit();
  } catch (...) {
    db.conn.rollback();
    throw;
  }
  if (options.on_progress) options.on_progress(total, total);
  return outcome;
}

long long rebuild_hand_player_stats(PokerDatabase& db, const ImportOptions& options,
                                    std::vector<std::pair<std::string, std::string>>* problems) {
  const config::Logger& log = config::get_logger("database.hand_import");
  if (!options.hero || options.hero->empty()) {
    // The hero-only sites keep their rows under the hero's name: rebuilding without it would
    // drop them, so the rebuild waits until a hero is known.
    log.warning("Rebuild postponed: no hero name is configured");
    return 0;
  }
  Connection& conn = db.conn;
  try {
    db.set_derived_state("stats_rebuild_in_progress", "1");
    conn.execute("DELETE FROM derived_state WHERE key = 'decision_nodes_version'");
    conn.execute("DELETE FROM leak_engine_cache");
    conn.execute("DELETE FROM derived_state WHERE key LIKE 'training_records|%'");
    conn.commit();
    for (const char* table : {"hand_player_stats", "population_exploit_lines",
                              "preflop_matchup_lines", "preflop_actors", "decision_nodes"}) {
      conn.execute(std::string("DELETE FROM ") + table);
    }
    conn.commit();
  } catch (...) {
    conn.rollback();
    throw;
  }

  const long long total = db.hand_count();
  long long done = 0;
  std::vector<std::pair<std::string, std::string>> local_problems;
  auto& sink = problems ? *problems : local_problems;
  BatchWriter writer;
  for_each_stored_hand(conn, REBUILD_WINDOW, [&](std::vector<models::Hand>&& window) {
    std::vector<const models::Hand*> refs;
    refs.reserve(window.size());
    for (const auto& h : window) refs.push_back(&h);
    analyse_and_write(db, refs, options, false, done, total, writer, sink, nullptr);
    done += static_cast<long long>(window.size());
  });

  try {
    trim_decision_nodes(conn, options.hero, 0);
    db.set_derived_state("decision_nodes_version", std::to_string(an::NODES_VERSION));
    long long generation = 0;
    if (auto stored = db.derived_state("stats_rebuild_generation")) {
      try {
        generation = std::stoll(*stored);
      } catch (const std::exception&) {
        generation = 0;
      }
    }
    db.set_derived_state("stats_rebuild_generation", std::to_string(generation + 1));
    conn.execute("DELETE FROM derived_state WHERE key = 'stats_rebuild_in_progress'");
    conn.commit();
  } catch (...) {
    conn.rollback();
    throw;
  }
  if (options.on_progress) options.on_progress(total, total);
  return total;
}

}  // namespace quillrake::database
