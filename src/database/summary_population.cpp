#include "database/summary_population.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>

#include "base/iso_datetime.h"
#include "database/query_conditions.h"
#include "database/summary_key.h"
#include "database/summary_packed.h"
#include "database/summary_tables.h"

namespace quillrake::database::detail {

namespace {

constexpr std::size_t SUMS = POPULATION_SUMS.size();
using Sums = std::array<ColumnSum, SUMS>;
using Count = PackedCount;

constexpr std::array<std::string_view, 4> SERIES_KEY = {"player_name", "stakes_label", "source",
                                                        "session_type"};
/// The series table names the scope's parts like the stats rows, without a start time or seat.
constexpr ScopeColumns SERIES_COLUMNS{.prefix = "p.", .played_at = "", .position = ""};

constexpr std::string_view SUMS_FUNCTION = "quillrake_population_sums";

// A sum read back from packed sums, as plain integer arithmetic: the whole number while every
// part is one, else the count of 2^-128 units, added with wrap-around (the parts' totals fit, so
// the result is exact). A part beyond the count is not read this way.
struct ReadSum {
  bool inexact = false;
  std::int64_t whole = 0;
  Count count{};

  static Count of_int(std::int64_t v) {
    return {0, 0, static_cast<std::uint64_t>(v), v < 0 ? ~std::uint64_t{0} : 0};
  }
  static Count negated(Count c) {
    unsigned carry = 1;
    for (std::uint64_t& w : c) {
      w = ~w + carry;
      carry = (carry && w == 0) ? 1 : 0;
    }
    return c;
  }
  void add_count(const Count& c) {
    if (!inexact) {
      count = of_int(whole);
      inexact = true;
    }
    unsigned carry = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const std::uint64_t x = count[i];
      const std::uint64_t sum = x + c[i] + carry;
      carry = (sum < x || (carry && sum == x)) ? 1 : 0;
      count[i] = sum;
    }
  }
  // False on an overflow of the whole number, which SUM reports too.
  bool add_whole(std::int64_t v) {
    if (inexact) {
      add_count(of_int(v));
      return true;
    }
    return !__builtin_add_overflow(whole, v, &whole);
  }
  bool add(const ReadSum& part) {
    if (!part.inexact) return add_whole(part.whole);
    add_count(part.count);
    return true;
  }
  double result() const {
    ColumnSum s{};
    if (inexact)
      s.merge_count(count);
    else
      s.add_int(whole);
    return s.result();
  }
};
using ReadSums = std::array<ReadSum, SUMS>;

// Adds packed sums to `into`, taken out when `negate`; false for a part beyond the count or a
// whole number that overflows, which the stats rows read better.
bool read_packed(std::string_view blob, ReadSums& into, bool negate) {
  bool ok = true;
  each_packed(
      blob, SUMS,
      [&](std::size_t i, std::int64_t v) {
        if (negate && v == std::numeric_limits<std::int64_t>::min())
          ok = false;
        else
          ok = into[i].add_whole(negate ? -v : v) && ok;
      },
      [&](std::size_t i, const Count& c) { into[i].add_count(negate ? ReadSum::negated(c) : c); },
      [&](std::size_t, double) { ok = false; });
  return ok;
}

std::string_view blob_of(const Statement& st, int col) {
  if (st.is_null(col)) return {};
  const auto* data = static_cast<const char*>(sqlite3_column_blob(st.raw(), col));
  return {data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(st.raw(), col))};
}

// ---- SQL functions --------------------------------------------------------------------------

// quillrake_population_sums(e1, ..., e12): the packed sums of the twelve expressions.
void sums_step(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (argc != static_cast<int>(SUMS))
    return sqlite3_result_error(ctx, "wrong number of arguments to population sums", -1);
  auto** slot = static_cast<Sums**>(sqlite3_aggregate_context(ctx, sizeof(Sums*)));
  if (!slot) return sqlite3_result_error_nomem(ctx);
  try {
    if (!*slot) *slot = new Sums{};
    for (std::size_t i = 0; i < SUMS; ++i) (**slot)[i].add(argv[i]);
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(ctx);
  }
}

