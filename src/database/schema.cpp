/*
 * Hands out the linked-in schema text as a view that copies nothing, and the process-wide query
 * lock, created on first use.
 */
#include "database/poker_database.h"
#include "database/query_lock.h"

namespace quillrake::database {

extern const unsigned char SCHEMA_SQL[];
extern const std::size_t SCHEMA_SQL_size;

std::string_view schema_sql() {
  return {reinterpret_cast<const char*>(SCHEMA_SQL), SCHEMA_SQL_size};
}

std::recursive_mutex& query_lock() {
  static std::recursive_mutex lock;
  return lock;
}

}  // namespace quillrake::database
