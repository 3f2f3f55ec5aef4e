#pragma once

#include <QObject>

class QWidget;

namespace quillrake::ui::placeholders {

/// The guided tour over the main window's central widget. Until the tour lands, starting it
/// shows nothing and changes nothing.
class TourOverlay : public QObject {
  Q_OBJECT
 public:
  explicit TourOverlay(QWidget* window);

  void start();
  /// Whether start was called.
  bool started() const { return started_; }

 private:
  bool started_ = false;
};

}  // namespace quillrake::ui::placeholders
