#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "models/hand.h"

namespace quillrake::models {

/// The thirteen rank characters, lowest first: the one place the rank alphabet is written.
inline constexpr std::string_view RANK_CHARS = "23456789TJQKA";
/// RANK_CHARS one rank a text ("2" ... "A").
inline constexpr std::array<std::string_view, 13> RANKS = [] {
  std::array<std::string_view, 13> ranks{};
  for (size_t i = 0; i < ranks.size(); ++i) ranks[i] = RANK_CHARS.substr(i, 1);
  return ranks;
}();
/// The suit symbols: clubs, diamonds, hearts, spades.
inline constexpr std::array<std::string_view, 4> SUITS = {"♣", "♦", "♥", "♠"};
/// Suit letters of the iPoker and Grosvenor card codes (capital letters only).
inline constexpr std::array<std::pair<char, std::string_view>, 4> HH_SUIT_MAP = {{
    {'C', "♣"},
    {'D', "♦"},
    {'H', "♥"},
    {'S', "♠"},
}};

/// Converts an iPoker/Grosvenor card code, suit letter then rank ("S8", "H10", "DA", "CT"), to a
/// DisplayCard. An empty code gives nullopt. Throws base::ValueError "Unknown suit in card: <code>"
/// or "Unknown rank in card: <code>".
std::optional<DisplayCard> hh_card_to_display(std::string_view code);

/// Decodes a numeric card code 1..52: rank RANKS[(code-1) % 13], suit SUITS[(code-1) / 13].
/// Throws base::ValueError "Unknown card number: <code>" outside 1..52.
DisplayCard numeric_card_to_display(int code);
/// The list form of numeric_card_to_display.
std::vector<DisplayCard> numeric_cards_to_display(std::span<const int> codes);

}  // namespace quillrake::models
