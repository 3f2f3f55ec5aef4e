#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/iso_datetime.h"
#include "core/analysis/population_rows.h"
#include "core/coaching/gto_matchup_leak_finder.h"
#include "core/coaching/matchup_leak_finder.h"
#include "core/coaching/villain_reads.h"
#include "database/hand_filter.h"
#include "database/poker_database.h"
#include "database/scope.h"

// Queries about the pool of opponents and the two-way preflop spots, and the small look-ups
// behind the scope controls. Periods include the first and the last day and apply only when both
// are given; an empty text counts as absent. Money in stored units (US dollars for cash hands).
namespace quillrake::database {

/// Player name -> summed counts for every player of a `Scope::pool_of(hero)` scope (period, stake,
/// site, game type), ascending by name. Anonymous seat names ("Player " and digits) are left out.
std::map<std::string, core::analysis::PopulationRow> population_summary_query(PokerDatabase& db,
                                                                              const Scope& scope);

/// Site key -> number of the rows of a `Scope::of(hero)` scope (period, stake, site; any game
/// type); empty when the scope holds none.
std::map<std::string, long long> hero_hand_sources_query(PokerDatabase& db, const Scope& scope);

/// Distinct ids of hands of a `Scope::pool_of(hero)` scope (period, stake, site; any game type)
/// in which an opponent reached showdown, newest first (ties by hand id, descending), at most
/// `limit` of them (no cap when absent): a cap keeps the newest.
std::vector<std::string> showdown_hand_ids_query(PokerDatabase& db, const Scope& scope,
                                                 const std::optional<long long>& limit = 5000);

/// The stakes labels of a `Scope::of(hero)` scope (period, site, game type; its stake is not
/// used), each once, smallest big blind first (a missing big blind counts as 0). Rows without a
/// label (tournaments) are left out.
std::vector<std::string> available_stakes_query(PokerDatabase& db, const Scope& scope);

/// The non-empty site keys of a `Scope::of(hero)` scope (its period alone), sorted as text.
std::vector<std::string> available_sites_query(PokerDatabase& db, const Scope& scope);

/// What the By Position Filters panel shows for one player's scope and filter.
struct PositionFilterContext {
  FilterOptionCounts counts;
  long long total = 0;     ///< rows in scope
  long long shown = 0;     ///< rows in scope that pass the filter
  long long pot_max = 10;  ///< largest pot in big blinds rounded up to a multiple of 10, >= 10
  long long missing = 0;   ///< rows in scope stored before the filter facts existed
};

/// The Filters panel's figures for the scope's rows (one player's: period, stake, site, game
/// type) and the hand filter.
PositionFilterContext position_filter_context(
    PokerDatabase& db, const Scope& scope,
    const std::optional<HandFilterSpec>& hand_filter = std::nullopt);

/// (decision type, position, opponent position) -> action -> (lines, bb/100 of the lines with a
/// big blind, 2 decimals, absent without one), both positions with "BTN/SB" read as "SB",
/// ordered by key and action. The matchup lines of the scope: one player's (`Scope::of`) or the
/// pool's (`Scope::pool_of(hero)`), in its period, stake and site; the lines are cash hands'
/// alone, so the game type and position are not used by any matchup query.
core::coaching::matchup_leak_finder::MatchupBreakdown hero_matchup_breakdown_query(
    PokerDatabase& db, const Scope& scope);

/// The same over everyone's lines but the hero's: `scope` is `Scope::pool_of(hero)`.
core::coaching::matchup_leak_finder::MatchupBreakdown population_matchup_breakdown_query(
    PokerDatabase& db, const Scope& scope);

/// The scope's matchup lines with both hole cards known, "BTN/SB" read as "SB" on both sides;
/// order not defined. A null profit reads as 0.
std::vector<core::coaching::gto_matchup_leak_finder::GtoMatchupRow> gto_matchup_rows_query(
    PokerDatabase& db, const Scope& scope);

/// The scope's matchup lines stored without hole cards.
long long ungraded_matchup_lines_count(PokerDatabase& db, const Scope& scope);

/// The fold, call and raise counts per spot of the scope's lines, positions as stored; order not
/// defined.
std::vector<core::coaching::villain_reads::VillainSpotRow> villain_preflop_spots_query(
    PokerDatabase& db, const Scope& scope);

/// Spot (positions as stored) -> notations of the hands shown after calling or raising there in
/// the scope's lines, newest first, spots in order of their newest hand. A card pair that makes
/// no notation is left out.
core::coaching::villain_reads::ShownContinues villain_shown_continues_query(PokerDatabase& db,
                                                                            const Scope& scope);

}  // namespace quillrake::database
