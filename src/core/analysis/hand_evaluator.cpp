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

  const bool distinct = v[0] != v[1] && v[1] != v[2] && v[2] != v[3] && v[3] != v[4];
  int straight_high = 0;
  if (distinct && v[0] - v[4] == 4) straight_high = v[0];
  if (v[0] == 14 && v[1] == 5 && v[2] == 4 && v[3] == 3 && v[4] == 2) straight_high = 5;

  // Groups of equal values, ordered by count (more first) then value (higher first); the values
  // are already high to low, so a stable insertion sort on count keeps the value order.
  int gcount[5] = {};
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

HandRank best_of(const Card* cards, int n) {
  if (n == 5) return rank_five(cards);
  HandRank best;
  Card pick[5];
  // Every five-card subset, named by the one or two cards left out.
  for (int a = 0; a < n; ++a) {
    for (int b = n == 6 ? a : a + 1; b < n; ++b) {
      int k = 0;
      for (int i = 0; i < n; ++i)
        if (i != a && i != b) pick[k++] = cards[i];
      const HandRank r = rank_five(pick);
      if (best.size == 0 || r > best) best = r;
      if (n == 6) break;
    }
  }
  return best;
}

// --- table construction ---------------------------------------------------------------------

using Counts = std::array<int, 13>;  // cards per rank index

// Best ranking that rank counts alone can make (no flush): the rules of rank_five applied to the
// best five of the multiset.
HandRank best_without_flush(const Counts& c) {
  // Highest rank index with at least `min_count` cards, other than the skipped ones; -1 if none.
  auto highest = [&](int min_count, int skip1 = -1, int skip2 = -1) {
    for (int r = 12; r >= 0; --r)
      if (c[static_cast<size_t>(r)] >= min_count && r != skip1 && r != skip2) return r;
    return -1;
  };
  // Appends the `k` highest single ranks other than `skip` as values.
  auto kickers = [&](HandRank& out, int k, int skip1 = -1, int skip2 = -1) {
    for (int r = 12; r >= 0 && k > 0; --r)
      if (c[static_cast<size_t>(r)] >= 1 && r != skip1 && r != skip2) {
        out.values[static_cast<size_t>(out.size++)] = r + 2;
        --k;
      }
  };
  const int quad = highest(4);
  if (quad >= 0) return {7, quad + 2, highest(1, quad) + 2};
  const int trips = highest(3);
  if (trips >= 0) {
    const int pair = highest(2, trips);
    if (pair >= 0) return {6, trips + 2, pair + 2};
  }
  // Straights, the wheel counting five high.
  for (int top = 12; top >= 3; --top) {
    bool run = true;
    for (int r = top; r > top - 5; --r)
      if (c[static_cast<size_t>(r < 0 ? 12 : r)] == 0) run = false;
    if (run) return {4, top + 2};
  }
  if (trips >= 0) {
    HandRank r{3, trips + 2};
    kickers(r, 2, trips);
    return r;
  }
  const int p1 = highest(2);
  if (p1 >= 0) {
    const int p2 = highest(2, p1);
    if (p2 >= 0) return {2, p1 + 2, p2 + 2, highest(1, p1, p2) + 2};
    HandRank r{1, p1 + 2};
    kickers(r, 3, p1);
    return r;
  }
  HandRank r{0};
  kickers(r, 5);
  return r;
}

// Best ranking of the cards of one suit given as a 13-bit rank mask with five or more bits.
HandRank best_flush(unsigned mask) {
  for (int top = 12; top >= 3; --top) {
    bool run = true;
    for (int r = top; r > top - 5; --r)
      if (!(mask & (1U << (r < 0 ? 12 : r)))) run = false;
    if (run) return {8, top + 2};
  }
  HandRank r{5};
  for (int x = 12; x >= 0 && r.size < 6; --x)
    if (mask & (1U << x)) r.values[static_cast<size_t>(r.size++)] = x + 2;
  return r;
}

std::uint32_t rank_sum(const Counts& c) {
  std::uint32_t s = 0;
  for (size_t r = 0; r < 13; ++r) s += static_cast<std::uint32_t>(c[r]) * detail::RANK_WEIGHTS[r];
  return s;
}

// Calls fn(counts) for every multiset of ranks with `total` cards, at most four of a rank.
template <typename Fn>
void for_each_multiset(int total, Fn&& fn) {
  Counts c{};
  auto rec = [&](auto&& self, int rank, int left) -> void {
    if (rank == 13) {
      if (left == 0) fn(c);
      return;
    }
    for (int k = 0; k <= std::min(4, left); ++k) {
      c[static_cast<size_t>(rank)] = k;
      self(self, rank + 1, left - k);
    }
    c[static_cast<size_t>(rank)] = 0;
  };
  rec(rec, 0, total);
}

struct HashedValue {
  std::uint32_t hash;
  std::uint16_t value;
};

