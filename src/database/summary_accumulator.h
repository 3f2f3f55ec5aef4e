#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "database/formula_sums.h"
#include "database/sql_value.h"
#include "database/sqlite.h"
#include "database/stats_summary.h"
#include "database/summary_buckets.h"
#include "database/summary_key.h"
#include "database/summary_tables.h"

// The stats summary's sums of stats rows: each row added to its day's key, the days rolled up
// into months and all time, and the keys' sums packed into rows of the totals table and written.
// Rows come either from a statement over the stored rows (the quillrake_summarise aggregate) or
// from the writer's rows as the file stores them.
namespace quillrake::database::detail {

/// The sums of one key in the formula's layout. Nearly every column sums integers: those are
/// kept as a bare integer until a value that is not one (or an overflow) moves the sum to a full
/// ColumnSum, so an entry stays small and adding stays cheap. The extras, which sum money and
/// ratios, are full from the start.
class KeySums {
 public:
  explicit KeySums(std::size_t columns) : columns_(columns) {}

  /// One stats row's extras, from its EXTRA_ARGS values.
  void add_extras(sqlite3_value** extra_args);
  void add_extras(const StoredNumber* extra_args);
  /// `count` row columns from `first`.
  void add_columns(std::size_t first, int count, sqlite3_value** values);
  /// Every row column, held as numbers.
  void add_columns(const StoredNumber* values);

  /// Adds another key's sums, as adding its rows would.
  void merge(const KeySums& part);

  /// Packs every sum into the open bucket at its place (the extras, then the row columns), taken
  /// out when `negate`; gives the count of rows.
  long long pack(BucketsWriter& out, bool negate) const;

 private:
  struct Column {
    std::int64_t exact = 0;
    int full = -1;  ///< the sum's place in `fulls_` once it is not a bare integer
  };

  // False, leaving the sum as it was, when the integer would overflow.
  static bool add_exact(Column& c, std::int64_t v);
  ColumnSum sum(std::size_t i) const;
  ColumnSum& full(Column& c);

  std::array<ColumnSum, EXTRAS_OUT> extras_{};
  std::vector<Column> columns_;
  std::vector<ColumnSum> fulls_;
};

/// Sums per key of the rows handed in, added as the formula's aggregates add them: for the
/// totals (when asked) and for each summarised player among `players`.
class Accumulator {
 public:
  /// Player, day (the start time's first ten characters), stake, site, game type, position.
  using RowKey = std::array<SummaryKeyPart, ROW_KEY>;

  Accumulator(std::unordered_set<std::string> players, bool totals)
      : players_(std::move(players)), totals_(totals) {}

  /// One call of the summarising aggregate. A row's first call (`part` 0) carries the key, the
  /// extra arguments and the first row columns; each later call the key, then the next
  /// SUMMARISE_VALUES row columns.
  void add(int part, int argc, sqlite3_value** argv);

  /// A whole row held as numbers: its EXTRA_ARGS values, then one per row column.
  void add(const RowKey& key, const StoredNumber* extra_args, const StoredNumber* columns);

  /// Adds every day's sums to its month's (when it has one) and to all time's, once, after the
  /// last row: exact sums add up alike in any grouping, so this is what adding each row to all
  /// three gives.
  void roll_up();

  /// Packs every key's sums, added (sign 1) or taken out (-1), into the rows of the totals
  /// table: one row per key without its position, its positions' sums as buckets in their key
  /// bytes' order. Once, after the last row: the sums themselves are let go.
  void pack(int sign);

  /// Adds (sign 1) or takes out (-1) every key's sums in the totals table. Throws Unsummarisable
  /// for kept sums that would add up past SUM's integers or do not read.
  void write(Connection& conn, int sign);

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
  void add_to_entries(const RowKey& key, Add&& add_to);
  bool is_summarised(SummaryKeyPart player) const;
  // The day entry of this row's key, for the player's own rows or the totals.
  KeySums& entry(const RowKey& row, bool own, std::optional<std::string_view> month);
  KeySums& entry(Key key);

  std::unordered_set<std::string> players_;
  bool totals_;
  bool rolled_up_ = false;
  int packed_sign_ = 0;  ///< 0 until packed
  std::unordered_map<std::string, Entry> entries_;
  std::vector<Packed> packed_;
  std::string key_bytes_;
};

/// Adds the stored rows of `where` (over `hand_player_stats s`, with `params`) to `acc`.
void summarise_stored_rows(Connection& conn, const std::string& where,
                           const std::vector<SqlValue>& params, Accumulator& acc);

/// Adds the rows of `where` to the summary's totals table, or takes them out (`sign` -1): the
/// totals when `totals`, and the own sums of those of `players` summarised.
void change_summary_rows(Connection& conn, const std::string& where,
                         const std::vector<SqlValue>& params,
                         const std::unordered_set<std::string>& players, bool totals, int sign = 1);

/// The whole fill from every stored stats row, within the caller's transaction.
void fill_summary(Connection& conn, const SummaryProgress& progress);

/// Adds one more player's stored rows to those summarised, within the caller's transaction.
void summarise_player(Connection& conn, const std::string& player, const SummaryProgress& progress);

}  // namespace quillrake::database::detail
