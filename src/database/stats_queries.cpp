#include "database/stats_queries.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <stdexcept>
#include <tuple>

#include "base/rounding.h"
#include "database/stats_rows.h"

namespace quillrake::database {

using detail::Conditions;

const std::array<PostflopStatColumns, 37> POSTFLOP_STAT_COLUMNS = {{
#define QR_STREET(s)                                                                               \
  {s "_cbet", s "_cbet", s "_cbet_opp"},                                                           \
      {s "_fold_cbet", s "_folded_to_cbet", s "_faced_cbet_opp"}, {s "_xr", s "_xr", s "_xr_opp"}, \
      {s "_fold_xr", s "_folded_to_xr", s "_faced_xr_opp"}, {s "_donk", s "_donk", s "_donk_opp"}, \
      {s "_fold_donk", s "_folded_to_donk", s "_faced_donk_opp"},                                  \
      {s "_fold_bet", s "_folded_to_bet", s "_face_bet_opp"},                                      \
      {s "_fold_2bet", s "_folded_to_2bet", s "_face_2bet_opp"},                                   \
      {s "_fold_3bet_street", s "_folded_to_3bet", s "_face_3bet_opp"},                            \
      {s "_float", s "_float_bet", s "_float_opp"}, {                                              \
    s "_fold_float", s "_folded_to_float", s "_faced_float_opp"                                    \
  }
    QR_STREET("flop"),
    QR_STREET("turn"),
    QR_STREET("river"),
#undef QR_STREET
    {"turn_probe", "probe_turn", "probe_turn_opp"},
    {"turn_fold_probe", "folded_to_probe_turn", "faced_probe_turn_opp"},
    {"river_probe", "probe_river", "probe_river_opp"},
    {"river_fold_probe", "folded_to_probe_river", "faced_probe_river_opp"},
}};

namespace {

// The first twelve columns are identity and money, the last eleven the filter facts.
constexpr std::size_t FIRST_COUNTING = 12;
constexpr std::size_t END_COUNTING = 168 - 11;

// The ten sums the formula needs beyond the counting columns, each the sum of a per-row
// expression (worked out by add_extras):
//   won_showdown  1 where reached_showdown = 1 AND won_hand = 1, else 0
//   won_saw_flop  1 where saw_flop = 1 AND won_hand = 1, else 0
//   bb_sum        profit / big_blind where big_blind > 0 and profit is not null
//   bb_hands      1 where big_blind > 0 and profit is not null, else 0
//   ev_bb_sum     COALESCE(ev, profit) / big_blind where big_blind > 0 and profit is not null
// A tournament row has a big blind but no profit: counted in bb_hands it would dilute the rate
// of a scope without a game type, and a tournament-only scope would show 0 instead of nothing.
//   profit_sum    profit
//   cbet_ip_opp, cbet_ip, cbet_oop_opp, cbet_oop
//                 flop_cbet_opp and flop_cbet where flop_is_ip = 1, and where it is 0
constexpr std::array<std::string_view, 10> EXTRA_SUMS = {
    "won_showdown", "won_saw_flop", "bb_sum",  "bb_hands",     "ev_bb_sum",
    "profit_sum",   "cbet_ip_opp",  "cbet_ip", "cbet_oop_opp", "cbet_oop"};
// The columns add_extras reads, in argument order.
constexpr std::array<std::string_view, 9> EXTRA_ARGS = {
    "reached_showdown", "won_hand",      "saw_flop", "big_blind", "profit", "ev",
    "flop_is_ip",       "flop_cbet_opp", "flop_cbet"};

// Column (or extra sum) name -> its sum in one formula row.
class Sums {
 public:
  /// Answers 1 for every name and notes each name asked for, to learn what the formula reads.
  explicit Sums(std::vector<std::string>* asked = nullptr) : asked_(asked) {}
  void set(std::string_view name, double value) { sums_.emplace_back(name, value); }
  double operator[](std::string_view name) const {
    if (asked_) {
      asked_->emplace_back(name);
      return 1.0;
    }
    for (const auto& [n, v] : sums_)
      if (n == name) return v;
    throw std::out_of_range("no such summed column: " + std::string(name));
  }

