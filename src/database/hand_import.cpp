#include "database/hand_import.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <exception>
#include <filesystem>
#include <mutex>
#include <span>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <variant>

#include "base/iso_datetime.h"
#include "base/json_writer.h"
#include "base/text.h"
#include "config/logging.h"
#include "core/analysis/decision_nodes.h"
#include "core/analysis/hand_facts.h"
#include "core/analysis/matchup_lines.h"
#include "core/analysis/river_lines.h"
#include "core/coaching/leak_families.h"
#include "database/disposer.h"
#include "database/dropped_indexes.h"
#include "database/hand_loader.h"
#include "database/poker_database.h"
#include "database/stats_rows.h"
#include "database/stats_summary.h"
#include "database/summary_matchups.h"
#include "database/summary_population.h"
#include "database/table_columns.h"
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

// Rows per multi-row insert: enough to spread the per-statement cost, few enough that the
// statement stays small. The engine's parameter limit may lower it for wide tables.
constexpr size_t ROWS_PER_STATEMENT = 100;
// Page cache of the writing connection during an import or rebuild (KiB): the secondary indexes
// are filled in key order, not rowid order, and a small cache re-reads their pages.
constexpr long long WRITE_CACHE_KIB = 64 * 1024;
// Log pages between automatic checkpoints while writing: fewer, larger checkpoints copy each
// hot page once instead of once per batch.
constexpr long long WRITE_AUTOCHECKPOINT_PAGES = 10000;

// One table's insert, prepared once per writer and reused for every group of rows. It names its
// columns, so each value lands in its own column whatever order the file's table has. With a
// `keep` condition (SQL on the table's column names, with one parameter, bound to `keep_value`)
// only the rows for which it is true are stored, in the order given.
class TableWriter {
 public:
  TableWriter(const char* verb, const char* table, std::span<const std::string_view> columns)
      : verb_(verb), table_(table), names_(columns), columns_(columns.size()) {}

  void keep_only(std::string condition, std::string value) {
    keep_ = std::move(condition);
    keep_value_ = std::move(value);
    many_.reset();
    one_.reset();
  }

  void write(Connection& conn, const std::vector<const SqlRow*>& rows) {
    if (rows.empty()) return;
    if (per_statement_ == 0) {
      const int limit = sqlite3_limit(conn.raw(), SQLITE_LIMIT_VARIABLE_NUMBER, -1);
      per_statement_ = std::clamp<size_t>(static_cast<size_t>(std::max(limit - 1, 1)) / columns_, 1,
                                          ROWS_PER_STATEMENT);
    }
    size_t i = 0;
    if (per_statement_ > 1 && rows.size() >= per_statement_) {
      if (!many_) many_.emplace(conn.prepare(insert_sql(per_statement_)));
      for (; i + per_statement_ <= rows.size(); i += per_statement_) {
        run(conn, *many_, rows, i, per_statement_);
      }
    }
    if (i < rows.size() && !one_) one_.emplace(conn.prepare(insert_sql(1)));
    for (; i < rows.size(); ++i) run(conn, *one_, rows, i, 1);
  }

 private:
  std::string insert_sql(size_t row_count) const {
    std::string values = "VALUES ";
    for (size_t r = 0; r < row_count; ++r) {
      values += r ? ", (" : "(";
      for (size_t c = 0; c < columns_; ++c) values += c ? ", ?" : "?";
      values += ")";
    }
    std::string head = std::string(verb_) + " INTO " + table_ + " (";
    for (size_t c = 0; c < columns_; ++c) {
      if (c) head += ", ";
      head += names_[c];
    }
    head += ") ";
    if (!keep_) return head + values;
    // The values get the column names so the condition reads as it would on the table.
    std::string select = "SELECT ";
    for (size_t c = 0; c < columns_; ++c) {
      select += (c ? ", column" : "column") + std::to_string(c + 1) + " AS \"";
      select += names_[c];
      select += "\"";
    }
    return head + "SELECT * FROM (" + select + " FROM (" + values + ")) WHERE " + *keep_;
  }

