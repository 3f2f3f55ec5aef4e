#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json_writer.h"
#include "models/hand.h"

// The shown-hands grid of both hand lists (the web page and the Qt panel): the hole cards
// actually seen in the hands shown, counted per starting-hand notation on the 13x13 chart, each
// cell leading to its hands. The page applies the same rule in script over the rows it shows.
namespace quillrake::core::display {

/// Tool tip of the Range Grid button in both hand lists.
inline constexpr std::string_view RANGE_TOOLTIP =
    "Shows hole cards actually seen (not this player's true range \u2014 folded hands are never "
    "revealed) for the hands currently shown. Filter to one position to keep it a true range; "
    "\"All Positions\" mixes them together.";

/// Background of every cell, and where a seen cell's colour starts from.
inline constexpr std::string_view GRID_CELL_BG = "#21262d";
/// Where a seen cell's colour goes as its count nears the highest.
inline constexpr std::string_view GRID_SEEN_TARGET = "#3fb950";
inline constexpr std::string_view GRID_SEEN_FG = "#05130a";
inline constexpr std::string_view GRID_UNSEEN_FG = "#8b949e";

/// One cell of the grid.
struct RangeGridCell {
  std::string n;  ///< the notation, "AKs"
  std::string bg;
  std::string fg;
  bool bold = false;
  std::string tip;
  std::vector<std::string> ids;  ///< the hands behind the cell, in entry order; empty when unseen
  bool operator==(const RangeGridCell&) const = default;
};

/// The 169 cells in chart order and the caveat shown above them.
struct RangeGrid {
  std::string caveat;
  std::vector<RangeGridCell> cells;
};

/// (hand id, the subject's two hole cards).
using GridEntry = std::pair<std::string, std::pair<models::DisplayCard, models::DisplayCard>>;

/// The notation of two hole cards ("QQ", "AKs", "T9o"), with a rank written "10" read as T
/// and ranks in any case; none when either rank is no card rank.
std::optional<std::string> seen_notation(std::string_view card1, std::string_view card2);

/// The colour of a seen cell: GRID_CELL_BG blended toward GRID_SEEN_TARGET by
/// t = 0.4 + 0.6 * count / max, each channel rounded to the nearest whole number (an exact
/// half to the even one), as "#rrggbb" in lower case.
std::string seen_color(int count, int max);

/// "{shown} of {total} hand(s) here had visible cards — ..." with the note on mixed positions
/// when `mixed`, and the line on clicking.
std::string grid_caveat(size_t shown, size_t total, bool mixed);

/// The grid over `entries`: each counts once for its notation (entries whose cards give none
/// are not counted); `shown` and `total` only go into the caveat.
RangeGrid range_grid(const std::vector<GridEntry>& entries, size_t shown, size_t total, bool mixed);

/// {"n", "bg", "fg", "bold", "tip", "ids"}.
base::Json to_json(const RangeGridCell& cell);
/// {"caveat", "cells"}.
base::Json to_json(const RangeGrid& grid);

}  // namespace quillrake::core::display
