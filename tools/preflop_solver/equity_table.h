#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hand_classes.h"

namespace quillrake::tools::preflop_solver {

class ThreadPool;

/// Hand-versus-hand preflop equity of the 169 classes, by Monte Carlo over boards with a fixed
/// seed, together with the card-removal weights between two classes.
class EquityTable {
 public:
  /// `samples` boards per pair of classes, spread evenly over the pair's compatible combos.
  /// Each pair has its own generator seeded from `seed` and the pair, so any thread count gives
  /// the same table.
  static EquityTable compute(int samples, std::uint64_t seed, ThreadPool& pool,
                             const std::function<void(int done, int total)>& progress);
  /// Reads a table written by `save` with the same samples and seed; false when absent or other.
  static bool load(const std::string& path, int samples, std::uint64_t seed, EquityTable& out);
  void save(const std::string& path) const;

  /// Equity (wins plus half the ties) of class a against class b over their compatible combos.
  double equity(int a, int b) const { return equity_[idx(a, b)]; }
  /// Chance that an opponent holds class b given one combo of class a: compatible combos / 1225.
  double compat(int a, int b) const { return compat_[idx(a, b)]; }
  int samples() const { return samples_; }
  std::uint64_t seed() const { return seed_; }

 private:
  static std::size_t idx(int a, int b) { return static_cast<std::size_t>(a * CLASSES + b); }

  int samples_ = 0;
  std::uint64_t seed_ = 0;
  std::vector<double> equity_;
  std::vector<double> compat_;
};

}  // namespace quillrake::tools::preflop_solver
