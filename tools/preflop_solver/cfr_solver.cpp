/*
 * Trains a strategy for every decision node by sweeping the tree one depth level at a time. A
 * training pass goes down to turn regrets into strategies and reach probabilities, values the
 * terminal nodes from those reaches, then comes back up to combine child values and update regrets
 * and the strategy sums. Measuring exploitability reuses the first two steps with the average
 * strategy and comes back up with a best response instead. Both paths write the same strategy,
 * reach and value arrays, so what these hold depends on which ran last. Nodes of one level are
 * handled in parallel, which works because a node writes only its own data and, going down, its
 * children's reach.
 */
#include "cfr_solver.h"

#include <algorithm>
#include <cmath>

#include "thread_pool.h"

namespace quillrake::tools::preflop_solver {

namespace {

// Size of one node's block in reach_, value_ and best_: one row of CLASSES entries per seat. Seat
// 2, class 5 is at 2 * 169 + 5 = 343 within the block.
constexpr std::size_t STRIDE = static_cast<std::size_t>(SEATS) * CLASSES;

// Regret matching: the positive regrets normalised, uniform when none is positive.
void match_regrets(const double* regret, int actions, double* out) {
  // Regrets are stored action by action, so one class's entries lie CLASSES apart. Regrets of 3,
  // -1 and 1 have a positive total of 4 and give 0.75, 0 and 0.25; -2 and -1 have none and give
  // 0.5 each.
  for (int h = 0; h < CLASSES; ++h) {
    double total = 0;
    for (int a = 0; a < actions; ++a) total += std::max(regret[a * CLASSES + h], 0.0);
    for (int a = 0; a < actions; ++a) {
      out[a * CLASSES + h] =
          total > 0 ? std::max(regret[a * CLASSES + h], 0.0) / total : 1.0 / actions;
    }
  }
}

}  // namespace

// The tree and the pool are kept by reference and must outlive the solver. The equity table is
// read only here, into the two matrices below.
CfrSolver::CfrSolver(const GameTree& tree, const EquityTable& equity, ThreadPool& pool,
                     Options options)
    : tree_(tree), pool_(pool), options_(options) {
  const auto& nodes = tree_.nodes();
  const std::size_t n = nodes.size();
  std::vector<int> depth(n, 0);
  offset_.assign(n, 0);
  std::size_t total = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // Reads the parent's finished depth, so a parent must come before its children in the node
    // list. A negative parent marks a root at depth 0.
    if (nodes[i].parent >= 0) depth[i] = depth[static_cast<std::size_t>(nodes[i].parent)] + 1;
    if (static_cast<int>(levels_.size()) <= depth[i])
      levels_.resize(static_cast<std::size_t>(depth[i]) + 1);
    levels_[static_cast<std::size_t>(depth[i])].push_back(static_cast<int>(i));
    if (nodes[i].terminal != TerminalKind::None) {
      terminals_.push_back(static_cast<int>(i));
    } else {
      // Only decision nodes get a slice: with 3 actions the first takes 507 entries and the next
      // starts at 507. Terminal nodes keep offset 0, which belongs to another node, so check for a
      // terminal before using an offset.
      offset_[i] = total;
      total += static_cast<std::size_t>(nodes[i].num_actions) * CLASSES;
    }
  }
  regret_.assign(total, 0.0);
  strategy_sum_.assign(total, 0.0);
  strategy_.assign(total, 0.0);
  locks_.resize(n);
  reach_.assign(n * STRIDE, 0.0);
  value_.assign(n * STRIDE, 0.0);
  compat_t_.resize(CLASSES * CLASSES);
  compat_equity_t_.resize(CLASSES * CLASSES);
  for (int a = 0; a < CLASSES; ++a) {
    weight_[static_cast<std::size_t>(a)] = HandClasses::instance().weight(a);
    for (int b = 0; b < CLASSES; ++b) {
      // Stored with the opponent's class as the row, because evaluate_terminal fixes that class
      // and runs over the player's own classes; the inner loop then reads consecutive memory.
      const auto t = static_cast<std::size_t>(b * CLASSES + a);
      compat_t_[t] = equity.compat(a, b);
      compat_equity_t_[t] = equity.compat(a, b) * equity.equity(a, b);
    }
  }
}