void sums_final(sqlite3_context* ctx) {
  auto** slot = static_cast<Sums**>(sqlite3_aggregate_context(ctx, 0));
  if (!slot || !*slot) return;  // no row: null
  const std::unique_ptr<Sums> sums(std::exchange(*slot, nullptr));
  try {
    const std::string out = pack_sums(*sums);
    sqlite3_result_blob64(ctx, out.data(), out.size(), SQLITE_TRANSIENT);
  } catch (const Unsummarisable& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(ctx);
  }
}

const std::array<SqlFunction, 1> FUNCTIONS = {{
    {SUMS_FUNCTION, static_cast<int>(SUMS), SUMMARY_FUNCTION_FLAGS, nullptr, sums_step, sums_final},
}};

Statement prepare(Connection& conn, const std::string& sql) {
  return conn.prepare_with_functions(sql, FUNCTIONS);
}

// A step of a statement that runs our functions: their failures come back as the engine's
// error, which for sums the summary cannot keep means the population summary is not kept.
template <class Step>
auto kept(Step step) {
  try {
    return step();
  } catch (const SqliteError& error) {
    const std::string_view what = error.what();
    if (what.find("integer overflow") == std::string_view::npos &&
        what.find("population sums") == std::string_view::npos &&
        what.find("summary sums") == std::string_view::npos)
      throw;
    throw Unsummarisable(error.what());
  }
}

bool step_kept(Statement& st) {
  return kept([&] { return st.step(); });
}

// ---- schema and stamp -----------------------------------------------------------------------

const std::vector<std::string>& create_sql() {
  static const std::vector<std::string> sql = [] {
    std::string series = "CREATE TABLE population_series (series INTEGER PRIMARY KEY";
    std::string key = "CREATE UNIQUE INDEX population_series_key ON population_series (";
    for (std::size_t i = 0; i < SERIES_KEY.size(); ++i) {
      series += ", " + std::string(SERIES_KEY[i]);
      key += (i ? ", " : "") + std::string(SERIES_KEY[i]);
    }
    return std::vector<std::string>{
        series + ")", key + ")",
        "CREATE TABLE population_summary (series INTEGER NOT NULL, month NOT NULL, sums BLOB "
        "NOT NULL, PRIMARY KEY (series, month)) WITHOUT ROWID"};
  }();
  return sql;
}

std::vector<std::string> columns_of(Connection& conn, std::string_view table) {
  std::vector<std::string> out;
  Statement st = conn.prepare("SELECT name FROM pragma_table_info(?) ORDER BY cid");
  st.bind(1, table);
  while (st.step()) out.push_back(st.column_text(0));
  return out;
}

bool tables_fit(Connection& conn) {
  std::vector<std::string> series{"series"};
  series.insert(series.end(), SERIES_KEY.begin(), SERIES_KEY.end());
  return columns_of(conn, "population_series") == series &&
         columns_of(conn, "population_summary") ==
             std::vector<std::string>{"series", "month", "sums"};
}

// The record is the stats summary's form of what the stored rows are.
std::string population_current_sql() {
  return "COALESCE((SELECT value FROM derived_state WHERE key = '" +
         std::string(POPULATION_STAMP_KEY) + "'), '') = " + state_sql();
}

void stamp_population(Connection& conn) {
  conn.execute("INSERT OR REPLACE INTO derived_state (key, value) VALUES (?, " + state_sql() + ")",
               POPULATION_STAMP_KEY);
}

void unstamp_population(Connection& conn) {
  conn.execute("DELETE FROM derived_state WHERE key = ?", POPULATION_STAMP_KEY);
}

const config::Logger& log() { return summary_log(); }

// ---- sums of stored rows into the month rows ---------------------------------------------------

std::string day_sql() {
  return "CASE WHEN typeof(s.played_at) = 'text' THEN substr(s.played_at, 1, 10) ELSE 0 END";
}

