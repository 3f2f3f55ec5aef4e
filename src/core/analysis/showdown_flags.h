#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/analysis/name_map.h"
#include "models/hand.h"

namespace quillrake::core::analysis {

/// Whether a seated player saw the flop, reached a showdown and won anything in one hand.
struct ShowdownFlags {
  bool saw_flop = false;
  bool reached_showdown = false;
  bool won_hand = false;
  bool operator==(const ShowdownFlags&) const = default;
};

/// True when `player` has at least one entry in the action log. A seat listed without any entry
/// (a player sitting out, not dealt in) is not in the hand: it never saw a flop, never reaches a
/// showdown and is never a live player.
bool has_log_entry(const models::Hand& hand, std::string_view player);

/// One record per seated player, in seat-list order, and no other:
/// `saw_flop` when the player is in the hand, has no preflop Fold and the board holds a card;
/// `reached_showdown` when the player is in the hand with no Fold on any street and at least two
/// such players exist; `won_hand` when its gross winnings are above 0.
NameMap<ShowdownFlags> analyze_showdown(const models::Hand& hand);

/// Aggressive, passive and folding entries of one player on one street.
struct AggressionCounts {
  /// Bets and raise-like entries.
  int bet_raise = 0;
  /// Every other money entry: calls, all-in calls, unknown kinds.
  int call = 0;
  int fold = 0;

  /// Field-by-field sum; neither input changes.
  AggressionCounts add(const AggressionCounts& other) const {
    return {bet_raise + other.bet_raise, call + other.call, fold + other.fold};
  }
  /// Aggression factor `bet_raise / call`, 2 decimals; none when `call` is 0.
  std::optional<double> af() const;
  /// Aggression frequency in percent of all counted entries, 2 decimals; none when none counted.
  std::optional<double> afq_pct() const;
  bool operator==(const AggressionCounts&) const = default;
};

/// Counts per street ("PREFLOP", "FLOP", "TURN", "RIVER", always all four and in this order) and
/// player. A player has a record on a street once it has any entry there (posts and checks give
/// all-zero records). Posts, checks and uncalled returns are counted nowhere; entries of any
/// other street text are ignored.
NameMap<NameMap<AggressionCounts>> analyze_aggression(const models::Hand& hand);

}  // namespace quillrake::core::analysis
