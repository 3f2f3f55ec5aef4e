#include "ui/pages/improve/leaks_pieces.h"

#include <QLabel>

#include "ui/kit/theme.h"

namespace quillrake::ui::improve {

QLabel* text_label(const QString& text, const QString& size, const QString& color, int weight,
                   const QString& extra) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;font-weight:%3;"
                                      "background:transparent;border:none;%4")
                           .arg(color, size, QString::number(weight), extra));
  return label;
}

QLabel* wrapped_label(const QString& text, const QString& size, const QString& color, int weight) {
  QLabel* label = text_label(text, size, color, weight);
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
  return QLatin1String(kit::BORDER);
}

void mark_count_up(QLabel* label) { label->setProperty("countup", true); }

}  // namespace quillrake::ui::improve
