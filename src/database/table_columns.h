#pragma once

#include <array>
#include <string_view>

namespace quillrake::database {

// The columns the import writes, in the order of the rows it builds. Every insert names them:
// a migrated database has the columns that later versions added at the end of each table, so
// its column order is not the order of a new file. The stats row's columns are STATS_COLS.

/// The `hands` row: 21 fields.
inline constexpr std::array<std::string_view, 21> HAND_COLS = {
    "hand_id",    "source",          "game_type",          "currency",         "small_blind",
    "big_blind",  "native_currency", "native_small_blind", "native_big_blind", "played_at",
    "table_name", "table_size",      "button_seat",        "total_pot",        "rake",
    "board",      "raw_text",        "session_type",       "tournament_id",    "buy_in",
    "fee"};

inline constexpr std::array<std::string_view, 6> HAND_PLAYER_COLS = {
    "hand_id", "player_name", "seat", "stack", "hole_cards", "winnings"};

inline constexpr std::array<std::string_view, 6> ACTION_COLS = {"hand_id", "street", "player_name",
                                                                "action",  "amount", "sequence_no"};

inline constexpr std::array<std::string_view, 13> EXPLOIT_LINE_COLS = {
    "hand_id", "player_name", "played_at",   "stakes_label", "source", "big_blind", "position",
    "role",    "line",        "size_bucket", "s_ratio",      "called", "held"};

inline constexpr std::array<std::string_view, 13> MATCHUP_LINE_COLS = {
    "hand_id",   "player_name",   "played_at",     "stakes_label",      "source",
    "big_blind", "decision_type", "hero_position", "opponent_position", "action",
    "profit",    "hole_card1",    "hole_card2"};

inline constexpr std::array<std::string_view, 4> PREFLOP_ACTOR_COLS = {"hand_id", "player_name",
                                                                       "position", "action"};

inline constexpr std::array<std::string_view, 38> DECISION_NODE_COLS = {
    "hand_id",       "node_order",   "player_name", "played_at",      "stakes_label",  "source",
    "session_type",  "big_blind",    "street",      "position",       "action",        "pf_type",
    "pf_raiser_pos", "open_size_bb", "pot_type",    "pf_aggressor",   "n_live",        "is_ip",
    "facing",        "facing_frac",  "size_frac",   "raise_mult",     "prev_bet_frac", "pot_bb",
    "spr",           "street_line",  "prior_line",  "prev_aggressor", "board_class",   "flop_suits",
    "flop_connect",  "flop_high",    "new_card",    "strength",       "hole",          "all_in",
    "profit_bb",     "showdown"};

}  // namespace quillrake::database
