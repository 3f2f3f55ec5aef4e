#include "database/dropped_indexes.h"

#include <string_view>

#include "base/text.h"
#include "config/logging.h"

namespace quillrake::database {
namespace {

constexpr std::string_view DROPPED_INDEX_KEY = "dropped_index|";

const config::Logger& log() { return config::get_logger("database.dropped_indexes"); }

std::string quoted_name(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';  // doubled inside a quoted name
    out += c;
  }
  return out + "\"";
}

// Recreates every index recorded as dropped and forgets the records.
void restore_recorded(Connection& conn) {
  const std::vector<std::pair<std::string, std::string>> pending = recorded_dropped_indexes(conn);
  Statement exists = conn.prepare("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?");
  for (const auto& [name, sql] : pending) {
    exists.bind(1, name);
    const bool present = exists.step();
    exists.reset();
    // The text comes from the file: run it only when it is one CREATE INDEX statement.
    if (present || base::ascii_lower(std::string_view(sql).substr(0, 13)) != "create index ") {
      continue;
    }
    try {
      conn.prepare(sql).run();
    } catch (const SqliteError& e) {
      // A broken record must not stop the database from opening; the schema's own indexes are
      // made again by the schema script in any case.
      log().warning("Index " + name + " not restored: " + e.what());
    }
  }
  if (!pending.empty()) {
    conn.execute("DELETE FROM derived_state WHERE substr(key, 1, ?) = ?",
                 static_cast<long long>(DROPPED_INDEX_KEY.size()), DROPPED_INDEX_KEY);
  }
}

}  // namespace

std::vector<std::pair<std::string, std::string>> recorded_dropped_indexes(Connection& conn) {
  std::vector<std::pair<std::string, std::string>> pending;
  Statement st = conn.prepare(
      "SELECT substr(key, ?), value FROM derived_state WHERE substr(key, 1, ?) = ? "
      "ORDER BY rowid");
  st.bind_all(static_cast<long long>(DROPPED_INDEX_KEY.size() + 1),
              static_cast<long long>(DROPPED_INDEX_KEY.size()), DROPPED_INDEX_KEY);
  while (st.step()) pending.emplace_back(st.column_text(0), st.column_text(1));
  return pending;
}

DroppedIndexes::~DroppedIndexes() {
  if (!dropped_) return;
  try {
    conn_.rollback();
    Transaction tx(conn_, Transaction::Mode::immediate);
    restore_recorded(conn_);
    tx.commit();
  } catch (...) {
    // The records stay, so the next open rebuilds them.
  }
}

void DroppedIndexes::drop() {
  Statement list = conn_.prepare(
      "SELECT m.name, m.sql FROM sqlite_master m, pragma_index_list(m.tbl_name) l "
      "WHERE m.type = 'index' AND m.tbl_name = ? AND m.sql IS NOT NULL AND l.name = m.name "
      "AND l.origin = 'c' AND l.\"unique\" = 0");
  for (const char* table : tables_) {
    list.bind(1, table);
    while (list.step()) indexes_.emplace_back(list.column_text(0), list.column_text(1));
    list.reset();
  }
  for (const auto& [name, sql] : indexes_) {
    const std::string key = std::string(DROPPED_INDEX_KEY) + name;
    conn_.execute("INSERT OR REPLACE INTO derived_state (key, value) VALUES (?, ?)", key, sql);
    try {
      conn_.exec_script("DROP INDEX " + quoted_name(name));
    } catch (const SqliteError&) {
      // A statement the caller still holds open on this connection forbids it: the rest are
      // kept and filled row by row.
      conn_.execute("DELETE FROM derived_state WHERE key = ?", key);
      break;
    }
    dropped_ = true;
  }
}

void DroppedIndexes::restore() { restore_recorded(conn_); }

void restore_dropped_indexes(Connection& conn) {
  {
    Statement has =
        conn.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'derived_state'");
    if (!has.step()) return;
  }
  {
    // Looked up first so an ordinary open takes no write lock.
    Statement pending =
        conn.prepare("SELECT 1 FROM derived_state WHERE substr(key, 1, ?) = ? LIMIT 1");
    pending.bind_all(static_cast<long long>(DROPPED_INDEX_KEY.size()), DROPPED_INDEX_KEY);
    if (!pending.step()) return;
  }
  try {
    Transaction tx(conn, Transaction::Mode::immediate);
    restore_recorded(conn);
    tx.commit();
  } catch (const SqliteError& e) {
    // A file that cannot be written still opens; the records wait for the next open.
    log().warning(std::string("Dropped indexes not restored: ") + e.what());
  }
}

}  // namespace quillrake::database
