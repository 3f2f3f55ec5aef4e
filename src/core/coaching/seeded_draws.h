#pragma once

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

/// The few random draws the drills need, written over the raw 64-bit output of std::mt19937_64:
/// the standard library's distributions differ between vendors, and a seeded plan must come out
/// the same everywhere.
namespace quillrake::core::coaching::draws {

using Generator = std::mt19937_64;

/// A whole number from 0 to bound - 1 with no modulo bias (rejects the short tail of the 2^64
/// range). `bound` must be at least 1.
inline std::uint64_t uniform_below(Generator& gen, std::uint64_t bound) {
  const std::uint64_t tail = (0 - bound) % bound;  // 2^64 mod bound
  for (;;) {
    const std::uint64_t x = gen();
    if (x >= tail) return x % bound;
  }
}

/// A real number in [0, 1) from the top 53 bits of one output.
inline double uniform_unit(Generator& gen) {
  return static_cast<double>(gen() >> 11) * (1.0 / 9007199254740992.0);
}

/// Fisher-Yates, from the back.
template <class T>
void shuffle(Generator& gen, std::vector<T>& items) {
  for (size_t i = items.size(); i > 1; --i) {
    const size_t j = static_cast<size_t>(uniform_below(gen, i));
    std::swap(items[i - 1], items[j]);
  }
}

/// An index picked with probability proportional to its weight, using one output. Negative
/// weights count as 0; when every weight is 0 the pick is uniform. `weights` must not be empty.
inline size_t weighted_pick(Generator& gen, const std::vector<double>& weights) {
  double total = 0.0;
  for (double w : weights) total += w > 0.0 ? w : 0.0;
  if (!(total > 0.0)) return static_cast<size_t>(uniform_below(gen, weights.size()));
  const double r = uniform_unit(gen) * total;
  double cumulative = 0.0;
  size_t last_positive = 0;
  for (size_t i = 0; i < weights.size(); ++i) {
    if (!(weights[i] > 0.0)) continue;
    cumulative += weights[i];
    last_positive = i;
    if (r < cumulative) return i;
  }
  return last_positive;  // r rounded up to the total
}

}  // namespace quillrake::core::coaching::draws
