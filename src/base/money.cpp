/*
 * Converts dollar amounts and writes them as text, keeping the two steps apart: money_text only
 * formats, while ReportingCurrency::text and hand_money_text divide by the rate first and pass it
 * the result.
 */
#include "base/money.h"

#include "base/number_text.h"

namespace quillrake::base {

double fx_rate(std::string_view symbol) {
  for (const auto& [code, rate] : FX_TO_USD)
    if (code == symbol) return rate;
  return 1.0;
}

double usd_to_currency(std::optional<double> usd, std::string_view symbol) {
  if (!usd) return 0.0;
  const double rate = fx_rate(symbol);
  // A rate of 0 would make every amount infinite: leave the amount as it is.
  if (rate == 0.0) return *usd;
  // With "£", 13.524 dollars become 13.524 / 1.3524 = 10.
  return *usd / rate;
}

std::string money_text(std::string_view symbol, double amount, const MoneyStyle& style) {
  std::string out(symbol);
  if (style.with_plus) {
    // The symbol is already in `out`, so the sign lands behind it: "£" and 5 give "£+5.00".
    out += signed_fixed(amount, style.decimals, style.grouped);
  } else {
    out += style.grouped ? grouped(amount, style.decimals) : fixed(amount, style.decimals);
  }
  return out;
}

ReportingCurrency::ReportingCurrency(std::optional<std::string_view> symbol)
    : symbol_(symbol && !symbol->empty() ? std::string(*symbol) : std::string("$")) {}

void ReportingCurrency::convert(std::span<double> usd) const {
  const double rate = fx_rate(symbol_);
  // Dividing by 1.0 changes nothing, so "$" and unlisted symbols skip the loop.
  if (rate == 0.0 || rate == 1.0) return;  // as usd_to_currency leaves them
  for (double& v : usd) v /= rate;
}

std::string ReportingCurrency::text(double usd, const MoneyStyle& style) const {
  return money_text(symbol_, amount(usd), style);
}

std::string hand_currency_symbol(const std::optional<std::string>& native_currency,
                                 std::string_view fallback) {
  if (native_currency && !native_currency->empty()) return *native_currency;
  return std::string(fallback);
}

std::string hand_money_text(double usd, std::string_view symbol, const MoneyStyle& style) {
  return money_text(symbol, usd_to_currency(usd, symbol), style);
}

}  // namespace quillrake::base
