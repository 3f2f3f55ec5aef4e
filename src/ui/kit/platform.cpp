/*
 * Wraps two Win32 calls in functions that also build elsewhere, so callers need no platform checks
 * of their own.
 */
#include "ui/kit/platform.h"

#if defined(_WIN32)
#include <shobjidl.h>
#include <windows.h>

#include <string>
#endif

namespace quillrake::ui::kit::platform {

std::optional<bool> client_area_animation() {
#if defined(_WIN32)
  constexpr UINT GET_CLIENT_AREA_ANIMATION = 0x1042;
  BOOL value = TRUE;
  // The return value reports only whether the call worked; the setting itself arrives through the
  // pointer.
  if (SystemParametersInfoW(GET_CLIENT_AREA_ANIMATION, 0, &value, 0) == 0) return std::nullopt;
  return value != FALSE;
#else
  return std::nullopt;
#endif
}

void set_app_user_model_id(std::string_view id) {
#if defined(_WIN32)
  const std::wstring wide(id.begin(), id.end());  // the id is ASCII
  SetCurrentProcessExplicitAppUserModelID(wide.c_str());
#else
  static_cast<void>(id);
#endif
}

}  // namespace quillrake::ui::kit::platform
