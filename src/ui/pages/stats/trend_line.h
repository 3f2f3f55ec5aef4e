#pragma once

#include <QFuture>
#include <QImage>
#include <QPen>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QVector>
#include <optional>
#include <vector>

#include "ui/kit/plot.h"

namespace quillrake::ui::stats {

/// A line of the Trend plot whose antialiased polyline is rasterised on a worker thread while
/// the lines before it draw: the 2.5 px lines are most of a replot. Each unbroken piece of the
/// line is drawn alone onto a clear tile and the tiles are laid over the plot's buffer in order,
/// which gives the very pixels of drawing the piece there (one fill per piece either way). The
/// first visible line of the plot starts the later ones; whatever does not match what was
/// prepared (clip, pen, points, a vector painter) is drawn in place as a plain graph draws it.
class TrendLine : public QCPGraph {
 public:
  TrendLine(QCPAxis* key_axis, QCPAxis* value_axis);
  ~TrendLine() override;

  /// Whether lines are rasterised off the UI thread (on unless turned off, to compare).
  static void set_off_thread(bool on);
  /// Lines drawn from tiles rasterised off the UI thread so far.
  static int off_thread_draws();

 protected:
  void draw(QCPPainter* painter) override;
  void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override;

 private:
  struct Tile {
    QPoint at;
    QImage image;
  };
  struct Prepared {
    QVector<QPointF> lines;
    QRectF clip;
    QPointF shift;
    QPen pen;
    bool antialiased = false;
    QFuture<std::vector<Tile>> tiles;
  };

  /// Starts the tiles of this line for a draw clipped to `clip` (logical) with the painter
  /// shifted by `shift`.
  void prepare(const QRectF& clip, QPointF shift);
  /// The antialiasing this line draws its line with.
  bool line_antialiased() const;

  mutable std::optional<Prepared> prepared_;
};

}  // namespace quillrake::ui::stats