// The grouped sums of the stats rows of `where` (every row when none), one row per series and
// day in that order: the four key values, the day, the packed sums.
std::string grouped_sql(const std::optional<std::string>& where) {
  std::string key;
  for (std::string_view c : SERIES_KEY) key += "s." + std::string(c) + ", ";
  std::string sums = std::string(SUMS_FUNCTION) + "(";
  for (std::size_t i = 0; i < SUMS; ++i) sums += (i ? ", " : "") + std::string(POPULATION_SUMS[i]);
  sums += ")";
  // Every row is read in the table's order and sorted once: walking the player index instead
  // (which the engine picks for the grouping's first column) reads the table's pages at random,
  // each of them many times over.
  return "SELECT " + key + day_sql() + " AS day, " + sums + " FROM hand_player_stats s" +
         (where ? " WHERE " + *where : std::string(" NOT INDEXED")) +
         " GROUP BY 1, 2, 3, 4, 5 ORDER BY 1, 2, 3, 4, 5";
}

// A series' key as kept (a null as the integer 0), and its bytes to tell it from the last one.
struct SeriesKey {
  std::array<SummaryKeyValue, 4> values;
  std::string bytes;
};

// A key value that is a number could not be told from a null as kept.
SeriesKey key_of(const Statement& st) {
  SeriesKey key;
  for (int i = 0; i < 4; ++i) {
    SummaryKeyValue& v = key.values[static_cast<std::size_t>(i)];
    const int type = sqlite3_column_type(st.raw(), i);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
      throw Unsummarisable("a key value that is a number");
    if (type == SQLITE_TEXT)
      v = SummaryKeyValue::text(st.column_text(i));
    else if (type == SQLITE_BLOB)
      v = SummaryKeyValue::of({SQLITE_BLOB, blob_of(st, i)});
    v.append_to(key.bytes);
  }
  return key;
}

void bind_key(Connection& conn, Statement& st, const SeriesKey& key) {
  for (std::size_t i = 0; i < key.values.size(); ++i)
    key.values[i].bind(conn, st, static_cast<int>(i) + 1);
}

void bind_blob(Connection& conn, Statement& st, int index, std::string_view blob) {
  if (sqlite3_bind_blob64(st.raw(), index, blob.data(), blob.size(), SQLITE_TRANSIENT) != SQLITE_OK)
    conn.fail(sqlite3_errcode(conn.raw()));
}

// ---- month rows -----------------------------------------------------------------------------
//
// A month row's blob: the month (a varint of its length plus one, then its bytes; 0 for the row
// of start times that are not text), the packed totals of the series before the month, then per
// day of the month in order its text after the month (a length varint and the bytes) and its
// own packed sums (a length varint and the bytes). A day's text is cut after its seventh
// character: the order of days is the order of (month, rest), so a period's bound finds its
// totals in the last row whose month is not after the bound's, from its days before the bound.

constexpr std::size_t MONTH_CHARS = 7;

// A day as its row keeps it: the month (none for a start time that is not text) and the rest.
struct DayKey {
  std::optional<std::string> month;
  std::string rest;
};

DayKey day_key(const Statement& grouped, int col) {
  if (sqlite3_column_type(grouped.raw(), col) != SQLITE_TEXT) return {};
  const std::string day = grouped.column_text(col);
  const std::size_t cut = std::min(day.size(), MONTH_CHARS);
  return {day.substr(0, cut), day.substr(cut)};
}

void bind_month(Statement& st, int index, const std::optional<std::string>& month) {
  if (month)
    st.bind(index, *month);
  else
    st.bind(index, 0LL);
}

struct MonthRow {
  std::optional<std::string> month;
  Sums before{};
  std::vector<std::pair<std::string, Sums>> days;  ///< in order of their rest
};

struct MonthRowView {
  std::optional<std::string_view> month;
  std::string_view before;
  std::vector<std::pair<std::string_view, std::string_view>> days;
};

void put_bytes(std::string& out, std::string_view bytes, std::uint64_t extra = 0) {
  std::uint64_t n = bytes.size() + extra;
  while (n >= 0x80) {
    out.push_back(static_cast<char>((n & 0x7f) | 0x80));
    n >>= 7;
  }
  out.push_back(static_cast<char>(n));
  out += bytes;
}

