/*
 * Draws a push button by hand from two flags that its event handlers maintain. The focus and
 * pointer handlers each store their flag, pass the event on to QAbstractButton and request a
 * repaint. paintEvent reads the flags back through shows_focus_ring() and under_pointer(), so the
 * look depends only on the state at paint time.
 */
#include "ui/pages/improve/card_kit/css_button.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <cmath>

#include "ui/pages/improve/card_kit/css_text.h"
#include "ui/pages/improve/card_kit/fonts.h"
#include "ui/pages/improve/card_kit/palette.h"

namespace quillrake::ui::card_kit {

// The size is fixed once from the label: an advance of 50.3 px gives 76.3, rounded up to a width
// of 77. A later setText() would not resize the button.
CssButton::CssButton(const QString& label, bool primary, QWidget* parent)
    : QAbstractButton(parent), font_(sans(13, 600)), primary_(primary) {
  setText(label);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_TranslucentBackground);
  // 12 px of padding and the 1 px border on either side.
  setFixedSize(static_cast<int>(std::ceil(advance(font_, label) + 24 + 2)), 33);
}

void CssButton::focusInEvent(QFocusEvent* event) {
  const Qt::FocusReason reason = event->reason();
  // Any other reason clears the flag, so focus that returns because the window became active again
  // shows no ring.
  keyboard_focus_ = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                    reason == Qt::ShortcutFocusReason;
  QAbstractButton::focusInEvent(event);
  update();
}

void CssButton::focusOutEvent(QFocusEvent* event) {
  keyboard_focus_ = false;
  QAbstractButton::focusOutEvent(event);
  update();
}

void CssButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  QAbstractButton::enterEvent(event);
  update();
}

void CssButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  QAbstractButton::leaveEvent(event);
  update();
}

void CssButton::paint_focus_ring(QPainter& p) const {
  if (!shows_focus_ring()) return;
  p.setPen(QPen(QColor(BLUE), 2.0));
  p.setBrush(Qt::NoBrush);
  // A 2 px pen centred 1 px inside the edge covers the outer 2 px exactly, so the widget's bounds
  // do not clip it.
  p.drawRoundedRect(QRectF(1.0, 1.0, width() - 2.0, height() - 2.0), 6.0, 6.0);
}

void CssButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  if (!isEnabled()) p.setOpacity(0.45);
  const bool hot = under_pointer();
  QColor fill, border, label;
  if (primary_) {
    fill = QColor(hot ? PRIMARY_BORDER : PRIMARY_BG);
    border = QColor(PRIMARY_BORDER);
    label = QColor(PRIMARY_TEXT);
  } else {
    fill = QColor(hot ? PLAIN_HOVER_BG : PANEL_2);
    border = QColor(hot ? PLAIN_HOVER_BORDER : LINE);
    label = QColor(TEXT);
  }
  p.setPen(QPen(border, 1.0));
  p.setBrush(fill);
  // The half-pixel inset puts the 1 px border on whole pixels, which keeps its straight sides
  // sharp under antialiasing.
  p.drawRoundedRect(QRectF(0.5, 0.5, width() - 1.0, height() - 1.0), 6.0, 6.0);
  paint_focus_ring(p);
  // Must follow the ring, which leaves its own blue pen in the painter.
  p.setPen(label);
  draw_text(p, font_, QRectF(rect()), Qt::AlignCenter, text());
}

QWidget* button_row(const std::vector<QWidget*>& buttons) {
  auto* row = new QWidget;
  row->setAttribute(Qt::WA_TranslucentBackground);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 10, 0, 0);
  layout->setSpacing(8);
  // The layout makes each button a child of the row; the row itself is returned without a parent,
  // for the caller to place.
  for (QWidget* button : buttons) layout->addWidget(button, 0, Qt::AlignTop);
  layout->addStretch(1);
  return row;
}

}  // namespace quillrake::ui::card_kit
