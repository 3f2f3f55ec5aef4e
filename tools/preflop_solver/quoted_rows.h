#pragma once

#include <string>
#include <vector>

#include "base/json_writer.h"

namespace quillrake::tools::preflop_solver {

/// A reference row that the shipped charts keep exactly as quoted, whatever the solve says.
struct QuotedRow {
  std::string map;
  base::Json key;
  std::string hand;
  base::Json entry;             ///< null: the hand is absent (never played)
  bool only_if_absent = false;  ///< "opened": kept as 1.0 only when the solution never opens it
};

/// The quoted rows, in the order the provenance lists them.
const std::vector<QuotedRow>& quoted_rows();

}  // namespace quillrake::tools::preflop_solver
