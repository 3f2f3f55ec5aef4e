#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "database/sqlite.h"

// Aggregates that take many columns per call and sum each exactly as SQL's SUM does (an exact
// integer sum until the first non-integer value, beside a running double that is the result from
// then on, and the same error on an integer overflow). A SUM per column costs a virtual-machine
// step, a function call and, for the formula's extra sums, the expression's steps per column and
// row: most of a formula statement's time. Each call gives a blob of one double per sum, 0.0 for a
// sum that met no value (read as zero, like a null SUM).
//
// The per-position variants take the position first and keep one set of sums per bucket, in one
// pass in scan order: grouping in SQL made the engine sort every row of the scope, all its summed
// columns with it, before summing. A null position is in no bucket and "BTN/SB" counts as "SB".
// Their blob holds per bucket the label's length (four bytes), the label, then the bucket's sums.
// The "total" variants also give, under TOTAL_BUCKET, the sums of every row they were given (a
// null position included), merged from the buckets once at the end: a player's whole line and
// its positions from one pass, exactly as the plain calls sum the same rows.
namespace quillrake::database::detail {

/// `quillrake_multi_sum(c1, ..., cn)`: the sum of each argument.
inline constexpr std::string_view MULTI_SUM = "quillrake_multi_sum";
/// `quillrake_formula_extras(EXTRA_ARGS...)`: the ten EXTRA_SUMS, then the row count.
inline constexpr std::string_view FORMULA_EXTRAS = "quillrake_formula_extras";
/// The same two with a position first, one set of sums per position bucket.
inline constexpr std::string_view BUCKET_MULTI_SUM = "quillrake_bucket_multi_sum";
inline constexpr std::string_view BUCKET_FORMULA_EXTRAS = "quillrake_bucket_formula_extras";
/// The per-position calls with the extra bucket of every row.
inline constexpr std::string_view BUCKET_TOTAL_MULTI_SUM = "quillrake_bucket_total_multi_sum";
inline constexpr std::string_view BUCKET_TOTAL_FORMULA_EXTRAS =
    "quillrake_bucket_total_formula_extras";
/// The label of the bucket of every row: no stored position is this text (it starts with a NUL).
inline constexpr std::string_view TOTAL_BUCKET{"\0all", 4};
/// Summed arguments per call: below the engine's default limit of 127 on function arguments.
inline constexpr std::size_t MULTI_SUM_ARGS = 100;

/// The ten sums the stats formula needs beyond the counting columns, each the sum of a per-row
/// expression:
///   won_showdown  1 where reached_showdown = 1 AND won_hand = 1, else 0
///   won_saw_flop  1 where saw_flop = 1 AND won_hand = 1, else 0
///   bb_sum        profit / big_blind where big_blind > 0 and profit is not null
///   bb_hands      1 where big_blind > 0 and profit is not null, else 0
///   ev_bb_sum     COALESCE(ev, profit) / big_blind where big_blind > 0 and profit is not null
///   profit_sum    profit
///   cbet_ip_opp, cbet_ip, cbet_oop_opp, cbet_oop
///                 flop_cbet_opp and flop_cbet where flop_is_ip = 1, and where it is 0
/// A tournament row has a big blind but no profit: counted in bb_hands it would dilute the rate
/// of a scope without a game type, and a tournament-only scope would show 0 instead of nothing.
inline constexpr std::array<std::string_view, 10> EXTRA_SUMS = {
    "won_showdown", "won_saw_flop", "bb_sum",  "bb_hands",     "ev_bb_sum",
    "profit_sum",   "cbet_ip_opp",  "cbet_ip", "cbet_oop_opp", "cbet_oop"};
/// The stats-row columns the extras call takes, in argument order.
inline constexpr std::array<std::string_view, 9> EXTRA_ARGS = {
    "reached_showdown", "won_hand",      "saw_flop", "big_blind", "profit", "ev",
    "flop_is_ip",       "flop_cbet_opp", "flop_cbet"};
/// Values of one extras call: the ten sums, then the row count.
inline constexpr std::size_t EXTRAS_OUT = EXTRA_SUMS.size() + 1;

/// A number or null as a stats column keeps it, once the column's type has applied.
struct StoredNumber {
  int type = SQLITE_NULL;  ///< SQLITE_NULL, SQLITE_INTEGER or SQLITE_FLOAT
  std::int64_t whole = 0;
  double real = 0;
};

/// One sum as SUM makes it, but exact: the integer sum while every value is an integer (with
/// SUM's error on an overflow); once a value is not, a count of every value so far in units of
/// 2^-128, so that sums of parts add up to exactly the sum of the whole (no rounding happens on
/// the way; the result is the count's nearest double). A value the count cannot hold (infinite,
/// not a number, or from 2^126 up) leaves the plain running double as the result. Zero-filled is
/// the empty sum.
struct ColumnSum {
  std::int64_t exact;
  std::uint64_t count[4];  ///< two's complement, low word first; valid once `inexact`
  double running;
  bool inexact;
  bool overflow;  ///< the integer sum left the 64-bit range (SUM fails there)
  bool beyond;    ///< a value the count cannot hold came: `running` is the result

  void add_int(std::int64_t v);
  void add_real(double v);
  /// One stored value as SUM takes it: numeric text as its number, other text and blobs as a
  /// real.
  void add(sqlite3_value* v);
  void add(const StoredNumber& v);
  /// Another sum, as merging its kept form would add it.
  void merge(const ColumnSum& part);
  /// A kept count (the blob form), added.
  void merge_count(const std::array<std::uint64_t, 4>& part);
  /// The three forms a sum is kept in, added or taken out again: the integer sum while exact,
  /// the count, and the running real of a sum that was beyond the count.
  void merge_whole(std::int64_t whole, bool negate);
  void merge_count(const std::array<std::uint64_t, 4>& part, bool negate);
  void merge_beyond(double part, bool negate);
  double result() const;
};

/// Adds one stats row to sums in the formula's layout (the ten EXTRA_SUMS, the row count, then
/// one sum per further column), exactly as the aggregates add it: `extra_args` holds the row's
/// EXTRA_ARGS values, `columns` one value per sum after the row count.
void add_formula_row(std::span<ColumnSum> sums, sqlite3_value** extra_args,
                     sqlite3_value** columns);

/// The ten EXTRA_SUMS and the row count of one stats row whose EXTRA_ARGS values are numbers or
/// nulls, added as add_formula_row adds them.
void add_formula_extras(std::span<ColumnSum, EXTRAS_OUT> sums, const StoredNumber* extra_args);

/// Appends the results of `sums` as the calls give them, a double each; false after reporting an
/// integer overflow on `ctx`.
bool append_results(sqlite3_context* ctx, std::span<const ColumnSum> sums, std::string& out);
/// Appends a bucket's label as the per-position calls give it, before the bucket's sums.
void append_bucket_label(std::string& out, std::string_view label);

/// Prepares `sql` on `conn`, first registering the aggregates on a connection that has not met
/// them yet.
Statement prepare_with_sums(Connection& conn, const std::string& sql);

/// Copies `out.size()` sums from the plain call in column `col`; a null (no row) leaves `out`.
void read_sums(const Statement& st, int col, std::span<double> out);

/// Adds the buckets of the per-position call in column `col`, `width` sums each, at `offset` in
/// each label's row of `row_size` values.
void read_bucket_sums(const Statement& st, int col, std::size_t width, std::size_t offset,
                      std::size_t row_size, std::map<std::string, std::vector<double>>& rows);

}  // namespace quillrake::database::detail
