/*
 * Paints a two-state pill from a single flag: set_on() changes it and asks for the repaint, and
 * paintEvent() derives both colours and the knob's place from it.
 */
#include "ui/filters/switch.h"

#include <QPainter>

#include "ui/filters/filter_pieces.h"

namespace quillrake::ui::filters {

Switch::Switch(QWidget* parent) : QWidget(parent) {
  setFixedSize(34, 20);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
}

void Switch::set_on(bool on) {
  if (on_ == on) return;
  on_ = on;
  update();
}

void Switch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor track(QString::fromLatin1(on_ ? ACCENT : BORDER));
  painter.setPen(QPen(track, 1));
  painter.setBrush(track);
  painter.drawRoundedRect(QRectF(0.5, 0.5, 33, 19), 9.5, 9.5);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(on_ ? QStringLiteral("#ffffff") : QString::fromLatin1(DIM)));
  // The 14 px knob keeps 3 px free at either end: 3 to 17 when off, 17 to 31 of 34 when on.
  painter.drawEllipse(QRectF(on_ ? 17 : 3, 3, 14, 14));
}

}  // namespace quillrake::ui::filters
