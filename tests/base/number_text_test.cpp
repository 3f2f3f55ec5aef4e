/*
 * Pins rounding and number text to Python's results, and parsing to strtod's. The locale table
 * runs each conversion before and after switching to a decimal comma and expects the same bytes.
 * Parsing is checked on chosen edge cases, on texts from a fixed-seed generator and on each cent
 * amount below 1000, with parse_number and parse_amount held to the same results.
 */
#include "base/number_text.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/comma_locale.h"
#include "base/errors.h"
#include "base/rounding.h"

namespace quillrake::base {
namespace {

struct RoundCase {
  double x;
  int ndigits;
  double expected;
};
void PrintTo(const RoundCase& c, std::ostream* os) { *os << c.x << " to " << c.ndigits; }

class RoundTo : public ::testing::TestWithParam<RoundCase> {};

// Expected values are Python's round(x, n).
TEST_P(RoundTo, MatchesPythonRound) {
  const auto& c = GetParam();
  // Rounding must go by the double's exact value. 2.675 is stored slightly below its decimal text,
  // so it gives 2.67; multiplying by 100 first would yield exactly 267.5 and end at 2.68.
  EXPECT_EQ(round_to(c.x, c.ndigits), c.expected);
}

// 0.125 and 0.375 are stored exactly, so they are true ties and go to the even digits 0.12 and
// 0.38. With 250 or 300 places there is nothing to round and the value must come back unchanged,
// although scaling 1e300 by 10^250 would overflow.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoundTo,
    ::testing::Values(RoundCase{2.675, 2, 2.67}, RoundCase{0.125, 2, 0.12},
                      RoundCase{0.375, 2, 0.38}, RoundCase{1.005, 2, 1.0},
                      RoundCase{42.857142857, 2, 42.86}, RoundCase{-2.5, 0, -2.0},
                      RoundCase{2.5, 0, 2.0}, RoundCase{3.5, 0, 4.0}, RoundCase{0.05, 1, 0.1},
                      RoundCase{0.15, 1, 0.1}, RoundCase{0.25, 1, 0.2},
                      RoundCase{1250.0, -2, 1200.0}, RoundCase{1e300, 250, 1e300},
                      RoundCase{-1.5e17, 250, -1.5e17}, RoundCase{0.5, 300, 0.5},
                      RoundCase{1350.0, -2, 1400.0}));

struct LocaleCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table must capture nothing. Numeric results go
  // through repr_float, whose round-trip text would show a difference in the last bit.
  std::string (*convert)();
  const char* expected;
};
void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.name; }

class UnderCommaLocale : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(UnderCommaLocale, GivesTheSameBytesAsUnderC) {
  const auto& c = GetParam();
  EXPECT_EQ(c.convert(), c.expected) << "C locale";
  // Switched only after the first check; the destructor brings the old locale back even when the
  // assertion below ends the test early.
  test::CommaLocale comma;
  ASSERT_TRUE(comma.active()) << "the de_DE.UTF-8 locale is not installed";
  EXPECT_EQ(c.convert(), c.expected) << "decimal-comma locale";
}

INSTANTIATE_TEST_SUITE_P(
    Kit, UnderCommaLocale,
    ::testing::Values(
        LocaleCase{"round_to", [] { return repr_float(round_to(42.857142857, 2)); }, "42.86"},
        LocaleCase{"round_to_tie", [] { return repr_float(round_to(2.675, 2)); }, "2.67"},
        LocaleCase{"round_to_one_decimal", [] { return repr_float(round_to(0.15, 1)); }, "0.1"},
        LocaleCase{"format_g", [] { return format_g(2.5); }, "2.5"},
        LocaleCase{"format_g_exponent", [] { return format_g(1234567.0); }, "1.23457e+06"},
        LocaleCase{"format_g_small", [] { return format_g(0.00001); }, "1e-05"},
        LocaleCase{"format_g_precision", [] { return format_g(3.14159265, 3); }, "3.14"},
        LocaleCase{"fixed", [] { return fixed(1234.5, 2); }, "1234.50"},
        LocaleCase{"grouped", [] { return grouped(1234567.891, 2); }, "1,234,567.89"},
        LocaleCase{"repr_float", [] { return repr_float(0.1); }, "0.1"},
        LocaleCase{"parse_number", [] { return repr_float(parse_number("1234.50")); }, "1234.5"},
        LocaleCase{"parse_number_long",
                   [] { return repr_float(parse_number("1234567890123456.5")); },
                   "1234567890123456.5"},
        LocaleCase{"parse_number_bare_dot", [] { return repr_float(parse_number("7.")); }, "7.0"},
        LocaleCase{"parse_amount", [] { return repr_float(parse_amount("0.25")); }, "0.25"},
        LocaleCase{"comma_is_no_decimal_point",
                   [] {
                     // The comma must be refused even where the locale uses it as the decimal
                     // point. The error's message is returned as text so that the case fits the
                     // table.
                     try {
                       return repr_float(parse_number("1,5"));
                     } catch (const ValueError& e) {
                       return std::string(e.what());
                     }
                   },
                   "could not convert to a number: '1,5'"}),
    [](const ::testing::TestParamInfo<LocaleCase>& param) {
      return std::string(param.param.name);
    });

