#pragma once

#include <array>
#include <string_view>

#include "core/analysis/name_map.h"
#include "models/hand.h"

namespace quillrake::core::analysis {

/// Late positions whose unopened raise counts as a steal of the blinds.
inline constexpr std::array<std::string_view, 3> STEAL_POSITIONS = {"CO", "BTN", "SB"};

/// Blind-stealing flags of one player in one hand.
struct StealFlags {
  /// In a steal position, an entry (a fold or check included) while nobody had raised or called.
  bool steal_opp = false;
  /// That entry was raise-like.
  bool steal_att = false;
  /// The attempt was the hand's first raise, nobody raised after it and no flop was dealt.
  bool steal_success = false;
  /// In "SB" or "BB", not the opener, an entry while the only raise was an open from a steal
  /// position and nobody had called.
  bool blind_def_opp = false;
  bool folded_to_steal = false;
  bool operator==(const StealFlags&) const = default;
};

/// One record per seated player in seat-list order, then unseated preflop actors (always false).
/// Empty when the hand's positions are unknown (seven or more seated, an empty button seat) and
/// heads-up, where a steal is not told apart from an open.
NameMap<StealFlags> analyze_steal(const models::Hand& hand);

}  // namespace quillrake::core::analysis
