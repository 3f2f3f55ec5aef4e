#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace quillrake::tools::preflop_solver {

inline constexpr int CLASSES = 169;

/// Cards here are rank * 4 + suit, rank 0 the deuce and 12 the ace.
using Combo = std::pair<int, int>;

/// The 169 starting-hand classes in 13x13 grid order (index row * 13 + column, ace first):
/// pairs on the diagonal, suited above it, offsuit below it.
class HandClasses {
 public:
  static const HandClasses& instance();

  const std::string& label(int cls) const { return labels_[static_cast<std::size_t>(cls)]; }
  const std::vector<Combo>& combos(int cls) const { return combos_[static_cast<std::size_t>(cls)]; }
  /// Number of combos (6, 4 or 12) over 1326: the chance of being dealt the class.
  double weight(int cls) const { return weights_[static_cast<std::size_t>(cls)]; }
  /// Class index of a label, -1 when it is not one of the 169.
  int index_of(const std::string& label) const;

 private:
  HandClasses();
  std::array<std::string, CLASSES> labels_;
  std::array<std::vector<Combo>, CLASSES> combos_;
  std::array<double, CLASSES> weights_{};
};

}  // namespace quillrake::tools::preflop_solver
