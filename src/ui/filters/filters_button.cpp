/*
 * Paints the button by hand and sizes it to its contents. The width is fixed, not stretched by a
 * layout, so set_count() must recompute it whenever the badge appears, grows or goes. sizeHint()
 * and paintEvent() use the same offsets and the same word_width() and badge_width(), so a change
 * to one needs the same change in the other.
 */
#include "ui/filters/filters_button.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <string>

#include "ui/filters/filter_pieces.h"

namespace quillrake::ui::filters {

namespace {

// Rounds up, so that a fractional text width never loses its last pixel.
int advance(const QFont& font, const QString& text) {
  return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

QString number(int n) { return QString::fromStdString(std::to_string(n)); }

}  // namespace

FiltersButton::FiltersButton(QWidget* parent) : QAbstractButton(parent) {
  setText(QStringLiteral("Filters"));
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  setFixedHeight(33);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Comes after setText(), because the hint measures the text.
  setFixedWidth(sizeHint().width());
}

int FiltersButton::word_width() const { return advance(filter_font(13, 600), text()); }

// The floor of 18 equals the badge's height, so a narrow number sits in a circle: 7 px of text
// gives max(18, 17) = 18, 14 px gives 24.
int FiltersButton::badge_width() const {
  return std::max(18, advance(filter_font(11, 700), number(count_)) + 10);
}

QSize FiltersButton::sizeHint() const {
  int width = 33 + word_width() + 14;
  if (count_ > 0) width += 7 + badge_width();
  return {width, 33};
}

void FiltersButton::set_count(int n) {
  if (n == count_) return;
  count_ = n;
  setFixedWidth(sizeHint().width());
  updateGeometry();
  update();
}

void FiltersButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // The half-pixel inset puts the 1 px outline on pixel centres and keeps it inside the widget.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const bool hovered = underMouse();
  if (isChecked()) {
    painter.setPen(QPen(at(ACCENT2, 0.55), 1));
    painter.setBrush(at(ACCENT2, 0.12));
  } else {
    painter.setPen(QPen(QColor(QString::fromLatin1(hovered ? HOVER_EDGE : BORDER)), 1));
    painter.setBrush(hovered ? QBrush(QColor(QString::fromLatin1(BG3))) : QBrush(Qt::NoBrush));
  }
  painter.drawRoundedRect(box, 6, 6);

  // The funnel: three strokes on a 16-unit square scaled to 14 px, its middle stroke on the
  // button's vertical middle.
  painter.save();
  // At height 33 the origin is 16.5 - 7 = 9.5, so the stroke at y = 8 lands on 16.5.
  painter.translate(12, height() / 2.0 - 8 * 0.875);
  painter.scale(0.875, 0.875);
  // Divided by the scale, so the pen still draws 1.6 px wide.
  QPen stroke(QColor(QString::fromLatin1(TEXT)), 1.6 / 0.875);
  stroke.setCapStyle(Qt::RoundCap);
  painter.setPen(stroke);
  painter.drawLine(QPointF(2, 3.5), QPointF(14, 3.5));
  painter.drawLine(QPointF(4.5, 8), QPointF(11.5, 8));
  painter.drawLine(QPointF(7, 12.5), QPointF(9, 12.5));
  painter.restore();

  painter.setFont(filter_font(13, 600));
  painter.setPen(QColor(QString::fromLatin1(TEXT)));
  const int word = word_width();
  painter.drawText(QRect(33, 0, word + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
  if (count_ > 0) {
    const QRectF badge(33 + word + 7, (height() - 18) / 2.0, badge_width(), 18);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(QString::fromLatin1(ACCENT)));
    painter.drawRoundedRect(badge, 9, 9);
    painter.setFont(filter_font(11, 700));
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, number(count_));
  }
}

// The hover look is read from underMouse() while painting, so entering and leaving must each ask
// for a repaint.
void FiltersButton::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  update();
}

void FiltersButton::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  update();
}

}  // namespace quillrake::ui::filters
