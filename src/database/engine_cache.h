#pragma once

#include <optional>
#include <string>

#include "core/coaching/leak_engine.h"
#include "database/engine_scope.h"
#include "database/sqlite.h"

// The data version that tells whether a stored result (or anything else derived from the
// decision nodes) is current, and the cache of engine results per scope signature.
namespace quillrake::database {

class PokerDatabase;

/// "ENGINE_VERSION:max decision_nodes rowid:cash hands:rebuild generation"; the engine version
/// and three zeros on an empty database. Three reads on `conn`; inside a transaction they see its
/// snapshot.
std::string data_version(Connection& conn);

/// A cached result and whether it was computed from the current data.
struct CachedResult {
  std::optional<core::coaching::EngineResult> result;  ///< absent: no row, or unreadable
  bool current = false;
};

/// The stored result for `signature`; an unreadable row counts as absent (and not current).
CachedResult cached_result(Connection& conn, const std::string& signature);
CachedResult cached_result(PokerDatabase& db, const std::string& signature);

/// Stores the result in one "BEGIN IMMEDIATE" transaction when the data version still equals
/// `version` and no stop is asked; false (table untouched) otherwise or on a database error.
/// The caller holds query_lock().
bool store_result_if_current(PokerDatabase& db, const std::string& signature,
                             const std::string& version, const core::coaching::EngineResult& result,
                             const StopCheck& should_stop = {});
/// Writes the row without any check and commits; false on a database error. Never raises.
bool store_result(PokerDatabase& db, const std::string& signature, const std::string& version,
                  const core::coaching::EngineResult& result);

/// The engine result's stored JSON text (", " and ": ", ASCII-escaped).
std::string result_json_text(const core::coaching::EngineResult& result);

}  // namespace quillrake::database