// Takes effect at the next downward sweep. Give exactly one probability per action, in the node's
// action order, as the best response reads that many. Locking a class again adds a second entry,
// and the later one wins because entries are applied in order; the count goes up both times.
void CfrSolver::lock(int node, int cls, const std::vector<double>& probabilities) {
  locks_[static_cast<std::size_t>(node)].emplace_back(cls, probabilities);
  ++lock_count_;
}

void CfrSolver::apply_locks(int node, double* strategy) const {
  for (const auto& [cls, probabilities] : locks_[static_cast<std::size_t>(node)]) {
    for (std::size_t a = 0; a < probabilities.size(); ++a) {
      strategy[a * CLASSES + static_cast<std::size_t>(cls)] = probabilities[a];
    }
  }
}

// Fills strategy_ and reach_ from the root down, from the strategy sums when `average` is set and
// from the regrets otherwise. Either way the previous contents are overwritten.
void CfrSolver::top_down(bool average) {
  const auto& nodes = tree_.nodes();
  // Every class starts with reach 1, not with its share of the deals; weight_ comes in only when
  // exploitability sums over the classes.
  std::fill(reach(0), reach(0) + STRIDE, 1.0);
  // A level must be finished before the next starts, since its nodes write the reach that their
  // children read.
  for (const auto& level : levels_) {
    pool_.parallel_for(static_cast<int>(level.size()), [&](int k) {
      const int id = level[static_cast<std::size_t>(k)];
      const Node& node = nodes[static_cast<std::size_t>(id)];
      if (node.terminal != TerminalKind::None) return;
      const int actions = node.num_actions;
      double* strat = &strategy_[offset_[static_cast<std::size_t>(id)]];
      if (average) {
        const double* sum = &strategy_sum_[offset_[static_cast<std::size_t>(id)]];
        for (int h = 0; h < CLASSES; ++h) {
          double total = 0;
          for (int a = 0; a < actions; ++a) total += sum[a * CLASSES + h];
          for (int a = 0; a < actions; ++a)
            strat[a * CLASSES + h] = total > 0 ? sum[a * CLASSES + h] / total : 1.0 / actions;
        }
      } else {
        match_regrets(&regret_[offset_[static_cast<std::size_t>(id)]], actions, strat);
      }
      // Locks go in before the reach is passed on, so the nodes below and the strategy sums see
      // the locked play.
      apply_locks(id, strat);
      const double* r = reach(id);
      for (int a = 0; a < actions; ++a) {
        double* child = reach(node.first_child + a);
        std::copy(r, r + STRIDE, child);
        double* own = child + node.player * CLASSES;
        // Only the acting seat's row is scaled, so a row holds the product of that seat's own
        // choices. A class that takes its first action with 0.4 and a later one with 0.5 arrives
        // with 0.2.
        for (int h = 0; h < CLASSES; ++h) own[h] *= strat[a * CLASSES + h];
      }
    });
  }
}

void CfrSolver::evaluate_terminals() {
  pool_.parallel_for(static_cast<int>(terminals_.size()),
                     [&](int k) { evaluate_terminal(terminals_[static_cast<std::size_t>(k)]); });
}

