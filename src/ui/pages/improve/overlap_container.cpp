#include "ui/pages/improve/overlap_container.h"

#include <QEvent>
#include <algorithm>

namespace quillrake::ui::improve {

OverlapContainer::OverlapContainer(QWidget* top, QWidget* bottom, int overlap, QWidget* parent)
    : OverlapContainer(top, overlap, parent) {
  set_bottom(bottom);
}

OverlapContainer::OverlapContainer(QWidget* top, int overlap, QWidget* parent)
    : QWidget(parent), top_(top), overlap_(overlap) {
  top_->setParent(this);
  show_with_container(top_);
}

void OverlapContainer::set_bottom(QWidget* bottom) {
  if (bottom_ != nullptr && bottom_ != bottom) bottom_->hide();
  bottom_ = bottom;
  if (bottom_->parentWidget() != this) bottom_->setParent(this);
  adopt(bottom_);
}

void OverlapContainer::set_top(QWidget* top) {
  if (top == top_) return;
  top_->hide();
  top_->deleteLater();
  top_ = top;
  top_->setParent(this);
  adopt(top_);
}

void OverlapContainer::adopt(QWidget* child) {
  if (isVisible()) {
    // Placed before it shows, so that it is laid out once, at its width.
    place();
    child->show();
  } else {
    show_with_container(child);
  }
  top_->raise();
  updateGeometry();
}

void OverlapContainer::show_with_container(QWidget* child) {
  // Only a child hidden on purpose is shown here: showing the others now would polish the whole
  // card before it is placed, and placing it polishes it again.
  if (child->testAttribute(Qt::WA_WState_ExplicitShowHide) && child->isHidden()) child->show();
}

QSize OverlapContainer::sizeHint() const {
  const QSize t = top_->sizeHint();
  if (bottom_ == nullptr) return t;
  const QSize b = bottom_->sizeHint();
  return {std::max(t.width(), b.width()), t.height() - overlap_ + b.height()};
}

bool OverlapContainer::hasHeightForWidth() const {
  return bottom_ != nullptr && bottom_->hasHeightForWidth();
}

int OverlapContainer::heightForWidth(int width) const {
  if (bottom_ == nullptr) return -1;
  int below = bottom_->heightForWidth(width);
  if (below < 0) below = bottom_->sizeHint().height();
  return top_->sizeHint().height() - overlap_ + below;
}

void OverlapContainer::place() {
  const int th = top_->sizeHint().height();
  top_->setGeometry(0, 0, width(), th);
  const int y = th - overlap_;
  if (bottom_ != nullptr) bottom_->setGeometry(0, y, width(), std::max(0, height() - y));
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
