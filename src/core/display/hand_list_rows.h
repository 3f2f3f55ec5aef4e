#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "models/hand.h"
#include "models/hand_list_row.h"

// The 22 columns every hand list shows (the web hand-list window and the Qt hand-list panel) and
// the cells of one row, built from a HandListRow and the hand it names. Pure computation.
namespace quillrake::core::display {

inline constexpr size_t COLUMN_COUNT = 22;

/// Column titles, numbered from 0 in this order.
inline constexpr std::array<std::string_view, COLUMN_COUNT> COLUMNS = {
    "Site",         "Date",     "Stake",
    "Won",          "My C Won", "Final Hand",
    "Hole Cards",   "Position", "Facing PF Action",
    "PF Act",       "Flop",     "F Act",
    "Turn",         "T Act",    "River",
    "R Act",        "Winner",   "Winning Hand",
    "Pot",          "Pot (BB)", "Rake",
    "All-In Equity"};

/// Column widths in px; they add up to 1,955.
inline constexpr std::array<int, COLUMN_COUNT> COLUMN_WIDTHS = {
    110, 130, 90, 85, 85, 130, 80, 65, 140, 55, 115, 55, 55, 55, 55, 55, 120, 150, 85, 70, 75, 95};

/// The columns that hold card badges instead of text: hole cards, flop, turn, river.
inline constexpr std::array<int, 4> CARD_COLS = {6, 10, 12, 14};

/// The columns whose texts are amounts: Won, My C Won, Pot, Pot (BB), Rake, All-In Equity.
inline constexpr std::array<int, 6> AMOUNT_COLS = {3, 4, 18, 19, 20, 21};
/// The Date, Stake and Position columns, which sort by rules of their own.
inline constexpr int DATE_COL = 1;
inline constexpr int STAKE_COL = 2;
inline constexpr int POSITION_COL = 7;
/// The order the Position column sorts in; other labels come after all of them.
inline constexpr std::array<std::string_view, 14> POSITION_SORT_ORDER = {
    "UTG", "UTG+1", "UTG+2", "EP",  "MP",     "MP+1", "MP+2",
    "LJ",  "HJ",    "CO",    "BTN", "BTN/SB", "SB",   "BB"};

/// The unfiltered position choice, and the key of the grid of every position.
inline constexpr std::string_view ALL_POSITIONS_LABEL = "All Positions";

/// What one row of a hand list shows.
struct HandListCells {
  /// Column -> text, for every column but the card columns (some texts may be empty).
  std::map<int, std::string> texts;
  /// Column -> colour text, for Won, My C Won and, with an EV, All-In Equity.
  std::map<int, std::string> colors;
  /// Card column -> its cards, only for card columns that have cards.
  std::map<int, std::vector<models::DisplayCard>> cards;
  /// The subject's position label, or "—".
  std::string position = "—";
  /// The subject's hole cards; empty when not shown or the subject is not in the hand.
  std::vector<models::DisplayCard> hole_cards;
  /// False for a row whose hand the database no longer holds.
  bool available = true;

  bool operator==(const HandListCells&) const = default;
};

/// "#8b949e" below 1e-9 in magnitude, "#3fb950" when positive, "#f85149" when negative.
std::string pnl_color(double amount);

/// The rows newest first: by played-at text descending, a row without one last; equal texts
/// keep their order.
std::vector<models::HandListRow> sort_rows(std::vector<models::HandListRow> rows);

/// The cells of `row` for `subject_name`. `hand` is the loaded hand of the row's id, or null
/// when the database no longer holds it (the row then reads "(hand data unavailable)" and
/// nothing else). Amounts are shown in the hand's own currency (its native symbol, else
/// `currency`), except My C Won: the stored profit in the reporting currency `currency` ("$"
/// when empty), both through the money rules of money.h.
HandListCells build_row(const models::Hand* hand, const models::HandListRow& row,
                        std::string_view subject_name, std::string_view currency);

}  // namespace quillrake::core::display
