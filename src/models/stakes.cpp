/*
 * Formats a hand's blinds as stake text, with each blind and the symbol choosing its own fallback.
 */
#include "models/stakes.h"

#include "base/number_text.h"

namespace quillrake::models {

std::string stakes_label(const Hand& hand) {
  const double sb = hand.native_small_blind.value_or(hand.small_blind.value_or(0.0));
  const double bb = hand.native_big_blind.value_or(hand.big_blind.value_or(0.0));
  std::string symbol = "£";
  // An empty native symbol counts as absent, so the text does not lose its currency sign.
  if (hand.native_currency && !hand.native_currency->empty())
    symbol = *hand.native_currency;
  else if (!hand.currency.empty())
    symbol = hand.currency;
  return symbol + base::fixed(sb, 2) + "/" + symbol + base::fixed(bb, 2);
}

}  // namespace quillrake::models
