#pragma once

#include <string>
#include <vector>

#include "core/coaching/leak_engine.h"
#include "core/coaching/leak_families.h"
#include "core/coaching/leak_records.h"
#include "database/engine_scope.h"
#include "database/sqlite.h"

// What the leak engine is fed from the stored decision nodes: per family the hero's rows and the
// pool's counts, one query each or every family from one pass over the nodes, that pass split
// between several read-only connections on a large database.
namespace quillrake::database {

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

}  // namespace quillrake::database
