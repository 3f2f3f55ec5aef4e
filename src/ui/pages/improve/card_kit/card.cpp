#include "ui/pages/improve/card_kit/card.h"

#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "ui/pages/improve/card_kit/palette.h"

namespace quillrake::ui::card_kit {

namespace {

void rounded_rect(QPainter& p, int w, int h, double radius, const QColor& line,
                  const QColor& fill) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(line, 1.0));
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(0.5, 0.5, w - 1.0, h - 1.0), radius, radius);
}

}  // namespace

void paint_frame(QPainter& p, int w, int h, double radius, const QColor& line, const QColor& fill) {
  // Past `band` px from a corner the 1 px pen on the half-pixel edge covers its pixel row or
  // column wholly and the fill covers the rest wholly, so those pixels are the plain colours.
  const int band = static_cast<int>(std::ceil(radius)) + 1;
  if (w <= 2 * band || h <= 2 * band) {
    p.save();
    rounded_rect(p, w, h, radius, line, fill);
    p.restore();
    return;
  }
  // A corner's pixels depend only on that corner's curve and the edges leading into it, so each
  // is the same corner of a frame of 2 x band square moved there: a few hundred pixels to
  // rasterise instead of the whole card.
  const int side = 2 * band;
  struct Corner {
    int dx, dy, x, y;
  };
  for (const Corner& c : {Corner{0, 0, 0, 0}, Corner{w - side, 0, band, 0},
                          Corner{0, h - side, 0, band}, Corner{w - side, h - side, band, band}}) {
    p.save();
    p.translate(c.dx, c.dy);
    p.setClipRect(QRect(c.x, c.y, band, band));
    rounded_rect(p, side, side, radius, line, fill);
    p.restore();
  }
  p.fillRect(QRect(band, 0, w - side, 1), line);
  p.fillRect(QRect(band, h - 1, w - side, 1), line);
  p.fillRect(QRect(0, band, 1, h - side), line);
  p.fillRect(QRect(w - 1, band, 1, h - side), line);
  p.fillRect(QRect(band, 1, w - side, band - 1), fill);
  p.fillRect(QRect(band, h - band, w - side, band - 1), fill);
  p.fillRect(QRect(1, band, w - 2, h - side), fill);
}

Card::Card(QWidget* parent) : QWidget(parent), body_(new QVBoxLayout(this)) {
  setAttribute(Qt::WA_TranslucentBackground);
  body_->setContentsMargins(17, 15, 17, 15);
  body_->setSpacing(0);
}

void Card::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paint_frame(p, width(), height(), 8.0, QColor(LINE), QColor(PANEL));
}

}  // namespace quillrake::ui::card_kit
