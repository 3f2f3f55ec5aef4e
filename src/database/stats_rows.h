#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/analysis/hand_facts.h"
#include "database/sql_value.h"
#include "models/hand.h"
#include "models/positions.h"

namespace quillrake::database {

/// The 168 columns of a per-player stats row, in stored order.
extern const std::array<std::string_view, 168> STATS_COLS;
/// The last eleven columns (hand facts) with their declared types.
extern const std::array<std::pair<std::string_view, std::string_view>, 11> FACT_COLS;

/// One stats row per kept player of `hand` (money already in dollars), in seat order, each in
/// STATS_COLS order. Hands of the sites that anonymise opponents keep only the hero's row; the
/// hero is `hero`, or the exporting seat's label when no hero is given.
std::vector<SqlRow> build_player_stat_rows(const models::Hand& hand, int ev_iterations = 3000,
                                           const std::optional<std::string>& hero = std::nullopt);

/// The same rows from the hand's facts and positions, for callers that already worked them out.
std::vector<SqlRow> build_player_stat_rows(const models::Hand& hand, int ev_iterations,
                                           const std::optional<std::string>& hero,
                                           const core::analysis::facts::HandFactsResult& facts,
                                           const models::PositionMap& positions);

}  // namespace quillrake::database
