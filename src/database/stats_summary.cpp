/*
 * Keeps tables of precomputed sums in step with the rows of hand_player_stats. A stamp in
 * derived_state records the state of those rows, and the sums count as current while it matches.
 * prepare_stats_summary remakes tables whose columns no longer fit, refills stale sums or adds a
 * single player, and then turns to the population summary; refill_stats_summary fills the sums
 * even when they are current. The column lists here also fix the order of the sums in memory,
 * which summary_value relies on.
 */
#include "database/stats_summary.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

#include "database/stats_formula.h"
#include "database/summary_accumulator.h"
#include "database/summary_lines.h"
#include "database/summary_population.h"
#include "database/summary_tables.h"

// The stats summary's schema and stamps, and the open's and the rebuild's calls; its sums are
// in summary_accumulator.*, its writer in summary_writer.cpp and its reads in summary_reads.cpp.
namespace quillrake::database {

namespace detail {

const config::Logger& summary_log() { return config::get_logger("database.stats_summary"); }

// Item k of row_columns() corresponds to index EXTRA_SUMS.size() + 1 + k here, the 1 being
// row_count; rake and rake_sum are both last. A change to one list has to keep this offset.
const std::vector<std::string>& value_columns() {
  static const std::vector<std::string> cols = [] {
    std::vector<std::string> out(EXTRA_SUMS.begin(), EXTRA_SUMS.end());
    out.emplace_back("row_count");
    out.insert(out.end(), formula_columns().begin(), formula_columns().end());
    out.emplace_back("rake_sum");
    return out;
  }();
  return cols;
}

const std::vector<std::string>& row_columns() {
  static const std::vector<std::string> cols = [] {
    std::vector<std::string> out = formula_columns();
    out.emplace_back("rake");
    return out;
  }();
  return cols;
}

namespace {

// The names and their order must equal what tables_fit expects, or every preparation would drop
// the tables and make them anew.
std::vector<std::string> create_statements() {
  std::string totals = "CREATE TABLE stats_summary (";
  for (std::size_t i = 0; i < STORED_KEY; ++i)
    totals += (i ? ", " : "") + std::string(KEY_COLUMNS[i]);
  for (std::string_view c : KEPT_COLUMNS) totals += ", " + std::string(c);
  totals += ")";
  std::string key = "CREATE UNIQUE INDEX stats_summary_key ON stats_summary (";
  for (std::size_t i = 0; i < STORED_KEY; ++i) key += (i ? ", " : "") + std::string(KEY_COLUMNS[i]);
  key += ")";
  return {
      totals,
      key,
      create_lines_sql(),
      "CREATE TABLE stats_summary_players (player_name TEXT PRIMARY KEY)",
  };
}

// A table that does not exist gives an empty list, which callers use as an existence test. Sorting
// by cid keeps the declared order, so a comparison also notices moved columns.
std::vector<std::string> table_columns(Connection& conn, std::string_view table) {
  std::vector<std::string> out;
  Statement st = conn.prepare("SELECT name FROM pragma_table_info(?) ORDER BY cid");
  st.bind(1, table);
  while (st.step()) out.push_back(st.column_text(0));
  return out;
}

// The summary's current columns are the formula's: a changed formula makes the tables anew.
bool tables_fit(Connection& conn) {
  std::vector<std::string> want(KEY_COLUMNS.begin(), KEY_COLUMNS.begin() + STORED_KEY);
  want.insert(want.end(), KEPT_COLUMNS.begin(), KEPT_COLUMNS.end());
  if (table_columns(conn, "stats_summary") != want) return false;
  return table_columns(conn, "stats_summary_hands") ==
             std::vector<std::string>(LINE_COLUMNS.begin(), LINE_COLUMNS.end()) &&
         !table_columns(conn, "stats_summary_players").empty();
}

// What the file's stats rows are now, in the stamp's form.
constexpr std::string_view STATE_SQL =
    "(SELECT COALESCE(MAX(rowid), 0) FROM hand_player_stats) || ':' || COALESCE((SELECT value "
    "FROM derived_state WHERE key = 'stats_rebuild_generation'), '0')";

}  // namespace

// With a highest rowid of 5200 and generation 3 the expression gives '5200:3'; with no rows and no
// recorded generation it gives '0:0'. A higher last rowid or a changed generation therefore makes
// an earlier stamp differ.
std::string state_sql() { return std::string(STATE_SQL); }

// Needs no bound parameters, so it can be placed inside a larger query. STAMP_KEY goes between
// quotes in the text and must not contain one.
std::string current_sql() {
  return "COALESCE((SELECT value FROM derived_state WHERE key = '" + std::string(STAMP_KEY) +
         "'), '') = " + std::string(STATE_SQL);
}

void stamp(Connection& conn) {
  // SQLite works out the state in the same statement that stores it, so the rows need no separate
  // read beforehand.
  conn.execute("INSERT OR REPLACE INTO derived_state (key, value) VALUES (?, " +
                   std::string(STATE_SQL) + ")",
               STAMP_KEY);
}

void unstamp(Connection& conn) {
  conn.execute("DELETE FROM derived_state WHERE key = ?", STAMP_KEY);
}

std::unordered_set<std::string> summarised_players(Connection& conn) {
  std::unordered_set<std::string> out;
  Statement st = conn.prepare("SELECT player_name FROM stats_summary_players");
  while (st.step()) out.insert(st.column_text(0));
  return out;
}

bool is_summarised(Connection& conn, const std::string& player) {
  Statement st = conn.prepare("SELECT 1 FROM stats_summary_players WHERE player_name = ?");
  st.bind(1, player);
  return st.step();
}

namespace {

// The stats summary's work in a transaction of its own.
template <typename Work>
void summary_transaction(Connection& conn, const char* what, Work&& work) {
  detail::in_own_transaction(conn, "Stats summary", what, std::forward<Work>(work),
                             [&] { unstamp(conn); });
}

}  // namespace

bool stats_summary_current(Connection& conn) {
  Statement st = conn.prepare("SELECT " + current_sql());
  // A SELECT without FROM gives exactly one row, so the result of the step needs no test.
  st.step();
  return st.column_int64(0) == 1;
}

// Stamping the emptied tables makes them count as current, so a later preparation will not fill
// them. This fits only when there are no stats rows left to sum. The list of summarised players
// stays.
void clear_stats_summary(Connection& conn) {
  conn.execute("DELETE FROM stats_summary");
  conn.execute("DELETE FROM stats_summary_hands");
  stamp(conn);
}

void restamp_stats_summary(Connection& conn) {
  // The population summary is restamped too when it described the same rows.
  Statement st = conn.prepare("SELECT value FROM derived_state WHERE key = ?");
  st.bind(1, STAMP_KEY);
  // Has to be read before stamp() overwrites it, because the population summary is handed the old
  // value.
  const std::optional<std::string> was =
      st.step() ? std::optional<std::string>(st.column_text(0)) : std::nullopt;
  // Ends the read of derived_state before the same table is written.
  st.reset();
  stamp(conn);
  if (was) restamp_population_summary(conn, *was);
}

// Stale sums are filled completely; current sums gain only a player not yet recorded, and
// otherwise stay as they are. A missing or empty `player` adds nobody.
void prepare_stats_summary(Connection& conn, const std::optional<std::string>& player,
                           const SummaryProgress& progress) {
  if (!tables_fit(conn)) {
    // Made anew: the players summarised so far stay, their rows are filled below.
    conn.exec_script("DROP TABLE IF EXISTS stats_summary");
    conn.exec_script("DROP TABLE IF EXISTS stats_summary_hands");
    for (const std::string& sql : create_statements()) {
      // The players table was not dropped, so creating it again would fail. It is made only when
      // absent.
      if (sql.find("stats_summary_players") != std::string::npos &&
          !table_columns(conn, "stats_summary_players").empty())
        continue;
      conn.exec_script(sql);
    }
    // The record of what the old tables described says nothing of the new, empty ones.
    unstamp(conn);
    // Closes the remake before summary_transaction starts a transaction of its own.
    conn.commit();
  }
  if (!stats_summary_current(conn)) {
    summary_transaction(conn, "fill", [&] {
      // Recorded before the fill, which is not passed the name.
      if (player && !player->empty())
        conn.execute("INSERT OR IGNORE INTO stats_summary_players (player_name) VALUES (?)",
                     *player);
      fill_summary(conn, progress);
    });
  } else if (player && !player->empty() && !is_summarised(conn, *player)) {
    summary_transaction(conn, "player", [&] { summarise_player(conn, *player, progress); });
  }
  prepare_population_summary(conn, progress);
}

}  // namespace detail

void refill_stats_summary(Connection& conn, const std::optional<std::string>& player,
                          const SummaryProgress& progress) {
  // Ends any transaction still open on the connection, since the steps below run in their own.
  conn.commit();
  // The preparation fills the population summary afresh when it has no record of the rows.
  conn.execute("DELETE FROM derived_state WHERE key = ?", detail::POPULATION_STAMP_KEY);
  conn.commit();
  // Brings the tables into shape first. The caller's player and progress are left to the fill
  // below.
  detail::prepare_stats_summary(conn, std::nullopt, {});
  detail::summary_transaction(conn, "fill", [&] {
    if (player && !player->empty())
      conn.execute("INSERT OR IGNORE INTO stats_summary_players (player_name) VALUES (?)", *player);
    detail::fill_summary(conn, progress);
  });
}

// A name's place in value_columns() is its index in `sums`, so row_count is read at
// EXTRA_SUMS.size(). An unknown name throws, and so does a vector too short to hold it, instead of
// reading past the end.
double summary_value(const std::vector<double>& sums, std::string_view column) {
  const auto& cols = detail::value_columns();
  const auto it = std::find(cols.begin(), cols.end(), column);
  if (it == cols.end() || static_cast<std::size_t>(it - cols.begin()) >= sums.size())
    throw std::out_of_range("no such summary sum: " + std::string(column));
  return sums[static_cast<std::size_t>(it - cols.begin())];
}

long long stats_summary_rows(Connection& conn) {
  Statement st = conn.prepare("SELECT COUNT(*) FROM stats_summary");
  st.step();
  return st.column_int64(0);
}

}  // namespace quillrake::database