// Values are per combo of the player's class: the payoff in big blinds times the chance that
// the others hold what they hold and play to this node. Card removal is counted between the
// player and each other seat, not among the other seats.
void CfrSolver::evaluate_terminal(int id) {
  const Node& node = tree_.nodes()[static_cast<std::size_t>(id)];
  const double* r = reach(id);
  double* v = value(id);
  // A node won by folds needs no equities, so `win` stays zero there and the function returns
  // before the showdown part.
  const bool showdown = node.terminal != TerminalKind::FoldWin;
  // mass[p][h]: chance that seat p holds a hand it plays to here, given a combo of class h;
  // win[p][h]: the same weighted by the equity of class h against it.
  std::array<std::array<double, CLASSES>, SEATS> mass{}, win{};
  double pot = 0;
  for (int p = 0; p < SEATS; ++p) {
    pot += node.contrib[static_cast<std::size_t>(p)];
    const bool live = node.live_mask & (1u << p);
    auto& m = mass[static_cast<std::size_t>(p)];
    auto& w = win[static_cast<std::size_t>(p)];
    const double* rp = r + p * CLASSES;
    for (int b = 0; b < CLASSES; ++b) {
      const double pb = rp[b];
      if (pb == 0) continue;
      const double* ct = &compat_t_[static_cast<std::size_t>(b) * CLASSES];
      for (int h = 0; h < CLASSES; ++h) m[static_cast<std::size_t>(h)] += pb * ct[h];
      if (showdown && live) {
        const double* cet = &compat_equity_t_[static_cast<std::size_t>(b) * CLASSES];
        for (int h = 0; h < CLASSES; ++h) w[static_cast<std::size_t>(h)] += pb * cet[h];
      }
    }
  }
  std::array<double, CLASSES> others{};
  for (int p = 0; p < SEATS; ++p) {
    const bool live = node.live_mask & (1u << p);
    // Live seats at a showdown are valued further down; this loop covers folded seats and the
    // winner of a pot that everyone else left.
    if (live && showdown) continue;
    const double c = node.contrib[static_cast<std::size_t>(p)];
    // With contributions of 2.5, 0.5 and 1 the pot is 4: the last live seat gains 1.5 and the
    // others lose 0.5 and 1.
    const double payoff = live ? pot - c : -c;
    others.fill(payoff);
    // Folded seats count too, since they must hold hands that fold on this path. The player's own
    // reach is left out, which makes the value counterfactual, as regrets need.
    for (int q = 0; q < SEATS; ++q) {
      if (q == p) continue;
      for (std::size_t h = 0; h < CLASSES; ++h) others[h] *= mass[static_cast<std::size_t>(q)][h];
    }
    std::copy(others.begin(), others.end(), v + p * CLASSES);
  }
  if (!showdown) return;

  std::vector<int> live;
  for (int p = 0; p < SEATS; ++p)
    if (node.live_mask & (1u << p)) live.push_back(p);
  // A showdown needs at least two live seats, or the exponent below divides by zero. For n = 2, g
  // is 1; for n = 3 it is about 0.79, and two equities of 0.5 give 0.25^0.79, or one third.
  const std::size_t n = live.size();
  // The n-way share from heads-up equities: (e1 * e2 ...)^g, g making n even hands share evenly.
  const double g = std::log(static_cast<double>(n)) / (static_cast<double>(n - 1) * std::log(2.0));
  std::array<double, CLASSES> folded{}, mass_product{}, equity_product{};
  for (int i : live) {
    folded.fill(1.0);
    for (int k = 0; k < SEATS; ++k) {
      if (node.live_mask & (1u << k)) continue;
      for (std::size_t h = 0; h < CLASSES; ++h) folded[h] *= mass[static_cast<std::size_t>(k)][h];
    }
    const double scale = node.win_scale[static_cast<std::size_t>(i)];
    const double c = node.contrib[static_cast<std::size_t>(i)];
    double* vi = v + i * CLASSES;
    if (n == 2) {
      // Heads-up stays linear in the opponent's range.
      const int j = live[0] == i ? live[1] : live[0];
      const auto& m = mass[static_cast<std::size_t>(j)];
      const auto& w = win[static_cast<std::size_t>(j)];
      // w is the mass times the equity, so this equals m * (scale * equity - c). With scale 20, c
      // 10, m 0.5 and w 0.3, the equity is 0.6 and the result 6 - 5 = 1.
      for (std::size_t h = 0; h < CLASSES; ++h) vi[h] = folded[h] * (scale * w[h] - c * m[h]);
      continue;
    }
    mass_product.fill(1.0);
    equity_product.fill(1.0);
    for (int j : live) {
      if (j == i) continue;
      const auto& m = mass[static_cast<std::size_t>(j)];
      const auto& w = win[static_cast<std::size_t>(j)];
      for (std::size_t h = 0; h < CLASSES; ++h) {
        mass_product[h] *= m[h];
        // Dividing by the mass gives the average equity against that seat's range; an empty range
        // gives 0 instead of 0 / 0.
        equity_product[h] *= m[h] > 0 ? w[h] / m[h] : 0.0;
      }
    }
    for (std::size_t h = 0; h < CLASSES; ++h) {
      vi[h] = mass_product[h] > 0
                  ? folded[h] * mass_product[h] * (scale * std::pow(equity_product[h], g) - c)
                  : 0.0;
    }
  }
}

