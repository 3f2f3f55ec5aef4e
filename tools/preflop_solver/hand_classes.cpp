/*
 * Builds the tables of starting-hand classes once, on the first instance() call. The constructor
 * fills labels, combos and weights in one pass over the grid, so a class index means the same hand
 * in each table.
 */
#include "hand_classes.h"

#include <algorithm>

#include "core/analysis/hand_notation.h"

namespace quillrake::tools::preflop_solver {

const HandClasses& HandClasses::instance() {
  static const HandClasses classes;
  return classes;
}

HandClasses::HandClasses() {
  for (int row = 0; row < 13; ++row) {
    for (int col = 0; col < 13; ++col) {
      const auto idx = static_cast<std::size_t>(row * 13 + col);
      // Row and column 0 stand for the ace, so ranks run backwards: row 0, column 1 gives hi 12
      // and lo 11, which is AKs.
      const int hi = 12 - std::min(row, col), lo = 12 - std::max(row, col);
      auto& combos = combos_[idx];
      if (row == col) {
        for (int s1 = 0; s1 < 4; ++s1)
          for (int s2 = s1 + 1; s2 < 4; ++s2) combos.emplace_back(hi * 4 + s1, hi * 4 + s2);
      } else if (row < col) {
        for (int s = 0; s < 4; ++s) combos.emplace_back(hi * 4 + s, lo * 4 + s);
      } else {
        // Four suits by four, less the four equal pairs, leaves 12 offsuit combos.
        for (int s1 = 0; s1 < 4; ++s1)
          for (int s2 = 0; s2 < 4; ++s2)
            if (s1 != s2) combos.emplace_back(hi * 4 + s1, lo * 4 + s2);
      }
      labels_[idx] = core::analysis::grid_layout()[static_cast<std::size_t>(row)]
                                                  [static_cast<std::size_t>(col)];
      weights_[idx] = static_cast<double>(combos.size()) / 1326.0;
    }
  }
}

// Linear scan with an exact, case-sensitive match.
int HandClasses::index_of(const std::string& label) const {
  for (int i = 0; i < CLASSES; ++i)
    if (labels_[static_cast<std::size_t>(i)] == label) return i;
  return -1;
}

}  // namespace quillrake::tools::preflop_solver
