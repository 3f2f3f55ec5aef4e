#include "database/engine_cache.h"

#include "base/json_writer.h"
#include "config/logging.h"
#include "core/coaching/leak_records.h"
#include "database/poker_database.h"

namespace quillrake::database {

namespace coaching = core::coaching;

namespace {

const config::Logger& engine_log() { return config::get_logger("database.engine_cache"); }

}  // namespace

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

}  // namespace quillrake::database
