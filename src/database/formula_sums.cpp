#include "database/formula_sums.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

namespace quillrake::database::detail {

namespace {

// What a call sums: stats-row columns or the extras of stats rows.
enum class Kind { columns, extras };

// Zero-filled when it is made: by the engine for the plain calls, by Buckets for a bucket.
struct MultiSum {
  int count;
  ColumnSum columns[MULTI_SUM_ARGS];
};

// Adds one row's columns.
void add_columns(ColumnSum* c, int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i) c[i].add(argv[i]);
}
void add_columns(MultiSum& sums, int argc, sqlite3_value** argv) {
  sums.count = argc;
  add_columns(sums.columns, argc, argv);
}

// A stored value read alike whether the engine hands it over or the writer's row holds it.
int type_of(sqlite3_value* v) { return sqlite3_value_type(v); }
int numeric_type_of(sqlite3_value* v) { return sqlite3_value_numeric_type(v); }
std::int64_t int_of(sqlite3_value* v) { return sqlite3_value_int64(v); }
double real_of(sqlite3_value* v) { return sqlite3_value_double(v); }
int type_of(const StoredNumber& v) { return v.type; }
int numeric_type_of(const StoredNumber& v) { return v.type; }
std::int64_t int_of(const StoredNumber& v) { return v.whole; }
double real_of(const StoredNumber& v) {
  return v.type == SQLITE_INTEGER ? static_cast<double>(v.whole) : v.real;
}

// `v = n` against an INTEGER column: true only for that number.
template <typename V>
bool equals(const V& v, int n) {
  switch (type_of(v)) {
    case SQLITE_INTEGER:
      return int_of(v) == n;
    case SQLITE_FLOAT:
      return real_of(v) == n;
    default:
      return false;
  }
}

// `v > 0`: text and blobs sort above every number.
template <typename V>
bool positive(const V& v) {
  switch (type_of(v)) {
    case SQLITE_NULL:
      return false;
    case SQLITE_INTEGER:
      return int_of(v) > 0;
    case SQLITE_FLOAT:
      return real_of(v) > 0;
    default:
      return true;
  }
}

// Adds `amount / big_blind` as the engine divides: integers divide as integers, anything else
// as reals, text that is no number counts as 0, and a zero divisor or a NaN gives null.
template <typename V>
void add_per_big_blind(ColumnSum& sum, const V& amount, const V& big_blind) {
  const int a_type = numeric_type_of(amount);
  if (a_type == SQLITE_NULL) return;
  const int b_type = numeric_type_of(big_blind);
  const auto number = [](const V& v, int type) {
    return type == SQLITE_INTEGER || type == SQLITE_FLOAT ? real_of(v) : 0.0;
  };
  if (a_type == SQLITE_INTEGER && b_type == SQLITE_INTEGER) {
    const std::int64_t divisor = int_of(big_blind);
    if (divisor != 0) sum.add_int(int_of(amount) / divisor);
    return;
  }
  const double divisor = number(big_blind, b_type);
  if (divisor == 0) return;
  const double q = number(amount, a_type) / divisor;
  if (!std::isnan(q)) sum.add_real(q);
}

// Adds one row's extra sums (argv in EXTRA_ARGS order) and counts the row.
template <typename V>
void add_extras(ColumnSum* c, const V* argv) {
  enum Arg { SHOWDOWN, WON, SAW_FLOP, BIG_BLIND, PROFIT, EV, IS_IP, CBET_OPP, CBET };
  const bool won = equals(argv[WON], 1);
  c[0].add_int(won && equals(argv[SHOWDOWN], 1) ? 1 : 0);
  c[1].add_int(won && equals(argv[SAW_FLOP], 1) ? 1 : 0);
  const bool counted = positive(argv[BIG_BLIND]) && type_of(argv[PROFIT]) != SQLITE_NULL;
  if (counted) add_per_big_blind(c[2], argv[PROFIT], argv[BIG_BLIND]);
  c[3].add_int(counted ? 1 : 0);
  if (counted) {
    const V& ev = type_of(argv[EV]) == SQLITE_NULL ? argv[PROFIT] : argv[EV];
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
void add_extras(MultiSum& sums, sqlite3_value** argv) {
  sums.count = static_cast<int>(EXTRAS_OUT);
  add_extras<sqlite3_value*>(sums.columns, argv);
}

// The argument checks shared by the calls; false after reporting the error.
bool arguments_fit(sqlite3_context* ctx, int columns, Kind kind) {
  const int most = static_cast<int>(MULTI_SUM_ARGS);
  if (kind == Kind::extras ? columns == static_cast<int>(EXTRA_ARGS.size()) : columns <= most)
    return true;
  sqlite3_result_error(ctx, "wrong number of arguments to a formula sum", -1);
  return false;
}

// Adds one row to `sums` as the call's kind does.
template <Kind K>
void add_row(MultiSum& sums, int argc, sqlite3_value** argv) {
  if constexpr (K == Kind::extras)
    add_extras(sums, argv);
  else
    add_columns(sums, argc, argv);
}

template <Kind K>
void plain_step(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (!arguments_fit(ctx, argc, K)) return;
  auto* sums = static_cast<MultiSum*>(sqlite3_aggregate_context(ctx, sizeof(MultiSum)));
  if (!sums) return sqlite3_result_error_nomem(ctx);
  add_row<K>(*sums, argc, argv);
}

// The sums a call gives.
std::span<const ColumnSum> results_of(const MultiSum& sums) {
  return {sums.columns, static_cast<std::size_t>(sums.count)};
}

void plain_final(sqlite3_context* ctx) {
  const auto* sums = static_cast<const MultiSum*>(sqlite3_aggregate_context(ctx, 0));
  if (!sums) return;  // no row: null
  std::string out;
  if (append_results(ctx, results_of(*sums), out))
    sqlite3_result_blob64(ctx, out.data(), out.size(), SQLITE_TRANSIENT);
}

// One set of sums per position label; few labels, so a list with the last one found first.
struct Buckets {
  std::vector<std::pair<std::string, std::unique_ptr<MultiSum>>> sums;
  std::size_t last = 0;
  // The rows without a position, kept only by the total variants.
  std::unique_ptr<MultiSum> unplaced;

  MultiSum& of(std::string_view label) {
    if (last < sums.size() && sums[last].first == label) return *sums[last].second;
    for (last = 0; last < sums.size(); ++last)
      if (sums[last].first == label) return *sums[last].second;
    sums.emplace_back(std::string(label), std::make_unique<MultiSum>());
    return *sums.back().second;
  }
};

template <Kind K, bool Total>
void bucket_step(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (argc < 1 || !arguments_fit(ctx, argc - 1, K)) return;
  const bool placed = sqlite3_value_type(argv[0]) != SQLITE_NULL;
  if (!Total && !placed) return;  // no position: no bucket
  auto** slot = static_cast<Buckets**>(sqlite3_aggregate_context(ctx, sizeof(Buckets*)));
  if (!slot) return sqlite3_result_error_nomem(ctx);
  try {
    if (!*slot) *slot = new Buckets;
    if (!placed) {
      Buckets& buckets = **slot;
      if (!buckets.unplaced) buckets.unplaced = std::make_unique<MultiSum>();
      return add_row<K>(*buckets.unplaced, argc - 1, argv + 1);
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    std::string_view label(text ? text : "",
                           static_cast<std::size_t>(sqlite3_value_bytes(argv[0])));
    if (label == "BTN/SB") label = "SB";  // the heads-up button is the small blind
    add_row<K>((*slot)->of(label), argc - 1, argv + 1);
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(ctx);
  }
}

// Every row's sums: the buckets' and the unplaced rows', merged.
std::unique_ptr<MultiSum> total_of(const Buckets& buckets) {
  auto total = std::make_unique<MultiSum>();
  const auto add = [&total](const MultiSum& part) {
    total->count = part.count;
    for (int i = 0; i < part.count; ++i) total->columns[i].merge(part.columns[i]);
  };
  for (const auto& [label, sums] : buckets.sums) add(*sums);
  if (buckets.unplaced) add(*buckets.unplaced);
  return total;
}

// Always called once after the steps, also when a statement stops early: frees the buckets.
template <bool Total>
void bucket_final(sqlite3_context* ctx) {
  auto** slot = static_cast<Buckets**>(sqlite3_aggregate_context(ctx, 0));
  if (!slot || !*slot) return;  // no row: null
  const std::unique_ptr<Buckets> buckets(std::exchange(*slot, nullptr));
  try {
    std::string out;
    for (const auto& [label, sums] : buckets->sums) {
      append_bucket_label(out, label);
      if (!append_results(ctx, results_of(*sums), out)) return;
    }
    if constexpr (Total) {
      append_bucket_label(out, TOTAL_BUCKET);
      if (!append_results(ctx, results_of(*total_of(*buckets)), out)) return;
    }
    sqlite3_result_blob64(ctx, out.data(), out.size(), SQLITE_TRANSIENT);
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(ctx);
  }
}

}  // namespace

namespace {

// ---- the count: a 256-bit two's-complement integer of 2^-128 units, low word first ----

using Count = std::array<std::uint64_t, 4>;
constexpr int COUNT_UNIT_BITS = 128;

// a += b; false when the sum left the range (both of one sign, the result of the other).
bool add_count(std::uint64_t* a, const Count& b) {
  const bool a_negative = (a[3] >> 63) != 0;
  const bool b_negative = (b[3] >> 63) != 0;
  unsigned carry = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const std::uint64_t x = a[i];
    const std::uint64_t y = b[i];
    const std::uint64_t sum = x + y + carry;
    carry = (sum < x || (carry && sum == x)) ? 1 : 0;
    a[i] = sum;
  }
  const bool negative = (a[3] >> 63) != 0;
  return a_negative != b_negative || negative == a_negative;
}

Count negated(Count c) {
  unsigned carry = 1;
  for (std::uint64_t& w : c) {
    w = ~w + carry;
    carry = (carry && w == 0) ? 1 : 0;
  }
  return c;
}

Count count_of_int(std::int64_t v) {
  const std::uint64_t high = v < 0 ? ~std::uint64_t{0} : 0;
  return {0, 0, static_cast<std::uint64_t>(v), high};
}

// A finite value below 2^126 in magnitude, its bits below 2^-128 left out (towards zero, the
// same for every grouping).
Count count_of_real(double v) {
  Count c{};
  if (v == 0.0) return c;
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(v), &exponent);  // in [0.5, 1)
  const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  const int low = exponent - 53 + COUNT_UNIT_BITS;  // the bit the mantissa's lowest lands on
  if (low >= 0) {
    const int word = low / 64;
    const int bit = low % 64;
    c[static_cast<std::size_t>(word)] = mantissa << bit;
    if (bit != 0 && word + 1 < 4) c[static_cast<std::size_t>(word + 1)] = mantissa >> (64 - bit);
  } else if (low > -64) {
    c[0] = mantissa >> -low;
  }
  return v < 0 ? negated(c) : c;
}

// The double nearest the count, ties to even.
double count_to_double(const Count& c) {
  const bool negative = (c[3] >> 63) != 0;
  const Count m = negative ? negated(c) : c;
  int top = -1;
  for (int w = 3; w >= 0 && top < 0; --w)
    if (m[static_cast<std::size_t>(w)] != 0)
      top = w * 64 + 63 - __builtin_clzll(m[static_cast<std::size_t>(w)]);
  if (top < 0) return 0.0;
  // The 64 bits from the top down, and whether any bit below them is set: a set lowest bit then
  // stands for them, so the conversion rounds as the whole value would.
  const int low = std::max(0, top - 63);
  const auto bit_at = [&m](int i) {
    return (m[static_cast<std::size_t>(i / 64)] >> (i % 64)) & 1U;
  };
  std::uint64_t window = 0;
  for (int i = top; i >= low; --i) window = (window << 1) | bit_at(i);
  bool sticky = false;
  for (int i = 0; i < low && !sticky; ++i) sticky = bit_at(i) != 0;
  if (sticky) window |= 1;
  const double magnitude = std::ldexp(static_cast<double>(window), low - COUNT_UNIT_BITS);
  return negative ? -magnitude : magnitude;
}

constexpr double COUNT_LIMIT = 0x1p126;

}  // namespace

void ColumnSum::add_int(std::int64_t v) {
  running += static_cast<double>(v);
  if (!inexact) {
    if (__builtin_add_overflow(exact, v, &exact)) inexact = overflow = beyond = true;
    return;
  }
  if (!beyond && !add_count(count, count_of_int(v))) beyond = true;
}

void ColumnSum::add_real(double v) {
  running += v;
  if (!inexact) {
    const Count whole = count_of_int(exact);
    std::copy(whole.begin(), whole.end(), count);
    inexact = true;
  }
  if (beyond) return;
  if (!std::isfinite(v) || std::fabs(v) >= COUNT_LIMIT || !add_count(count, count_of_real(v)))
    beyond = true;
}

void ColumnSum::add(sqlite3_value* v) {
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

void ColumnSum::add(const StoredNumber& v) {
  if (v.type == SQLITE_INTEGER) return add_int(v.whole);
  if (v.type == SQLITE_FLOAT) add_real(v.real);
}

void ColumnSum::merge_whole(std::int64_t whole, bool negate) {
  if (negate && whole == std::numeric_limits<std::int64_t>::min()) {
    inexact = overflow = beyond = true;
    return;
  }
  add_int(negate ? -whole : whole);
}

void ColumnSum::merge_count(const std::array<std::uint64_t, 4>& part, bool negate) {
  merge_count(negate ? negated(part) : part);
}

void ColumnSum::merge_beyond(double part, bool negate) {
  // A part that was beyond the count already.
  running += negate ? -part : part;
  inexact = beyond = true;
}

void ColumnSum::merge(const ColumnSum& part) {
  if (!part.inexact) return add_int(part.exact);
  if (part.beyond) {
    running += part.running;
    inexact = beyond = true;
    overflow = overflow || part.overflow;
    return;
  }
  Count c;
  std::copy(part.count, part.count + 4, c.begin());
  merge_count(c);
}

void ColumnSum::merge_count(const std::array<std::uint64_t, 4>& part) {
  running += count_to_double(part);
  if (!inexact) {
    const Count whole = count_of_int(exact);
    std::copy(whole.begin(), whole.end(), count);
    inexact = true;
  }
  if (!beyond && !add_count(count, part)) beyond = true;
}

double ColumnSum::result() const {
  if (!inexact) return static_cast<double>(exact);
  if (beyond) return running;
  Count c;
  std::copy(count, count + 4, c.begin());
  return count_to_double(c);
}

bool append_results(sqlite3_context* ctx, std::span<const ColumnSum> sums, std::string& out) {
  for (const ColumnSum& c : sums) {
    if (c.overflow) {
      sqlite3_result_error(ctx, "integer overflow", -1);
      return false;
    }
    const double v = c.result();
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
  }
  return true;
}

void append_bucket_label(std::string& out, std::string_view label) {
  const auto size = static_cast<std::uint32_t>(label.size());
  out.append(reinterpret_cast<const char*>(&size), sizeof size);
  out += label;
}

void add_formula_row(std::span<ColumnSum> sums, sqlite3_value** extra_args,
                     sqlite3_value** columns) {
  if (sums.size() < EXTRAS_OUT) throw std::logic_error("too few sums for a formula row");
  add_extras<sqlite3_value*>(sums.data(), extra_args);
  add_columns(sums.data() + EXTRAS_OUT, static_cast<int>(sums.size() - EXTRAS_OUT), columns);
}

void add_formula_extras(std::span<ColumnSum, EXTRAS_OUT> sums, const StoredNumber* extra_args) {
  add_extras(sums.data(), extra_args);
}

namespace {

constexpr int SUM_FLAGS = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
const std::array<SqlFunction, 6> SUM_FUNCTIONS = {{
    {MULTI_SUM, -1, SUM_FLAGS, nullptr, plain_step<Kind::columns>, plain_final},
    {FORMULA_EXTRAS, -1, SUM_FLAGS, nullptr, plain_step<Kind::extras>, plain_final},
    {BUCKET_MULTI_SUM, -1, SUM_FLAGS, nullptr, bucket_step<Kind::columns, false>,
     bucket_final<false>},
    {BUCKET_FORMULA_EXTRAS, -1, SUM_FLAGS, nullptr, bucket_step<Kind::extras, false>,
     bucket_final<false>},
    {BUCKET_TOTAL_MULTI_SUM, -1, SUM_FLAGS, nullptr, bucket_step<Kind::columns, true>,
     bucket_final<true>},
    {BUCKET_TOTAL_FORMULA_EXTRAS, -1, SUM_FLAGS, nullptr, bucket_step<Kind::extras, true>,
     bucket_final<true>},
}};

}  // namespace

Statement prepare_with_sums(Connection& conn, const std::string& sql) {
  return conn.prepare_with_functions(sql, SUM_FUNCTIONS);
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
