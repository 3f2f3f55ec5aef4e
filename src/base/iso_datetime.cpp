/*
 * Converts between calendar fields, day counts and epoch seconds, and reads and writes their ISO
 * text. Date arithmetic goes through a day number and back, so month ends and leap years need no
 * special handling in the callers. Parsing checks the shape first and the ranges last, giving an
 * empty optional on failure. Only now_local involves a time zone.
 */
#include "base/iso_datetime.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "base/clock.h"

namespace quillrake::base {

namespace {

bool is_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
  static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap(y) ? 29 : DAYS[m - 1];
}

// Reads exactly `n` ASCII digits at `pos`.
bool read_digits(std::string_view text, size_t pos, size_t n, int& value) {
  if (pos + n > text.size()) return false;
  // On a later non-digit, `value` keeps the digits read so far, so callers must drop it when this
  // returns false.
  value = 0;
  for (size_t i = 0; i < n; ++i) {
    char c = text[pos + i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

}  // namespace

bool is_valid_date(int year, int month, int day) {
  // The month is tested before days_in_month uses it as an array index.
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= days_in_month(year, month);
}

bool is_valid_datetime(const DateTime& dt) {
  return is_valid_date(dt.year, dt.month, dt.day) && dt.hour >= 0 && dt.hour < 24 &&
         dt.minute >= 0 && dt.minute < 60 && dt.second >= 0 && dt.second < 60 &&
         dt.microsecond >= 0 && dt.microsecond < 1000000;
}

// Howard Hinnant's civil-calendar algorithms.
long long days_from_civil(const Date& d) {
  // Years are counted from March, which puts the leap day at the end; January and February belong
  // to the year before.
  long long y = d.year - (d.month <= 2 ? 1 : 0);
  // An era is 400 years, or 146097 days. Subtracting 399 makes the division round down for
  // negative years.
  long long era = (y >= 0 ? y : y - 399) / 400;
  long long yoe = y - era * 400;
  long long mp = (d.month + 9) % 12;
  // Days before the month, from March as 0: April has mp 1, and (153 + 2) / 5 = 31.
  long long doy = (153 * mp + 2) / 5 + d.day - 1;
  long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // The offset makes 1970-01-01 day 0: era 4 gives 584388 and doe is 135080, together 719468.
  return era * 146097 + doe - 719468;
}

Date civil_from_days(long long z) {
  z += 719468;
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  long long doe = z - era * 146097;
  // Takes out the leap days so that dividing by 365 gives the year of the era. On the last day,
  // 146096, this is (146096 - 100 + 4 - 1) / 365 = 399, not 400.
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long y = yoe + era * 400;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  long long d = doy - (153 * mp + 2) / 5 + 1;
  // Back from March-based months: 0 to 9 are March to December, while 10 and 11 are January and
  // February of the next calendar year.
  long long m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<int>(y + (m <= 2 ? 1 : 0)), static_cast<int>(m), static_cast<int>(d)};
}

int weekday(const Date& d) {
  long long z = days_from_civil(d);  // 1970-01-01 was a Thursday (3)
  // Adding 7 keeps the sum positive, as % can be negative: day -1 gives -1 + 7 + 3 = 9, so 2, a
  // Wednesday.
  return static_cast<int>(((z % 7) + 7 + 3) % 7);
}

Date add_days(const Date& d, long long days) { return civil_from_days(days_from_civil(d) + days); }

long long to_epoch_seconds(const DateTime& dt) {
  return days_from_civil(dt.date()) * 86400 + dt.hour * 3600LL + dt.minute * 60LL + dt.second;
}

DateTime from_epoch_seconds(long long seconds) {
  // Rounds down, so that `rest` stays within 0..86399: -1 second is day -1 with rest 86399, or
  // 23:59:59.
  long long days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
  long long rest = seconds - days * 86400;
  Date d = civil_from_days(days);
  return {d.year,
          d.month,
          d.day,
          static_cast<int>(rest / 3600),
          static_cast<int>((rest % 3600) / 60),
          static_cast<int>(rest % 60),
          0};
}

DateTime add_seconds(const DateTime& dt, long long seconds) {
  DateTime out = from_epoch_seconds(to_epoch_seconds(dt) + seconds);
  // The trip through whole seconds loses the fraction, so it is carried over.
  out.microsecond = dt.microsecond;
  return out;
}

std::string format_date(const Date& d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buf;
}

std::string format_iso(const DateTime& dt) {
  char buf[40];
  if (dt.microsecond != 0) {
    // Padding to six digits keeps the value: 5000 microseconds are written as ".005000".
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%06d", dt.year, dt.month, dt.day,
                  dt.hour, dt.minute, dt.second, dt.microsecond);
  } else {
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", dt.year, dt.month, dt.day,
                  dt.hour, dt.minute, dt.second);
  }
  return buf;
}

