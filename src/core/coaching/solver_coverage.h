#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/coaching/leak_families.h"

// What the solver answers for a family's decisions, looked up from the built-in charts without
// any stored data: the solver's share of a decision's action, and the seat pairs and hand
// classes a family's solver comparison covers.
namespace quillrake::core::coaching {

/// The 169 hand classes in grid order: "AA", "AKs" ... "A2s", "AKo", "KK", "KQs" ...
const std::vector<std::string>& all_hands();

/// "SEAT|OPPONENT" (as in "BB|BTN") -> every hand class the solver answers there, separated by
/// single spaces, in all_hands() order. Pairs without an answered class have no entry.
using SolverCoverage = std::map<std::string, std::string, std::less<>>;
/// The same keys, each with its classes as a set (what readers make of a SolverCoverage).
using CoverageSets = std::map<std::string, std::set<std::string, std::less<>>, std::less<>>;

/// The solver's share (0 to 1) of the family's solver action for one decision; none when a seat,
/// the hole class or the family's solver action is missing, or the solver has no answer.
/// "BTN/SB" is read as "SB" on both seats.
std::optional<double> solver_rate(const Family& family, const std::optional<std::string>& position,
                                  const std::optional<std::string>& opponent,
                                  const std::optional<std::string>& hole);

/// Every seat pair the solver answers for this family; empty for a family without solver action.
SolverCoverage solver_coverage(const Family& family);
/// True when the decision lies inside `coverage`; false when a seat or the hole class is missing.
/// "BTN/SB" is read as "SB" on both seats.
bool covered_by(const CoverageSets& coverage, const std::optional<std::string>& position,
                const std::optional<std::string>& opponent, const std::optional<std::string>& hole);

}  // namespace quillrake::core::coaching
