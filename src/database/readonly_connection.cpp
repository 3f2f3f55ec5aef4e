#include "database/readonly_connection.h"

#include <algorithm>

namespace quillrake::database {

ReadOnlyConnection::ReadOnlyConnection(const std::string& db_path, StopCheck should_stop)
    : should_stop_(std::move(should_stop)) {
  std::string path = db_path;
#ifdef _WIN32
  std::replace(path.begin(), path.end(), '\\', '/');
#endif
  Connection::Options options;
  options.read_only = true;
  options.uri = true;
  options.busy_timeout_ms = BUSY_TIMEOUT_MS;
  options.implicit_transactions = false;
  conn = Connection(sqlite_file_uri(path, "mode=ro"), options);
  if (should_stop_) {
    conn.set_progress_handler(PROGRESS_STEPS, [this] { return should_stop_(); });
  }
  // Deferred: the first read takes the snapshot that every later read of the run shares.
  conn.exec_script("BEGIN");
}

ReadOnlyConnection::~ReadOnlyConnection() {
  try {
    conn.clear_progress_handler();
    conn.rollback();
  } catch (const SqliteError&) {
    // Closing ends the read transaction anyway.
  }
  conn.close();
}

}  // namespace quillrake::database
