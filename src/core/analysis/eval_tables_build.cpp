#include "core/analysis/eval_tables_build.h"

#include <algorithm>
#include <bit>
#include <map>
#include <stdexcept>
#include <vector>

namespace quillrake::core::analysis {

namespace {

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

}  // namespace

detail::EvalTables build_eval_tables() {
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

}  // namespace quillrake::core::analysis
