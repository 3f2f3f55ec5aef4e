#include "database/readonly_connection.h"

namespace quillrake::database {

ReadOnlyConnection::ReadOnlyConnection(const std::string& db_path, StopCheck should_stop)
    : conn(Connection::open_read_only(db_path, BUSY_TIMEOUT_MS)),
      should_stop_(std::move(should_stop)) {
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
