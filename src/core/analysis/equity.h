#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "models/hand.h"

// Equity of one two-card holding against another, and the all-in EV built on it.

namespace quillrake::core::analysis {

/// Equity of holding `a` against holding `b` (two cards each) given 0 to 5 known `board` cards:
/// the pair (equity of a, equity of b), fractions that sum to 1, ties counting half. A complete
/// board is decided exactly; otherwise `iterations` runouts (at least 1) are drawn from the
/// remaining deck in deck order, with a std::mt19937_64 seeded by `seed`, or when absent by the
/// 64-bit FNV-1a hash of all the card texts sorted and joined by ",", so the same cards always
/// give the same answer. Throws base::ValueError for an unknown or repeated card, a holding that
/// is not two cards, more than five board cards or fewer than one iteration.
std::pair<double, double> hand_equity(std::span<const models::DisplayCard> a,
                                      std::span<const models::DisplayCard> b,
                                      std::span<const models::DisplayCard> board,
                                      int iterations = 3000,
                                      std::optional<std::uint64_t> seed = std::nullopt);

/// The same on card ids 0..51 (see hand_evaluator.h) with an explicit seed; the sampling is the
/// same as hand_equity's, so equal cards and seed give equal results. Throws as hand_equity does.
std::pair<double, double> hand_equity_ids(const int (&a)[2], const int (&b)[2],
                                          std::span<const int> board, int iterations,
                                          std::uint64_t seed);

/// The seed hand_equity uses when none is given.
std::uint64_t equity_seed(std::span<const models::DisplayCard> a,
                          std::span<const models::DisplayCard> b,
                          std::span<const models::DisplayCard> board);

/// All-in EV of `player`, in the hand's money: the player's equity against the one other
/// contestant on the board as it stood at the last action (folds, posts and uncalled returns
/// aside), times all the money put in (folders' included), less the player's own money in.
/// nullopt unless exactly two seated players in the hand (a seat with no log entry sits out)
/// never folded, the player is one of them, both
/// holdings are two known valid cards and that last action came before the river. Sampled with
/// `iterations` runouts and the seed taken from the cards.
std::optional<double> compute_hand_ev(const models::Hand& hand, std::string_view player,
                                      int iterations = 400);

}  // namespace quillrake::core::analysis
