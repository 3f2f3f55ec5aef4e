/*
 * Turns an uncaught exception into a critical log record followed by a call to the registered
 * notifier. std::terminate and callers that hold a caught exception both arrive at
 * report_unhandled_exception; the terminate path then goes on to abort. The notifier sits in a
 * function-local static behind its own mutex, so it may be set on one thread and run on another.
 */
#include "config/crash_handler.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "config/logging.h"

namespace quillrake::config {

namespace {

std::mutex& notifier_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::function<void()>& notifier() {
  static std::function<void()> fn;
  return fn;
}

std::atomic<bool> g_terminating{false};

[[noreturn]] void on_terminate() noexcept {
  // A second failure while reporting the first must not loop.
  if (!g_terminating.exchange(true)) {
    std::exception_ptr error = std::current_exception();
    if (error) {
      report_unhandled_exception(error);
    } else {
      get_logger("qv_poker.crash")
          .critical("Unhandled exception\nstd::terminate called without an active exception");
    }
  }
  std::abort();
}

}  // namespace

void install_crash_handler() { std::set_terminate(on_terminate); }

void report_unhandled_exception(std::exception_ptr error) noexcept {
  get_logger("qv_poker.crash").log(LogLevel::critical, "Unhandled exception", error);
  try {
    std::function<void()> show;
    {
      std::lock_guard<std::mutex> guard(notifier_mutex());
      // Copied under the lock and called after its release, so a notifier that itself calls
      // set_crash_notifier does not deadlock on this non-recursive mutex.
      show = notifier();
    }
    if (show) show();
  } catch (...) {
    // The record above is what matters; a box that cannot be shown is not.
  }
}

void set_crash_notifier(std::function<void()> fn) {
  std::lock_guard<std::mutex> guard(notifier_mutex());
  notifier() = std::move(fn);
}

std::string crash_message_text() {
  return "Quillrake ran into an unexpected problem and needs to close.\n\n"
         "Details were saved to:\n" +
         log_path().string() +
         "\n\nIf this keeps happening, please include that file when asking for help.";
}

}  // namespace quillrake::config
