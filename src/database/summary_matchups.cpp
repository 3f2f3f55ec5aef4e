/*
 * Keeps counts and exact big-blind sums of the stored preflop matchup lines, per day and per
 * month, for all lines together and for each summarised player, and answers a scope from them. The
 * sums are added inside SQLite by functions that work on packed ColumnSum values. A stamp in
 * derived_state ties the summary to the stored lines, and it is read only while the two agree. A
 * writer therefore takes out a hand's lines before they are replaced, adds the new ones afterwards
 * and stamps last. When the sums cannot be kept the stamp is removed, and the next preparation
 * fills the tables anew.
 */
#include "database/summary_matchups.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <utility>

#include "base/iso_datetime.h"
#include "database/query_conditions.h"
#include "database/stats_summary.h"
#include "database/summary_key.h"
#include "database/summary_packed.h"
#include "database/summary_tables.h"

namespace quillrake::database {

namespace detail {
namespace {

constexpr std::string_view KEY_FUNCTION = "quillrake_matchup_key";
constexpr std::string_view SUM_FUNCTION = "quillrake_matchup_sum";
constexpr std::string_view ADD_FUNCTION = "quillrake_matchup_add";
constexpr std::string_view MERGE_FUNCTION = "quillrake_matchup_merge";

/// The stored key after the player, span and day.
constexpr std::array<std::string_view, 6> LINE_KEY = {
    "stakes_label", "source", "decision_type", "hero_position", "opponent_position", "action"};
/// The spans of the rows: a real date's, a month's, and any other start time's (a day that is
/// not one, a short date, or none: the integer 0), which no month holds.
enum LineSpan : int { DAY_ROWS = 0, MONTH_ROWS = 1, OTHER_DAY_ROWS = 2 };
// In the order create_sql makes them after the key, because tables_fit compares the columns in
// order.
constexpr std::array<std::string_view, 4> COUNTS = {"lines", "ungraded", "bb_lines", "bb_sum"};

/// The summary names the scope's stake and site like the lines; the rest it reads itself.
constexpr ScopeColumns MATCHUP_SUMMARY_COLUMNS{
    .prefix = "u.", .player = "", .played_at = "", .session_type = "", .position = ""};

/// The big blinds a line's result is worth, as the breakdown averages them.
constexpr std::string_view BB_RESULT = "CASE WHEN m.big_blind > 0 THEN m.profit / m.big_blind END";

const config::Logger& log() { return summary_log(); }

std::string_view blob_of(sqlite3_value* v) {
  if (sqlite3_value_type(v) == SQLITE_NULL) return {};
  const auto* data = static_cast<const char*>(sqlite3_value_blob(v));
  return {data ? data : "", static_cast<std::size_t>(sqlite3_value_bytes(v))};
}

// Exceptions must not pass through SQLite's C code, so they become SQL errors here; run_kept later
// sorts them by their text. SQLITE_TRANSIENT makes SQLite copy the bytes, as `out` ends with this
// function.
void result_sum(sqlite3_context* ctx, const ColumnSum& sum) {
  try {
    const std::string out = pack_sums(std::span<const ColumnSum>(&sum, 1));
    sqlite3_result_blob64(ctx, out.data(), out.size(), SQLITE_TRANSIENT);
  } catch (const Unsummarisable& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(ctx);
  }
}

// quillrake_matchup_key(v): a key value as kept, a null as the integer 0; a number could not
// be told from that null, so it stops the statement.
void key_call(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const int type = sqlite3_value_type(argv[0]);
  if (type == SQLITE_NULL) return sqlite3_result_int64(ctx, 0);
  if (type == SQLITE_TEXT || type == SQLITE_BLOB) return sqlite3_result_value(ctx, argv[0]);
  sqlite3_result_error(ctx, "a matchup key value that is a number (summary sums)", -1);
}

// quillrake_matchup_sum(v, sign): the exact sum of the values, packed; taken out (negated) when
// sign is below 0.
struct SignedSum {
  ColumnSum sum;
  bool negate;
};

void sum_step(sqlite3_context* ctx, int, sqlite3_value** argv) {
  // SQLite hands out zeroed memory on a group's first row and the same memory afterwards. No
  // constructor runs, so all-zero bytes have to be a valid empty ColumnSum.
  auto* acc = static_cast<SignedSum*>(sqlite3_aggregate_context(ctx, sizeof(SignedSum)));
  if (!acc) return sqlite3_result_error_nomem(ctx);
  acc->sum.add(argv[0]);
  acc->negate = sqlite3_value_int(argv[1]) < 0;
}

void sum_final(sqlite3_context* ctx) {
  auto* acc = static_cast<SignedSum*>(sqlite3_aggregate_context(ctx, 0));
  if (!acc) return;  // no row: null
  if (!acc->negate) return result_sum(ctx, acc->sum);
  // The sum is negated by packing it and merging it, taken out, into a zero sum.
  ColumnSum negated{};
  try {
    merge_packed(pack_sums(std::span<const ColumnSum>(&acc->sum, 1)),
                 std::span<ColumnSum>(&negated, 1), true);
  } catch (const Unsummarisable& e) {
    return sqlite3_result_error(ctx, e.what(), -1);
  } catch (const std::bad_alloc&) {
    return sqlite3_result_error_nomem(ctx);
  }
  result_sum(ctx, negated);
}

// quillrake_matchup_add(kept, more): the two packed sums added; a null stands for zero.
void add_call(sqlite3_context* ctx, int, sqlite3_value** argv) {
  ColumnSum sum{};
  try {
    merge_packed(blob_of(argv[0]), std::span<ColumnSum>(&sum, 1), false);
    merge_packed(blob_of(argv[1]), std::span<ColumnSum>(&sum, 1), false);
  } catch (const Unsummarisable& e) {
    return sqlite3_result_error(ctx, e.what(), -1);
  }
  result_sum(ctx, sum);
}

// quillrake_matchup_merge(kept): the packed sums of every row added.
void merge_step(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto* sum = static_cast<ColumnSum*>(sqlite3_aggregate_context(ctx, sizeof(ColumnSum)));
  if (!sum) return sqlite3_result_error_nomem(ctx);
  try {
    merge_packed(blob_of(argv[0]), std::span<ColumnSum>(sum, 1), false);
  } catch (const Unsummarisable& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  }
}

void merge_final(sqlite3_context* ctx) {
  auto* sum = static_cast<ColumnSum*>(sqlite3_aggregate_context(ctx, 0));
  if (!sum) return;
  result_sum(ctx, *sum);
}

// An entry has either a scalar function or a step and final pair; the other pointers are null.
const std::array<SqlFunction, 4> FUNCTIONS = {{
    {KEY_FUNCTION, 1, SUMMARY_FUNCTION_FLAGS | SQLITE_DETERMINISTIC, key_call, nullptr, nullptr},
    {SUM_FUNCTION, 2, SUMMARY_FUNCTION_FLAGS, nullptr, sum_step, sum_final},
    {ADD_FUNCTION, 2, SUMMARY_FUNCTION_FLAGS, add_call, nullptr, nullptr},
    {MERGE_FUNCTION, 1, SUMMARY_FUNCTION_FLAGS, nullptr, merge_step, merge_final},
}};

Statement prepare(Connection& conn, const std::string& sql) {
  return conn.prepare_with_functions(sql, FUNCTIONS);
}

// Runs a statement of our functions: their failures mean the summary cannot keep the lines.
void run_kept(Statement& st) {
  try {
    st.run();
  } catch (const SqliteError& error) {
    // Errors are told apart by their text: "summary sums" comes from key_call and "integer
    // overflow" is also what SQLite's own SUM reports. Changing key_call's message would let its
    // error through as a plain SqliteError.
    if (std::string_view(error.what()).find("summary sums") == std::string_view::npos &&
        std::string_view(error.what()).find("integer overflow") == std::string_view::npos)
      throw;
    throw Unsummarisable(error.what());
  }
}

// ---- schema and stamp -----------------------------------------------------------------------

std::string key_list() {
  // The primary key, the insert's columns and its conflict target all use this one list. It names
  // 3 + 6 = 9 columns, which the numbered GROUP BY in change_lines repeats, so a new key column
  // has to be added there too.
  std::string out = "player_name, span, day";
  for (std::string_view c : LINE_KEY) out += ", " + std::string(c);
  return out;
}

std::vector<std::string> create_sql() {
  // No column types: a key value keeps its kind (text, blob, or the integer 0 for null).
  std::string table =
      "CREATE TABLE matchup_summary (player_name NOT NULL, span NOT NULL, day NOT NULL";
  for (std::string_view c : LINE_KEY) table += ", " + std::string(c) + " NOT NULL";
  table +=
      ", lines INTEGER NOT NULL, ungraded INTEGER NOT NULL, bb_lines INTEGER NOT NULL, bb_sum "
      "BLOB, PRIMARY KEY (" +
      key_list() + ")) WITHOUT ROWID";
  // A player counts as summarised by being listed here, even without any lines, so an empty answer
  // can be told from a player who was not added.
  return {table, "CREATE TABLE matchup_summary_players (player_name TEXT PRIMARY KEY)"};
}

// A table that does not exist gives an empty list, which then fails the comparison in tables_fit.
std::vector<std::string> columns_of(Connection& conn, std::string_view table) {
  std::vector<std::string> out;
  Statement st = conn.prepare("SELECT name FROM pragma_table_info(?) ORDER BY cid");
  st.bind(1, table);
  while (st.step()) out.push_back(st.column_text(0));
  return out;
}

bool tables_fit(Connection& conn) {
  std::vector<std::string> want{"player_name", "span", "day"};
  want.insert(want.end(), LINE_KEY.begin(), LINE_KEY.end());
  want.insert(want.end(), COUNTS.begin(), COUNTS.end());
  return columns_of(conn, "matchup_summary") == want &&
         columns_of(conn, "matchup_summary_players") == std::vector<std::string>{"player_name"};
}

// What the stored lines are now: the highest line id (a replaced line gets a new one) and the
// rebuild generation (a rebuild empties the table, so ids start again).
constexpr std::string_view STATE_SQL =
    "(SELECT COALESCE(MAX(rowid), 0) FROM preflop_matchup_lines) || ':' || COALESCE((SELECT "
    "value FROM derived_state WHERE key = 'stats_rebuild_generation'), '0')";

void unstamp_matchups(Connection& conn) {
  conn.execute("DELETE FROM derived_state WHERE key = ?", MATCHUP_STAMP_KEY);
}

// ---- sums of stored lines -------------------------------------------------------------------

std::string day_sql() {
  return "CASE WHEN typeof(m.played_at) = 'text' THEN substr(m.played_at, 1, 10) ELSE 0 END";
}

// Whether a line's start time begins with a real date, whose lines also count in its month.
std::string real_day_sql() {
  const std::string day = "substr(m.played_at, 1, 10)";
  // date() gives null for text that is no date and moves an impossible day on, so 30 February
  // comes back as a day in March and differs from the text. A null comparison counts as false both
  // in the CASE and in the WHERE of change_lines.
  return "(typeof(m.played_at) = 'text' AND date(" + day + ") = " + day + ")";
}

enum class Whose { totals, players };

// Adds (sign 1) or takes out (-1) the lines of `where` in the day rows (`months` false: span
// DAY_ROWS for a real date, OTHER_DAY_ROWS for any other start time) or the month rows of the
// totals or of each summarised player.
void change_lines(Connection& conn, bool months, Whose whose, const std::string& where,
                  const std::vector<SqlValue>& params, int sign) {
  const std::string key = [] {
    std::string out;
    for (std::string_view c : LINE_KEY)
      out += ", " + std::string(KEY_FUNCTION) + "(m." + std::string(c) + ")";
    return out;
  }();
  const std::string player =
      whose == Whose::totals ? "0" : std::string(KEY_FUNCTION) + "(m.player_name)";
  const std::string span = months ? std::to_string(MONTH_ROWS)
                                  : "CASE WHEN " + real_day_sql() + " THEN " +
                                        std::to_string(DAY_ROWS) + " ELSE " +
                                        std::to_string(OTHER_DAY_ROWS) + " END";
  const std::string day = months ? "substr(m.played_at, 1, 7)" : day_sql();
  std::string cond = where;
  // Totals take in every line that `where` picks, whoever the player is; player rows are only for
  // those listed.
  if (whose == Whose::players)
    cond += " AND m.player_name IN (SELECT player_name FROM matchup_summary_players)";
  if (months) cond += " AND " + real_day_sql();
  // Counts to be taken out arrive negative, so the same addition serves both signs. A row whose
  // counts fall to zero stays in the table, and summary_matchups skips groups left without lines.
  std::string update;
  for (std::string_view c : {"lines", "ungraded", "bb_lines"})
    update += std::string(update.empty() ? "" : ", ") + std::string(c) + " = " + std::string(c) +
              " + excluded." + std::string(c);
  update += ", bb_sum = " + std::string(ADD_FUNCTION) + "(matchup_summary.bb_sum, excluded.bb_sum)";
  // Lines without a positive big blind count in `lines` but not in `bb_lines` or the sum. Three
  // lines with profit 6 at blind 2, profit -2 at blind 2 and any profit at blind 0 give 3 lines, 2
  // bb_lines and a sum of 3 - 1 = 2; with sign -1 they give -3, -2 and -2.
  Statement st = prepare(
      conn, "INSERT INTO matchup_summary (" + key_list() +
                ", lines, ungraded, bb_lines, bb_sum) SELECT " + player + ", " + span + ", " + day +
                key + ", ?1 * COUNT(*), ?1 * SUM(m.hole_card1 IS NULL), ?1 * COUNT(" +
                std::string(BB_RESULT) + "), " + std::string(SUM_FUNCTION) + "(" +
                std::string(BB_RESULT) + ", ?1) FROM preflop_matchup_lines m WHERE " + cond +
                " GROUP BY 1, 2, 3, 4, 5, 6, 7, 8, 9 ON CONFLICT (" + key_list() +
                ") DO UPDATE SET " + update);
  st.bind(1, static_cast<long long>(sign));
  // ?1 is the sign, so parameters inside `where` must be numbered from ?2.
  bind_values(st, params, 2);
  run_kept(st);
}

// A line with a real date lands in both a day row and a month row, any other only in an
// OTHER_DAY_ROWS row.
void change_all(Connection& conn, Whose whose, const std::string& where,
                const std::vector<SqlValue>& params, int sign) {
  for (bool months : {false, true}) change_lines(conn, months, whose, where, params, sign);
}

// The stored lines of the hands, as one bound JSON list after the sign.
constexpr std::string_view OF_HANDS = "m.hand_id IN (SELECT value FROM json_each(?2))";

void fill(Connection& conn) {
  // Emptied first, since change_lines adds to rows it finds.
  conn.execute("DELETE FROM matchup_summary");
  // Must come before the players' pass, which only sees players listed in this table.
  conn.execute(
      "INSERT OR IGNORE INTO matchup_summary_players (player_name) SELECT player_name FROM "
      "stats_summary_players");
  change_lines(conn, false, Whose::totals, "1", {}, 1);
  change_lines(conn, false, Whose::players, "1", {}, 1);
  // A month's rows are the sums of its days' rows.
  std::string key;
  for (std::string_view c : LINE_KEY) key += ", " + std::string(c);
  // No column list is given, so the select has to follow the table's column order. The 3 in GROUP
  // BY is the month text, not the stored day.
  Statement months = prepare(
      conn, "INSERT INTO matchup_summary SELECT player_name, " + std::to_string(MONTH_ROWS) +
                ", substr(day, 1, 7)" + key + ", SUM(lines), SUM(ungraded), SUM(bb_lines), " +
                std::string(MERGE_FUNCTION) + "(bb_sum) FROM matchup_summary WHERE span = " +
                std::to_string(DAY_ROWS) + " GROUP BY player_name, 3" + key);
  run_kept(months);
  // Stamped last, when all the rows are in.
  stamp_matchup_summary(conn);
}

bool is_matchup_player(Connection& conn, const std::string& player) {
  Statement st = conn.prepare("SELECT 1 FROM matchup_summary_players WHERE player_name = ?");
  st.bind(1, player);
  return st.step();
}

// Adds a player's stored lines to the summary, within the caller's transaction.
void add_player(Connection& conn, const std::string& player) {
  // Listed first, as change_lines keeps only listed players. The insert fails for a player already
  // there, which keeps the lines from being counted twice. The totals already hold these lines, so
  // only player rows change.
  conn.execute("INSERT INTO matchup_summary_players (player_name) VALUES (?)", player);
  change_all(conn, Whose::players, "m.player_name = ?2", {player}, 1);
}

template <typename Work>
void summary_transaction(Connection& conn, const char* what, Work&& work) {
  detail::in_own_transaction(conn, "Matchup summary", what, std::forward<Work>(work),
                             [&] { unstamp_matchups(conn); });
}

}  // namespace

// The state has the form "412:3", highest line id and generation. A missing stamp reads as an
// empty text, which cannot equal it because the colon is there in any case. An SQL failure, such
// as a missing table, also means not current.
bool matchup_summary_current(Connection& conn) {
  try {
    Statement st =
        conn.prepare("SELECT COALESCE((SELECT value FROM derived_state WHERE key = '" +
                     std::string(MATCHUP_STAMP_KEY) + "'), '') = " + std::string(STATE_SQL));
    st.step();
    return st.column_int64(0) == 1;
  } catch (const SqliteError&) {
    return false;
  }
}

void stamp_matchup_summary(Connection& conn) {
  conn.execute("INSERT OR REPLACE INTO derived_state (key, value) VALUES (?, " +
                   std::string(STATE_SQL) + ")",
               MATCHUP_STAMP_KEY);
}

// Keeps the list of players and stamps the emptied summary as current, so it is right only when no
// lines are stored.
void clear_matchup_summary(Connection& conn) {
  if (!tables_fit(conn)) return;
  conn.execute("DELETE FROM matchup_summary");
  stamp_matchup_summary(conn);
}

// A summary that is not current is filled from scratch, which also takes in new players. A current
// one only gains the players it lacks, and no progress is reported for that.
void prepare_matchup_summary(Connection& conn,
                             const std::function<void(long long, long long)>& progress) {
  if (!tables_made(conn, "Matchup summary", tables_fit(conn), MATCHUP_SUMMARY_TABLES, create_sql(),
                   [&] { unstamp_matchups(conn); }))
    return;
  if (!matchup_summary_current(conn)) {
    if (progress) progress(0, 1);
    summary_transaction(conn, "fill", [&] { fill(conn); });
    if (progress) progress(1, 1);
    return;
  }
  // The names are collected first so that the reading statement has ended before the tables are
  // written.
  std::vector<std::string> missing;
  {
    Statement st = conn.prepare(
        "SELECT player_name FROM stats_summary_players WHERE player_name NOT IN (SELECT "
        "player_name FROM matchup_summary_players)");
    while (st.step()) missing.push_back(st.column_text(0));
  }
  if (!missing.empty())
    summary_transaction(conn, "player", [&] {
      for (const std::string& player : missing) add_player(conn, player);
      stamp_matchup_summary(conn);
    });
}

// ---- writer ---------------------------------------------------------------------------------

MatchupWriter::MatchupWriter(Connection& conn, const std::optional<std::string>& player)
    : conn_(conn) {
  // Must be checked before the caller changes any line, since a new line raises the highest id and
  // the stamp would no longer match.
  active_ = matchup_summary_current(conn_);
  if (!active_ || !player || player->empty()) return;
  try {
    if (!is_matchup_player(conn_, *player)) add_player(conn_, *player);
  } catch (const Unsummarisable& e) {
    give_up(e);
  }
}

// The sums may be half changed by now, so the stamp goes as well. With `active_` false the later
// calls do nothing, and the caller's own writing of lines can go on.
void MatchupWriter::give_up(const std::exception& e) {
  log().warning(std::string("Matchup summary not kept: ") + e.what());
  unstamp_matchups(conn_);
  active_ = false;
}

// Must run while the old lines are still stored, because what is taken out is worked out from
// them. For a hand whose 2 lines are replaced by 3, this subtracts 2 and after_lines adds 3; a
// hand without stored lines changes nothing.
void MatchupWriter::before_lines(const std::vector<std::string>& hand_ids) {
  if (!active_ || hand_ids.empty()) return;
  try {
    const std::vector<SqlValue> ids{json_text_list(hand_ids)};
    for (Whose whose : {Whose::totals, Whose::players})
      change_all(conn_, whose, std::string(OF_HANDS), ids, -1);
  } catch (const Unsummarisable& e) {
    give_up(e);
  }
}

void MatchupWriter::after_lines(const std::vector<std::string>& hand_ids) {
  if (!active_) return;
  try {
    if (!hand_ids.empty()) {
      const std::vector<SqlValue> ids{json_text_list(hand_ids)};
      for (Whose whose : {Whose::totals, Whose::players})
        change_all(conn_, whose, std::string(OF_HANDS), ids, 1);
    }
  } catch (const Unsummarisable& e) {
    give_up(e);
    return;
  }
  // Needed even when no hand was given: the summary matches the lines at this point, and without a
  // new stamp a changed highest id would make it count as out of date.
  stamp_matchup_summary(conn_);
}

// ---- reading --------------------------------------------------------------------------------

namespace {

MatchupKeyValue key_value(const Statement& st, int col) {
  const int type = sqlite3_column_type(st.raw(), col);
  if (type != SQLITE_TEXT && type != SQLITE_BLOB) return {};  // the kept null
  const auto* data = type == SQLITE_TEXT
                         ? reinterpret_cast<const char*>(sqlite3_column_text(st.raw(), col))
                         : static_cast<const char*>(sqlite3_column_blob(st.raw(), col));
  // The rank keeps a text and a blob of the same bytes apart as group keys.
  return {
      type == SQLITE_TEXT ? 1 : 2,
      std::string(data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(st.raw(), col)))};
}

// A seat as the breakdown groups it: the heads-up button counts as the small blind.
MatchupKeyValue as_sb(MatchupKeyValue seat) {
  // Rows stored under either seat then share a group key, and their counts add up in
  // summary_matchups.
  if (seat.rank == 1 && seat.bytes == "BTN/SB") seat.bytes = "SB";
  return seat;
}

std::string month_text(int year, int month) {
  return base::format_date(base::Date{year, month, 1}).substr(0, 7);
}

}  // namespace

// Gives nullopt when the summary cannot answer, and a read without groups when the answer is that
// there are no lines.
std::optional<MatchupSummaryRead> summary_matchups(Connection& conn, const Scope& scope) {
  if (plain_stats_only() || scope.who == Scope::Who::group) return std::nullopt;
  std::string first, after;
  if (scope.has_period()) {
    first = base::format_date(*scope.d_from);
    after = base::format_date(base::add_days(*scope.d_to, 1));
    // Days are compared as text, which follows the calendar only while each date is ten characters
    // long.
    if (first.size() != 10 || after.size() != 10) return std::nullopt;
  }
  if (!matchup_summary_current(conn)) return std::nullopt;
  const bool by_player = scope.who == Scope::Who::player || scope.who == Scope::Who::pool;
  if (by_player && !is_matchup_player(conn, scope.player)) return std::nullopt;
  MatchupSummaryRead out;
  // A period that ends before it begins holds nothing, so it is answered before any ranges are
  // built.
  if (scope.has_period() && *scope.d_to < *scope.d_from) {
    count_summary_answer();
    return out;
  }
  // The parts a period reads, each a range of the key: its whole months' rows, the real days
  // before and after them, the other days'. No period reads every month and every other day.
  struct Part {
    LineSpan span;
    SqlValue from, to;  ///< `day` from (included) up to (not included); null: no bound
  };
  std::vector<Part> parts;
  if (scope.has_period()) {
    const base::Date from = *scope.d_from, to = *scope.d_to;
    auto [fy, fm] =
        from.day == 1 ? std::pair{from.year, from.month} : base::next_month(from.year, from.month);
    auto [ty, tm] = base::month_range(to.year, to.month).second == to
                        ? std::pair{to.year, to.month}
                        : base::previous_month(to.year, to.month);
    // From 10 March to 20 May the first whole month is April and so is the last, giving April's
    // month rows, the days from 10 March to the end of the month and the days from 1 to 20 May.
    // From 10 to 20 March the first would be April and the last February, so there is no whole
    // month and one range of days is read.
    if (std::pair{fy, fm} <= std::pair{ty, tm}) {
      const std::string months_from = month_text(fy, fm);
      const auto [ny, nm] = base::next_month(ty, tm);
      const std::string months_after = month_text(ny, nm);
      parts.push_back({MONTH_ROWS, months_from, months_after});
      // A month's text sorts before its own first day and after the last day of the month before,
      // so it can bound day rows. When the period starts on the first of a month this range is
      // empty.
      parts.push_back({DAY_ROWS, first, months_from});
      parts.push_back({DAY_ROWS, months_after, after});
    } else {
      parts.push_back({DAY_ROWS, first, after});
    }
    // Start times kept as the integer 0 sort below any text in SQLite, so a period leaves them
    // out.
    parts.push_back({OTHER_DAY_ROWS, first, after});
  } else {
    parts.push_back({MONTH_ROWS, {}, {}});
    parts.push_back({OTHER_DAY_ROWS, {}, {}});
  }
  using Key = std::array<MatchupKeyValue, 4>;
  std::map<Key, MatchupGroup> groups;
  const auto read = [&](const SqlValue& player, const Part& part, bool negate) {
    Conditions where;
    where.add("u.player_name = ?", player).add("u.span = ?", sql_int(part.span));
    // Both bounds are set or neither is, so testing one is enough.
    if (!std::holds_alternative<std::monostate>(part.from))
      where.add("u.day >= ?", part.from).add("u.day < ?", part.to);
    where.add_all(scope_conditions(scope, MATCHUP_SUMMARY_COLUMNS));
    Statement st = conn.prepare(
        "SELECT u.decision_type, u.hero_position, u.opponent_position, u.action, u.lines, "
        "u.ungraded, u.bb_lines, u.bb_sum FROM matchup_summary u" +
        where.where());
    where.bind(st);
    const long long sign = negate ? -1 : 1;
    while (st.step()) {
      const Key key{key_value(st, 0), as_sb(key_value(st, 1)), as_sb(key_value(st, 2)),
                    key_value(st, 3)};
      MatchupGroup& g = groups[key];
      g.lines += sign * st.column_int64(4);
      // Counted over the whole scope rather than per group.
      out.ungraded += sign * st.column_int64(5);
      g.bb_lines += sign * st.column_int64(6);
      const auto* data = static_cast<const char*>(sqlite3_column_blob(st.raw(), 7));
      merge_packed(std::string_view(data ? data : "",
                                    static_cast<std::size_t>(sqlite3_column_bytes(st.raw(), 7))),
                   std::span<ColumnSum>(&g.bb_sum, 1), negate);
    }
  };
  const auto read_all = [&](const SqlValue& player, bool negate) {
    for (const Part& part : parts) read(player, part, negate);
  };
  try {
    if (scope.who == Scope::Who::player) {
      read_all(SqlValue(scope.player), false);
    } else {
      // The pool is everyone but the player, so the totals are read and the player's rows taken
      // out: 40 lines in all and 15 of the player leave 25. The integer 0 is the totals' player
      // marker.
      read_all(SqlValue(std::int64_t{0}), false);
      if (scope.who == Scope::Who::pool) read_all(SqlValue(scope.player), true);
    }
  } catch (const Unsummarisable& e) {
    log().warning(std::string("Matchup summary not read: ") + e.what());
    return std::nullopt;
  }
  for (auto& [key, group] : groups) {
    // Groups that only the player had come out at zero in a pool and are dropped.
    if (group.lines == 0) continue;
    if (group.bb_sum.beyond) return std::nullopt;  // the plain sum is not exact either
    group.key = key;
    out.groups.push_back(std::move(group));
  }
  count_summary_answer();
  return out;
}

}  // namespace detail

// Commits whatever the caller has pending, so it must not be called in the middle of work that may
// still be rolled back. With the stamp gone, prepare_matchup_summary finds the summary out of date
// and fills it again, provided its tables are in place.
void refill_matchup_summary(Connection& conn) {
  conn.commit();
  conn.execute("DELETE FROM derived_state WHERE key = ?", detail::MATCHUP_STAMP_KEY);
  conn.commit();
  detail::prepare_matchup_summary(conn);
}

}  // namespace quillrake::database
