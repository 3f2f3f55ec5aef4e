#include "ui/web/hand_replayer_web.h"

#include <stdexcept>

#include "ui/web/web_child.h"

namespace quillrake::ui::web::hand_replayer_web {

// Stand-in until the window exists: the common child steps run (logging, the payload read and
// deleted) and the window reports that it cannot open yet.
int run_from_cli(const std::string& payload_path) {
  WebChildModule module;
  module.page_prefix = "quillrake_hand_replayer_";
  module.logger = "qv_poker.ui.web.hand_replayer_web";
  module.failure_message = "Hand replayer window failed to open";
  module.icon = true;
  module.build = [](const base::Json&) -> ChildWindow {
    throw std::runtime_error("the hand replayer window is not built yet");
  };
  return run_web_child(module, payload_path);
}

}  // namespace quillrake::ui::web::hand_replayer_web
