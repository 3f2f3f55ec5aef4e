#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/analysis/name_map.h"
#include "models/hand.h"

// Facts the hand filters select on, stored beside every stats row so no filter replays a hand.
// Its flop vocabulary is its own ("J" for jack high, "low" for ten high or lower); the decision
// nodes keep another one. The functions live in `facts` because the node classifiers use the
// same names.

namespace quillrake::core::analysis::facts {

/// Facts of the whole hand.
struct HandFacts {
  /// "limped", "srp", "3bet", "4bet"; none when preflop saw neither a raise nor a limp.
  std::optional<std::string> pot_type;
  /// Recorded total pot over the big blind, 2 decimals.
  std::optional<double> pot_bb;
  /// Seated players who did not fold preflop; none without a flop.
  std::optional<int> flop_players;
  /// "rainbow", "twotone" or "mono".
  std::optional<std::string> flop_suits;
  /// 1 when the flop has fewer than three distinct ranks, else 0.
  std::optional<int> flop_paired;
  /// "A", "K", "Q", "J", or "low" for ten high or lower.
  std::optional<std::string> flop_high;
  bool operator==(const HandFacts&) const = default;
};

/// Effective stack and flop stack-to-pot ratio of one player.
struct StackFacts {
  /// Effective stack at the start of the hand in big blinds, 2 decimals.
  std::optional<double> eff_bb;
  /// Stack-to-pot ratio on the flop, 2 decimals.
  std::optional<double> flop_spr;
  bool operator==(const StackFacts&) const = default;
};

/// Facts of one seated player.
struct PlayerFacts {
  /// "4bettor", "3bettor", "opener", "caller", "limper", "folded" or "blind".
  std::string pf_role;
  /// Notation such as "AKs"; none unless exactly two known cards.
  std::optional<std::string> hole_notation;
  /// The player's flop actions as letters; empty when the player did not act on the flop.
  std::string flop_line;
  std::optional<double> eff_bb;
  std::optional<double> flop_spr;
  bool operator==(const PlayerFacts&) const = default;
};

/// Player -> distinct tags of its voluntary preflop actions in order of first use, among "open",
/// "limp", "call", "3bet", "4bet"; players in order of their first voluntary action.
using PreflopActors = NameMap<std::vector<std::string>>;

struct HandFactsResult {
  HandFacts hand;
  /// One entry per seated player, in seat-list order.
  NameMap<PlayerFacts> players;
  PreflopActors actors;
};

/// Hand, per-player and preflop-actor facts of one hand. Never fails on unusual logs.
HandFactsResult hand_facts(const models::Hand& hand);

/// Starting-hand notation ("99", "AKs", "T9o") of card texts whose rank is all but the last
/// character ("10" read as "T", case ignored) and whose suit is the last character; none unless
/// exactly two cards with known ranks.
std::optional<std::string> hole_notation(std::span<const std::string> cards);

/// Flop texture of this module; all none with fewer than three cards or an unknown rank.
struct FlopFacts {
  std::optional<std::string> suits;
  std::optional<int> paired;
  std::optional<std::string> high;
  bool operator==(const FlopFacts&) const = default;
};
FlopFacts flop_texture(std::span<const models::DisplayCard> board);

struct PreflopSummary {
  std::optional<std::string> pot_type;
  /// Role of every seated player, in seat-list order.
  NameMap<std::string> roles;
  PreflopActors actors;
};
PreflopSummary preflop_summary(const models::Hand& hand);

/// The player's letters on `street`: Bet B, Raise R, Allin R, Call C, Check X, Fold F.
std::string street_line(const models::Hand& hand, std::string_view player, std::string_view street);

/// Each player's money in the pot at the end of preflop, the largest capped at the second largest.
models::NameAmounts preflop_committed(const models::Hand& hand);

/// Effective stack and flop SPR of every seated player (known stacks only).
NameMap<StackFacts> stack_facts(const models::Hand& hand, const PreflopActors& actors);

}  // namespace quillrake::core::analysis::facts
