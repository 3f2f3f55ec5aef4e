#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "database/query_conditions.h"
#include "database/scope.h"
#include "database/sql_value.h"
#include "database/sqlite.h"
#include "database/summary_lines.h"

// The stats summary: the sums the stats formula reads, kept per key the scope conditions select
// on (player, day, stake, site, game type, position), so a page's statistics cost a few thousand
// summary rows instead of a scan of every stats row in scope. It is derived data: the import and
// the rebuild keep it in the same transactions as the stats rows, the open fills it from the
// stored rows whenever it does not describe them, a lean backup stores it empty, and a query
// reads it only for a scope it answers exactly.
//
// Three tables:
//   stats_summary          one row per key: the summarised player's name, or the integer 0 for
//                          every player's rows together; the span (0 a day, 1 a month, 2 all
//                          time); the day (the first ten characters of `played_at`; for a month
//                          its "YYYY-MM", for all time 0); for a day the month its rows also
//                          count in (0 when its text is not a day of a month); the stakes label,
//                          site, game type and position as stored, the integer 0 where the rows
//                          hold null (the stats rows keep these as text, so no stored value is
//                          an integer); then the ten extra sums, the row count and the sum of
//                          each counting column the formula reads, in the formula's order, and
//                          the rake. A day compares with the period's bounds as the start time
//                          does, since those are ten-character dates; a scope without a period
//                          reads the all-time rows, one with a period the rows of its whole
//                          months and of its other days.
//   stats_summary_hands    one row per summarised player, day, stake, site and game type:
//                          the running-line points of those stats rows that have a start time
//                          (text), packed in start-time order, with the first and the last of
//                          those start times (summary_lines.h).
//   stats_summary_players  the summarised players. Every player's rows are in the totals (player
//                          0), which with a summarised hero also give the pool (the totals less
//                          the hero); rows per player are kept for these alone. An opponent's
//                          few rows are read fast enough from the stats rows themselves, and
//                          keeping every opponent apart would copy most of the table.
// The derived-state key "stats_summary" holds what the summary describes: the highest stats row
// id and the rebuild generation when it was last brought up to date. When they differ from the
// file's (rows written by a program that does not keep the summary), every query goes down the
// plain path until the next open fills the summary again.
namespace quillrake::database {

/// (done, total) as the summary is filled: stats row ids gone through, of the highest.
using SummaryProgress = std::function<void(long long done, long long total)>;

/// Fills the summary afresh from every stored stats row, for the players summarised so far and
/// `player` when given, then commits. The open does this whenever the summary does not describe
/// the stored rows; a tool that writes stats rows itself calls it afterwards.
void refill_stats_summary(Connection& conn, const std::optional<std::string>& player = std::nullopt,
                          const SummaryProgress& progress = {});

/// Rows of the summary's totals table.
long long stats_summary_rows(Connection& conn);

/// The named sum among the summary's sums (an EXTRA_SUMS name, "row_count", a formula column or
/// "rake_sum").
double summary_value(const std::vector<double>& sums, std::string_view column);

namespace detail {

/// The summary's tables, emptied by a lean backup.
inline constexpr std::array<std::string_view, 3> SUMMARY_TABLES = {
    "stats_summary", "stats_summary_hands", "stats_summary_players"};

/// Creates the summary's tables when missing (or anew when their columns are not the formula's),
/// fills the summary when it does not describe the stored rows, and adds `player`'s rows when
/// that player is not summarised yet; commits what it changed. Run by the open, outside any
/// transaction.
void prepare_stats_summary(Connection& conn, const std::optional<std::string>& player,
                           const SummaryProgress& progress);

/// True when the summary describes every stored stats row.
bool stats_summary_current(Connection& conn);
/// Empties the summary (its players stay) within the caller's transaction, for a rebuild that
/// has just deleted every stats row: then it describes them again.
void clear_stats_summary(Connection& conn);
/// Records that the summary describes the stored rows as they are now (after the rebuild
/// generation moved), within the caller's transaction.
void restamp_stats_summary(Connection& conn);

class PopulationWriter;

/// Keeps the summary up to date with the stats rows a writer stores, within the writer's
/// transactions (the population summary of summary_population.h with them). A summary that did not
/// describe the stored rows when the writer was made is left alone (the next open fills it). A
/// player not yet summarised joins the summary with the first batch, stored rows and all.
class SummaryWriter {
 public:
  SummaryWriter(Connection& conn, const std::optional<std::string>& player);

