#pragma once

#include <optional>

namespace quillrake::ui::kit {

/// Whether animations play. Read once per process when first asked for (on Windows from the
/// system's animation setting; true elsewhere and whenever the setting cannot be read), then
/// fixed. With motion off every animation shows its end state at once.
bool motion_enabled();

namespace detail {
/// Fixes the answer of motion_enabled() for tests; empty goes back to the system's answer, read
/// again at the next call.
void set_motion_enabled(std::optional<bool> value);
}  // namespace detail

}  // namespace quillrake::ui::kit
