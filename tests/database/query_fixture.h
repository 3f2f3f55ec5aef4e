#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "database/database_fixture.h"
#include "database/poker_database.h"
#include "database/sql_value.h"

namespace quillrake::test {

/// One column of a row written by a test.
using Cell = std::pair<std::string, database::SqlValue>;

inline database::SqlValue text(std::string value) { return database::SqlValue(std::move(value)); }
inline database::SqlValue num(double value) { return database::SqlValue(value); }
inline database::SqlValue flag(long long value) { return database::sql_int(value); }
inline database::SqlValue null() { return database::SqlValue(std::monostate{}); }

/// A database file in a temporary folder, filled row by row so each case holds exactly the rows
/// its edge needs.
class QueryFixture : public DatabaseTest<> {
 protected:
  /// Inserts one row; column names are the test's own fixed texts. Rows of the other tables
  /// reference a hand, so a bare hands row is added first when the hand is not stored yet.
  void insert(const std::string& table, const std::vector<Cell>& cells) {
    if (table != "hands")
      for (const auto& [name, value] : cells)
        if (name == "hand_id") {
          database::Statement hand =
              db_.conn.prepare("INSERT OR IGNORE INTO hands (hand_id) VALUES (?)");
          database::bind_value(hand, 1, value);
          hand.run();
        }
    std::string columns, marks;
    for (const auto& [name, value] : cells) {
      if (!columns.empty()) {
        columns += ", ";
        marks += ", ";
      }
      columns += name;
      marks += "?";
    }
    database::Statement st =
        db_.conn.prepare("INSERT INTO " + table + " (" + columns + ") VALUES (" + marks + ")");
    int index = 1;
    for (const auto& [name, value] : cells) database::bind_value(st, index++, value);
    st.run();
  }

  /// A stats row of `player` in hand `hand_id` started at `played_at`, plus `extra` columns.
  void stats_row(const std::string& hand_id, const std::string& player,
                 const std::string& played_at, std::vector<Cell> extra = {}) {
    std::vector<Cell> cells{
        {"hand_id", text(hand_id)}, {"player_name", text(player)}, {"played_at", text(played_at)}};
    for (auto& c : extra) {
      bool replaced = false;
      for (auto& existing : cells)
        if (existing.first == c.first) {
          existing.second = c.second;
          replaced = true;
        }
      if (!replaced) cells.push_back(std::move(c));
    }
    insert("hand_player_stats", cells);
  }
};

/// Hand ids of `rows` (any record with a `hand_id`), in the rows' order.
template <typename Rows>
std::vector<std::string> ids_of(const Rows& rows) {
  std::vector<std::string> ids;
  for (const auto& r : rows) ids.push_back(r.hand_id);
  return ids;
}

}  // namespace quillrake::test
