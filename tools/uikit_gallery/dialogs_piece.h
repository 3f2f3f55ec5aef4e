#pragma once

// The kit's dialogs one at a time, for looking at their layout: uikit_gallery --dialog NAME.
namespace gallery {

/// Shows the dialog `name` ("settings", "hero", "range" or "message") and runs until it closes;
/// with `shot`, saves a PNG of it once it has painted and closes it. Returns the exit status
/// (2 for an unknown name).
int show_dialog(const char* name, const char* shot);

}  // namespace gallery
