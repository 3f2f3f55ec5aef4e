/*
 * Ranks poker hands of five to seven cards by applying the ranking rule directly to each five-card
 * choice and keeping the best. Card texts are turned into ids by card_id, ids into a value and a
 * suit, and these go through best_of to rank_five. The public functions check counts and cards
 * first, because the inner ones work on fixed arrays without checks. Apart from that path,
 * flush_value_of_ids adds up per-card keys for the table-driven evaluation.
 */
#include "core/analysis/hand_evaluator.h"

#include <algorithm>
#include <map>
#include <utility>

#include "base/errors.h"

namespace quillrake::core::analysis {

namespace {

struct Card {
  int value = 0;  // 2..14
  int suit = 0;   // 0..3
};

// Ids run rank by rank with four suits each: id 37 gives value 37 / 4 + 2 = 11 and suit 37 % 4 =
// 1.
Card card_of_id(int id) { return Card{id / 4 + 2, id % 4}; }

Card parse_card(std::string_view text) {
  const int id = card_id(text);
  if (id < 0) throw base::ValueError("Unknown card: " + std::string(text));
  return card_of_id(id);
}

// The ranking rule on five cards: values high to low, groups by count then value.
// Plain arrays throughout: the exhaustive test runs this millions of times in Debug builds.
HandRank rank_five(const Card* cards) {
  int v[5];
  bool flush = true;
  for (int i = 0; i < 5; ++i) {
    v[i] = cards[i].value;
    if (cards[i].suit != cards[0].suit) flush = false;
  }
  // Insertion sort, high to low: five elements and no allocation.
  for (int i = 1; i < 5; ++i)
    for (int j = i; j > 0 && v[j] > v[j - 1]; --j) {
      const int x = v[j];
      v[j] = v[j - 1];
      v[j - 1] = x;
    }

  // Five distinct values spanning exactly 4 must be consecutive, as in 9 8 7 6 5 where 9 - 5 = 4.
  const bool distinct = v[0] != v[1] && v[1] != v[2] && v[2] != v[3] && v[3] != v[4];
  int straight_high = 0;
  if (distinct && v[0] - v[4] == 4) straight_high = v[0];
  // The ace sorts first as 14, so A 5 4 3 2 spans 12 and fails the test above. It counts as five
  // high, below a six-high straight.
  if (v[0] == 14 && v[1] == 5 && v[2] == 4 && v[3] == 3 && v[4] == 2) straight_high = 5;

  // Groups of equal values, ordered by count (more first) then value (higher first); the values
  // are already high to low, so a stable insertion sort on count keeps the value order.
  int gcount[5] = {};
  // Entries past the last group stay zero, so the tests on group counts below can read them
  // without matching.
  int gvalue[5] = {};
  int n = 0;
  for (int i = 0; i < 5; ++i) {
    if (n > 0 && gvalue[n - 1] == v[i]) {
      ++gcount[n - 1];
    } else {
      gcount[n] = 1;
      gvalue[n] = v[i];
      ++n;
    }
  }
  // K K 9 9 9 starts as groups (2, 13) and (3, 9). The swap puts the nines first, which gives {6,
  // 9, 13}, nines full of kings.
  for (int i = 1; i < n; ++i)
    for (int j = i; j > 0 && gcount[j] > gcount[j - 1]; --j) {
      const int c = gcount[j];
      gcount[j] = gcount[j - 1];
      gcount[j - 1] = c;
      const int x = gvalue[j];
      gvalue[j] = gvalue[j - 1];
      gvalue[j - 1] = x;
    }
  struct Group {
    int first;
    int second;
  };
  const Group groups[5] = {{gcount[0], gvalue[0]},
                           {gcount[1], gvalue[1]},
                           {gcount[2], gvalue[2]},
                           {gcount[3], gvalue[3]},
                           {gcount[4], gvalue[4]}};

  // The strongest category is tested first and the order matters: a straight flush would also pass
  // as a flush or a straight, a full house as three of a kind, and two pair as one pair.
  if (straight_high && flush) return {8, straight_high};
  if (groups[0].first == 4) return {7, groups[0].second, groups[1].second};
  if (groups[0].first == 3 && groups[1].first == 2) return {6, groups[0].second, groups[1].second};
  if (flush) return {5, v[0], v[1], v[2], v[3], v[4]};
  if (straight_high) return {4, straight_high};
  if (groups[0].first == 3) return {3, groups[0].second, groups[1].second, groups[2].second};
  if (groups[0].first == 2 && groups[1].first == 2)
    return {2, groups[0].second, groups[1].second, groups[2].second};
  if (groups[0].first == 2)
    return {1, groups[0].second, groups[1].second, groups[2].second, groups[3].second};
  return {0, v[0], v[1], v[2], v[3], v[4]};
}

// Expects n from 5 to 7, which the callers check. Six cards give 6 subsets to rank and seven give
// 21.
HandRank best_of(const Card* cards, int n) {
  if (n == 5) return rank_five(cards);
  HandRank best;
  Card pick[5];
  // Every five-card subset, named by the one or two cards left out.
  for (int a = 0; a < n; ++a) {
    // With six cards b starts equal to a, so a single card is left out, and the break below ends
    // the inner loop after that one pass. With seven, b starts past a, so each pair is left out
    // once.
    for (int b = n == 6 ? a : a + 1; b < n; ++b) {
      int k = 0;
      for (int i = 0; i < n; ++i)
        if (i != a && i != b) pick[k++] = cards[i];
      const HandRank r = rank_five(pick);
      // A size of 0 marks that nothing has been ranked yet, so the first subset is always taken.
      if (best.size == 0 || r > best) best = r;
      if (n == 6) break;
    }
  }
  return best;
}

}  // namespace

namespace detail {
// The caller passes in sums already added up for the same cards; only the suit bits are gathered
// here. The ids index the key table directly, so they must be valid.
HandValue flush_value_of_ids(const int* cards, int count, std::uint64_t sums) {
  // The masks are added rather than tested card by card: a branch on each card's suit would be
  // mispredicted about as often as not.
  std::uint64_t bits = 0;
  for (int i = 0; i < count; ++i) bits += CARD_KEYS.bits.data()[cards[i]];
  return flush_value(sums, bits);
}
}  // namespace detail

const std::array<models::DisplayCard, DECK_SIZE>& full_deck() {
  // Built once on first use, and thread-safe as a function-local static. The returned reference
  // stays valid until the program ends.
  static const std::array<models::DisplayCard, DECK_SIZE> deck = [] {
    std::array<models::DisplayCard, DECK_SIZE> d;
    for (int id = 0; id < DECK_SIZE; ++id)
      d[static_cast<size_t>(id)] = std::string(1, models::RANK_CHARS[static_cast<size_t>(id / 4)]) +
                                   std::string(models::SUITS[static_cast<size_t>(id % 4)]);
    return d;
  }();
  return deck;
}

// Returns -1 for text that is not a card. Value 14 with the last suit, index 3, gives (14 - 2) * 4
// + 3 = 51.
int card_id(std::string_view card) {
  if (card.empty()) return -1;
  const int value = rank_value(card.front());
  if (value == 0) return -1;
  // Everything after the first character must equal a whole suit entry, so trailing characters
  // make the card unknown.
  const std::string_view suit = card.substr(1);
  for (size_t s = 0; s < models::SUITS.size(); ++s)
    if (suit == models::SUITS[s]) return (value - 2) * 4 + static_cast<int>(s);
  return -1;
}

// at() throws std::out_of_range for an id outside the deck; a negative id becomes a huge index and
// throws too.
const models::DisplayCard& card_text(int id) { return full_deck().at(static_cast<size_t>(id)); }

std::string to_string(const HandRank& rank) {
  std::string out = "(";
  for (int i = 0; i < rank.size; ++i) {
    if (i > 0) out += ", ";
    out += std::to_string(rank.values[static_cast<size_t>(i)]);
  }
  return out + ")";
}

HandRank rank_5(std::span<const models::DisplayCard> cards) {
  if (cards.size() != 5)
    throw base::ValueError("rank_5 needs exactly five cards, got " + std::to_string(cards.size()));
  Card c[5];
  for (size_t i = 0; i < 5; ++i) c[i] = parse_card(cards[i]);
  return rank_five(c);
}

HandRank best_hand_rank(std::span<const models::DisplayCard> cards) {
  if (cards.size() < 5 || cards.size() > 7)
    throw base::ValueError("best_hand_rank needs five to seven cards, got " +
                           std::to_string(cards.size()));
  // Seven slots are enough only because the count was checked above.
  Card c[7];
  for (size_t i = 0; i < cards.size(); ++i) c[i] = parse_card(cards[i]);
  return best_of(c, static_cast<int>(cards.size()));
}

HandRank best_hand_rank_ids(std::span<const int> cards) {
  if (cards.size() < 5 || cards.size() > 7)
    throw base::ValueError("best_hand_rank needs five to seven cards, got " +
                           std::to_string(cards.size()));
  Card c[7];
  for (size_t i = 0; i < cards.size(); ++i) {
    // Checked before conversion, since card_of_id would turn any integer into a card without
    // complaint.
    if (cards[i] < 0 || cards[i] >= DECK_SIZE)
      throw base::ValueError("Unknown card id: " + std::to_string(cards[i]));
    c[i] = card_of_id(cards[i]);
  }
  return best_of(c, static_cast<int>(cards.size()));
}

// Throws as best_hand_rank does on a wrong count or an unknown card.
int hand_category(std::span<const models::DisplayCard> cards) {
  return best_hand_rank(cards).category();
}

}  // namespace quillrake::core::analysis
