#pragma once

#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/iso_datetime.h"
#include "core/coaching/leak_engine.h"
#include "core/coaching/leak_families.h"
#include "core/coaching/leak_records.h"
#include "database/hand_list_row.h"
#include "database/query_conditions.h"
#include "database/scope.h"
#include "database/sql_value.h"
#include "database/sqlite.h"

/// The leak engine's side of the hand database: the queries that feed it from the stored
/// decision nodes, its read-only run on a connection of its own, the data version that tells
/// whether a stored result (or anything else derived from the nodes) is current, and the cache of
/// results per scope. The Focus and practice storage share the scope, the version and the
/// read-only connection from here.
namespace quillrake::database {

class PokerDatabase;

/// The optional stop check of an analysis: returns true once the caller wants the work stopped.
using StopCheck = std::function<bool()>;

/// Ends a stopped engine run (or any read-only analysis). Carries no message, so the pages'
/// error path receives an empty text and shows nothing.
class EngineCancelled : public std::exception {
 public:
  const char* what() const noexcept override { return ""; }
};

/// Throws EngineCancelled when `should_stop` is set and returns true.
void check_stop(const StopCheck& should_stop);

/// Seconds of full rebuild per stored hand, the base of the rebuild estimate.
inline constexpr double REBUILD_SECONDS_PER_HAND = 0.0010340017371229184;

/// The engine's conditions over `decision_nodes` columns for a scope: the three cash / heads-up
/// exclusions always first, then the scope's period (only when both days are given, both
/// included), stake and site, each when given; every value travels as a parameter. The scope's
/// player is the hero the feeders bind themselves; its game type and position are not used (the
/// engine looks at cash decisions, every position but the heads-up ones).
detail::Conditions engine_conditions(const Scope& scope);

/// The 169 hand classes in grid order: "AA", "AKs" ... "A2s", "AKo", "KK", "KQs" ...
const std::vector<std::string>& all_hands();

/// "SEAT|OPPONENT" (as in "BB|BTN") -> every hand class the solver answers there, separated by
/// single spaces, in all_hands() order. Pairs without an answered class have no entry.
using SolverCoverage = std::map<std::string, std::string, std::less<>>;
/// The same keys, each with its classes as a set (what readers make of a SolverCoverage).
using CoverageSets = std::map<std::string, std::set<std::string, std::less<>>, std::less<>>;

/// The solver's share (0 to 1) of the family's solver action for one decision; none when a seat,
/// the hole class or the family's solver action is missing, or the solver has no answer.
/// "BTN/SB" is read as "SB" on both seats.
std::optional<double> solver_rate(const core::coaching::Family& family,
                                  const std::optional<std::string>& position,
                                  const std::optional<std::string>& opponent,
                                  const std::optional<std::string>& hole);

/// Every seat pair the solver answers for this family; empty for a family without solver action.
SolverCoverage solver_coverage(const core::coaching::Family& family);
/// True when the decision lies inside `coverage`; false when a seat or the hole class is missing.
/// "BTN/SB" is read as "SB" on both seats.
bool covered_by(const CoverageSets& coverage, const std::optional<std::string>& position,
                const std::optional<std::string>& opponent, const std::optional<std::string>& hole);

/// The hero's decisions of one family in scope, unordered. Two feeders per family; `conn` may be
/// the shared connection (caller holds query_lock()) or a read-only one.
std::vector<core::coaching::HeroRow> family_rows(Connection& conn,
                                                 const core::coaching::Family& family,
                                                 const std::string& hero,
                                                 const detail::Conditions& scope);
/// The pool's (hits, decisions) per cell and stakes label for one family, from one grouped
/// query; ("all", "all") is the whole family. A null stakes label is the bucket "".
core::coaching::CellPools family_pool(Connection& conn, const core::coaching::Family& family,
                                      const std::string& hero, const detail::Conditions& scope);
/// Distinct hands of the hero's preflop decision nodes in scope.
long long hero_hand_count(Connection& conn, const std::string& hero,
                          const detail::Conditions& scope);

/// What the engine is fed: every family's hero rows and pool counts, and the hero's hand count.
struct FamiliesFeed {
  core::coaching::FamiliesRows rows;
  core::coaching::FamiliesPool pools;
  long long hero_hands = 0;
  int scans = 1;  ///< connections that read the nodes at once
};

/// The same rows (in the same order), pools and count that family_rows, family_pool and
/// hero_hand_count give one query at a time, from a single scan of the scope's decision nodes.
/// Checks `should_stop` before the scan, every few dozen nodes and before each family's
/// assembly, and throws EngineCancelled.
FamiliesFeed feed_families(Connection& conn, const std::vector<core::coaching::Family>& families,
                           const std::string& hero, const detail::Conditions& scope,
                           const StopCheck& should_stop = {});

/// feed_families for a read-only connection `conn` to `db_path` whose first read gave `version`:
/// the nodes are split into storage ranges scanned at once by up to `workers` read-only
/// connections of their own (0: one per core but one, at most 8), when there are at least
/// `min_nodes_per_worker` nodes per range. A worker whose snapshot shows another data version (a
/// commit came after the caller's first read) makes the caller's connection scan everything
/// instead. `should_stop` is only asked on the calling thread.
FamiliesFeed feed_families_split(const std::string& db_path, Connection& conn,
                                 const std::string& version,
                                 const std::vector<core::coaching::Family>& families,
                                 const std::string& hero, const detail::Conditions& scope,
                                 const StopCheck& should_stop = {}, int workers = 0,
                                 long long min_nodes_per_worker = 250000);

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

/// The key of one engine scope (`Scope::of(hero)` with the period, stake and site): the JSON array
/// [hero, first day, last day, stake, site] with nulls for what is not given (an empty text
/// counts as not given), compact with ", " and ASCII-escaped.
std::string signature(const Scope& scope);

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

/// A connection of its own for one analysis that never writes: the file opened read-only as
/// "file:<path>?mode=ro", busy wait 30 s, with a progress handler every 5,000 steps that
/// interrupts the running statement once `should_stop` returns true, and one read transaction
/// begun (its first read fixes the WAL snapshot). The destructor rolls back and closes.
/// Usable as a database handle through `conn`; use it from the thread that opened it.
class ReadOnlyConnection {
 public:
  static constexpr int BUSY_TIMEOUT_MS = 30000;
  static constexpr int PROGRESS_STEPS = 5000;

  /// Throws SqliteError when the file cannot be opened.
  ReadOnlyConnection(const std::string& db_path, StopCheck should_stop = {});
  ReadOnlyConnection(const ReadOnlyConnection&) = delete;
  ReadOnlyConnection& operator=(const ReadOnlyConnection&) = delete;
  ~ReadOnlyConnection();

  Connection conn;

 private:
  StopCheck should_stop_;
};

/// Runs `work(conn)` on a ReadOnlyConnection to `db_path` and returns its value. A SqliteError
/// (an interrupted statement is one) while `should_stop` returns true becomes EngineCancelled;
/// every other failure passes unchanged. The connection is closed in every case.
template <typename Work>
auto with_readonly_connection(const std::string& db_path, const StopCheck& should_stop, Work&& work)
    -> decltype(work(std::declval<Connection&>())) {
  try {
    ReadOnlyConnection ro(db_path, should_stop);
    return work(ro.conn);
  } catch (const SqliteError&) {
    if (should_stop && should_stop()) throw EngineCancelled();
    throw;
  }
}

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
std::vector<HandListRow> evidence_rows(Connection& conn, const std::string& hero,
                                       const std::vector<std::string>& hand_ids);

}  // namespace quillrake::database
