/*
 * Caches label heights by width, so repeated layout questions skip the text layout. A change in
 * the label's own settings is noticed on the next height question, while font and style changes
 * arrive as events.
 */
#include "ui/kit/wrapped_label.h"

#include <QEvent>

namespace quillrake::ui::kit {

WrappedLabel::WrappedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
  forget();
}

void WrappedLabel::forget() const {
  heights_.fill({-1, 0});
  next_ = 0;
}

int WrappedLabel::heightForWidth(int width) const {
  // The setters are no virtual: what they set tells whether the heights still hold.
  const Measured now{text(), textFormat(), margin(), indent(), wordWrap()};
  if (!(now == measured_)) {
    forget();
    measured_ = now;
  }
  for (const auto& [w, h] : heights_)
    if (w == width) return h;
  const int height = QLabel::heightForWidth(width);
  heights_[next_] = {width, height};
  // The slots are reused in turn: with four filled, a fifth width overwrites the oldest.
  next_ = (next_ + 1) % heights_.size();
  return height;
}

void WrappedLabel::changeEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::ContentsRectChange:
    case QEvent::LayoutDirectionChange:
      forget();
      break;
    default:
      break;
  }
  QLabel::changeEvent(event);
}

}  // namespace quillrake::ui::kit
