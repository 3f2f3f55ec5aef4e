#include "database/stats_summary.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <future>
#include <limits>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/iso_datetime.h"
#include "config/logging.h"
#include "database/formula_sums.h"
#include "database/stats_formula.h"
#include "database/stats_rows.h"
#include "database/summary_buckets.h"
#include "database/summary_lines.h"

namespace quillrake::database {

namespace detail {
namespace {

constexpr std::string_view STAMP_KEY = "stats_summary";
// A key of sums: whose rows, the span (DAY, MONTH or ALL), the day (a month's "YYYY-MM" for a
// month, 0 for all time), the month a day's rows also count in (0 when none), then the rest. The
// stored key is the same without the position: a row keeps its positions' sums as buckets, with
// the count of its rows beside them.
constexpr std::array<std::string_view, 8> KEY_COLUMNS = {
    "player_name", "span", "day", "month", "stakes_label", "source", "session_type", "position"};
constexpr std::size_t STORED_KEY = KEY_COLUMNS.size() - 1;
constexpr std::array<std::string_view, 2> KEPT_COLUMNS = {"row_count", "buckets"};
// The key as the summarising statement hands it over for each stats row: player, day, stake,
// site, game type, position.
constexpr std::size_t ROW_KEY = 6;
enum Span : int { DAY = 0, MONTH = 1, ALL = 2 };
// Each statement over the summary names it `u`.
constexpr ScopeColumns SUMMARY_COLUMNS{.prefix = "u.", .player = "", .played_at = "day"};
// The aggregate that adds stats rows to the accumulator of the running statement, and how many
// summed values one call takes (below the engine's limit of 127 arguments).
constexpr std::string_view SUMMARISE = "quillrake_summarise";
constexpr std::size_t SUMMARISE_VALUES = 100;
// The function that adds kept buckets together, and the aggregate that reads them.
constexpr std::string_view BUCKETS_MERGE = "quillrake_summary_buckets_merge";
constexpr std::string_view BUCKETS_SUMS = "quillrake_summary_sums";
// The row count's place in the sums.
constexpr std::size_t ROW_COUNT = EXTRA_SUMS.size();
// The stats rows of a writer's batch, its hand ids bound as one JSON list.
constexpr std::string_view OF_BATCH = "s.hand_id IN (SELECT value FROM json_each(?))";
// Stats rows per step of a fill, between two progress reports.
constexpr long long FILL_CHUNK = 100000;

const config::Logger& summary_log() { return config::get_logger("database.stats_summary"); }

thread_local bool plain_only = false;
thread_local long long answers = 0;
thread_local long long read_backs = 0;

// The summed columns of the totals table after the key, in order: the formula's layout, then
// the rake.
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

// The stats-row columns summed as they are, after the extras: the formula's, then the rake.
const std::vector<std::string>& row_columns() {
  static const std::vector<std::string> cols = [] {
    std::vector<std::string> out = formula_columns();
    out.emplace_back("rake");
    return out;
  }();
  return cols;
}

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

std::string current_sql() {
  return "COALESCE((SELECT value FROM derived_state WHERE key = '" + std::string(STAMP_KEY) +
         "'), '') = " + std::string(STATE_SQL);
}

void stamp(Connection& conn) {
  conn.execute("INSERT OR REPLACE INTO derived_state (key, value) VALUES (?, " +
                   std::string(STATE_SQL) + ")",
               STAMP_KEY);
}

void unstamp(Connection& conn) {
  conn.execute("DELETE FROM derived_state WHERE key = ?", STAMP_KEY);
}

// The month whose rows a day's rows also count in: the first seven bytes of a day of ten bytes
// whose eighth is "-" and whose last two come from "01" on. Exactly those days compare with the
// first days of months as their months compare with the months' texts, so a period's whole
// months can be read from the months' rows. Other days count in no month.
std::optional<std::string_view> month_of(SummaryKeyPart day) {
  if (day.type != SQLITE_TEXT) return std::nullopt;
  const std::string_view d = day.bytes;
  if (d.size() != 10 || d[7] != '-' || d.substr(8) < "01") return std::nullopt;
  return d.substr(0, 7);
}

// The sums of one key in the formula's layout. Nearly every column sums integers: those are kept
// as a bare integer until a value that is not one (or an overflow) moves the sum to a full
// ColumnSum, so an entry stays small and adding stays cheap. The extras, which sum money and
// ratios, are full from the start.
class KeySums {
 public:
  explicit KeySums(std::size_t columns) : columns_(columns) {}

  // One stats row: `extra_args` in EXTRA_ARGS order, then `count` row columns from `first`.
  void add_extras(sqlite3_value** extra_args) { add_formula_row(extras_, extra_args, nullptr); }
  void add_extras(const StoredNumber* extra_args) { add_formula_extras(extras_, extra_args); }
  void add_columns(std::size_t first, int count, sqlite3_value** values) {
    for (int i = 0; i < count; ++i) {
      Column& c = columns_[first + static_cast<std::size_t>(i)];
      sqlite3_value* v = values[i];
      const int type = sqlite3_value_type(v);
      if (type == SQLITE_NULL) continue;
      if (c.full < 0 && type == SQLITE_INTEGER && add_exact(c, sqlite3_value_int64(v))) continue;
      full(c).add(v);
    }
  }

  // Every row column, held as numbers.
  void add_columns(const StoredNumber* values) {
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      Column& c = columns_[i];
      const StoredNumber& v = values[i];
      if (v.type == SQLITE_NULL) continue;
      if (c.full < 0 && v.type == SQLITE_INTEGER && add_exact(c, v.whole)) continue;
      full(c).add(v);
    }
  }

  // Adds another key's sums, as adding its rows would.
  void merge(const KeySums& part) {
    for (std::size_t i = 0; i < extras_.size(); ++i) extras_[i].merge(part.extras_[i]);
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      Column& c = columns_[i];
      const Column& p = part.columns_[i];
      if (c.full < 0 && p.full < 0 && add_exact(c, p.exact)) continue;
      full(c).merge(part.sum(i));
    }
  }

