/*
 * Finds the spots where an out-of-position caller can bet into the last preflop raiser after a
 * checked street, and records both sides of that bet. analyze_probe picks the aggressor and those
 * callers, tests the earlier streets and passes one street's entries to walk_probe_street, which
 * writes its results through a ProbeFields table. The turn walk needs a flop of checks alone and
 * the river walk a flop bet by the aggressor, so at most one of them runs per hand.
 */
#include "core/analysis/probe_flags.h"

#include <algorithm>

#include "core/analysis/postflop_flags.h"
#include "models/positions.h"

namespace quillrake::core::analysis {

namespace AK = models::ActionKind;

namespace {

bool contains(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

/// Where one street's probe flags go.
struct ProbeFields {
  // Pointers to members let a single walk fill either the turn or the river fields of ProbeFlags.
  bool ProbeFlags::*opp;
  bool ProbeFlags::*probe;
  bool ProbeFlags::*faced_opp;
  bool ProbeFlags::*folded;
  std::optional<double> ProbeFlags::*faced_bet;
  std::optional<double> ProbeFlags::*faced_pot_before;
};

// Filled by position, so the order must match ProbeFields; two swapped pointers of the same type
// would still compile and set the wrong flags.
constexpr ProbeFields TURN_FIELDS = {
    &ProbeFlags::probe_turn_opp,       &ProbeFlags::probe_turn,
    &ProbeFlags::faced_probe_turn_opp, &ProbeFlags::folded_to_probe_turn,
    &ProbeFlags::faced_probe_turn_bet, &ProbeFlags::faced_probe_turn_pot_before};

constexpr ProbeFields RIVER_FIELDS = {
    &ProbeFlags::probe_river_opp,       &ProbeFlags::probe_river,
    &ProbeFlags::faced_probe_river_opp, &ProbeFlags::folded_to_probe_river,
    &ProbeFlags::faced_probe_river_bet, &ProbeFlags::faced_probe_river_pot_before};

void walk_probe_street(const std::vector<const models::Action*>& entries,
                       const std::string& aggressor, const std::vector<std::string>& oop_callers,
                       double pot_before, const ProbeFields& fields, NameMap<ProbeFlags>& flags) {
  // Once true, no caller can gain a probe chance. Example: caller B bets 5 and the aggressor
  // folds, so B gets the opportunity and the probe, and the aggressor the faced spot, a bet of 5
  // and the fold. Had B checked and the aggressor bet, B would keep an opportunity without a
  // probe.
  bool bet_seen = false;
  std::optional<std::string> prober;
  std::optional<double> probe_size;
  std::vector<std::string> decided;
  for (const models::Action* a : entries) {
    const std::string& who = a->player;
    if (who == aggressor && bet_seen && prober && contains(oop_callers, *prober) &&
        !contains(decided, who)) {
      ProbeFlags& f = flags[who];
      f.*fields.faced_opp = true;
      f.*fields.faced_bet = probe_size;
      f.*fields.faced_pot_before = pot_before;
      if (a->action == AK::FOLD) f.*fields.folded = true;
      decided.push_back(who);
    }
    if (contains(oop_callers, who) && !bet_seen && !contains(decided, who)) {
      ProbeFlags& f = flags[who];
      f.*fields.opp = true;
      decided.push_back(who);
      if (a->action == AK::BET) {
        f.*fields.probe = true;
        bet_seen = true;
        prober = who;
        probe_size = a->amount.value_or(0.0);
      }
    } else if (!bet_seen &&
               (a->action == AK::BET || a->action == AK::RAISE || a->action == AK::ALLIN)) {
      // The aggressor or a player in position bet first: no probe, and no chance left.
      bet_seen = true;
      prober = who;
    }
  }
}

}  // namespace

std::vector<const models::Action*> street_actions(const models::Hand& hand,
                                                  std::string_view street) {
  // The pointers refer into hand.actions, so the hand must outlive the result.
  std::vector<const models::Action*> out;
  for (const auto& a : hand.actions)
    if (a.street == street) out.push_back(&a);
  return out;
}

// all_of is true for an empty range, so without the emptiness test a street with no entries would
// pass as checked through.
bool all_checked(const std::vector<const models::Action*>& entries) {
  return !entries.empty() && std::all_of(entries.begin(), entries.end(),
                                         [](const auto* a) { return a->action == AK::CHECK; });
}

std::pair<bool, std::vector<std::string>> flop_bet_and_call(const models::Hand& hand,
                                                            std::string_view aggressor) {
  bool bet = false;
  std::vector<std::string> callers;
  for (const auto* a : street_actions(hand, models::Street::FLOP)) {
    if (!bet) {
      // Tested anew on each entry until the aggressor bets, so an earlier bet by someone else, and
      // calls of it, are passed over.
      bet = a->player == aggressor && a->action == AK::BET;
      continue;
    }
    if (a->action == AK::CALL && !contains(callers, a->player)) callers.push_back(a->player);
  }
  return {bet, callers};
}

NameMap<ProbeFlags> analyze_probe(const models::Hand& hand) {
  NameMap<ProbeFlags> flags;
  for (const auto& p : hand.players) flags[p.name];

  const models::PositionMap positions = models::assign_positions(hand);
  if (positions.empty()) return flags;
  const auto aggressor = preflop_last_aggressor(hand);
  if (!aggressor) return flags;
  // The aggressor must stay out of this list, because walk_probe_street reads an entry by a listed
  // player as a chance to probe.
  std::vector<std::string> oop_callers;
  for (const auto& caller : preflop_callers_of_last_raise(hand))
    if (caller != *aggressor && !models::has_position_on(positions, caller, *aggressor))
      oop_callers.push_back(caller);
  if (oop_callers.empty()) return flags;

  if (all_checked(street_actions(hand, models::Street::FLOP))) {
    walk_probe_street(street_actions(hand, models::Street::TURN), *aggressor, oop_callers,
                      pot_through_street(hand, models::Street::PREFLOP), TURN_FIELDS, flags);
  }

  const auto [flop_bet, flop_callers] = flop_bet_and_call(hand, *aggressor);
  std::vector<std::string> river_callers;
  for (const auto& caller : oop_callers)
    if (contains(flop_callers, caller)) river_callers.push_back(caller);
  // The turn entries of all players must be checks, not just those of river_callers.
  if (flop_bet && !river_callers.empty() &&
      all_checked(street_actions(hand, models::Street::TURN))) {
    walk_probe_street(street_actions(hand, models::Street::RIVER), *aggressor, river_callers,
                      pot_through_street(hand, models::Street::TURN), RIVER_FIELDS, flags);
  }
  return flags;
}

}  // namespace quillrake::core::analysis