TEST(RoundToInt, TiesGoToEven) {
  EXPECT_EQ(round_to_int(72.5), 72);
  EXPECT_EQ(round_to_int(73.5), 74);
  EXPECT_EQ(round_to_int(-0.5), 0);
  EXPECT_EQ(round_to_int(-1.5), -2);
  // Infinity has no integer value, and converting it with a cast would be undefined behaviour, so
  // it throws.
  EXPECT_THROW(round_to_int(std::numeric_limits<double>::infinity()), ValueError);
}

TEST(RoundTo, NegativeZeroKeepsItsSign) {
  // -0.0 == 0.0 is true, so an equality check could not see the sign; signbit can.
  EXPECT_TRUE(std::signbit(round_to(-0.001, 2)));
  EXPECT_EQ(fixed(round_to(-0.001, 2), 2), "-0.00");
}

TEST(NumberText, FixedGroupedAndSigned) {
  EXPECT_EQ(fixed(2.675, 2), "2.67");
  EXPECT_EQ(fixed(1234.5, 2), "1234.50");
  EXPECT_EQ(fixed(-0.001, 2), "-0.00");
  EXPECT_EQ(grouped(1234567.891, 2), "1,234,567.89");
  EXPECT_EQ(grouped(-1234.5, 2), "-1,234.50");
  EXPECT_EQ(grouped(999.995, 2), "1,000.00");  // rounding can carry into a new group
  EXPECT_EQ(grouped(999999.5, 0), "1,000,000");
  EXPECT_EQ(grouped_int(0), "0");
  EXPECT_EQ(grouped_int(1234), "1,234");
  EXPECT_EQ(grouped_int(-123456), "-123,456");
  EXPECT_EQ(signed_fixed(3.0, 2), "+3.00");
  // The sign follows the value before rounding: -0.001 keeps its minus although its digits are all
  // zero, and 0.0 gets a plus.
  EXPECT_EQ(signed_fixed(-0.001, 2), "-0.00");
  EXPECT_EQ(signed_fixed(0.0, 2), "+0.00");
  EXPECT_EQ(signed_fixed(12345.0, 1, true), "+12,345.0");
}

TEST(NumberText, PercentG) {
  EXPECT_EQ(format_g(0.0001), "0.0001");
  // The exponent form starts below 0.0001 and, with six significant digits, from a million up.
  EXPECT_EQ(format_g(0.00001), "1e-05");
  EXPECT_EQ(format_g(123456789.0), "1.23457e+08");
  EXPECT_EQ(format_g(2.5), "2.5");
  EXPECT_EQ(format_g(100.0), "100");
}

