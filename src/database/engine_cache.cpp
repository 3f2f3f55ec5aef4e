#include "database/engine_cache.h"

#include <array>
#include <utility>

#include "base/json_writer.h"
#include "config/logging.h"
#include "core/coaching/leak_records.h"
#include "database/poker_database.h"

namespace quillrake::database {

namespace coaching = core::coaching;

namespace {

const config::Logger& engine_log() { return config::get_logger("database.engine_cache"); }

}  // namespace

namespace {

constexpr const char* COUNT_CASH_HANDS = "SELECT COUNT(*) FROM hands WHERE session_type = 'cash'";

// The triggers that keep the count. A REPLACE into `hands` would go uncounted (its deletes fire
// no trigger), but nothing writes hands that way.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> CASH_COUNT_TRIGGERS = {{
    {"hands_cash_count_insert",
     "CREATE TRIGGER hands_cash_count_insert AFTER INSERT ON hands "
     "WHEN NEW.session_type = 'cash' BEGIN "
     "UPDATE derived_state SET value = value + 1 WHERE key = 'cash_hand_count'; END"},
    {"hands_cash_count_delete",
     "CREATE TRIGGER hands_cash_count_delete AFTER DELETE ON hands "
     "WHEN OLD.session_type = 'cash' BEGIN "
     "UPDATE derived_state SET value = value - 1 WHERE key = 'cash_hand_count'; END"},
    {"hands_cash_count_update",
     "CREATE TRIGGER hands_cash_count_update AFTER UPDATE OF session_type ON hands "
     "WHEN (OLD.session_type = 'cash') IS NOT (NEW.session_type = 'cash') BEGIN "
     "UPDATE derived_state SET value = value + "
     "CASE WHEN NEW.session_type = 'cash' THEN 1 ELSE -1 END "
     "WHERE key = 'cash_hand_count'; END"},
}};

// The triggers of ours present, as a condition's value list.
std::string trigger_names() {
  std::string out;
  for (const auto& [name, sql] : CASH_COUNT_TRIGGERS)
    out += (out.empty() ? "'" : ", '") + std::string(name) + "'";
  return out;
}

// The kept count, or none when the file keeps none that can be trusted: the key is missing or
// not a whole number, or a trigger is missing. Columns `count_col` and `triggers_col` of `st`.
std::optional<std::int64_t> kept_count(const Statement& st, int count_col, int triggers_col) {
  if (st.column_int64(triggers_col) != static_cast<std::int64_t>(CASH_COUNT_TRIGGERS.size()))
    return std::nullopt;
  if (sqlite3_column_type(st.raw(), count_col) != SQLITE_INTEGER) {
    // Stored as text by the column's affinity; a whole number reads back as an integer.
    const std::optional<std::string> text = st.column_opt_text(count_col);
    if (!text || text->empty() || text->find_first_not_of("-0123456789") != std::string::npos)
      return std::nullopt;
  }
  return st.column_int64(count_col);
}

}  // namespace

std::string data_version(Connection& conn) {
  static const std::string sql =
      "SELECT (SELECT COALESCE(MAX(rowid), 0) FROM decision_nodes), "
      "(SELECT value FROM derived_state WHERE key = 'cash_hand_count'), "
      "(SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN (" +
      trigger_names() +
      ")), "
      "(SELECT value FROM derived_state WHERE key = 'stats_rebuild_generation')";
  Statement st = conn.prepare(sql);
  st.step();
  const std::int64_t max_node = st.column_int64(0);
  std::optional<std::int64_t> cash_hands = kept_count(st, 1, 2);
  std::string generation = "0";
  if (!st.is_null(3)) generation = st.column_text(3);
  st.reset();
  if (!cash_hands) {
    Statement cash = conn.prepare(COUNT_CASH_HANDS);
    cash_hands = cash.step() ? cash.column_int64(0) : 0;
  }
  return std::to_string(coaching::ENGINE_VERSION) + ":" + std::to_string(max_node) + ":" +
         std::to_string(*cash_hands) + ":" + generation;
}

namespace detail {

void prepare_cash_hand_count(Connection& conn) {
  const auto kept = [&conn] {
    Statement st = conn.prepare(
        "SELECT (SELECT value FROM derived_state WHERE key = 'cash_hand_count'), "
        "(SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN (" +
        trigger_names() + "))");
    st.step();
    return kept_count(st, 0, 1).has_value();
  };
  if (kept()) return;
  Transaction write(conn, Transaction::Mode::immediate);
  // Looked at again under the write lock: another connection may have done it meanwhile.
  if (!kept()) {
    Statement st = conn.prepare("SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND name = ?");
    for (const auto& [name, create] : CASH_COUNT_TRIGGERS) {
      st.bind(1, name);
      const bool present = st.step();
      st.reset();
      if (!present) conn.exec_script(create);
    }
    conn.execute("INSERT OR REPLACE INTO derived_state (key, value) VALUES (?, (" +
                     std::string(COUNT_CASH_HANDS) + "))",
                 CASH_HAND_COUNT_KEY);
  }
  write.commit();
}

}  // namespace detail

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

}  // namespace quillrake::database
