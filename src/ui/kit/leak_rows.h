#pragma once

#include <QFrame>
#include <QPixmap>
#include <QString>
#include <vector>

class QEnterEvent;
class QLabel;
class QPushButton;

// The finishing touches of the leak rows: a row that lightens under the pointer and darkens
// while pressed, position chips, stacked comparison bars and the round buttons with a drawn
// graduation cap or grid.
namespace quillrake::ui::kit {

/// A clickable row (named "leakrow", pointing hand) with the caller's look, lighter under the
/// pointer and darker while pressed. Its `clicked` comes on the left-button press, not the
/// release; a click that deletes the row is safe. The owner places `chevron()` in its layout.
class HoverRow : public QFrame {
  Q_OBJECT
 public:
  static constexpr const char* HOVER_BG = "#2a313b";
  static constexpr const char* PRESS_BG = "#1b2028";

  /// `style`: the row's declarations ("background:#21262d;border-radius:6px;"), applied through
  /// the object name so they do not cascade into child frames.
  explicit HoverRow(const QString& style, QWidget* parent = nullptr);

  /// "›", 12 px wide: TEXT under the pointer and while pressed, invisible otherwise.
  QLabel* chevron() const { return chevron_; }
  /// "normal", "hover" or "press".
  const QString& state() const { return state_; }

 Q_SIGNALS:
  void clicked();

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void set_state(const QString& state);

  QString style_;
  QString state_;
  QLabel* chevron_;
};

/// The colour of a position in chips ("BTN" and "BTN/SB" YELLOW, "SB" ACCENT2, "BB" RED); empty
/// for a position shown neutral.
QString position_color(const QString& position);

/// A plain-text label of the position: in its colour on a 0.14-alpha tint with a 0.4-alpha edge,
/// or DIM on BG3 with a BORDER edge for a neutral position; radius 4, padding 3 by 8 px, 10.5 px
/// bold.
QLabel* position_chip(const QString& position);

/// One line of twin_bars.
struct TwinBarRow {
  QString label;
  double fraction = 0.0;  ///< 0 to 1
  QString color;
};

/// A transparent box `width` px wide (named "twinBars") with one line per row: the label (DIM,
/// 52 px), a 6 px bar on the scale max(0.4, largest fraction), and the fraction as a percentage
/// with one decimal (44 px, right-aligned).
QWidget* twin_bars(const std::vector<TwinBarRow>& rows, int width = 230);

/// A 3 x 3 grid of rounded squares on a transparent 12 x 12 image, in `color`.
QPixmap grid_pixmap(const QString& color);
/// A graduation cap on a transparent 16 x 16 logical image drawn at pixel ratio 2, in `color`.
QPixmap graduation_cap_pixmap(const QString& color);

/// The round row-action button without glyph, carrying the graduation cap (15 x 15): DIM
/// normally, TEXT in the icon's active mode.
QPushButton* study_icon_button(const QString& tooltip);
/// The same with the 3 x 3 grid (12 x 12).
QPushButton* grid_icon_button(const QString& tooltip);

}  // namespace quillrake::ui::kit
