/*
 * Builds a column of leak rows from plain data; nothing is kept or updated afterwards, so changed
 * rows need a new card. A row with on_click is built on a kit::HoverRow, another on a plain frame,
 * and from there the same code fills both from left to right: texts, bars, extra button, chevron.
 * Qt's parent links own the widgets placed in the layouts, so they go with the card.
 */
#include "ui/pages/improve/simple_leaks_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/kit/cards.h"
#include "ui/kit/guarded.h"
#include "ui/kit/theme.h"
#include "ui/pages/improve/leaks_pieces.h"

namespace quillrake::ui::improve {

QString severity_edge(const QString& icon) {
  return note_color(core::coaching::severity_color(icon.toStdString()));
}

QFrame* build_simple_leaks_card(const QString& header_text, const std::vector<SimpleLeakRow>& rows,
                                QWidget* parent) {
  auto* card = new QFrame(parent);
  card->setObjectName(QStringLiteral("card"));
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(12, 44, 12, 12);
  layout->setSpacing(8);
  layout->addWidget(kit::lbl(header_text, 11, kit::TEXT, false, true));

  for (const SimpleLeakRow& row : rows) {
    const QString style =
        QStringLiteral("background:%1;border-radius:6px;border:none;border-left:3px solid %2;")
            .arg(QLatin1String(kit::BG3), severity_edge(row.icon));
    // frame is what the shared code below fills; hover stays null for a row that cannot be clicked
    // and later decides whether a chevron is added.
    QFrame* frame = nullptr;
    kit::HoverRow* hover = nullptr;
    if (row.on_click) {
      hover = new kit::HoverRow(style);
      hover->setToolTip(QStringLiteral("Click to see example hands"));
      QObject::connect(hover, &kit::HoverRow::clicked, hover, kit::guarded(row.on_click));
      frame = hover;
    } else {
      frame = new QFrame;
      frame->setStyleSheet(style);
    }
    auto* line = new QHBoxLayout(frame);
    line->setContentsMargins(14, 8, 12, 8);
    line->setSpacing(10);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(kit::lbl(row.title, 12, kit::TEXT, true));
    QLabel* advice = wrapping(kit::lbl(row.advice, 11, kit::TEXT, false, true));
    advice->setWordWrap(true);
    texts->addWidget(advice);
    // The stretch of 1 gives spare width to the texts, so bars and buttons stay at the right edge.
    line->addLayout(texts, 1);

    if (!row.bars.empty()) line->addWidget(kit::twin_bars(row.bars), 0, Qt::AlignVCenter);
    if (row.extra) {
      QPushButton* button = row.extra->glyph == QStringLiteral("#")
                                ? kit::grid_icon_button(row.extra->tooltip)
                                : kit::icon_button(row.extra->glyph, row.extra->tooltip);
      // A child button: its click never reaches the row.
      QObject::connect(button, &QPushButton::clicked, button, kit::guarded(row.extra->callback));
      line->addWidget(button, 0, Qt::AlignVCenter);
    }
    if (hover != nullptr) line->addWidget(hover->chevron(), 0, Qt::AlignVCenter);
    layout->addWidget(frame);
  }
  return card;
}

}  // namespace quillrake::ui::improve
