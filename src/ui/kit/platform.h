#pragma once

#include <optional>

// Windows services the window layer asks about, with the answer other systems give.
namespace quillrake::ui::kit::platform {

/// The Windows setting "Animate controls and elements inside windows"
/// (SPI_GETCLIENTAREAANIMATION); empty when the call fails or the system has no such setting.
std::optional<bool> client_area_animation();

}  // namespace quillrake::ui::kit::platform
