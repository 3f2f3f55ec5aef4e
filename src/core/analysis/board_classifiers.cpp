/*
 * Classifies boards, bet sizes and holdings by chains of tests in which the first match wins, so
 * the order of the tests is part of the result. Card texts are parsed into rank values and suits
 * first, and one unreadable card makes the whole answer nullopt. Straights are judged on a bit set
 * of ranks with a sliding window of five. A holding goes through the hand evaluator, then falls
 * back to pair and draw tests. No state is kept between calls.
 */
#include "core/analysis/board_classifiers.h"

#include <algorithm>
#include <vector>

#include "core/analysis/hand_evaluator.h"

namespace quillrake::core::analysis {

namespace {

// `suit` is a view into the card's text, so a ParsedCard must not outlive the cards it was parsed
// from.
struct ParsedCard {
  int value = 0;  // 2..14
  std::string_view suit;
};

// Rank value and suit symbol of a DisplayCard; nullopt for any other text.
std::optional<ParsedCard> parse(std::string_view card) {
  // This test comes before the text is taken apart, because front() and substr(1) both need a
  // non-empty text.
  if (card_id(card) < 0) return std::nullopt;
  return ParsedCard{rank_value(card.front()), card.substr(1)};
}

std::optional<std::vector<ParsedCard>> parse_all(std::span<const models::DisplayCard> cards) {
  std::vector<ParsedCard> out;
  out.reserve(cards.size());
  for (const auto& c : cards) {
    auto p = parse(c);
    if (!p) return std::nullopt;
    out.push_back(*p);
  }
  return out;
}

// Bit v set for each rank value v present, with bit 1 as well when the ace (14) is.
unsigned value_bits(const std::vector<int>& values) {
  unsigned bits = 0;
  for (int v : values) bits |= 1U << v;
  if (bits & (1U << 14)) bits |= 1U << 1;
  return bits;
}

// Number of values of `bits` in the window of five values starting at `low`.
int in_window(unsigned bits, int low) { return std::popcount(bits & (0x1FU << low)); }

// Three distinct ranks in one window are enough, since two hole cards can fill the other two
// places. Windows start at 1 (ace low to five) up to 10 (ten to ace): A 4 2 sets bits 14, 4, 2 and
// 1, and the first window holds three of them.
bool straight_possible(const std::vector<int>& values) {
  const unsigned bits = value_bits(values);
  for (int low = 1; low <= 10; ++low)
    if (in_window(bits, low) >= 3) return true;
  return false;
}

// Categories 4, 5 and 8 pass unchecked, because the caller has already ruled out a five-card board
// that plays by itself. The others need a hole rank among the ranks that form the hand; category 2
// needs two different hole ranks, so K K on Q Q 5 fails here and is judged as a pocket pair.
bool made_with_hole_cards(const HandRank& best, int h1, int h2) {
  auto in_hole = [&](int v) { return v == h1 || v == h2; };
  switch (best.category()) {
    case 4:
    case 5:
    case 8:
      return true;
    case 7:
    case 3:
      return in_hole(best.values[1]);
    case 6:
      return in_hole(best.values[1]) || in_hole(best.values[2]);
    case 2:
      return h1 != h2 && in_hole(best.values[1]) && in_hole(best.values[2]);
    default:
      return false;
  }
}

// Open-ended or double gutshot: two or more windows of five values holding four of all the values,
// at least one hole value and fewer than four board values.
bool straight_draw(const std::vector<int>& hole, const std::vector<int>& board) {
  std::vector<int> all = hole;
  all.insert(all.end(), board.begin(), board.end());
  const unsigned all_bits = value_bits(all);
  const unsigned hole_bits = value_bits(hole);
  const unsigned board_bits = value_bits(board);
  // One window is only a gutshot. 9 8 on 7 6 2 fills four places of both 5-9 and 6-10, a draw; 9 8
  // on 6 5 K fills four of 5-9 alone, no draw.
  int windows = 0;
  for (int low = 1; low <= 10; ++low)
    if (in_window(all_bits, low) >= 4 && in_window(hole_bits, low) >= 1 &&
        in_window(board_bits, low) < 4)
      ++windows;
  return windows >= 2;
}

}  // namespace

std::optional<std::string_view> size_bucket(std::optional<double> frac) {
  if (!frac || *frac <= 0) return std::nullopt;
  // The first edge above the fraction wins, so exactly 0.3 is already "third".
  for (const auto& [upper, name] : SIZE_BUCKETS)
    if (*frac < upper) return name;
  return SIZE_BUCKETS.back().second;
}

std::optional<FlopTexture> flop_texture(std::span<const models::DisplayCard> board) {
  if (board.size() < 3) return std::nullopt;
  auto cards = parse_all(board.first(3));
  if (!cards) return std::nullopt;
  std::vector<int> v;
  std::vector<std::string_view> suits;
  for (const auto& c : *cards) {
    v.push_back(c.value);
    if (std::find(suits.begin(), suits.end(), c.suit) == suits.end()) suits.push_back(c.suit);
  }
  std::sort(v.begin(), v.end(), std::greater<>());
  const bool paired = v[0] == v[1] || v[1] == v[2];

  FlopTexture t;
  const int top = v[0];
  t.high = top == 14 ? "A" : top == 13 ? "K" : top == 12 ? "Q" : top >= 10 ? "JT" : "low";
  t.suits = suits.size() == 1 ? "mono" : suits.size() == 2 ? "twotone" : "rainbow";

  if (paired) {
    t.connect = "paired";
  } else {
    // With v sorted high to low this is the distance from top to bottom card. For A 5 4 it is 10,
    // but with the ace as 1 it becomes 5 - 1 = 4, which counts as connected. The gap below keeps
    // the ace high.
    int spread = v[0] - v[2];
    if (v[0] == 14) spread = std::min(spread, v[1] - 1);  // the ace as 1 is the lowest
    const int gap = std::min(v[0] - v[1], v[1] - v[2]);
    t.connect = spread <= 4 ? "connected" : gap <= 2 ? "semi" : "dry";
  }

  // Suit comes before pairing and pairing before height, so a paired board never reaches the tests
  // below, and A K Q in mixed suits is "broadway" rather than ace high. "semi" counts as wet for
  // ace and king high, but as disconnected for lower boards.
  if (t.suits == "mono") {
    t.board_class = "monotone";
  } else if (paired) {
    t.board_class = "paired";
  } else if (v[2] >= 10) {
    t.board_class = "broadway";
  } else if (t.high == "A" || t.high == "K") {
    t.board_class = t.high + (t.connect == "dry" ? "-high dry" : "-high wet");
  } else if (top <= 9) {
    t.board_class = t.connect == "connected" ? "low connected" : "low disconnected";
  } else {
    t.board_class = t.connect == "connected" ? "mid connected" : "mid disconnected";
  }
  return t;
}

std::optional<std::string> new_card_class(std::span<const models::DisplayCard> board,
                                          std::string_view street) {
  size_t shown = 0;
  if (street == models::Street::TURN) {
    shown = 4;
  } else if (street == models::Street::RIVER) {
    shown = 5;
  } else {
    return std::nullopt;
  }
  if (board.size() < shown) return std::nullopt;
  auto cards = parse_all(board.first(shown));
  if (!cards) return std::nullopt;
  const ParsedCard fresh = cards->back();
  cards->pop_back();

  std::vector<int> before;
  int same_suit = 0;
  for (const auto& c : *cards) {
    before.push_back(c.value);
    if (c.suit == fresh.suit) ++same_suit;
  }
  if (std::find(before.begin(), before.end(), fresh.value) != before.end()) return "pairs";
  // Exactly two: the third card of a suit first makes a flush possible. With three already there,
  // the new card changes nothing and falls through.
  if (same_suit == 2) return "flush";
  std::vector<int> after = before;
  after.push_back(fresh.value);
  // Only a newly possible straight counts: 7 on 9 8 2 qualifies, any card after 9 8 7 does not.
  if (straight_possible(after) && !straight_possible(before)) return "straight";
  if (std::all_of(before.begin(), before.end(), [&](int v) { return fresh.value > v; }))
    return "over";
  return "brick";
}

std::optional<std::string> hand_strength(std::span<const models::DisplayCard> hole,
                                         std::span<const models::DisplayCard> board) {
  if (hole.size() != 2 || board.size() < 3 || board.size() > 5) return std::nullopt;
  auto hole_cards = parse_all(hole);
  auto board_cards = parse_all(board);
  if (!hole_cards || !board_cards) return std::nullopt;

  std::vector<models::DisplayCard> all(hole.begin(), hole.end());
  all.insert(all.end(), board.begin(), board.end());
  const HandRank best = best_hand_rank(all);
  if (board.size() == 5 && best == best_hand_rank(board)) return "air";  // the board plays

  const int h1 = (*hole_cards)[0].value;
  const int h2 = (*hole_cards)[1].value;
  // A pair lying on the board is not credited to the player: A 7 on K K 7 fails here and becomes
  // "medium" through its paired seven.
  if (best.category() >= 2 && made_with_hole_cards(best, h1, h2)) return "strong";

  std::vector<int> board_values;
  for (const auto& c : *board_cards) board_values.push_back(c.value);
  const int top_board = *std::max_element(board_values.begin(), board_values.end());
  if (h1 == h2) return h1 > top_board ? "top" : "medium";

  // 0 means no hole card pairs the board, as real values start at 2.
  int paired_high = 0;
  for (int h : {h1, h2})
    if (std::find(board_values.begin(), board_values.end(), h) != board_values.end())
      paired_high = std::max(paired_high, h);
  if (paired_high > 0) return paired_high == top_board ? "top" : "medium";

  // With five board cards nothing is left to come, so an unmade draw is air.
  if (board.size() <= 4) {
    for (const auto& hc : *hole_cards) {
      int suited = 0;
      for (const auto& c : *hole_cards) suited += c.suit == hc.suit;
      for (const auto& c : *board_cards) suited += c.suit == hc.suit;
      if (suited >= 4) return "draw";
    }
    if (straight_draw({h1, h2}, board_values)) return "draw";
  }
  return "air";
}

}  // namespace quillrake::core::analysis
