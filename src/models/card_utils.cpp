/*
 * Turns two kinds of card code, suit-and-rank text and numbers, into the shared rank-then-symbol
 * form, checking each against the tables in the header.
 */
#include "models/card_utils.h"

#include <string>

#include "base/errors.h"

namespace quillrake::models {

std::optional<DisplayCard> hh_card_to_display(std::string_view code) {
  if (code.empty()) return std::nullopt;
  std::string_view suit;
  for (const auto& [letter, symbol] : HH_SUIT_MAP)
    if (code.front() == letter) suit = symbol;
  if (suit.empty()) throw base::ValueError("Unknown suit in card: " + std::string(code));
  std::string_view rank = code.substr(1);
  // RANKS holds single characters, so "H10" must become "T" here to pass the check and give "T♥".
  // A bare "H" leaves an empty rank and throws.
  if (rank == "10") rank = "T";
  bool known = false;
  for (std::string_view r : RANKS) known = known || r == rank;
  if (!known) throw base::ValueError("Unknown rank in card: " + std::string(code));
  DisplayCard card(rank);
  card += suit;
  return card;
}

DisplayCard numeric_card_to_display(int code) {
  if (code < 1 || code > 52) throw base::ValueError("Unknown card number: " + std::to_string(code));
  // Counting from 0 makes each suit a run of 13: code 14 gives index 13, so rank 0 and suit 1,
  // "2♦".
  const auto index = static_cast<size_t>(code - 1);
  DisplayCard card(RANKS[index % 13]);
  card += SUITS[index / 13];
  return card;
}

std::vector<DisplayCard> numeric_cards_to_display(std::span<const int> codes) {
  std::vector<DisplayCard> cards;
  cards.reserve(codes.size());
  for (int c : codes) cards.push_back(numeric_card_to_display(c));
  return cards;
}

}  // namespace quillrake::models
