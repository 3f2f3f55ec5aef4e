/*
 * Turns one printed card code into a display card, or into an error message that quotes the code,
 * working backwards from the suit at its end.
 */
#include "core/parsers/stars_cards.h"

#include <utility>

#include "models/card_utils.h"

namespace quillrake::core::parsers {

StarsCard convert_stars_card(std::string_view code) {
  StarsCard out;
  // Suit letters as the exports print them, either case.
  constexpr std::pair<char, size_t> SUIT_LETTERS[] = {{'c', 0}, {'d', 1}, {'h', 2}, {'s', 3}};
  std::string_view suit;
  if (!code.empty()) {
    const char letter = code.back() >= 'A' && code.back() <= 'Z'
                            ? static_cast<char>(code.back() - 'A' + 'a')
                            : code.back();
    for (const auto& [l, index] : SUIT_LETTERS)
      if (letter == l) suit = models::SUITS[index];
  }
  // An empty code leaves `suit` empty and returns here, so code.size() - 1 below cannot wrap
  // around. "10h" gets past this check but fails the next one with rank "10".
  if (suit.empty()) {
    out.error = "Unknown suit in card: " + std::string(code);
    return out;
  }
  const std::string_view rank = code.substr(0, code.size() - 1);
  bool known = false;
  for (std::string_view r : models::RANKS) known = known || r == rank;
  if (!known) {
    out.error = "Unknown rank in card: " + std::string(code);
    return out;
  }
  models::DisplayCard card(rank);
  card += suit;
  out.card = std::move(card);
  return out;
}

}  // namespace quillrake::core::parsers
