/*
 * Draws a row of equal boxes, one for each seat of SEATS, with the seat's name above what it has
 * done so far. The constructor works out texts and styles in a single walk through the acting
 * order and paintEvent only reads them, so a new spot needs a new widget. Box widths are computed
 * at paint time and follow the widget's width, while the height is fixed.
 */
#include "ui/pages/improve/seat_strip.h"

#include <QPainter>

#include "core/coaching/practice_spots.h"
#include "ui/pages/improve/card_kit/css_text.h"
#include "ui/pages/improve/card_kit/fonts.h"
#include "ui/pages/improve/card_kit/palette.h"
#include "ui/pages/improve/practice_texts.h"

namespace quillrake::ui::improve {

namespace {

constexpr double GAP = 6.0;

/// The colour of a styled seat's outline and action; `plain` for a seat without a style.
const char* style_color(SeatStrip::Style style, const char* plain) {
  switch (style) {
    case SeatStrip::Style::hero:
      return card_kit::BLUE;
    case SeatStrip::Style::act:
      return card_kit::AMBER;
    case SeatStrip::Style::none:
      break;
  }
  return plain;
}

}  // namespace

SeatStrip::SeatStrip(const QString& seat, const QString& opener, double open_bb, QWidget* parent)
    : QWidget(parent) {
  // True until the walk reaches the player: a seat passed before that has folded unless it opened,
  // a later one has yet to act.
  bool before_player = true;
  for (std::string_view name : core::coaching::SEATS) {
    const QString id = utf8(name);
    SeatState state{id, {}, Style::none};
    // The player's seat is tested first, so it wins if the same seat is also given as the opener.
    if (id == seat) {
      state = {id + QStringLiteral(" \u00b7 you"), QStringLiteral("to act"), Style::hero};
      before_player = false;
    } else if (id == opener) {
      state.action = QStringLiteral("raise ") + bb_text(open_bb) + QStringLiteral("bb");
      state.style = Style::act;
    } else if (before_player) {
      // Folded, before the open or after it.
      state.action = QStringLiteral("fold");
    } else if (name == "SB") {
      state.action = QStringLiteral("blind 0.5bb");
    } else if (name == "BB") {
      state.action = QStringLiteral("blind 1bb");
    }
    states_.push_back(std::move(state));
  }
  // Two text rows of 18 px, starting at 5 and 23, end at 41 and leave 5 px below.
  setFixedHeight(46);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAttribute(Qt::WA_TranslucentBackground);
}

void SeatStrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const double count = static_cast<double>(states_.size());
  // Gaps lie only between boxes: six seats in 630 px leave 630 - 5 * 6 = 600, so 100 px a box.
  const double w = (width() - (count - 1.0) * GAP) / count;
  const QFont label_font = card_kit::sans(12);
  const QFont action_font = card_kit::mono(12, 600);
  for (size_t i = 0; i < states_.size(); ++i) {
    const SeatState& state = states_[i];
    const double x = static_cast<double>(i) * (w + GAP);
    p.setPen(QPen(QColor(style_color(state.style, card_kit::LINE)), 1.0));
    p.setBrush(QColor(card_kit::PANEL_2));
    // The pen is centred on the path, so the half-pixel inset keeps the 1 px outline within the
    // box.
    p.drawRoundedRect(QRectF(x + 0.5, 0.5, w - 1.0, height() - 1.0), 6.0, 6.0);
    p.setPen(QColor(state.style == Style::none ? card_kit::DIMMER : card_kit::TEXT));
    card_kit::draw_text(p, label_font, QRectF(x, 5.0, w, 18.0), Qt::AlignCenter, state.label);
    p.setPen(QColor(style_color(state.style, card_kit::DIM)));
    card_kit::draw_text(p, action_font, QRectF(x, 23.0, w, 18.0), Qt::AlignCenter, state.action);
  }
}

}  // namespace quillrake::ui::improve
