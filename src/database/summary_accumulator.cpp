/*
 * Turns stats rows into additions to, or subtractions from, the stored totals. Rows are summed in
 * memory by day key, arriving either through an aggregate function called from SQL or directly as
 * numbers. The day sums are then rolled up into months and all time, packed into one blob per
 * table row, and merged into the table by an upsert that calls a second SQL function. The order is
 * fixed: add, roll up, pack, write, with no row added after packing. Statement and accumulator
 * meet in a per-connection sink, so a connection runs one summarising statement at a time.
 */
#include "database/summary_accumulator.h"

#include <algorithm>
#include <exception>
#include <map>
#include <stdexcept>
#include <utility>

#include "database/query_conditions.h"
#include "database/summary_lines.h"

namespace quillrake::database::detail {

namespace {

// Stats rows per step of a fill, between two progress reports.
constexpr long long FILL_CHUNK = 100000;

// The month whose rows a day's rows also count in: the first seven bytes of a day of ten bytes
// whose eighth is "-" and whose last two come from "01" on. Exactly those days compare with the
// first days of months as their months compare with the months' texts, so a period's whole
// months can be read from the months' rows. Other days count in no month.
std::optional<std::string_view> month_of(SummaryKeyPart day) {
  if (day.type != SQLITE_TEXT) return std::nullopt;
  const std::string_view d = day.bytes;
  // "2024-03-15" gives "2024-03", while "2024-03-00" gives none, since "00" sorts before "01". The
  // result is a view into the day's own bytes and lasts only as long as they do.
  if (d.size() != 10 || d[7] != '-' || d.substr(8) < "01") return std::nullopt;
  return d.substr(0, 7);
}

// ---- the summary's write functions ----

// The accumulator a connection's running summarising statement adds to: its aggregate's user
// data, one per connection.
struct SummarySink {
  // Set only while summarise() runs a statement; null at other times, which makes a stray call of
  // the aggregate an SQL error.
  Accumulator* target = nullptr;
  std::string error;  ///< the first failure of the running statement
};

void summarise_step(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  auto* sink = static_cast<SummarySink*>(sqlite3_user_data(ctx));
  if (!sink || !sink->target || argc < 1)
    return sqlite3_result_error(ctx, "no summary is being filled", -1);
  // After a first failure the remaining calls do nothing. The exception is kept as text because it
  // must not unwind through SQLite's C code; summarise() throws it again once the statement has
  // ended.
  if (!sink->error.empty()) return;
  const int part = sqlite3_value_int(argv[0]);
  try {
    sink->target->add(part, argc - 1, argv + 1);
  } catch (const std::exception& e) {
    sink->error = e.what();
  }
}

// The sums are left in the accumulator, so the aggregate's SQL result carries nothing.
void summarise_final(sqlite3_context* ctx) { sqlite3_result_null(ctx); }

// quillrake_summary_buckets_merge(kept, more): the buckets of both added, position by position
// in their key bytes' order; a position left without rows is left out, as a fill leaves it.
void buckets_merge(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  try {
    // The ordered map supplies the byte order of the positions in the merged blob, whatever mix of
    // positions the two arguments hold.
    std::map<std::string, std::vector<ColumnSum>> positions;
    for (int i = 0; i < argc; ++i)
      add_buckets(argv[i], false,
                  [&](const BucketView& b) { return &positions[std::string(b.position_key)]; });
    BucketsWriter out;
    for (const auto& [position, sums] : positions) {
      // A position with 5 kept rows merged with one packed as -5 comes to an exact 0 and is
      // dropped.
      const ColumnSum& rows = sums[ROW_COUNT];
      if (!rows.inexact && rows.exact == 0) continue;
      out.begin(position);
      for (std::size_t i = 0; i < sums.size(); ++i)
        out.add(static_cast<std::uint16_t>(i), sums[i], false);
    }
    const std::string& blob = out.bytes();
    // SQLite has to take its own copy, since the bytes belong to `out`, which is gone when this
    // function returns.
    sqlite3_result_blob64(ctx, blob.data(), blob.size(), SQLITE_TRANSIENT);
  } catch (const Unsummarisable& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(ctx);
  }
}

// The aggregate takes any number of arguments because its calls differ in length: the first also
// carries the extras, and the last may hold fewer columns.
const std::array<SqlFunction, 2> WRITE_FUNCTIONS = {{
    {SUMMARISE, -1, SUMMARY_FUNCTION_FLAGS, nullptr, summarise_step, summarise_final},
    {BUCKETS_MERGE, 2, SUMMARY_FUNCTION_FLAGS, buckets_merge, nullptr, nullptr},
}};

Statement prepare_write(Connection& conn, const std::string& sql) {
  return conn.prepare_with_functions(sql, WRITE_FUNCTIONS, &conn.function_state<SummarySink>());
}

// The statement that hands every row of `where` (over `hand_player_stats s`) to the accumulator.
std::string summarise_sql(const std::string& where) {
  // The order here must match RowKey, since Accumulator::add reads the parts by place. Every call
  // repeats the key because each is handled on its own.
  const std::string key =
      "s.player_name, substr(s.played_at, 1, 10), s.stakes_label, s.source, "
      "s.session_type, s.position";
  std::string sql = "SELECT ";
  const auto& cols = row_columns();
  // Splits the columns over several calls of one SELECT, as SQLite limits the arguments of a
  // function. With 2 * SUMMARISE_VALUES + 1 columns there are three calls, the last with one
  // column. Part 0 is written even when there are no columns, so that the extras are still summed.
  for (std::size_t part = 0, begin = 0; begin < cols.size() || part == 0; ++part) {
    if (part) sql += ", ";
    sql += std::string(SUMMARISE) + "(" + std::to_string(part) + ", " + key;
    if (part == 0)
      for (std::string_view a : EXTRA_ARGS) sql += ", s." + std::string(a);
    const std::size_t end = std::min(cols.size(), begin + SUMMARISE_VALUES);
    for (std::size_t i = begin; i < end; ++i) sql += ", s." + cols[i];
    sql += ")";
    begin = end;
  }
  return sql + " FROM hand_player_stats s WHERE " + where;
}

// Runs `st`, prepared on `conn`, with `acc` as the accumulator its rows go to.
void summarise(Connection& conn, Statement& st, Accumulator& acc) {
  SummarySink& sink = conn.function_state<SummarySink>();
  // A second run would redirect the first one's rows to another accumulator, so nesting is
  // refused.
  if (sink.target) throw std::logic_error("the summary is already being filled on this connection");
  struct Active {
    explicit Active(SummarySink& s, Accumulator& a) : sink(s) {
      sink.target = &a;
      sink.error.clear();
    }
    // Clears the target also when the statement throws, so the sink never points at an accumulator
    // that is gone.
    ~Active() { sink.target = nullptr; }
    SummarySink& sink;
  } guard(sink, acc);
  st.run();
  // The statement itself succeeds even when a row could not be added. By then `acc` may hold part
  // of the rows and must not be written.
  if (!sink.error.empty()) throw Unsummarisable(sink.error);
}

// The running-line points of every stored row of `player`, read in start-time order.
void add_player_points(Connection& conn, const std::string& player) {
  change_line_points(conn, "s.player_name = ?", {SqlValue(player)}, true, true);
}

long long highest_stats_rowid(Connection& conn) {
  // An empty table gives 0, with which the fill runs no steps.
  Statement st = conn.prepare("SELECT COALESCE(MAX(rowid), 0) FROM hand_player_stats");
  st.step();
  return st.column_int64(0);
}

}  // namespace

// ---- KeySums ----

void KeySums::add_extras(sqlite3_value** extra_args) {
  add_formula_row(extras_, extra_args, nullptr);
}

void KeySums::add_extras(const StoredNumber* extra_args) {
  add_formula_extras(extras_, extra_args);
}

void KeySums::add_columns(std::size_t first, int count, sqlite3_value** values) {
  for (int i = 0; i < count; ++i) {
    Column& c = columns_[first + static_cast<std::size_t>(i)];
    sqlite3_value* v = values[i];
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL) continue;
    // When the integer would overflow, add_exact leaves the sum as it was, so full() carries over
    // the old sum and the value is added exactly once, below. A column that has gone full stays
    // full.
    if (c.full < 0 && type == SQLITE_INTEGER && add_exact(c, sqlite3_value_int64(v))) continue;
    full(c).add(v);
  }
}

