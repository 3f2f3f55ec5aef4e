#pragma once

#include "config/entry_role.h"

// The web-window children an executable can be started as (`--webview <module> <payload>`):
// the program itself, and the developer tools whose windows open replayers.
namespace quillrake::ui::web {

/// Runs the child of `choice` (a web_window role) until its windows close; returns its exit
/// status. Throws what the module throws.
int run_web_module(const config::EntryChoice& choice);

}  // namespace quillrake::ui::web
