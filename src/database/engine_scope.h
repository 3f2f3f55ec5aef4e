#pragma once

#include <exception>
#include <functional>
#include <string>

#include "database/query_conditions.h"
#include "database/scope.h"

// The leak engine's scope: the conditions over the stored decision nodes, the key a scope's
// result is cached under, and how a run is stopped. The Focus and practice storage share them.
namespace quillrake::database {

/// The optional stop check of an analysis: returns true once the caller wants the work stopped.
using StopCheck = std::function<bool()>;

/// Ends a stopped engine run (or any read-only analysis). Carries no message, so the pages'
/// error path receives an empty text and shows nothing.
class EngineCancelled : public std::exception {
 public:
  const char* what() const noexcept override { return ""; }
};

/// Throws EngineCancelled when `should_stop` is set and returns true.
void check_stop(const StopCheck& should_stop);

/// The engine's conditions over `decision_nodes` columns for a scope: the three cash / heads-up
/// exclusions always first, then the scope's period (only when both days are given, both
/// included), stake and site, each when given; every value travels as a parameter. The scope's
/// player is the hero the feeders bind themselves; its game type and position are not used (the
/// engine looks at cash decisions, every position but the heads-up ones).
detail::Conditions engine_conditions(const Scope& scope);

/// The key of one engine scope (`Scope::of(hero)` with the period, stake and site): the JSON array
/// [hero, first day, last day, stake, site] with nulls for what is not given (an empty text
/// counts as not given), compact with ", " and ASCII-escaped.
std::string signature(const Scope& scope);

}  // namespace quillrake::database
