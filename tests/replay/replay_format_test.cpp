/*
 * Checks how replay amounts and action labels are turned into text. Two tables of cases feed
 * format_amount and action_label with an explicit unit. The last test uses the calls that take no
 * unit, where the stored setting decides between big blinds and native currency, so it flips that
 * setting between calls. The expected texts are exact, down to the two decimals and a trailing
 * space.
 */
#include "core/replay/replay_format.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "analysis/hand_builder.h"
#include "config/data_home.h"
#include "config/settings.h"
#include "core/replay/replay_snapshot.h"

namespace quillrake::core::replay {
namespace {

using quillrake::test::CaseName;

// The optionals matter because absence is a case of its own: a big blind that is absent or zero
// leaves a bare number, even when a symbol is given.
struct AmountCase {
  std::string name;
  double amount;
  std::optional<double> big_blind;
  std::optional<std::string> native;
  AmountUnit unit;
  std::string expected;
};

void PrintTo(const AmountCase& c, std::ostream* os) { *os << c.name; }

class Amounts : public ::testing::TestWithParam<AmountCase> {};

TEST_P(Amounts, AreWrittenInTheUnit) {
  const AmountCase& c = GetParam();
  EXPECT_EQ(format_amount(c.amount, c.big_blind, c.native, c.unit), c.expected);
}

// Big-blind amounts are divided by the big blind, so 9.0 over 2.0 gives 4.50. 0.125 is exact in
// binary and lies halfway between 0.12 and 0.13, so it tells rounding to even from rounding up. A
// symbol without a known rate goes before the unconverted amount.
INSTANTIATE_TEST_SUITE_P(
    Replay, Amounts,
    ::testing::Values(
        AmountCase{"big_blinds", 9.0, 2.0, "£", AmountUnit::big_blinds, "4.50 BB"},
        AmountCase{"big_blinds_halves_to_even", 0.125, 1.0, std::nullopt, AmountUnit::big_blinds,
                   "0.12 BB"},
        AmountCase{"no_big_blind_no_unit", 12.5, std::nullopt, "£", AmountUnit::big_blinds,
                   "12.50"},
        AmountCase{"zero_big_blind_no_unit", 12.5, 0.0, "£", AmountUnit::native, "12.50"},
        // 26.77752 dollars are 19.80 pounds at the import's rate.
        AmountCase{"native_pounds", 26.77752, 0.1, "£", AmountUnit::native, "£19.80"},
        AmountCase{"native_absent_is_dollars", 3.5, 0.1, std::nullopt, AmountUnit::native, "$3.50"},
        AmountCase{"unknown_symbol_keeps_the_amount", 3.5, 0.1, "₮", AmountUnit::native, "₮3.50"},
        AmountCase{"negative", -4.0, 2.0, std::nullopt, AmountUnit::big_blinds, "-2.00 BB"}),
    CaseName{});

struct LabelCase {
  std::string name;
  std::string action;
  std::optional<double> amount;
  std::string expected;
};

void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.name; }

class Labels : public ::testing::TestWithParam<LabelCase> {};

TEST_P(Labels, NameTheAction) {
  const LabelCase& c = GetParam();
  EXPECT_EQ(action_label(c.action, c.amount, 2.0, std::nullopt, AmountUnit::big_blinds),
            c.expected);
}

// The test passes a big blind of 2, so a raise of 6.0 reads 3.00 BB. A call without an amount
// keeps the space after the verb, and text that is not a known action comes back unchanged,
// without its amount.
INSTANTIATE_TEST_SUITE_P(
    Replay, Labels,
    ::testing::Values(LabelCase{"post_sb", "Post SB", 1.0, "posts small blind 0.50 BB"},
                      LabelCase{"post_bb", "Post BB", 2.0, "posts big blind 1.00 BB"},
                      LabelCase{"fold", "Fold", std::nullopt, "folds"},
                      LabelCase{"check", "Check", std::nullopt, "checks"},
                      LabelCase{"call", "Call", 3.0, "calls 1.50 BB"},
                      LabelCase{"bet", "Bet", 4.0, "bets 2.00 BB"},
                      LabelCase{"raise", "Raise", 6.0, "raises to 3.00 BB"},
                      LabelCase{"allin", "Allin", 20.0, "is all-in 10.00 BB"},
                      LabelCase{"call_without_amount", "Call", std::nullopt, "calls "},
                      LabelCase{"other_text_unchanged", "Sits out", 5.0, "Sits out"}),
    CaseName{});

class StoredUnit : public test::DataHomeTest {};

TEST_F(StoredUnit, EveryFormattingCallReadsTheStore) {
  // Nothing is stored yet, so this relies on big blinds being the default: 26.77752 / 0.1 =
  // 267.7752, written 267.78.
  EXPECT_EQ(fmt_bb(26.77752, 0.1, std::string("£")), "267.78 BB");
  config::set_replayer_chips_in_bb(false);
  EXPECT_EQ(fmt_bb(26.77752, 0.1, std::string("£")), "£19.80");
  EXPECT_EQ(action_label("Bet", 26.77752, 0.1, std::string("£")), "bets £19.80");
  const models::Hand h = quillrake::test::HandBuilder().table({"Hero", "Vil"}).build();
  // No steps and index -1 give the table before any action: the pot is zero and the unit is what
  // changes.
  EXPECT_EQ(compute_snapshot(h, {}, -1, "Hero", true).pot_text, "Pot: $0.00");
  config::set_replayer_chips_in_bb(true);
  EXPECT_EQ(compute_snapshot(h, {}, -1, "Hero", true).pot_text, "Pot: 0.00 BB");
}

}  // namespace
}  // namespace quillrake::core::replay
