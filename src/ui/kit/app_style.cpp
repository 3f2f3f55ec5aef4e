/*
 * Proxies a platform style and takes over the drawing of check and radio indicators, leaving other
 * primitives to the base style. drawPrimitive picks the painter for an element; both painters get
 * their square from indicator_box and their colours from the option's state flags. pixelMetric
 * reports the same SIZE that indicator_box uses as its upper limit, so the room reserved in a
 * layout matches what is painted. install puts the style in place for the whole application.
 */
#include "ui/kit/app_style.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>
#include <algorithm>
#include <cmath>

#include "ui/kit/fonts.h"
#include "ui/kit/theme.h"

namespace quillrake::ui::kit {

namespace {

constexpr double DISABLED_OPACITY = 0.45;

bool hovered(const QStyleOption& option) { return option.state.testFlag(QStyle::State_MouseOver); }

bool enabled(const QStyleOption& option) { return option.state.testFlag(QStyle::State_Enabled); }

}  // namespace

AppStyle::AppStyle(const QString& base_key) : QProxyStyle(base_key) {}

int AppStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                          const QWidget* widget) const {
  switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
      return SIZE;
    case PM_CheckBoxLabelSpacing:
      return 8;
    default:
      return QProxyStyle::pixelMetric(metric, option, widget);
  }
}

int AppStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                        QStyleHintReturn* data) const {
  if (hint == SH_ComboBox_Popup) return 0;
  // Flat look: dialog and message-box buttons carry their text alone, no stock icon.
  if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 0;
  return QProxyStyle::styleHint(hint, option, widget, data);
}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                             QPainter* painter, const QWidget* widget) const {
  // Without an option or a painter there is nothing to draw from or on, so such a call goes to the
  // base style like an element not handled here.
  if (option != nullptr && painter != nullptr) {
    switch (element) {
      case PE_IndicatorCheckBox:
      case PE_IndicatorItemViewItemCheck:
        paint_check_indicator(*option, *painter);
        return;
      case PE_IndicatorRadioButton:
        paint_radio_indicator(*option, *painter);
        return;
      default:
        break;
    }
  }
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

QRectF indicator_box(const QRect& rect) {
  // The smallest of the three wins, so a tight rectangle shrinks the indicator instead of letting
  // it spill over. A 20x16 rectangle at (0, 0) gives side 16, left 2 and top 0, hence a box at
  // (2.5, 0.5) that is 15 wide and high.
  const int side = std::min({AppStyle::SIZE, rect.width(), rect.height()});
  // A square of `side` whole pixels centred on the rectangle, then shrunk by half a pixel on
  // every side: its 1 px edge covers exactly the outer pixels.
  const int left = rect.x() + (rect.width() - side) / 2;
  const int top = rect.y() + (rect.height() - side) / 2;
  return QRectF(left + 0.5, top + 0.5, side - 1, side - 1);
}

void paint_check_indicator(const QStyleOption& option, QPainter& painter) {
  const QRectF box = indicator_box(option.rect);
  // A side of one pixel or less leaves a box with no positive width. Returning before save keeps
  // save and restore paired.
  if (box.width() <= 0) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  // Multiplied into the present opacity, so a painter that is already translucent stays so.
  if (!enabled(option)) painter.setOpacity(painter.opacity() * DISABLED_OPACITY);
  const bool ticked = option.state.testFlag(QStyle::State_On);
  const bool partly = option.state.testFlag(QStyle::State_NoChange);
  QColor fill;
  QColor edge;
  if (ticked || partly) {
    fill = edge = QColor(hovered(option) ? ACCENT2 : ACCENT);
  } else {
    fill = QColor(BG);
    edge = QColor(hovered(option) ? AppStyle::EDGE_HOVER : AppStyle::EDGE);
  }
  painter.setPen(QPen(edge, 1.0));
  painter.setBrush(fill);
  painter.drawRoundedRect(box, 3.5, 3.5);

  // The mark is placed in fractions of the box and scales with it: at 15 px the tick runs from
  // (3.6, 7.8) through (6.45, 10.65) to (11.55, 4.65).
  const double s = box.width();
  QPen mark(QColor(WHITE), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(mark);
  painter.setBrush(Qt::NoBrush);
  if (ticked) {
    const QPointF points[] = {box.topLeft() + QPointF(0.24 * s, 0.52 * s),
                              box.topLeft() + QPointF(0.43 * s, 0.71 * s),
                              box.topLeft() + QPointF(0.77 * s, 0.31 * s)};
    painter.drawPolyline(points, 3);
  } else if (partly) {
    const double y = box.center().y();
    painter.drawLine(QPointF(box.left() + 0.28 * s, y), QPointF(box.right() - 0.28 * s, y));
  }
  painter.restore();
}

void paint_radio_indicator(const QStyleOption& option, QPainter& painter) {
  const QRectF box = indicator_box(option.rect);
  if (box.width() <= 0) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  if (!enabled(option)) painter.setOpacity(painter.opacity() * DISABLED_OPACITY);
  const bool checked = option.state.testFlag(QStyle::State_On);
  const QColor on(hovered(option) ? ACCENT2 : ACCENT);
  const QColor edge =
      checked ? on : QColor(hovered(option) ? AppStyle::EDGE_HOVER : AppStyle::EDGE);
  painter.setPen(QPen(edge, 1.0));
  painter.setBrush(QColor(BG));
  painter.drawEllipse(box);
  if (checked) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(on);
    // Taking 3.5 px off each side of a 15 px circle leaves a dot 8 px across.
    painter.drawEllipse(box.adjusted(3.5, 3.5, -3.5, -3.5));
  }
  painter.restore();
}

void install(QApplication& app) {
  register_fonts();
  // A repeated call stops here, so that one AppStyle is not wrapped in another.
  if (qobject_cast<AppStyle*>(app.style()) != nullptr) return;
  // Passes the name, not the style object: AppStyle makes its own base from it, while setStyle
  // replaces the current style and takes ownership of the new one.
  QApplication::setStyle(new AppStyle(app.style()->name()));
}

}  // namespace quillrake::ui::kit