void KeySums::add_columns(const StoredNumber* values) {
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    Column& c = columns_[i];
    const StoredNumber& v = values[i];
    if (v.type == SQLITE_NULL) continue;
    if (c.full < 0 && v.type == SQLITE_INTEGER && add_exact(c, v.whole)) continue;
    full(c).add(v);
  }
}

void KeySums::merge(const KeySums& part) {
  for (std::size_t i = 0; i < extras_.size(); ++i) extras_[i].merge(part.extras_[i]);
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    Column& c = columns_[i];
    const Column& p = part.columns_[i];
    // Bare integers are added directly while both sides are bare and the result fits; otherwise
    // this side goes full and the other's sum is widened into a temporary, leaving `part`
    // unchanged.
    if (c.full < 0 && p.full < 0 && add_exact(c, p.exact)) continue;
    full(c).merge(part.sum(i));
  }
}

long long KeySums::pack(BucketsWriter& out, bool negate) const {
  // Places run on from the extras into the row columns without a gap, so a sum's place is its
  // index in the formula's layout.
  std::uint16_t place = 0;
  for (const ColumnSum& e : extras_) out.add(place++, e, negate);
  for (const Column& c : columns_) {
    if (c.full >= 0)
      out.add(place++, fulls_[static_cast<std::size_t>(c.full)], negate);
    else
      out.add(place++, c.exact, negate);
  }
  // The count is given without the sign even when `negate` is set; Accumulator::pack applies the
  // sign to it.
  return extras_[ROW_COUNT].exact;
}

