#pragma once

#include <string_view>
#include <vector>

#include "models/hand.h"

// A villain results graph adds, hand by hand, what the hero won from or lost to that villain,
// instead of the hero's whole result in every hand the villain played.

namespace quillrake::core::analysis {

/// Splits `player`'s net result of one hand among the other players, in the hand's money: a net
/// winner divides the gain among the net losers by the size of their losses, a net loser divides
/// the loss among the net winners by the size of their gains. Positive amounts were won from that
/// opponent, negative ones lost to it. Money in comes from the action list alone (side pots are
/// not rebuilt, so the split is approximate there); `winnings` are gross amounts collected.
/// Empty when the player's net is within 1e-9 of 0 or the other side sums to at most 1e-9; names
/// on the player's side and names whose net is exactly 0 do not appear. Keyed in order of first
/// money entry, then of winnings.
models::NameAmounts settlement_for_player(const std::vector<models::Action>& actions,
                                          const models::NameAmounts& winnings,
                                          std::string_view player);

}  // namespace quillrake::core::analysis
