/*
 * Answers the time from the system clock unless a replacement function is installed, with an
 * atomic flag telling readers whether the mutex-guarded function needs a look.
 */
#include "base/clock.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <utility>

namespace quillrake::base {
namespace {

struct InstalledClock {
  std::mutex mutex;
  std::function<double()> clock;
  std::atomic<bool> installed{false};  // lets the usual case skip the lock
};

InstalledClock& installed_clock() {
  static InstalledClock* state = new InstalledClock();  // never destroyed: read during exit
  return *state;
}

}  // namespace

double now_seconds() {
  InstalledClock& state = installed_clock();
  if (state.installed.load(std::memory_order_acquire)) {
    // The lock is held while the installed clock runs, so that clock must not call now_seconds
    // itself.
    std::lock_guard guard(state.mutex);
    // The clock may have been removed since the flag was read.
    if (state.clock) return state.clock();
  }
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

void set_clock_for_testing(std::function<double()> clock) {
  InstalledClock& state = installed_clock();
  std::lock_guard guard(state.mutex);
  // Read before the move below, which may leave `clock` empty.
  state.installed.store(static_cast<bool>(clock), std::memory_order_release);
  state.clock = std::move(clock);
}

}  // namespace quillrake::base
