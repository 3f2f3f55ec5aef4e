#pragma once

#include <QFont>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QPainter;
class QTextLayout;

// Text laid out the way a browser lays out CSS line boxes: every line box has a fixed height,
// the font's rounded ascent and descent sit in it with the half-leading rounded down, and fonts
// are measured and drawn at S times their size so fractional sizes and positions hold to an
// eighth of a pixel. Every painted piece of the card kit draws its text through here.
namespace quillrake::ui::card_kit {

/// The supersampling factor.
inline constexpr int S = 8;

/// `font` at S times its CSS pixel size (a pixel size), with S times its letter spacing.
QFont supersampled(const QFont& font);

/// The width of `s` in `font`, px, unrounded.
double advance(const QFont& font, const QString& s);
/// The font's ascent and descent, each rounded to whole px (an exact half to the even one).
std::pair<int, int> ascent_descent(const QFont& font);
/// floor((line_height - content) / 2): whole px above the glyphs of a line box; may be negative.
int half_leading(double line_height, int content);
/// The baseline of a line box of `line_height` whose top is at `top`, for text in `font`.
double line_baseline(const QFont& font, double top, double line_height);

/// Draws `s` aligned by `flags` in `rect`, in the painter's pen colour.
void draw_text(QPainter& p, const QFont& font, const QRectF& rect, int flags, const QString& s);
/// Draws `s` with its baseline origin at (x, baseline), in the painter's pen colour.
void draw_baseline(QPainter& p, const QFont& font, double x, double baseline, const QString& s);

/// A styled piece of text; with a link it is clickable.
struct Run {
  QString text;
  QFont font;
  QString color;  ///< "#rrggbb"
  std::function<void()> link;
};

/// Wrapping text made of runs, in line boxes of a fixed height whose baselines all follow the
/// first run's font, whatever fonts a line holds. Content is fixed at construction: pages build
/// new widgets for new text. Runs with a link react to the left button's release over their
/// glyphs; the widget never takes keyboard focus.
class CssText : public QWidget {
  Q_OBJECT
 public:
  /// Runs with empty text are dropped. `line_height` in px.
  CssText(std::vector<Run> runs, double line_height, QWidget* parent = nullptr,
          bool nowrap = false);
  ~CssText() override;

  /// The runs' texts joined.
  QString text() const;
  const std::vector<Run>& runs() const { return runs_; }
  double line_height() const { return line_height_; }

  bool hasHeightForWidth() const override { return true; }
  /// ceil(max(1, lines at w) x line height): an empty text still takes one line box.
  int heightForWidth(int w) const override;
  /// The number of lines at width `w` (a width below 1 counts as 1).
  int line_count(int w) const;
  /// The baselines of the lines at width `w`, px from the top.
  std::vector<double> baselines(int w) const;
  /// The sum of the runs' advances, each run measured alone.
  double natural_width() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  /// Paints the text laid out for `width` with its top-left corner at (x, y).
  void draw_at(QPainter& p, double x, double y, int width) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  const QTextLayout& layout_for(int w) const;
  /// The run whose link lies under `pos` at the current width, or null.
  const Run* link_at(const QPointF& pos) const;

  std::vector<Run> runs_;
  double line_height_;
  bool nowrap_;
  bool has_break_ = false;  // a run holds a line or paragraph break
  // Each layout pass asks the heights of a few widths, over and over, and a new layout shapes
  // the whole text again: the line counts of the widths asked last are kept beside the layout
  // of one width, and layouts are shared with every other text of the same runs (a card drawn
  // again is a new widget with the same texts).
  mutable int cached_width_ = -1;
  mutable std::shared_ptr<const QTextLayout> cached_;
  mutable QString layout_key_;  // what the layout depends on but the width
  mutable std::vector<std::pair<int, int>> line_counts_;  // (width, lines), newest last
  mutable std::optional<double> natural_width_;
};

/// A CssText of the one run (s, font, color) without a link.
CssText* text(const QString& s, const QFont& font, const QString& color, double line_height,
              bool nowrap = false);

}  // namespace quillrake::ui::card_kit
