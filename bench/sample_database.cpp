#include "sample_database.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "core/parsers/demo_hands.h"
#include "database/hand_import.h"
#include "database/poker_database.h"

namespace quillrake::bench {

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

long long count_of(database::Connection& conn, const std::string& sql) {
  database::Statement st = conn.prepare(sql);
  return st.step() ? st.column_int64(0) : 0;
}

// "INSERT INTO t (columns) SELECT ?1 || hand_id, other columns FROM t WHERE hand_id IN (the
// sample's first ?2 ids)": one copy of a table's sample rows under the prefix ?1.
std::string copy_statement(database::Connection& conn, std::string_view table) {
  std::string columns, values;
  database::Statement info = conn.prepare("SELECT name FROM pragma_table_info(?)");
  info.bind(1, table);
  while (info.step()) {
    const std::string name = info.column_text(0);
    columns += (columns.empty() ? "" : ", ") + name;
    values += (values.empty() ? "" : ", ") + (name == "hand_id" ? "?1 || hand_id" : name);
  }
  const std::string t(table);
  return "INSERT INTO " + t + " (" + columns + ") SELECT " + values + " FROM " + t +
         " WHERE hand_id IN (SELECT hand_id FROM temp.sample LIMIT ?2)";
}

}  // namespace

void fill_sample_database(const std::string& path, long long hands, int sample,
                          std::span<const std::string_view> tables) {
  database::PokerDatabase db(path);
  if (db.hand_count() >= hands) return;
  if (db.hand_count() == 0) {
    database::ImportOptions options;
    options.ev_iterations = 20;
    options.hero = std::string(core::parsers::DEMO_HERO);
    const int n = static_cast<int>(std::min<long long>(hands, sample));
    const auto start = Clock::now();
    database::import_hands_with_outcome(db, core::parsers::generate_demo_hands(n), options);
    std::fprintf(stderr, "imported %d sample hands in %.1f s\n", n, seconds_since(start));
  }
  // Copies are named "c<k>-" before the id; the sample is every hand that is no copy.
  db.conn.exec_script(
      "CREATE TEMP TABLE sample AS SELECT hand_id FROM hands WHERE hand_id NOT LIKE 'c%'");
  const long long size = count_of(db.conn, "SELECT COUNT(*) FROM temp.sample");
  std::vector<database::Statement> copies;
  for (std::string_view table : tables)
    copies.push_back(db.conn.prepare(copy_statement(db.conn, table)));
  const auto start = Clock::now();
  for (long long copy = (db.hand_count() + size - 1) / size; db.hand_count() < hands; ++copy) {
    const std::string prefix = "c" + std::to_string(copy) + "-";
    const long long room = hands - db.hand_count();
    for (database::Statement& st : copies) {
      st.bind(1, prefix).bind(2, room);
      st.run();
      st.reset();
    }
    db.conn.commit();
    if (copy % 20 == 0)
      std::fprintf(stderr, "  %lld hands after %.0f s\n", db.hand_count(), seconds_since(start));
  }
  // No ANALYZE: the program never runs it, and its statistics change the plans measured.
  db.conn.exec_script("DROP TABLE temp.sample");
  std::fprintf(stderr, "copied up to %lld hands in %.1f s\n", hands, seconds_since(start));
}

}  // namespace quillrake::bench
