/*
 * Shows cards as coloured tiles in two ways: as label widgets in a row, or painted straight into
 * an item view's cell. Both take their colours from the same two functions, which look only at the
 * last code point of the card's text. The delegate repeats the size, radius, spacing and font of
 * the widgets by hand, so a change to one has to be made in the other as well.
 */
#include "ui/hand_lists/card_badges.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>

#include "base/text.h"

namespace quillrake::ui::hand_lists {

namespace {

// The last code point of a card: its suit symbol.
std::string_view last_character(std::string_view card) {
  // last_start trails pos by one code point. For "A♠" the starts are 0 and 1, so the three UTF-8
  // bytes from 1 on are returned; an empty card skips the loop and gives an empty view.
  size_t last_start = 0;
  for (size_t pos = 0; pos < card.size();) {
    last_start = pos;
    base::next_code_point(card, pos);
  }
  return card.substr(last_start);
}

}  // namespace

const char* badge_background(std::string_view card) {
  const std::string_view suit = last_character(card);
  if (suit == "\u2663") return "#3fb950";
  if (suit == "\u2666") return "#388bfd";
  if (suit == "\u2665") return "#f85149";
  return "#e6edf3";
}

const char* badge_foreground(std::string_view card) {
  return last_character(card) == "\u2660" ? "#0d1117" : "#ffffff";
}

QLabel* mini_card(const models::DisplayCard& card) {
  auto* label = new QLabel(QString::fromStdString(card));
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  label->setFixedSize(BADGE_WIDTH, BADGE_HEIGHT);
  label->setStyleSheet(
      QStringLiteral("background: %1; color: %2; border-radius: 3px; "
                     "font-size: 10px; font-weight: 700; border: none;")
          .arg(QLatin1String(badge_background(card)), QLatin1String(badge_foreground(card))));
  return label;
}

QWidget* card_row(const std::vector<models::DisplayCard>& cards) {
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("cardRow"));
  row->setStyleSheet(QStringLiteral("#cardRow { background: transparent; }"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  for (const auto& card : cards) layout->addWidget(mini_card(card));
  layout->addStretch();
  return row;
}

void CardBadgeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  QStyleOptionViewItem item(option);
  initStyleOption(&item, index);
  // With the text gone, the style still draws the background and selection, and nothing shows
  // through behind the badges.
  item.text.clear();
  const QWidget* widget = item.widget;
  QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

  const QStringList cards = index.data(CARDS_ROLE).toStringList();
  if (cards.isEmpty()) return;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  QFont font = option.font;
  font.setPixelSize(10);
  font.setWeight(QFont::Bold);
  painter->setFont(font);
  // Badges wider than the column are cut off at the cell's edge instead of running into the next
  // cell; restore() lifts the clip.
  painter->setClipRect(option.rect);
  // The places of card_row's badges: margins and spacing of 2.
  int x = option.rect.left() + 2;
  const int y = option.rect.top() + 2;
  for (const QString& card : cards) {
    const std::string text = card.toStdString();
    const QRect badge(x, y, BADGE_WIDTH, BADGE_HEIGHT);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(QLatin1String(badge_background(text))));
    painter->drawRoundedRect(badge, 3, 3);
    painter->setPen(QColor(QLatin1String(badge_foreground(text))));
    painter->drawText(badge, Qt::AlignCenter, card);
    // A step is 28 px, so three cards start at 2, 30 and 58 from the cell's left edge.
    x += BADGE_WIDTH + 2;
  }
  painter->restore();
}

}  // namespace quillrake::ui::hand_lists
