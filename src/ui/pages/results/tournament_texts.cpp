/*
 * Turns a tournament's database row into the entry the tournament sums work on, and words its
 * money for display. The buy-in's currency is the base case, and the payout's currency falls back
 * to it.
 */
#include "ui/pages/results/tournament_texts.h"

#include "base/money.h"
#include "base/number_text.h"

namespace quillrake::ui::pages::results {

std::string tournament_currency(const database::TournamentRow& row) {
  return base::hand_currency_symbol(row.native_currency, "$");
}

std::string payout_currency(const database::TournamentRow& row) {
  // A logged currency counts only together with a payout: payout 50 with currency "€" gives "€",
  // while an absent payout or an empty currency falls through to the buy-in's symbol.
  if (row.payout && row.currency && !row.currency->empty()) return *row.currency;
  return tournament_currency(row);
}

core::reports::TournamentEntry tournament_entry(const database::TournamentRow& row) {
  core::reports::TournamentEntry e;
  e.buy_in = row.buy_in;
  e.fee = row.fee;
  e.currency = tournament_currency(row);
  e.first_played_at = row.first_played_at;
  e.finish_position = row.finish_position;
  e.payout = row.payout;
  // Without a payout the entry's payout currency stays at its default, although payout_currency()
  // would return the tournament's own.
  if (row.payout) e.payout_currency = payout_currency(row);
  return e;
}

std::vector<core::reports::TournamentEntry> tournament_entries(
    const std::vector<database::TournamentRow>& rows) {
  std::vector<core::reports::TournamentEntry> out;
  out.reserve(rows.size());
  for (const auto& row : rows) out.push_back(tournament_entry(row));
  return out;
}

QString buy_in_text(const std::optional<double>& buy_in, const std::string& currency) {
  if (!buy_in) return QStringLiteral("\u2014");
  return QString::fromStdString(base::money_text(currency, *buy_in));
}

QString unpriced_text(long long count) {
  if (count <= 0) return {};
  const QString n = QString::fromStdString(base::grouped_int(count));
  return count == 1 ? n + QStringLiteral(" tournament without a buy-in is not in ROI")
                    : n + QStringLiteral(" tournaments without a buy-in are not in ROI");
}

}  // namespace quillrake::ui::pages::results
