/*
 * Builds one compact card entirely in the constructor. The body of a Card is filled from top to
 * bottom with the title row, the line and the practice note, and a margin-free layout makes that
 * card fill the widget. No member keeps the pieces, so changed content needs a new CompactCard.
 */
#include "ui/pages/improve/card_kit/compact_card.h"

#include <QVBoxLayout>

#include "ui/pages/improve/card_kit/card.h"
#include "ui/pages/improve/card_kit/card_parts.h"
#include "ui/pages/improve/card_kit/fonts.h"
#include "ui/pages/improve/card_kit/palette.h"
#include "ui/pages/improve/card_kit/practice_note.h"

namespace quillrake::ui::card_kit {

CompactCard::CompactCard(std::optional<int> number, const QString& title, const QString& status,
                         std::vector<Run> line_runs, std::optional<std::vector<Run>> practice,
                         QWidget* parent)
    : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  // With number 3 and title "River bets" this gives "3 · River bets".
  const QString heading =
      number ? QString::fromStdString(std::to_string(*number)) + QStringLiteral(" \u00b7 ") + title
             : title;
  auto* card = new Card;
  QVBoxLayout* body = card->body();
  body->addWidget(title_row(
      {Run{heading, sans(16, 600), QString::fromLatin1(TEXT), [this] { Q_EMIT open_requested(); }}},
      status));
  body->addWidget(spacer(6));
  body->addWidget(sub(std::move(line_runs)));
  if (practice && !practice->empty()) body->addWidget(new PracticeNote(std::move(*practice)));
  body->addWidget(spacer(10));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The card was created without a parent; adding it to this widget's layout makes it a child,
  // deleted along with the widget.
  layout->addWidget(card);
}

}  // namespace quillrake::ui::card_kit
