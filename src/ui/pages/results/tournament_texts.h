#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "core/reports/tournament_summary.h"
#include "database/villain_queries.h"

// How the results pages read and write a tournament's money: its buy-in and fee in the
// tournament's own currency (as its hands printed them), a logged payout in the currency logged
// with it, which for a new result is the tournament's own.
namespace quillrake::ui::pages::results {

/// The currency of a tournament's buy-in: its hands' printed symbol, "$" when none is stored.
std::string tournament_currency(const database::TournamentRow& row);

/// The currency a payout of `row` is (to be) logged in: the logged result's, else the
/// tournament's own.
std::string payout_currency(const database::TournamentRow& row);

/// The row as the tournament sums read it.
core::reports::TournamentEntry tournament_entry(const database::TournamentRow& row);
std::vector<core::reports::TournamentEntry> tournament_entries(
    const std::vector<database::TournamentRow>& rows);

/// The buy-in as printed, "$10.00"; "—" when the hands printed none.
QString buy_in_text(const std::optional<double>& buy_in, const std::string& currency);

/// "2 tournaments without a buy-in are not in ROI" ("1 tournament ... is not"); empty for 0.
QString unpriced_text(long long count);

}  // namespace quillrake::ui::pages::results