std::string_view take_bytes(std::string_view& rest, std::uint64_t n) {
  if (rest.size() < n) throw Unsummarisable("kept population row cut short");
  const std::string_view out = rest.substr(0, static_cast<std::size_t>(n));
  rest.remove_prefix(static_cast<std::size_t>(n));
  return out;
}

std::string encode_row(const std::optional<std::string>& month, std::string_view before,
                       const std::vector<std::pair<std::string, std::string>>& days) {
  std::string out;
  // The month's length plus one, so that 0 says the row has no month.
  put_bytes(out, month ? std::string_view(*month) : std::string_view(), month ? 1 : 0);
  put_bytes(out, before);
  for (const auto& [rest, sums] : days) {
    put_bytes(out, rest);
    put_bytes(out, sums);
  }
  return out;
}

std::string encode_row(const MonthRow& row) {
  std::vector<std::pair<std::string, std::string>> days;
  days.reserve(row.days.size());
  for (const auto& [rest, sums] : row.days) days.emplace_back(rest, pack_sums(sums));
  return encode_row(row.month, pack_sums(row.before), days);
}

MonthRowView view_row(std::string_view blob) {
  MonthRowView row;
  const std::uint64_t month = packed::take_varint(blob);
  if (month > 0) row.month = take_bytes(blob, month - 1);
  row.before = take_bytes(blob, packed::take_varint(blob));
  while (!blob.empty()) {
    const std::string_view rest = take_bytes(blob, packed::take_varint(blob));
    row.days.emplace_back(rest, take_bytes(blob, packed::take_varint(blob)));
  }
  return row;
}

MonthRow decode_row(std::string_view blob) {
  const MonthRowView view = view_row(blob);
  MonthRow row;
  if (view.month) row.month = std::string(*view.month);
  merge_packed(view.before, row.before, false);
  for (const auto& [rest, sums] : view.days) {
    row.days.emplace_back(std::string(rest), Sums{});
    merge_packed(sums, row.days.back().second, false);
  }
  return row;
}

void add_sums(Sums& into, const Sums& more) {
  for (std::size_t i = 0; i < SUMS; ++i) into[i].merge(more[i]);
}

// The series' totals after the row: before its month and every day of it.
Sums totals_after(const MonthRow& row) {
  Sums out = row.before;
  for (const auto& [rest, sums] : row.days) add_sums(out, sums);
  return out;
}

