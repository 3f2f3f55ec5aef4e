/*
 * Wraps items into lines with a single routine, place(), which both measures and positions.
 * heightForWidth() runs it without moving anything and setGeometry() runs it for real, so the
 * reported height matches the placement for the same width.
 */
#include "ui/filters/flow_layout.h"

#include <QWidget>
#include <algorithm>

namespace quillrake::ui::filters {

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent), gap_(spacing) {
  setContentsMargins(0, 0, 0, 0);
  setSpacing(spacing);
}

// The layout owns its items, and takeAt() passes that ownership to its caller, here the loop that
// deletes them.
FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

int FlowLayout::count() const { return static_cast<int>(items_.size()); }

QLayoutItem* FlowLayout::itemAt(int index) const {
  return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
  return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const { return {}; }

bool FlowLayout::hasHeightForWidth() const { return true; }

int FlowLayout::heightForWidth(int width) const { return place(QRect(0, 0, width, 0), true); }

QSize FlowLayout::minimumSize() const {
  QSize size;
  for (const QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    size = size.expandedTo(item->minimumSize());
  }
  return size;
}

QSize FlowLayout::sizeHint() const { return minimumSize(); }

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  place(rect, false);
}

int FlowLayout::place(const QRect& rect, bool measure_only) const {
  int x = rect.x();
  int y = rect.y();
  int line = 0;
  for (QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    const QSize hint = item->sizeHint();
    // With gap 5 and width 100, items 40, 40 and 30 wide start at 0 and 45; the third would end at
    // 120, so it wraps. An item wider than the whole line stays on it when it comes first.
    if (x + hint.width() > rect.x() + rect.width() && line > 0) {
      x = rect.x();
      y += line + gap_;
      line = 0;
    }
    if (!measure_only) item->setGeometry(QRect(QPoint(x, y), hint));
    x += hint.width() + gap_;
    line = std::max(line, hint.height());
  }
  return y + line - rect.y();
}

}  // namespace quillrake::ui::filters
