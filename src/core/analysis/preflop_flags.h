#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/analysis/name_map.h"
#include "models/hand.h"

namespace quillrake::core::analysis {

/// The kinds that put money in by choice.
inline constexpr std::array<std::string_view, 4> VOLUNTARY = {
    models::ActionKind::BET, models::ActionKind::CALL, models::ActionKind::ALLIN,
    models::ActionKind::RAISE};

/// True for a kind of VOLUNTARY.
bool is_voluntary(std::string_view action);

/// Preflop flags of one player in one hand. Every opportunity is decided at the player's first
/// decision in that spot (a fold is a decision, a post or a check is not) and never changes
/// afterwards; its outcome fields describe that same decision. Raise level counts raise-like
/// preflop entries: 1 opened, 2 three-bet, 3 or more four-bet and above.
struct PlayerHandFlags {
  /// False only for a big blind with no preflop entry beyond its post (a walk).
  bool vpip_pfr_opp = true;
  bool vpip = false;
  bool pfr = false;
  /// First decision at raise level 1.
  bool three_bet_opp = false;
  bool three_bet = false;
  /// First decision at raise level 2, whoever the player is.
  bool faced_3bet_opp = false;
  bool folded_to_3bet = false;
  /// As faced_3bet_opp, for the opener only.
  bool faced_3bet_as_raiser_opp = false;
  bool folded_to_3bet_as_raiser = false;
  /// The opener's label at the player's first decision at raise level 1; none when unknown.
  std::optional<std::string> opener_position;
  /// For the opener at its first decision at level 2: the three-bettor's label.
  std::optional<std::string> three_bettor_position;
  /// Always equal to faced_3bet_opp.
  bool four_bet_opp = false;
  bool four_bet = false;
  /// First decision at raise level 3 or more.
  bool faced_4bet_opp = false;
  bool folded_to_4bet = false;
  /// three_bet_opp after the open had been called with a Call.
  bool squeeze_opp = false;
  bool squeeze = false;
  /// The opener or a caller of the open, first decision at level 2 when the three-bet squeezed.
  bool squeeze_def_opp = false;
  bool raised_vs_squeeze = false;
  bool folded_to_squeeze = false;
  /// The three_bet_opp decision was a fold.
  bool folded_vs_open = false;
  /// The player's first decision came at raise level 0.
  bool limp_opp = false;
  bool limp = false;
  /// A limper's first decision at raise level 1 or more.
  bool limp_call_opp = false;
  bool limp_call = false;
  bool operator==(const PlayerHandFlags&) const = default;
};

/// The player of the first raise-like preflop entry; none when nobody raised. Here a call or a
/// preflop Bet lifts the current bet as well as posts do.
std::optional<std::string> preflop_opener(const models::Hand& hand);

/// True when preflop saw at least two raise-like entries (a three-bet pot or bigger).
bool is_3bet_plus_pot(const models::Hand& hand);

/// One record per seated player in seat-list order, then any unseated player with a preflop
/// entry in order of first entry. Position fields stay none when the hand's positions are
/// unknown. A hand without preflop entries gives every seated player a default record.
NameMap<PlayerHandFlags> analyze_preflop(const models::Hand& hand);

}  // namespace quillrake::core::analysis
