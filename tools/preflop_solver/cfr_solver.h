#pragma once

#include <array>
#include <vector>

#include "equity_table.h"
#include "game_tree.h"

namespace quillrake::tools::preflop_solver {

class ThreadPool;

/// Discounted counterfactual regret minimisation over the whole tree, one strategy per hand
/// class, every seat updated on each pass. Ranges travel as vectors of 169 reach
/// probabilities, so an iteration is deterministic: no sampling.
class CfrSolver {
 public:
  struct Options {
    double alpha = 1.5;  ///< discount of positive regrets
    double beta = 0.0;   ///< discount of negative regrets
    double gamma = 2.0;  ///< weight of later strategies in the average
  };
  /// Each seat's expected result in big blinds per hand under the average strategy, and what a
  /// best response to the others' average strategies would win instead.
  struct Exploitability {
    std::array<double, SEATS> ev{};
    std::array<double, SEATS> best_response{};
    double nash_conv = 0;  ///< sum over seats of best response less ev
  };

  CfrSolver(const GameTree& tree, const EquityTable& equity, ThreadPool& pool, Options options);

  /// Fixes the strategy of one hand class at one decision node: one probability per action.
  /// Locked hands play exactly that in every iteration and in the average strategy.
  void lock(int node, int cls, const std::vector<double>& probabilities);
  int lock_count() const { return lock_count_; }

  void iterate();
  int iterations() const { return iterations_; }
  /// With `respect_locks`, a best response keeps the locked hands as locked; without, it may
  /// change them too, which measures what the locks themselves give away.
  Exploitability exploitability(bool respect_locks = true);

  /// Average strategy of a decision node: entry [action * 169 + class].
  std::vector<double> average_strategy(int node) const;
  /// Chance that `player` plays to `node` with each class under the average strategy; valid
  /// after `exploitability`.
  std::vector<double> average_reach(int node, int player) const;

 private:
  void top_down(bool average);
  void evaluate_terminals();
  void bottom_up_train();
  void bottom_up_best_response(bool respect_locks);
  void apply_locks(int node, double* strategy) const;
  void evaluate_terminal(int node);
  double* reach(int node) { return &reach_[static_cast<std::size_t>(node) * SEATS * CLASSES]; }
  double* value(int node) { return &value_[static_cast<std::size_t>(node) * SEATS * CLASSES]; }

  const GameTree& tree_;
  ThreadPool& pool_;
  Options options_;
  int iterations_ = 0;
  std::vector<std::vector<int>> levels_;  // decision and terminal nodes by depth
  std::vector<int> terminals_;
  std::vector<std::size_t> offset_;  // into regret_, strategy_sum_, strategy_
  std::vector<double> regret_, strategy_sum_, strategy_;
  std::vector<double> reach_, value_, best_;
  std::vector<double> compat_t_, compat_equity_t_;  // [opponent class * 169 + own class]
  std::array<double, CLASSES> weight_{};
  std::vector<std::vector<std::pair<int, std::vector<double>>>> locks_;  // by node
  int lock_count_ = 0;
};

}  // namespace quillrake::tools::preflop_solver
