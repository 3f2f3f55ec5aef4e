#pragma once

#include <exception>
#include <functional>
#include <string>

// What happens to a failure nobody caught: it is logged with its type and text on
// "qv_poker.crash", and the notifier the user interface registers shows the player a box that
// names the log file. This library has no widgets, so the box itself lives in the ui library.
namespace quillrake::config {

/// Routes std::terminate (an exception that left main, a thread or a noexcept function) through
/// report_unhandled_exception, then aborts.
void install_crash_handler();

/// Logs "Unhandled exception" at CRITICAL on "qv_poker.crash" with the failure's type and text,
/// then runs the crash notifier if one is set. Failures of the notifier are swallowed; the process
/// is not ended here. For slots and worker threads that catch everything at their edge.
void report_unhandled_exception(std::exception_ptr error) noexcept;

/// Sets what report_unhandled_exception runs after logging (the ui shows its crash box).
void set_crash_notifier(std::function<void()> notifier);

/// The crash box text, naming the log file.
std::string crash_message_text();

}  // namespace quillrake::config
