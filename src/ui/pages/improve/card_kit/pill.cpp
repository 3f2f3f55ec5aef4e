/*
 * Draws a status as coloured text inside a rounded outline of the same colour. The constructor
 * settles text, colour and size once; measuring and painting share pill_font, so the text fits its
 * frame.
 */
#include "ui/pages/improve/card_kit/pill.h"

#include <QPainter>
#include <cmath>

#include "ui/pages/improve/card_kit/css_text.h"
#include "ui/pages/improve/card_kit/fonts.h"
#include "ui/pages/improve/card_kit/palette.h"

namespace quillrake::ui::card_kit {

namespace {
QFont pill_font() { return mono(11, 600); }
}  // namespace

Pill::Pill(const QString& status, const std::optional<QString>& label, QWidget* parent)
    : QWidget(parent) {
  auto [words, color] = status_look(status);
  // A label replaces the words only; the colour still follows the status.
  text_ = label ? *label : words;
  color_ = color;
  setAttribute(Qt::WA_TranslucentBackground);
  // The text plus 8 px of padding and the 1 px border on either side.
  setFixedSize(static_cast<int>(std::ceil(advance(pill_font(), text_) + 16 + 2)), 21);
  setAccessibleName(QStringLiteral("Status: ") + text_);
}

void Pill::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QColor color(color_);
  p.setPen(QPen(color, 1.0));
  p.setBrush(Qt::NoBrush);
  // The half-pixel inset lets the 1 px pen cover whole pixels. At 21 px high the frame is 20 high,
  // so a radius of 10 rounds the ends fully.
  const QRectF frame(0.5, 0.5, width() - 1.0, height() - 1.0);
  p.drawRoundedRect(frame, frame.height() / 2.0, frame.height() / 2.0);
  draw_text(p, pill_font(), QRectF(rect()), Qt::AlignCenter, text_);
}

}  // namespace quillrake::ui::card_kit
