/*
 * Converts hands priced in several currencies and checks what the dollar conversion scales, moves
 * and leaves alone. The tests put a hand from one shared helper into a one-element vector, which
 * the conversion changes in place. The expected figures repeat the same double multiplication, so
 * plain equality works without a tolerance.
 */
#include "core/parsers/usd_conversion.h"

#include <gtest/gtest.h>

#include <vector>

#include "models/stakes.h"

namespace quillrake::core::parsers {
namespace {

// birch has no stack and folds without an amount, so the tests also cover absent values.
models::Hand priced_hand(const std::string& currency) {
  models::Hand hand;
  hand.hand_id = "1";
  hand.currency = currency;
  hand.small_blind = 0.02;
  hand.big_blind = 0.04;
  hand.total_pot = 1.00;
  hand.rake = 0.05;
  hand.players = {{"ash", 1, 4.00, {}}, {"birch", 2, std::nullopt, {}}};
  hand.actions = {{"PREFLOP", "ash", "Post SB", 0.02}, {"PREFLOP", "birch", "Fold", std::nullopt}};
  hand.winnings.set("ash", 0.95);
  hand.invested.set("ash", 0.50);
  return hand;
}

TEST(UsdConversion, PoundHandBecomesDollarsAndKeepsItsPrintedStakes) {
  std::vector<models::Hand> hands{priced_hand("£")};
  convert_hands_to_usd(hands);
  const models::Hand& h = hands[0];
  EXPECT_EQ(h.currency, "$");
  EXPECT_EQ(h.native_currency, "£");
  EXPECT_EQ(h.native_small_blind, 0.02);
  EXPECT_EQ(h.native_big_blind, 0.04);
  // Unrounded products, exactly as multiplied.
  EXPECT_EQ(h.small_blind, 0.02 * 1.3524);
  EXPECT_EQ(h.big_blind, 0.04 * 1.3524);
  EXPECT_EQ(h.total_pot, 1.3524);
  EXPECT_EQ(h.rake, 0.05 * 1.3524);
  EXPECT_EQ(h.players[0].stack, 4.00 * 1.3524);
  EXPECT_EQ(h.players[1].stack, std::nullopt);
  EXPECT_EQ(h.actions[0].amount, 0.02 * 1.3524);
  EXPECT_EQ(h.actions[1].amount, std::nullopt);
  EXPECT_EQ(h.winnings.get("ash"), 0.95 * 1.3524);
  // Invested amounts are expected to keep their number, unlike the winnings one line up.
  EXPECT_EQ(h.invested.get("ash"), 0.50);
  EXPECT_EQ(models::stakes_label(h), "£0.02/£0.04");
}

TEST(UsdConversion, OneToOneCurrenciesKeepEveryAmount) {
  for (const std::string symbol : {"$", "₮", "C$"}) {
    std::vector<models::Hand> hands{priced_hand(symbol)};
    // Copied before the conversion, so comparing whole hands also catches a change in a field that
    // is not set below.
    models::Hand expected = hands[0];
    convert_hands_to_usd(hands);
    expected.currency = "$";
    expected.native_currency = symbol;
    expected.native_small_blind = 0.02;
    expected.native_big_blind = 0.04;
    EXPECT_EQ(hands[0], expected) << symbol;
  }
}

TEST(UsdConversion, TournamentBuyInAndFeeStayAsPrinted) {
  models::Hand hand = priced_hand("€");
  hand.session_type = "tournament";
  hand.buy_in = 10.0;
  hand.fee = 1.0;
  std::vector<models::Hand> hands{hand};
  convert_hands_to_usd(hands);
  EXPECT_EQ(hands[0].buy_in, 10.0);
  EXPECT_EQ(hands[0].fee, 1.0);
  // The blinds are scaled in this same hand, so the unchanged buy-in does not come from a
  // conversion that did nothing.
  EXPECT_EQ(hands[0].big_blind, 0.04 * 1.1603);
  EXPECT_EQ(fx_rate("€"), 1.1603);
  EXPECT_EQ(fx_rate("¥"), 1.0);
}

}  // namespace
}  // namespace quillrake::core::parsers
