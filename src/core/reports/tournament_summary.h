#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The sums over the hero's tournaments that the Overview and Sessions pages draw. No hand history
// holds a finishing place or a payout, so every result figure is taken over the tournaments whose
// result the player logged. Each tournament keeps its own currency (a dollar tournament in a pound
// profile stays in dollars), so every amount is converted into the page's currency before it is
// added; and a tournament whose buy-in the hands never printed is left out of every sum that
// needs one, rather than counted as a freeroll.
namespace quillrake::core::reports {

/// One tournament as the sums read it.
struct TournamentEntry {
  /// The buy-in and the fee as printed with the tournament's hands, in `currency`. An absent
  /// buy-in is unknown (the site printed none); an absent fee counts as 0.
  std::optional<double> buy_in;
  std::optional<double> fee;
  /// The tournament's own currency symbol ("$", "£", "€"); an empty symbol counts as "$".
  std::string currency = "$";
  /// ISO time of the tournament's first hand.
  std::optional<std::string> first_played_at;
  /// The logged result: absent until one is logged; a payout of 0 is a bust.
  std::optional<int> finish_position;
  std::optional<double> payout;
  /// The currency the payout was logged in; absent means `currency`.
  std::optional<std::string> payout_currency;
};

struct TournamentSummary {
  long long total_tournaments = 0;
  /// Tournaments with a logged payout.
  long long logged_count = 0;
  /// Logged tournaments without a known buy-in: in logged_count, ITM and the average finish, but
  /// left out of ROI and profit.
  long long unpriced_count = 0;
  /// Profit over cost of the priced logged tournaments, in percent, one decimal; absent when
  /// their cost is 0.
  std::optional<double> roi_pct;
  /// Share of logged tournaments paid above 0, in percent, one decimal.
  std::optional<double> itm_pct;
  /// Mean of the logged finishing places, one decimal; absent when none was logged.
  std::optional<double> avg_finish;
  /// Payouts less buy-ins and fees of the priced logged tournaments, in the page's currency, two
  /// decimals; absent when no logged tournament has a known buy-in.
  std::optional<double> total_profit;
  bool operator==(const TournamentSummary&) const = default;
};

/// Cumulative profit over the priced logged tournaments, oldest first: x is 1, 2, ... n and each
/// y the running sum (carried unrounded) rounded to two decimals, in the page's currency.
struct TournamentGraph {
  std::vector<double> x;
  std::vector<double> profit;
  bool operator==(const TournamentGraph&) const = default;
};

/// `amount` in `from` as an amount in `to`, by the built-in rate table (the amount itself when
/// the symbols are the same).
double convert_amount(double amount, std::string_view from, std::string_view to);

/// The summary of `rows`, money in `page_currency`. Without a logged tournament only the two
/// counts are set.
TournamentSummary compute_tournament_summary(const std::vector<TournamentEntry>& rows,
                                             std::string_view page_currency);

/// The profit line of `rows`, in `page_currency`: logged tournaments with a known buy-in, in
/// order of their first hand (a tournament without one first, ties in the given order).
/// Unlogged tournaments are left out entirely.
TournamentGraph compute_tournament_graph(const std::vector<TournamentEntry>& rows,
                                         std::string_view page_currency);

/// One tournament's return on its buy-in and fee, in percent, unrounded: the payout converted
/// into the tournament's currency. Absent when no result is logged, the buy-in is unknown or
/// buy-in plus fee is 0 (a freeroll).
std::optional<double> tournament_roi_pct(const TournamentEntry& row);

}  // namespace quillrake::core::reports
