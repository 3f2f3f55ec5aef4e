#pragma once

#include <algorithm>
#include <chrono>
#include <string>

#include "database/sqlite.h"

// Timing and one-value reads shared by the benchmarks that time database queries.
namespace quillrake::bench {

using Clock = std::chrono::steady_clock;

/// How many times best_ms() runs its call.
inline constexpr int RUNS = 3;

inline double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

/// Best time of `RUNS` calls, in milliseconds.
template <typename F>
double best_ms(F&& f) {
  double best = 0;
  for (int i = 0; i < RUNS; ++i) {
    const auto start = Clock::now();
    f();
    const double ms = ms_since(start);
    best = i == 0 ? ms : std::min(best, ms);
  }
  return best;
}

/// The first column of the first row of `sql`.
inline long long scalar(database::Connection& conn, const std::string& sql) {
  database::Statement st = conn.prepare(sql);
  st.step();
  return st.column_int64(0);
}

}  // namespace quillrake::bench
