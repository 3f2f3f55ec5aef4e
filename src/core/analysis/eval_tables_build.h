#pragma once

// Works out the hand evaluator's tables from the ranking rules. Only the build runs it (through
// eval_tables_gen, which writes them out as the constant data the program is compiled with), so
// no start of the program spends time on them.

#include "core/analysis/hand_evaluator.h"

namespace quillrake::core::analysis {

/// Every table of detail::EvalTables. Throws std::logic_error if the rules give other than
/// HAND_VALUE_COUNT hand classes or the perfect hash cannot be placed.
detail::EvalTables build_eval_tables();

}  // namespace quillrake::core::analysis