// Expects the reach, strategy and terminal values of the same pass. The discounts use the number
// of passes already finished; on the first pass they are 0, as there is nothing to carry over.
void CfrSolver::bottom_up_train() {
  const auto& nodes = tree_.nodes();
  const double t = iterations_ + 1;
  const double prev = t - 1;
  // After 4 finished passes with alpha 1.5, positive regrets keep 8/9 of their size. A beta of 0
  // makes the negative factor 1/2 on every pass after the first.
  const double pos =
      prev > 0 ? std::pow(prev, options_.alpha) / (std::pow(prev, options_.alpha) + 1) : 0;
  const double neg =
      prev > 0 ? std::pow(prev, options_.beta) / (std::pow(prev, options_.beta) + 1) : 0;
  // Repeated over the passes, this gives pass k of T the weight (k / T)^gamma. With gamma 2, the
  // first of 10 passes counts 0.01 as much as the last.
  const double keep = prev > 0 ? std::pow(prev / t, options_.gamma) : 0;
  // Deepest level first, so child values are ready. Terminal nodes are passed over because
  // evaluate_terminals has already set theirs.
  for (auto level = levels_.rbegin(); level != levels_.rend(); ++level) {
    pool_.parallel_for(static_cast<int>(level->size()), [&](int k) {
      const int id = (*level)[static_cast<std::size_t>(k)];
      const Node& node = nodes[static_cast<std::size_t>(id)];
      if (node.terminal != TerminalKind::None) return;
      const int actions = node.num_actions;
      const int p = node.player;
      const std::size_t off = offset_[static_cast<std::size_t>(id)];
      const double* strat = &strategy_[off];
      double* v = value(id);
      std::fill(v, v + STRIDE, 0.0);
      for (int a = 0; a < actions; ++a) {
        const double* cv = value(node.first_child + a);
        for (int q = 0; q < SEATS; ++q) {
          // The acting seat's value is averaged over its own choices. The other seats' values are
          // simply added, because the reach behind them already contains the acting seat's
          // probabilities; weighting again would count these twice.
          if (q == p) {
            for (int h = 0; h < CLASSES; ++h)
              v[q * CLASSES + h] += strat[a * CLASSES + h] * cv[q * CLASSES + h];
          } else {
            for (int h = 0; h < CLASSES; ++h) v[q * CLASSES + h] += cv[q * CLASSES + h];
          }
        }
      }
      double* reg = &regret_[off];
      double* sum = &strategy_sum_[off];
      const double* own_reach = reach(id) + p * CLASSES;
      // A second loop over the actions, since a regret compares each action with the node's value,
      // which is complete only after the first.
      for (int a = 0; a < actions; ++a) {
        const double* cv = value(node.first_child + a) + p * CLASSES;
        for (int h = 0; h < CLASSES; ++h) {
          double& rg = reg[a * CLASSES + h];
          // The sign of the old regret picks the discount. After 4 passes with the default
          // options, a regret of 9 becomes 8, and an action worth 1 less than the node brings it
          // to 7.
          rg = rg * (rg > 0 ? pos : neg) + (cv[h] - v[p * CLASSES + h]);
          double& s = sum[a * CLASSES + h];
          // Weighted by the seat's own reach, so passes in which it rarely gets here with this
          // class count little towards the average.
          s = s * keep + own_reach[h] * strat[a * CLASSES + h];
        }
      }
    });
  }
}

// The order is fixed: each step reads what the one before wrote. The counter goes up last because
// bottom_up_train works out its discounts from the old count.
void CfrSolver::iterate() {
  top_down(false);
  evaluate_terminals();
  bottom_up_train();
  ++iterations_;
}

