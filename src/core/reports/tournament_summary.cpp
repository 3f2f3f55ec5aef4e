/*
 * Turns tournament rows into page totals, a running profit line and a per-tournament return. Two
 * nested tests steer the sums: a row needs a payout to count as logged, and a buy-in as well to
 * enter anything that involves cost. Amounts pass through convert_amount before they are combined,
 * and rounding is left to the finished figures. The functions keep no state between calls.
 */
#include "core/reports/tournament_summary.h"

#include <algorithm>

#include "base/money.h"
#include "base/rounding.h"

namespace quillrake::core::reports {

namespace {

// A rounded figure that came out as -0.0 (a sum a hair below zero) reads as 0.
double rounded(double x, int decimals) { return base::round_to(x, decimals) + 0.0; }

double cost_of(const TournamentEntry& row) {
  return row.buy_in.value_or(0.0) + row.fee.value_or(0.0);
}

std::string_view payout_currency(const TournamentEntry& row) {
  return row.payout_currency ? std::string_view(*row.payout_currency) : row.currency;
}

bool logged(const TournamentEntry& row) { return row.payout.has_value(); }

// Guards profit_in, which dereferences the payout, and keeps cost_of from reading an unknown
// buy-in as 0.
bool priced(const TournamentEntry& row) { return logged(row) && row.buy_in.has_value(); }

// Payout less buy-in and fee, in `to`.
double profit_in(const TournamentEntry& row, std::string_view to) {
  return convert_amount(*row.payout, payout_currency(row), to) -
         convert_amount(cost_of(row), row.currency, to);
}

}  // namespace

double convert_amount(double amount, std::string_view from, std::string_view to) {
  if (from == to) return amount;
  // Both rates are against one common unit: with rates 1.5 and 1.2, an amount of 100 becomes 100 *
  // 1.5 / 1.2 = 125.
  return amount * base::fx_rate(from) / base::fx_rate(to);
}

TournamentSummary compute_tournament_summary(const std::vector<TournamentEntry>& rows,
                                             std::string_view page_currency) {
  TournamentSummary summary;
  summary.total_tournaments = static_cast<long long>(rows.size());
  long long in_the_money = 0;
  long long priced_count = 0;
  long long places = 0;
  double place_sum = 0.0;
  double cost = 0.0;
  double paid = 0.0;
  for (const TournamentEntry& row : rows) {
    if (!logged(row)) continue;
    ++summary.logged_count;
    if (*row.payout > 0) ++in_the_money;
    if (row.finish_position) {
      ++places;
      place_sum += *row.finish_position;
    }
    // Tested only after the in-the-money and place counts, so an unpriced row still contributes to
    // those.
    if (!priced(row)) {
      ++summary.unpriced_count;
      continue;
    }
    ++priced_count;
    cost += convert_amount(cost_of(row), row.currency, page_currency);
    paid += convert_amount(*row.payout, payout_currency(row), page_currency);
  }
  // Also keeps the in-the-money division below from dividing by zero.
  if (summary.logged_count == 0) return summary;
  const double profit = paid - cost;
  // Cost 100 and paid 150 give 50.0; when every priced row is free, the ROI stays absent but the
  // profit is still set.
  if (cost != 0.0) summary.roi_pct = rounded(100.0 * profit / cost, 1);
  summary.itm_pct = rounded(
      100.0 * static_cast<double>(in_the_money) / static_cast<double>(summary.logged_count), 1);
  if (places > 0) summary.avg_finish = rounded(place_sum / static_cast<double>(places), 1);
  if (priced_count > 0) summary.total_profit = rounded(profit, 2);
  return summary;
}

TournamentGraph compute_tournament_graph(const std::vector<TournamentEntry>& rows,
                                         std::string_view page_currency) {
  std::vector<const TournamentEntry*> walk;
  for (const TournamentEntry& row : rows)
    if (priced(row)) walk.push_back(&row);
  std::stable_sort(walk.begin(), walk.end(),
                   [](const TournamentEntry* a, const TournamentEntry* b) {
                     // Two rows without a time compare as equal, which keeps the ordering strict
                     // and lets the stable sort preserve their given order.
                     if (!a->first_played_at || !b->first_played_at)
                       return !a->first_played_at && b->first_played_at;
                     return *a->first_played_at < *b->first_played_at;
                   });
  TournamentGraph graph;
  double running = 0.0;
  for (const TournamentEntry* row : walk) {
    running += profit_in(*row, page_currency);
    graph.x.push_back(static_cast<double>(graph.x.size() + 1));
    // Only the stored point is rounded, so rounding errors don't build up along the line.
    graph.profit.push_back(rounded(running, 2));
  }
  return graph;
}

std::optional<double> tournament_roi_pct(const TournamentEntry& row) {
  if (!priced(row)) return std::nullopt;
  const double cost = cost_of(row);
  if (cost <= 0.0) return std::nullopt;
  return 100.0 * profit_in(row, row.currency) / cost;
}

}  // namespace quillrake::core::reports
