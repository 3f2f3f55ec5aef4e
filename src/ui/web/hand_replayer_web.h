#pragma once

#include <string>

namespace quillrake::ui::web::hand_replayer_web {

/// Runs the window as a child process on the launch payload at `payload_path`, deleting the file;
/// returns the process's exit status once the window has closed.
int run_from_cli(const std::string& payload_path);

}  // namespace quillrake::ui::web::hand_replayer_web
