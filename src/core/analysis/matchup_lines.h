#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "models/hand.h"

// Answers to the two heads-up preflop situations, tied to the positions of both players: the
// first decision in front of an open, and the opener's decision in front of a 3-bet. The matchup
// finders and villain reads set the hero's answers beside the pool's.

namespace quillrake::core::analysis {

namespace MatchupDecision {
inline constexpr std::string_view VS_OPEN = "vs_open";
inline constexpr std::string_view FACING_3BET_AFTER_OPEN = "facing_3bet_after_open";
}  // namespace MatchupDecision

/// One answer of one player to one of the two situations.
struct MatchupLine {
  std::string hand_id;
  std::string player_name;
  /// "vs_open" or "facing_3bet_after_open".
  std::string decision_type;
  /// The deciding player's own position label, whoever that player is.
  std::string hero_position;
  /// The opener's position for "vs_open", the 3-bettor's for "facing_3bet_after_open".
  std::string opponent_position;
  /// "fold", "raise" or "call".
  std::string action;
  /// The deciding player's whole-hand result in the hand's money: winnings less money put in.
  double profit = 0.0;
  /// The player's two cards when exactly two are known.
  std::optional<std::pair<models::DisplayCard, models::DisplayCard>> hole_cards;
  bool operator==(const MatchupLine&) const = default;
};

/// The matchup lines of one cash hand, players in the order of the preflop flags (seat list,
/// then unseated actors); a player's "vs_open" line comes before its "facing_3bet_after_open"
/// line. None for tournament hands or when positions cannot be assigned. A player who limped
/// gets no "vs_open" line. On the sites that relabel opponents every hand (GGPoker, Winning
/// Network, CoinPoker) only `hero` (or "Hero" when none or an empty name is given) gets lines.
std::vector<MatchupLine> detect_matchup_lines(const models::Hand& hand,
                                              std::optional<std::string_view> hero);

}  // namespace quillrake::core::analysis
