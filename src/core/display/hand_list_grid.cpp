/*
 * Tallies the hole cards seen in a list of hands by starting-hand notation and lays the counts out
 * as a coloured chart. range_grid() first groups the hand ids by the notation seen_notation()
 * gives, tracking the longest list, and only then builds the cells, because a seen cell's colour
 * depends on that highest count. The JSON functions write out the finished grid.
 */
#include "core/display/hand_list_grid.h"

#include <algorithm>
#include <array>
#include <map>

#include "base/errors.h"
#include "base/rounding.h"
#include "base/text.h"
#include "core/analysis/hand_notation.h"

namespace quillrake::core::display {

namespace {

using Rgb = std::array<int, 3>;

// These two repeat GRID_CELL_BG and GRID_SEEN_TARGET as numbers, so a change to one form has to be
// made in the other too, or the blend no longer starts from the colour of the unseen cells.
constexpr Rgb BASE_RGB = {0x21, 0x26, 0x2d};
constexpr Rgb TARGET_RGB = {0x3f, 0xb9, 0x50};

// The card with its rank in the chart's form: upper case, "10" as T. The suit (the last code
// point) stays as it is.
std::string chart_card(std::string_view card) {
  // The suit may take several bytes, so the cut is found by walking code points: for "10♠"
  // last_start ends at 2, the rank "10" becomes "T" and the result is "T♠". An empty card stays
  // empty.
  size_t last_start = 0;
  for (size_t pos = 0; pos < card.size();) {
    last_start = pos;
    base::next_code_point(card, pos);
  }
  std::string rank(card.substr(0, last_start));
  for (char& ch : rank)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  if (rank == "10") rank = "T";
  return rank + std::string(card.substr(last_start));
}

std::string hex_color(const Rgb& rgb) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string out = "#";
  for (int channel : rgb) {
    out += DIGITS[(channel >> 4) & 0xf];
    out += DIGITS[channel & 0xf];
  }
  return out;
}

}  // namespace

std::optional<std::string> seen_notation(std::string_view card1, std::string_view card2) {
  try {
    return core::analysis::hand_notation(chart_card(card1), chart_card(card2));
  } catch (const base::ValueError&) {
    // Only this error means "no notation"; other exceptions reach the caller.
    return std::nullopt;
  }
}

// `max` must not be zero, which range_grid() ensures by asking only for cells with at least one
// hand. A count of 1 with max 3 gives t = 0.6 and the channels 51, 126 and 66, thus "#337e42"; a
// count equal to max gives the full target colour.
std::string seen_color(int count, int max) {
  // Written as the page writes it, so both round the same binary values.
  const double t = 0.4 + 0.6 * count / max;
  Rgb out{};
  for (size_t i = 0; i < out.size(); ++i) {
    const double channel = BASE_RGB[i] + (TARGET_RGB[i] - BASE_RGB[i]) * t;
    out[i] = static_cast<int>(base::round_to_int(channel));
  }
  return hex_color(out);
}

std::string grid_caveat(size_t shown, size_t total, bool mixed) {
  std::string out = std::to_string(shown) + " of " + std::to_string(total) +
                    " hand(s) here had visible cards \u2014 not this player's true range, just "
                    "what we've actually seen.";
  if (mixed)
    out +=
        " Hands span every position, not just one \u2014 a range is normally "
        "position-specific.";
  out += " Click a cell to replay its hand(s).";
  return out;
}

RangeGrid range_grid(const std::vector<GridEntry>& entries, size_t shown, size_t total,
                     bool mixed) {
  std::map<std::string, std::vector<std::string>, std::less<>> ids;
  int max = 0;
  for (const auto& [hand_id, cards] : entries) {
    const auto notation = seen_notation(cards.first, cards.second);
    if (!notation) continue;
    auto& list = ids[*notation];
    list.push_back(hand_id);
    // Lists only grow, so comparing after each append finds the longest without a second pass. It
    // stays 0 when no entry has a notation, and then no cell is coloured from it.
    max = std::max(max, static_cast<int>(list.size()));
  }

  RangeGrid grid;
  grid.caveat = grid_caveat(shown, total, mixed);
  grid.cells.reserve(169);
  for (const auto& row : core::analysis::grid_layout()) {
    for (const std::string& notation : row) {
      RangeGridCell cell;
      cell.n = notation;
      const auto it = ids.find(notation);
      if (it == ids.end()) {
        cell.bg = GRID_CELL_BG;
        cell.fg = GRID_UNSEEN_FG;
        cell.tip = notation;
      } else {
        const int count = static_cast<int>(it->second.size());
        cell.bg = seen_color(count, max);
        cell.fg = GRID_SEEN_FG;
        cell.bold = true;
        cell.tip = notation + " \u2014 seen " + std::to_string(count) +
                   "x \u2014 click to replay " + (count == 1 ? "hand" : "hands");
        cell.ids = it->second;
      }
      grid.cells.push_back(std::move(cell));
    }
  }
  return grid;
}

base::Json to_json(const RangeGridCell& cell) {
  base::Json out = base::Json::object();
  out["n"] = cell.n;
  out["bg"] = cell.bg;
  out["fg"] = cell.fg;
  out["bold"] = cell.bold;
  out["tip"] = cell.tip;
  out["ids"] = cell.ids;
  return out;
}

base::Json to_json(const RangeGrid& grid) {
  base::Json cells = base::Json::array();
  for (const RangeGridCell& cell : grid.cells) cells.push_back(to_json(cell));
  base::Json out = base::Json::object();
  out["caveat"] = grid.caveat;
  out["cells"] = std::move(cells);
  return out;
}

}  // namespace quillrake::core::display
