#pragma once

#include <QCheckBox>
#include <QFrame>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QToolButton>
#include <QVector>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "ui/kit/theme.h"

class QCPGraph;
class QCPGraphData;
class QCPItemStraightLine;
class QCustomPlot;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The small pieces the program's line graphs share: legend pills, the money/big-blind switch, a
// draggable stats box, the copy-image button and the hover crosshair. They are plain widgets laid
// over the plot (not plot items), so they take ordinary mouse handling and style sheets.
namespace quillrake::ui::kit {

/// One line of a graph as its legend pills and its crosshair see it.
struct GraphCurve {
  QString name;
  QCPGraph* curve = nullptr;
  QString color;  ///< "#rrggbb"
  /// The line's every value, x = first x of the curve + place, when the curve draws a thinned
  /// copy (thin_line); the read-out then reads its values here, by hand. Null: the curve's own
  /// data are every value.
  const std::vector<double>* values = nullptr;
};
using GraphCurves = std::vector<GraphCurve>;

/// The points of the line `y` (x = first_x, first_x + 1, ...) that draw the same picture across
/// `columns` columns of the x range: in each column its first, lowest, highest and last point, in
/// order, so the line still reaches every extreme and joins the next column where it did. Every
/// point when there are no more than four per column. A million points thinned to a few
/// thousand draw in milliseconds where the whole line took seconds with antialiasing and a fill.
QVector<QCPGraphData> thin_line(std::span<const double> y, double first_x, int columns);

/// A checked legend pill for a line drawn in `color` ("#rrggbb"): `name` with every "&" doubled
/// so it shows instead of marking a shortcut. It does nothing by itself: the owner connects its
/// toggled signal to show or hide the line.
QCheckBox* legend_pill(const QString& name, const QString& color);

/// Two segments, money (labelled with the currency) and "BB", the money one checked at start.
/// Only a click changes the checked segment; the pages never set the unit from code.
class UnitSwitch : public QFrame {
  Q_OBJECT
 public:
  /// The unit a segment stands for, as `changed` carries it.
  static constexpr const char* MONEY = "$";
  static constexpr const char* BIG_BLINDS = "bb";

  explicit UnitSwitch(const QString& currency = QStringLiteral("\u00a3"),
                      QWidget* parent = nullptr);

  /// Relabels the money segment; an empty label shows "£".
  void set_currency(const QString& label);

  QPushButton* money_button() const { return money_; }
  QPushButton* bb_button() const { return bb_; }

 Q_SIGNALS:
  /// "$" or "bb" on every click, also on the segment that was already checked (owners ignore a
  /// repeated unit).
  void changed(const QString& unit);

 private:
  QPushButton* money_;
  QPushButton* bb_;
};

/// Whether a stats box at the graph's left edge should start in the lower spot: over the
/// cumulative total line, true when the mean of its first few values (a tenth of the series, 1 to
/// 20 values) lies in the upper half of the line's own range. An empty or flat series gives true.
bool suggest_stats_box_prefer_bottom(std::span<const double> total_series);

/// A summary box floating over a plot (a child of the plot widget, so part of its grabbed
/// image), which the user may drag anywhere inside the plot. Until dragged it sits at the left
/// edge, in the upper or lower spot the owner prefers; after a drag it keeps the user's place for
/// good, only pulled back inside when the plot shrinks.
class DraggableStatsBox : public QFrame {
  Q_OBJECT
 public:
  /// Until the plot is laid out taller than this, the box waits at (12, 12) unpositioned.
  static constexpr int MIN_PLOT_HEIGHT = 60;

  explicit DraggableStatsBox(QWidget* parent_plot);

  /// Sets the row of `key` (new keys stack at the bottom in order of first use) to `text` in
  /// `color`, then re-places the box.
  void set_row(const QString& key, const QString& text, const QString& color = TEXT);
  /// Shows or hides the row of `key` and re-places the box; a key never set is ignored.
  void set_row_visible(const QString& key, bool visible);
  /// Aims the default spot (lower when `prefer_bottom`); no effect once the user has dragged the
  /// box or when the value is unchanged.
  void set_preferred_corner(bool prefer_bottom);
  /// Shrinks the box to its visible rows, applies the default spot once the plot is tall enough,
  /// keeps a placed box inside the plot and raises it. The owner calls it on every plot resize.
  void resize_and_place();

