#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "base/iso_datetime.h"

// The filter bar's period vocabulary and its calendar arithmetic. Days are local calendar days;
// every range includes both of its ends.
namespace quillrake::ui::app {

/// The period names in the order the period list shows them.
inline constexpr std::array<std::string_view, 11> PERIODS = {
    "All Time",   "Today",         "Yesterday",     "Last Week", "This Week", "This Month",
    "Last Month", "Last 3 Months", "Last 6 Months", "This Year", "Last Year"};

/// The entry listed after the periods that opens the custom-range dialog.
inline constexpr std::string_view CUSTOM_RANGE_LABEL = "Custom Range...";

/// The period shown when the window opens.
inline constexpr std::string_view DEFAULT_PERIOD = "This Month";

/// A first and a last day, both included.
using DayRange = std::pair<base::Date, base::Date>;

/// Today's local date on the program's clock (base/clock.h), which tests may hold.
base::Date today();

/// The days of `period` as seen on `day`; any text that is no period name gives All Time's
/// range (2000-01-01 to `day`).
DayRange date_range(std::string_view period, const base::Date& day);

/// The days of `period` as seen today.
DayRange date_range(std::string_view period);

namespace detail {
/// `day` moved `months` calendar months back, wrapping into earlier years, its day of the month
/// clamped to the target month's length (31 May minus 3 months is 28 or 29 February).
base::Date months_ago(const base::Date& day, int months);
}  // namespace detail

}  // namespace quillrake::ui::app