  // Packs every sum into the open bucket at its place (the extras, then the row columns), taken
  // out when `negate`; gives the count of rows.
  long long pack(BucketsWriter& out, bool negate) const {
    std::uint16_t place = 0;
    for (const ColumnSum& e : extras_) out.add(place++, e, negate);
    for (const Column& c : columns_) {
      if (c.full >= 0)
        out.add(place++, fulls_[static_cast<std::size_t>(c.full)], negate);
      else
        out.add(place++, c.exact, negate);
    }
    return extras_[ROW_COUNT].exact;
  }

 private:
  struct Column {
    std::int64_t exact = 0;
    int full = -1;  ///< the sum's place in `fulls_` once it is not a bare integer
  };

  // False, leaving the sum as it was, when the integer would overflow.
  static bool add_exact(Column& c, std::int64_t v) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(c.exact, v, &sum)) return false;
    c.exact = sum;
    return true;
  }

  ColumnSum sum(std::size_t i) const {
    const Column& c = columns_[i];
    if (c.full >= 0) return fulls_[static_cast<std::size_t>(c.full)];
    ColumnSum out{};
    out.add_int(c.exact);
    return out;
  }

  ColumnSum& full(Column& c) {
    if (c.full < 0) {
      ColumnSum moved{};
      moved.add_int(c.exact);
      c.full = static_cast<int>(fulls_.size());
      fulls_.push_back(moved);
    }
    return fulls_[static_cast<std::size_t>(c.full)];
  }

  std::array<ColumnSum, EXTRAS_OUT> extras_{};
  std::vector<Column> columns_;
  std::vector<ColumnSum> fulls_;
};

Statement prepare_summary(Connection& conn, const std::string& sql);

// Sums per key of the rows handed in, added as the formula's aggregates add them.
class Accumulator {
 public:
  // Player, day (the start time's first ten characters), stake, site, game type, position.
  using RowKey = std::array<SummaryKeyPart, ROW_KEY>;

  Accumulator(std::unordered_set<std::string> players, bool totals)
      : players_(std::move(players)), totals_(totals) {}

  // Part 0 of a row: key, extra arguments, the first row columns; part p > 0: key, then the
  // next SUMMARISE_VALUES row columns.
  void add(int part, int argc, sqlite3_value** argv) {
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

  // A whole row held as numbers: its EXTRA_ARGS values, then one per row column.
  void add(const RowKey& key, const StoredNumber* extra_args, const StoredNumber* columns) {
    add_to_entries(key, [&](KeySums& sums) {
      sums.add_extras(extra_args);
      sums.add_columns(columns);
    });
  }

  // Adds every day's sums to its month's (when it has one) and to all time's, once, after the
  // last row: exact sums add up alike in any grouping, so this is what adding each row to all
  // three gives.
  void roll_up() {
    if (rolled_up_) return;
    rolled_up_ = true;
    std::vector<std::pair<Key, const KeySums*>> days;
    for (const auto& [bytes, e] : entries_)
      if (e.key[1].whole == DAY) days.emplace_back(e.key, &e.sums);
    for (const auto& day : days) {
      const auto add_into = [&](Span span) {
        Key key = day.first;
        key[1] = SummaryKeyValue::integer(span);
        key[2] = span == MONTH ? key[3] : SummaryKeyValue{};
        key[3] = SummaryKeyValue{};
        entry(std::move(key)).merge(*day.second);
      };
      if (day.first[3].type == SQLITE_TEXT) add_into(MONTH);
      add_into(ALL);
    }
  }

  // Packs every key's sums, added (sign 1) or taken out (-1), into the rows of the totals table:
  // one row per key without its position, its positions' sums as buckets in their key bytes'
  // order. Once, after the last row: the sums themselves are let go.
  void pack(int sign) {
    if (packed_sign_ != 0) {
      if (packed_sign_ != sign) throw std::logic_error("summary sums packed for the other sign");
      return;
    }
    packed_sign_ = sign;
    roll_up();
    std::map<std::string_view, std::vector<const std::pair<const std::string, Entry>*>> rows;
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
        row_count += kept->second.sums.pack(buckets, sign < 0);
      }
      packed_.push_back(
          {positions.front()->second.key, sign < 0 ? -row_count : row_count, buckets.bytes()});
    }
    entries_.clear();
  }

  // Adds (sign 1) or takes out (-1) every key's sums in the totals table.
  void write(Connection& conn, int sign) {
    pack(sign);
    if (packed_.empty()) return;
    std::string sql = "INSERT INTO stats_summary (";
    std::string values;
    for (std::size_t i = 0; i < STORED_KEY; ++i) {
      sql += std::string(KEY_COLUMNS[i]) + ", ";
      values += "?, ";
    }
    sql += "row_count, buckets) VALUES (" + values + "?, ?) ON CONFLICT (";
    for (std::size_t i = 0; i < STORED_KEY; ++i)
      sql += (i ? ", " : "") + std::string(KEY_COLUMNS[i]);
    sql += ") DO UPDATE SET row_count = row_count + excluded.row_count, buckets = " +
           std::string(BUCKETS_MERGE) + "(buckets, excluded.buckets)";
    Statement st = prepare_summary(conn, sql);
    for (const Packed& row : packed_) {
      int index = 1;
      for (std::size_t i = 0; i < STORED_KEY; ++i) row.key[i].bind(conn, st, index++);
      st.bind(index++, row.row_count);
      if (sqlite3_bind_blob64(st.raw(), index, row.buckets.data(), row.buckets.size(),
                              SQLITE_STATIC) != SQLITE_OK)
        conn.fail(sqlite3_errcode(conn.raw()));
      try {
        st.run();
      } catch (const SqliteError& error) {
        // Kept sums that add up beyond SUM's integers (SUM would fail on these rows too), or
        // kept buckets that do not read.
        const std::string_view what = error.what();
        if (what.find("integer overflow") == std::string_view::npos &&
            what.find("kept sums") == std::string_view::npos)
          throw;
        throw Unsummarisable(error.what());
      }
      st.reset();
    }
  }

 private:
  using Key = std::array<SummaryKeyValue, KEY_COLUMNS.size()>;
  struct Entry {
    Key key;
    std::size_t position_at;  ///< where the position's bytes start in the lookup bytes
    KeySums sums;
  };
  // A row of the totals table as written: the key of its first position stands for the row's.
  struct Packed {
    Key key;
    long long row_count;
    std::string buckets;
  };

  // Each row counts in its day, for the totals and for its player when summarised; its month
  // (when its day has one) and all time get the days' sums when rolled up.
  template <typename Add>
  void add_to_entries(const RowKey& key, Add&& add_to) {
    const std::optional<std::string_view> month = month_of(key[1]);
    if (totals_) add_to(entry(key, false, month));
    if (is_summarised(key[0])) add_to(entry(key, true, month));
  }

  bool is_summarised(SummaryKeyPart player) const {
    // A few players at most: no string to make for a lookup.
    return player.type == SQLITE_TEXT &&
           std::any_of(players_.begin(), players_.end(),
                       [&](const std::string& p) { return p == player.bytes; });
  }

  // The day entry of this row's key, for the player's own rows or the totals.
  KeySums& entry(const RowKey& row, bool own, std::optional<std::string_view> month) {
    // Player (0 for the totals), span, day, month (0 when none), stake, site, game type,
    // position. The lookup's bytes come straight from the row: most rows' keys are kept already.
    key_bytes_.clear();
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
    for (std::size_t i = 2; i < ROW_KEY; ++i) key[i + 2] = SummaryKeyValue::of(row[i]);
    return entry(std::move(key));
  }

  KeySums& entry(Key key) {
    key_bytes_.clear();
    for (std::size_t i = 0; i < STORED_KEY; ++i) key[i].append_to(key_bytes_);
    const std::size_t position_at = key_bytes_.size();
    key.back().append_to(key_bytes_);
    auto it = entries_.find(key_bytes_);
    if (it == entries_.end())
      it = entries_
               .emplace(key_bytes_,
                        Entry{std::move(key), position_at, KeySums(row_columns().size())})
               .first;
    return it->second.sums;
  }

  std::unordered_set<std::string> players_;
  bool totals_;
  bool rolled_up_ = false;
  int packed_sign_ = 0;  ///< 0 until packed
  std::unordered_map<std::string, Entry> entries_;
  std::vector<Packed> packed_;
  std::string key_bytes_;
};