  // Binds rows [first, first + count) and runs the statement once.
  void run(Connection& conn, Statement& statement, const std::vector<const SqlRow*>& rows,
           size_t first, size_t count) const {
    sqlite3_stmt* raw = statement.raw();
    for (size_t r = 0; r < count; ++r) {
      const SqlRow& row = *rows[first + r];
      const size_t base = r * columns_;
      // Bindings are cleared after every run, so nulls need no call, and text can be bound in
      // place: the row outlives the step.
      for (size_t i = 0; i < row.size() && i < columns_; ++i) {
        const int index = static_cast<int>(base + i + 1);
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
    }
    if (keep_) {
      const int rc =
          sqlite3_bind_text64(raw, static_cast<int>(count * columns_ + 1), keep_value_.data(),
                              keep_value_.size(), SQLITE_STATIC, SQLITE_UTF8);
      if (rc != SQLITE_OK) {
        sqlite3_clear_bindings(raw);
        conn.fail(rc);
      }
    }
    try {
      statement.run();
    } catch (...) {
      sqlite3_clear_bindings(raw);
      throw;
    }
    sqlite3_clear_bindings(raw);
  }

  const char* verb_;
  const char* table_;
  std::span<const std::string_view> names_;
  size_t columns_;
  size_t per_statement_ = 0;
  std::optional<std::string> keep_;
  std::string keep_value_;
  std::optional<Statement> many_;
  std::optional<Statement> one_;
};

long long pragma_value(Connection& conn, const char* pragma) {
  Statement st = conn.prepare(std::string("PRAGMA ") + pragma);
  return st.step() ? st.column_int64(0) : 0;
}

// Switches foreign-key checks off while it lives, for writes whose parents exist by
// construction: each check is one more index search per row. The setting only changes outside
// a transaction, so inside one this does nothing.
class ForeignKeysOff {
 public:
  explicit ForeignKeysOff(Connection& conn) : conn_(conn) {
    if (!conn_.in_transaction() && pragma_value(conn_, "foreign_keys") == 1) {
      conn_.exec_script("PRAGMA foreign_keys = OFF");
      restore_ = true;
    }
  }
  ForeignKeysOff(const ForeignKeysOff&) = delete;
  ForeignKeysOff& operator=(const ForeignKeysOff&) = delete;
  ~ForeignKeysOff() {
    if (!restore_) return;
    try {
      conn_.exec_script("PRAGMA foreign_keys = ON");
    } catch (...) {
      // Only a closed or broken connection gets here.
    }
  }

 private:
  Connection& conn_;
  bool restore_ = false;
};

}  // namespace

// Switches the connection's file map off while it lives. A large write touches pages all over
// the file, and through the map every one of them would stay in the process's memory.
class FileMapOff {
 public:
  explicit FileMapOff(Connection& conn) : conn_(conn), saved_(pragma_value(conn, "mmap_size")) {
    if (saved_ > 0) conn_.exec_script("PRAGMA mmap_size = 0");
  }
  FileMapOff(const FileMapOff&) = delete;
  FileMapOff& operator=(const FileMapOff&) = delete;
  ~FileMapOff() {
    if (saved_ <= 0) return;
    try {
      conn_.exec_script("PRAGMA mmap_size = " + std::to_string(saved_));
    } catch (...) {
      // Only a closed or broken connection gets here; reads work without the map.
    }
  }

 private:
  Connection& conn_;
  long long saved_;
};

