#include "database/formula_sums.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

namespace quillrake::database::detail {

namespace {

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

}  // namespace

// Registering again while statements run would fail, so only on that error.
Statement prepare_with_sums(Connection& conn, const std::string& sql) {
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

namespace {

std::span<const std::byte> blob_at(const Statement& st, int col) {
  const auto* data = static_cast<const std::byte*>(sqlite3_column_blob(st.raw(), col));
  return {data, static_cast<std::size_t>(sqlite3_column_bytes(st.raw(), col))};
}

[[noreturn]] void bad_blob() { throw std::logic_error("a formula sum of the wrong size"); }

}  // namespace

void read_sums(const Statement& st, int col, std::span<double> out) {
  if (st.is_null(col)) return;
  const auto blob = blob_at(st, col);
  if (blob.size() != out.size_bytes()) bad_blob();
  std::memcpy(out.data(), blob.data(), blob.size());
}

void read_bucket_sums(const Statement& st, int col, std::size_t width, std::size_t offset,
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

}  // namespace quillrake::database::detail
