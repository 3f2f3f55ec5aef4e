#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "ui/pages/improve/card_kit/css_text.h"
#include "ui/pages/improve/card_kit/legend.h"

class QWidget;

// The pieces a card's body is assembled from: the title row, spacers, sub-lines and the first
// layer of a full card. The Focus page and the practice panel build their own screens from them.
namespace quillrake::ui::card_kit {

class Card;
class RateBar;

/// The title (line height 25.92, taking the spare width) and, when a status is given, its pill
/// 2 px down, so it sits centred on the title's first line.
QWidget* title_row(std::vector<Run> title_runs, const std::optional<QString>& status);

/// An empty widget `h` px tall, rounded to whole px.
QWidget* spacer(double h);

/// A sub-line: 13.5 px text at line height 1.62 (21.87 px).
CssText* sub(std::vector<Run> runs);

/// A card with: the title row (sans 16 px weight 600, TEXT; `title_link` as its link) with the
/// status pill, 6 px, the sub-line (sans 13.5 px, DIM), 4 px, `bar`, the legend and the row of
/// `buttons`.
Card* layer1_card(const QString& title, const std::optional<QString>& status, const QString& sub,
                  RateBar* bar, std::vector<Legend::Item> legend,
                  const std::vector<QWidget*>& buttons, std::function<void()> title_link = {});

}  // namespace quillrake::ui::card_kit
