#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "config/logging.h"
#include "database/formula_sums.h"
#include "database/scope.h"
#include "database/sqlite.h"
#include "database/summary_buckets.h"

// What the parts of the stats summary (stats_summary.h) share: the layout of its totals table,
// the stamp saying which stats rows it describes, and the names of its SQL functions. The parts
// are the schema and stamps (stats_summary.cpp), the sums of stats rows (summary_accumulator.*),
// the writer that keeps the summary beside an import (summary_writer.cpp) and the reads
// (summary_reads.cpp).
namespace quillrake::database::detail {

/// The derived-state key of the stamp.
inline constexpr std::string_view STAMP_KEY = "stats_summary";
/// A key of sums: whose rows, the span (DAY, MONTH or ALL), the day (a month's "YYYY-MM" for a
/// month, 0 for all time), the month a day's rows also count in (0 when none), then the rest.
/// The stored key is the same without the position: a row keeps its positions' sums as buckets,
/// with the count of its rows beside them.
inline constexpr std::array<std::string_view, 8> KEY_COLUMNS = {
    "player_name", "span", "day", "month", "stakes_label", "source", "session_type", "position"};
inline constexpr std::size_t STORED_KEY = KEY_COLUMNS.size() - 1;
inline constexpr std::array<std::string_view, 2> KEPT_COLUMNS = {"row_count", "buckets"};
/// The key as the summarising statement hands it over for each stats row: player, day, stake,
/// site, game type, position.
inline constexpr std::size_t ROW_KEY = 6;
enum Span : int { DAY = 0, MONTH = 1, ALL = 2 };
/// Each statement over the summary names it `u`.
inline constexpr ScopeColumns SUMMARY_COLUMNS{.prefix = "u.", .player = "", .played_at = "day"};
/// The aggregate that adds stats rows to the accumulator of the running statement, and how many
/// summed values one call takes (below the engine's limit of 127 arguments).
inline constexpr std::string_view SUMMARISE = "quillrake_summarise";
inline constexpr std::size_t SUMMARISE_VALUES = 100;
/// The function that adds kept buckets together, and the aggregate that reads them.
inline constexpr std::string_view BUCKETS_MERGE = "quillrake_summary_buckets_merge";
inline constexpr std::string_view BUCKETS_SUMS = "quillrake_summary_sums";
/// Every summary function may be called from the summary's own statements alone.
inline constexpr int SUMMARY_FUNCTION_FLAGS = SQLITE_UTF8 | SQLITE_DIRECTONLY;
/// The row count's place in the sums.
inline constexpr std::size_t ROW_COUNT = EXTRA_SUMS.size();
/// The stats rows of a writer's batch, its hand ids bound as one JSON list.
inline constexpr std::string_view OF_BATCH = "s.hand_id IN (SELECT value FROM json_each(?))";

const config::Logger& summary_log();

/// The summed columns of the totals table after the key, in order: the formula's layout, then
/// the rake.
const std::vector<std::string>& value_columns();
/// The stats-row columns summed as they are, after the extras: the formula's, then the rake.
const std::vector<std::string>& row_columns();

/// What the stored stats rows are now, in the stamp's form (an SQL expression).
std::string state_sql();
/// A condition that is 1 when the stamp describes the stored rows as they are now.
std::string current_sql();
/// Records that the summary describes the stored rows as they are now.
void stamp(Connection& conn);
/// Removes the record: the summary then describes no rows.
void unstamp(Connection& conn);

/// Whether queries on this thread take the plain path (a PlainStatsOnly lives).
bool plain_stats_only();
/// Counts one more query answered from the summary (summary_answers).
void count_summary_answer();

std::unordered_set<std::string> summarised_players(Connection& conn);
bool is_summarised(Connection& conn, const std::string& player);

/// Runs `work` in a write transaction of its own and commits. A summary it cannot make is left
/// out (`unstamp` runs in another transaction: not current, so every query takes the plain path)
/// and the reason is logged as "<summary> not kept (<what>): ...": the file still opens.
template <typename Work, typename Unstamp>
void in_own_transaction(Connection& conn, std::string_view summary, const char* what, Work&& work,
                        Unstamp&& unstamp) {
  try {
    Transaction tx(conn, Transaction::Mode::immediate);
    work();
    tx.commit();
  } catch (const std::exception& e) {
    summary_log().warning(std::string(summary) + " not kept (" + what + "): " + e.what());
    try {
      Transaction tx(conn, Transaction::Mode::immediate);
      unstamp();
      tx.commit();
    } catch (const std::exception&) {
      // The stamp that was there describes other rows: it cannot match them either.
    }
  }
}

/// Makes `tables` anew from `create` when `fit` is false (their record dropped by `unstamp`) and
/// commits; false, after logging "<summary> not kept (tables): ...", when that fails.
template <typename Unstamp>
bool tables_made(Connection& conn, std::string_view summary, bool fit,
                 std::span<const std::string_view> tables, const std::vector<std::string>& create,
                 Unstamp&& unstamp) {
  if (fit) return true;
  try {
    for (std::string_view t : tables) conn.exec_script("DROP TABLE IF EXISTS " + std::string(t));
    for (const std::string& sql : create) conn.exec_script(sql);
    unstamp();
    conn.commit();
    return true;
  } catch (const std::exception& e) {
    conn.rollback();
    summary_log().warning(std::string(summary) + " not kept (tables): " + e.what());
    return false;
  }
}

/// Adds the buckets of a kept blob (null: none), or takes them out (`negate`): `into(bucket)`
/// tells the sums a bucket goes to, sized on first use, or none to leave it out.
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

}  // namespace quillrake::database::detail
