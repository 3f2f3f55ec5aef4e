#pragma once

#include <optional>
#include <string>
#include <string_view>

// How the replayer writes amounts: in big blinds, or in the hand's own currency.
namespace quillrake::core::replay {

/// The unit of every amount text, taken from the chips-in-big-blinds setting.
enum class AmountUnit { big_blinds, native };

/// The unit the settings store holds now (read on every call).
AmountUnit stored_amount_unit();

/// Formats one amount (US dollars) in `unit`. Without a big blind (absent or zero) the amount
/// has two decimals and no unit ("12.50") whatever the unit; in big blinds "4.50 BB"; in the
/// native currency its symbol ("$" when absent) and the amount converted back ("£19.80").
std::string format_amount(double amount, std::optional<double> big_blind,
                          const std::optional<std::string>& native_currency, AmountUnit unit);

/// format_amount in the unit the settings store holds at this moment.
std::string fmt_bb(double amount, std::optional<double> big_blind,
                   const std::optional<std::string>& native_currency = std::nullopt);

/// The log and status text of an action: "posts small blind X", "posts big blind X", "folds",
/// "checks", "calls X", "bets X", "raises to X", "is all-in X" (X the formatted amount, empty
/// without one); any other action text comes back unchanged.
std::string action_label(std::string_view action, std::optional<double> amount,
                         std::optional<double> big_blind,
                         const std::optional<std::string>& native_currency, AmountUnit unit);

/// action_label in the unit the settings store holds at this moment.
std::string action_label(std::string_view action, std::optional<double> amount,
                         std::optional<double> big_blind,
                         const std::optional<std::string>& native_currency = std::nullopt);

}  // namespace quillrake::core::replay
