#include "ui/pages/improve/overlap_container.h"

#include <QEvent>
#include <algorithm>

namespace quillrake::ui::improve {

OverlapContainer::OverlapContainer(QWidget* top, QWidget* bottom, int overlap, QWidget* parent)
    : QWidget(parent), top_(top), bottom_(bottom), overlap_(overlap) {
  top_->setParent(this);
  bottom_->setParent(this);
  // Both show with the container. Only a child hidden on purpose is shown here: showing the
  // others now would polish the whole card before it is placed, and placing it polishes it again.
  for (QWidget* child : {top_, bottom_}) {
    if (child->testAttribute(Qt::WA_WState_ExplicitShowHide) && child->isHidden()) child->show();
  }
  top_->raise();
}

QSize OverlapContainer::sizeHint() const {
  const QSize t = top_->sizeHint();
  const QSize b = bottom_->sizeHint();
  return {std::max(t.width(), b.width()), t.height() - overlap_ + b.height()};
}

bool OverlapContainer::hasHeightForWidth() const { return bottom_->hasHeightForWidth(); }

int OverlapContainer::heightForWidth(int width) const {
  int below = bottom_->heightForWidth(width);
  if (below < 0) below = bottom_->sizeHint().height();
  return top_->sizeHint().height() - overlap_ + below;
}

void OverlapContainer::place() {
  const int th = top_->sizeHint().height();
  top_->setGeometry(0, 0, width(), th);
  const int y = th - overlap_;
  bottom_->setGeometry(0, y, width(), std::max(0, height() - y));
}

void OverlapContainer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

bool OverlapContainer::event(QEvent* event) {
  // A child's size changed (a panel sliding open): place again and tell the parent's layout.
  if (event->type() == QEvent::LayoutRequest) {
    place();
    updateGeometry();
  }
  return QWidget::event(event);
}

}  // namespace quillrake::ui::improve
