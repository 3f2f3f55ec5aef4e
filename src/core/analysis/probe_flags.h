#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/analysis/name_map.h"
#include "models/hand.h"

namespace quillrake::core::analysis {

/// Turn and river probes of one player in one hand. Unlike the street flags, the aggressor is the
/// last preflop raiser for the whole hand: a probe is exactly the case where it checked back.
/// Sizes are money in the log's unit.
struct ProbeFlags {
  /// An out-of-position caller's first turn entry before any turn bet, the flop checked through.
  bool probe_turn_opp = false;
  /// That entry was a Bet.
  bool probe_turn = false;
  /// The aggressor's first turn entry after a turn probe.
  bool faced_probe_turn_opp = false;
  bool folded_to_probe_turn = false;
  /// As the turn chance, on the river, for a caller who also called the aggressor's flop bet,
  /// the turn checked through.
  bool probe_river_opp = false;
  bool probe_river = false;
  bool faced_probe_river_opp = false;
  bool folded_to_probe_river = false;
  /// With faced_probe_turn_opp: the probe Bet's amount.
  std::optional<double> faced_probe_turn_bet;
  /// With faced_probe_turn_opp: the pot through "PREFLOP" (the checked flop added nothing).
  std::optional<double> faced_probe_turn_pot_before;
  /// With faced_probe_river_opp: the probe Bet's amount.
  std::optional<double> faced_probe_river_bet;
  /// With faced_probe_river_opp: the pot through "TURN".
  std::optional<double> faced_probe_river_pot_before;
  bool operator==(const ProbeFlags&) const = default;
};

/// The log entries of one street, in order.
std::vector<const models::Action*> street_actions(const models::Hand& hand,
                                                  std::string_view street);

/// True when `entries` is not empty and every entry is a Check.
bool all_checked(const std::vector<const models::Action*>& entries);

/// Whether `aggressor` has a Bet on the flop (an all-in is no such Bet), and the players with a
/// Call on the flop after its first such Bet (calls of a later raise included), in order.
std::pair<bool, std::vector<std::string>> flop_bet_and_call(const models::Hand& hand,
                                                            std::string_view aggressor);

/// One record per seated player in seat-list order (an unseated actor gets one when the walk
/// first sets a flag for it), all false and none unless a probe spot arose. Nothing is set when
/// positions are unknown, nobody raised preflop or no caller of the last raise is out of
/// position against the raiser.
NameMap<ProbeFlags> analyze_probe(const models::Hand& hand);

}  // namespace quillrake::core::analysis
