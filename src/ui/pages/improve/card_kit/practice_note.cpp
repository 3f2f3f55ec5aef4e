/*
 * Stacks lines of styled text in a column and paints a dashed rule across the widget's top edge.
 * The string and single-line constructors delegate to the one that takes several lines, which
 * builds the layout, so a change there reaches all three.
 */
#include "ui/pages/improve/card_kit/practice_note.h"

#include <QPainter>
#include <QVBoxLayout>

#include "ui/pages/improve/card_kit/card_parts.h"
#include "ui/pages/improve/card_kit/fonts.h"
#include "ui/pages/improve/card_kit/palette.h"

namespace quillrake::ui::card_kit {

PracticeNote::PracticeNote(const QString& s, QWidget* parent)
    : PracticeNote(std::vector<Run>{{s, sans(13), QString::fromLatin1(DIM), {}}}, parent) {}

PracticeNote::PracticeNote(std::vector<Run> line, QWidget* parent)
    : PracticeNote(std::vector<std::vector<Run>>{std::move(line)}, parent) {}

PracticeNote::PracticeNote(std::vector<std::vector<Run>> lines, QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(this);
  // The 11 px top margin keeps the text clear of the rule, which paintEvent draws at y = 0.
  column->setContentsMargins(0, 11, 0, 0);
  column->setSpacing(2);
  for (std::vector<Run>& line : lines) column->addWidget(sub(std::move(line)));
}

void PracticeNote::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(QPen(QColor(LINE), 1.0, Qt::DashLine));
  p.drawLine(QPointF(0.0, 0.0), QPointF(width(), 0.0));
}

}  // namespace quillrake::ui::card_kit
