#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/scope.h"
#include "database/sql_value.h"
#include "database/sqlite.h"
#include "database/summary_key.h"

// The stats summary's running-line points: what the Overview's profit lines add up for each
// stats row of a summarised player, packed per player, day, stake, site and game type into one
// blob in start-time order. A year of a heavy player's hands is then a few thousand blobs rather
// than a third of a million rows, which is where the Overview's time went.
namespace quillrake::database::detail {

/// One stats row as the running lines add it up.
struct LinePoint {
  double profit = 0.0;     ///< 0 where none is stored
  double ev = 0.0;         ///< the profit where no all-in equity is stored
  double big_blind = 0.0;  ///< 0 where none is stored
  double rake = 0.0;       ///< 0 where none is stored
  bool showdown = false;   ///< reached_showdown is 1
  bool operator==(const LinePoint&) const = default;
};

/// The point of the row whose profit, ev, reached_showdown, big_blind and rake are columns
/// `first` to `first` + 4 of `st`, read as the stats rows hold them.
LinePoint line_point(const Statement& st, int first);

/// The points table's columns, and its making. `first_at` and `last_at` are the start times of
/// the key's first and last point after their day ("T09:15:00"): a session's span is read from
/// them without reading the points.
inline constexpr std::array<std::string_view, 8> LINE_COLUMNS = {
    "player_name",  "day",    "stakes_label", "source",
    "session_type", "points", "first_at",     "last_at"};
std::string create_lines_sql();

/// Adds the points of the summarised players' stats rows of `where` (over `hand_player_stats s`,
/// with `params`) that have a start time, or takes them out (`add` false), merging them into the
/// points kept for their keys. Any order of the rows gives the same points; `in_time_order`
/// reads them by player and start time, one write per key and day (for a whole player's rows).
void change_line_points(Connection& conn, const std::string& where,
                        const std::vector<SqlValue>& params, bool add, bool in_time_order = false);

/// The points of one player's rows in `scope`'s period, stake, site and game type (its position
/// is not used), in start-time order, ties in the order the rows were stored. The caller checks
/// that the player is summarised and the summary current. Throws Unsummarisable when kept points
/// do not read.
std::vector<LinePoint> read_line_points(Connection& conn, const Scope& scope);

/// The stats row ids whose points are kept, in key order (for checks).
std::vector<long long> kept_line_rows(Connection& conn);

}  // namespace quillrake::database::detail
