#pragma once

#include <optional>
#include <string_view>

#include "core/coaching/action_mix.h"

namespace quillrake::core::coaching {

/// Decision types of the preflop matchup lines that the solver reference can grade.
inline constexpr std::string_view DECISION_VS_OPEN = "vs_open";
inline constexpr std::string_view DECISION_FACING_3BET_AFTER_OPEN = "facing_3bet_after_open";

/// The solver's mix for `hand` (a label such as "AKs") at one heads-up preflop decision.
/// "vs_open": `position` faces a single open by `opponent_position`. "facing_3bet_after_open":
/// `position` opened and `opponent_position` 3-bet. A hand missing from a covered chart folds
/// (fold 1). None means unknown, never a fold: an uncharted or unsupported spot, a declared gap,
/// facing a 3-bet a hand the opener never opens, any other decision type or seat text.
/// Never throws; safe from any thread.
std::optional<ActionMix> gto_action_mix(std::string_view decision_type, std::string_view position,
                                        std::string_view opponent_position, std::string_view hand);

}  // namespace quillrake::core::coaching
