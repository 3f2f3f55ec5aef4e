/*
 * Replays a hand's actions street by street to find what each player put in, then takes that from
 * the winnings for the profit. Commitments build up per street, are added to the hand totals when
 * the street changes, and the unmatched top is cut last. The actions must therefore be grouped by
 * street.
 */
#include "core/analysis/chip_accounting.h"

namespace quillrake::core::analysis {

namespace AK = models::ActionKind;

bool is_raise_like(std::string_view action, double committed_after, double current_bet_before) {
  if (action == AK::RAISE) return true;
  if (action == AK::ALLIN) return committed_after > current_bet_before + RAISE_EPSILON;
  return false;
}

double commitment_after(const models::Action& action, double committed_before) {
  const std::string_view kind = action.action;
  if (kind == AK::FOLD || kind == AK::CHECK) return committed_before;
  // A raise amount is the new total, the others are increments: from 2 committed, Raise 6 gives 6,
  // Call 6 gives 8.
  if (kind == AK::RAISE) return action.amount.value_or(committed_before);
  const double amount = action.amount.value_or(0.0);
  if (kind == AK::UNCALLED_RETURN) return committed_before - amount;
  return committed_before + amount;
}

void cap_largest_to_second(models::NameAmounts& totals) {
  if (totals.size() < 2) return;
  double* largest = nullptr;
  double second = 0.0;
  bool have_second = false;
  for (auto& [name, total] : totals) {
    // For 10, 25, 18 the runner-up goes from 10 to 18 and 25 is lowered to 18. The pointer refers
    // into `totals`, so no entry may be added during the pass.
    if (largest == nullptr || total > *largest) {
      if (largest != nullptr) {
        second = *largest;
        have_second = true;
      }
      largest = &total;
    } else if (!have_second || total > second) {
      second = total;
      have_second = true;
    }
  }
  if (largest != nullptr && have_second && *largest > second) *largest = second;
}

models::NameAmounts compute_invested(const models::Hand& hand) {
  models::NameAmounts totals;
  models::NameAmounts street;
  const std::string* current_street = nullptr;
  auto flush = [&] {
    for (const auto& [name, committed] : street) totals.add(name, committed);
    street.clear();
  };
  for (const auto& a : hand.actions) {
    if (current_street != nullptr && a.street != *current_street) flush();
    current_street = &a.street;
    if (a.action == AK::FOLD || a.action == AK::CHECK) continue;
    street.set(a.player, commitment_after(a, street.get(a.player)));
  }
  // The last street has no street change after it to trigger this.
  flush();
  cap_largest_to_second(totals);
  return totals;
}

double compute_profit(const models::Hand& hand, const models::NameAmounts& invested,
                      std::string_view player) {
  return hand.winnings.get(player) - invested.get(player);
}

double compute_profit(const models::Hand& hand, std::string_view player) {
  return compute_profit(hand, compute_invested(hand), player);
}

}  // namespace quillrake::core::analysis
