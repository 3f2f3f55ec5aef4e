/*
 * Checks how amounts stored in dollars are shown in another currency, by dividing them by the rate
 * fx_rate gives for the symbol. ReportingCurrency does this for the one currency a window reports
 * in, while the hand functions work with the symbol of a single hand. Expected texts cover sign,
 * grouping, decimals and rounding.
 */
#include "base/money.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/comma_locale.h"

namespace quillrake::base {
namespace {

// A stored amount and what a window shows for it in the reporting currency of `symbol`.
struct ReportingCase {
  // Also becomes the suffix of the test's name, so it must be unique and hold only letters, digits
  // and underscores.
  const char* name;
  // A view that owns nothing; the cases fill it from string literals, which last for the whole
  // run.
  std::optional<std::string_view> symbol;
  double stored_usd;
  MoneyStyle style;
  const char* shown;
};
void PrintTo(const ReportingCase& c, std::ostream* os) { *os << c.name; }

class InReportingCurrency : public ::testing::TestWithParam<ReportingCase> {};

TEST_P(InReportingCurrency, ShowsTheStoredDollarsInThePlayersCurrency) {
  const ReportingCase& c = GetParam();
  // The minus sign survives rounding to zero, so -0.004 pounds' worth shows as £-0.00, while an
  // exact tie such as 0.125 goes to the even digit, 0.12.
  EXPECT_EQ(ReportingCurrency(c.symbol).text(c.stored_usd, c.style), c.shown);
}

// The pound and euro amounts are the dollars an import stores for a history that printed the
// shown amount (the printed amount times the built-in rate).
INSTANTIATE_TEST_SUITE_P(
    Cases, InReportingCurrency,
    ::testing::Values(
        ReportingCase{
            "pound_win_not_inflated", "£", 1000.0 * 1.3524, {.with_plus = true}, "£+1,000.00"},
        ReportingCase{"pound_loss_to_the_penny", "£", -0.44 * 1.3524, {}, "£-0.44"},
        ReportingCase{"pound_small_stake_pot", "£", 1.3524, {}, "£1.00"},
        ReportingCase{"euro", "€", 12345.5 * 1.1603, {.with_plus = true}, "€+12,345.50"},
        ReportingCase{"dollars_unchanged", "$", -1234.5, {}, "$-1,234.50"},
        ReportingCase{"absent_symbol_is_dollars", std::nullopt, 7.25, {}, "$7.25"},
        ReportingCase{"empty_symbol_is_dollars", "", 7.25, {.with_plus = true}, "$+7.25"},
        ReportingCase{"symbol_without_rate_one_to_one", "₮", 50.0, {}, "₮50.00"},
        ReportingCase{"zero_signed", "£", 0.0, {.with_plus = true}, "£+0.00"},
        ReportingCase{"tiny_loss_keeps_its_sign", "£", -0.004, {.with_plus = true}, "£-0.00"},
        ReportingCase{"half_to_even", "$", 0.125, {}, "$0.12"},
        ReportingCase{"ungrouped", "$", 12345.0, {.grouped = false}, "$12345.00"},
        ReportingCase{"one_decimal", "$", 2.25, {.decimals = 1}, "$2.2"}),
    [](const ::testing::TestParamInfo<ReportingCase>& param) { return param.param.name; });

TEST(InReportingCurrency, ALineConvertsAsEachAmountDoes) {
  for (std::string_view symbol : {"£", "€", "$", "₮"}) {
    const ReportingCurrency money(symbol);
    std::vector<double> line = {0.0, 1352.4, -0.44, 1e-7, 12345.678};
    // convert overwrites the line in place, so this copy keeps the dollars to compare with.
    const std::vector<double> stored = line;
    money.convert(line);
    ASSERT_EQ(line.size(), stored.size());
    // Exact equality on purpose: the two ways of converting may not differ even in the last bit.
    for (size_t i = 0; i < line.size(); ++i) EXPECT_EQ(line[i], money.amount(stored[i])) << symbol;
  }
  std::vector<double> pounds = {1.3524 * 1000};
  ReportingCurrency("£").convert(pounds);
  EXPECT_DOUBLE_EQ(pounds[0], 1000.0);
}

TEST(HandMoney, AHandsOwnCurrencyComesBackAsPrinted) {
  // 13.524 dollars stored for a "£" hand printed £10.00.
  EXPECT_EQ(hand_money_text(13.524, "£"), "£10.00");
  EXPECT_EQ(hand_money_text(13.524, "£", {.with_plus = true}), "£+10.00");
  EXPECT_EQ(hand_money_text(-0.75 * 1.1603, "€", {.with_plus = true}), "€-0.75");
  EXPECT_EQ(hand_money_text(19.8, "$", {.grouped = false}), "$19.80");
  EXPECT_DOUBLE_EQ(usd_to_currency(13.524, "£"), 10.0);
  // An absent amount counts as zero.
  EXPECT_EQ(usd_to_currency(std::nullopt, "£"), 0.0);
  EXPECT_EQ(hand_currency_symbol(std::string("€"), "£"), "€");
  // The second argument is the fallback for a hand with a missing symbol or, as next, an empty
  // one.
  EXPECT_EQ(hand_currency_symbol(std::nullopt, "£"), "£");
  EXPECT_EQ(hand_currency_symbol(std::string(), "$"), "$");
}

TEST(HandMoney, RatesOfTheImport) {
  EXPECT_EQ(fx_rate("£"), 1.3524);
  EXPECT_EQ(fx_rate("€"), 1.1603);
  EXPECT_EQ(fx_rate("$"), 1.0);
  // A symbol without a rate gets 1.0, so its amounts are shown unchanged.
  EXPECT_EQ(fx_rate("₮"), 1.0);
  EXPECT_EQ(fx_rate(""), 1.0);
}

TEST(HandMoney, TheSameTextUnderADecimalCommaLocale) {
  test::CommaLocale comma;
  // If the locale were missing, the checks below would run without a decimal comma and pass for
  // nothing.
  ASSERT_TRUE(comma.active()) << "the de_DE.UTF-8 locale is not installed";
  EXPECT_EQ(ReportingCurrency("£").text(-1234.5 * 1.3524), "£-1,234.50");
  EXPECT_EQ(money_text("$", 1234.5, {.with_plus = true}), "$+1,234.50");
}

}  // namespace
}  // namespace quillrake::base