struct HandRowWriter::Tables {
  // Every child row's hand is stored before it (this batch or earlier), so the engine's checks
  // could never fail.
  std::optional<ForeignKeysOff> checks_off;
  std::optional<FileMapOff> map_off;
  TableWriter hands{"INSERT OR IGNORE", "hands", HAND_COLS};
  TableWriter players{"INSERT OR IGNORE", "hand_players", HAND_PLAYER_COLS};
  TableWriter actions{"INSERT", "actions", ACTION_COLS};
  TableWriter stats{"INSERT OR REPLACE", "hand_player_stats", STATS_COLS};
  TableWriter exploits{"INSERT OR REPLACE", "population_exploit_lines", EXPLOIT_LINE_COLS};
  TableWriter matchups{"INSERT OR REPLACE", "preflop_matchup_lines", MATCHUP_LINE_COLS};
  TableWriter actors{"INSERT OR REPLACE", "preflop_actors", PREFLOP_ACTOR_COLS};
  TableWriter nodes{"INSERT", "decision_nodes", DECISION_NODE_COLS};
  // The batch's stats rows, which the summary reads until the batch is written (declared after
  // them, the summary is destroyed first, so its work ends before they go), and its hands.
  std::vector<const SqlRow*> stat_rows;
  std::vector<std::string> hand_ids;
  std::optional<detail::SummaryWriter> summary;
  std::optional<detail::MatchupWriter> matchup_summary;
  std::vector<const SqlRow*> rows;
  std::vector<std::string> matchup_hands;

  // Writes one table's rows of every set, in set order.
  template <typename Pick>
  void write(Connection& conn, TableWriter& table, const std::vector<HandRowSet>& sets, Pick pick) {
    rows.clear();
    for (const auto& set : sets) pick(set, rows);
    table.write(conn, rows);
  }
};

HandRowWriter::HandRowWriter(Connection& conn, const std::optional<std::string>& trim_for_hero)
    : conn_(conn), tables_(std::make_unique<Tables>()) {
  tables_->checks_off.emplace(conn_);
  tables_->map_off.emplace(conn_);
  if (trim_for_hero && !trim_for_hero->empty()) {
    // Exactly the rows the trim would leave: it deletes where this is true.
    tables_->nodes.keep_only(
        "NOT COALESCE(player_name != ? AND NOT (" + family_keep_condition() + "), 0)",
        *trim_for_hero);
  }
  // The hero's rows are summarised apart; this may first add the hero's stored rows.
  tables_->summary.emplace(conn_, trim_for_hero);
  tables_->matchup_summary.emplace(conn_, trim_for_hero);
  saved_cache_size_ = pragma_value(conn_, "cache_size");
  saved_autocheckpoint_ = pragma_value(conn_, "wal_autocheckpoint");
  conn_.exec_script("PRAGMA cache_size = " + std::to_string(-WRITE_CACHE_KIB));
  conn_.exec_script("PRAGMA wal_autocheckpoint = " + std::to_string(WRITE_AUTOCHECKPOINT_PAGES));
}

HandRowWriter::~HandRowWriter() {
  try {
    conn_.exec_script("PRAGMA cache_size = " + std::to_string(saved_cache_size_));
    conn_.exec_script("PRAGMA wal_autocheckpoint = " + std::to_string(saved_autocheckpoint_));
  } catch (...) {
    // A closed or failed connection keeps the larger settings; nothing stored depends on them.
  }
}