TEST(NumberText, ReprFollowsPython) {
  // Plain notation runs from 0.0001 to just below 1e16, with exponents of at least two digits
  // outside it. Whole values end in ".0", which marks them as floats.
  const std::pair<double, const char*> cases[] = {
      {30.0, "30.0"},
      {0.1, "0.1"},
      {1e-5, "1e-05"},
      {0.0001, "0.0001"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e+16"},
      {1.5e16, "1.5e+16"},
      {-2.5, "-2.5"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {123456.789, "123456.789"},
      {1.0 / 3.0, "0.3333333333333333"},
      {2.5e-7, "2.5e-07"},
      {1e100, "1e+100"},
      {std::numeric_limits<double>::infinity(), "inf"},
  };
  for (const auto& [x, text] : cases) EXPECT_EQ(repr_float(x), text) << text;
}

TEST(NumberText, ParseNumberAcceptsPlainDecimalsOnly) {
  EXPECT_EQ(parse_number("1"), 1.0);
  EXPECT_EQ(parse_number("1."), 1.0);
  EXPECT_EQ(parse_number(".5"), 0.5);
  EXPECT_EQ(parse_number("1.25"), 1.25);
  // strtod would accept signs, exponents, "inf", "nan" and a leading space; these parsers refuse
  // them, as they do a lone dot.
  for (const char* bad : {"", ".", "-1", "+1", "1e5", "inf", "nan", "1.2.3", "1,000", " 1"}) {
    try {
      parse_number(bad);
      // Reached only if nothing was thrown. It records the failure without ending the test, so the
      // remaining texts are still tried.
      ADD_FAILURE() << "accepted '" << bad << "'";
    } catch (const ValueError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("could not convert to a number: '") + bad + "'");
    }
    try {
      parse_amount(bad);
      ADD_FAILURE() << "parse_amount accepted '" << bad << "'";
    } catch (const ValueError& e) {
      // Both parsers must give the same message for the same text.
      EXPECT_EQ(std::string(e.what()), std::string("could not convert to a number: '") + bad + "'");
    }
  }
  // Leading zeros do not switch to octal, which would make this 34.
  EXPECT_EQ(parse_whole_number("0042"), 42);
  try {
    parse_whole_number("4.2");
    ADD_FAILURE();
  } catch (const ValueError& e) {
    EXPECT_STREQ(e.what(), "could not convert to a whole number: '4.2'");
  }
}

// Whole numbers of up to 15 digits and powers of ten up to 10^22 are exact doubles, so a single
// division rounds once and agrees with strtod. Past those limits this no longer holds:
// 9007199254740993 is 2^53 + 1, the first whole number a double cannot represent.
TEST(NumberText, ParseNumberMatchesStrtodBitForBit) {
  // Amounts as hand histories write them, and the edges of the exact short cut (15 significant
  // digits, 22 decimals) on both sides; every one must read as strtod reads it.
  std::vector<std::string> texts = {"0",
                                    "0.0",
                                    "000.000",
                                    "0.1",
                                    "0.3",
                                    "1.",
                                    ".5",
                                    "007.50",
                                    "999999999999999",
                                    "9999999999999999",
                                    "123456789012345.",
                                    "1234567890123456",
                                    "0.000000000000000000001",
                                    "0.0000000000000000000001",
                                    "0.00000000000000000000001",
                                    "1.000000000000000000000",
                                    "0.9999999999999999999999",
                                    "9007199254740993",
                                    "179769313486231570000000000000000000000"};
  // An xorshift generator; its state must not start at zero, or it would stay there. The fixed
  // start gives the same texts on each run.
  std::uint64_t state = 0x9E3779B97F4A7C15ULL;
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (int i = 0; i < 200000; ++i) {
    // Up to 16 whole digits and 24 decimals, so the texts fall on both sides of the 15 and 22
    // limits.
    const int whole_digits = static_cast<int>(next() % 17);
    const int frac_digits = static_cast<int>(next() % 25);
    std::string t;
    for (int d = 0; d < whole_digits; ++d) t += static_cast<char>('0' + next() % 10);
    if (frac_digits > 0 || whole_digits == 0) t += '.';
    // With no digits drawn on either side the text is a lone ".", which the parsers refuse; the
    // second condition then adds one digit, giving for example ".7".
    for (int d = 0; d < frac_digits || t == "."; ++d) t += static_cast<char>('0' + next() % 10);
    texts.push_back(t);
  }
  // Short texts around the inline reader's 15-character limit, dots anywhere.
  for (int i = 0; i < 100000; ++i) {
    const int length = 1 + static_cast<int>(next() % 17);
    // May equal length, a position the loop below never reaches, so some texts have no dot.
    const int dot = static_cast<int>(next() % static_cast<std::uint64_t>(length + 1));
    std::string t;
    for (int d = 0; d < length; ++d) t += d == dot ? '.' : static_cast<char>('0' + next() % 10);
    if (t != ".") texts.push_back(t);
  }
  // Each amount from 0.00 to 999.99. 12345 cents split into 123, 4 and 5; writing the last two
  // digits separately keeps the zero in 0.05.
  for (int cents = 0; cents < 100000; ++cents)
    texts.push_back(std::to_string(cents / 100) + "." + std::to_string(cents % 100 / 10) +
                    std::to_string(cents % 10));
  // The reference reads in the "C" locale whatever the process's locale is.
  const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  // newlocale returns null on failure, and strtod_l must not be called with that.
  ASSERT_NE(c_locale, static_cast<locale_t>(nullptr));
  for (const std::string& t : texts) {
    const double expected = strtod_l(t.c_str(), nullptr, c_locale);
    const double got = parse_number(t);
    // Compares the bytes, since == would let a zero of the wrong sign through.
    ASSERT_EQ(std::memcmp(&got, &expected, sizeof got), 0)
        << t << ": " << got << " != " << expected;
    // The inline reader must agree with it bit for bit on every text.
    const double inline_got = parse_amount(t);
    ASSERT_EQ(std::memcmp(&inline_got, &expected, sizeof inline_got), 0)
        << t << ": parse_amount " << inline_got << " != " << expected;
  }
  freelocale(c_locale);
}

}  // namespace
}  // namespace quillrake::base
