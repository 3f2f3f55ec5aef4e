#pragma once

#include <QLabel>
#include <QString>
#include <QStyledItemDelegate>
#include <QWidget>
#include <string_view>
#include <vector>

#include "models/hand.h"

// Card badges: a card's text on a small tile coloured by its suit, as the hand lists show hole
// cards and board cards. The exploit hand list of the Data Analysis page uses them too.
namespace quillrake::ui::hand_lists {

/// Badge size in px.
inline constexpr int BADGE_WIDTH = 26;
inline constexpr int BADGE_HEIGHT = 20;

/// The badge's background by the card's last character: ♣ "#3fb950", ♦ "#388bfd",
/// ♥ "#f85149", ♠ and anything else "#e6edf3".
const char* badge_background(std::string_view card);
/// The badge's text colour: "#0d1117" on ♠, white on the others.
const char* badge_foreground(std::string_view card);

/// A badge label of one display card ("A♠"), its text the card's text. The caller owns it.
QLabel* mini_card(const models::DisplayCard& card);

/// A row of badges, one per card in order, then a stretch, on a transparent background with
/// margins and spacing of 2 px. The caller owns it.
QWidget* card_row(const std::vector<models::DisplayCard>& cards);

/// The data role of an item of a card column: its cards, as a QStringList.
inline constexpr int CARDS_ROLE = Qt::UserRole + 1;

/// Draws the cards of a card column's items (CARDS_ROLE) as the badges of card_row, at the same
/// places, over the item's usual background; the item's text, the cards joined by blanks that an
/// export writes, is not drawn. A list of thousands of rows so needs no widget per cell.
class CardBadgeDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
};

}  // namespace quillrake::ui::hand_lists