// The column types whose stored form of the writer's values is known here.
enum class Affinity { integer, real, text, other };

Affinity affinity_of(std::string type) {
  std::transform(type.begin(), type.end(), type.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  const auto has = [&](std::string_view part) { return type.find(part) != std::string::npos; };
  if (has("INT")) return Affinity::integer;
  if (has("CHAR") || has("CLOB") || has("TEXT")) return Affinity::text;
  if (type.empty() || has("BLOB")) return Affinity::other;
  if (has("REAL") || has("FLOA") || has("DOUB")) return Affinity::real;
  return Affinity::integer;  // NUMERIC: integers and reals are kept as in an INTEGER column
}

}  // namespace
}  // namespace detail

// The writer's stats rows summed as the file stores them, without reading them back: each
// value as its column's type keeps it. Rows it cannot follow exactly (text where a number is
// summed, a number where a key is text, a null the column replaces with its default, a start
// time that is not plain ASCII, two rows of one hand and player) are read back instead.
class detail::SummaryWriter::HeldRows {
 public:
  // None when a column the summary reads is not one of the writer's or has a type not followed.
  static std::shared_ptr<const HeldRows> for_file(Connection& conn) {
    std::map<std::string, std::pair<Affinity, bool>> types;
    Statement st =
        conn.prepare("SELECT name, type, \"notnull\" FROM pragma_table_info('hand_player_stats')");
    while (st.step())
      types[st.column_text(0)] = {affinity_of(st.column_text(1)), st.column_int64(2) != 0};
    auto out = std::make_shared<HeldRows>();
    const auto place = [&](std::string_view name, bool text) -> std::optional<Column> {
      const auto at = std::find(STATS_COLS.begin(), STATS_COLS.end(), name);
      const auto type = types.find(std::string(name));
      if (at == STATS_COLS.end() || type == types.end()) return std::nullopt;
      const Affinity a = type->second.first;
      if (text ? a != Affinity::text : a != Affinity::integer && a != Affinity::real)
        return std::nullopt;
      return Column{static_cast<std::size_t>(at - STATS_COLS.begin()), a, type->second.second};
    };
    for (std::string_view name :
         {"player_name", "played_at", "stakes_label", "source", "session_type", "position"}) {
      const auto c = place(name, true);
      if (!c) return nullptr;
      out->key_.push_back(*c);
    }
    for (std::string_view name : EXTRA_ARGS) {
      const auto c = place(name, false);
      if (!c) return nullptr;
      out->numbers_.push_back(*c);
    }
    for (const std::string& name : row_columns()) {
      const auto c = place(name, false);
      if (!c) return nullptr;
      out->numbers_.push_back(*c);
    }
    const auto id = std::find(STATS_COLS.begin(), STATS_COLS.end(), "hand_id");
    if (id == STATS_COLS.end()) return nullptr;
    out->hand_id_ = static_cast<std::size_t>(id - STATS_COLS.begin());
    return out;
  }

