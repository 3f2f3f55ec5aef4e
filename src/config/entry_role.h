#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

// Which role one start of the executable plays: the application, or a web-window child started
// as `quillrake --webview <module> <payload path>`.
namespace quillrake::config {

/// The web-window modules that can be started as a child process.
inline constexpr std::array<std::string_view, 3> WEB_WINDOW_MODULES = {
    "hand_list_web", "hand_replayer_web", "gto_range_grid_web"};

enum class EntryRole { application, web_window, unknown_web_module };

struct EntryChoice {
  EntryRole role = EntryRole::application;
  std::string module;        ///< the web-window module named
  std::string payload_path;  ///< its payload file
};

/// Chooses from the arguments after the program name: "--webview" followed by a module and a
/// payload path (later arguments ignored) starts that module; fewer arguments start the
/// application.
EntryChoice choose_entry_role(const std::vector<std::string>& args);

}  // namespace quillrake::config