// Adds (sign 1) or takes out (-1) the stats rows of `where` in the month rows: each
// series-day's sums go into that day of its month's row and into the totals before every later
// month of the series.
void change_rows(Connection& conn, const std::string& where, const std::vector<SqlValue>& params,
                 int sign) {
  Statement grouped = prepare(conn, grouped_sql(where));
  bind_values(grouped, params);
  std::string key_cond;
  for (std::size_t i = 0; i < SERIES_KEY.size(); ++i)
    key_cond += (i ? " AND " : "") + std::string(SERIES_KEY[i]) + " = ?";
  Statement add_series = conn.prepare(
      "INSERT OR IGNORE INTO population_series (player_name, stakes_label, source, session_type) "
      "VALUES (?, ?, ?, ?)");
  Statement find_series = conn.prepare("SELECT series FROM population_series WHERE " + key_cond);
  Statement from_month = conn.prepare(
      "SELECT month, sums FROM population_summary WHERE series = ? AND month >= ? ORDER BY month");
  Statement before_month = conn.prepare(
      "SELECT sums FROM population_summary WHERE series = ? AND month < ? ORDER BY month DESC "
      "LIMIT 1");
  Statement update =
      conn.prepare("UPDATE population_summary SET sums = ? WHERE series = ? AND month = ?");
  Statement insert =
      conn.prepare("INSERT INTO population_summary (series, month, sums) VALUES (?, ?, ?)");
  std::string last_key;
  bool any = false;
  long long series = 0;
  while (step_kept(grouped)) {
    const SeriesKey key = key_of(grouped);
    if (!any || key.bytes != last_key) {
      bind_key(conn, add_series, key);
      add_series.run();
      add_series.reset();
      bind_key(conn, find_series, key);
      if (!find_series.step()) throw std::logic_error("a population series was not stored");
      series = find_series.column_int64(0);
      find_series.reset();
      last_key = key.bytes;
      any = true;
    }
    const DayKey day = day_key(grouped, 4);
    Sums delta{};
    merge_packed(blob_of(grouped, 5), delta, sign < 0);
    bool found = false;
    from_month.bind(1, series);
    bind_month(from_month, 2, day.month);
    std::vector<std::pair<SummaryKeyValue, MonthRow>> later;
    while (from_month.step()) {
      SummaryKeyValue month = sqlite3_column_type(from_month.raw(), 0) == SQLITE_TEXT
                                  ? SummaryKeyValue::text(from_month.column_text(0))
                                  : SummaryKeyValue::integer(0);
      later.emplace_back(std::move(month), decode_row(blob_of(from_month, 1)));
    }
    from_month.reset();
    for (auto& [month, row] : later) {
      if (row.month == day.month) {
        found = true;
        auto at = std::lower_bound(row.days.begin(), row.days.end(), day.rest,
                                   [](const auto& d, const std::string& r) { return d.first < r; });
        if (at == row.days.end() || at->first != day.rest)
          at = row.days.emplace(at, day.rest, Sums{});
        add_sums(at->second, delta);
      } else {
        add_sums(row.before, delta);
      }
      bind_blob(conn, update, 1, encode_row(row));
      update.bind(2, series);
      month.bind(conn, update, 3);
      update.run();
      update.reset();
    }
    if (found) continue;
    // The month's first row: the totals after the last row before it, then the day.
    MonthRow row;
    row.month = day.month;
    before_month.bind(1, series);
    bind_month(before_month, 2, day.month);
    if (before_month.step()) row.before = totals_after(decode_row(blob_of(before_month, 0)));
    before_month.reset();
    row.days.emplace_back(day.rest, delta);
    insert.bind(1, series);
    bind_month(insert, 2, day.month);
    bind_blob(conn, insert, 3, encode_row(row));
    insert.run();
    insert.reset();
  }
}

}  // namespace

core::analysis::PopulationRow population_row(std::string name, const double* sums) {
  const auto count = [&](std::size_t i) { return static_cast<long long>(sums[i]); };
  core::analysis::PopulationRow row(std::move(name));
  row.hands = count(0);
  row.vpip_pfr_opp = count(1);
  row.vpip = count(2);
  row.pfr = count(3);
  row.three_bet_opp = count(4);
  row.three_bet = count(5);
  row.faced_3bet_opp = count(6);
  row.folded_to_3bet = count(7);
  row.reached_showdown = count(8);
  row.saw_flop = count(9);
  row.won_saw_flop = count(10);
  row.total_profit = sums[11];
  return row;
}

bool population_summary_current(Connection& conn) {
  try {
    Statement st = conn.prepare("SELECT " + population_current_sql());
    st.step();
    return st.column_int64(0) == 1;
  } catch (const SqliteError&) {
    return false;
  }
}

namespace {

// Gives the fill's one grouping of every stats row room to sort in memory, on a few threads,
// while it lives: with the page cache's default room the sort spills to many small runs on disk
// and merges them pass after pass.
class SortRoom {
 public:
  explicit SortRoom(Connection& conn)
      : conn_(conn), cache_(value("cache_size")), threads_(value("threads")) {
    conn_.exec_script("PRAGMA cache_size = " + std::to_string(-SORT_CACHE_KIB) +
                      "; PRAGMA threads = " + std::to_string(SORT_THREADS));
  }
  SortRoom(const SortRoom&) = delete;
  SortRoom& operator=(const SortRoom&) = delete;
  ~SortRoom() {
    try {
      conn_.exec_script("PRAGMA cache_size = " + std::to_string(cache_) +
                        "; PRAGMA threads = " + std::to_string(threads_));
    } catch (...) {
      // A closed or failed connection keeps the larger settings; nothing stored depends on them.
    }
  }

