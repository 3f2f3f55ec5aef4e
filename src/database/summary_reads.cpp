#include <algorithm>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/iso_datetime.h"
#include "database/formula_sums.h"
#include "database/query_conditions.h"
#include "database/stats_summary.h"
#include "database/summary_buckets.h"
#include "database/summary_lines.h"
#include "database/summary_tables.h"

// The summary's reads: whether a scope is one the summary answers exactly, and the sums, the
// per-position sums and the running-line points of one.
namespace quillrake::database::detail {

namespace {

thread_local bool plain_only = false;
thread_local long long answers = 0;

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

const std::array<SqlFunction, 1> READ_FUNCTIONS = {{
    {BUCKETS_SUMS, 4, SUMMARY_FUNCTION_FLAGS, nullptr, read_sums_step, read_sums_final},
}};

Statement prepare_read(Connection& conn, const std::string& sql) {
  return conn.prepare_with_functions(sql, READ_FUNCTIONS);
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

std::vector<double> read_sums_row(const Statement& st, int col = 0) {
  std::vector<double> sums(value_columns().size());
  read_sums(st, col, sums);
  return sums;
}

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
  Statement st = prepare_read(conn, sums_sql(query.rows, query.where, false));
  bind_query(st, query, query.d_from, query.d_to);
  st.step();  // an aggregate without GROUP BY always gives one row
  return read_sums_row(st);
}

std::map<std::string, std::vector<double>> summary_position_sums(Connection& conn,
                                                                 const SummaryQuery& query) {
  Statement st = prepare_read(conn, sums_sql(query.rows, query.where, true));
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
  parts_.push_back({prepare_read(conn, sums_sql(query.rows, query.where, false)), query});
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

std::optional<std::vector<SummarySession>> summary_sessions(Connection& conn, const Scope& scope) {
  if (plain_only || scope.who != Scope::Who::player || !scope.has_period() || !period_fits(scope))
    return std::nullopt;
  if (!summary_answers_for(conn, &scope.player)) return std::nullopt;
  const Scope rows = scope.at_position(std::nullopt);
  // A stakes label as kept: text, a blob, or the integer 0 where the rows hold none.
  const auto label_key = [](const Statement& st, int col) {
    const int type = sqlite3_column_type(st.raw(), col);
    std::string key(1, static_cast<char>(type));
    if (type != SQLITE_INTEGER) key += st.column_text(col);
    return key;
  };

  // The start times first: a group is the same day and label over every site.
  std::map<std::pair<std::string, std::string>, std::pair<std::string, std::string>> spans;
  {
    const Conditions where = scope_conditions(
        rows, ScopeColumns{.prefix = "h.", .player = "", .played_at = "day", .position = ""});
    Statement st = conn.prepare(
        "SELECT h.day, h.stakes_label, MIN(h.first_at), MAX(h.last_at) FROM stats_summary_hands h "
        "WHERE h.player_name = ? AND " +
        where.sql() + " GROUP BY h.day, h.stakes_label");
    st.bind(1, scope.player);
    where.bind(st, 2);
    while (st.step()) {
      std::string label = label_key(st, 1);
      spans[{st.column_text(0), std::move(label)}] = {st.column_text(2), st.column_text(3)};
    }
  }

  const Conditions where = scope_conditions(rows, SUMMARY_COLUMNS);
  Statement st = prepare_read(
      conn, "SELECT u.day, u.stakes_label, " + std::string(BUCKETS_SUMS) +
                "(1, 0, NULL, u.buckets) FROM stats_summary u WHERE u.player_name = ? AND u.span "
                "= " +
                std::to_string(DAY) + " AND " + where.sql() +
                " GROUP BY u.day, u.stakes_label ORDER BY u.day DESC, u.stakes_label DESC");
  st.bind(1, scope.player);
  where.bind(st, 2);
  std::vector<SummarySession> out;
  while (st.step()) {
    SummarySession session;
    session.sums = read_sums_row(st, 2);
    // A day whose rows were all replaced keeps a row of zeros.
    if (session.sums[ROW_COUNT] == 0) continue;
    session.day = st.column_text(0);
    // The kind first: reading a blob as text may change the kind the column reports.
    const std::string label = label_key(st, 1);
    if (sqlite3_column_type(st.raw(), 1) != SQLITE_INTEGER)
      session.stakes_label = st.column_text(1);
    const auto span = spans.find({session.day, label});
    // Rows whose start times the points do not keep: only the stats rows know the span.
    if (span == spans.end()) return std::nullopt;
    session.first_at = session.day + span->second.first;
    session.last_at = session.day + span->second.second;
    out.push_back(std::move(session));
  }
  ++answers;
  return out;
}

bool plain_stats_only() { return plain_only; }
void count_summary_answer() { ++answers; }

PlainStatsOnly::PlainStatsOnly() : was_(plain_only) { plain_only = true; }
PlainStatsOnly::~PlainStatsOnly() { plain_only = was_; }

long long summary_answers() { return answers; }

}  // namespace quillrake::database::detail
