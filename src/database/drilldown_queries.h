#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/iso_datetime.h"
#include "database/hand_filter.h"
#include "database/poker_database.h"
#include "database/scope.h"
#include "models/hand_list_row.h"

// The hands behind a number the player clicks: a statistic, a leak note, a position cell, a
// session row, a matchup spot or a solver disagreement. Each query returns only the five
// columns of a hand list; the hands are loaded when the list opens. The periods include both
// days and apply only when both are given; an empty text counts as absent.
namespace quillrake::database {

/// Stat id -> the condition over the stats row `s` meaning the player made the stat.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 28>
    STAT_COLUMN_CONDITIONS{{
        {"vpip", "s.vpip = 1"},
        {"pfr", "s.pfr = 1"},
        {"three_bet", "s.three_bet = 1"},
        {"fold_3bet", "s.folded_to_3bet = 1"},
        {"four_bet", "s.four_bet = 1"},
        {"fold_4bet", "s.folded_to_4bet = 1"},
        {"steal_att", "s.steal_att = 1"},
        {"squeeze", "s.squeeze = 1"},
        {"raise_vs_squeeze", "s.raised_vs_squeeze = 1"},
        {"fold_to_squeeze", "s.folded_to_squeeze = 1"},
        {"limp", "s.limp = 1"},
        {"limp_call", "s.limp_call = 1"},
        {"fold_to_steal", "s.folded_to_steal = 1"},
        {"wtsd", "s.reached_showdown = 1"},
        {"wwsf", "s.saw_flop = 1 AND s.won_hand = 1"},
        {"wsd", "s.reached_showdown = 1 AND s.won_hand = 1"},
        {"flop_cbet", "s.flop_cbet = 1"},
        {"turn_cbet", "s.turn_cbet = 1"},
        {"river_cbet", "s.river_cbet = 1"},
        {"flop_fold_cbet", "s.flop_folded_to_cbet = 1"},
        {"turn_fold_cbet", "s.turn_folded_to_cbet = 1"},
        {"river_fold_cbet", "s.river_folded_to_cbet = 1"},
        {"flop_xr", "s.flop_xr = 1"},
        {"turn_xr", "s.turn_xr = 1"},
        {"river_xr", "s.river_xr = 1"},
        {"flop_donk", "s.flop_donk = 1"},
        {"turn_donk", "s.turn_donk = 1"},
        {"river_donk", "s.river_donk = 1"},
    }};

/// The stat ids a page may make clickable.
inline constexpr std::array<std::string_view, STAT_COLUMN_CONDITIONS.size()> DRILLDOWN_STAT_IDS =
    [] {
      std::array<std::string_view, STAT_COLUMN_CONDITIONS.size()> ids{};
      for (size_t i = 0; i < ids.size(); ++i) ids[i] = STAT_COLUMN_CONDITIONS[i].first;
      return ids;
    }();

/// True when `stat_id` is in DRILLDOWN_STAT_IDS.
inline bool is_drilldown_stat(std::string_view stat_id) {
  return std::find(DRILLDOWN_STAT_IDS.begin(), DRILLDOWN_STAT_IDS.end(), stat_id) !=
         DRILLDOWN_STAT_IDS.end();
}

/// Leak id -> the condition picking the hands that illustrate the leak (for a low rate, the
/// hands where the action was possible and not taken).
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 38> LEAK_HAND_CONDITIONS{
    {
        {"vpip_loose", "s.vpip = 1"},
        {"vpip_tight", "s.vpip = 0 AND s.vpip_pfr_opp = 1"},
        {"limping", "s.vpip = 1 AND s.pfr = 0"},
        {"three_bet_low", "s.three_bet_opp = 1 AND s.three_bet = 0"},
        {"fold_3bet_high", "s.folded_to_3bet_as_raiser = 1"},
        {"fold_3bet_good", "s.faced_3bet_as_raiser_opp = 1"},
        {"four_bet_high", "s.four_bet = 1"},
        {"fold_4bet_high", "s.folded_to_4bet = 1"},
        {"fold_steal_high", "s.folded_to_steal = 1"},
        {"fold_cbet_high", "s.flop_folded_to_cbet = 1"},
        {"fold_cbet_low", "s.flop_faced_cbet_opp = 1 AND s.flop_folded_to_cbet = 0"},
        {"wtsd_high", "s.reached_showdown = 1"},
        {"wtsd_low", "s.saw_flop = 1 AND s.reached_showdown = 0"},
        {"wsd_low", "s.reached_showdown = 1 AND s.won_hand = 0"},
        {"flop_fold_cbet_over_mdf", "s.flop_faced_cbet_opp = 1 AND s.flop_folded_to_cbet = 1"},
        {"turn_fold_cbet_over_mdf", "s.turn_faced_cbet_opp = 1 AND s.turn_folded_to_cbet = 1"},
        {"river_fold_cbet_over_mdf", "s.river_faced_cbet_opp = 1 AND s.river_folded_to_cbet = 1"},
        {"flop_fold_xr_over_mdf", "s.flop_faced_xr_opp = 1 AND s.flop_folded_to_xr = 1"},
        {"turn_fold_xr_over_mdf", "s.turn_faced_xr_opp = 1 AND s.turn_folded_to_xr = 1"},
        {"flop_fold_float_over_mdf", "s.flop_faced_float_opp = 1 AND s.flop_folded_to_float = 1"},
        {"turn_fold_probe_over_mdf", "s.faced_probe_turn_opp = 1 AND s.folded_to_probe_turn = 1"},
        {"river_fold_probe_over_mdf",
         "s.faced_probe_river_opp = 1 AND s.folded_to_probe_river = 1"},
        {"flop_cbet_low", "s.flop_cbet_opp = 1 AND s.flop_cbet = 0"},
        {"flop_cbet_high", "s.flop_cbet_opp = 1 AND s.flop_cbet = 1"},
        {"turn_cbet_low", "s.turn_cbet_opp = 1 AND s.turn_cbet = 0"},
        {"turn_cbet_high", "s.turn_cbet_opp = 1 AND s.turn_cbet = 1"},
        {"river_cbet_low", "s.river_cbet_opp = 1 AND s.river_cbet = 0"},
        {"river_cbet_high", "s.river_cbet_opp = 1 AND s.river_cbet = 1"},
        {"flop_xr_low", "s.flop_xr_opp = 1 AND s.flop_xr = 0"},
        {"turn_xr_low", "s.turn_xr_opp = 1 AND s.turn_xr = 0"},
        {"flop_float_low", "s.flop_float_opp = 1 AND s.flop_float_bet = 0"},
        {"flop_float_high", "s.flop_float_opp = 1 AND s.flop_float_bet = 1"},
        {"turn_probe_low", "s.probe_turn_opp = 1 AND s.probe_turn = 0"},
        {"turn_probe_high", "s.probe_turn_opp = 1 AND s.probe_turn = 1"},
        {"river_probe_low", "s.probe_river_opp = 1 AND s.probe_river = 0"},
        {"river_probe_high", "s.probe_river_opp = 1 AND s.probe_river = 1"},
        {"flop_cbet_ip_high", "s.flop_cbet_opp = 1 AND s.flop_cbet = 1 AND s.flop_is_ip = 1"},
        {"flop_cbet_oop_high", "s.flop_cbet_opp = 1 AND s.flop_cbet = 1 AND s.flop_is_ip = 0"},
    }};

/// The seats an opponent group label stands for ("UTG/MP": "UTG", "MP"; "CO/BTN": "CO",
/// "BTN"), in the order the groups are defined; empty for a label that is no group.
std::vector<std::string> opponent_group_members(std::string_view group);

/// The hands of the scope's rows (player, period, stake, site, game type, position; "SB"
/// includes the heads-up button "BTN/SB") in which the player made `stat_id`; empty for an id
/// outside DRILLDOWN_STAT_IDS. Order not defined.
std::vector<models::HandListRow> hands_for_stat_query(
    PokerDatabase& db, const Scope& scope, std::string_view stat_id,
    const std::optional<HandFilterSpec>& hand_filter = std::nullopt);

/// The hands of the scope's rows that illustrate a leak; empty for an id outside
/// LEAK_HAND_CONDITIONS.
std::vector<models::HandListRow> hands_for_leak_query(PokerDatabase& db, const Scope& scope,
                                                      std::string_view leak_id);

/// Every hand of the scope's rows in which the player had the opportunity behind a postflop stat
/// of POSTFLOP_STAT_COLUMNS, whatever the player did; empty for any other id.
std::vector<models::HandListRow> hands_for_postflop_chance_query(PokerDatabase& db,
                                                                 const Scope& scope,
                                                                 std::string_view stat_id);

/// Every hand of the scope's rows: for a position cell, a scope with that position ("SB"
/// includes "BTN/SB"); without one, every hand in scope.
std::vector<models::HandListRow> hands_for_position_query(
    PokerDatabase& db, const Scope& scope,
    const std::optional<HandFilterSpec>& hand_filter = std::nullopt);

/// The hero's cash hands of one session row: started on `session_date` ("YYYY-MM-DD"), at the
/// row's stakes label (a row without a label: hands without one), oldest first.
std::vector<models::HandListRow> hands_for_session_query(
    PokerDatabase& db, const std::string& hero, const std::string& session_date,
    const std::optional<std::string>& stakes_label,
    const std::optional<std::string>& site = std::nullopt);

/// The lines of one matchup spot, every action, newest first: the scope's player, period, stake
/// and site (the lines are cash hands' alone). Either position "SB" includes the heads-up
/// button; an opponent group label includes its member seats. `ev` comes from the player's
/// stats row of the hand, absent without one; `profit` from the line.
std::vector<models::HandListRow> hands_for_preflop_matchup_query(
    PokerDatabase& db, const Scope& scope, const std::string& decision_type,
    const std::string& hero_position, const std::string& opponent_position);

/// The listed hands' lines for the player and decision type, newest first, without any scope
/// (the ids come from a scoped search). Any number of ids; empty without a statement for none.
std::vector<models::HandListRow> hands_by_matchup_hand_ids_query(
    PokerDatabase& db, const std::string& player_name, const std::string& decision_type,
    const std::vector<std::string>& hand_ids);

}  // namespace quillrake::database
