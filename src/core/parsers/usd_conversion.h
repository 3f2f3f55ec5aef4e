#pragma once

#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "models/hand.h"

// Every imported hand's money is stored in US dollars, converted once by a fixed table. The
// printed currency and blinds are kept beside them, so the stakes label and amounts shown in the
// hand's own currency survive.
namespace quillrake::core::parsers {

/// The day the built-in rates were taken (shown by the diagnostics).
inline constexpr std::string_view FX_RATES_AS_OF = "2026-09-04";

/// US dollars per unit, by currency symbol. A symbol not listed counts one to one.
inline constexpr std::array<std::pair<std::string_view, double>, 3> FX_TO_USD = {{
    {"£", 1.3524},
    {"€", 1.1603},
    {"$", 1.0},
}};

/// The rate of `symbol` in FX_TO_USD; 1.0 for any other symbol ("₮" among them).
double fx_rate(std::string_view symbol);

/// Converts each hand in place: the printed currency and blinds go to the native fields, then
/// blinds, pot, rake, stacks, action amounts and winnings are multiplied by the rate (unrounded)
/// and the currency becomes "$". A rate of exactly 1.0 changes no amount. `invested`, `buy_in`
/// and `fee` stay as printed. Call it once per hand: a second pass would overwrite the printed
/// values with dollar values.
void convert_hands_to_usd(std::vector<models::Hand>& hands);

}  // namespace quillrake::core::parsers
