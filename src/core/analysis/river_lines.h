#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "models/hand.h"

// River bets of the pool in single-raised heads-up pots, the raw material of the population
// exploit finder: who bet (role, in or out of position), how the streets went, the size against
// the rebuilt pot, whether it was called and, when shown, how the holding grades.

namespace quillrake::core::analysis {

/// The one river bet of a qualifying hand.
struct ExploitLine {
  std::string hand_id;
  /// The river bettor.
  std::string player_name;
  /// "IP" when the bettor acts after the other player postflop, else "OOP".
  std::string position;
  /// "PFA" for the preflop opener, "PFC" for its caller.
  std::string role;
  /// Flop, turn and river letters joined by "|", such as "XBC|CC|B".
  std::string line;
  /// "33", "50", "75", "100" or "over".
  std::string size_bucket;
  /// River bet over the rebuilt pot, unrounded.
  double s_ratio = 0.0;
  bool called = false;
  /// "value", "marginal" or "bluff"; none unless called with the bettor's two cards known and
  /// five board cards.
  std::optional<std::string> held;
  bool operator==(const ExploitLine&) const = default;
};

/// The size bucket of a river bet over the pot, lower edges inclusive: "33" below 0.4, "50"
/// below 0.62, "75" below 0.85, "100" below 1.25, "over" from 1.25; none below 0.
std::optional<std::string_view> river_size_bucket(double ratio);

/// The exploit line of one hand, or none. A hand qualifies when the opener and exactly one
/// caller play a single-raised pot, the flop and the turn each go check-check or bet-call
/// (optionally after a check), and on the river one bets (an all-in counts as a bet) and the
/// other calls or folds. The pot is rebuilt as twice the open plus twice each flop and turn bet;
/// blinds and dead money are left out. Uncalled returns are not plays and are passed over, so a
/// folded-to river bet counts on every site. River bets by `hero` are left out.
std::optional<ExploitLine> detect_exploit_line(const models::Hand& hand,
                                               std::optional<std::string_view> hero);

}  // namespace quillrake::core::analysis
