#pragma once

#include <span>
#include <string>
#include <string_view>

// Large databases for the benchmarks: a sample of generated hands imported as the program
// imports them, then copied under new hand ids until the file holds the hands asked for, so the
// rows per hand and their shapes are the import's own.
namespace quillrake::bench {

/// The tables keyed by hand id that a copy can take: the hands with their players and actions,
/// the stats rows, the decision nodes, the preflop actors and both kinds of lines.
inline constexpr std::string_view HAND_TABLES[] = {"hands",
                                                   "hand_players",
                                                   "actions",
                                                   "hand_player_stats",
                                                   "decision_nodes",
                                                   "preflop_actors",
                                                   "preflop_matchup_lines",
                                                   "population_exploit_lines"};

/// Opens (or makes) the database file `path` and, while it holds fewer than `hands` hands,
/// imports `sample` generated hands when it is empty, then copies the sample's rows of `tables`
/// (each a table of HAND_TABLES, "hands" among them) under new hand ids until `hands` are stored.
/// Progress goes to stderr. A file that holds enough hands already is left as it is.
void fill_sample_database(const std::string& path, long long hands, int sample,
                          std::span<const std::string_view> tables);

}  // namespace quillrake::bench
