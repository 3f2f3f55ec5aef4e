#pragma once

#include <string_view>

#include "models/hand.h"

// Money rules shared by every per-hand analysis: what each player put in, what each player won
// or lost, and when an action counts as a raise.

namespace quillrake::core::analysis {

/// How far an all-in must lift the street's current bet to count as a raise.
inline constexpr double RAISE_EPSILON = 1e-09;

/// True when the action is raise-like: a "Raise" always (even one that uses the whole stack);
/// an "Allin" only when `committed_after` (the actor's street commitment after it) exceeds
/// `current_bet_before` (the street's bet before it) by more than RAISE_EPSILON; every other
/// kind never, a "Bet" included.
bool is_raise_like(std::string_view action, double committed_after, double current_bet_before);

/// The actor's street commitment after `action`, given `committed_before`: a Raise sets it to its
/// amount (unchanged when the amount is absent), an Uncalled Return subtracts its amount, Fold and
/// Check change nothing, every other kind (posts, Call, Bet, Allin) adds its amount. An absent
/// amount counts as 0. Walks that skip returns must do so before calling this.
double commitment_after(const models::Action& action, double committed_before);

/// The side-pot rule: when at least two players have a total and the largest is strictly greater
/// than the second largest, lowers that one total to the second largest; equal leaders stay.
/// Used over a whole hand here, over preflop alone by the hand facts and at the end of every
/// street by the decision nodes.
void cap_largest_to_second(models::NameAmounts& totals);

/// Money each player put into the hand, in the hand's money unit (US dollars after import):
/// street commitments summed over the streets, then the largest total capped at the second
/// largest. Keyed in order of each player's first money entry; a player with no entry other than
/// Fold and Check is absent (read it as 0). An empty log gives an empty map.
models::NameAmounts compute_invested(const models::Hand& hand);

/// Profit of `player`: its gross winnings (absent = 0) minus its amount in `invested`
/// (absent = 0), in the hand's money unit.
double compute_profit(const models::Hand& hand, const models::NameAmounts& invested,
                      std::string_view player);

/// Profit of `player`, computing the invested amounts of the hand itself.
double compute_profit(const models::Hand& hand, std::string_view player);

}  // namespace quillrake::core::analysis
