#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/analysis/name_map.h"
#include "core/analysis/showdown_flags.h"
#include "models/hand.h"
#include "models/positions.h"

// Sums of the per-hand flags over a list of hands for one player, on hand records in memory.
// The running program takes its statistics from the database instead; these serve as the
// reference the database's stat queries are checked against.

namespace quillrake::core::analysis {

/// Above this many hands of the player, `compute_all_stats` leaves `ev_bb100` out.
inline constexpr int EV_HAND_LIMIT = 50000;

/// 100 * made / opportunities rounded to 2 decimals; none when there was no opportunity.
std::optional<double> pct(int made, int opportunities);

/// Preflop and showdown sums. Percentages are of 0..100, 2 decimals, none without opportunity.
struct Aggregate {
  int hands = 0;
  int vpip_pfr_opp = 0;
  int vpip = 0;
  int pfr = 0;
  int three_bet_opp = 0;
  int three_bet = 0;
  int faced_3bet_opp = 0;
  int folded_to_3bet = 0;
  int four_bet_opp = 0;
  int four_bet = 0;
  int faced_4bet_opp = 0;
  int folded_to_4bet = 0;
  int squeeze_opp = 0;
  int squeeze = 0;
  int squeeze_def_opp = 0;
  int raised_vs_squeeze = 0;
  int folded_to_squeeze = 0;
  int saw_flop = 0;
  int reached_showdown = 0;
  /// Reached the showdown and won.
  int won_showdown = 0;
  /// Saw the flop and won.
  int won_saw_flop = 0;
  /// Hands with a non-zero big blind.
  int bb_hands = 0;
  /// Profit of those hands in big blinds.
  double bb_sum = 0.0;

  std::optional<double> vpip_pct() const { return pct(vpip, vpip_pfr_opp); }
  std::optional<double> pfr_pct() const { return pct(pfr, vpip_pfr_opp); }
  std::optional<double> three_bet_pct() const { return pct(three_bet, three_bet_opp); }
  std::optional<double> fold_to_3bet_pct() const { return pct(folded_to_3bet, faced_3bet_opp); }
  std::optional<double> four_bet_pct() const { return pct(four_bet, four_bet_opp); }
  std::optional<double> fold_to_4bet_pct() const { return pct(folded_to_4bet, faced_4bet_opp); }
  std::optional<double> squeeze_pct() const { return pct(squeeze, squeeze_opp); }
  std::optional<double> raise_vs_squeeze_pct() const {
    return pct(raised_vs_squeeze, squeeze_def_opp);
  }
  std::optional<double> fold_to_squeeze_pct() const {
    return pct(folded_to_squeeze, squeeze_def_opp);
  }
  std::optional<double> wtsd_pct() const { return pct(reached_showdown, saw_flop); }
  std::optional<double> wsd_pct() const { return pct(won_showdown, reached_showdown); }
  std::optional<double> wwsf_pct() const { return pct(won_saw_flop, saw_flop); }
  /// Big blinds won per 100 hands, 2 decimals; none without a hand with a big blind.
  std::optional<double> bb100() const;
};

struct StealAggregate {
  int steal_opp = 0;
  int steal_att = 0;
  int steal_success = 0;
  int blind_def_opp = 0;
  int folded_to_steal = 0;

  std::optional<double> steal_att_pct() const { return pct(steal_att, steal_opp); }
  std::optional<double> steal_success_pct() const { return pct(steal_success, steal_att); }
  std::optional<double> fold_to_steal_pct() const { return pct(folded_to_steal, blind_def_opp); }
};

/// Answers to an open, grouped by the opener's position.
struct VsOpenAggregate {
  int three_bet_opp = 0;
  int three_bet = 0;
  int folded_vs_open = 0;

  std::optional<double> three_bet_pct() const { return pct(three_bet, three_bet_opp); }
  std::optional<double> fold_pct() const { return pct(folded_vs_open, three_bet_opp); }
};

/// Sums of the 23 boolean street flags of one street.
struct StreetAggregate {
  int reached = 0;
  int cbet_opp = 0;
  int cbet = 0;
  int faced_cbet_opp = 0;
  int folded_to_cbet = 0;
  int xr_opp = 0;
  int xr = 0;
  int faced_xr_opp = 0;
  int folded_to_xr = 0;
  int donk_opp = 0;
  int donk = 0;
  int faced_donk_opp = 0;
  int folded_to_donk = 0;
  int face_bet_opp = 0;
  int folded_to_bet = 0;
  int face_2bet_opp = 0;
  int folded_to_2bet = 0;
  int face_3bet_opp = 0;
  int folded_to_3bet = 0;
  int float_opp = 0;
  int float_bet = 0;
  int faced_float_opp = 0;
  int folded_to_float = 0;

