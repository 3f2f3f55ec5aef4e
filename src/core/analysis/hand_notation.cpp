/*
 * Turns pairs of card texts into starting-hand labels, and builds the chart and the per-label
 * tallies from them. split_card and label do the work: hand_notation joins them for real cards,
 * while grid_layout feeds label with chart indexes directly. A card with an unknown rank throws,
 * which also ends a tally or grouping under way.
 */
#include "core/analysis/hand_notation.h"

#include <algorithm>

#include "base/errors.h"
#include "base/text.h"

namespace quillrake::core::analysis {

namespace {

// `suit` is a view into the card text passed in, so it must not outlive that text.
struct RankSuit {
  int strength;           // 0 for the ace, 12 for the deuce (grid order)
  std::string_view suit;  // the card's last character, whatever it is
};

// The rank is everything but the last character, and the suit symbols are multi-byte UTF-8, so
// the split point is the start of the last code point rather than the last byte.
RankSuit split_card(std::string_view card) {
  size_t last_start = 0;
  for (size_t pos = 0; pos < card.size();) {
    last_start = pos;
    base::next_code_point(card, pos);
  }
  const std::string_view rank = card.substr(0, last_start);
  // "10♥" has a two-character rank and empty text has none, so both fall through to the throw.
  if (rank.size() == 1) {
    const int strength = grid_index(rank.front());
    if (strength >= 0) return {strength, card.substr(last_start)};
  }
  throw base::ValueError("Unknown rank in card: " + std::string(card));
}

char rank_char(int strength) { return GRID_RANKS[static_cast<size_t>(strength)]; }

std::string label(int high, int low, bool suited) {
  std::string out{rank_char(high), rank_char(low)};
  if (high != low) out += suited ? 's' : 'o';
  return out;
}

}  // namespace

std::string hand_notation(std::string_view card1, std::string_view card2) {
  const RankSuit a = split_card(card1);
  const RankSuit b = split_card(card2);
  // The smaller strength is the higher rank: "T♥" and "A♥" have 4 and 0, giving "ATs" in either
  // card order.
  return label(std::min(a.strength, b.strength), std::max(a.strength, b.strength),
               a.suit == b.suit);
}

const GridLayout& grid_layout() {
  // Built on the first call and kept for the rest of the program, so the returned reference stays
  // valid.
  static const GridLayout layout = [] {
    GridLayout g;
    for (int i = 0; i < 13; ++i)
      for (int j = 0; j < 13; ++j)
        g[static_cast<size_t>(i)][static_cast<size_t>(j)] =
            label(std::min(i, j), std::max(i, j), i < j);
    return g;
  }();
  return layout;
}

std::vector<std::pair<std::string, int>> tally_hands(const std::vector<CardPair>& pairs) {
  std::vector<std::pair<std::string, int>> counts;
  for (const auto& [c1, c2] : pairs) {
    const std::string key = hand_notation(c1, c2);
    // A linear search keeps the notations in order of first appearance; there are at most 169 of
    // them to scan.
    const auto it =
        std::find_if(counts.begin(), counts.end(), [&](const auto& e) { return e.first == key; });
    if (it == counts.end())
      counts.emplace_back(key, 1);
    else
      ++it->second;
  }
  return counts;
}

std::vector<std::pair<std::string, std::vector<std::string>>> group_hand_ids_by_notation(
    const std::vector<std::pair<std::string, CardPair>>& entries) {
  std::vector<std::pair<std::string, std::vector<std::string>>> groups;
  for (const auto& [hand_id, cards] : entries) {
    const std::string key = hand_notation(cards.first, cards.second);
    auto it =
        std::find_if(groups.begin(), groups.end(), [&](const auto& e) { return e.first == key; });
    if (it == groups.end()) {
      groups.emplace_back(key, std::vector<std::string>{});
      // emplace_back may reallocate the vector and invalidate `it`, so it is taken again before
      // use.
      it = std::prev(groups.end());
    }
    it->second.push_back(hand_id);
  }
  return groups;
}

}  // namespace quillrake::core::analysis