void HandRowWriter::write_batch(const std::vector<HandRowSet>& sets, bool primary) {
  using Rows = std::vector<const SqlRow*>;
  Tables& t = *tables_;
  try {
    if (primary) {
      t.write(conn_, t.hands, sets, [](const HandRowSet& s, Rows& out) { out.push_back(&s.hand); });
      t.write(conn_, t.players, sets, [](const HandRowSet& s, Rows& out) {
        for (const auto& r : s.players) out.push_back(&r);
      });
      t.write(conn_, t.actions, sets, [](const HandRowSet& s, Rows& out) {
        for (const auto& r : s.actions) out.push_back(&r);
      });
    }
    // The summary follows the stats rows in the same transaction.
    t.hand_ids.clear();
    t.stat_rows.clear();
    for (const auto& set : sets) {
      if (!set.stats.empty())
        if (const auto* id = std::get_if<std::string>(&set.stats.front().front()))
          t.hand_ids.push_back(*id);
      for (const auto& r : set.stats) t.stat_rows.push_back(&r);
    }
    t.summary->before_rows(t.hand_ids, t.stat_rows);
    t.stats.write(conn_, t.stat_rows);
    t.summary->after_rows();
    t.write(conn_, t.exploits, sets, [](const HandRowSet& s, Rows& out) {
      if (s.exploit) out.push_back(&*s.exploit);
    });
    // The matchup summary takes out what the hands' stored lines held and adds them back as
    // written.
    t.matchup_hands.clear();
    for (const auto& set : sets)
      if (!set.matchups.empty())
        if (const auto* id = std::get_if<std::string>(&set.matchups.front().front()))
          t.matchup_hands.push_back(*id);
    t.matchup_summary->before_lines(t.matchup_hands);
    t.write(conn_, t.matchups, sets, [](const HandRowSet& s, Rows& out) {
      for (const auto& r : s.matchups) out.push_back(&r);
    });
    t.matchup_summary->after_lines(t.matchup_hands);
    t.write(conn_, t.actors, sets, [](const HandRowSet& s, Rows& out) {
      for (const auto& r : s.actors) out.push_back(&r);
    });
    t.write(conn_, t.nodes, sets, [](const HandRowSet& s, Rows& out) {
      for (const auto& r : s.nodes) out.push_back(&r);
    });
    t.summary->finish_batch();
    conn_.commit();
  } catch (...) {
    t.summary->drop_batch();
    conn_.rollback();
    throw;
  }
}

namespace {

struct Analysed {
  std::optional<HandRowSet> rows;
  std::string hand_id;
  std::string error;
};

Analysed analyse_one(const models::Hand& hand, const ImportOptions& options) {
  Analysed out;
  out.hand_id = hand.hand_id;
  try {
    out.rows = options.analyse ? options.analyse(hand, options.ev_iterations, options.hero)
                               : build_hand_data(hand, options.ev_iterations, options.hero);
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
long long analyse_and_write(HandRowWriter& writer, const std::vector<const models::Hand*>& hands,
                            const ImportOptions& options, bool primary, long long done_before,
                            long long total,
                            std::vector<std::pair<std::string, std::string>>& problems,
                            long long* cash_written) {
  const config::Logger& log = config::get_logger("database.hand_import");
  const size_t batch_size = options.batch_size == 0 ? 500 : options.batch_size;
  std::vector<HandRowSet> batch;
  // Releasing a written batch's many small strings and rows is a noticeable share of this
  // thread's time. At most two batches wait; when freeing falls behind, this thread frees.
  Disposer disposer(2);
  long long done = done_before;
  long long written = 0;
  const auto flush = [&] {
    writer.write_batch(batch, primary);
    disposer.dispose(std::make_shared<std::vector<HandRowSet>>(std::move(batch)));
    batch = {};
  };
  run_pool<Analysed>(
      hands.size(), options.workers.value_or(default_worker_count()), CHUNK,
      [&](size_t i) { return analyse_one(*hands[i], options); },
      [&](Analysed&& result) {
        ++done;
        if (result.rows) {
          if (cash_written && result.rows->cash) ++*cash_written;
          batch.push_back(std::move(*result.rows));
          ++written;
        } else {
          log.warning("Failed to analyse hand " + result.hand_id + ": " + result.error);
          problems.emplace_back(result.hand_id, result.error);
        }
        if ((done - done_before) % static_cast<long long>(batch_size) == 0) {
          flush();
          if (options.on_progress) options.on_progress(done, total);
        }
      });
  flush();
  return written;
}

// A read-only second connection to the database file, or none for an in-memory database or
// when it cannot be opened (the caller then reads on its own connection).
std::optional<Connection> open_reader(PokerDatabase& db) {
  const std::string& path = db.db_path();
  if (path.empty() || path == ":memory:" || path.rfind("file:", 0) == 0) return std::nullopt;
  try {
    // Waits as long as the database's own connection; one thread at a time: opened here, read
    // by the loader.
    return Connection::open_read_only(path, 5000, false);
  } catch (const std::exception& e) {
    config::get_logger("database.hand_import")
        .warning(std::string("Rebuild reads on the writing connection: ") + e.what());
    return std::nullopt;
  }
}

// One window of stored hands with the hands of it that could not be read back.
struct StoredWindow {
  std::vector<models::Hand> hands;
  LoadProblems damaged;
};

// Calls `sink` with every stored hand a window at a time, in rowid order. The next window is
// read and decoded on a second connection and thread while `sink` works on the current one;
// at most one window waits, so memory stays bounded. An exception from either side stops both.
void for_each_window_ahead(PokerDatabase& db, const std::function<void(StoredWindow&&)>& sink) {
  std::optional<Connection> reader = open_reader(db);
  if (!reader) {
    long long after = 0;
    for (;;) {
      StoredWindow window;
      auto [hands, last] = load_stored_window(db.conn, after, REBUILD_WINDOW, &window.damaged);
      if (last == after) return;
      after = last;
      window.hands = std::move(hands);
      sink(std::move(window));
    }
  }
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<StoredWindow> waiting;
  bool finished = false;
  bool stop = false;
  std::exception_ptr error;
  std::thread loader([&] {
    try {
      long long after = 0;
      for (;;) {
        {
          // Read the next window only once the last one was taken.
          std::unique_lock<std::mutex> lock(mutex);
          changed.wait(lock, [&] { return stop || !waiting; });
          if (stop) break;
        }
        StoredWindow window;
        auto [hands, last] = load_stored_window(*reader, after, REBUILD_WINDOW, &window.damaged);
        if (last == after) break;
        after = last;
        window.hands = std::move(hands);
        std::lock_guard<std::mutex> lock(mutex);
        waiting = std::move(window);
        changed.notify_all();
      }
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(mutex);
    finished = true;
    changed.notify_all();
  });
  const auto stop_loader = [&] {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stop = true;
    }
    changed.notify_all();
    loader.join();
  };
  try {
    for (;;) {
      StoredWindow window;
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return waiting || finished; });
        if (!waiting) break;
        window = std::move(*waiting);
        waiting.reset();
      }
      changed.notify_all();
      sink(std::move(window));
    }
  } catch (...) {
    stop_loader();
    throw;
  }
  stop_loader();
  if (error) std::rethrow_exception(error);
}

