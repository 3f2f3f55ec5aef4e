/*
 * Paints a two-handled range slider and turns drags into requests. A press picks a handle,
 * drag_to() converts the mouse position to a value and emits `moved`, but low_ and high_ change
 * only in set_values(). The receiver must therefore call set_values() for the handles to follow
 * the mouse.
 */
#include "ui/filters/dual_slider.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ui/filters/filter_pieces.h"

namespace quillrake::ui::filters {

DualSlider::DualSlider(double low_bound, double high_bound, double step, QWidget* parent)
    : QWidget(parent),
      low_bound_(low_bound),
      high_bound_(high_bound),
      step_(step),
      low_(low_bound),
      high_(high_bound) {
  setFixedHeight(22);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
}

void DualSlider::set_values(double low, double high, bool idle) {
  low_ = low;
  high_ = high;
  idle_ = idle;
  update();
}

void DualSlider::set_high_bound(double high_bound) {
  high_bound_ = high_bound;
  update();
}

// Maps the bounds to x = 7 and width - 7, which leaves room for the handle's radius and half its
// pen. With bounds 0 to 100 and a width of 114, the value 25 lands at x = 32. An empty span counts
// as 1 to avoid dividing by zero.
double DualSlider::position_of(double value) const {
  const double span = high_bound_ - low_bound_ == 0 ? 1 : high_bound_ - low_bound_;
  const double v =
      std::clamp(value, std::min(low_bound_, high_bound_), std::max(low_bound_, high_bound_));
  return 7 + (v - low_bound_) / span * (width() - 14);
}

// Inverse of position_of() plus rounding. With bounds 0 to 100, step 5 and width 114, x = 60 gives
// a raw 53, and 53 / 5 = 10.6 rounds to 11 steps, so 55. Steps are counted from zero, not from the
// low bound.
double DualSlider::value_at(double x) const {
  const double span = high_bound_ - low_bound_ == 0 ? 1 : high_bound_ - low_bound_;
  const double raw = low_bound_ + (x - 7) / std::max(1, width() - 14) * span;
  // std::nearbyint rounds halfway cases to the even multiple in the default rounding mode.
  const double stepped = step_ > 0 ? std::nearbyint(raw / step_) * step_ : raw;
  return std::clamp(stepped, low_bound_, high_bound_);
}

void DualSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const double x = event->position().x();
  const double low_x = position_of(low_);
  const double high_x = position_of(high_);
  // The nearer handle wins and a tie goes to the low one, unless the press is more than 1 px to
  // the right of the high handle. So when both handles sit on one spot, a press to the right takes
  // the high one and they can be pulled apart.
  held_ =
      std::fabs(x - low_x) <= std::fabs(x - high_x) && x <= high_x + 1 ? Handle::low : Handle::high;
  drag_to(x);
}

void DualSlider::mouseMoveEvent(QMouseEvent* event) {
  if (held_ != Handle::none) drag_to(event->position().x());
}

void DualSlider::mouseReleaseEvent(QMouseEvent*) { held_ = Handle::none; }

void DualSlider::drag_to(double x) {
  const double value = value_at(x);
  double low = low_, high = high_;
  if (held_ == Handle::low) {
    low = std::min(value, high_);
  } else {
    high = std::max(value, low_);
  }
  // Movements that stay within the same step emit nothing.
  if (low != low_ || high != high_) Q_EMIT moved(low, high);
}

void DualSlider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(QString::fromLatin1(BORDER)));
  painter.drawRoundedRect(QRectF(0, 9, width(), 4), 2, 2);
  const double a = position_of(low_);
  const double b = position_of(high_);
  painter.setBrush(QColor(QString::fromLatin1(idle_ ? HOVER_EDGE : ACCENT2)));
  painter.drawRoundedRect(QRectF(std::min(a, b), 9, std::fabs(b - a), 4), 2, 2);
  painter.setBrush(QColor(QString::fromLatin1(TEXT)));
  painter.setPen(QPen(QColor(QString::fromLatin1(idle_ ? FAINT : ACCENT2)), 2));
  for (const double x : {a, b}) painter.drawEllipse(QPointF(x, 11), 6, 6);
}

}  // namespace quillrake::ui::filters
