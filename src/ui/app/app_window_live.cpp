// The main window's points of contact with the live import: the folder watcher and the
// background importer, which own their own connection to the profile database. Until they
// exist there is nothing to watch, wait for or close.
#include "ui/app/app_window.h"

namespace quillrake::ui::app {

void AppWindow::apply_live_watch() {}

void AppWindow::close_background_importer() {}

void AppWindow::reopen_background_importer() {}

void AppWindow::pause_background_importer() {}

void AppWindow::resume_background_importer() {}

}  // namespace quillrake::ui::app