constexpr std::array<const char*, 5> REBUILT_TABLES = {
    "hand_player_stats", "population_exploit_lines", "preflop_matchup_lines", "preflop_actors",
    "decision_nodes"};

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
      out.exploit = SqlRow{
          hand.hand_id,         line->player_name,       played_at,      stakes,
          sql_opt(hand.source), sql_opt(hand.big_blind), line->position, line->role,
          line->line,           line->size_bucket,       line->s_ratio,  sql_flag(line->called),
          sql_opt(line->held)};
    }
    for (const auto& m : an::detect_matchup_lines(hand, hero_view)) {
      out.matchups.push_back({hand.hand_id, m.player_name, played_at, stakes, sql_opt(hand.source),
                              sql_opt(hand.big_blind), m.decision_type, m.hero_position,
                              m.opponent_position, m.action, m.profit,
                              m.hole_cards ? SqlValue(m.hole_cards->first) : SqlValue{},
                              m.hole_cards ? SqlValue(m.hole_cards->second) : SqlValue{}});
    }
  }
  for (const auto& [player, tags] : facts.actors) {
    auto pos = positions.find(player);
    for (const auto& tag : tags) {
      out.actors.push_back(
          {hand.hand_id, player, pos != positions.end() ? SqlValue(pos->second) : SqlValue{}, tag});
    }
  }
  out.nodes = node_rows(hand);
  return out;
}

