/*
 * Builds the labels for the views and turns note colours into palette strings. Text and style go
 * in through one shared style string, and labels that wrap are created as WrapLabel, which answers
 * repeated height questions from a small cache. That cache is dropped when the label's shape
 * differs from the one last measured or when a change event arrives.
 */
#include "ui/pages/improve/leaks_pieces.h"

#include <QEvent>
#include <QLabel>

#include "ui/kit/theme.h"

namespace quillrake::ui::improve {

namespace {

// The four-argument arg() fills the placeholders in one pass, so a percent sign inside `extra` is
// not substituted again. The size stays a string, which lets "10.5" through unchanged.
QString text_style(const QString& size, const QString& color, int weight, const QString& extra) {
  return QStringLiteral(
             "color:%1;font-size:%2px;font-weight:%3;background:transparent;border:none;%4")
      .arg(color, size, QString::number(weight), extra);
}

// Heights kept per label: a pass asks two or three widths; a window being resized asks new ones.
constexpr size_t KEPT_HEIGHTS = 6;

}  // namespace

WrapLabel::WrapLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

WrapLabel::Shape WrapLabel::shape() const {
  return {text(), textFormat(), wordWrap(), indent(), margin(), contentsMargins()};
}

int WrapLabel::heightForWidth(int width) const {
  const Shape now = shape();
  if (!(now == measured_)) {
    measured_ = now;
    heights_.clear();
  }
  for (const auto& [w, h] : heights_) {
    if (w == width) return h;
  }
  const int height = QLabel::heightForWidth(width);
  // Drops the width stored first; a hit does not move its entry, so this is insertion order, not
  // last use.
  if (heights_.size() == KEPT_HEIGHTS) heights_.erase(heights_.begin());
  heights_.emplace_back(width, height);
  return height;
}

void WrapLabel::changeEvent(QEvent* event) {
  // A font, style or palette change may move every line.
  heights_.clear();
  QLabel::changeEvent(event);
}

// The result has no parent, so the caller must place it, and the old pointer is dead afterwards.
// Name and properties are set before the style sheet so that selectors using them match when it is
// applied.
WrapLabel* wrapping(QLabel* label) {
  auto* out = new WrapLabel;
  out->setObjectName(label->objectName());
  for (const QByteArray& name : label->dynamicPropertyNames()) {
    out->setProperty(name.constData(), label->property(name.constData()));
  }
  out->setTextFormat(label->textFormat());
  out->setAlignment(label->alignment());
  out->setWordWrap(label->wordWrap());
  out->setStyleSheet(label->styleSheet());
  out->setText(label->text());
  delete label;
  return out;
}

QLabel* text_label(const QString& text, const QString& size, const QString& color, int weight,
                   const QString& extra) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setStyleSheet(text_style(size, color, weight, extra));
  return label;
}

QLabel* wrapped_label(const QString& text, const QString& size, const QString& color, int weight) {
  auto* label = new WrapLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setStyleSheet(text_style(size, color, weight, QString()));
  label->setWordWrap(true);
  return label;
}

QString note_color(core::coaching::NoteColor color) {
  using core::coaching::NoteColor;
  switch (color) {
    case NoteColor::dim:
      return QLatin1String(kit::DIM);
    case NoteColor::accent2:
      return QLatin1String(kit::ACCENT2);
    case NoteColor::green:
      return QLatin1String(kit::GREEN);
    case NoteColor::orange:
      return QLatin1String(kit::ORANGE);
    case NoteColor::red:
      return QLatin1String(kit::RED);
    case NoteColor::border:
      return QLatin1String(kit::BORDER);
    case NoteColor::ice:
      return qsv(core::coaching::ICE_SHADE);
    case NoteColor::amber:
      return qsv(core::coaching::AMBER_SHADE);
  }
  // Reached only by a value outside the listed enumerators.
  return QLatin1String(kit::BORDER);
}

// Being a dynamic property, the mark survives wrapping(), which copies those.
void mark_count_up(QLabel* label) { label->setProperty("countup", true); }

}  // namespace quillrake::ui::improve
