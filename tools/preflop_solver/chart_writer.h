#pragma once

#include <string>

#include "base/json_writer.h"
#include "cfr_solver.h"
#include "game_tree.h"

namespace quillrake::tools::preflop_solver {

/// Turns a solved tree into the chart lists of the range data file, keeps the quoted reference
/// rows over the solution, and measures how far the solution was from each of them.
class ChartWriter {
 public:
  /// Hands that reach a node with a smaller chance than this are left out of its chart.
  static constexpr double MIN_REACH = 1e-3;
  /// Average-strategy frequencies below this are convergence noise and are written as 0.
  static constexpr double MIN_FREQUENCY = 0.005;

  ChartWriter(const GameTree& tree, const CfrSolver& solver);

  /// Locks into `solver` every quoted row that fixes a whole strategy, so the rest of the
  /// solution answers the shipped rows. Rows of the 3-bet-only charts (their calls are not
  /// recorded) and the "must be opened" rows stay free. Returns the number of rows locked.
  static int lock_quoted_rows(const GameTree& tree, CfrSolver& solver);

  /// The range data file: eleven lists of chart objects.
  base::Json charts() const { return charts_; }
  /// Per quoted row: the solved entry, the kept entry and the largest difference.
  base::Json quoted_row_distances() const { return distances_; }
  /// Sanity checks of the emitted charts (widening opens, monotone pairs and suited aces,
  /// actions summing to at most 1), each with what it found.
  base::Json checks() const;

 private:
  void collect(const GameTree& tree, const CfrSolver& solver);
  void apply_quoted_rows();
  base::Json* find_chart(const std::string& map, const base::Json& key);

  base::Json charts_;
  base::Json distances_ = base::Json::array();
};

}  // namespace quillrake::tools::preflop_solver
