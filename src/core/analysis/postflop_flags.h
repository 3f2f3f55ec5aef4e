#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/analysis/name_map.h"
#include "models/hand.h"
#include "models/positions.h"

namespace quillrake::core::analysis {

/// The postflop streets in playing order.
inline constexpr std::array<std::string_view, 3> STREETS = {
    models::Street::FLOP, models::Street::TURN, models::Street::RIVER};

/// Flags of one player on one postflop street. Each opportunity is decided by the player's first
/// entry in that spot, at most once per street. The aggressor is the street's incoming aggressor:
/// the last preflop raiser on the flop, and on a later street only when that same player made
/// the last bet or raise of every street before. Sizes are money in the log's unit, never pot
/// fractions or big blinds; every player facing the same bet gets the same two values.
struct StreetFlags {
  /// True in every record the analysis makes.
  bool reached = false;
  /// The aggressor's first entry before any bet (a check included, a fold not).
  bool cbet_opp = false;
  /// That entry was a Bet or raise-like (an all-in opening the betting counts).
  bool cbet = false;
  /// Not the aggressor, first entry at bet level 1 when the aggressor made the first bet.
  bool faced_cbet_opp = false;
  bool folded_to_cbet = false;
  /// Checked earlier on the street, first entry at bet level 1.
  bool xr_opp = false;
  bool xr = false;
  /// The first bettor, first entry at bet level 2 after any check-raise on the street.
  bool faced_xr_opp = false;
  bool folded_to_xr = false;
  /// Not the aggressor, first entry at bet level 0 before the aggressor acted.
  bool donk_opp = false;
  bool donk = false;
  /// The aggressor, first entry at bet level 1 after a donk bet.
  bool faced_donk_opp = false;
  bool folded_to_donk = false;
  /// Not the first bettor, first entry at bet level 1.
  bool face_bet_opp = false;
  bool folded_to_bet = false;
  /// Not the raiser to level 2, first entry at bet level 2.
  bool face_2bet_opp = false;
  bool folded_to_2bet = false;
  /// Not the raiser to level 3, first entry at bet level 3.
  bool face_3bet_opp = false;
  bool folded_to_3bet = false;
  /// A float candidate (in position on the aggressor, caller of its last bet, single-raised
  /// pot, positions supplied), first entry at bet level 0.
  bool float_opp = false;
  bool float_bet = false;
  /// The aggressor, first entry at bet level 1 after a float bet.
  bool faced_float_opp = false;
  bool folded_to_float = false;
  /// Acts after every other live player of the street; none without positions or when a live
  /// player's position is unknown. Only live players get a value.
  std::optional<bool> is_ip;
  /// Chips the c-bet added to the aggressor's street commitment.
  std::optional<double> faced_cbet_bet;
  /// The pot just before the c-bet.
  std::optional<double> faced_cbet_pot_before;
  /// Chips the check-raise added to the check-raiser's street commitment.
  std::optional<double> faced_xr_bet;
  /// The pot just before the check-raise (the bet it raised and its calls included).
  std::optional<double> faced_xr_pot_before;
  /// The float bet's amount.
  std::optional<double> faced_float_bet;
  /// The pot just before the float bet.
  std::optional<double> faced_float_pot_before;
  bool operator==(const StreetFlags&) const = default;
};

/// Players with a Fold on "PREFLOP", in order of their fold.
std::vector<std::string> preflop_folders(const models::Hand& hand);

/// The player of the last raise-like preflop entry; none when nobody raised.
std::optional<std::string> preflop_last_aggressor(const models::Hand& hand);

/// Players who made a Call after the last raise-like preflop entry (the limpers when nobody
/// raised), in order of first such call. All-in calls and bets add nobody.
std::vector<std::string> preflop_callers_of_last_raise(const models::Hand& hand);

/// The pot after every entry of `up_to_street` and the streets before it, money in the log's
/// unit. Uncalled returns come off; antes and straddles are not in the log and not in the pot.
/// A street text outside the four gives 0.
double pot_through_street(const models::Hand& hand, std::string_view up_to_street);

/// Map from "FLOP", "TURN" and "RIVER" (always all three, in order) to the players' flags on that
/// street. A street's map is empty when it or an earlier postflop street has no entries;
/// otherwise it holds every live player (seated, in the hand, not folded before the street) in
/// seat-list order and any other player with an entry there. `positions` null means not
/// supplied; without positions, or with an empty map, floats never fire and `is_ip` stays none.
NameMap<NameMap<StreetFlags>> analyze_postflop(const models::Hand& hand,
                                               const models::PositionMap* positions = nullptr);

}  // namespace quillrake::core::analysis
