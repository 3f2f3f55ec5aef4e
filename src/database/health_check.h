#pragma once

#include <string>
#include <vector>

namespace quillrake::database {

class Connection;
class PokerDatabase;

/// The result of the read-only consistency check of a profile database.
struct HealthReport {
  /// True exactly when `issues` is empty.
  bool ok = true;
  /// The first line of the engine's integrity check; "ok" for a sound file.
  std::string integrity_check;
  long long hand_count = 0;
  long long stats_row_count = 0;
  /// Stats rows whose hand_id has no hands row.
  long long orphaned_stats_rows = 0;
  /// Hands rows without any stats row (a hero-only site's hand without the hero counts here).
  long long hands_missing_stats = 0;
  /// Hands whose stored data (board, hole cards) does not decode: the loaders and the rebuild
  /// leave them out, so they never get stats rows and a rebuild does not help them.
  long long undecodable_hands = 0;
  /// Messages for the player, in a fixed order: integrity, orphaned rows, missing stats (of the
  /// hands a rebuild can give stats), undecodable hands.
  std::vector<std::string> issues;
};

/// Checks the file's integrity, that stats rows and hands match and that every hand's stored
/// data decodes. Writes nothing and leaves no transaction open; an engine error (a count that
/// fails on a damaged or busy file) propagates as SqliteError.
HealthReport check_database_health(Connection& conn);
HealthReport check_database_health(PokerDatabase& db);

}  // namespace quillrake::database