  // Adds `rows` to `acc`; false when one of them is not followed, and `acc` is then of no use.
  bool add(const std::vector<const SqlRow*>& rows, Accumulator& acc) const {
    std::unordered_set<std::string> seen;
    std::vector<StoredNumber> numbers(numbers_.size());
    for (const SqlRow* row : rows) {
      if (row->size() != STATS_COLS.size()) return false;
      Accumulator::RowKey key;
      for (std::size_t i = 0; i < key.size(); ++i) {
        const SqlValue& v = (*row)[key_[i].at];
        if (const auto* text = std::get_if<std::string>(&v))
          key[i] = {SQLITE_TEXT, *text};
        else if (!std::holds_alternative<std::monostate>(v) || key_[i].not_null)
          return false;
      }
      const auto* id = std::get_if<std::string>(&(*row)[hand_id_]);
      if (!id || key[0].type != SQLITE_TEXT) return false;
      std::string pair = *id;
      pair.push_back('\0');
      pair.append(key[0].bytes);
      if (!seen.insert(std::move(pair)).second) return false;
      if (key[1].type == SQLITE_TEXT) {
        if (!plain_day(key[1].bytes)) return false;
        key[1].bytes = key[1].bytes.substr(0, 10);
      }
      for (std::size_t i = 0; i < numbers.size(); ++i) {
        const SqlValue& v = (*row)[numbers_[i].at];
        if (std::holds_alternative<std::string>(v)) return false;
        numbers[i] = stored(v, numbers_[i].affinity);
      }
      acc.add(key, numbers.data(), numbers.data() + EXTRA_ARGS.size());
    }
    return true;
  }

 private:
  struct Column {
    std::size_t at;  ///< in the writer's row
    Affinity affinity;
    bool not_null;
  };

  // The first ten characters are the first ten bytes.
  static bool plain_day(std::string_view t) {
    const std::string_view head = t.substr(0, 10);
    return std::all_of(head.begin(), head.end(),
                       [](char c) { return c > 0 && static_cast<unsigned char>(c) < 0x80; });
  }

  // A number or null as a column of `a` keeps it: a real column keeps reals; an integer one
  // keeps a real that an integer holds exactly as that integer. NaN is bound as null.
  static StoredNumber stored(const SqlValue& v, Affinity a) {
    if (const auto* whole = std::get_if<std::int64_t>(&v)) {
      if (a == Affinity::real) return {SQLITE_FLOAT, 0, static_cast<double>(*whole)};
      return {SQLITE_INTEGER, *whole, 0};
    }
    const auto* real = std::get_if<double>(&v);
    if (!real || std::isnan(*real)) return {};
    const double r = *real;
    if (a == Affinity::real) return {SQLITE_FLOAT, 0, r == 0 ? 0.0 : r};
    constexpr double LIMIT = 9223372036854775808.0;  // 2^63
    if (r > -LIMIT && r < LIMIT) {
      const auto ix = static_cast<std::int64_t>(r);
      if (static_cast<double>(ix) == r && ix != std::numeric_limits<std::int64_t>::min())
        return {SQLITE_INTEGER, ix, 0};
    }
    return {SQLITE_FLOAT, 0, r};
  }

  std::vector<Column> key_, numbers_;
  std::size_t hand_id_ = 0;
};

