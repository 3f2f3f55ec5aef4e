#pragma once

#include <QProxyStyle>

#include "ui/kit/theme.h"

class QApplication;
class QPainter;
class QRectF;
class QStyleOption;

namespace quillrake::ui::kit {

/// The application's proxy style: paints check boxes, item-view checks and radio buttons itself,
/// because under the dark style sheet the platform style draws no visible box around an unticked
/// check box. Indicators that a widget's own style sheet styles keep the sheet's look.
class AppStyle : public QProxyStyle {
  Q_OBJECT
 public:
  /// Edge of an unticked indicator.
  static constexpr const char* EDGE = HANDLE_PRESSED;
  /// Edge of a hovered unticked indicator.
  static constexpr const char* EDGE_HOVER = ACCENT2;
  /// Side of check-box and radio indicators, px.
  static constexpr int SIZE = 16;

  /// Wraps the platform style named `base_key` (e.g. "Fusion", "windowsvista").
  explicit AppStyle(const QString& base_key);

  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;
  /// A combo box drops a plain list below itself, not a menu-like pop-up over it: the menu
  /// panel around such a pop-up is painted from the light platform palette. Dialog and
  /// message-box buttons carry no stock icons.
  int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                const QWidget* widget = nullptr, QStyleHintReturn* data = nullptr) const override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};

/// The box an indicator is drawn in: side min(SIZE, width, height) - 1, centred on `rect`, its
/// edges on pixel centres so 1 px lines stay sharp.
QRectF indicator_box(const QRect& rect);

/// Paints a check indicator (check box or item-view check) for `option`'s state.
void paint_check_indicator(const QStyleOption& option, QPainter& painter);

/// Paints a radio-button indicator for `option`'s state.
void paint_radio_indicator(const QStyleOption& option, QPainter& painter);

/// Registers the fonts, then wraps the application's current platform style in a new AppStyle
/// and sets it. Call it before setting STYLE, so the style-sheet style wraps AppStyle.
void install(QApplication& app);

}  // namespace quillrake::ui::kit