bool KeySums::add_exact(Column& c, std::int64_t v) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(c.exact, v, &sum)) return false;
  c.exact = sum;
  return true;
}

ColumnSum KeySums::sum(std::size_t i) const {
  const Column& c = columns_[i];
  if (c.full >= 0) return fulls_[static_cast<std::size_t>(c.full)];
  ColumnSum out{};
  out.add_int(c.exact);
  return out;
}

// Moves a bare integer into `fulls_` on first need. The reference is good only until another
// column goes full, since the vector may then move its elements.
ColumnSum& KeySums::full(Column& c) {
  if (c.full < 0) {
    ColumnSum moved{};
    moved.add_int(c.exact);
    c.full = static_cast<int>(fulls_.size());
    fulls_.push_back(moved);
  }
  return fulls_[static_cast<std::size_t>(c.full)];
}

// ---- Accumulator ----

template <typename Add>
void Accumulator::add_to_entries(const RowKey& key, Add&& add_to) {
  // One row can feed two entries, the totals and its player's own, and both share the same month.
  const std::optional<std::string_view> month = month_of(key[1]);
  if (totals_) add_to(entry(key, false, month));
  if (is_summarised(key[0])) add_to(entry(key, true, month));
}

void Accumulator::add(int part, int argc, sqlite3_value** argv) {
  // Part 2 starts at column 2 * SUMMARISE_VALUES. The values follow the key, and in part 0 the
  // extras as well; whatever arguments remain are the columns.
  const std::size_t first = part == 0 ? 0 : SUMMARISE_VALUES * static_cast<std::size_t>(part);
  sqlite3_value** values = argv + ROW_KEY + (part == 0 ? EXTRA_ARGS.size() : 0);
  const int count = argc - static_cast<int>(values - argv);
  RowKey key;
  for (std::size_t i = 0; i < ROW_KEY; ++i) key[i] = SummaryKeyValue::part(argv[i]);
  add_to_entries(key, [&](KeySums& sums) {
    if (part == 0) sums.add_extras(argv + ROW_KEY);
    sums.add_columns(first, count, values);
  });
}

void Accumulator::add(const RowKey& key, const StoredNumber* extra_args,
                      const StoredNumber* columns) {
  add_to_entries(key, [&](KeySums& sums) {
    sums.add_extras(extra_args);
    sums.add_columns(columns);
  });
}

void Accumulator::roll_up() {
  // A second pass would add the days to their months and all time again.
  if (rolled_up_) return;
  rolled_up_ = true;
  // The days are listed first because entry() inserts into the map being walked, which can
  // invalidate its iterators. Pointers to the sums stay good, as the map does not move its
  // elements.
  std::vector<std::pair<Key, const KeySums*>> days;
  for (const auto& [bytes, e] : entries_)
    if (e.key[1].whole == DAY) days.emplace_back(e.key, &e.sums);
  for (const auto& day : days) {
    const auto add_into = [&](Span span) {
      Key key = day.first;
      key[1] = SummaryKeyValue::integer(span);
      // A month's own text takes the day's place and the month's place becomes 0. Days
      // "2024-03-14" with 3 rows and "2024-03-15" with 2 give a "2024-03" row of 5 and add 5 to
      // all time.
      key[2] = span == MONTH ? key[3] : SummaryKeyValue{};
      key[3] = SummaryKeyValue{};
      entry(std::move(key)).merge(*day.second);
    };
    // A day that counts in no month still counts in all time.
    if (day.first[3].type == SQLITE_TEXT) add_into(MONTH);
    add_into(ALL);
  }
}

