#pragma once

#include <QString>
#include <concepts>
#include <exception>
#include <utility>

#include "config/crash_handler.h"

namespace quillrake::ui::kit {

/// The message text of a failure, for showing or handing to an error callback: what() of a
/// standard exception (the inner failure of a QUnhandledException), the text of a thrown string,
/// else "unknown error". May be empty when the failure's message is.
QString error_text(std::exception_ptr error);

/// Runs `f` so that no exception leaves it: a failure goes to the crash handler, which logs it
/// and shows the crash box. For code the event loop calls (slots, delivery steps, timers).
template <class F>
void run_guarded(F&& f) noexcept {
  try {
    std::forward<F>(f)();
  } catch (...) {
    config::report_unhandled_exception(std::current_exception());
  }
}

/// Wraps a slot so that its failures go to the crash handler instead of the event loop.
/// Like any slot, it may take fewer arguments than the signal carries.
template <class F>
auto guarded(F f) {
  return [f = std::move(f)]<class... Args>(
             Args && ... args) mutable noexcept -> void requires std::invocable<F&, Args&&...> {
    run_guarded([&] { f(std::forward<Args>(args)...); });
  };
}

}  // namespace quillrake::ui::kit