// Fills a perfect hash. Buckets are placed largest first, each at the smallest displacement that
// lands all its slots on free ones.
template <int SLOT_BITS>
void place(const std::vector<HashedValue>& keys, detail::RankHash<SLOT_BITS>& table) {
  using Hash = detail::RankHash<SLOT_BITS>;
  struct Entry {
    std::uint32_t slot;
    std::uint16_t value;
  };
  std::vector<std::vector<Entry>> buckets(size_t{1} << detail::BUCKET_BITS);
  for (const HashedValue& k : keys)
    buckets[detail::hash_bucket(k.hash)].push_back({Hash::slot(k.hash), k.value});
  std::vector<std::uint32_t> order(buckets.size());
  for (std::uint32_t b = 0; b < order.size(); ++b) order[b] = b;
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return buckets[a].size() > buckets[b].size();
  });
  std::vector<char> used(size_t{1} << SLOT_BITS, 0);
  for (std::uint32_t b : order) {
    const std::vector<Entry>& entries = buckets[b];
    if (entries.empty()) break;
    // Two sums of one bucket on one slot can never be parted.
    for (size_t i = 0; i < entries.size(); ++i)
      for (size_t j = 0; j < i; ++j)
        if (entries[j].slot == entries[i].slot)
          throw std::logic_error("hand evaluator: slot clash");
    std::uint32_t d = 0;
    for (;; ++d) {
      if (d > 0xFFFF) throw std::logic_error("hand evaluator: no perfect hash");
      bool fits = true;
      for (size_t i = 0; i < entries.size() && fits; ++i)
        if (used[(entries[i].slot + d) & Hash::SLOT_MASK]) fits = false;
      if (fits) break;
    }
    table.displacement[b] = static_cast<std::uint16_t>(d);
    for (const Entry& e : entries) {
      const std::uint32_t slot = (e.slot + d) & Hash::SLOT_MASK;
      used[slot] = 1;
      table.value[slot] = e.value;
    }
  }
}

detail::EvalTables build_tables() {
  detail::EvalTables t;

  // Every distinct five-card ranking, worst first, numbered from 1.
  std::vector<HandRank> classes;
  for_each_multiset(5, [&](const Counts& c) { classes.push_back(best_without_flush(c)); });
  for (unsigned mask = 0; mask < 8192; ++mask)
    if (std::popcount(mask) == 5) classes.push_back(best_flush(mask));
  std::sort(classes.begin(), classes.end());
  classes.erase(std::unique(classes.begin(), classes.end()), classes.end());
  if (classes.size() != static_cast<size_t>(HAND_VALUE_COUNT))
    throw std::logic_error("hand evaluator: unexpected number of hand classes");
  std::map<std::array<int, 6>, HandValue> value_of;
  for (size_t i = 0; i < classes.size(); ++i) {
    t.rank_of[i + 1] = classes[i];
    value_of.emplace(classes[i].values, static_cast<HandValue>(i + 1));
  }

  for (unsigned mask = 0; mask < 8192; ++mask)
    if (std::popcount(mask) >= 5)
      t.flush_value[mask] = static_cast<std::uint16_t>(value_of.at(best_flush(mask).values));

  // Non-flush hands by rank sum, once for five to seven cards and once for seven alone.
  std::vector<HashedValue> any_count;
  std::vector<HashedValue> seven;
  for (int total = 5; total <= 7; ++total)
    for_each_multiset(total, [&](const Counts& c) {
      const HashedValue h{rank_sum(c) * detail::RANK_MULT,
                          static_cast<std::uint16_t>(value_of.at(best_without_flush(c).values))};
      any_count.push_back(h);
      if (total == 7) seven.push_back(h);
    });
  place(any_count, t.any_count);
  place(seven, t.seven);
  return t;
}

}  // namespace

namespace detail {
extern const EvalTables TABLES = build_tables();

HandValue flush_value_of_ids(const int* cards, int count, std::uint64_t sums) {
  // The masks are added rather than tested card by card: a branch on each card's suit would be
  // mispredicted about as often as not.
  std::uint64_t bits = 0;
  for (int i = 0; i < count; ++i) bits += CARD_KEYS.bits.data()[cards[i]];
  return flush_value(sums, bits);
}
}  // namespace detail

const std::array<models::DisplayCard, DECK_SIZE>& full_deck() {
  static const std::array<models::DisplayCard, DECK_SIZE> deck = [] {
    std::array<models::DisplayCard, DECK_SIZE> d;
    for (int id = 0; id < DECK_SIZE; ++id)
      d[static_cast<size_t>(id)] = std::string(1, models::RANK_CHARS[static_cast<size_t>(id / 4)]) +
                                   std::string(models::SUITS[static_cast<size_t>(id % 4)]);
    return d;
  }();
  return deck;
}

int card_id(std::string_view card) {
  if (card.empty()) return -1;
  const int value = rank_value(card.front());
  if (value == 0) return -1;
  const std::string_view suit = card.substr(1);
  for (size_t s = 0; s < models::SUITS.size(); ++s)
    if (suit == models::SUITS[s]) return (value - 2) * 4 + static_cast<int>(s);
  return -1;
}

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
    if (cards[i] < 0 || cards[i] >= DECK_SIZE)
      throw base::ValueError("Unknown card id: " + std::to_string(cards[i]));
    c[i] = card_of_id(cards[i]);
  }
  return best_of(c, static_cast<int>(cards.size()));
}

int hand_category(std::span<const models::DisplayCard> cards) {
  return best_hand_rank(cards).category();
}

}  // namespace quillrake::core::analysis