namespace detail {
namespace {

// The accumulator the running statement on this thread adds to.
thread_local Accumulator* active = nullptr;
thread_local std::string active_error;

void summarise_step(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (!active || argc < 1) return sqlite3_result_error(ctx, "no summary is being filled", -1);
  if (!active_error.empty()) return;
  const int part = sqlite3_value_int(argv[0]);
  try {
    active->add(part, argc - 1, argv + 1);
  } catch (const std::exception& e) {
    active_error = e.what();
  }
}

void summarise_final(sqlite3_context* ctx) { sqlite3_result_null(ctx); }

// The statement that hands every row of `where` (over `hand_player_stats s`) to the accumulator.
std::string summarise_sql(const std::string& where) {
  const std::string key =
      "s.player_name, substr(s.played_at, 1, 10), s.stakes_label, s.source, "
      "s.session_type, s.position";
  std::string sql = "SELECT ";
  const auto& cols = row_columns();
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

// Adds the buckets of a kept blob (null: none), or takes them out (`negate`): `into(bucket)`
// tells the sums a bucket goes to, sized on first use, or none to leave it out.
template <typename Into>
void add_buckets(sqlite3_value* blob, bool negate, Into&& into) {
  if (sqlite3_value_type(blob) == SQLITE_NULL) return;
  const auto* data = static_cast<const char*>(sqlite3_value_blob(blob));
  const std::string_view bytes(data ? data : "",
                               static_cast<std::size_t>(sqlite3_value_bytes(blob)));
  each_bucket(bytes, [&](const BucketView& b) {
    if (std::vector<ColumnSum>* sums = into(b)) {
      if (sums->empty()) sums->assign(value_columns().size(), ColumnSum{});
      merge_bucket_sums(b.sums, *sums, negate);
    }
  });
}

// quillrake_summary_buckets_merge(kept, more): the buckets of both added, position by position
// in their key bytes' order; a position left without rows is left out, as a fill leaves it.
void buckets_merge(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  try {
    std::map<std::string, std::vector<ColumnSum>> positions;
    for (int i = 0; i < argc; ++i)
      add_buckets(argv[i], false,
                  [&](const BucketView& b) { return &positions[std::string(b.position_key)]; });
    BucketsWriter out;
    for (const auto& [position, sums] : positions) {
      const ColumnSum& rows = sums[ROW_COUNT];
      if (!rows.inexact && rows.exact == 0) continue;
      out.begin(position);
      for (std::size_t i = 0; i < sums.size(); ++i)
        out.add(static_cast<std::uint16_t>(i), sums[i], false);
    }
    const std::string& blob = out.bytes();
    sqlite3_result_blob64(ctx, blob.data(), blob.size(), SQLITE_TRANSIENT);
  } catch (const Unsummarisable& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(ctx);
  }
}

// quillrake_summary_sums(sign, per_position, position, buckets): the sums of every row's buckets,
// added (sign 1) or taken out (-1), of the seats the position label stands for (null for every
// position) as `u.position IN (...)` selects them: only text positions, byte for byte. The result
// is laid out as MULTI_SUM's, or per position as its per-position variant's: "BTN/SB" counted as
// "SB", rows without a position in no bucket.
struct ReadSums {
  bool started = false;
  bool per_position = false;
  std::optional<std::vector<std::string>> wanted;
  std::vector<ColumnSum> all;
  std::vector<std::pair<std::string, std::vector<ColumnSum>>> labels;

  std::vector<ColumnSum>* of(std::string_view label) {
    for (auto& [l, sums] : labels)
      if (l == label) return &sums;
    return &labels.emplace_back(std::string(label), std::vector<ColumnSum>()).second;
  }
};

void read_sums_step(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (argc != 4) return sqlite3_result_error(ctx, "wrong number of arguments to summary sums", -1);
  auto** slot = static_cast<ReadSums**>(sqlite3_aggregate_context(ctx, sizeof(ReadSums*)));
  if (!slot) return sqlite3_result_error_nomem(ctx);
  try {
    if (!*slot) *slot = new ReadSums;
    ReadSums& r = **slot;
    if (!r.started) {
      r.started = true;
      r.per_position = sqlite3_value_int(argv[1]) != 0;
      if (sqlite3_value_type(argv[2]) != SQLITE_NULL) {
        const auto* label = reinterpret_cast<const char*>(sqlite3_value_text(argv[2]));
        r.wanted = seat_labels(std::string_view(
            label ? label : "", static_cast<std::size_t>(sqlite3_value_bytes(argv[2]))));
      }
    }
    const bool negate = sqlite3_value_int64(argv[0]) < 0;
    add_buckets(argv[3], negate, [&](const BucketView& b) -> std::vector<ColumnSum>* {
      const bool text = b.position.type == SQLITE_TEXT;
      if (r.wanted && (!text || std::find(r.wanted->begin(), r.wanted->end(), b.position.bytes) ==
                                    r.wanted->end()))
        return nullptr;
      if (!r.per_position) return &r.all;
      if (b.position.type == SQLITE_INTEGER) return nullptr;  // no position: no bucket
      // The heads-up button is the small blind.
      return r.of(b.position.bytes == "BTN/SB" ? std::string_view("SB") : b.position.bytes);
    });
  } catch (const Unsummarisable& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(ctx);
  }
}

// Always called once after the steps, also when a statement stops early: frees the sums.
void read_sums_final(sqlite3_context* ctx) {
  auto** slot = static_cast<ReadSums**>(sqlite3_aggregate_context(ctx, 0));
  if (!slot || !*slot) return;  // no row: null
  const std::unique_ptr<ReadSums> r(std::exchange(*slot, nullptr));
  try {
    std::string out;
    if (!r->per_position) {
      // No bucket of the rows read was wanted: every sum is empty.
      if (r->all.empty()) r->all.assign(value_columns().size(), ColumnSum{});
      if (!append_results(ctx, r->all, out)) return;
    } else {
      for (const auto& [label, sums] : r->labels) {
        append_bucket_label(out, label);
        if (!append_results(ctx, sums, out)) return;
      }
    }
    sqlite3_result_blob64(ctx, out.data(), out.size(), SQLITE_TRANSIENT);
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(ctx);
  }
}

constexpr int SUMMARY_FLAGS = SQLITE_UTF8 | SQLITE_DIRECTONLY;
const std::array<SqlFunction, 3> SUMMARY_FUNCTIONS = {{
    {SUMMARISE, -1, SUMMARY_FLAGS, nullptr, summarise_step, summarise_final},
    {BUCKETS_MERGE, 2, SUMMARY_FLAGS, buckets_merge, nullptr, nullptr},
    {BUCKETS_SUMS, 4, SUMMARY_FLAGS, nullptr, read_sums_step, read_sums_final},
}};

// Prepares a statement over the summary, first registering its functions on a connection that
// has not met them yet.
Statement prepare_summary(Connection& conn, const std::string& sql) {
  return conn.prepare_with_functions(sql, SUMMARY_FUNCTIONS);
}

// Runs `st` with `acc` as the accumulator its rows go to.
void summarise(Statement& st, Accumulator& acc) {
  struct Active {
    explicit Active(Accumulator& a) {
      active = &a;
      active_error.clear();
    }
    ~Active() { active = nullptr; }
  } guard(acc);
  st.run();
  if (!active_error.empty()) throw Unsummarisable(active_error);
}

std::unordered_set<std::string> summarised_players(Connection& conn) {
  std::unordered_set<std::string> out;
  Statement st = conn.prepare("SELECT player_name FROM stats_summary_players");
  while (st.step()) out.insert(st.column_text(0));
  return out;
}

std::string json_ids(const std::vector<std::string>& ids) { return json_text_list(ids); }

// The running-line points of every stored row of `player`, read in start-time order.
void add_player_points(Connection& conn, const std::string& player) {
  change_line_points(conn, "s.player_name = ?", {SqlValue(player)}, true, true);
}

long long highest_stats_rowid(Connection& conn) {
  Statement st = conn.prepare("SELECT COALESCE(MAX(rowid), 0) FROM hand_player_stats");
  st.step();
  return st.column_int64(0);
}

// Adds the rows of `where` (with `params`) to the summary: totals, the summarised players' own
// sums and their hand rows.
void read_rows(Connection& conn, const std::string& where, const std::vector<SqlValue>& params,
               Accumulator& acc) {
  Statement st = prepare_summary(conn, summarise_sql(where));
  bind_values(st, params);
  summarise(st, acc);
}

void add_rows(Connection& conn, const std::string& where, const std::vector<SqlValue>& params,
              const std::unordered_set<std::string>& players, bool totals, int sign = 1) {
  Accumulator acc(players, totals);
  read_rows(conn, where, params, acc);
  acc.write(conn, sign);
}

// The whole fill, within the caller's transaction.
void fill(Connection& conn, const SummaryProgress& progress) {
  conn.execute("DELETE FROM stats_summary");
  conn.execute("DELETE FROM stats_summary_hands");
  const auto players = summarised_players(conn);
  const long long last = highest_stats_rowid(conn);
  if (progress && last > 0) progress(0, last);
  for (const std::string& player : players) add_player_points(conn, player);
  for (long long from = 0; from < last; from += FILL_CHUNK) {
    const long long to = std::min(last, from + FILL_CHUNK);
    const std::vector<SqlValue> range{sql_int(from), sql_int(to)};
    add_rows(conn, "s.rowid > ? AND s.rowid <= ?", range, players, true);
    if (progress) progress(to, last);
  }
  stamp(conn);
}

// Adds one more player's stored rows to those summarised, within the caller's transaction.
void add_player(Connection& conn, const std::string& player, const SummaryProgress& progress) {
  conn.execute("INSERT OR IGNORE INTO stats_summary_players (player_name) VALUES (?)", player);
  if (progress) progress(0, 1);
  const std::vector<SqlValue> who{SqlValue(player)};
  add_rows(conn, "s.player_name = ?", who, {player}, false);
  add_player_points(conn, player);
  if (progress) progress(1, 1);
}

bool is_summarised(Connection& conn, const std::string& player) {
  Statement st = conn.prepare("SELECT 1 FROM stats_summary_players WHERE player_name = ?");
  st.bind(1, player);
  return st.step();
}

// Runs `work` in a write transaction of its own and commits. A summary it cannot make is left
// out (not current), so every query takes the plain path, and the reason is logged: the file
// still opens.
template <typename Work>
void in_own_transaction(Connection& conn, const char* what, Work&& work) {
  try {
    Transaction tx(conn, Transaction::Mode::immediate);
    work();
    tx.commit();
  } catch (const std::exception& e) {
    summary_log().warning(std::string("Stats summary not kept (") + what + "): " + e.what());
    try {
      Transaction tx(conn, Transaction::Mode::immediate);
      unstamp(conn);
      tx.commit();
    } catch (const std::exception&) {
      // The stamp that was there describes other rows: it cannot match them either.
    }
  }
}

// The sums statement of the query's rows over the summary, one shape for every period: all
// time's rows when no period is given; else the rows of the whole months within the period and
// the days of the period outside those months. The pool's are the totals with the left-out
// player's rows taken out again, in the same exact sums, so no rounding comes between.
std::string sums_sql(SummaryQuery::Rows rows, const Conditions& where, bool per_position) {
  using Rows = SummaryQuery::Rows;
  const std::string sign =
      rows == Rows::pool ? "CASE WHEN b.player_name = 0 THEN 1 ELSE -1 END" : "1";
  // The position asked is the statement's first parameter.
  std::string sql = "SELECT " + std::string(BUCKETS_SUMS) + "(" + sign + ", " +
                    (per_position ? "1" : "0") + ", ?, b.buckets)";
  const std::string whose = rows == Rows::player ? "u.player_name = ?"
                            : rows == Rows::pool ? "u.player_name IN (0, ?)"
                                                 : "u.player_name = 0";
  const std::string rest = where.sql().empty() ? "" : " AND " + where.sql();
  const auto branch = [&](const std::string& span) {
    return "SELECT u.player_name, u.buckets FROM stats_summary u WHERE " + whose + " AND " + span +
           rest;
  };
  sql += " FROM (" + branch("u.span = " + std::to_string(ALL) + " AND ? <> 0") + " UNION ALL " +
         branch("u.span = " + std::to_string(MONTH) + " AND u.day >= ? AND u.day < ?") +
         " UNION ALL " +
         branch("u.span = " + std::to_string(DAY) +
                " AND u.day >= ? AND u.day < ? AND (u.month < ? OR u.month >= ?)") +
         ") b";
  return sql;
}

// The month of a date as the summary keeps it: "YYYY-MM".
std::string month_text(base::Date d) { return base::format_date(d).substr(0, 7); }

// Binds sums_sql for `query` over the period from `d_from` to `d_to` (or all time): the
// position asked, then its three parts.
void bind_query(Statement& st, const SummaryQuery& query, const std::optional<base::Date>& d_from,
                const std::optional<base::Date>& d_to) {
  if (query.position) st.bind(1, *query.position);
  const bool period = d_from && d_to;
  // With no period: all time, and ranges that hold nothing. With one: the whole months from
  // the first that starts on or after the first day to the one before the month of the day
  // after the last, and the days in the period outside them.
  std::string day_from, day_to, month_from, month_to;
  if (period) {
    day_from = base::format_date(*d_from);
    const base::Date after = base::add_days(*d_to, 1);
    day_to = base::format_date(after);
    base::Date first_whole = *d_from;
    if (first_whole.day != 1) {
      first_whole = base::add_days(first_whole, 32 - first_whole.day);
      first_whole.day = 1;
    }
    base::Date end_whole = after;
    end_whole.day = 1;
    if (first_whole < end_whole) {
      month_from = month_text(first_whole);
      month_to = month_text(end_whole);
    }
  }
  const auto bind_part = [&](int& next, std::initializer_list<SqlValue> values) {
    if (query.rows != SummaryQuery::Rows::all) st.bind(next++, query.player);
    for (const SqlValue& v : values) bind_values(st, {v}, next++);
    next = query.where.bind(st, next);
  };
  int next = 2;
  bind_part(next, {sql_int(period ? 0 : 1)});
  bind_part(next, {SqlValue(month_from), SqlValue(month_to)});
  bind_part(next, {SqlValue(day_from), SqlValue(day_to), SqlValue(month_from), SqlValue(month_to)});
}

std::vector<double> read_sums_row(const Statement& st) {
  std::vector<double> sums(value_columns().size());
  read_sums(st, 0, sums);
  return sums;
}

}  // namespace

bool stats_summary_current(Connection& conn) {
  Statement st = conn.prepare("SELECT " + current_sql());
  st.step();
  return st.column_int64(0) == 1;
}

void clear_stats_summary(Connection& conn) {
  conn.execute("DELETE FROM stats_summary");
  conn.execute("DELETE FROM stats_summary_hands");
  stamp(conn);
}

void restamp_stats_summary(Connection& conn) { stamp(conn); }

void prepare_stats_summary(Connection& conn, const std::optional<std::string>& player,
                           const SummaryProgress& progress) {
  if (!tables_fit(conn)) {
    // Made anew: the players summarised so far stay, their rows are filled below.
    conn.exec_script("DROP TABLE IF EXISTS stats_summary");
    conn.exec_script("DROP TABLE IF EXISTS stats_summary_hands");
    for (const std::string& sql : create_statements()) {
      if (sql.find("stats_summary_players") != std::string::npos &&
          !table_columns(conn, "stats_summary_players").empty())
        continue;
      conn.exec_script(sql);
    }
    // The record of what the old tables described says nothing of the new, empty ones.
    unstamp(conn);
    conn.commit();
  }
  if (!stats_summary_current(conn)) {
    in_own_transaction(conn, "fill", [&] {
      if (player && !player->empty())
        conn.execute("INSERT OR IGNORE INTO stats_summary_players (player_name) VALUES (?)",
                     *player);
      fill(conn, progress);
    });
  } else if (player && !player->empty() && !is_summarised(conn, *player)) {
    in_own_transaction(conn, "player", [&] { add_player(conn, *player, progress); });
  }
}

SummaryWriter::SummaryWriter(Connection& conn, const std::optional<std::string>& player)
    : conn_(conn) {
  try {
    active_ = stats_summary_current(conn_);
    if (active_ && player && !player->empty() && !is_summarised(conn_, *player))
      pending_player_ = *player;
    if (active_) held_ = HeldRows::for_file(conn_);
  } catch (const SqliteError&) {
    active_ = false;  // a file without the summary's tables: nothing to keep
  }
}

// The sums of a batch's new rows, worked out on another thread while the batch is written.
// One thread kept for the writer's life, so that what it allocates is reused batch after batch
// (a thread per batch left memory behind each time).
struct SummaryWriter::Pending {
  using Sums = std::unique_ptr<Accumulator>;

