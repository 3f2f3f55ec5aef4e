/*
 * Checks ISO text in both directions, arithmetic on days, seconds and months, and the English
 * month names. The tests that need a German locale first assert that it is active, since without
 * it they would pass and prove nothing.
 */
#include "base/iso_datetime.h"

#include <gtest/gtest.h>

#include <ostream>
#include <utility>

#include "base/comma_locale.h"

namespace quillrake::base {
namespace {

TEST(IsoDateTime, FormatsFractionOnlyWhenNonZero) {
  EXPECT_EQ(format_iso({2024, 3, 5, 7, 8, 9, 0}), "2024-03-05T07:08:09");
  // The fraction is padded to six digits, so 120 microseconds give .000120 and not .12.
  EXPECT_EQ(format_iso({2024, 3, 5, 7, 8, 9, 120}), "2024-03-05T07:08:09.000120");
  EXPECT_EQ(format_date({2024, 12, 31}), "2024-12-31");
}

TEST(IsoDateTime, ParsesOnlyValidForms) {
  auto dt = parse_iso("2024-02-29T23:59:59");
  ASSERT_TRUE(dt);
  EXPECT_EQ(*dt, (DateTime{2024, 2, 29, 23, 59, 59, 0}));
  // A space may stand in for the T, and seconds left out count as zero.
  EXPECT_EQ(parse_iso("2024-02-29 10:00")->minute, 0);
  EXPECT_EQ(parse_iso("2024-01-01T00:00:00.5")->microsecond, 500000);
  EXPECT_EQ(parse_iso("2024-01-01")->hour, 0);
  for (const char* bad : {"2023-02-29T00:00:00", "2024-13-01", "2024-01-01T24:00:00", "2024-1-01",
                          "2024-01-01T00:00:00Z", "2024-01-01X00:00", ""}) {
    // In turn: no leap year, month 13, hour 24, an unpadded month, a zone suffix, a wrong
    // separator and an empty text.
    EXPECT_FALSE(parse_iso(bad)) << bad;
  }
}

TEST(IsoDateTime, DayArithmetic) {
  EXPECT_EQ(days_from_civil({1970, 1, 1}), 0);
  EXPECT_EQ(civil_from_days(days_from_civil({2000, 2, 29})), (Date{2000, 2, 29}));
  EXPECT_EQ(add_days({2024, 12, 31}, 1), (Date{2025, 1, 1}));
  EXPECT_EQ(add_days({2024, 3, 1}, -1), (Date{2024, 2, 29}));
  // Weekdays count from Monday as 0, so Thursday 1 January 1970 gives 3.
  EXPECT_EQ(weekday({2026, 12, 21}), 0);  // a Monday
  EXPECT_EQ(weekday({1970, 1, 1}), 3);
  DateTime dt{2024, 12, 31, 23, 59, 30, 0};
  EXPECT_EQ(format_iso(add_seconds(dt, 45)), "2025-01-01T00:00:15");
  // Negative seconds must round down to the day before; rounding toward zero would leave the date
  // at 1970-01-01.
  EXPECT_EQ(format_iso(from_epoch_seconds(-1)), "1969-12-31T23:59:59");
}

// Dates the windows show spell their months in English on a German desktop too.
TEST(IsoDateTime, MonthNamesAreEnglishInAnyLocale) {
  test::CommaLocale german;
  ASSERT_TRUE(german.active()) << "the de_DE.UTF-8 locale is not installed";
  EXPECT_EQ(month_name(1), "January");
  EXPECT_EQ(month_name(3, true), "Mar");
  EXPECT_EQ(month_name(5, true), "May");
  EXPECT_EQ(month_name(9, true), "Sep");
  EXPECT_EQ(month_name(12), "December");
  // A month outside 1 to 12 gives an empty name, not an error.
  EXPECT_EQ(month_name(0), "");
  EXPECT_EQ(month_name(13, true), "");
}

struct MonthCase {
  int year;
  int month;
  const char* last_day;
};

// GoogleTest finds this by argument-dependent lookup and prints the case with it instead of its
// raw bytes.
void PrintTo(const MonthCase& c, std::ostream* os) { *os << c.year << "-" << c.month; }

class MonthRangeTest : public ::testing::TestWithParam<MonthCase> {};

TEST_P(MonthRangeTest, RunsFromTheFirstToTheLastDay) {
  const MonthCase& c = GetParam();
  const auto [first, last] = month_range(c.year, c.month);
  EXPECT_EQ(first, (Date{c.year, c.month, 1}));
  EXPECT_EQ(format_date(last), c.last_day);
}

// Leap Februaries by the four, hundred and four-hundred year rules, and a month of each length.
INSTANTIATE_TEST_SUITE_P(
    Calendar, MonthRangeTest,
    ::testing::Values(MonthCase{2026, 1, "2026-01-31"}, MonthCase{2026, 2, "2026-02-28"},
                      MonthCase{2028, 2, "2028-02-29"}, MonthCase{1900, 2, "1900-02-28"},
                      MonthCase{2000, 2, "2000-02-29"}, MonthCase{2026, 4, "2026-04-30"},
                      MonthCase{2026, 12, "2026-12-31"}));

// The monthly report steps with these and titles the month by name, on a German desktop too.
TEST(IsoDateTime, MonthStepsCrossYearEnds) {
  test::CommaLocale german;
  ASSERT_TRUE(german.active()) << "the de_DE.UTF-8 locale is not installed";
  EXPECT_EQ(previous_month(2026, 1), std::make_pair(2025, 12));
  EXPECT_EQ(previous_month(2026, 7), std::make_pair(2026, 6));
  EXPECT_EQ(next_month(2025, 12), std::make_pair(2026, 1));
  EXPECT_EQ(next_month(2026, 7), std::make_pair(2026, 8));
  EXPECT_EQ(month_name(previous_month(2026, 1).second), "December");
  // Twelve steps either way come back to the same month a year apart.
  std::pair<int, int> back{2026, 3};
  std::pair<int, int> ahead{2026, 3};
  // Either walk crosses one year end: back from January 2026 to December 2025, ahead from December
  // 2026 to January 2027.
  for (int i = 0; i < 12; ++i) {
    back = previous_month(back.first, back.second);
    ahead = next_month(ahead.first, ahead.second);
  }
  EXPECT_EQ(back, std::make_pair(2025, 3));
  EXPECT_EQ(ahead, std::make_pair(2027, 3));
}

}  // namespace
}  // namespace quillrake::base
