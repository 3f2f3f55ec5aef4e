#pragma once

// Card codes of the PokerStars-style exports (PokerStars, GGPoker and the formats that copy
// them): the rank first, then one suit letter ("Ah", "Td", "9S"). Suit letters are accepted in
// either case; the rank must be one of the thirteen rank characters, so a ten printed as "10h"
// or a stray "1h" is refused rather than stored as a card the evaluator cannot read.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "models/card_utils.h"
#include "models/hand.h"

namespace quillrake::core::parsers {

/// A converted card, or the failure message when the code does not convert.
struct StarsCard {
  std::optional<models::DisplayCard> card;
  /// "Unknown suit in card: <code>" or "Unknown rank in card: <code>" when `card` is empty.
  std::string error;
};

/// Converts a rank-then-suit code ("Ah" gives "A♥", "tc" fails). The suit (last character, either
/// case) is checked first, then the rank (everything before it, exactly one of "23456789TJQKA").
/// Never throws.
StarsCard convert_stars_card(std::string_view code);

namespace detail {
/// The suit symbol of a suit letter in either case ('h' or 'H' gives "♥"); empty for any other.
inline std::string_view suit_of_letter(char letter) {
  switch (letter) {
    case 'c':
    case 'C':
      return models::SUITS[0];
    case 'd':
    case 'D':
      return models::SUITS[1];
    case 'h':
    case 'H':
      return models::SUITS[2];
    case 's':
    case 'S':
      return models::SUITS[3];
    default:
      return {};
  }
}
}  // namespace detail

/// convert_stars_card that throws the format's error kind `Error` (constructed from the message)
/// when the code does not convert.
template <class Error>
models::DisplayCard stars_card(std::string_view code) {
  // The usual two-byte code that converts is built here, by the same rule, without the
  // StarsCard round trip; anything else takes the full check and its message.
  if (code.size() == 2) {
    const std::string_view suit = detail::suit_of_letter(code[1]);
    if (!suit.empty() && models::RANK_CHARS.find(code[0]) != std::string_view::npos) {
      models::DisplayCard card(1, code[0]);
      card += suit;
      return card;
    }
  }
  StarsCard result = convert_stars_card(code);
  if (!result.card) throw Error(result.error);
  return std::move(*result.card);
}

}  // namespace quillrake::core::parsers
