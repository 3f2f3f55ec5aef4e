#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/formula_sums.h"
#include "database/scope.h"
#include "database/sqlite.h"

// The matchup summary: the preflop matchup lines counted per key the matchup queries select on,
// so the Stats page's breakdowns of a year cost a few thousand summary rows instead of a scan of
// every line in scope (the pool's alone are most of the table).
//
// Two tables:
//   matchup_summary          one row per summarised player (or the integer 0 for every player's
//                            lines together), span (0 a day, 1 a month), day (the first ten
//                            characters of `played_at`, the integer 0 for a start time that is
//                            not text; a month's "YYYY-MM"), stakes label, site, decision type,
//                            both seats and action as stored (the integer 0 where the lines hold
//                            null); then the lines, those without hole cards, those with a big
//                            blind result, and the exact sum of those results (packed, as
//                            summary_packed.h). A day row also names the month its lines count in,
//                            or 0 when its text is not a day of a month. A period reads the month
//                            rows of its whole months and the day rows of the rest; no period reads
//                            every month row and the day rows outside any month.
//   matchup_summary_players  the summarised players: the stats summary's (the hero). The pool is
//                            every player's lines less the hero's.
// The derived-state key "matchup_summary" records which lines the tables describe (the highest
// line id and the rebuild generation); a summary that does not describe the stored lines is not
// read, and the next open fills it again.
namespace quillrake::database {

/// Fills the matchup summary afresh from every stored line and commits: for a tool that writes
/// matchup lines itself.
void refill_matchup_summary(Connection& conn);

namespace detail {

/// The matchup summary's tables, emptied by a lean backup.
inline constexpr std::array<std::string_view, 2> MATCHUP_SUMMARY_TABLES = {
    "matchup_summary", "matchup_summary_players"};
inline constexpr std::string_view MATCHUP_STAMP_KEY = "matchup_summary";

/// Creates the tables when missing (or anew when their columns are not these), fills them when
/// they do not describe the stored lines, and adds the lines of stats-summarised players not yet
/// summarised here; commits. A summary that cannot be made is logged and left out. Run by the
/// open, outside any transaction, after the stats summary's preparation; `progress` hears (0, 1)
/// and (1, 1) around a fill.
void prepare_matchup_summary(Connection& conn,
                             const std::function<void(long long, long long)>& progress = {});

/// True when the tables describe every stored matchup line.
bool matchup_summary_current(Connection& conn);
/// Empties the tables (their players stay) and records that they describe the lines, within the
/// caller's transaction: for a rebuild that has just deleted every line. Nothing when the tables
/// are not there.
void clear_matchup_summary(Connection& conn);
/// Records that the tables describe the stored lines as they are now, within the caller's
/// transaction (after the rebuild generation moved).
void stamp_matchup_summary(Connection& conn);

/// Keeps the matchup summary beside a writer's matchup lines, within the writer's transactions.
/// A summary that did not describe the stored lines when the writer was made is left alone.
class MatchupWriter {
 public:
  /// `player`, when given and not summarised yet, joins the summary with its stored lines.
  MatchupWriter(Connection& conn, const std::optional<std::string>& player);
  /// Before the lines of `hand_ids` are written: takes out what those hands' stored lines hold.
  void before_lines(const std::vector<std::string>& hand_ids);
  /// After they are written: adds those hands' stored lines and records it.
  void after_lines(const std::vector<std::string>& hand_ids);

 private:
  void give_up(const std::exception& e);

  Connection& conn_;
  bool active_ = false;
};

/// One value of a matchup key as a statement gives it: a null, a text or a blob.
struct MatchupKeyValue {
  int rank = 0;  ///< 0 null, 1 text, 2 blob: the engine's order of those kinds
  std::string bytes;
  auto operator<=>(const MatchupKeyValue&) const = default;
};

/// One group of lines of the breakdown: decision type, own seat and opponent seat ("BTN/SB" read
/// as "SB"), action, with the lines, those with a big blind result, the exact sum of those
/// results in big blinds.
struct MatchupGroup {
  std::array<MatchupKeyValue, 4> key;
  long long lines = 0;
  long long bb_lines = 0;
  ColumnSum bb_sum{};
};

/// What the summary holds for a scope's lines.
struct MatchupSummaryRead {
  /// In key order (the engine's order of the four values), groups without lines left out.
  std::vector<MatchupGroup> groups;
  long long ungraded = 0;  ///< lines stored without hole cards
};

/// The lines of `scope` (one player's, the pool's or everyone's: period, stake and site) read
/// from the summary, or none when it cannot answer the scope exactly: a group of players, a player
/// (or a pool's left-out player) not summarised, a period whose bounds are not ten-character
/// dates, a summary that does not describe the stored lines, a sum beyond the exact count, or a
/// thread that reads the rows alone (PlainStatsOnly). Counts the answer (summary_answers).
std::optional<MatchupSummaryRead> summary_matchups(Connection& conn, const Scope& scope);

}  // namespace detail
}  // namespace quillrake::database
