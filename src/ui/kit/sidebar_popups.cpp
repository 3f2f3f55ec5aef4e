/*
 * Places and paints the rail's hover tip and sub-page list as hand-drawn child widgets of the
 * window. Both opening calls measure the text, build a fractional card in window coordinates,
 * round it out to a whole-pixel widget, then keep the card and its shadow in the widget's own
 * coordinates for painting. Requests to show or hide the tip share one fade routine. The list
 * appears at once, and its painting and hit-testing use the same row rectangles, so they agree on
 * where a row lies.
 */
#include "ui/kit/sidebar_popups.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "ui/kit/motion_switch.h"
#include "ui/kit/pixel_rules.h"
#include "ui/kit/shadow.h"
#include "ui/kit/sidebar_nav.h"
#include "ui/kit/theme.h"

namespace quillrake::ui::kit::detail {

namespace {

// The widget that holds a card of `box` (window coordinates) with `room` px around it: left and
// top floored, size rounded up plus one, so the fractional card keeps its place.
QRect holder_geometry(const QRectF& box, int room) {
  const int x = static_cast<int>(std::floor(box.left() - room));
  const int y = static_cast<int>(std::floor(box.top() - room));
  // The extra pixel covers what flooring moved the origin: a left edge of 10.9 and a padded width
  // of 124.2 end at 135.1, but 10 + 125 reaches only 135.
  const int w = static_cast<int>(std::ceil(box.width() + 2 * room)) + 1;
  const int h = static_cast<int>(std::ceil(box.height() + 2 * room)) + 1;
  return QRect(x, y, w, h);
}

// 6 px above and below the text line, 29.390625 px in all; paintEvent starts the text at the same
// 6 px.
constexpr double TIP_HEIGHT = LINE_12 + 10 + 2;
// A 13 px text line with 7 px above and below it.
constexpr double FLYOUT_ROW_H = 32.84375;
constexpr double FLYOUT_HEAD = 4 + LINE_11 + 6;
constexpr double TITLE_SPACING = 0.66;

}  // namespace

// ---- RailTip ------------------------------------------------------------------------------------

RailTip::RailTip(QWidget* window) : QWidget(window) {
  setObjectName(QStringLiteral("sidebar_rail_tip"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  // An explicit hide keeps the tip from appearing along with its parent when the window is shown.
  hide();
}

void RailTip::show_for(const QString& label, const QString& hint, const QRectF& row) {
  label_ = label;
  hint_ = hint;
  const QFont font = ui_font(12);
  const QString text = hint.isEmpty() ? label : label + QLatin1Char(' ') + hint;
  // The 22 px are 11 px of padding on each side of the text.
  const QRectF box(row.left() + 44, row.center().y() - TIP_HEIGHT / 2, advance(font, text) + 22,
                   TIP_HEIGHT);
  const QRect geometry = holder_geometry(box, ROOM);
  setGeometry(geometry);
  // Keeps the fraction that the whole-pixel widget dropped: a box top of 52.3 gives a widget top
  // of 20 and a local top of 32.3.
  box_ = box.translated(-geometry.topLeft());
  shadow_ = shadow(box.width(), box.height(), RADIUS, 6, 18, 0.45, ROOM);
  raise();
  update();
  fade_to(1.0);
}

void RailTip::fade_out() { fade_to(0.0); }

// Stops a running fade and heads for `target` from the current opacity. Showing happens before the
// fade, since a hidden widget paints nothing; hiding waits until the fade is over.
void RailTip::fade_to(double target) {
  target_ = target;
  if (fade_ != nullptr) fade_->stop();
  if (target > 0) {
    show();
    raise();
  }
  // Already at the target, as when the pointer moves between rows under a full tip, there is
  // nothing to animate: the tip just repaints in its new place.
  if (!motion_enabled() || opacity_ == target) {
    opacity_ = target;
    if (target <= 0) hide();
    update();
    return;
  }
  if (fade_ == nullptr) {
    fade_ = new QVariantAnimation(this);
    fade_->setObjectName(QStringLiteral("sidebar_rail_tip_fade"));
    fade_->setDuration(FADE_MS);
    fade_->setEasingCurve(QEasingCurve::Linear);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
      opacity_ = value.toDouble();
      update();
    });
    // Connected once and reused by later fades in both directions, so it reads target_ rather than
    // capturing the first call's target.
    connect(fade_, &QVariantAnimation::finished, this, [this] {
      opacity_ = target_;
      if (target_ <= 0) hide();
      update();
    });
  }
  // A tip caught at 0.4 while fading out climbs from 0.4 instead of jumping.
  fade_->setStartValue(opacity_);
  fade_->setEndValue(target);
  fade_->start();
}

void RailTip::paintEvent(QPaintEvent*) {
  if (opacity_ <= 0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.setOpacity(opacity_);
  painter.drawImage(QPointF(box_.left() - ROOM, box_.top() - ROOM), shadow_);
  paint_card(painter, box_, RADIUS, QColor(BG3));
  const QFont font = ui_font(12);
  const double x = box_.left() + 11;
  const double line_top = box_.top() + 6;
  draw_line_text(painter, font, QColor(TEXT), x, line_top, LINE_12, label_);
  if (!hint_.isEmpty()) {
    // Measured with the blank included, so the hint lands where show_for allowed for it.
    draw_line_text(painter, font, kbd(), x + advance(font, label_ + QLatin1Char(' ')), line_top,
                   LINE_12, hint_);
  }
}

// ---- Flyout -------------------------------------------------------------------------------------

Flyout::Flyout(QWidget* window) : QWidget(window) {
  setObjectName(QStringLiteral("sidebar_flyout"));
  // Without tracking, moves arrive only while a button is held and rows would not highlight on
  // hover.
  setMouseTracking(true);
  setAttribute(Qt::WA_NoSystemBackground);
  hide();
}

void Flyout::open_for(const QString& section, const QString& title,
                      std::vector<std::pair<QString, QString>> rows, const QString& active,
                      QPointF card_origin) {
  section_ = section;
  title_ = title;
  rows_ = std::move(rows);
  active_ = active;
  // The old index refers to the previous rows.
  hover_.reset();
  double widest = 160;
  const QFont row_font = ui_font(13);
  // 10 px on each side of the label, matching the text offset in paintEvent.
  for (const auto& [id, label] : rows_) widest = std::max(widest, advance(row_font, label) + 20);
  widest = std::max(widest, advance(ui_font(11, QFont::Normal, TITLE_SPACING), title_) + 20);
  // Three rows give 7 + 25.9375 + 98.53125 + 7 = 138.46875 px.
  const double height = 7 + FLYOUT_HEAD + FLYOUT_ROW_H * static_cast<double>(rows_.size()) + 7;
  const QRectF card(card_origin, QSizeF(14 + widest, height));
  const QRect geometry = holder_geometry(card, ROOM);
  setGeometry(geometry);
  card_ = card.translated(-geometry.topLeft());
  shadow_ = shadow(card.width(), card.height(), 8, 10, 28, 0.55, ROOM);
  show();
  raise();
  update();
}

QRectF Flyout::row_rect(int index) const {
  return QRectF(card_.left() + 7, card_.top() + 7 + FLYOUT_HEAD + FLYOUT_ROW_H * index,
                card_.width() - 14, FLYOUT_ROW_H);
}

std::optional<int> Flyout::row_at(QPointF pos) const {
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
    // QRectF counts its edges as inside, so a point on the line between two rows belongs to the
    // upper one.
    if (row_rect(i).contains(pos)) return i;
  }
  return std::nullopt;
}

void Flyout::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.drawImage(QPointF(card_.left() - ROOM, card_.top() - ROOM), shadow_);
  paint_card(painter, card_, 8, QColor(BG2));
  draw_line_text(painter, ui_font(11, QFont::Normal, TITLE_SPACING), QColor(DIM), card_.left() + 17,
                 card_.top() + 11, LINE_11, title_);
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
    const QRectF row = row_rect(i);
    const bool is_active = rows_[static_cast<size_t>(i)].first == active_;
    const bool hovered = hover_ == i;
    // The active fill wins over hover, so pointing at the active row does not change it.
    if (is_active) {
      fill_rounded(painter, row, RADIUS, green_soft());
    } else if (hovered) {
      fill_rounded(painter, row, RADIUS, QColor(BG3));
    }
    draw_line_text(painter, ui_font(13, is_active ? QFont::DemiBold : QFont::Normal),
                   QColor(is_active || hovered ? TEXT : DIM), row.left() + 10, row.top() + 7,
                   LINE_13, rows_[static_cast<size_t>(i)].second);
  }
}

void Flyout::mouseMoveEvent(QMouseEvent* event) {
  const std::optional<int> row = row_at(event->position());
  setCursor(row ? Qt::PointingHandCursor : Qt::ArrowCursor);
  if (row != hover_) {
    hover_ = row;
    update();
  }
}

void Flyout::mousePressEvent(QMouseEvent* event) {
  const QPointF pos = event->position();
  if (!card_.contains(pos)) {
    // The shadow room is not the fly-out's: the press goes on to the window.
    event->ignore();
    return;
  }
  // Presses on the title or padding are also consumed, but choose nothing. A chosen row is only
  // reported; hiding the list is left to the receiver.
  event->accept();
  if (const std::optional<int> row = row_at(pos)) {
    Q_EMIT chosen(section_, rows_[static_cast<size_t>(*row)].first);
  }
}

// No move event follows once the pointer is outside, so the highlight has to be cleared here.
void Flyout::leaveEvent(QEvent*) {
  if (hover_) {
    hover_.reset();
    update();
  }
}

}  // namespace quillrake::ui::kit::detail