 private:
  std::vector<std::pair<std::string_view, double>> sums_;
  std::vector<std::string>* asked_;
};

StatsQueryResult build_result(long long rows, const Sums& s);

// --- many sums in one aggregate call ---
//
// A SUM per column costs a virtual-machine step, a function call and, for the extra sums, the
// expression's steps per column and row: most of a formula statement's time. These aggregates
// take many columns per call and sum each exactly as SUM does (an exact integer sum until the
// first non-integer value, beside a running double that is the result from then on, and the
// same error on an integer overflow). Each gives a blob of one double per sum, 0.0 for a sum
// that met no value (read as zero, like a null SUM).
//
// The per-position variants take the position first and keep one set of sums per bucket, in
// one pass in scan order: grouping in SQL made the engine sort every row of the scope, all its
// summed columns with it, before summing. Their blob holds per bucket the label's length (four
// bytes), the label, then the bucket's sums.

constexpr std::string_view MULTI_SUM = "quillrake_multi_sum";
constexpr std::string_view FORMULA_EXTRAS = "quillrake_formula_extras";
constexpr std::string_view BUCKET_MULTI_SUM = "quillrake_bucket_multi_sum";
constexpr std::string_view BUCKET_FORMULA_EXTRAS = "quillrake_bucket_formula_extras";
// Arguments per call: below the engine's default limit of 127 on function arguments.
constexpr std::size_t MULTI_SUM_ARGS = 100;
// The extras call gives the ten extra sums, then the row count.
constexpr std::size_t EXTRAS_OUT = EXTRA_SUMS.size() + 1;

// A null adds nothing, and a sum that met no value gives 0.0 as a null SUM reads.
struct ColumnSum {
  std::int64_t exact;
  double running;
  bool inexact;
  bool overflow;

  void add_int(std::int64_t v) {
    running += static_cast<double>(v);
    if (!inexact && __builtin_add_overflow(exact, v, &exact)) inexact = overflow = true;
  }
  void add_real(double v) {
    running += v;
    inexact = true;
  }
  // One value as SUM takes it: numeric text as its number, other text and blobs as a real.
  void add(sqlite3_value* v) {
    // Plain type first: it is the same for the numbers and nulls the columns hold, one call less.
    int type = sqlite3_value_type(v);
    if (type == SQLITE_INTEGER) return add_int(sqlite3_value_int64(v));
    if (type == SQLITE_NULL) return;
    if (type == SQLITE_TEXT || type == SQLITE_BLOB) type = sqlite3_value_numeric_type(v);
    if (type == SQLITE_INTEGER)
      add_int(sqlite3_value_int64(v));
    else
      add_real(sqlite3_value_double(v));
  }
  double result() const { return inexact ? running : static_cast<double>(exact); }
};

// Zero-filled when it is made: by the engine for the plain calls, by Buckets for a bucket.
struct MultiSum {
  int count;
  ColumnSum columns[MULTI_SUM_ARGS];
};

// Adds one row's columns.
void add_columns(MultiSum& sums, int argc, sqlite3_value** argv) {
  sums.count = argc;
  ColumnSum* c = sums.columns;
  for (int i = 0; i < argc; ++i) c[i].add(argv[i]);
}

// `v = n` against an INTEGER column: true only for that number.
bool equals(sqlite3_value* v, int n) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
      return sqlite3_value_int64(v) == n;
    case SQLITE_FLOAT:
      return sqlite3_value_double(v) == n;
    default:
      return false;
  }
}

// `v > 0`: text and blobs sort above every number.
bool positive(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
      return false;
    case SQLITE_INTEGER:
      return sqlite3_value_int64(v) > 0;
    case SQLITE_FLOAT:
      return sqlite3_value_double(v) > 0;
    default:
      return true;
  }
}

// Adds `amount / big_blind` as the engine divides: integers divide as integers, anything else
// as reals, text that is no number counts as 0, and a zero divisor or a NaN gives null.
void add_per_big_blind(ColumnSum& sum, sqlite3_value* amount, sqlite3_value* big_blind) {
  const int a_type = sqlite3_value_numeric_type(amount);
  if (a_type == SQLITE_NULL) return;
  const int b_type = sqlite3_value_numeric_type(big_blind);
  const auto number = [](sqlite3_value* v, int type) {
    return type == SQLITE_INTEGER || type == SQLITE_FLOAT ? sqlite3_value_double(v) : 0.0;
  };
  if (a_type == SQLITE_INTEGER && b_type == SQLITE_INTEGER) {
    const std::int64_t divisor = sqlite3_value_int64(big_blind);
    if (divisor != 0) sum.add_int(sqlite3_value_int64(amount) / divisor);
    return;
  }
  const double divisor = number(big_blind, b_type);
  if (divisor == 0) return;
  const double q = number(amount, a_type) / divisor;
  if (!std::isnan(q)) sum.add_real(q);
}

