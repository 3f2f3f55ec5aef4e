/*
 * Sets the title and starting size of the application's top-level window.
 */
#include "ui/main_window.h"

namespace quillrake::ui {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("Quillrake"));
  resize(1200, 800);
}

}  // namespace quillrake::ui
