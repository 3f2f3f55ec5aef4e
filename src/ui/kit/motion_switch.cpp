/*
 * Keeps one answer for the whole process in an atomic and asks the platform only while none is
 * stored.
 */
#include "ui/kit/motion_switch.h"

#include <atomic>

#include "ui/kit/platform.h"

namespace quillrake::ui::kit {

namespace {

// -1 until first asked, then 0 or 1.
std::atomic<int>& stored() {
  static std::atomic<int> value{-1};
  return value;
}

}  // namespace

bool motion_enabled() {
  int value = stored().load();
  if (value < 0) {
    value = platform::client_area_animation().value_or(true) ? 1 : 0;
    int unset = -1;
    // An answer stored meanwhile by another thread wins: the failed exchange copies it into
    // `unset`.
    if (!stored().compare_exchange_strong(unset, value)) value = unset;
  }
  return value == 1;
}

void detail::set_motion_enabled(std::optional<bool> value) {
  stored().store(value.has_value() ? (*value ? 1 : 0) : -1);
}

}  // namespace quillrake::ui::kit
