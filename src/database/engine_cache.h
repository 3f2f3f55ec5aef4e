#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/coaching/leak_engine.h"
#include "database/engine_scope.h"
#include "database/sqlite.h"

// The data version that tells whether a stored result (or anything else derived from the
// decision nodes) is current, and the cache of engine results per scope signature.
namespace quillrake::database {

class PokerDatabase;

/// "ENGINE_VERSION:max decision_nodes rowid:cash hands:rebuild generation"; the engine version
/// and three zeros on an empty database. Read on `conn` in one statement, the cash hands from
/// the kept count (counted from `hands` only in a file that keeps none); inside a transaction
/// it sees its snapshot.
std::string data_version(Connection& conn);

namespace detail {

/// The derived-state key under which the number of cash hands is kept.
inline constexpr std::string_view CASH_HAND_COUNT_KEY = "cash_hand_count";

/// Keeps the number of cash hands beside the hands, so the data version need not count them:
/// triggers on `hands` move the kept count with every insert, delete and change of game type,
/// whoever writes. When the count or a trigger is missing (a new or older file, a lean backup's
/// empty derived state), makes the triggers and counts once, in one write transaction. Run by
/// the open after the migrations, outside any transaction.
void prepare_cash_hand_count(Connection& conn);

}  // namespace detail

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
