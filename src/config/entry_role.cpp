/*
 * Decides from the argument list alone whether this start is the application or a web-window
 * child.
 */
#include "config/entry_role.h"

#include <algorithm>

namespace quillrake::config {

EntryChoice choose_entry_role(const std::vector<std::string>& args) {
  // Testing the size first makes args[0] to args[2] valid below.
  if (args.size() < 3 || args[0] != "--webview") return {};
  const bool known = std::find(WEB_WINDOW_MODULES.begin(), WEB_WINDOW_MODULES.end(), args[1]) !=
                     WEB_WINDOW_MODULES.end();
  return {known ? EntryRole::web_window : EntryRole::unknown_web_module, args[1], args[2]};
}

}  // namespace quillrake::config
