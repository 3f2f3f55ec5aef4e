#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

// The one way money reaches the screen. Every amount the database holds is US dollars,
// converted once at import by the built-in rate table below; a window shows it either in the
// player's reporting currency (results, graphs, what the queries sum up, "My C Won") or, in a
// column that says so, in the hand's own currency ("Won", "Pot", "Rake", the replayer), dividing
// by the rate the import multiplied by. No page multiplies or prints a stored amount itself:
//
//   const base::ReportingCurrency money(config::get_currency_symbol());
//   label->setText(q(money.text(totals.profit, {.with_plus = true})));   // "£+1,000.00"
//   cell = base::hand_money_text(pot_usd, base::hand_currency_symbol(hand.native_currency, "$"));
namespace quillrake::base {

/// US dollars per unit, by currency symbol. A symbol not listed counts one to one.
inline constexpr std::array<std::pair<std::string_view, double>, 3> FX_TO_USD = {{
    {"£", 1.3524},
    {"€", 1.1603},
    {"$", 1.0},
}};

/// The rate of `symbol` in FX_TO_USD; 1.0 for any other symbol ("₮" among them).
double fx_rate(std::string_view symbol);

/// A stored US-dollar amount in the currency of `symbol`: divided by its rate, so an amount of
/// a "£" hand comes back as its history printed it. An absent amount gives 0.0.
double usd_to_currency(std::optional<double> usd, std::string_view symbol);

/// How an amount is written. The default is "£-1,234.50": two decimals (ties to even on the
/// exact value), digits grouped by commas, a sign only when negative; `with_plus` also writes
/// "+" before a non-negative amount ("£+0.00").
struct MoneyStyle {
  bool with_plus = false;
  bool grouped = true;
  int decimals = 2;
};

/// Money text of an amount already in the currency of `symbol`: the symbol, the sign, the
/// digits ("£-12.50"). Only for amounts that are no stored dollars (a tournament's buy-in as
/// printed); stored amounts go through ReportingCurrency or hand_money_text.
std::string money_text(std::string_view symbol, double amount, const MoneyStyle& style = {});

/// The player's reporting currency: the profile's symbol, in which results and every sum the
/// queries give are shown. Cheap to copy.
class ReportingCurrency {
 public:
  /// `symbol` is the profile's currency symbol; "$" stands for an absent or empty one.
  explicit ReportingCurrency(std::optional<std::string_view> symbol = std::nullopt);

  /// The symbol amounts are shown after.
  const std::string& symbol() const { return symbol_; }
  /// A stored US-dollar amount in this currency.
  double amount(double usd) const { return usd_to_currency(usd, symbol_); }
  /// Stored US-dollar amounts in this currency, in place, each as amount() gives it (the
  /// running lines of a graph).
  void convert(std::span<double> usd) const;
  /// A stored US-dollar amount as text in this currency ("£+1,000.00" with `with_plus`).
  std::string text(double usd, const MoneyStyle& style = {}) const;

 private:
  std::string symbol_;
};

/// The symbol of a hand's own currency: its non-empty native symbol, else `fallback`.
std::string hand_currency_symbol(const std::optional<std::string>& native_currency,
                                 std::string_view fallback);

/// A stored US-dollar amount of one hand as text in that hand's own currency `symbol` (as
/// hand_currency_symbol gives it): "£19.80".
std::string hand_money_text(double usd, std::string_view symbol, const MoneyStyle& style = {});

}  // namespace quillrake::base
