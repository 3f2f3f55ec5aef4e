/*
 * Draws the legend as one row of markers and texts, walking the items from left to right. sizeHint
 * and paintEvent add up the same item_width in the same font, so the suggested width matches what
 * is painted.
 */
#include "ui/pages/improve/card_kit/legend.h"

#include <QPainter>
#include <cmath>

#include "ui/pages/improve/card_kit/css_text.h"
#include "ui/pages/improve/card_kit/fonts.h"
#include "ui/pages/improve/card_kit/palette.h"

namespace quillrake::ui::card_kit {

namespace {

QFont legend_font() { return sans(12); }

// Marker, 15 px to the text, the text, 14 px to the next item.
double item_width(const QFont& f, const QString& text) { return 15.0 + advance(f, text) + 14.0; }

}  // namespace

Legend::Legend(std::vector<Item> items, QWidget* parent)
    : QWidget(parent), items_(std::move(items)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setFixedHeight(25);
  QStringList texts;
  for (const Item& item : items_) texts << item.second;
  // The markers tell the items apart by shape and colour, so a screen reader is given the texts
  // instead.
  setAccessibleName(texts.join(QStringLiteral("; ")));
}

QSize Legend::sizeHint() const {
  const QFont f = legend_font();
  double w = 0.0;
  // The last item also adds its 14 px gap, so the hint ends a little past the text. No items give
  // a width of 0.
  for (const Item& item : items_) w += item_width(f, item.second);
  return {static_cast<int>(std::ceil(w)), 25};
}

void Legend::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QFont f = legend_font();
  const double baseline = line_baseline(f, 6.0, 19.44);
  double x = 0.0;
  for (const auto& [kind, text] : items_) {
    const QPointF centre(x + 5.0, 16.0);
    if (kind == QLatin1String("before")) {
      p.setPen(QPen(QColor(DIM), 2.0));
      p.setBrush(Qt::NoBrush);
      // Radius 4 plus half of the 2 px pen reaches 5 px, the same outer size as the filled dots.
      p.drawEllipse(centre, 4.0, 4.0);
    } else {
      p.setPen(Qt::NoPen);
      p.setBrush(kind == QLatin1String("now") ? QColor(AMBER) : legend_target_color());
      p.drawEllipse(centre, 5.0, 5.0);
    }
    p.setPen(QColor(DIM));
    draw_baseline(p, f, x + 15.0, baseline, text);
    x += item_width(f, text);
  }
}

}  // namespace quillrake::ui::card_kit
