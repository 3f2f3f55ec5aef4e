#include "ui/pages/improve/card_kit/card.h"

#include <QPainter>
#include <QVBoxLayout>

#include "ui/pages/improve/card_kit/palette.h"

namespace quillrake::ui::card_kit {

Card::Card(QWidget* parent) : QWidget(parent), body_(new QVBoxLayout(this)) {
  setAttribute(Qt::WA_TranslucentBackground);
  body_->setContentsMargins(17, 15, 17, 15);
  body_->setSpacing(0);
}

void Card::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(LINE), 1.0));
  p.setBrush(QColor(PANEL));
  p.drawRoundedRect(QRectF(0.5, 0.5, width() - 1.0, height() - 1.0), 8.0, 8.0);
}

}  // namespace quillrake::ui::card_kit
