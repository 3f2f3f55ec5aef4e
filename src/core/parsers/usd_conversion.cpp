#include "core/parsers/usd_conversion.h"

#include <optional>

namespace quillrake::core::parsers {
namespace {

void scale(std::optional<double>& value, double rate) {
  if (value) *value *= rate;
}

}  // namespace

void convert_hands_to_usd(std::vector<models::Hand>& hands) {
  for (models::Hand& hand : hands) {
    hand.native_currency = hand.currency;
    hand.native_small_blind = hand.small_blind;
    hand.native_big_blind = hand.big_blind;
    const double rate = fx_rate(hand.currency);
    // Filled in by count: assigned from a literal here, GCC 12 wrongly reports an overlapping
    // copy (-Wrestrict).
    hand.currency.assign(1, '$');
    if (rate == 1.0) continue;
    scale(hand.small_blind, rate);
    scale(hand.big_blind, rate);
    scale(hand.total_pot, rate);
    scale(hand.rake, rate);
    for (auto& player : hand.players) scale(player.stack, rate);
    for (auto& action : hand.actions) scale(action.amount, rate);
    for (auto& entry : hand.winnings) entry.second *= rate;
  }
}

}  // namespace quillrake::core::parsers
