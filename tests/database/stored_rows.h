#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "database/sqlite.h"

namespace quillrake::test {

/// The column names of `table` in name order, so two files whose tables hold the same columns in
/// another order compare alike.
inline std::vector<std::string> sorted_columns(database::Connection& conn,
                                               const std::string& table) {
  std::vector<std::string> names;
  database::Statement st = conn.prepare("SELECT name FROM pragma_table_info(?)");
  st.bind(1, table);
  while (st.step()) names.push_back(st.column_text(0));
  std::sort(names.begin(), names.end());
  return names;
}

/// Every row of `table`, each value as "name=" with its stored type and exact bytes (a real as
/// the bits of its double), the rows sorted: equal lists mean the same stored values in the same
/// named columns, whatever the tables' column order or the rows' insert order.
inline std::vector<std::string> stored_rows(database::Connection& conn, const std::string& table) {
  const std::vector<std::string> names = sorted_columns(conn, table);
  std::string sql = "SELECT ";
  for (size_t i = 0; i < names.size(); ++i) sql += (i ? ", \"" : "\"") + names[i] + "\"";
  database::Statement st = conn.prepare(sql + " FROM " + table);
  std::vector<std::string> out;
  while (st.step()) {
    std::string row;
    for (int c = 0; c < st.column_count(); ++c) {
      row += names[static_cast<size_t>(c)] + "=";
      switch (sqlite3_column_type(st.raw(), c)) {
        case SQLITE_NULL:
          row += "N";
          break;
        case SQLITE_INTEGER:
          row += "I" + std::to_string(st.column_int64(c));
          break;
        case SQLITE_FLOAT: {
          const double value = st.column_double(c);
          std::uint64_t bits = 0;
          std::memcpy(&bits, &value, sizeof bits);
          row += "R" + std::to_string(bits);
          break;
        }
        default:
          row += "T" + st.column_text(c);
      }
      row += "|";
    }
    out.push_back(std::move(row));
  }
  std::sort(out.begin(), out.end());
  return out;
}

/// The tables every import writes.
inline const char* const IMPORTED_TABLES[] = {"hands",
                                              "hand_players",
                                              "actions",
                                              "hand_player_stats",
                                              "population_exploit_lines",
                                              "preflop_matchup_lines",
                                              "preflop_actors",
                                              "decision_nodes"};

}  // namespace quillrake::test
