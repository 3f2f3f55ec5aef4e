#pragma once

#include <QMainWindow>

namespace quillrake::ui::app {

/// The application's main window; holds the pages once they exist.
class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(QWidget* parent = nullptr);
};

}  // namespace quillrake::ui::app