// Adds one row's extra sums (argv in EXTRA_ARGS order) and counts the row.
void add_extras(MultiSum& sums, sqlite3_value** argv) {
  enum Arg { SHOWDOWN, WON, SAW_FLOP, BIG_BLIND, PROFIT, EV, IS_IP, CBET_OPP, CBET };
  sums.count = static_cast<int>(EXTRAS_OUT);
  ColumnSum* c = sums.columns;
  const bool won = equals(argv[WON], 1);
  c[0].add_int(won && equals(argv[SHOWDOWN], 1) ? 1 : 0);
  c[1].add_int(won && equals(argv[SAW_FLOP], 1) ? 1 : 0);
  const bool counted = positive(argv[BIG_BLIND]) && sqlite3_value_type(argv[PROFIT]) != SQLITE_NULL;
  if (counted) add_per_big_blind(c[2], argv[PROFIT], argv[BIG_BLIND]);
  c[3].add_int(counted ? 1 : 0);
  if (counted) {
    sqlite3_value* ev = sqlite3_value_type(argv[EV]) == SQLITE_NULL ? argv[PROFIT] : argv[EV];
    add_per_big_blind(c[4], ev, argv[BIG_BLIND]);
  }
  c[5].add(argv[PROFIT]);
  if (equals(argv[IS_IP], 1)) {
    c[6].add(argv[CBET_OPP]);
    c[7].add(argv[CBET]);
  } else if (equals(argv[IS_IP], 0)) {
    c[8].add(argv[CBET_OPP]);
    c[9].add(argv[CBET]);
  }
  c[10].add_int(1);
}

// The argument checks shared by the calls; false after reporting the error.
bool arguments_fit(sqlite3_context* ctx, int columns, bool extras) {
  if (extras ? columns == static_cast<int>(EXTRA_ARGS.size())
             : columns <= static_cast<int>(MULTI_SUM_ARGS))
    return true;
  sqlite3_result_error(ctx, "wrong number of arguments to a formula sum", -1);
  return false;
}

template <bool Extras>
void plain_step(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (!arguments_fit(ctx, argc, Extras)) return;
  auto* sums = static_cast<MultiSum*>(sqlite3_aggregate_context(ctx, sizeof(MultiSum)));
  if (!sums) return sqlite3_result_error_nomem(ctx);
  if constexpr (Extras)
    add_extras(*sums, argv);
  else
    add_columns(*sums, argc, argv);
}

// The sums of one set, or false after reporting an overflow.
bool append_results(sqlite3_context* ctx, const MultiSum& sums, std::string& out) {
  for (int i = 0; i < sums.count; ++i) {
    const ColumnSum& c = sums.columns[i];
    if (c.overflow) {
      sqlite3_result_error(ctx, "integer overflow", -1);
      return false;
    }
    const double v = c.result();
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
  }
  return true;
}

void plain_final(sqlite3_context* ctx) {
  const auto* sums = static_cast<const MultiSum*>(sqlite3_aggregate_context(ctx, 0));
  if (!sums) return;  // no row: null
  std::string out;
  if (append_results(ctx, *sums, out))
    sqlite3_result_blob64(ctx, out.data(), out.size(), SQLITE_TRANSIENT);
}

// One set of sums per position label; few labels, so a list with the last one found first.
struct Buckets {
  std::vector<std::pair<std::string, std::unique_ptr<MultiSum>>> sums;
  std::size_t last = 0;

  MultiSum& of(std::string_view label) {
    if (last < sums.size() && sums[last].first == label) return *sums[last].second;
    for (last = 0; last < sums.size(); ++last)
      if (sums[last].first == label) return *sums[last].second;
    sums.emplace_back(std::string(label), std::make_unique<MultiSum>());
    return *sums.back().second;
  }
};

