/*
 * Paints a checkable option button with its own colours, count text and focus ring. Size and
 * painting share advance() and the same fonts, so sizeHint() and paintEvent() must be changed
 * together or texts will be cut off. The checked state lives in QAbstractButton; the count and
 * fading come in through set_count(), and the focus and hover handlers mostly just ask for a
 * repaint.
 */
#include "ui/filters/chip.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "ui/filters/filter_pieces.h"

namespace quillrake::ui::filters {

namespace {

int advance(const QFont& font, const QString& text) {
  // Rounded up, as a width cut to whole pixels could clip the last letter.
  return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

// Returns null for every other label; the caller then uses the neutral colours.
const char* position_colour(const QString& label) {
  if (label == QLatin1String("BTN")) return POS_BTN;
  if (label == QLatin1String("SB")) return POS_SB;
  if (label == QLatin1String("BB")) return POS_BB;
  return nullptr;
}

}  // namespace

Chip::Chip(const QString& label, bool position, QWidget* parent)
    : QAbstractButton(parent), position_(position) {
  setText(label);
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
  // Position chips share the width of their row, so their hint of 40 is only a starting point and
  // they may shrink to 0.
  if (position_) setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Chip::set_count(const QString& text, bool faded) {
  if (text == count_ && faded == faded_) return;
  count_ = text;
  faded_ = faded;
  // The count is part of the width in sizeHint(), so the layout has to measure again and a repaint
  // alone would not do.
  updateGeometry();
  update();
}

QSize Chip::sizeHint() const {
  if (position_) return {40, 38};
  // The 20 is a 10 px margin on each side, the 6 the gap before the count. A label 30 px wide with
  // a count of 15 px gives 30 + 20 + 6 + 15 + 2 = 73.
  int width = advance(filter_font(12, 600), text()) + 20;
  if (!count_.isEmpty()) width += 6 + advance(filter_font(10.5, 600), count_);
  return {width + 2, 26};
}

QSize Chip::minimumSizeHint() const { return position_ ? QSize(0, 38) : sizeHint(); }

void Chip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const bool checked = isChecked();
  const bool hovered = underMouse();
  if (faded_ && !checked) painter.setOpacity(0.45);

  QColor fill, edge, text_colour;
  const char* pos_colour = position_ ? position_colour(text()) : nullptr;
  if (checked && pos_colour != nullptr) {
    fill = at(pos_colour, 0.14);
    edge = at(pos_colour, 0.55);
    text_colour = QColor(QString::fromLatin1(pos_colour));
  } else if (checked && position_) {
    fill = QColor(QString::fromLatin1(BORDER));
    edge = QColor(QString::fromLatin1(FAINT));
    text_colour = QColor(QString::fromLatin1(TEXT));
  } else if (checked) {
    fill = at(ACCENT2, 0.15);
    edge = at(ACCENT2, 0.60);
    text_colour = QColor(QString::fromLatin1(TEXT));
  } else {
    fill = QColor(QString::fromLatin1(BG3));
    edge = QColor(QString::fromLatin1(hovered ? HOVER_EDGE : BORDER));
    text_colour = QColor(QString::fromLatin1(hovered ? TEXT : DIM));
  }
  // The half-pixel inset centres the 1 px pen on whole pixels, so the edge is sharp and stays
  // inside the widget.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(edge, 1));
  painter.setBrush(fill);
  painter.drawRoundedRect(box, 6, 6);

  const QColor count_colour(QString::fromLatin1(checked ? DIM : FAINT));
  if (position_) {
    painter.setFont(filter_font(11, 700));
    painter.setPen(text_colour);
    if (count_.isEmpty()) {
      painter.drawText(rect(), Qt::AlignCenter, text());
    } else {
      painter.drawText(QRect(0, 3, width(), 17), Qt::AlignCenter, text());
      painter.setFont(filter_font(10.5, 600));
      painter.setPen(count_colour);
      painter.drawText(QRect(0, 19, width(), 15), Qt::AlignCenter, count_);
    }
  } else {
    const QFont label_font = filter_font(12, 600);
    painter.setFont(label_font);
    painter.setPen(text_colour);
    const int label_width = advance(label_font, text());
    painter.drawText(QRect(10, 0, label_width + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text());
    if (!count_.isEmpty()) {
      painter.setFont(filter_font(10.5, 600));
      painter.setPen(count_colour);
      // The start matches the sum in sizeHint(): a label 30 px wide puts the count at x = 46.
      painter.drawText(QRect(10 + label_width + 6, 0, width(), height()),
                       Qt::AlignLeft | Qt::AlignVCenter, count_);
    }
  }

  if (hasFocus() && keyboard_focus_) {
    // Resets the opacity so that the ring is fully visible on a faded chip too.
    painter.setOpacity(1.0);
    painter.setPen(QPen(QColor(QString::fromLatin1(ACCENT2)), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5.5, 5.5);
  }
}

void Chip::focusInEvent(QFocusEvent* event) {
  // The reason is only known in this event, so it is stored for later paints. Focus from a mouse
  // click leaves the flag false.
  keyboard_focus_ =
      event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
  QAbstractButton::focusInEvent(event);
  update();
}

void Chip::focusOutEvent(QFocusEvent* event) {
  keyboard_focus_ = false;
  QAbstractButton::focusOutEvent(event);
  update();
}

void Chip::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  update();
}

void Chip::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  update();
}

}  // namespace quillrake::ui::filters
