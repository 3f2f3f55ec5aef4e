#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QVariantAnimation;

namespace quillrake::ui::kit {

class Activity;

/// A 2 px strip along the bottom edge of its host that shows while background queries run: it
/// appears only when a count above zero lasts 150 ms, sweeps a green segment across (or, without
/// motion, stays a steady faint green line) and hides as soon as the count is back at zero.
class LoadingBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int HEIGHT = 2;
  static constexpr int SHOW_DELAY_MS = 150;
  /// One sweep across, ms; it repeats without end.
  static constexpr int SWEEP_MS = 1200;

  /// A strip on `host`'s bottom edge following `source`, by default the page-query counter
  /// activity(). Starts hidden; follows the host's resizes.
  explicit LoadingBar(QWidget* host, Activity* source = nullptr);

  /// The sweep's position, 0 to 1.
  double position() const { return position_; }
  /// Whether the sweep animation runs.
  bool sweeping() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void count_changed(int count);
  void delay_ended();
  void place();

  QPointer<QWidget> host_;
  QPointer<Activity> source_;
  QTimer delay_;
  QVariantAnimation* sweep_;
  double position_ = 0.0;
};

}  // namespace quillrake::ui::kit
