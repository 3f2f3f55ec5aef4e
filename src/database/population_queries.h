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

// Queries about the pool of opponents and the two-way preflop spots, and the small look-ups
// behind the scope controls. Required dates and optional ones both include the first and the
// last day; optional dates apply only when both are given. An empty text argument counts as
// absent. Money in stored units (US dollars for cash hands).
namespace quillrake::database {

/// Player name -> summed counts for every player in scope but the hero, ascending by name.
/// Anonymous seat names ("Player " and digits) are left out.
std::map<std::string, core::analysis::PopulationRow> population_summary_query(
    PokerDatabase& db, const std::string& hero, const base::Date& d_from, const base::Date& d_to,
    const std::optional<std::string>& stake = std::nullopt,
    const std::optional<std::string>& site = std::nullopt,
    const std::optional<std::string>& session_type = std::nullopt);

/// Site key -> number of the hero's rows in scope; empty when the scope holds none.
std::map<std::string, long long> hero_hand_sources_query(
    PokerDatabase& db, const std::string& hero, const base::Date& d_from, const base::Date& d_to,
    const std::optional<std::string>& stake = std::nullopt,
    const std::optional<std::string>& site = std::nullopt);

/// Distinct ids of hands in which an opponent reached showdown, at most `limit` of them (no cap
/// when absent); which hands a cap keeps is not defined.
std::vector<std::string> showdown_hand_ids_query(
    PokerDatabase& db, const std::string& hero, const base::Date& d_from, const base::Date& d_to,
    const std::optional<std::string>& stake = std::nullopt,
    const std::optional<std::string>& site = std::nullopt,
    const std::optional<long long>& limit = 5000);

/// The stakes labels the hero played, each once, smallest big blind first (a missing big blind
/// counts as 0). Rows without a label (tournaments) are left out.
std::vector<std::string> available_stakes_query(
    PokerDatabase& db, const std::string& hero, const base::Date& d_from, const base::Date& d_to,
    const std::optional<std::string>& site = std::nullopt,
    const std::optional<std::string>& session_type = std::nullopt);

/// The non-empty site keys the hero has hands from, sorted as text.
std::vector<std::string> available_sites_query(PokerDatabase& db, const std::string& hero,
                                               const base::Date& d_from, const base::Date& d_to);

/// What the By Position Filters panel shows for one player's scope and filter.
struct PositionFilterContext {
  FilterOptionCounts counts;
  long long total = 0;     ///< rows in scope
  long long shown = 0;     ///< rows in scope that pass the filter
  long long pot_max = 10;  ///< largest pot in big blinds rounded up to a multiple of 10, >= 10
  long long missing = 0;   ///< rows in scope stored before the filter facts existed
};

PositionFilterContext position_filter_context(
    PokerDatabase& db, const std::string& player_name,
    const std::optional<base::Date>& d_from = std::nullopt,
    const std::optional<base::Date>& d_to = std::nullopt,
    const std::optional<std::string>& stake = std::nullopt,
    const std::optional<std::string>& site = std::nullopt,
    const std::optional<std::string>& session_type = std::nullopt,
    const std::optional<HandFilterSpec>& hand_filter = std::nullopt);

/// (decision type, position, opponent position) -> action -> (lines, bb/100 of the lines with a
/// big blind, 2 decimals, absent without one), both positions with "BTN/SB" read as "SB",
/// ordered by key and action. One player's lines.
core::coaching::matchup_leak_finder::MatchupBreakdown hero_matchup_breakdown_query(
    PokerDatabase& db, const std::string& player_name,
    const std::optional<base::Date>& d_from = std::nullopt,
    const std::optional<base::Date>& d_to = std::nullopt,
    const std::optional<std::string>& stake = std::nullopt,
    const std::optional<std::string>& site = std::nullopt);

/// The same over everyone's lines but the hero's.
core::coaching::matchup_leak_finder::MatchupBreakdown population_matchup_breakdown_query(
    PokerDatabase& db, const std::string& hero,
    const std::optional<base::Date>& d_from = std::nullopt,
    const std::optional<base::Date>& d_to = std::nullopt,
    const std::optional<std::string>& stake = std::nullopt,
    const std::optional<std::string>& site = std::nullopt);

/// The player's matchup lines in scope with both hole cards known, "BTN/SB" read as "SB" on
/// both sides; order not defined. A null profit reads as 0.
std::vector<core::coaching::gto_matchup_leak_finder::GtoMatchupRow> gto_matchup_rows_query(
    PokerDatabase& db, const std::string& player_name,
    const std::optional<base::Date>& d_from = std::nullopt,
    const std::optional<base::Date>& d_to = std::nullopt,
    const std::optional<std::string>& stake = std::nullopt,
    const std::optional<std::string>& site = std::nullopt);

/// The player's matchup lines in the same scope stored without hole cards.
long long ungraded_matchup_lines_count(PokerDatabase& db, const std::string& player_name,
                                       const std::optional<base::Date>& d_from = std::nullopt,
                                       const std::optional<base::Date>& d_to = std::nullopt,
                                       const std::optional<std::string>& stake = std::nullopt,
                                       const std::optional<std::string>& site = std::nullopt);

/// The player's fold, call and raise counts per spot, positions as stored; order not defined.
std::vector<core::coaching::villain_reads::VillainSpotRow> villain_preflop_spots_query(
    PokerDatabase& db, const std::string& player_name,
    const std::optional<base::Date>& d_from = std::nullopt,
    const std::optional<base::Date>& d_to = std::nullopt,
    const std::optional<std::string>& stake = std::nullopt,
    const std::optional<std::string>& site = std::nullopt);

/// Spot (positions as stored) -> notations of the hands the player showed after calling or
/// raising there, newest first, spots in order of their newest hand. A card pair that makes no
/// notation is left out.
core::coaching::villain_reads::ShownContinues villain_shown_continues_query(
    PokerDatabase& db, const std::string& player_name,
    const std::optional<base::Date>& d_from = std::nullopt,
    const std::optional<base::Date>& d_to = std::nullopt,
    const std::optional<std::string>& stake = std::nullopt,
    const std::optional<std::string>& site = std::nullopt);

}  // namespace quillrake::database
