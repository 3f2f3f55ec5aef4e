#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "models/hand.h"

// The steps of a replayed hand: the hand's action log turned into street changes, actions,
// returned bets, showdown lines and wins, in the order the table should show them.
namespace quillrake::core::replay {

enum class EventKind { street, action, uncalled, show, win };

/// The kind's text: "street", "action", "uncalled", "show", "win".
std::string_view event_kind_name(EventKind kind);

/// One replay step; `kind` decides which fields are used.
struct ReplayEvent {
  EventKind kind = EventKind::action;
  /// street: "FLOP", "TURN" or "RIVER".
  std::string street;
  /// street: the first 3, 4 or 5 board cards (fewer when the board is shorter);
  /// show: the player's hole cards from the hand record.
  std::vector<models::DisplayCard> cards;
  /// action, uncalled, show, win.
  std::string player;
  /// action and uncalled: the action text.
  std::string action;
  /// action: a Raise's new street total, or what Post SB/BB, Call, Bet and Allin add (absent for
  /// Fold, Check and unknown texts); uncalled: the amount returned; win: the gross amount won.
  std::optional<double> amount;
  /// action and uncalled: chips this step moves from the player into the pot (negative for a
  /// returned bet).
  double delta = 0.0;
  /// show: the showdown description from the raw history.
  std::string desc;

  bool operator==(const ReplayEvent&) const = default;
};

/// Board cards shown at each postflop street.
inline constexpr std::array<std::pair<std::string_view, size_t>, 3> STREET_BOARD_COUNT = {{
    {models::Street::FLOP, 3},
    {models::Street::TURN, 4},
    {models::Street::RIVER, 5},
}};

/// Player name -> showdown description, in the order of each name's first described line.
using ShowDescriptions = std::vector<std::pair<std::string, std::string>>;

/// Reads the described show lines of a raw hand history: a whole line of a name (the shortest
/// that fits), ": ", "Shows" or "Mucks" (iPoker) or "shows" or "mucks" (PokerStars, GGPoker),
/// " [", two card tokens of letters, digits or underscores split by one space, "]", then blanks
/// and a description. A later line of a name replaces its description; a line without a
/// description gives nothing. Empty for an absent text.
ShowDescriptions extract_show_descriptions(const std::optional<std::string>& raw_text);

/// The replay steps of `hand`: a street step before the first action of each postflop street,
/// one step per action, then the show steps of players with a description and known hole cards,
/// then one win step per non-zero entry of the winnings.
std::vector<ReplayEvent> build_events(const models::Hand& hand);

}  // namespace quillrake::core::replay
