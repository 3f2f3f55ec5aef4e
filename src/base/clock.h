#pragma once

#include <functional>

// The program's one clock. Everything that asks for "now" or "today" (time stamps written to the
// database, "N days ago", the live import's freshness guard) reads it, so a test fixes the time
// in one place instead of passing times around or hooking each module. The log's own time
// stamps stay on the system clock: they record when a line was really written.
namespace quillrake::base {

/// Seconds since 1970-01-01T00:00:00 UTC now: the system clock, or the clock a test installed.
/// Safe to call from any thread.
double now_seconds();

/// Makes now_seconds (and so now_local) answer `clock()`; an empty function gives the system
/// clock back. For tests.
void set_clock_for_testing(std::function<double()> clock);

}  // namespace quillrake::base