// Computes two things in one sweep: value_, where every seat follows strategy_, and best_, where
// the row of a seat assumes that seat alone deviates. One sweep serves all seats because a seat's
// terminal values do not depend on its own reach.
void CfrSolver::bottom_up_best_response(bool respect_locks) {
  const auto& nodes = tree_.nodes();
  best_.assign(value_.size(), 0.0);
  for (int id : terminals_) {
    std::copy(value(id), value(id) + STRIDE, &best_[static_cast<std::size_t>(id) * STRIDE]);
  }
  for (auto level = levels_.rbegin(); level != levels_.rend(); ++level) {
    pool_.parallel_for(static_cast<int>(level->size()), [&](int k) {
      const int id = (*level)[static_cast<std::size_t>(k)];
      const Node& node = nodes[static_cast<std::size_t>(id)];
      if (node.terminal != TerminalKind::None) return;
      const int p = node.player;
      const double* strat = &strategy_[offset_[static_cast<std::size_t>(id)]];
      double* v = value(id);
      double* b = &best_[static_cast<std::size_t>(id) * STRIDE];
      std::fill(v, v + STRIDE, 0.0);
      std::fill(b, b + STRIDE, 0.0);
      // Starts below any real value; starting at 0 would hide a class whose every action loses.
      for (int h = 0; h < CLASSES; ++h) b[p * CLASSES + h] = -1e300;
      for (int a = 0; a < node.num_actions; ++a) {
        const double* cv = value(node.first_child + a);
        const double* cb = &best_[static_cast<std::size_t>(node.first_child + a) * STRIDE];
        for (int q = 0; q < SEATS; ++q) {
          for (int h = 0; h < CLASSES; ++h) {
            const int i = q * CLASSES + h;
            if (q == p) {
              v[i] += strat[a * CLASSES + h] * cv[i];
              b[i] = std::max(b[i], cb[i]);
            } else {
              v[i] += cv[i];
              b[i] += cb[i];
            }
          }
        }
      }
      // Replaces the maximum for locked classes. With a lock of 0.3 and 0.7 and child values of 2
      // and 0, the class gets 0.6 where a free choice would get 2.
      if (respect_locks) {
        for (const auto& [cls, probabilities] : locks_[static_cast<std::size_t>(id)]) {
          const int i = p * CLASSES + cls;
          b[i] = 0;
          for (int a = 0; a < node.num_actions; ++a) {
            b[i] += probabilities[static_cast<std::size_t>(a)] *
                    best_[static_cast<std::size_t>(node.first_child + a) * STRIDE +
                          static_cast<std::size_t>(i)];
          }
        }
      }
    });
  }
}

// Overwrites strategy_, reach_ and value_ with those of the average strategy but leaves regrets,
// sums and the pass count alone, so training can go on afterwards.
CfrSolver::Exploitability CfrSolver::exploitability(bool respect_locks) {
  top_down(true);
  evaluate_terminals();
  bottom_up_best_response(respect_locks);
  Exploitability e;
  for (int p = 0; p < SEATS; ++p) {
    double ev = 0, br = 0;
    for (int h = 0; h < CLASSES; ++h) {
      // The index has no node part, so it reads the root's block, node 0. The class weights turn
      // values per class into a result per hand dealt.
      ev +=
          weight_[static_cast<std::size_t>(h)] * value_[static_cast<std::size_t>(p * CLASSES + h)];
      br += weight_[static_cast<std::size_t>(h)] * best_[static_cast<std::size_t>(p * CLASSES + h)];
    }
    e.ev[static_cast<std::size_t>(p)] = ev;
    e.best_response[static_cast<std::size_t>(p)] = br;
    e.nash_conv += br - ev;
  }
  return e;
}

// Works from the sums alone, so it needs no sweep first, but the node must be a decision node. A
// class with nothing accumulated gets an even split, which says nothing about how it should play.
std::vector<double> CfrSolver::average_strategy(int node) const {
  const Node& n = tree_.nodes()[static_cast<std::size_t>(node)];
  const double* sum = &strategy_sum_[offset_[static_cast<std::size_t>(node)]];
  std::vector<double> out(static_cast<std::size_t>(n.num_actions) * CLASSES);
  for (int h = 0; h < CLASSES; ++h) {
    double total = 0;
    for (int a = 0; a < n.num_actions; ++a) total += sum[a * CLASSES + h];
    for (int a = 0; a < n.num_actions; ++a) {
      out[static_cast<std::size_t>(a * CLASSES + h)] =
          total > 0 ? sum[a * CLASSES + h] / total : 1.0 / n.num_actions;
    }
  }
  apply_locks(node, out.data());
  return out;
}

// Returns the player's own part of the reach, without the chances of the others. A later iterate
// replaces it with the reach of the current strategy.
std::vector<double> CfrSolver::average_reach(int node, int player) const {
  const double* r =
      &reach_[static_cast<std::size_t>(node) * STRIDE + static_cast<std::size_t>(player) * CLASSES];
  return {r, r + CLASSES};
}

}  // namespace quillrake::tools::preflop_solver
