#pragma once

namespace quillrake::ui::kit {

/// Shows the critical "Quillrake" box that names the log file, when a Qt application exists and
/// this is its thread; otherwise does nothing.
void show_crash_box();

/// Makes the crash handler show show_crash_box() after it logged a failure.
void install_crash_box();

}  // namespace quillrake::ui::kit
