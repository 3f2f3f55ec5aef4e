#pragma once

#include <QFrame>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "ui/kit/leak_rows.h"

// The card of plain leak rows behind "Your Leaks" and "Leaks vs GTO": one row per leak, its
// left edge in the colour of its severity icon, a bold title over dim advice, and optionally
// comparison bars, a second button of its own and a click that opens example hands.
namespace quillrake::ui::improve {

/// A row's second action: the glyph "#" gives the drawn range-grid button, any other glyph a
/// round button showing it.
struct ExtraButton {
  QString glyph;
  QString tooltip;
  std::function<void()> callback;
};

/// One row of the simple leaks card.
struct SimpleLeakRow {
  /// A severity emoji; only its colour shows, on the row's left edge (BORDER for any other).
  QString icon;
  QString title;
  QString advice;
  /// Opens example hands; without it the row cannot be clicked and has no chevron.
  std::function<void()> on_click;
  std::optional<ExtraButton> extra;
  /// Comparison bars beside the texts; none when empty.
  std::vector<kit::TwinBarRow> bars;
};

/// The edge colour of a severity icon: "🔴" RED, "🟠" ORANGE, "🔵" ACCENT2, "🟢" GREEN,
/// else BORDER.
QString severity_edge(const QString& icon);

/// The card (named "card"; 44 px top margin for the view pills), made in `parent`: `header_text`
/// in 11 px dim, then one row per entry of `rows`, in order.
QFrame* build_simple_leaks_card(const QString& header_text, const std::vector<SimpleLeakRow>& rows,
                                QWidget* parent = nullptr);

}  // namespace quillrake::ui::improve
