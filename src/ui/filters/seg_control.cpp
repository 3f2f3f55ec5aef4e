/*
 * Paints a row of segments and turns clicks and arrow keys into requests for a value. Input emits
 * picked and leaves value_ alone; the highlight moves once the owner answers with set_value().
 * Painting and hit-testing share segment_rect(), so what is drawn and what reacts stay aligned.
 * Hover and keyboard focus affect only the look.
 */
#include "ui/filters/seg_control.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "ui/filters/filter_pieces.h"

namespace quillrake::ui::filters {

SegControl::SegControl(std::vector<std::pair<QString, QString>> options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
  if (!options_.empty()) value_ = options_.front().first;
  setFixedHeight(30);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  // Without tracking, Qt sends move events only while a button is held, and hover would not follow
  // the pointer.
  setMouseTracking(true);
}

void SegControl::set_value(const QString& value) {
  if (value == value_) return;
  value_ = value;
  update();
}

QRectF SegControl::segment_rect(int index) const {
  const QRectF inner = QRectF(rect()).adjusted(3, 3, -3, -3);
  const auto n = static_cast<double>(options_.size());
  // Takes the n - 1 gaps off before dividing: at widget width 212 with four options, (206 - 6) / 4
  // = 50, so segment 1 starts at 3 + 52 = 55.
  const double width = (inner.width() - 2 * (n - 1)) / n;
  return {inner.x() + index * (width + 2), inner.y(), width, inner.height()};
}

int SegControl::segment_at(QPointF point) const {
  for (int i = 0; i < static_cast<int>(options_.size()); ++i) {
    if (segment_rect(i).contains(point)) return i;
  }
  // The outer margin and the gaps between segments belong to no segment.
  return -1;
}

int SegControl::current_index() const {
  for (int i = 0; i < static_cast<int>(options_.size()); ++i) {
    if (options_[static_cast<std::size_t>(i)].first == value_) return i;
  }
  // A value that matches no option counts as the first, so Right then asks for the second.
  return 0;
}

void SegControl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // The half-pixel inset centres a 1 px outline on whole pixels and keeps it inside the widget.
  const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setBrush(QColor(QString::fromLatin1(BG)));
  if (hasFocus() && keyboard_focus_) {
    painter.setPen(QPen(QColor(QString::fromLatin1(ACCENT2)), 2));
  } else {
    painter.setPen(QPen(QColor(QString::fromLatin1(BORDER)), 1));
  }
  painter.drawRoundedRect(frame, 6, 6);
  painter.setFont(filter_font(11, 600));
  bool any_selected = false;
  for (int i = 0; i < static_cast<int>(options_.size()); ++i) {
    // If options share a value, only the first is highlighted, the same one current_index() finds.
    const bool selected = options_[static_cast<std::size_t>(i)].first == value_ && !any_selected;
    any_selected = any_selected || selected;
    const QRectF seg = segment_rect(i);
    if (selected) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor(QString::fromLatin1(BG3)));
      painter.drawRoundedRect(seg, 4, 4);
    }
    painter.setPen(QColor(QString::fromLatin1(selected || i == hovered_ ? TEXT : DIM)));
    painter.drawText(seg, Qt::AlignCenter, options_[static_cast<std::size_t>(i)].second);
  }
}

void SegControl::mousePressEvent(QMouseEvent* event) {
  const int index = segment_at(event->position());
  if (event->button() == Qt::LeftButton && index >= 0) {
    Q_EMIT picked(options_[static_cast<std::size_t>(index)].first);
  }
  QWidget::mousePressEvent(event);
}

void SegControl::mouseMoveEvent(QMouseEvent* event) {
  const int index = segment_at(event->position());
  if (index != hovered_) {
    hovered_ = index;
    update();
  }
  QWidget::mouseMoveEvent(event);
}

void SegControl::leaveEvent(QEvent* event) {
  if (hovered_ != -1) {
    hovered_ = -1;
    update();
  }
  QWidget::leaveEvent(event);
}

void SegControl::keyPressEvent(QKeyEvent* event) {
  const int current = current_index();
  // With no options this is -1 while current is 0, so neither arrow emits.
  const int last = static_cast<int>(options_.size()) - 1;
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
      // The ends do not wrap. Returning without the base handler keeps the event accepted, so the
      // arrow does not travel on to the parent.
      if (current > 0) Q_EMIT picked(options_[static_cast<std::size_t>(current - 1)].first);
      return;
    case Qt::Key_Right:
    case Qt::Key_Down:
      if (current < last) Q_EMIT picked(options_[static_cast<std::size_t>(current + 1)].first);
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void SegControl::focusInEvent(QFocusEvent* event) {
  // Only focus gained by Tab or Shift+Tab shows the accent outline; focus from a click leaves the
  // plain border.
  keyboard_focus_ =
      event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
  QWidget::focusInEvent(event);
  update();
}

void SegControl::focusOutEvent(QFocusEvent* event) {
  keyboard_focus_ = false;
  QWidget::focusOutEvent(event);
  update();
}

}  // namespace quillrake::ui::filters
