#pragma once

#include <string_view>
#include <vector>

#include "base/money.h"
#include "models/hand.h"

// Every imported hand's money is stored in US dollars, converted once by a fixed table. The
// printed currency and blinds are kept beside them, so the stakes label and amounts shown in the
// hand's own currency survive.
namespace quillrake::core::parsers {

/// The day the built-in rates were taken (shown by the diagnostics).
inline constexpr std::string_view FX_RATES_AS_OF = "2026-09-04";

/// The built-in rates and their look-up live with the money rules every window shows amounts
/// by, so that shown amounts convert back with the rate the import used.
using base::fx_rate;
using base::FX_TO_USD;

/// Converts each hand in place: the printed currency and blinds go to the native fields, then
/// blinds, pot, rake, stacks, action amounts and winnings are multiplied by the rate (unrounded)
/// and the currency becomes "$". A rate of exactly 1.0 changes no amount. `invested`, `buy_in`
/// and `fee` stay as printed. Call it once per hand: a second pass would overwrite the printed
/// values with dollar values.
void convert_hands_to_usd(std::vector<models::Hand>& hands);

}  // namespace quillrake::core::parsers