template <bool Extras>
void bucket_step(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (argc < 1 || !arguments_fit(ctx, argc - 1, Extras)) return;
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;  // no position: no bucket
  auto** slot = static_cast<Buckets**>(sqlite3_aggregate_context(ctx, sizeof(Buckets*)));
  if (!slot) return sqlite3_result_error_nomem(ctx);
  try {
    if (!*slot) *slot = new Buckets;
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    std::string_view label(text ? text : "",
                           static_cast<std::size_t>(sqlite3_value_bytes(argv[0])));
    if (label == "BTN/SB") label = "SB";  // the heads-up button is the small blind
    MultiSum& sums = (*slot)->of(label);
    if constexpr (Extras)
      add_extras(sums, argv + 1);
    else
      add_columns(sums, argc - 1, argv + 1);
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(ctx);
  }
}

// Always called once after the steps, also when a statement stops early: frees the buckets.
void bucket_final(sqlite3_context* ctx) {
  auto** slot = static_cast<Buckets**>(sqlite3_aggregate_context(ctx, 0));
  if (!slot || !*slot) return;  // no row: null
  const std::unique_ptr<Buckets> buckets(std::exchange(*slot, nullptr));
  try {
    std::string out;
    for (const auto& [label, sums] : buckets->sums) {
      const auto size = static_cast<std::uint32_t>(label.size());
      out.append(reinterpret_cast<const char*>(&size), sizeof size);
      out += label;
      if (!append_results(ctx, *sums, out)) return;
    }
    sqlite3_result_blob64(ctx, out.data(), out.size(), SQLITE_TRANSIENT);
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(ctx);
  }
}

// Prepares a formula statement, first registering the aggregates on a connection that has not
// met them yet (registering again while statements run would fail, so only on that error).
Statement prepare_formula(Connection& conn, const std::string& sql) {
  try {
    return conn.prepare(sql);
  } catch (const SqliteError& e) {
    if (std::string_view(e.what()).find("no such function: quillrake_") == std::string_view::npos)
      throw;
  }
  using Step = void (*)(sqlite3_context*, int, sqlite3_value**);
  using Final = void (*)(sqlite3_context*);
  struct Function {
    std::string_view name;
    Step step;
    Final final;
  };
  const std::array<Function, 4> functions = {{
      {MULTI_SUM, plain_step<false>, plain_final},
      {FORMULA_EXTRAS, plain_step<true>, plain_final},
      {BUCKET_MULTI_SUM, bucket_step<false>, bucket_final},
      {BUCKET_FORMULA_EXTRAS, bucket_step<true>, bucket_final},
  }};
  constexpr int FLAGS = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
  for (const Function& f : functions) {
    const int rc = sqlite3_create_function_v2(conn.raw(), std::string(f.name).c_str(), -1, FLAGS,
                                              nullptr, nullptr, f.step, f.final, nullptr);
    if (rc != SQLITE_OK) conn.fail(rc);
  }
  return conn.prepare(sql);
}

// The counting columns the formula reads, in table order; the rest are left unread.
const std::vector<std::string>& summed_columns() {
  static const std::vector<std::string> cols = [] {
    std::vector<std::string> asked;
    build_result(1, Sums(&asked));
    std::vector<std::string> out;
    for (std::size_t i = FIRST_COUNTING; i < END_COUNTING; ++i)
      if (std::find(asked.begin(), asked.end(), STATS_COLS[i]) != asked.end())
        out.emplace_back(STATS_COLS[i]);
    for (const auto& name : asked)
      if (std::find(out.begin(), out.end(), name) == out.end() &&
          std::find(EXTRA_SUMS.begin(), EXTRA_SUMS.end(), name) == EXTRA_SUMS.end())
        throw std::logic_error("the formula reads no such column: " + name);
    return out;
  }();
  return cols;
}

std::size_t column_calls() {
  return (summed_columns().size() + MULTI_SUM_ARGS - 1) / MULTI_SUM_ARGS;
}

// The select list: the extras in one call, then the counting columns in calls of at most
// MULTI_SUM_ARGS; per position each call takes the position first.
std::string summed_list(bool per_position) {
  const std::string lead = per_position ? "s.position, " : "";
  std::string sql = std::string(per_position ? BUCKET_FORMULA_EXTRAS : FORMULA_EXTRAS) + "(" + lead;
  for (std::size_t i = 0; i < EXTRA_ARGS.size(); ++i)
    sql += (i ? ", s." : "s.") + std::string(EXTRA_ARGS[i]);
  const auto& cols = summed_columns();
  for (std::size_t i = 0; i < cols.size(); ++i) {
    if (i % MULTI_SUM_ARGS == 0)
      sql += "), " + std::string(per_position ? BUCKET_MULTI_SUM : MULTI_SUM) + "(" + lead;
    else
      sql += ", ";
    sql += "s." + cols[i];
  }
  return sql + ")";
}

