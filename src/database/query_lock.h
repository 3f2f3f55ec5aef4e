#pragma once

#include <mutex>

namespace quillrake::database {

/// The one process-wide re-entrant lock that serialises every use of the shared connection.
/// Page queries, direct reads, imports the player starts, rebuilds and closing all hold it.
std::recursive_mutex& query_lock();

}  // namespace quillrake::database