 private:
  static constexpr long long SORT_CACHE_KIB = 128 * 1024;
  static constexpr long long SORT_THREADS = 2;

  long long value(const char* pragma) {
    Statement st = conn_.prepare(std::string("PRAGMA ") + pragma);
    return st.step() ? st.column_int64(0) : 0;
  }

  Connection& conn_;
  long long cache_, threads_;
};

}  // namespace

void fill_population_summary(Connection& conn) {
  const SortRoom room(conn);
  conn.execute("DELETE FROM population_summary");
  conn.execute("DELETE FROM population_series");
  // Series and days come in order: each month's row is the totals so far, then its days' sums
  // as the grouping gives them, and the rows go in in key order.
  Statement grouped = prepare(conn, grouped_sql(std::nullopt));
  Statement add_series = conn.prepare(
      "INSERT INTO population_series (player_name, stakes_label, source, session_type) "
      "VALUES (?, ?, ?, ?)");
  Statement add_month =
      conn.prepare("INSERT INTO population_summary (series, month, sums) VALUES (?, ?, ?)");
  std::string last_key;
  bool any = false, open = false;
  long long series = 0;
  Sums running{};
  std::optional<std::string> month;
  std::string before;
  std::vector<std::pair<std::string, std::string>> days;
  const auto flush = [&] {
    if (!open) return;
    add_month.bind(1, series);
    bind_month(add_month, 2, month);
    bind_blob(conn, add_month, 3, encode_row(month, before, days));
    add_month.run();
    add_month.reset();
    open = false;
  };
  while (step_kept(grouped)) {
    const SeriesKey key = key_of(grouped);
    if (!any || key.bytes != last_key) {
      flush();
      bind_key(conn, add_series, key);
      add_series.run();
      add_series.reset();
      series = conn.last_insert_rowid();
      running = Sums{};
      last_key = key.bytes;
      any = true;
    }
    DayKey day = day_key(grouped, 4);
    if (!open || day.month != month) {
      flush();
      month = std::move(day.month);
      before = pack_sums(running);
      days.clear();
      open = true;
    }
    const std::string_view sums = blob_of(grouped, 5);
    merge_packed(sums, running, false);
    days.emplace_back(std::move(day.rest), std::string(sums));
  }
  flush();
  stamp_population(conn);
}

void clear_population_summary(Connection& conn) {
  conn.execute("DELETE FROM population_summary");
  conn.execute("DELETE FROM population_series");
  stamp_population(conn);
}

void restamp_population_summary(Connection& conn, const std::string& stats_stamp) {
  Statement st = conn.prepare("SELECT value FROM derived_state WHERE key = ?");
  st.bind(1, POPULATION_STAMP_KEY);
  if (st.step() && st.column_text(0) == stats_stamp) stamp_population(conn);
}

void prepare_population_summary(Connection& conn,
                                const std::function<void(long long, long long)>& progress) {
  if (!tables_made(conn, "Population summary", tables_fit(conn), POPULATION_TABLES, create_sql(),
                   [&] { unstamp_population(conn); }))
    return;
  if (population_summary_current(conn)) return;
  if (progress) progress(0, 1);
  in_own_transaction(
      conn, "Population summary", "fill", [&] { fill_population_summary(conn); },
      [&] { unstamp_population(conn); });
  if (progress) progress(1, 1);
}

// ---- writer ---------------------------------------------------------------------------------

PopulationWriter::PopulationWriter(Connection& conn) : conn_(conn) {
  active_ = population_summary_current(conn_);
}

void PopulationWriter::give_up(const std::exception& e) {
  log().warning(std::string("Population summary not kept: ") + e.what());
  unstamp_population(conn_);
  active_ = false;
}

void PopulationWriter::before_rows(const std::vector<SqlValue>& batch, bool stored) {
  if (!active_ || !stored) return;
  try {
    change_rows(conn_, std::string(OF_BATCH), batch, -1);
  } catch (const Unsummarisable& e) {
    give_up(e);
  }
}

