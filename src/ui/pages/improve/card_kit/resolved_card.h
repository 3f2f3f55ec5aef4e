#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "database/focus_store.h"
#include "ui/pages/improve/card_kit/tiles.h"

namespace quillrake::ui::card_kit {

class Card;

/// A card with the title and the "resolved" pill, 10 px, the tiles (TEXT values), 10 px, the line
/// (sans 13.5 px, DIM) and the row of `buttons`.
Card* resolved_card(const QString& title, std::vector<Tile> tiles, const QString& line,
                    const std::vector<QWidget*>& buttons);

/// The record of a resolved finding, each tile only when its data is there: "Before" (with the
/// before-snapshot), "Now" (with a final rate), "Target" (with a frozen target), "Took".
std::vector<Tile> record_tiles(const database::HistoryEntry& row);

/// What "Share this" copies: "Resolved in Quillrake: {short title}." and a sentence per record
/// tile ("Before: 45% of 1,234.").
QString summary_text(const database::HistoryEntry& row);

/// The one-time card of a finding that held its target at two checks: the record tiles and the
/// buttons "Start the next one" and "Share this".
class ResolvedCard : public QWidget {
  Q_OBJECT
 public:
  ResolvedCard(const database::HistoryEntry& row, std::function<void()> on_next,
               std::function<void()> on_share, QWidget* parent = nullptr);
};

}  // namespace quillrake::ui::card_kit