void Accumulator::pack(int sign) {
  if (packed_sign_ != 0) {
    // The packed sums already carry their sign, and the entries they came from are gone, so they
    // cannot be packed again the other way.
    if (packed_sign_ != sign) throw std::logic_error("summary sums packed for the other sign");
    return;
  }
  packed_sign_ = sign;
  roll_up();
  std::map<std::string_view, std::vector<const std::pair<const std::string, Entry>*>> rows;
  // Cutting the lookup bytes before the position groups all positions of one table row. These
  // views point into the keys of `entries_`, so the map must stay untouched until the loop below
  // is done.
  for (const auto& kept : entries_)
    rows[std::string_view(kept.first).substr(0, kept.second.position_at)].push_back(&kept);
  packed_.reserve(rows.size());
  for (auto& [row, positions] : rows) {
    std::sort(positions.begin(), positions.end(), [](const auto* a, const auto* b) {
      return std::string_view(a->first).substr(a->second.position_at) <
             std::string_view(b->first).substr(b->second.position_at);
    });
    BucketsWriter buckets;
    long long row_count = 0;
    for (const auto* kept : positions) {
      buckets.begin(std::string_view(kept->first).substr(kept->second.position_at));
      // Taking out positions of 3 and 2 rows gives negated buckets and a row count of -5.
      row_count += kept->second.sums.pack(buckets, sign < 0);
    }
    packed_.push_back(
        {positions.front()->second.key, sign < 0 ? -row_count : row_count, buckets.bytes()});
  }
  entries_.clear();
}

void Accumulator::write(Connection& conn, int sign) {
  pack(sign);
  if (packed_.empty()) return;
  std::string sql = "INSERT INTO stats_summary (";
  std::string values;
  for (std::size_t i = 0; i < STORED_KEY; ++i) {
    sql += std::string(KEY_COLUMNS[i]) + ", ";
    values += "?, ";
  }
  sql += "row_count, buckets) VALUES (" + values + "?, ?) ON CONFLICT (";
  for (std::size_t i = 0; i < STORED_KEY; ++i) sql += (i ? ", " : "") + std::string(KEY_COLUMNS[i]);
  // A kept count of 12 merged with -5 becomes 7. The conflict is found only because missing key
  // parts are stored as 0: SQLite treats nulls in a unique key as different from each other.
  sql += ") DO UPDATE SET row_count = row_count + excluded.row_count, buckets = " +
         std::string(BUCKETS_MERGE) + "(buckets, excluded.buckets)";
  Statement st = prepare_write(conn, sql);
  for (const Packed& row : packed_) {
    int index = 1;
    // Binds the key without its position, which lives in the buckets. The order of the binds
    // follows the column list above.
    for (std::size_t i = 0; i < STORED_KEY; ++i) row.key[i].bind(conn, st, index++);
    st.bind(index++, row.row_count);
    // SQLite reads the blob in place, so `packed_` must not change until the statement has run.
    if (sqlite3_bind_blob64(st.raw(), index, row.buckets.data(), row.buckets.size(),
                            SQLITE_STATIC) != SQLITE_OK)
      conn.fail(sqlite3_errcode(conn.raw()));
    try {
      st.run();
    } catch (const SqliteError& error) {
      // Kept sums that add up beyond SUM's integers (SUM would fail on these rows too), or
      // kept buckets that do not read.
      const std::string_view what = error.what();
      // The merge function can report a failure only as SQL error text, so the cause is recognised
      // by its words. Rewording those messages changes which errors become Unsummarisable.
      if (what.find("integer overflow") == std::string_view::npos &&
          what.find("kept sums") == std::string_view::npos)
        throw;
      throw Unsummarisable(error.what());
    }
    st.reset();
  }
}

bool Accumulator::is_summarised(SummaryKeyPart player) const {
  // A few players at most: no string to make for a lookup.
  return player.type == SQLITE_TEXT &&
         std::any_of(players_.begin(), players_.end(),
                     [&](const std::string& p) { return p == player.bytes; });
}

