/*
 * Words amounts and actions for the replayer. One function formats an amount in a given unit and
 * the action labels build on it; the overloads without a unit read the setting and pass it on.
 */
#include "core/replay/replay_format.h"

#include "base/money.h"
#include "base/number_text.h"
#include "config/settings.h"
#include "models/hand.h"

namespace quillrake::core::replay {

namespace AK = models::ActionKind;
using base::MoneyStyle;

AmountUnit stored_amount_unit() {
  return config::get_replayer_chips_in_bb() ? AmountUnit::big_blinds : AmountUnit::native;
}

std::string format_amount(double amount, std::optional<double> big_blind,
                          const std::optional<std::string>& native_currency, AmountUnit unit) {
  // A zero blind counts as absent, which also keeps the division below from dividing by zero. For
  // example, 9 with a big blind of 2 gives "4.50 BB".
  const bool has_bb = big_blind && *big_blind != 0.0;
  if (unit == AmountUnit::big_blinds || !has_bb) {
    if (!has_bb) return base::fixed(amount, 2);
    return base::fixed(amount / *big_blind, 2) + " BB";
  }
  const MoneyStyle plain{.grouped = false};
  return base::hand_money_text(amount, base::hand_currency_symbol(native_currency, "$"), plain);
}

// The setting is read anew on each call, so texts made around a settings change can differ in
// unit. Code that needs one unit throughout should read it once and use format_amount.
std::string fmt_bb(double amount, std::optional<double> big_blind,
                   const std::optional<std::string>& native_currency) {
  return format_amount(amount, big_blind, native_currency, stored_amount_unit());
}

std::string action_label(std::string_view action, std::optional<double> amount,
                         std::optional<double> big_blind,
                         const std::optional<std::string>& native_currency, AmountUnit unit) {
  // Evaluated only by the labels that name an amount, so folds, checks and unknown actions format
  // nothing.
  const auto x = [&] {
    return amount ? format_amount(*amount, big_blind, native_currency, unit) : std::string();
  };
  if (action == AK::POST_SB) return "posts small blind " + x();
  if (action == AK::POST_BB) return "posts big blind " + x();
  if (action == AK::FOLD) return "folds";
  if (action == AK::CHECK) return "checks";
  if (action == AK::CALL) return "calls " + x();
  if (action == AK::BET) return "bets " + x();
  if (action == AK::RAISE) return "raises to " + x();
  if (action == AK::ALLIN) return "is all-in " + x();
  return std::string(action);
}

std::string action_label(std::string_view action, std::optional<double> amount,
                         std::optional<double> big_blind,
                         const std::optional<std::string>& native_currency) {
  return action_label(action, amount, big_blind, native_currency, stored_amount_unit());
}

}  // namespace quillrake::core::replay
