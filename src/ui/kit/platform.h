#pragma once

#include <optional>
#include <string_view>

// Windows services the window layer asks about, with the answer other systems give.
namespace quillrake::ui::kit::platform {

/// The Windows setting "Animate controls and elements inside windows"
/// (SPI_GETCLIENTAREAANIMATION); empty when the call fails or the system has no such setting.
std::optional<bool> client_area_animation();

/// Sets the process's explicit application user model id, which groups its windows under one
/// taskbar button with the program's own icon. Other systems have no such id: nothing happens.
void set_app_user_model_id(std::string_view id);

}  // namespace quillrake::ui::kit::platform
