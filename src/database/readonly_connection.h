#pragma once

#include <string>
#include <utility>

#include "database/engine_scope.h"
#include "database/sqlite.h"

namespace quillrake::database {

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

}  // namespace quillrake::database
