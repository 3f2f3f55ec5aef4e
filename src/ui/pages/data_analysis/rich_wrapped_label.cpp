#include "ui/pages/data_analysis/rich_wrapped_label.h"

#include <QEvent>
#include <QTextFrame>
#include <QTextFrameFormat>
#include <QTextOption>
#include <QtMath>
#include <algorithm>

namespace quillrake::ui::data_analysis {

namespace {

// Any width at all: a QLabel measures its one-line height at the widest a widget may be.
constexpr int WIDEST = 16777215;

}  // namespace

RichWrappedLabel::RichWrappedLabel(const QString& html, QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::RichText);
  setWordWrap(true);
  setText(html);
  document_.setUndoRedoEnabled(false);
  forget();
}

void RichWrappedLabel::forget() const {
  prepared_ = false;
  hint_.reset();
  minimum_.reset();
  heights_.fill({-1, 0});
  next_ = 0;
}

void RichWrappedLabel::prepare() const {
  // The setters are no virtual: what they set tells whether the sizes still hold.
  const Measured now{text(), margin(), indent(), static_cast<int>(alignment())};
  if (!(now == measured_)) {
    forget();
    measured_ = now;
  }
  if (prepared_) return;
  // Set up as QLabel sets up its own document: the widget's font, the label's alignment with
  // word wrap, no margin round the text.
  document_.setDefaultFont(font());
  document_.setHtml(measured_.text);
  QTextOption option = document_.defaultTextOption();
  option.setAlignment(alignment() | Qt::Alignment(Qt::TextWordWrap));
  option.setWrapMode(QTextOption::WordWrap);
  document_.setDefaultTextOption(option);
  QTextFrameFormat frame = document_.rootFrame()->frameFormat();
  frame.setMargin(0);
  document_.rootFrame()->setFrameFormat(frame);
  prepared_ = true;
}

QSize RichWrappedLabel::size_at(std::optional<int> text_width) const {
  const QMargins m = contentsMargins();
  int extra_w = m.left() + m.right() + 2 * margin();
  int extra_h = m.top() + m.bottom() + 2 * margin();
  // A framed label without an indent of its own is indented by an "x", on its aligned sides.
  int indent_px = indent();
  if (indent_px < 0 && frameWidth() > 0)
    indent_px = fontMetrics().horizontalAdvance(u'x') - 2 * margin();
  if (indent_px > 0) {
    if (alignment() & (Qt::AlignLeft | Qt::AlignRight)) extra_w += indent_px;
    if (alignment() & (Qt::AlignTop | Qt::AlignBottom)) extra_h += indent_px;
  }
  // A minimum width is the narrowest a label measures at, its hint included.
  if (minimumWidth() > 0) text_width = std::max(text_width.value_or(0), minimumWidth());
  if (text_width) {
    document_.setTextWidth(std::max(*text_width - extra_w, 0));
  } else {
    document_.adjustSize();
  }
  const QSizeF laid = document_.size();
  const QSize size(qCeil(laid.width()) + extra_w, qCeil(laid.height()) + extra_h);
  return size.expandedTo(minimumSize());
}

QSize RichWrappedLabel::sizeHint() const {
  // Without a text a QLabel is no text label: it is measured as one.
  if (text().isEmpty()) return QLabel::sizeHint();
  prepare();
  if (!hint_) hint_ = size_at(std::nullopt);
  return *hint_;
}

QSize RichWrappedLabel::minimumSizeHint() const {
  if (text().isEmpty()) return QLabel::minimumSizeHint();
  prepare();
  if (!minimum_) {
    // The widest word across, one line's height (never more than the hint's).
    QSize minimum(size_at(0).width(), size_at(WIDEST).height());
    minimum.setHeight(std::min(minimum.height(), sizeHint().height()));
    minimum_ = minimum;
  }
  return *minimum_;
}

int RichWrappedLabel::heightForWidth(int width) const {
  if (text().isEmpty()) return QLabel::heightForWidth(width);
  prepare();
  for (const auto& [w, h] : heights_)
    if (w == width) return h;
  const int height = size_at(width).height();
  heights_[next_] = {width, height};
  next_ = (next_ + 1) % heights_.size();
  return height;
}

void RichWrappedLabel::changeEvent(QEvent* event) {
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

}  // namespace quillrake::ui::data_analysis