void PopulationWriter::finish_batch(const std::vector<SqlValue>& batch) {
  if (!active_) return;
  try {
    if (!batch.empty()) change_rows(conn_, std::string(OF_BATCH), batch, 1);
  } catch (const Unsummarisable& e) {
    give_up(e);
    return;
  }
  stamp_population(conn_);
}

// ---- reading --------------------------------------------------------------------------------

std::optional<std::map<std::string, core::analysis::PopulationRow>> summary_population_rows(
    Connection& conn, const Scope& scope) {
  if (plain_stats_only() || scope.who == Scope::Who::group) return std::nullopt;
  std::string after, first;
  if (scope.has_period()) {
    after = base::format_date(base::add_days(*scope.d_to, 1));
    first = base::format_date(*scope.d_from);
    if (after.size() != 10 || first.size() != 10) return std::nullopt;
  }
  if (!population_summary_current(conn)) return std::nullopt;
  std::map<std::string, core::analysis::PopulationRow> rows;
  if (scope.has_period() && *scope.d_to < *scope.d_from) return rows;

  const Conditions where = scope_conditions(
      scope.during(std::nullopt, std::nullopt).at_position(std::nullopt), SERIES_COLUMNS);
  // The row of each bound: the last one whose month is not after the bound's. Without a period
  // every row counts: the last one of all (every month is before a blob), and none before the
  // first (none is before a negative number).
  const std::string row_of =
      "(SELECT c.sums FROM population_summary c WHERE c.series = p.series AND c.month <= ? "
      "ORDER BY c.month DESC LIMIT 1)";
  Statement st = conn.prepare("SELECT p.player_name, " + row_of + ", " + row_of +
                              " FROM population_series p" + where.where());
  if (scope.has_period()) {
    st.bind(1, after.substr(0, MONTH_CHARS));
    st.bind(2, first.substr(0, MONTH_CHARS));
  } else {
    if (sqlite3_bind_zeroblob(st.raw(), 1, 0) != SQLITE_OK) conn.fail(sqlite3_errcode(conn.raw()));
    st.bind(2, -1LL);
  }
  where.bind(st, 3);
  // Adds the series' totals before `bound` (none: after every day) from its row; false for a
  // part the stats rows read better.
  const auto totals_before = [](std::string_view blob, const std::string* bound, ReadSums& into,
                                bool negate) {
    const MonthRowView row = view_row(blob);
    bool ok = read_packed(row.before, into, negate);
    const bool bound_month = bound && row.month && *row.month == bound->substr(0, MONTH_CHARS);
    for (const auto& [rest, sums] : row.days) {
      if (bound_month && !(rest < std::string_view(*bound).substr(MONTH_CHARS))) break;
      ok = read_packed(sums, into, negate) && ok;
    }
    return ok;
  };
  std::map<std::string, ReadSums> players;
  try {
    while (st.step()) {
      const std::string_view upto = blob_of(st, 1);
      if (upto.empty()) continue;  // no row of the series before the period's end
      ReadSums series{};
      const bool period = scope.has_period();
      bool ok = totals_before(upto, period ? &after : nullptr, series, false);
      if (const std::string_view before_first = blob_of(st, 2); !before_first.empty())
        ok = totals_before(before_first, &first, series, true) && ok;
      if (!ok) return std::nullopt;
      if (!series[0].inexact && series[0].whole == 0) continue;  // no row in the period
      ReadSums& into = players[st.column_text(0)];
      for (std::size_t i = 0; i < SUMS; ++i)
        if (!into[i].add(series[i])) return std::nullopt;
    }
  } catch (const Unsummarisable& e) {
    log().warning(std::string("Population summary not read: ") + e.what());
    return std::nullopt;
  }
  for (auto& [name, sums] : players) {
    std::array<double, SUMS> results{};
    for (std::size_t i = 0; i < SUMS; ++i) results[i] = sums[i].result();
    rows.emplace_hint(rows.end(), name, population_row(name, results.data()));
  }
  return rows;
}

}  // namespace quillrake::database::detail
