#pragma once

#include <QWidget>

namespace quillrake::ui::filters {

/// A painted slider with a low and a high handle over [low bound, high bound] in steps. It shows
/// only what set_values() gives it; a drag asks for a new pair through `moved`, the low handle
/// never passing the high one's value nor the high the low's.
class DualSlider : public QWidget {
  Q_OBJECT
 public:
  DualSlider(double low_bound, double high_bound, double step, QWidget* parent = nullptr);

  void set_values(double low, double high, bool idle);
  /// A new high bound (the pot range grows with the data).
  void set_high_bound(double high_bound);

  double low() const { return low_; }
  double high() const { return high_; }
  bool idle() const { return idle_; }
  double high_bound() const { return high_bound_; }

  /// The x of a handle at `value` (limited to the bounds).
  double position_of(double value) const;
  /// The value at `x`, rounded to the nearest multiple of the step (halfway to the even one) and
  /// limited to the bounds.
  double value_at(double x) const;

 Q_SIGNALS:
  void moved(double low, double high);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  enum class Handle { none, low, high };
  void drag_to(double x);

  double low_bound_, high_bound_, step_;
  double low_, high_;
  bool idle_ = true;
  Handle held_ = Handle::none;
};

}  // namespace quillrake::ui::filters
