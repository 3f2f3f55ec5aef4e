/*
 * Keeps the running-line points of summarised players as one sorted blob per key and reads them
 * back as a single time-ordered list. Changes come from a query over the stats rows: they are
 * gathered per key for one player's day, then each group is merged into its blob by decoding,
 * dropping the rows that change, sorting and encoding again. Reading takes the blobs day by day
 * and merges those that share a day. Encoding and decoding must agree field by field, and a change
 * to the fields needs a new FORMAT.
 */
#include "database/summary_lines.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <unordered_set>
#include <utility>

namespace quillrake::database::detail {
namespace {

// The first byte of every kept blob: the layout of the points after it. Numbers are kept as
// they lie in memory, so a file reads the same on every machine of this byte order.
constexpr char FORMAT = 1;
static_assert(std::endian::native == std::endian::little);

// Player, day, stake, site, game type.
using Key = std::array<SummaryKeyValue, 5>;

// Each part carries its type and length, so neighbouring values cannot run together: "ab", "c" and
// "a", "bc" give different bytes.
std::string key_bytes(const Key& key) {
  std::string out;
  for (const SummaryKeyValue& k : key) k.append_to(out);
  return out;
}

// One kept point: the start time after its day, the stats row id, the point.
struct Point {
  std::string at;
  long long row = 0;
  LinePoint line;
};

// Start-time order, ties by row id: the order the stats rows were stored in.
template <typename P>
bool in_order(const P& a, const P& b) {
  return a.at != b.at ? a.at < b.at : a.row < b.row;
}

template <typename T>
void put(std::string& out, const T& value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A point takes 1 + 8 + 4 * 8 + 4 = 45 bytes and its time text, so one at "T09:15:00" takes 54.
// The points must already be in order, as readers of a single blob do not sort.
std::string encode(const std::vector<Point>& points) {
  std::string out(1, FORMAT);
  for (const Point& p : points) {
    out += static_cast<char>(p.line.showdown ? 1 : 0);
    put(out, static_cast<std::int64_t>(p.row));
    put(out, p.line.profit);
    put(out, p.line.ev);
    put(out, p.line.big_blind);
    put(out, p.line.rake);
    put(out, static_cast<std::uint32_t>(p.at.size()));
    out += p.at;
  }
  return out;
}

// Reads the points of a kept blob in order, handing each to `visit(at, row, line)`.
template <typename Visit>
void decode(std::string_view blob, Visit&& visit) {
  if (blob.empty() || blob.front() != FORMAT) throw Unsummarisable("kept points of another layout");
  std::size_t at = 1;
  const auto take = [&](void* out, std::size_t n) {
    // `at` does not pass the end, so this subtraction cannot wrap, while `at + n` might.
    if (blob.size() - at < n) throw Unsummarisable("kept points cut short");
    std::memcpy(out, blob.data() + at, n);
    at += n;
  };
  while (at < blob.size()) {
    char showdown = 0;
    std::int64_t row = 0;
    LinePoint line;
    std::uint32_t length = 0;
    take(&showdown, 1);
    take(&row, sizeof row);
    take(&line.profit, sizeof line.profit);
    take(&line.ev, sizeof line.ev);
    take(&line.big_blind, sizeof line.big_blind);
    take(&line.rake, sizeof line.rake);
    take(&length, sizeof length);
    // Checked here because substr would quietly return a shorter text instead of failing.
    if (blob.size() - at < length) throw Unsummarisable("kept points cut short");
    line.showdown = showdown != 0;
    visit(blob.substr(at, length), static_cast<long long>(row), line);
    at += length;
  }
}

// The view points into SQLite's memory and holds only until the statement is stepped or reset, so
// callers decode or copy it first.
std::string_view blob_of(const Statement& st, int col) {
  const void* data = sqlite3_column_blob(st.raw(), col);
  return {static_cast<const char*>(data),
          static_cast<std::size_t>(sqlite3_column_bytes(st.raw(), col))};
}

// A key's kept points changed by `changes`: added (a kept point of the same row is replaced) or
// taken out by row.
class KeyWriter {
 public:
  explicit KeyWriter(Connection& conn)
      : conn_(conn),
        read_(conn.prepare("SELECT points FROM stats_summary_hands WHERE player_name = ? AND day = "
                           "? AND stakes_label = ? AND source = ? AND session_type = ?")),
        write_(conn.prepare("INSERT OR REPLACE INTO stats_summary_hands (player_name, day, "
                            "stakes_label, source, session_type, points, first_at, last_at) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)")),
        drop_(conn.prepare("DELETE FROM stats_summary_hands WHERE player_name = ? AND day = ? AND "
                           "stakes_label = ? AND source = ? AND session_type = ?")) {}

  // Kept points whose row is among the changes are dropped in both directions; adding then appends
  // the changes. With rows 7, 8 and 9 kept and changes for 8 and 10, adding leaves 7, the new 8, 9
  // and 10, and taking out leaves 7 and 9. Adding moves the points out of `changes`, so the caller
  // must not use them again.
  void apply(const Key& key, std::vector<Point>& changes, bool add) {
    std::unordered_set<long long> rows;
    for (const Point& p : changes) rows.insert(p.row);
    std::vector<Point> kept;
    bind_key(read_, key);
    if (read_.step()) {
      decode(blob_of(read_, 0), [&](std::string_view at, long long row, const LinePoint& line) {
        if (!rows.count(row)) kept.push_back({std::string(at), row, line});
      });
    }
    read_.reset();
    if (add) std::move(changes.begin(), changes.end(), std::back_inserter(kept));
    // A key without points has no row, and front() and back() below need at least one point.
    if (kept.empty()) {
      bind_key(drop_, key);
      drop_.run();
      drop_.reset();
      return;
    }
    std::sort(kept.begin(), kept.end(), in_order<Point>);
    bind_key(write_, key);
    const std::string blob = encode(kept);
    // SQLITE_STATIC makes no copy, so `blob` has to live until the statement has run; the next
    // call binds a new one before running again.
    if (const int rc =
            sqlite3_bind_blob64(write_.raw(), 6, blob.data(), blob.size(), SQLITE_STATIC);
        rc != SQLITE_OK)
      conn_.fail(rc);
    write_.bind(7, kept.front().at);
    write_.bind(8, kept.back().at);
    write_.run();
    write_.reset();
  }

 private:
  void bind_key(Statement& st, const Key& key) {
    for (std::size_t i = 0; i < key.size(); ++i) key[i].bind(conn_, st, static_cast<int>(i) + 1);
  }

  Connection& conn_;
  Statement read_, write_, drop_;
};

}  // namespace

LinePoint line_point(const Statement& st, int first) {
  const auto or_zero = [&](int col) { return st.is_null(col) ? 0.0 : st.column_double(col); };
  LinePoint p;
  p.profit = or_zero(first);
  p.ev = st.is_null(first + 1) ? p.profit : st.column_double(first + 1);
  p.showdown = !st.is_null(first + 2) && st.column_int64(first + 2) == 1;
  p.big_blind = or_zero(first + 3);
  p.rake = or_zero(first + 4);
  return p;
}

std::string create_lines_sql() {
  // Null key values are the integer 0, so every key column can be part of the primary key.
  return "CREATE TABLE stats_summary_hands (player_name NOT NULL, day NOT NULL, stakes_label NOT "
         "NULL, source NOT NULL, session_type NOT NULL, points BLOB NOT NULL, first_at TEXT NOT "
         "NULL, "
         "last_at TEXT NOT NULL, PRIMARY KEY "
         "(player_name, day, stakes_label, source, session_type)) WITHOUT ROWID";
}

void change_line_points(Connection& conn, const std::string& where,
                        const std::vector<SqlValue>& params, bool add, bool in_time_order) {
  // `where` is joined without brackets, so an OR at its top level would let rows slip past the two
  // conditions after it. The first keeps out rows without a start time as text.
  Statement st = conn.prepare(
      "SELECT s.player_name, substr(s.played_at, 1, 10), s.stakes_label, s.source, "
      "s.session_type, s.played_at, s.rowid, s.profit, s.ev, s.reached_showdown, s.big_blind, "
      "s.rake FROM hand_player_stats s WHERE " +
      where +
      " AND typeof(s.played_at) = 'text' AND s.player_name IN (SELECT player_name FROM "
      "stats_summary_players)" +
      (in_time_order ? " ORDER BY s.player_name, s.played_at, s.rowid" : ""));
  bind_values(st, params);
  KeyWriter writer(conn);
  // The points of one player's day, per key, written when the next row is of another day.
  std::map<std::string, std::pair<Key, std::vector<Point>>> day;
  std::pair<std::string, std::string> day_of;
  const auto flush = [&] {
    for (auto& [bytes, entry] : day) writer.apply(entry.first, entry.second, add);
    day.clear();
  };
  while (st.step()) {
    Key key;
    for (int i = 0; i < 5; ++i)
      key[static_cast<std::size_t>(i)] =
          SummaryKeyValue::of(SummaryKeyValue::part(sqlite3_column_value(st.raw(), i)));
    // Holds one player's day in memory at a time. When rows come unordered a day may turn up
    // again, which costs another read and write of its key but gives the same points.
    if (key[0].bytes != day_of.first || key[1].bytes != day_of.second) {
      flush();
      day_of = {key[0].bytes, key[1].bytes};
    }
    const std::string bytes = key_bytes(key);
    const std::string played_at = st.column_text(5);
    const std::string& day_text = key[1].bytes;
    if (played_at.compare(0, day_text.size(), day_text) != 0)
      throw Unsummarisable("a start time that does not begin with its day");
    // `day_text` refers into `key`, so the point must be built before the key is moved into the
    // entry below.
    Point p{played_at.substr(day_text.size()), st.column_int64(6), line_point(st, 7)};
    auto& entry = day[bytes];
    if (entry.second.empty()) entry.first = std::move(key);
    entry.second.push_back(std::move(p));
  }
  // No further row follows the last day to trigger its write.
  flush();
}

std::vector<LinePoint> read_line_points(Connection& conn, const Scope& scope) {
  const Conditions where =
      scope_conditions(scope.at_position(std::nullopt),
                       ScopeColumns{.prefix = "h.", .played_at = "day", .position = ""});
  // Keys of one day are read together and their points merged by start time.
  Statement st = conn.prepare("SELECT h.day, h.points FROM stats_summary_hands h" + where.where() +
                              " ORDER BY h.day");
  where.bind(st);
  std::vector<LinePoint> out;
  std::string day;
  std::vector<std::string> blobs;
  struct Ref {
    std::string_view at;
    long long row;
    LinePoint line;
  };
  // The refs hold views into `blobs`, so they are filled only once the day's blobs are all there,
  // and their points are copied out before the blobs are cleared.
  std::vector<Ref> refs;
  const auto flush = [&] {
    // One blob is already in order; only several need the merge.
    if (blobs.size() == 1) {
      decode(blobs.front(),
             [&](std::string_view, long long, const LinePoint& line) { out.push_back(line); });
    } else if (blobs.size() > 1) {
      refs.clear();
      for (const std::string& blob : blobs)
        decode(blob, [&](std::string_view at, long long row, const LinePoint& line) {
          refs.push_back({at, row, line});
        });
      std::sort(refs.begin(), refs.end(), in_order<Ref>);
      for (const Ref& r : refs) out.push_back(r.line);
    }
    blobs.clear();
  };
  while (st.step()) {
    const std::string d = st.column_text(0);
    if (d != day) {
      flush();
      day = d;
    }
    // Copied, because the next step ends the life of the column's bytes.
    blobs.emplace_back(blob_of(st, 1));
  }
  flush();
  return out;
}

// Ids follow start-time order within a key and are not made unique, so a row kept under two keys
// would show twice.
std::vector<long long> kept_line_rows(Connection& conn) {
  Statement st = conn.prepare(
      "SELECT points FROM stats_summary_hands ORDER BY player_name, day, stakes_label, source, "
      "session_type");
  std::vector<long long> rows;
  while (st.step())
    decode(blob_of(st, 0),
           [&](std::string_view, long long row, const LinePoint&) { rows.push_back(row); });
  return rows;
}

}  // namespace quillrake::database::detail
