/*
 * Walks one hand's preflop actions in order and marks who could steal the blinds, who tried, who
 * succeeded and how the blinds answered. The walk tracks the number of raises, whether anyone has
 * called, and the first raiser with their position; an action is judged against that state before
 * it updates it. Success is settled only after the walk, because a later raise or a dealt flop
 * rules it out.
 */
#include "core/analysis/steal_flags.h"

#include <algorithm>
#include <optional>
#include <string>

#include "core/analysis/chip_accounting.h"
#include "models/positions.h"

namespace quillrake::core::analysis {

namespace AK = models::ActionKind;

namespace {

bool in_steal_position(const std::optional<std::string>& label) {
  return label &&
         std::find(STEAL_POSITIONS.begin(), STEAL_POSITIONS.end(), *label) != STEAL_POSITIONS.end();
}

bool in_blind(const std::optional<std::string>& label) {
  return label && (*label == "SB" || *label == "BB");
}

}  // namespace

NameMap<StealFlags> analyze_steal(const models::Hand& hand) {
  NameMap<StealFlags> flags;
  const models::PositionMap positions = models::assign_positions(hand);
  if (positions.empty()) return flags;
  for (const auto& [name, label] : positions)
    if (label == "BTN/SB") return flags;
  // Creates the records in seat order before any action is read, so actors without a seat come
  // last.
  for (const auto& p : hand.players) flags[p.name];

  models::NameAmounts commit;
  double current_bet = 0.0;
  int level = 0;
  bool call_seen = false;
  std::optional<std::string> opener;
  std::optional<std::string> opener_position;
  bool opener_faced_raise = false;

  for (const auto& a : hand.actions) {
    if (a.street != models::Street::PREFLOP) continue;
    const std::string& who = a.player;
    StealFlags& f = flags[who];
    std::optional<std::string> label;
    if (const auto it = positions.find(who); it != positions.end()) label = it->second;

    if (a.action == AK::POST_SB || a.action == AK::POST_BB) {
      commit.add(who, a.amount.value_or(0.0));
      current_bet = std::max(current_bet, commit.get(who));
      continue;
    }
    if (a.action == AK::UNCALLED_RETURN) continue;

    // Read before this action changes level or call_seen. After a CO raise, SB folding and then BB
    // calling both count as chances to defend; had SB called, BB would no longer have one.
    const bool blind_defence = level == 1 && in_blind(label) && opener && who != *opener &&
                               !call_seen && in_steal_position(opener_position);
    if (a.action == AK::FOLD) {
      if (level == 0 && !call_seen && in_steal_position(label)) f.steal_opp = true;
      if (blind_defence) {
        f.blind_def_opp = true;
        f.folded_to_steal = true;
      }
      continue;
    }

    const double after = commitment_after(a, commit.get(who));
    commit.set(who, after);
    const bool raise_like = is_raise_like(a.action, after, current_bet);
    if (level == 0 && !call_seen && in_steal_position(label)) {
      f.steal_opp = true;
      if (raise_like) f.steal_att = true;
    }
    if (blind_defence) f.blind_def_opp = true;
    if (a.action == AK::CALL) call_seen = true;
    if (raise_like) {
      if (level == 1) opener_faced_raise = true;
      ++level;
      if (level == 1) {
        opener = who;
        opener_position = label;
      }
      current_bet = std::max(current_bet, after);
    }
  }

  // An opener from outside the steal positions, or one who raised over a call, has no steal_att
  // and so gets no success.
  if (opener && !opener_faced_raise && hand.board.size() < 3) {
    StealFlags& f = flags[*opener];
    if (f.steal_att) f.steal_success = true;
  }
  return flags;
}

}  // namespace quillrake::core::analysis