const std::string& formula_select(bool per_position) {
  static const std::string plain = "SELECT " + summed_list(false);
  static const std::string by_position = "SELECT " + summed_list(true);
  return per_position ? by_position : plain;
}

// The named sums of one scope or bucket: the extras call's values, then the columns'.
StatsQueryResult result_of(std::span<const double> extras, std::span<const double> columns) {
  Sums sums;
  for (std::size_t i = 0; i < EXTRA_SUMS.size(); ++i) sums.set(EXTRA_SUMS[i], extras[i]);
  const auto& cols = summed_columns();
  for (std::size_t i = 0; i < cols.size(); ++i) sums.set(cols[i], columns[i]);
  return build_result(std::llround(extras[EXTRA_SUMS.size()]), sums);
}

// The width of call `call` of the select list (0 the extras).
std::size_t call_width(std::size_t call) {
  if (call == 0) return EXTRAS_OUT;
  const std::size_t begin = (call - 1) * MULTI_SUM_ARGS;
  return std::min(MULTI_SUM_ARGS, summed_columns().size() - begin);
}

std::span<const std::byte> blob_at(const Statement& st, int col) {
  const auto* data = static_cast<const std::byte*>(sqlite3_column_blob(st.raw(), col));
  return {data, static_cast<std::size_t>(sqlite3_column_bytes(st.raw(), col))};
}

[[noreturn]] void bad_blob() { throw std::logic_error("a formula sum of the wrong size"); }

// Copies `out.size()` sums from one call; a null blob (no row) leaves zeros.
void read_plain(const Statement& st, int col, std::span<double> out) {
  if (st.is_null(col)) return;
  const auto blob = blob_at(st, col);
  if (blob.size() != out.size_bytes()) bad_blob();
  std::memcpy(out.data(), blob.data(), blob.size());
}

StatsQueryResult read_result(const Statement& st) {
  std::array<double, EXTRAS_OUT> extras{};
  read_plain(st, 0, extras);
  std::vector<double> columns(summed_columns().size());
  for (std::size_t call = 1, begin = 0; call <= column_calls(); begin += call_width(call++))
    read_plain(st, static_cast<int>(call), std::span(columns).subspan(begin, call_width(call)));
  return result_of(extras, columns);
}

// Adds one call's buckets, `width` sums each, at `offset` in each label's row of values.
void read_buckets(const Statement& st, int col, std::size_t width, std::size_t offset,
                  std::size_t row_size, std::map<std::string, std::vector<double>>& rows) {
  if (st.is_null(col)) return;
  auto blob = blob_at(st, col);
  while (!blob.empty()) {
    std::uint32_t size = 0;
    if (blob.size() < sizeof size) bad_blob();
    std::memcpy(&size, blob.data(), sizeof size);
    blob = blob.subspan(sizeof size);
    if (blob.size() < size + width * sizeof(double)) bad_blob();
    std::vector<double>& row = rows[std::string(reinterpret_cast<const char*>(blob.data()), size)];
    row.resize(row_size);
    std::memcpy(row.data() + offset, blob.data() + size, width * sizeof(double));
    blob = blob.subspan(size + width * sizeof(double));
  }
}

PositionBreakdown read_breakdown(const Statement& st) {
  const std::size_t row_size = EXTRAS_OUT + summed_columns().size();
  std::map<std::string, std::vector<double>> rows;
  for (std::size_t call = 0, offset = 0; call <= column_calls(); offset += call_width(call++))
    read_buckets(st, static_cast<int>(call), call_width(call), offset, row_size, rows);
  PositionBreakdown out;
  for (const auto& [label, row] : rows) {
    const std::span<const double> values(row);
    out.emplace(label, result_of(values.first(EXTRAS_OUT), values.subspan(EXTRAS_OUT)));
  }
  return out;
}

std::optional<double> af(double bets, double calls) {
  if (calls == 0) return std::nullopt;
  return base::round_to(bets / calls, 2);
}

long long count(double sum) { return std::llround(sum); }

