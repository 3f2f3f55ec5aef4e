/*
 * Answers how often the solver takes a family's action in a decision, and which seat pairs and
 * hand classes it can answer at all. solver_coverage probes solver_rate with each pair of
 * different seats and each starting hand and joins the answered classes into text. covered_by
 * later checks a decision against the set form of that result, without asking the solver again.
 */
#include "core/coaching/solver_coverage.h"

#include <array>
#include <string_view>

#include "core/analysis/hand_notation.h"
#include "core/coaching/gto_action_mix.h"

namespace quillrake::core::coaching {

namespace {

constexpr std::array<std::string_view, 6> SEATS{"UTG", "MP", "CO", "BTN", "SB", "BB"};

// The view refers to the argument's own characters unless it is "BTN/SB", so the caller's string
// must outlive it.
std::string_view seat_of(std::string_view seat) { return seat == "BTN/SB" ? "SB" : seat; }

}  // namespace

// The 169 starting hands in chart order, row by row.
const std::vector<std::string>& all_hands() {
  // Built once, on the first call; the returned reference stays valid until the program ends.
  static const std::vector<std::string> hands = [] {
    std::vector<std::string> out;
    out.reserve(169);
    for (const auto& row : core::analysis::grid_layout())
      out.insert(out.end(), row.begin(), row.end());
    return out;
  }();
  return hands;
}

std::optional<double> solver_rate(const Family& family, const std::optional<std::string>& position,
                                  const std::optional<std::string>& opponent,
                                  const std::optional<std::string>& hole) {
  if (!hole || !family.solver_action || !position || !opponent) return std::nullopt;
  // Any benchmark other than "solver_vs_open" is looked up as facing a 3-bet after opening.
  const std::string_view spot =
      family.benchmark == "solver_vs_open" ? DECISION_VS_OPEN : DECISION_FACING_3BET_AFTER_OPEN;
  const auto mix = gto_action_mix(spot, seat_of(*position), seat_of(*opponent), *hole);
  if (!mix) return std::nullopt;
  const double* share = mix->find(*family.solver_action);
  if (!share) return std::nullopt;
  return *share;
}

SolverCoverage solver_coverage(const Family& family) {
  SolverCoverage out;
  if (!family.solver_action) return out;
  for (std::string_view seat : SEATS) {
    for (std::string_view opponent : SEATS) {
      if (seat == opponent) continue;
      const std::optional<std::string> pos{std::string(seat)};
      const std::optional<std::string> opp{std::string(opponent)};
      std::string classes;
      for (const std::string& hand : all_hands()) {
        // Tests for an answer, not its size: a share of 0 still counts as covered.
        if (!solver_rate(family, pos, opp, hand)) continue;
        if (!classes.empty()) classes += ' ';
        classes += hand;
      }
      if (!classes.empty()) out.emplace(*pos + "|" + *opp, std::move(classes));
    }
  }
  return out;
}

bool covered_by(const CoverageSets& coverage, const std::optional<std::string>& position,
                const std::optional<std::string>& opponent,
                const std::optional<std::string>& hole) {
  if (!position || !opponent || !hole) return false;
  // Keys must match the "SEAT|OPPONENT" form built in solver_coverage, whose seats never include
  // "BTN/SB"; without the mapping such decisions would find no entry.
  std::string key(seat_of(*position));
  key += '|';
  key += seat_of(*opponent);
  const auto it = coverage.find(key);
  return it != coverage.end() && it->second.contains(*hole);
}

}  // namespace quillrake::core::coaching
