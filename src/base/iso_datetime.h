#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quillrake::base {

/// A calendar day (proleptic Gregorian).
struct Date {
  int year = 1970;
  int month = 1;
  int day = 1;
  auto operator<=>(const Date&) const = default;
};

/// A local date and time without zone, to the microsecond.
struct DateTime {
  int year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int microsecond = 0;
  auto operator<=>(const DateTime&) const = default;
  Date date() const { return {year, month, day}; }
};

/// True when the day exists (leap years included).
bool is_valid_date(int year, int month, int day);
/// True when the date exists and the time is within 00:00:00 .. 23:59:59.
bool is_valid_datetime(const DateTime& dt);

/// Days since 1970-01-01 (negative before it).
long long days_from_civil(const Date& d);
Date civil_from_days(long long days);
/// Day of the week, Monday 0 .. Sunday 6.
int weekday(const Date& d);
Date add_days(const Date& d, long long days);
/// Seconds since 1970-01-01T00:00:00 of the same clock, ignoring zones.
long long to_epoch_seconds(const DateTime& dt);
DateTime from_epoch_seconds(long long seconds);
DateTime add_seconds(const DateTime& dt, long long seconds);

/// "YYYY-MM-DD".
std::string format_date(const Date& d);
/// "YYYY-MM-DDTHH:MM:SS", with ".ffffff" only when the microseconds are not zero.
std::string format_iso(const DateTime& dt);

/// Reads "YYYY-MM-DD".
std::optional<Date> parse_date(std::string_view text);
/// Reads "YYYY-MM-DD", "YYYY-MM-DDTHH:MM", "YYYY-MM-DDTHH:MM:SS" with an optional fraction of
/// 1 to 6 digits; a space may stand for the "T". Nothing else is accepted.
std::optional<DateTime> parse_iso(std::string_view text);

/// The local date and time now, to the second, by the program's clock (base/clock.h).
DateTime now_local();

/// The 1st and the last day of that month.
std::pair<Date, Date> month_range(int year, int month);

/// The (year, month) before: December of the previous year after January.
std::pair<int, int> previous_month(int year, int month);

/// The (year, month) after: January of the next year after December.
std::pair<int, int> next_month(int year, int month);

/// The English name of `month` (1 is "January"), or its three-letter form ("Mar") when
/// `abbreviated`; the same whatever the locale. Empty outside 1..12.
std::string_view month_name(int month, bool abbreviated = false);

}  // namespace quillrake::base
