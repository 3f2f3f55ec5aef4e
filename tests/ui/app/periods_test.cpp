/*
 * Checks how a named period and a day become a first and a last day, both included, how months are
 * counted back over calendar edges, and which day counts as today. Two tables of cases run through
 * value-parameterised tests that pass their start day in, so their results don't depend on the
 * date of the run. The clock matters in one test, which reads the real day and then holds a fixed
 * one for the length of a block. Dates are compared as formatted text, so a failure prints days
 * that can be read.
 */
#include "ui/app/periods.h"

#include <gtest/gtest.h>

#include <QDate>
#include <ostream>
#include <string>

#include "fixed_clock.h"

namespace quillrake::ui::app {
namespace {

base::Date day(int y, int m, int d) { return {y, m, d}; }

// The form has to match Qt's ISO date, such as 2026-03-10, because the clock test below compares
// the two as strings.
std::string text(const base::Date& d) { return base::format_date(d); }

// `today` goes into the call, while `first` and `last` are the expected result.
struct RangeCase {
  const char* period;
  base::Date today;
  base::Date first;
  base::Date last;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// RangeCase.
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.period << " on " << text(c.today); }

class DateRangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(DateRangeTest, GivesBothEndDays) {
  const RangeCase& c = GetParam();
  // Last Week steps back seven days and keeps both ends: 2026-03-10 gives 2026-03-03, a span of
  // eight days. Names must match exactly: "last week" in lower case gets the same range as All
  // Time, from 2000-01-01 to today.
  const DayRange range = date_range(c.period, c.today);
  EXPECT_EQ(text(range.first), text(c.first));
  EXPECT_EQ(text(range.second), text(c.last));
}

// 2026-03-10 is a Tuesday, 2026-03-08 a Sunday.
INSTANTIATE_TEST_SUITE_P(
    Periods, DateRangeTest,
    ::testing::Values(
        RangeCase{"All Time", day(2026, 3, 10), day(2000, 1, 1), day(2026, 3, 10)},
        RangeCase{"Today", day(2026, 3, 10), day(2026, 3, 10), day(2026, 3, 10)},
        RangeCase{"Yesterday", day(2026, 3, 1), day(2026, 2, 28), day(2026, 2, 28)},
        RangeCase{"Yesterday", day(2026, 1, 1), day(2025, 12, 31), day(2025, 12, 31)},
        RangeCase{"Last Week", day(2026, 3, 10), day(2026, 3, 3), day(2026, 3, 10)},
        RangeCase{"This Week", day(2026, 3, 10), day(2026, 3, 8), day(2026, 3, 10)},
        RangeCase{"This Week", day(2026, 3, 8), day(2026, 3, 8), day(2026, 3, 8)},
        RangeCase{"This Week", day(2026, 3, 14), day(2026, 3, 8), day(2026, 3, 14)},
        RangeCase{"This Week", day(2026, 1, 2), day(2025, 12, 28), day(2026, 1, 2)},
        RangeCase{"This Month", day(2026, 3, 10), day(2026, 3, 1), day(2026, 3, 10)},
        RangeCase{"Last Month", day(2026, 1, 15), day(2025, 12, 1), day(2025, 12, 31)},
        RangeCase{"Last Month", day(2028, 3, 31), day(2028, 2, 1), day(2028, 2, 29)},
        RangeCase{"Last Month", day(2026, 5, 31), day(2026, 4, 1), day(2026, 4, 30)},
        RangeCase{"Last 3 Months", day(2026, 5, 31), day(2026, 2, 28), day(2026, 5, 31)},
        RangeCase{"Last 3 Months", day(2028, 5, 31), day(2028, 2, 29), day(2028, 5, 31)},
        RangeCase{"Last 3 Months", day(2026, 2, 15), day(2025, 11, 15), day(2026, 2, 15)},
        RangeCase{"Last 6 Months", day(2026, 8, 31), day(2026, 2, 28), day(2026, 8, 31)},
        RangeCase{"Last 6 Months", day(2026, 3, 10), day(2025, 9, 10), day(2026, 3, 10)},
        RangeCase{"This Year", day(2026, 3, 10), day(2026, 1, 1), day(2026, 3, 10)},
        RangeCase{"Last Year", day(2026, 3, 10), day(2025, 1, 1), day(2025, 12, 31)},
        RangeCase{"Custom Range...", day(2026, 3, 10), day(2000, 1, 1), day(2026, 3, 10)},
        RangeCase{"last week", day(2026, 3, 10), day(2000, 1, 1), day(2026, 3, 10)},
        RangeCase{"", day(2026, 3, 10), day(2000, 1, 1), day(2026, 3, 10)}));

// A count of 0 is valid and gives back the same day.
struct MonthsCase {
  base::Date from;
  int months;
  base::Date expected;
};

void PrintTo(const MonthsCase& c, std::ostream* os) {
  *os << text(c.from) << " minus " << c.months;
}

class MonthsAgoTest : public ::testing::TestWithParam<MonthsCase> {};

TEST_P(MonthsAgoTest, WrapsYearsAndClampsTheDay) {
  const MonthsCase& c = GetParam();
  // The month is moved first and the day then cut to that month's length: 2026-12-31 minus 25
  // months lands in November 2024, which has no 31st, so the result is 2024-11-30.
  EXPECT_EQ(text(detail::months_ago(c.from, c.months)), text(c.expected));
}

// February is tried in 2024, 2100 and 2000 because the three leap-year rules differ: divisible by
// 4, by 100, and by 400.
INSTANTIATE_TEST_SUITE_P(Calendar, MonthsAgoTest,
                         ::testing::Values(MonthsCase{day(2026, 5, 31), 3, day(2026, 2, 28)},
                                           MonthsCase{day(2024, 5, 31), 3, day(2024, 2, 29)},
                                           MonthsCase{day(2100, 5, 31), 3, day(2100, 2, 28)},
                                           MonthsCase{day(2000, 5, 31), 3, day(2000, 2, 29)},
                                           MonthsCase{day(2026, 3, 31), 1, day(2026, 2, 28)},
                                           MonthsCase{day(2026, 7, 31), 1, day(2026, 6, 30)},
                                           MonthsCase{day(2026, 1, 15), 1, day(2025, 12, 15)},
                                           MonthsCase{day(2026, 2, 10), 14, day(2024, 12, 10)},
                                           MonthsCase{day(2026, 12, 31), 12, day(2025, 12, 31)},
                                           MonthsCase{day(2026, 12, 31), 25, day(2024, 11, 30)},
                                           MonthsCase{day(2026, 4, 30), 0, day(2026, 4, 30)}));

TEST(Today, IsTheLocalCalendarDayUnlessATestFixesIt) {
  // Under TZ=Pacific/Auckland the local day differs from the UTC day for half of every day.
  const QDate local = QDate::currentDate();
  // Read between the two Qt reads, so it must equal one of them even if midnight passes.
  const base::Date now = today();
  // Around midnight the clock may tick between the two reads.
  const QDate after = QDate::currentDate();
  EXPECT_TRUE(text(now) == local.toString(Qt::ISODate).toStdString() ||
              text(now) == after.toString(Qt::ISODate).toStdString());
  {
    // Just after local midnight, when the UTC day (under Auckland time) is still the 9th.
    quillrake::test::FixedClock clock("2026-03-10T00:30:00");
    EXPECT_EQ(text(today()), "2026-03-10");
    // Without a day argument the range starts from today(), so the fixed clock reaches it too: the
    // 10th less seven days is the 3rd.
    EXPECT_EQ(text(date_range("Last Week").first), "2026-03-03");
  }
  // Back on the clock: whatever day it is, not the fixed one unless that is today.
  const QDate back = QDate::currentDate();
  // Kept in a variable so that both comparisons judge one reading of the clock.
  const std::string again = text(today());
  EXPECT_TRUE(again == back.toString(Qt::ISODate).toStdString() ||
              again == QDate::currentDate().toString(Qt::ISODate).toStdString())
      << again;
}

TEST(Periods, ListTheNamesInOrderThenTheCustomEntry) {
  // Stops the test before the index below if the count is wrong. The custom label is not among the
  // eleven, as the last of them is Last Year.
  ASSERT_EQ(PERIODS.size(), 11u);
  EXPECT_EQ(PERIODS.front(), "All Time");
  EXPECT_EQ(PERIODS[5], DEFAULT_PERIOD);
  EXPECT_EQ(PERIODS.back(), "Last Year");
  EXPECT_EQ(CUSTOM_RANGE_LABEL, "Custom Range...");
}

}  // namespace
}  // namespace quillrake::ui::app
