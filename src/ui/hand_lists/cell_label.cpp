#include "ui/hand_lists/cell_label.h"

#include <QMouseEvent>
#include <QPointer>

namespace quillrake::ui::hand_lists {

CellLabel::CellLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setTextFormat(Qt::PlainText);
}

CellLabel::~CellLabel() { destroying_ = true; }

void CellLabel::set_clickable(bool clickable) {
  clickable_ = clickable;
  if (clickable) {
    setCursor(Qt::PointingHandCursor);
  } else {
    unsetCursor();
  }
}

void CellLabel::mousePressEvent(QMouseEvent* event) {
  if (destroying_) return;
  if (clickable_ && event->button() == Qt::LeftButton) {
    const QPointer<CellLabel> self(this);
    Q_EMIT clicked();
    // The slot may have closed the grid: a label already gone, or going, is left alone.
    if (self.isNull() || destroying_) return;
  }
  QLabel::mousePressEvent(event);
}

}  // namespace quillrake::ui::hand_lists