  std::optional<double> cbet_pct() const { return pct(cbet, cbet_opp); }
  std::optional<double> fold_to_cbet_pct() const { return pct(folded_to_cbet, faced_cbet_opp); }
  std::optional<double> xr_pct() const { return pct(xr, xr_opp); }
  std::optional<double> fold_to_xr_pct() const { return pct(folded_to_xr, faced_xr_opp); }
  std::optional<double> donk_pct() const { return pct(donk, donk_opp); }
  std::optional<double> fold_to_donk_pct() const { return pct(folded_to_donk, faced_donk_opp); }
  std::optional<double> fold_to_bet_pct() const { return pct(folded_to_bet, face_bet_opp); }
  std::optional<double> fold_to_2bet_pct() const { return pct(folded_to_2bet, face_2bet_opp); }
  std::optional<double> fold_to_3bet_pct() const { return pct(folded_to_3bet, face_3bet_opp); }
  std::optional<double> float_pct() const { return pct(float_bet, float_opp); }
  std::optional<double> fold_to_float_pct() const { return pct(folded_to_float, faced_float_opp); }
};

struct ProbeAggregate {
  int probe_turn_opp = 0;
  int probe_turn = 0;
  int faced_probe_turn_opp = 0;
  int folded_to_probe_turn = 0;
  int probe_river_opp = 0;
  int probe_river = 0;
  int faced_probe_river_opp = 0;
  int folded_to_probe_river = 0;

  std::optional<double> probe_turn_pct() const { return pct(probe_turn, probe_turn_opp); }
  std::optional<double> fold_to_probe_turn_pct() const {
    return pct(folded_to_probe_turn, faced_probe_turn_opp);
  }
  std::optional<double> probe_river_pct() const { return pct(probe_river, probe_river_opp); }
  std::optional<double> fold_to_probe_river_pct() const {
    return pct(folded_to_probe_river, faced_probe_river_opp);
  }
};

/// Preflop and showdown sums over the hands where `player_name` is seated; a hand with a
/// non-zero big blind adds its profit in big blinds.
Aggregate aggregate_player_stats(const std::vector<models::Hand>& hands,
                                 std::string_view player_name);

/// Summed counts per "PREFLOP", "FLOP", "TURN", "RIVER", then "TOTAL" (flop, turn and river;
/// preflop left out).
NameMap<AggressionCounts> aggregate_aggression_stats(const std::vector<models::Hand>& hands,
                                                     std::string_view player_name);

StealAggregate aggregate_steal_stats(const std::vector<models::Hand>& hands,
                                     std::string_view player_name);

/// By the opener's position label, in order of first appearance: hands with known positions
/// where the player had a vs-open decision and the opener has a label.
NameMap<VsOpenAggregate> aggregate_3bet_and_fold_vs_open_by_position(
    const std::vector<models::Hand>& hands, std::string_view player_name);

/// Gives the position map of a hand.
using PositionsFn = std::function<models::PositionMap(const models::Hand&)>;

/// Sums over one street ("FLOP", "TURN" or "RIVER"). With `positions_fn` each hand's map is
/// passed to the street analysis; without it floats stay 0.
StreetAggregate aggregate_postflop_stats(const std::vector<models::Hand>& hands,
                                         std::string_view player_name, std::string_view street,
                                         const PositionsFn& positions_fn = nullptr);

ProbeAggregate aggregate_probe_stats(const std::vector<models::Hand>& hands,
                                     std::string_view player_name);

/// All-in EV of a player in a hand with the given iterations, in the hand's money; none when the
/// hand does not qualify.
using HandEvFn =
    std::function<std::optional<double>(const models::Hand&, std::string_view player, int)>;

/// What `compute_all_stats` returns.
struct AllStats {
  /// Stat id -> value (percentages 0..100 and bb/100, 2 decimals; AF plain), none when the
  /// statistic had no opportunity.
  NameMap<std::optional<double>> stats;
  /// Hands where the player is seated.
  int hands = 0;
  NameMap<VsOpenAggregate> by_opener;
};

/// Every aggregate flattened into stat ids, over the hands where the player is seated.
/// `ev_bb100` takes each hand's all-in EV from `hand_ev` (50 iterations) and falls back to the
/// profit where it answers none or when no `hand_ev` is given.
AllStats compute_all_stats(const std::vector<models::Hand>& hands, std::string_view player_name,
                           const HandEvFn& hand_ev = nullptr);

}  // namespace quillrake::core::analysis
