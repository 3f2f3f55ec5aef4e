/*
 * Draws a button whose label and key sit side by side as one centred group, the key in a lighter
 * and dimmer font. The width hint and the painting measure the same two fonts, so a button at
 * least as wide as its hint holds the whole group. Height is fixed; only the width follows the
 * layout.
 */
#include "ui/pages/improve/action_button.h"

#include <QPainter>
#include <cmath>

#include "ui/pages/improve/card_kit/css_text.h"
#include "ui/pages/improve/card_kit/fonts.h"
#include "ui/pages/improve/card_kit/palette.h"

namespace quillrake::ui::improve {

namespace {

constexpr double KEY_GAP = 8.0;
constexpr int HEIGHT = 42;

}  // namespace

ActionButton::ActionButton(const QString& label, const QString& key, QWidget* parent)
    : CssButton(label, false, parent), key_(key), key_font_(card_kit::sans(15)) {
  // font_ comes from the base class, so it can only be set here, once the base is constructed.
  font_ = card_kit::sans(15, 600);
  // The kit button is sized to its label; this one only has a fixed height and expands.
  setMinimumSize(0, HEIGHT);
  setMaximumSize(QWIDGETSIZE_MAX, HEIGHT);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

double ActionButton::group_width() const {
  return card_kit::advance(font_, text()) + KEY_GAP + card_kit::advance(key_font_, key_);
}

QSize ActionButton::sizeHint() const {
  // Rounded up so a fractional text width isn't cut: a group of 70.3 px gives 96.3, hence 97.
  return {static_cast<int>(std::ceil(group_width() + 24 + 2)), HEIGHT};
}

// The explicit minimum width of 0 counts as unset in a Qt layout, so this hint is what keeps a row
// from squeezing the text.
QSize ActionButton::minimumSizeHint() const { return sizeHint(); }

void ActionButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const bool hot = under_pointer();
  p.setPen(QPen(QColor(hot ? card_kit::PLAIN_HOVER_BORDER : card_kit::LINE), 1.0));
  p.setBrush(QColor(hot ? card_kit::PLAIN_HOVER_BG : card_kit::PANEL_2));
  p.drawRoundedRect(QRectF(0.5, 0.5, width() - 1.0, height() - 1.0), 6.0, 6.0);
  paint_focus_ring(p);
  const double label_width = card_kit::advance(font_, text());
  const double key_width = card_kit::advance(key_font_, key_);
  const double x = (width() - group_width()) / 2.0;
  p.setPen(QColor(card_kit::TEXT));
  card_kit::draw_text(p, font_, QRectF(x, 0.0, label_width, height()),
                      Qt::AlignLeft | Qt::AlignVCenter, text());
  p.setPen(QColor(card_kit::DIM));
  card_kit::draw_text(p, key_font_, QRectF(x + label_width + KEY_GAP, 0.0, key_width, height()),
                      Qt::AlignLeft | Qt::AlignVCenter, key_);
}

}  // namespace quillrake::ui::improve
