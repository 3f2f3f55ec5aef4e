#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "models/card_utils.h"

namespace quillrake::core::analysis {

/// Ranks of the 13x13 chart, ace first: row and column 0 are the ace, 12 the deuce
/// (models::RANK_CHARS read backwards).
inline constexpr std::array<char, 13> GRID_RANKS = [] {
  std::array<char, 13> ranks{};
  for (size_t i = 0; i < ranks.size(); ++i) ranks[i] = models::RANK_CHARS[ranks.size() - 1 - i];
  return ranks;
}();

/// Chart index of a rank character: 0 for 'A' ... 12 for '2'; -1 for any other character.
constexpr int grid_index(char rank) {
  for (size_t i = 0; i < GRID_RANKS.size(); ++i)
    if (GRID_RANKS[i] == rank) return static_cast<int>(i);
  return -1;
}

/// 13 rows of 13 starting-hand labels.
using GridLayout = std::array<std::array<std::string, 13>, 13>;

/// Two card texts, such as a DisplayCard pair.
using CardPair = std::pair<std::string, std::string>;

/// Starting-hand notation of two cards, higher rank first: "99", "AKs" (same suit), "AQo".
/// A card's rank is its text but the last character (a suit symbol or letter). Throws
/// base::ValueError "Unknown rank in card: <card>" for any other rank, "10" included.
std::string hand_notation(std::string_view card1, std::string_view card2);

/// The chart the range grids draw: pairs on the diagonal, suited hands above it ("AKs" at row 0,
/// column 1), offsuit below it ("AKo" at row 1, column 0). The 169 cells are the 169 labels.
const GridLayout& grid_layout();

/// Number of pairs per notation, notations in order of first appearance.
std::vector<std::pair<std::string, int>> tally_hands(const std::vector<CardPair>& pairs);

/// Hand ids per notation, each list in input order, notations in order of first appearance.
std::vector<std::pair<std::string, std::vector<std::string>>> group_hand_ids_by_notation(
    const std::vector<std::pair<std::string, CardPair>>& entries);

}  // namespace quillrake::core::analysis
