#pragma once

#include <string>
#include <vector>

#include "core/coaching/leak_engine.h"
#include "core/coaching/solver_coverage.h"
#include "database/engine_cache.h"
#include "database/engine_feed.h"
#include "database/engine_scope.h"
#include "database/readonly_connection.h"
#include "database/scope.h"
#include "database/sqlite.h"
#include "models/hand_list_row.h"

/// The leak engine's side of the hand database: its runs (on a given connection, or read-only
/// on connections of its own), whether the stored nodes allow one, the rebuild estimate and the
/// evidence rows of a finding. The scope, the feed, the result cache and the read-only
/// connection live in the headers included here.
namespace quillrake::database {

class PokerDatabase;

/// Seconds of full rebuild per stored hand, the base of the rebuild estimate.
inline constexpr double REBUILD_SECONDS_PER_HAND = 0.0010340017371229184;

/// True only when the decision-node status is "complete".
bool nodes_available(PokerDatabase& db);
/// Whole minutes of a full rebuild of `hands` stored hands (halves to even), at least 1.
long long rebuild_minutes(long long hands);
/// The text shown instead of findings while the decision-node status is not "complete";
/// `hands` counts every stored hand.
std::string history_message(const std::string& nodes_status, long long hands);

/// Feeds every family (feed_families) and runs the engine. Checks `should_stop` before the scan,
/// during it and before the analysis, and throws EngineCancelled; SQL errors pass through
/// unchanged.
/// `scope` is `Scope::of(hero)` with the period, stake and site.
core::coaching::EngineResult run_leak_engine(Connection& conn, const Scope& scope,
                                             const StopCheck& should_stop = {});

/// What a read-only engine run returns: the version of the snapshot it read, and its result.
struct ReadOnlyResult {
  std::string version;
  core::coaching::EngineResult result;
};

/// The whole engine run on a read-only connection of its own, one snapshot for the version and
/// every finding (a large database is read by several connections at once, see
/// feed_families_split). Takes no lock and never touches the shared connection. Throws
/// EngineCancelled when stopped, within milliseconds on a large database too; any other error
/// passes to the caller.
ReadOnlyResult compute_readonly(const std::string& db_path, const Scope& scope,
                                const StopCheck& should_stop = {});

/// The hero's stats rows of the given hands, newest first; no query for an empty list.
std::vector<models::HandListRow> evidence_rows(Connection& conn, const std::string& hero,
                                               const std::vector<std::string>& hand_ids);

}  // namespace quillrake::database
