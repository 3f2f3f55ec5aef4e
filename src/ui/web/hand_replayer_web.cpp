#include "ui/web/hand_replayer_web.h"

#include <filesystem>
#include <system_error>

namespace quillrake::ui::web::hand_replayer_web {

// Stand-in until the window exists: the payload is consumed so no file is left behind.
int run_from_cli(const std::string& payload_path) {
  std::error_code ec;
  std::filesystem::remove(payload_path, ec);
  return 0;
}

}  // namespace quillrake::ui::web::hand_replayer_web