KeySums& Accumulator::entry(const RowKey& row, bool own, std::optional<std::string_view> month) {
  // Player (0 for the totals), span, day, month (0 when none), stake, site, game type,
  // position. The lookup's bytes come straight from the row: most rows' keys are kept already.
  key_bytes_.clear();
  // These bytes must be built in the same order and form as in entry(Key), or the quick lookup
  // would miss keys already kept.
  SummaryKeyValue::append_to(key_bytes_, own ? row[0] : SummaryKeyPart{});
  SummaryKeyValue::append_to(key_bytes_, static_cast<long long>(DAY));
  SummaryKeyValue::append_to(key_bytes_, row[1]);
  if (month)
    SummaryKeyValue::append_to(key_bytes_, *month);
  else
    SummaryKeyValue::append_to(key_bytes_, 0LL);
  for (std::size_t i = 2; i < ROW_KEY; ++i) SummaryKeyValue::append_to(key_bytes_, row[i]);
  if (auto it = entries_.find(key_bytes_); it != entries_.end()) return it->second.sums;
  Key key;
  if (own) key[0] = SummaryKeyValue::of(row[0]);
  key[1] = SummaryKeyValue::integer(DAY);
  key[2] = SummaryKeyValue::of(row[1]);
  if (month) key[3] = SummaryKeyValue::text(*month);
  // The span and the month are not in the row's key, so from the stake on each part moves up by
  // two: 2 becomes 4.
  for (std::size_t i = 2; i < ROW_KEY; ++i) key[i + 2] = SummaryKeyValue::of(row[i]);
  return entry(std::move(key));
}

KeySums& Accumulator::entry(Key key) {
  key_bytes_.clear();
  for (std::size_t i = 0; i < STORED_KEY; ++i) key[i].append_to(key_bytes_);
  // Marks where the position starts, so that pack() can split the bytes into table row and
  // position.
  const std::size_t position_at = key_bytes_.size();
  key.back().append_to(key_bytes_);
  auto it = entries_.find(key_bytes_);
  if (it == entries_.end())
    it = entries_
             .emplace(key_bytes_, Entry{std::move(key), position_at, KeySums(row_columns().size())})
             .first;
  // The reference stays good while further entries are added, until pack() clears the map.
  return it->second.sums;
}

// ---- reading stored rows into the summary ----

void summarise_stored_rows(Connection& conn, const std::string& where,
                           const std::vector<SqlValue>& params, Accumulator& acc) {
  Statement st = prepare_write(conn, summarise_sql(where));
  bind_values(st, params);
  summarise(conn, st, acc);
}

// Reads the rows as they stand in the table, so to take rows out it has to run before they are
// deleted or replaced.
void change_summary_rows(Connection& conn, const std::string& where,
                         const std::vector<SqlValue>& params,
                         const std::unordered_set<std::string>& players, bool totals, int sign) {
  Accumulator acc(players, totals);
  summarise_stored_rows(conn, where, params, acc);
  acc.write(conn, sign);
}

void fill_summary(Connection& conn, const SummaryProgress& progress) {
  conn.execute("DELETE FROM stats_summary");
  conn.execute("DELETE FROM stats_summary_hands");
  const auto players = summarised_players(conn);
  const long long last = highest_stats_rowid(conn);
  if (progress && last > 0) progress(0, last);
  for (const std::string& player : players) add_player_points(conn, player);
  for (long long from = 0; from < last; from += FILL_CHUNK) {
    const long long to = std::min(last, from + FILL_CHUNK);
    const std::vector<SqlValue> range{sql_int(from), sql_int(to)};
    // The lower bound is left out and the upper one included, so no row counts twice. With a
    // highest id of 250000 the steps end at 100000, 200000 and 250000, each merging into what the
    // earlier ones wrote.
    change_summary_rows(conn, "s.rowid > ? AND s.rowid <= ?", range, players, true);
    if (progress) progress(to, last);
  }
  // Comes last, so that the summary is marked as describing the stored rows only once all of them
  // are in.
  stamp(conn);
}

void summarise_player(Connection& conn, const std::string& player,
                      const SummaryProgress& progress) {
  // A name already listed is ignored here, but the sums below are added regardless, so this is
  // only for a player not summarised yet.
  conn.execute("INSERT OR IGNORE INTO stats_summary_players (player_name) VALUES (?)", player);
  if (progress) progress(0, 1);
  const std::vector<SqlValue> who{SqlValue(player)};
  // The totals are left out because they already hold this player's rows.
  change_summary_rows(conn, "s.player_name = ?", who, {player}, false);
  add_player_points(conn, player);
  if (progress) progress(1, 1);
}

}  // namespace quillrake::database::detail
