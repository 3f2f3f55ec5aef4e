/*
 * Checks that now_seconds() and now_local() follow the system clock by default and an installed
 * test::FixedClock while one is in scope. The fixed clock is a local object, so leaving its block
 * is what puts the system clock back.
 */
#include "base/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "base/iso_datetime.h"
#include "fixed_clock.h"

namespace quillrake::base {
namespace {

double system_seconds() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

TEST(Clock, FollowsTheSystemClockWhenNothingIsInstalled) {
  // Two system readings bracket the call, so no tolerance is needed.
  const double before = system_seconds();
  const double now = now_seconds();
  const double after = system_seconds();
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);
}

TEST(Clock, AFixedClockRulesNowLocalUntilItGoes) {
  {
    test::FixedClock clock("2024-03-01T12:00:00");
    EXPECT_EQ(format_iso(now_local()), "2024-03-01T12:00:00");
    clock.advance(59.0);
    EXPECT_EQ(format_iso(now_local()), "2024-03-01T12:00:59");
    clock.advance(12 * 3600.0 + 1.0);  // across midnight
    EXPECT_EQ(format_iso(now_local()), "2024-03-02T00:01:00");
    // Auckland's daylight saving ends on 2024-04-07 at 03:00: the local time stays the one set.
    clock.set("2024-04-08T09:30:00");
    EXPECT_EQ(format_iso(now_local()), "2024-04-08T09:30:00");
    EXPECT_EQ(now_local().date(), (Date{2024, 4, 8}));
  }
  // The fixed time lay in April 2024, so a clock still installed would fall far below this bound.
  EXPECT_GT(now_seconds(), system_seconds() - 60.0);  // back on the system clock
}

TEST(Clock, ThreadsReadTheInstalledClock) {
  test::FixedClock clock("2030-01-01T00:00:00");
  std::vector<double> seen(4, 0.0);
  {
    // A std::jthread joins when destroyed, so closing this block waits for the readers before seen
    // is read; each writes its own element.
    std::vector<std::jthread> readers;
    for (size_t i = 0; i < seen.size(); ++i)
      readers.emplace_back([&seen, i] { seen[i] = now_seconds(); });
  }
  for (double s : seen) EXPECT_EQ(s, now_seconds());
  EXPECT_EQ(format_iso(now_local()), "2030-01-01T00:00:00");
}

}  // namespace
}  // namespace quillrake::base
