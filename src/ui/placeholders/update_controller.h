#pragma once

#include <QObject>

class QWidget;

namespace quillrake::ui::placeholders {

/// The Update menu's two actions and the daily check. Until the update service lands, a manual
/// check and the version box say what is running, and the daily check does nothing.
class UpdateController : public QObject {
  Q_OBJECT
 public:
  /// A child of the main window.
  explicit UpdateController(QWidget* window);

  /// Update > "Check for Updates...".
  void check_now();
  /// Update > "Current Version...".
  void show_versions();
  /// At start, except on a first run.
  void check_daily();

 private:
  QWidget* window_;
};

}  // namespace quillrake::ui::placeholders
