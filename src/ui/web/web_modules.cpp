/*
 * Picks the window code for a child by its module name; any name other than the two tested runs
 * the range grid, so a new module needs its own branch.
 */
#include "ui/web/web_modules.h"

#include "ui/web/gto_range_grid_web.h"
#include "ui/web/hand_list_web.h"
#include "ui/web/hand_replayer_web.h"

namespace quillrake::ui::web {

int run_web_module(const config::EntryChoice& choice) {
  if (choice.module == "hand_list_web") return hand_list_web::run_from_cli(choice.payload_path);
  if (choice.module == "hand_replayer_web") {
    return hand_replayer_web::run_from_cli(choice.payload_path);
  }
  return gto_range_grid_web::run_from_cli(choice.payload_path);
}

}  // namespace quillrake::ui::web
