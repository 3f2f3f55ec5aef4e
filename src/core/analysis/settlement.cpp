/*
 * Nets each name's collected money against what the action log says it put in, then spreads the
 * chosen player's net over the names with the opposite sign. The net map is finished before the
 * split begins, since the shares depend on the sum of the whole other side. Nothing is kept
 * between calls.
 */
#include "core/analysis/settlement.h"

#include <cmath>

#include "core/analysis/chip_accounting.h"

namespace quillrake::core::analysis {

namespace {

constexpr double SETTLE_EPSILON = 1e-9;

}  // namespace

models::NameAmounts settlement_for_player(const std::vector<models::Action>& actions,
                                          const models::NameAmounts& winnings,
                                          std::string_view player) {
  models::Hand log_only;
  log_only.actions = actions;
  const models::NameAmounts invested = compute_invested(log_only);

  models::NameAmounts net;
  for (const auto& [name, amount] : invested) net.set(name, winnings.get(name) - amount);
  for (const auto& [name, amount] : winnings)
    if (!net.contains(name)) net.set(name, amount);

  models::NameAmounts result;
  const double own = net.get(player);
  if (std::abs(own) <= SETTLE_EPSILON) return result;

  // The other side: the losers when the player won, the winners when it lost.
  const bool won = own > 0;
  double other_side = 0.0;
  for (const auto& [name, amount] : net)
    if (won ? amount < 0 : amount > 0) other_side += std::abs(amount);
  if (other_side <= SETTLE_EPSILON) return result;

  for (const auto& [name, amount] : net) {
    if (name == player) continue;
    // With own at 30 and losers at -10 and -40, other_side is 50 and the shares are 6 and 24,
    // which add up to 30 again.
    if (won && amount < 0) result.set(name, own * (-amount / other_side));
    if (!won && amount > 0) result.set(name, -(-own * amount / other_side));
  }
  return result;
}

}  // namespace quillrake::core::analysis
