#pragma once

#include <QString>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/money.h"
#include "database/stats_formula.h"

class QFont;

// What the By Position table shows, apart from the widgets: its columns, its rows, the text and
// colour of every cell and the two-line headers.
namespace quillrake::ui::stats {

/// One column of the table after "Position": its label, the value key behind it (none for the
/// hand count) and the kind of number it shows ("int", "money", "signed", "plain" or "pct").
struct PositionColumn {
  std::string label;
  std::optional<std::string> key;
  std::string kind;
  bool operator==(const PositionColumn&) const = default;
};

/// The three columns always shown first after "Position".
const std::array<PositionColumn, 3>& POSITION_FIXED_COLUMNS();

/// The statistic columns shown while the player has not chosen, in this order.
inline constexpr std::array<std::string_view, 20> POSITION_DEFAULT_STAT_IDS = {
    "bb100",           "wtsd",          "wsd",          "wwsf",           "total_af",
    "total_afq",       "vpip",          "pfr",          "three_bet",      "squeeze",
    "fold_3bet",       "fold_to_steal", "flop_cbet",    "flop_fold_cbet", "flop_float",
    "flop_fold_float", "flop_xr",       "flop_fold_xr", "turn_probe",     "turn_fold_probe"};

/// The positions in table order; others follow in the breakdown's order, then "ALL".
inline constexpr std::array<std::string_view, 6> POSITION_ROW_ORDER = {"UTG", "MP", "CO",
                                                                       "BTN", "SB", "BB"};

/// The label of the totals row.
inline constexpr std::string_view ALL_ROW = "ALL";

/// The widest value a column of `kind` must fit: "100.00%", "-100.00", "-$9,999.99", "999.99",
/// "999,999"; "100.00%" for any other kind.
std::string_view kind_sample(std::string_view kind);

/// The fixed columns, then each of `stat_ids` the registry knows, with its label and kind.
std::vector<PositionColumn> position_columns(const std::vector<std::string>& stat_ids);

/// The position rows of `breakdown`: POSITION_ROW_ORDER's that it holds, then its others in its
/// own order. "ALL" is not among them.
std::vector<std::string> position_rows(const database::PositionBreakdown& breakdown);

/// A header label on at most two lines: split at the single space that makes the longer line
/// shortest (counted in characters, the leftmost such space on a tie); one word stays whole.
/// "My C Won" gives "My C\nWon", "Fold to Cbet" gives "Fold\nto Cbet".
QString wrap_header(const QString& label);

/// A cell's text and its colour (none: the table's own).
struct CellText {
  QString text;
  std::optional<QString> color;
  bool operator==(const CellText&) const = default;
};

/// One cell per column of one row: the hand count grouped ("1,234"); a missing value "—" in
/// DIM; money as `money` writes a stored amount, signed ("£+1,234.50"), GREEN from 0 up, else
/// RED; signed "+1.50" likewise; plain "1.50" in TEXT; a percentage "24.50%" by the typical-band
/// colour of its statistic (the neutral light grey without a band).
std::vector<CellText> format_position_cells(
    const std::vector<PositionColumn>& columns,
    const std::map<std::string, std::optional<double>>& values, long long hand_count,
    const base::ReportingCurrency& money);

/// The font the column widths are measured in: the UI family at 12 px, bold.
QFont position_measure_font();

/// A column's width: the wider of its widest header line and its kind's sample in `font`, plus
/// 24 and 10. The first column's is the wider of "Position" and "BTN/SB" plus the same.
int position_column_width(const QFont& font, const QString& header, std::string_view kind);
int position_first_column_width(const QFont& font);

}  // namespace quillrake::ui::stats
