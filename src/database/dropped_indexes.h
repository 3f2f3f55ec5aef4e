#pragma once

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "database/sqlite.h"

// Indexes taken away while tables refill, and given back. Building an index once by sorting at
// the end is far cheaper than updating it row by row, so a rebuild drops the refilled tables'
// plain indexes (made by CREATE INDEX, not unique, so dropping one changes no insert's outcome).
// Each one's CREATE text waits in derived_state under "dropped_index|<name>" until it is made
// again, so a rebuild that dies in between gets them back at the next open. This sits below both
// the importer and the database handle, which restores at every open.
namespace quillrake::database {

/// The indexes one rebuild dropped. Destroyed before `committed`, it rolls back the caller's
/// transaction and restores them.
class DroppedIndexes {
 public:
  /// `tables` must outlive this object.
  DroppedIndexes(Connection& conn, std::span<const char* const> tables)
      : conn_(conn), tables_(tables) {}
  DroppedIndexes(const DroppedIndexes&) = delete;
  DroppedIndexes& operator=(const DroppedIndexes&) = delete;
  ~DroppedIndexes();

  /// Records and drops the tables' plain indexes, within the caller's transaction. An index a
  /// statement still open on the connection keeps alive stays, with the ones after it.
  void drop();
  /// Makes the dropped indexes again within the caller's open transaction.
  void restore();
  /// The caller's transaction holding `restore` has committed: nothing is left to do.
  void committed() { dropped_ = false; }

 private:
  Connection& conn_;
  std::span<const char* const> tables_;
  std::vector<std::pair<std::string, std::string>> indexes_;
  bool dropped_ = false;
};

/// The indexes recorded as dropped and not made again yet: (name, CREATE text), in the order
/// they were recorded. Needs the derived_state table.
std::vector<std::pair<std::string, std::string>> recorded_dropped_indexes(Connection& conn);

/// Recreates the indexes a rebuild dropped and did not live to rebuild, in a transaction of its
/// own; run at every open. Takes no write lock when nothing waits; a file that cannot be written
/// still opens (logged), the records waiting for the next open.
void restore_dropped_indexes(Connection& conn);

}  // namespace quillrake::database
