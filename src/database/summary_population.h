#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/analysis/population_rows.h"
#include "database/formula_sums.h"
#include "database/scope.h"
#include "database/sql_value.h"
#include "database/sqlite.h"

// The population part of the stats summary: the twelve counters of the Population page for every
// player, kept as running totals so that any period costs two look-ups per player, stake, site
// and game type, however long it is and however often the player played.
//
// Two tables:
//   population_series   one row per player, stakes label, site and game type met in the stats
//                       rows (the integer 0 where the rows hold null), numbered `series`.
//   population_summary  per series and month (a day's first seven characters, the day being
//                       the first ten of `played_at`; the integer 0 for start times that are not
//                       text, which sorts before every month): the sums of the series' rows
//                       before the month, then each day of the month with the sums of its own
//                       rows, packed in one blob. The totals before a day are those of the last
//                       row whose month is not after the day's, with that row's days before it;
//                       the rows of a period are the totals before the day after its last day
//                       less the totals before its first day. Rows without a text start time are
//                       in both and cancel out, as no period holds them.
// The derived-state key "population_summary" records which stats rows the tables describe, in
// the stats summary's form; it is kept apart from the stats summary's own, so that either can be
// filled without the other. A summary that does not describe the stored rows is not read.
namespace quillrake::database::detail {

/// The population summary's tables, emptied by a lean backup.
inline constexpr std::array<std::string_view, 2> POPULATION_TABLES = {"population_series",
                                                                      "population_summary"};
inline constexpr std::string_view POPULATION_STAMP_KEY = "population_summary";

/// The counters of a PopulationRow in order, as the expressions over the stats rows `s` that sum
/// to them: the row count, ten counting columns (the last one derived), the profit.
inline constexpr std::array<std::string_view, 12> POPULATION_SUMS = {
    "1",
    "s.vpip_pfr_opp",
    "s.vpip",
    "s.pfr",
    "s.three_bet_opp",
    "s.three_bet",
    "s.faced_3bet_opp",
    "s.folded_to_3bet",
    "s.reached_showdown",
    "s.saw_flop",
    "CASE WHEN s.saw_flop = 1 AND s.won_hand = 1 THEN 1 ELSE 0 END",
    "s.profit"};

/// The row of `name` from the twelve sums in POPULATION_SUMS order, as SUM gives them (whole
/// counts as exact doubles).
core::analysis::PopulationRow population_row(std::string name, const double* sums);

/// Creates the tables when missing (or anew when their columns are not these), and fills them
/// in a transaction of their own when they do not describe the stored rows. A summary that cannot
/// be made is logged and left out (every population query reads the stats rows). Run by the
/// open, outside any transaction.
void prepare_population_summary(Connection& conn,
                                const std::function<void(long long, long long)>& progress);

/// True when the tables describe every stored stats row.
bool population_summary_current(Connection& conn);

/// Fills the tables afresh from every stored stats row and records it, within the caller's
/// transaction. Throws Unsummarisable for rows it cannot keep.
void fill_population_summary(Connection& conn);

/// Empties the tables within the caller's transaction, for a rebuild that has just deleted every
/// stats row: then they describe those rows again.
void clear_population_summary(Connection& conn);

/// Records that the tables describe the stored rows as they are now when they described them as
/// `stats_stamp` (the stats summary's record before the rebuild generation moved).
void restamp_population_summary(Connection& conn, const std::string& stats_stamp);

/// Keeps the population summary beside a writer's stats rows, within the writer's transactions.
/// A summary that did not describe the stored rows when the writer was made is left alone.
class PopulationWriter {
 public:
  explicit PopulationWriter(Connection& conn);

  bool active() const { return active_; }
  /// Before the rows of the batch (`batch` binds OF_BATCH) are written: takes out what stored
  /// rows of its hands hold, when `stored` says they hold some.
  void before_rows(const std::vector<SqlValue>& batch, bool stored);
  /// Before the batch commits: adds the batch's rows as stored and records it.
  void finish_batch(const std::vector<SqlValue>& batch);

 private:
  void give_up(const std::exception& e);

  Connection& conn_;
  bool active_ = false;
};

/// Player name -> summed counters of `scope` (a pool's, everyone's or one player's rows: period,
/// stake, site and game type) read from the population summary, or none when it cannot answer
/// the scope exactly (a group, a period whose bounds are not ten-character dates, a summary that
/// does not describe the stored rows, or a thread that reads the stats rows alone). Anonymous
/// seat names are not left out here. Not counted in summary_answers (its query counts).
std::optional<std::map<std::string, core::analysis::PopulationRow>> summary_population_rows(
    Connection& conn, const Scope& scope);

}  // namespace quillrake::database::detail
