/*
 * Turns a period name and a reference day into a first and a last day. Names are matched exactly,
 * one after another, and text that matches none falls through to the range starting at EARLIEST.
 * The overload without a day supplies today().
 */
#include "ui/app/periods.h"

namespace quillrake::ui::app {

namespace {

constexpr base::Date EARLIEST{2000, 1, 1};

}  // namespace

base::Date today() { return base::now_local().date(); }

namespace detail {

base::Date months_ago(const base::Date& day, int months) {
  // Months counted from year 0 make the wrap into earlier years plain division.
  const int index = day.year * 12 + (day.month - 1) - months;
  // Division truncates toward zero, so a negative index is shifted to round down: -1 gives year
  // -1, month 12. For 15 January 2024 minus 3 months, index 24285 gives year 2023, month 10.
  const int year = index >= 0 ? index / 12 : (index - 11) / 12;
  const int month = index - year * 12 + 1;
  const int last = base::month_range(year, month).second.day;
  return {year, month, day.day < last ? day.day : last};
}

}  // namespace detail

DayRange date_range(std::string_view period, const base::Date& day) {
  if (period == "Today") return {day, day};
  if (period == "Yesterday") {
    const base::Date yesterday = base::add_days(day, -1);
    return {yesterday, yesterday};
  }
  if (period == "Last Week") return {base::add_days(day, -7), day};
  if (period == "This Week") {
    // Weeks start on Sunday; base::weekday counts Monday as 0 and Sunday as 6.
    const int since_sunday = (base::weekday(day) + 1) % 7;
    return {base::add_days(day, -since_sunday), day};
  }
  if (period == "This Month") return {{day.year, day.month, 1}, day};
  if (period == "Last Month") {
    const auto [year, month] = base::previous_month(day.year, day.month);
    return base::month_range(year, month);
  }
  if (period == "Last 3 Months") return {detail::months_ago(day, 3), day};
  if (period == "Last 6 Months") return {detail::months_ago(day, 6), day};
  if (period == "This Year") return {{day.year, 1, 1}, day};
  if (period == "Last Year") return {{day.year - 1, 1, 1}, {day.year - 1, 12, 31}};
  return {EARLIEST, day};
}

DayRange date_range(std::string_view period) { return date_range(period, today()); }

}  // namespace quillrake::ui::app