struct StreetStat {
  std::string_view id;
  std::string_view made;
  std::string_view opp;
};
constexpr std::array<StreetStat, 11> STREET_KEYS = {{
    {"cbet", "cbet", "cbet_opp"},
    {"fold_cbet", "folded_to_cbet", "faced_cbet_opp"},
    {"xr", "xr", "xr_opp"},
    {"fold_xr", "folded_to_xr", "faced_xr_opp"},
    {"donk", "donk", "donk_opp"},
    {"fold_donk", "folded_to_donk", "faced_donk_opp"},
    {"fold_bet", "folded_to_bet", "face_bet_opp"},
    {"fold_2bet", "folded_to_2bet", "face_2bet_opp"},
    {"fold_3bet_street", "folded_to_3bet", "face_3bet_opp"},
    {"float", "float_bet", "float_opp"},
    {"fold_float", "folded_to_float", "faced_float_opp"},
}};
constexpr std::array<std::string_view, 3> STREETS = {"flop", "turn", "river"};

// Tables A to C over one row of sums.
StatsQueryResult build_result(long long rows, const Sums& s) {
  StatsQueryResult r;
  r.hand_count = rows;
  auto& v = r.values;
  auto& o = r.opp_counts;
  const auto rate = [&](const std::string& id, std::string_view made, std::string_view opp) {
    v[id] = detail::pct(s[made], s[opp]);
    o[id] = count(s[opp]);
  };

  // Table A.
  const double bb_hands = s["bb_hands"];
  v["profit"] = s["profit_sum"];
  v["bb_per_hand"] =
      bb_hands == 0 ? std::nullopt : std::optional(base::round_to(s["bb_sum"] / bb_hands, 4));
  v["bb100"] = bb_hands == 0 ? std::nullopt
                             : std::optional(base::round_to(100.0 * s["bb_sum"] / bb_hands, 2));
  v["ev_bb100"] = bb_hands == 0
                      ? std::nullopt
                      : std::optional(base::round_to(100.0 * s["ev_bb_sum"] / bb_hands, 2));
  rate("wtsd", "reached_showdown", "saw_flop");
  rate("wsd", "won_showdown", "reached_showdown");
  rate("wwsf", "won_saw_flop", "saw_flop");
  double post_bets = 0, post_calls = 0, post_folds = 0;
  for (std::string_view street : STREETS) {
    const std::string p(street);
    post_bets += s[p + "_bet_raise"];
    post_calls += s[p + "_call"];
    post_folds += s[p + "_fold"];
  }
  v["total_af"] = af(post_bets, post_calls);
  v["total_afq"] = detail::pct(post_bets, post_bets + post_calls + post_folds);
  rate("vpip", "vpip", "vpip_pfr_opp");
  rate("pfr", "pfr", "vpip_pfr_opp");
  rate("three_bet", "three_bet", "three_bet_opp");
  rate("fold_3bet", "folded_to_3bet", "faced_3bet_opp");
  rate("fold_3bet_as_raiser", "folded_to_3bet_as_raiser", "faced_3bet_as_raiser_opp");
  rate("four_bet", "four_bet", "four_bet_opp");
  rate("fold_4bet", "folded_to_4bet", "faced_4bet_opp");
  rate("squeeze", "squeeze", "squeeze_opp");
  rate("raise_vs_squeeze", "raised_vs_squeeze", "squeeze_def_opp");
  rate("fold_to_squeeze", "folded_to_squeeze", "squeeze_def_opp");
  rate("limp", "limp", "limp_opp");
  rate("limp_call", "limp_call", "limp_call_opp");
  rate("steal_att", "steal_att", "steal_opp");
  rate("steal_success", "steal_success", "steal_att");
  rate("fold_to_steal", "folded_to_steal", "blind_def_opp");
  v["preflop_af"] = af(s["preflop_bet_raise"], s["preflop_call"]);
  {
    const double acts = s["preflop_bet_raise"] + s["preflop_call"] + s["preflop_fold"];
    v["preflop_afq"] = detail::pct(s["preflop_bet_raise"], acts);
    o["preflop_afq"] = count(acts);
  }

  // Table B.
  for (std::string_view street : STREETS) {
    const std::string p = std::string(street) + "_";
    for (const auto& k : STREET_KEYS)
      rate(p + std::string(k.id), p + std::string(k.made), p + std::string(k.opp));
  }

  // Table C.
  for (std::string_view street : STREETS) {
    const std::string p(street);
    const double bets = s[p + "_bet_raise"];
    const double calls = s[p + "_call"];
    const double acts = bets + calls + s[p + "_fold"];
    v[p + "_af"] = af(bets, calls);
    v[p + "_afq"] = detail::pct(bets, acts);
    o[p + "_afq"] = count(acts);
  }
  rate("turn_probe", "probe_turn", "probe_turn_opp");
  rate("turn_fold_probe", "folded_to_probe_turn", "faced_probe_turn_opp");
  rate("river_probe", "probe_river", "probe_river_opp");
  rate("river_fold_probe", "folded_to_probe_river", "faced_probe_river_opp");
  const auto mdf = [&](const std::string& id, const std::string& bet, const std::string& pot,
                       const std::string& opp) {
    v[id] = detail::mdf_ceiling(s[bet], s[pot]);
    o[id] = count(s[opp]);
  };
  for (std::string_view street : STREETS) {
    const std::string p(street);
    mdf(p + "_fold_cbet_mdf", p + "_faced_cbet_bet", p + "_faced_cbet_pot_before",
        p + "_faced_cbet_opp");
    if (street != "river")
      mdf(p + "_fold_xr_mdf", p + "_faced_xr_bet", p + "_faced_xr_pot_before", p + "_faced_xr_opp");
  }
  mdf("flop_fold_float_mdf", "flop_faced_float_bet", "flop_faced_float_pot_before",
      "flop_faced_float_opp");
  mdf("turn_fold_probe_mdf", "faced_probe_turn_bet", "faced_probe_turn_pot_before",
      "faced_probe_turn_opp");
  mdf("river_fold_probe_mdf", "faced_probe_river_bet", "faced_probe_river_pot_before",
      "faced_probe_river_opp");
  rate("flop_cbet_ip", "cbet_ip", "cbet_ip_opp");
  rate("flop_cbet_oop", "cbet_oop", "cbet_oop_opp");
  return r;
}

