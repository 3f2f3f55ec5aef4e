#include "ui/kit/platform.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace quillrake::ui::kit::platform {

std::optional<bool> client_area_animation() {
#if defined(_WIN32)
  constexpr UINT GET_CLIENT_AREA_ANIMATION = 0x1042;
  BOOL value = TRUE;
  if (SystemParametersInfoW(GET_CLIENT_AREA_ANIMATION, 0, &value, 0) == 0) return std::nullopt;
  return value != FALSE;
#else
  return std::nullopt;
#endif
}

}  // namespace quillrake::ui::kit::platform