  Pending() : thread_([this] { serve(); }) {}
  Pending(const Pending&) = delete;
  Pending& operator=(const Pending&) = delete;
  ~Pending() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

  // Starts `work`; the batch's sums are then `sums` (none when its rows are not followed).
  void start(std::function<Sums()> work) {
    std::packaged_task<Sums()> task(std::move(work));
    sums = task.get_future();
    {
      const std::lock_guard lock(mutex_);
      task_ = std::move(task);
    }
    wake_.notify_one();
  }

  std::future<Sums> sums;

 private:
  void serve() {
    for (;;) {
      std::packaged_task<Sums()> task;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || task_.valid(); });
        if (!task_.valid()) return;
        task = std::move(task_);
      }
      task();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::packaged_task<Sums()> task_;
  bool stopping_ = false;
  std::thread thread_;  // last: it starts once the rest is made
};

SummaryWriter::~SummaryWriter() { drop_batch(); }

void SummaryWriter::drop_batch() noexcept {
  if (!pending_ || !pending_->sums.valid()) return;
  try {
    pending_->sums.wait();
    pending_->sums = {};
  } catch (...) {
    // Waiting only fails when the work never ran: nothing holds the rows then.
  }
}

void SummaryWriter::before_rows(const std::vector<std::string>& hand_ids,
                                const std::vector<const SqlRow*>& rows) {
  drop_batch();
  if (!active_) return;
  if (pending_player_) {
    // Within the first batch's transaction: the player's stored rows join the summary with it.
    try {
      add_player(conn_, *pending_player_, {});
    } catch (const Unsummarisable& e) {
      summary_log().warning(std::string("Stats summary not kept: ") + e.what());
      unstamp(conn_);
      active_ = false;
      return;
    }
    pending_player_.reset();
  }
  ids_.clear();
  if (hand_ids.empty()) return;
  ids_ = {SqlValue(json_ids(hand_ids))};
  players_ = summarised_players(conn_);
  {
    Statement any = conn_.prepare("SELECT 1 FROM hand_player_stats s WHERE " +
                                  std::string(OF_BATCH) + " LIMIT 1");
    bind_values(any, ids_);
    if (!any.step()) {
      // The usual case: new hands have no rows yet, so the new rows are all the hands hold.
      if (held_) {
        if (!pending_) pending_ = std::make_unique<Pending>();
        pending_->start([held = held_, players = players_, &rows] {
          auto acc = std::make_unique<Accumulator>(players, true);
          if (!held->add(rows, *acc)) return std::unique_ptr<Accumulator>();
          acc->pack(1);
          return acc;
        });
      }
      return;
    }
  }
  try {
    add_rows(conn_, std::string(OF_BATCH), ids_, players_, true, -1);
    change_line_points(conn_, std::string(OF_BATCH), ids_, false);
  } catch (const Unsummarisable& e) {
    summary_log().warning(std::string("Stats summary not kept: ") + e.what());
    unstamp(conn_);
    active_ = false;
  }
}

void SummaryWriter::after_rows() {
  if (!active_ || ids_.empty() || players_.empty()) return;
  try {
    change_line_points(conn_, std::string(OF_BATCH), ids_, true);
  } catch (const Unsummarisable& e) {
    summary_log().warning(std::string("Stats summary not kept: ") + e.what());
    unstamp(conn_);
    active_ = false;
  }
}

void SummaryWriter::finish_batch() {
  std::future<Pending::Sums> started;
  if (pending_) started = std::move(pending_->sums);
  if (!active_) {
    if (started.valid()) started.wait();  // the rows it reads go with the batch
    return;
  }
  try {
    Pending::Sums sums = started.valid() ? started.get() : nullptr;
    if (!sums && !ids_.empty()) {
      // Replaced hands, or rows not followed: the stored rows tell what the hands hold. A
      // replaced hand may keep rows of players its new rows do not name.
      sums = std::make_unique<Accumulator>(players_, true);
      ++read_backs;
      read_rows(conn_, std::string(OF_BATCH), ids_, *sums);
    }
    if (sums) sums->write(conn_, 1);
  } catch (const Unsummarisable& e) {
    summary_log().warning(std::string("Stats summary not kept: ") + e.what());
    unstamp(conn_);
    active_ = false;
    return;
  }
  stamp(conn_);
}

namespace {

// The days compare with a period's bounds as the start times do only for ten-character bounds.
bool period_fits(const Scope& scope) {
  return !scope.has_period() || (base::format_date(*scope.d_from).size() == 10 &&
                                 base::format_date(base::add_days(*scope.d_to, 1)).size() == 10);
}

// The summary describes the stored rows and, when `player` is given, summarises that player;
// false for a file without the summary's tables.
bool summary_answers_for(Connection& conn, const std::string* player) {
  try {
    Statement st =
        conn.prepare("SELECT " + current_sql() +
                     ", EXISTS (SELECT 1 FROM stats_summary_players WHERE player_name = ?)");
    st.bind(1, player ? *player : std::string());
    st.step();
    return st.column_int64(0) == 1 && (!player || st.column_int64(1) == 1);
  } catch (const SqliteError&) {
    return false;
  }
}

// Appends the points of the player's cash rows in `cash` whose start time is `kind`, in the
// stats rows' order (start time, then row id).
void add_plain_points(Connection& conn, const Conditions& cash, std::string_view kind,
                      std::vector<LinePoint>& out) {
  Statement st = conn.prepare(
      "SELECT s.profit, s.ev, s.reached_showdown, s.big_blind, s.rake FROM hand_player_stats s" +
      cash.where() + " AND " + std::string(kind) + " ORDER BY s.played_at, s.rowid");
  cash.bind(st);
  while (st.step()) out.push_back(line_point(st, 0));
}

}  // namespace

std::optional<SummaryQuery> summary_query(Connection& conn, const Scope& scope) {
  if (plain_only || scope.who == Scope::Who::group || !period_fits(scope)) return std::nullopt;
  const bool named = scope.who == Scope::Who::player || scope.who == Scope::Who::pool;
  if (!summary_answers_for(conn, named ? &scope.player : nullptr)) return std::nullopt;
  SummaryQuery q;
  q.rows = scope.who == Scope::Who::player ? SummaryQuery::Rows::player
           : scope.who == Scope::Who::pool ? SummaryQuery::Rows::pool
                                           : SummaryQuery::Rows::all;
  q.player = scope.player;
  q.d_from = scope.d_from;
  q.d_to = scope.d_to;
  // The position is read from the buckets.
  q.where = scope_conditions(scope.during(std::nullopt, std::nullopt).at_position(std::nullopt),
                             SUMMARY_COLUMNS);
  if (given(scope.position)) q.position = scope.position;
  ++answers;
  return q;
}

std::vector<double> summary_sums(Connection& conn, const SummaryQuery& query) {
  Statement st = prepare_summary(conn, sums_sql(query.rows, query.where, false));
  bind_query(st, query, query.d_from, query.d_to);
  st.step();  // an aggregate without GROUP BY always gives one row
  return read_sums_row(st);
}

std::map<std::string, std::vector<double>> summary_position_sums(Connection& conn,
                                                                 const SummaryQuery& query) {
  Statement st = prepare_summary(conn, sums_sql(query.rows, query.where, true));
  bind_query(st, query, query.d_from, query.d_to);
  st.step();
  std::map<std::string, std::vector<double>> buckets;
  const std::size_t width = value_columns().size();
  read_bucket_sums(st, 0, width, 0, width, buckets);
  // A bucket whose rows were all taken out (the left-out player's, or rows replaced since) is
  // one the stats rows do not have.
  std::erase_if(buckets, [](const auto& bucket) { return bucket.second[ROW_COUNT] == 0; });
  return buckets;
}

struct SummarySlices::Part {
  Statement st;
  SummaryQuery query;
};

SummarySlices::SummarySlices(Connection& conn, const SummaryQuery& query) {
  parts_.push_back({prepare_summary(conn, sums_sql(query.rows, query.where, false)), query});
}

SummarySlices::~SummarySlices() = default;

std::vector<double> SummarySlices::run(const Scope& slice_scope) {
  Part& p = parts_.front();
  p.st.reset();
  bind_query(p.st, p.query, slice_scope.d_from, slice_scope.d_to);
  p.st.step();
  std::vector<double> sums = read_sums_row(p.st);
  p.st.reset();  // ends the read at once rather than when the next slice comes
  return sums;
}

std::optional<std::vector<LinePoint>> summary_line_points(Connection& conn, const Scope& scope) {
  if (plain_only || scope.who != Scope::Who::player || !period_fits(scope)) return std::nullopt;
  if (!summary_answers_for(conn, &scope.player)) return std::nullopt;
  try {
    const Scope cash = scope.of_type("cash").at_position(std::nullopt);
    if (cash.has_period()) {
      std::vector<LinePoint> points = read_line_points(conn, cash);
      ++answers;
      return points;
    }
    // Without a period the rows without a text start time count too, where the stats rows'
    // order puts them: nulls (and numbers) before every text, blobs after.
    const Conditions plain = scope_conditions(cash);
    std::vector<LinePoint> points;
    add_plain_points(conn, plain, "s.played_at IS NULL", points);
    add_plain_points(conn, plain, "s.played_at < ''", points);
    const std::vector<LinePoint> texts = read_line_points(conn, cash);
    points.insert(points.end(), texts.begin(), texts.end());
    add_plain_points(conn, plain, "s.played_at >= x''", points);
    ++answers;
    return points;
  } catch (const Unsummarisable& e) {
    summary_log().warning(std::string("Stats summary points not read: ") + e.what());
    return std::nullopt;
  }
}

PlainStatsOnly::PlainStatsOnly() : was_(plain_only) { plain_only = true; }
PlainStatsOnly::~PlainStatsOnly() { plain_only = was_; }

long long summary_answers() { return answers; }
long long summary_read_backs() { return read_backs; }

}  // namespace detail

void refill_stats_summary(Connection& conn, const std::optional<std::string>& player,
                          const SummaryProgress& progress) {
  conn.commit();
  detail::prepare_stats_summary(conn, std::nullopt, {});
  detail::in_own_transaction(conn, "fill", [&] {
    if (player && !player->empty())
      conn.execute("INSERT OR IGNORE INTO stats_summary_players (player_name) VALUES (?)", *player);
    detail::fill(conn, progress);
  });
}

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