std::string where_clause(std::string_view where_sql) {
  return where_sql.empty() ? std::string() : " WHERE " + std::string(where_sql);
}

// The formula once per position label in scope, in one statement (one pass over the scope
// instead of one per position), the heads-up button counted as the small blind. Rows without a
// position are in no bucket.
PositionBreakdown breakdown(Connection& conn, const Conditions& scope) {
  std::string where = scope.sql();
  if (!where.empty()) where += " AND ";
  where += "s.position IS NOT NULL";
  Statement st = prepare_formula(
      conn, formula_select(true) + " FROM hand_player_stats s" + where_clause(where));
  scope.bind(st);
  st.step();  // an aggregate without GROUP BY always gives one row
  return read_breakdown(st);
}

// --- pool postflop sums ---

using ColumnSums = std::map<std::string, long long>;
using PoolKey = std::tuple<std::string, std::string, std::vector<SqlValue>>;

struct PoolCache {
  std::mutex mutex;
  std::map<PoolKey, ColumnSums> sums;
  // Raised by every clear: a sum that started before a clear may have read the rows the clear
  // was for, so it is not stored.
  unsigned long long generation = 0;
};
PoolCache& pool_cache() {
  static PoolCache cache;
  return cache;
}

const std::vector<std::string>& postflop_columns() {
  static const std::vector<std::string> cols = [] {
    std::set<std::string> names;
    for (const auto& c : POSTFLOP_STAT_COLUMNS) {
      names.emplace(c.made);
      names.emplace(c.opp);
    }
    return std::vector<std::string>(names.begin(), names.end());
  }();
  return cols;
}

ColumnSums postflop_sums(Connection& conn, const Conditions& scope) {
  std::string sql = "SELECT ";
  const auto& cols = postflop_columns();
  for (std::size_t i = 0; i < cols.size(); ++i) {
    if (i) sql += ", ";
    sql += "SUM(s." + cols[i] + ")";
  }
  sql += " FROM hand_player_stats s" + scope.where();
  Statement st = conn.prepare(sql);
  scope.bind(st);
  ColumnSums out;
  st.step();
  for (std::size_t i = 0; i < cols.size(); ++i) {
    const int col = static_cast<int>(i);
    out[cols[i]] = st.is_null(col) ? 0 : st.column_int64(col);
  }
  return out;
}