std::optional<Date> parse_date(std::string_view text) {
  Date d;
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  if (!read_digits(text, 0, 4, d.year) || !read_digits(text, 5, 2, d.month) ||
      !read_digits(text, 8, 2, d.day))
    return std::nullopt;
  if (!is_valid_date(d.year, d.month, d.day)) return std::nullopt;
  return d;
}

std::optional<DateTime> parse_iso(std::string_view text) {
  // A shorter text gives a shorter piece, which parse_date rejects, so text[10] exists once the
  // size 10 case has returned.
  auto date = parse_date(text.substr(0, 10));
  if (!date) return std::nullopt;
  DateTime dt{date->year, date->month, date->day, 0, 0, 0, 0};
  if (text.size() == 10) return dt;
  if (text[10] != 'T' && text[10] != ' ') return std::nullopt;
  // The size test comes before text[13] is read.
  if (!read_digits(text, 11, 2, dt.hour) || text.size() < 16 || text[13] != ':' ||
      !read_digits(text, 14, 2, dt.minute))
    return std::nullopt;
  size_t pos = 16;
  if (pos < text.size()) {
    if (text[pos] != ':' || !read_digits(text, pos + 1, 2, dt.second)) return std::nullopt;
    pos += 3;
    if (pos < text.size()) {
      if (text[pos] != '.') return std::nullopt;
      size_t n = text.size() - pos - 1;
      int frac = 0;
      if (n < 1 || n > 6 || !read_digits(text, pos + 1, n, frac)) return std::nullopt;
      // Scales the fraction to microseconds: ".25" reads as 25 with n = 2, and four more factors
      // of 10 make 250000.
      for (size_t i = n; i < 6; ++i) frac *= 10;
      dt.microsecond = frac;
    }
  }
  // Digits alone let through an hour of 24 or a second of 60; both are refused here.
  if (!is_valid_datetime(dt)) return std::nullopt;
  return dt;
}

DateTime now_local() {
  // floor, as a plain cast would round times before 1970 towards zero: -0.5 must become -1.
  std::time_t t = static_cast<std::time_t>(std::floor(now_seconds()));
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 0};
}

std::pair<Date, Date> month_range(int year, int month) {
  // The month must be 1 to 12; it is not checked here before it indexes the table of lengths.
  return {{year, month, 1}, {year, month, days_in_month(year, month)}};
}

std::pair<int, int> previous_month(int year, int month) {
  return month == 1 ? std::pair{year - 1, 12} : std::pair{year, month - 1};
}

std::pair<int, int> next_month(int year, int month) {
  return month == 12 ? std::pair{year + 1, 1} : std::pair{year, month + 1};
}

std::string_view month_name(int month, bool abbreviated) {
  // Every English month's short form is its first three letters.
  static constexpr std::string_view NAMES[] = {"January",   "February", "March",    "April",
                                               "May",       "June",     "July",     "August",
                                               "September", "October",  "November", "December"};
  if (month < 1 || month > 12) return {};
  const std::string_view name = NAMES[month - 1];
  return abbreviated ? name.substr(0, 3) : name;
}

}  // namespace quillrake::base
