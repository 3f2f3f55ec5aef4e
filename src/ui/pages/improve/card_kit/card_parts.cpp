/*
 * Assembles the rows of a card from small transparent widgets, so the card's painted frame and
 * fill show through them. The widgets are created without a parent; adding one to a layout hands
 * it to the widget that owns the layout. The caller therefore owns whatever is returned until it
 * is placed in turn. layer1_card stacks the other pieces top to bottom in the card's body, whose
 * own spacing is 0, so the gaps between rows come from spacer widgets.
 */
#include "ui/pages/improve/card_kit/card_parts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "base/rounding.h"
#include "ui/pages/improve/card_kit/card.h"
#include "ui/pages/improve/card_kit/css_button.h"
#include "ui/pages/improve/card_kit/fonts.h"
#include "ui/pages/improve/card_kit/palette.h"
#include "ui/pages/improve/card_kit/pill.h"
#include "ui/pages/improve/card_kit/rate_bar.h"

namespace quillrake::ui::card_kit {

QWidget* title_row(std::vector<Run> title_runs, const std::optional<QString>& status) {
  auto* row = new QWidget;
  row->setAttribute(Qt::WA_TranslucentBackground);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  layout->addWidget(new CssText(std::move(title_runs), 25.92), 1);
  if (status) {
    // The pill needs a holder because its 2 px offset is the top margin of the holder's own
    // layout.
    auto* holder = new QWidget;
    holder->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 2, 0, 0);
    column->setSpacing(0);
    column->addWidget(new Pill(*status));
    // Takes up any spare height, so the pill stays at the top.
    column->addStretch(1);
    layout->addWidget(holder, 0, Qt::AlignTop);
  }
  return row;
}

QWidget* spacer(double h) {
  auto* spacer = new QWidget;
  spacer->setAttribute(Qt::WA_TranslucentBackground);
  spacer->setFixedHeight(static_cast<int>(base::round_to_int(h)));
  return spacer;
}

CssText* sub(std::vector<Run> runs) { return new CssText(std::move(runs), 21.87); }

Card* layer1_card(const QString& title, const std::optional<QString>& status, const QString& sub,
                  RateBar* bar, std::vector<Legend::Item> legend,
                  const std::vector<QWidget*>& buttons, std::function<void()> title_link) {
  auto* card = new Card;
  QVBoxLayout* body = card->body();
  body->addWidget(title_row(
      {Run{title, sans(16, 600), QString::fromLatin1(TEXT), std::move(title_link)}}, status));
  body->addWidget(spacer(6));
  // Qualified because the parameter `sub` hides the function of that name.
  body->addWidget(card_kit::sub({Run{sub, sans(13.5), QString::fromLatin1(DIM), {}}}));
  body->addWidget(spacer(4));
  // From here the card is the parent of `bar` and deletes it.
  body->addWidget(bar);
  body->addWidget(new Legend(std::move(legend)));
  body->addWidget(button_row(buttons));
  return card;
}

}  // namespace quillrake::ui::card_kit
