/*
 * Turns a stored row and its loaded hand into the texts, colours and cards of one line of a hand
 * list. build_row() gathers the amounts, the subject's seat and the action texts first, then fills
 * maps keyed by column number, so the numbers used here have to agree with the order of COLUMNS.
 * Card columns go into a map of their own and get no text.
 */
#include "core/display/hand_list_rows.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/money.h"
#include "base/rounding.h"
#include "core/display/hand_texts.h"
#include "models/positions.h"

namespace quillrake::core::display {

namespace {

// Amounts smaller than this count as zero, so the residue of floating-point sums is not coloured
// as a win or a loss.
constexpr double EPSILON = 1e-9;
constexpr std::string_view DASH = "—";

std::string date_text(const std::string& played_at) {
  if (played_at.empty()) return std::string(DASH);
  // Cuts "YYYY-MM-DDTHH:MM:SS" to the minute and gives "YYYY-MM-DD HH:MM"; a shorter text is kept
  // whole.
  std::string text = played_at.substr(0, 16);
  std::replace(text.begin(), text.end(), 'T', ' ');
  return text;
}

}  // namespace

std::string pnl_color(double amount) {
  if (std::fabs(amount) < EPSILON) return "#8b949e";
  return amount > 0 ? "#3fb950" : "#f85149";
}

std::vector<models::HandListRow> sort_rows(std::vector<models::HandListRow> rows) {
  std::stable_sort(rows.begin(), rows.end(),
                   [](const models::HandListRow& a, const models::HandListRow& b) {
                     // Comparing texts gives time order only while the values share one
                     // fixed-width layout with the year first.
                     return a.played_at > b.played_at;
                   });
  return rows;
}

HandListCells build_row(const models::Hand* hand, const models::HandListRow& row,
                        std::string_view subject_name, std::string_view currency) {
  HandListCells cells;
  // Has to come before the first use of `hand`. The other columns get no entry at all, which
  // pack_cells() stores as none.
  if (hand == nullptr) {
    cells.texts[0] = "(hand data unavailable)";
    cells.available = false;
    return cells;
  }
  const base::ReportingCurrency reporting(currency);
  const std::string symbol = base::hand_currency_symbol(hand->native_currency, reporting.symbol());
  const base::MoneyStyle signed_money{.with_plus = true};

  const double profit_usd = row.profit.value_or(0.0);
  const double profit = base::usd_to_currency(profit_usd, symbol);
  std::optional<double> pot;
  if (hand->total_pot) pot = base::usd_to_currency(hand->total_pot, symbol);
  std::optional<double> big_blind = hand->native_big_blind;
  // A native blind of zero counts as missing. If the fallback is missing or zero as well, Pot (BB)
  // shows a dash instead of dividing by zero.
  if (!big_blind || *big_blind == 0.0) big_blind = hand->big_blind;

  for (const models::Player& p : hand->players)
    if (p.name == subject_name) cells.hole_cards = p.hole_cards;
  const models::PositionMap positions = models::assign_positions(*hand);
  if (const auto it = positions.find(subject_name); it != positions.end())
    cells.position = it->second;

  const auto [facing, pf_act] = facing_and_pf_act(*hand, subject_name);
  // Not const, because its three texts are moved into the cells below.
  ShowdownTexts showdown = showdown_texts(*hand, subject_name);

  auto& t = cells.texts;
  t[0] = grid_site_name(hand->source);
  t[1] = date_text(row.played_at);
  t[2] = row.stakes_label ? *row.stakes_label : std::string(DASH);
  t[3] = base::hand_money_text(profit_usd, symbol, signed_money);
  t[4] = reporting.text(profit_usd, signed_money);
  t[5] = std::move(showdown.final_hand);
  t[7] = cells.position;
  t[8] = facing;
  t[9] = pf_act;
  t[11] = postflop_act(*hand, subject_name, models::Street::FLOP);
  t[13] = postflop_act(*hand, subject_name, models::Street::TURN);
  t[15] = postflop_act(*hand, subject_name, models::Street::RIVER);
  t[16] = showdown.winner.empty() ? std::string(DASH) : std::move(showdown.winner);
  t[17] = std::move(showdown.winning_hand);
  t[18] = hand->total_pot ? base::hand_money_text(*hand->total_pot, symbol) : std::string(DASH);
  t[19] = pot && big_blind && *big_blind != 0.0
              ? std::to_string(base::round_to_int(*pot / *big_blind))
              : std::string(DASH);
  t[20] = hand->rake ? base::hand_money_text(*hand->rake, symbol) : std::string(DASH);
  // Without an EV this column stays empty instead of showing a dash; the entry still makes it a
  // text column.
  t[21] = "";

  cells.colors[3] = pnl_color(profit);
  cells.colors[4] = pnl_color(profit_usd);
  if (row.ev) {
    t[21] = base::hand_money_text(*row.ev, symbol, signed_money);
    cells.colors[21] = pnl_color(base::usd_to_currency(row.ev, symbol));
  }

  const auto& board = hand->board;
  if (!cells.hole_cards.empty()) cells.cards[6] = cells.hole_cards;
  // The board fills up street by street: three cards give the flop only, a fourth adds the turn
  // and a fifth the river. With fewer than three there is no entry.
  if (board.size() >= 3) cells.cards[10] = {board.begin(), board.begin() + 3};
  if (board.size() >= 4) cells.cards[12] = {board[3]};
  if (board.size() >= 5) cells.cards[14] = {board[4]};
  return cells;
}

}  // namespace quillrake::core::display
