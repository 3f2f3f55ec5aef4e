// The HTML view must be prepared before the test main creates the QApplication.
#include "ui/web/web_child.h"

namespace {

[[maybe_unused]] const bool prepared = [] {
  quillrake::ui::web::prepare_web_engine();
  return true;
}();

}  // namespace