ImportOutcome import_hands_with_outcome(PokerDatabase& db, const std::vector<models::Hand>& hands,
                                        const ImportOptions& options) {
  ImportOutcome outcome;
  const FileMapOff map_off(db.conn);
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
  {
    HandRowWriter writer(db.conn, options.hero);
    outcome.inserted = analyse_and_write(writer, kept, options, true, 0, total, outcome.problems,
                                         &outcome.cash_inserted);
  }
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

RebuildOutcome rebuild_hand_player_stats(PokerDatabase& db, const ImportOptions& options) {
  const config::Logger& log = config::get_logger("database.hand_import");
  RebuildOutcome outcome;
  if (!options.hero || options.hero->empty()) {
    // The hero-only sites keep their rows under the hero's name: rebuilding without it would
    // drop them, so the rebuild waits until a hero is known.
    log.warning("Rebuild postponed: no hero name is configured");
    outcome.status = RebuildStatus::postponed_no_hero;
    return outcome;
  }
  Connection& conn = db.conn;
  try {
    db.set_derived_state("stats_rebuild_in_progress", "1");
    conn.execute("DELETE FROM derived_state WHERE key = 'decision_nodes_version'");
    conn.execute("DELETE FROM leak_engine_cache");
    conn.execute("DELETE FROM derived_state WHERE key LIKE 'training_records|%'");
    conn.commit();
  } catch (...) {
    conn.rollback();
    throw;
  }
  const FileMapOff map_off(conn);
  DroppedIndexes dropped(conn, REBUILT_TABLES);
  {
    // Deleting child rows cannot break a reference, and without the checks the engine empties
    // each table at once instead of row by row.
    ForeignKeysOff checks_off(conn);
    try {
      // Asked before the rows go: afterwards no summary describes them.
      const bool population_kept = detail::population_summary_current(conn);
      dropped.drop();
      for (const char* table : REBUILT_TABLES) conn.execute(std::string("DELETE FROM ") + table);
      // With no stats rows left the empty summaries describe them again; the writers refill them.
      detail::clear_stats_summary(conn);
      if (population_kept) detail::clear_population_summary(conn);
      detail::clear_matchup_summary(conn);
      conn.commit();
    } catch (...) {
      conn.rollback();
      throw;
    }
  }

  const long long total = db.hand_count();
  long long done = 0;
  {
    HandRowWriter writer(conn, options.hero);
    for_each_window_ahead(db, [&](StoredWindow&& window) {
      // A hand whose stored data does not decode costs that hand alone: it gets no derived rows.
      for (auto& problem : window.damaged) outcome.problems.push_back(std::move(problem));
      done += static_cast<long long>(window.damaged.size());
      std::vector<const models::Hand*> refs;
      refs.reserve(window.hands.size());
      for (const auto& h : window.hands) refs.push_back(&h);
      outcome.rebuilt +=
          analyse_and_write(writer, refs, options, false, done, total, outcome.problems, nullptr);
      done += static_cast<long long>(window.hands.size());
    });
  }

  try {
    // No trim: the table was emptied and every node since went through the writer's filter.
    db.set_derived_state("decision_nodes_version", std::to_string(an::NODES_VERSION));
    dropped.restore();
    long long generation = 0;
    if (auto stored = db.derived_state("stats_rebuild_generation")) {
      try {
        generation = std::stoll(*stored);
      } catch (const std::exception&) {
        generation = 0;
      }
    }
    // The summary's record of what it describes names the generation too.
    const bool summary_current = detail::stats_summary_current(conn);
    const bool matchups_current = detail::matchup_summary_current(conn);
    db.set_derived_state("stats_rebuild_generation", std::to_string(generation + 1));
    if (summary_current) detail::restamp_stats_summary(conn);
    if (matchups_current) detail::stamp_matchup_summary(conn);
    conn.execute("DELETE FROM derived_state WHERE key = 'stats_rebuild_in_progress'");
    conn.commit();
    dropped.committed();
  } catch (...) {
    conn.rollback();
    throw;
  }
  if (options.on_progress) options.on_progress(total, total);
  return outcome;
}

}  // namespace quillrake::database