  /// Before the stats rows of `hand_ids` are written: takes out what rows of those hands already
  /// hold, since the new rows replace them. `rows` are those stats rows, in STATS_COLS order.
  /// When the hands had none, the sums of `rows` are worked out from them (as the file stores
  /// their values) on another thread while the batch is written: `rows` must stay as they are
  /// until finish_batch or drop_batch.
  void before_rows(const std::vector<std::string>& hand_ids,
                   const std::vector<const SqlRow*>& rows);
  /// After the stats rows: adds the running-line points of the hands before_rows was given.
  void after_rows();
  /// Before the batch commits: adds those hands' sums and records that the summary describes the
  /// stored rows.
  void finish_batch();
  /// The batch failed: waits for the work on its rows and forgets it.
  void drop_batch() noexcept;

  SummaryWriter(const SummaryWriter&) = delete;
  SummaryWriter& operator=(const SummaryWriter&) = delete;
  ~SummaryWriter();

  bool active() const { return active_; }

  class HeldRows;
  struct Pending;

 private:
  Connection& conn_;
  bool active_ = false;
  std::optional<std::string> pending_player_;
  std::shared_ptr<const HeldRows> held_;
  std::unique_ptr<Pending> pending_;
  std::unique_ptr<PopulationWriter> population_;
  // The batch's hand ids as bound (none when it has no hands), and who is summarised.
  std::vector<SqlValue> ids_;
  std::unordered_set<std::string> players_;
};

// ---- reading ----

/// The summary's rows that hold one scope: whose rows they are, the period (both days or none)
/// and the other conditions over the table `u` (stake, site, game type, position).
struct SummaryQuery {
  enum class Rows {
    player,  ///< `player`'s own rows
    all,     ///< every player's rows together
    pool,    ///< every player's rows less `player`'s
  };
  Rows rows = Rows::all;
  std::string player;
  std::optional<base::Date> d_from, d_to;
  Conditions where;                     ///< all but the position
  std::optional<std::string> position;  ///< the position label, when one is asked
};

/// How `scope` is read from the summary, or none when the summary cannot answer it exactly: a
/// group of players, a player (or a pool's left-out player) who is not summarised, a period whose
/// bounds are not ten-character dates, or a summary that does not describe the stored rows. One
/// statement. Counts the answers it gives (summary_answers).
std::optional<SummaryQuery> summary_query(Connection& conn, const Scope& scope);

/// The sums of the query's rows in the formula's layout (the ten extra sums, the row count, then
/// formula_columns()), followed by the rake.
std::vector<double> summary_sums(Connection& conn, const SummaryQuery& query);
/// The same per position bucket ("BTN/SB" counted as "SB", rows without a position in none).
std::map<std::string, std::vector<double>> summary_position_sums(Connection& conn,
                                                                 const SummaryQuery& query);

/// The summary's sums statement prepared once for many periods of one query (a trend's slices).
class SummarySlices {
 public:
  SummarySlices(Connection& conn, const SummaryQuery& query);
  SummarySlices(const SummarySlices&) = delete;
  SummarySlices& operator=(const SummarySlices&) = delete;
  ~SummarySlices();
  /// The sums of the query's rows in `slice`: the query's scope with another period within the
  /// query's own.
  std::vector<double> run(const Scope& slice);

 private:
  struct Part;
  std::vector<Part> parts_;
};

/// The running-line points of the player's cash rows in `scope`'s period, stake and site, in
/// start-time order (ties in the order the rows were stored); none when the scope is not one
/// summarised player's, or the kept points do not read. Without a period the few rows whose
/// start time is not text are read from the stats rows beside the kept points.
std::optional<std::vector<LinePoint>> summary_line_points(Connection& conn, const Scope& scope);

/// One calendar day at one stakes label of a player's rows, as the summary holds them.
struct SummarySession {
  std::string day;  ///< the first ten characters of the start times
  std::optional<std::string> stakes_label;
  /// The sums of the group's rows in summary_sums' layout.
  std::vector<double> sums;
  /// The group's earliest and latest start time.
  std::string first_at, last_at;
};

/// The player's rows of `scope` (one player's, with a period; its position is not used) grouped
/// by day and stakes label, newest day first and then stakes label descending (none last), read
/// from the summary's day rows and the kept start times; none when the summary cannot answer the
/// scope (as summary_query) or has no period. Counts the answer it gives.
std::optional<std::vector<SummarySession>> summary_sessions(Connection& conn, const Scope& scope);

/// While one lives, every query on this thread takes the plain path (a benchmark's and a test's
/// comparison).
class PlainStatsOnly {
 public:
  PlainStatsOnly();
  PlainStatsOnly(const PlainStatsOnly&) = delete;
  PlainStatsOnly& operator=(const PlainStatsOnly&) = delete;
  ~PlainStatsOnly();

 private:
  bool was_;
};

/// Queries this thread has answered from the summary so far.
long long summary_answers();
/// Batches whose new rows this thread's writers summed from the stored rows, not from the rows
/// as written, so far.
long long summary_read_backs();

}  // namespace detail
}  // namespace quillrake::database
