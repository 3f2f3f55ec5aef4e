#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/iso_datetime.h"

namespace quillrake::test {

/// Holds the program's clock at a time the test chooses for the fixture's lifetime, then gives
/// the system clock back. Times are local ("2024-03-01T12:00:00"), as the program writes them.
class FixedClock {
 public:
  explicit FixedClock(std::string_view local_time) {
    set(local_time);
    base::set_clock_for_testing([seconds = seconds_] { return seconds->load(); });
  }
  FixedClock(const FixedClock&) = delete;
  FixedClock& operator=(const FixedClock&) = delete;
  ~FixedClock() { base::set_clock_for_testing({}); }

  /// Moves the clock to a local time.
  void set(std::string_view local_time) {
    const auto at = base::parse_iso(local_time);
    ASSERT_TRUE(at.has_value()) << local_time;
    std::tm tm{};
    tm.tm_year = at->year - 1900;
    tm.tm_mon = at->month - 1;
    tm.tm_mday = at->day;
    tm.tm_hour = at->hour;
    tm.tm_min = at->minute;
    tm.tm_sec = at->second;
    tm.tm_isdst = -1;
    seconds_->store(static_cast<double>(std::mktime(&tm)));
  }
  /// Moves the clock to an instant, seconds since the epoch (as file times are given).
  void set_seconds(double seconds) { seconds_->store(seconds); }
  /// Moves the clock on by `seconds`.
  void advance(double seconds) { seconds_->store(seconds_->load() + seconds); }

 private:
  std::shared_ptr<std::atomic<double>> seconds_ = std::make_shared<std::atomic<double>>(0.0);
};

}  // namespace quillrake::test
