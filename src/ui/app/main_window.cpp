/*
 * Gives the main window its title and its starting size.
 */
#include "ui/app/main_window.h"

namespace quillrake::ui::app {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("Quillrake"));
  resize(1200, 800);
}

}  // namespace quillrake::ui::app