  /// The label of the row of `key`, nullptr for a key never set.
  QLabel* row_label(const QString& key) const;
  bool positioned() const { return positioned_; }
  bool user_moved() const { return user_moved_; }
  bool prefer_bottom() const { return prefer_bottom_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QPoint clamped(QPoint at) const;

  QVBoxLayout* rows_layout_;
  std::vector<std::pair<QString, QLabel*>> rows_;
  std::optional<QPoint> drag_offset_;
  bool positioned_ = false;
  bool user_moved_ = false;
  bool prefer_bottom_ = true;
};

/// A small camera button that copies an image of `target` (with its child widgets, so a stats
/// box over a plot is in it) to the clipboard, then shows a tick for a moment.
class ScreenshotButton : public QToolButton {
  Q_OBJECT
 public:
  static constexpr int TICK_MS = 900;
  static inline const QString CAMERA = QStringLiteral("\U0001F4F7");
  static inline const QString TICK = QStringLiteral("\u2713");

  explicit ScreenshotButton(QWidget* target, QWidget* parent = nullptr);

  /// Brings the camera back TICK_MS after the latest click; tests shorten it to fire it.
  QTimer* restore_timer() { return &restore_; }

 private:
  void copy();

  QPointer<QWidget> target_;
  QTimer restore_;
};

/// Value -> text for the crosshair's read-out.
using ValueFormatter = std::function<QString(double)>;

/// The default value text: sign always, thousands separators, two decimals (+1,234.50); "—" for
/// a value that is not a number.
QString default_value_text(double value);
/// The default first line of the read-out: "Hand 1,234".
QString default_x_label(double x);

/// A dashed vertical guide and a read-out of every visible line's value under the pointer. It
/// reads the owner's curve list (the list object itself, which the owner may clear and refill)
/// and the curves' own data (or their full values, for a thinned curve) on every move, copying
/// nothing. Pointer moves are taken at most
/// MOVES_PER_SECOND times a second, each time at the latest position. The guide sits on a plot
/// layer of its own with its own buffer, so a move repaints only the guide, not the curves.
class HoverCrosshair : public QObject {
  Q_OBJECT
 public:
  static constexpr int MOVES_PER_SECOND = 60;
  /// The plot layer the guide is drawn on, above the curves and axes.
  static inline const QString LAYER = QStringLiteral("crosshair");

  /// `curves` must outlive the crosshair. Empty formatters give default_value_text and
  /// default_x_label.
  HoverCrosshair(QCustomPlot* plot, const GraphCurves& curves, ValueFormatter value_text = {},
                 ValueFormatter x_label = {}, QObject* parent = nullptr);
  ~HoverCrosshair() override;

  /// Adds the guide to the plot again; call it right after clearing the plot's items.
  void reattach();

  /// Draws the read-out for a pointer at `pos` (plot widget coordinates), or hides it when the
  /// pointer is outside the data area or no visible line has data: what each taken move runs.
  void show_at(QPointF pos);
  /// Hides the guide and the read-out.
  void hide();

  /// The read-out label (a child of the plot) and the guide line; nullptr once the plot has
  /// deleted them.
  QLabel* readout() const;
  QCPItemStraightLine* guide() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void offer(QPointF pos);
  void deliver();
  void replot_guide();

  QPointer<QCustomPlot> plot_;
  const GraphCurves* curves_;
  ValueFormatter value_text_;
  ValueFormatter x_label_;
  QPointer<QLabel> readout_;
  QPointer<QCPItemStraightLine> guide_;
  std::optional<QPointF> pending_;
  std::optional<double> last_delivery_;  ///< base::now_seconds() of the last taken move
  QTimer throttle_;
};

}  // namespace quillrake::ui::kit