Conditions with_filter(Conditions scope, const std::optional<HandFilterSpec>& hand_filter) {
  if (hand_filter) {
    const SqlFragment fragment = filter_sql(*hand_filter);
    scope.add_fragment(fragment.text, fragment.params);
  }
  return scope;
}

}  // namespace

namespace detail {

StatsQueryResult villain_stats_from_where(Connection& conn, std::string_view where_sql,
                                          const std::vector<SqlValue>& params) {
  return FormulaStatement(conn, where_sql).run(params);
}

FormulaStatement::FormulaStatement(Connection& conn, std::string_view where_sql)
    : where_sql_(where_sql),
      st_(prepare_formula(
          conn, formula_select(false) + " FROM hand_player_stats s" + where_clause(where_sql))) {}

StatsQueryResult FormulaStatement::run(const std::vector<SqlValue>& params) {
  st_.reset();
  bind_values(st_, params);
  st_.step();  // an aggregate without GROUP BY always gives one row
  StatsQueryResult r = read_result(st_);
  st_.reset();  // ends the read at once rather than when the next scope comes
  return r;
}

std::optional<double> pct(double made, double opp) {
  if (opp == 0) return std::nullopt;
  return base::round_to(100.0 * made / opp, 2);
}

std::optional<double> mdf_ceiling(double bet_sum, double pot_before_sum) {
  const double total = pot_before_sum + bet_sum;
  if (total == 0) return std::nullopt;
  return base::round_to(100.0 * bet_sum / total, 2);
}

}  // namespace detail

StatsQueryResult villain_stats_query(PokerDatabase& db, const Scope& scope,
                                     const std::optional<HandFilterSpec>& hand_filter) {
  return detail::villain_stats_from_where(db.conn,
                                          with_filter(scope_conditions(scope), hand_filter));
}

StatsQueryResult villain_group_stats_query(PokerDatabase& db, const Scope& scope) {
  if (scope.who == Scope::Who::group && scope.group.empty()) return {};
  return detail::villain_stats_from_where(db.conn, scope_conditions(scope));
}

PositionBreakdown position_breakdown_query(PokerDatabase& db, const Scope& scope,
                                           const std::optional<HandFilterSpec>& hand_filter) {
  return breakdown(db.conn, with_filter(scope_conditions(scope), hand_filter));
}

PositionBreakdown population_by_position_query(PokerDatabase& db, const Scope& scope) {
  return breakdown(db.conn, scope_conditions(scope));
}

std::map<std::string, std::optional<double>> pool_postflop_values_query(
    PokerDatabase& db, const Scope& pool_scope, const std::string& villain) {
  const Conditions pool = scope_conditions(pool_scope.at_position(std::nullopt));
  PoolKey key{db.db_path(), pool.sql(), pool.params()};
  ColumnSums pool_sums;
  {
    PoolCache& cache = pool_cache();
    std::unique_lock lock(cache.mutex);
    auto it = cache.sums.find(key);
    if (it != cache.sums.end()) {
      pool_sums = it->second;
    } else {
      // Sum outside the cache's lock: a slow pool sum must not hold up a clear on the UI thread.
      const unsigned long long started = cache.generation;
      lock.unlock();
      pool_sums = postflop_sums(db.conn, pool);
      lock.lock();
      if (cache.generation == started) cache.sums.emplace(std::move(key), pool_sums);
    }
  }
  // The hero is not in the pool, so there is nothing of theirs to take out again.
  ColumnSums own;
  if (pool_scope.who != Scope::Who::pool || villain != pool_scope.player) {
    Scope own_scope = pool_scope.at_position(std::nullopt);
    own_scope.who = Scope::Who::player;
    own_scope.player = villain;
    own = postflop_sums(db.conn, scope_conditions(own_scope));
  }
  std::map<std::string, std::optional<double>> out;
  for (const auto& c : POSTFLOP_STAT_COLUMNS) {
    const std::string made(c.made), opp(c.opp);
    out[std::string(c.id)] = detail::pct(static_cast<double>(pool_sums[made] - own[made]),
                                         static_cast<double>(pool_sums[opp] - own[opp]));
  }
  return out;
}

void clear_pool_postflop_cache() {
  PoolCache& cache = pool_cache();
  std::lock_guard lock(cache.mutex);
  cache.sums.clear();
  ++cache.generation;
}

}  // namespace quillrake::database
