#pragma once

#include <QBrush>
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

/// A line of the Trend plot whose antialiased polyline and points are rasterised on a worker
/// thread while the plot draws other things: the 2.5 px lines are most of a replot. Each unbroken
/// piece of the line is drawn alone onto a clear tile, and the points that touch no other point
/// onto one more; the tiles are laid over the
/// plot's buffer in order, which gives the very pixels of drawing each piece and point there
/// (one fill each either way). A line told of its new data
/// with prepare_next_draw starts at once, on the geometry of its last draw; otherwise the first
/// visible line of the plot starts the later ones as it draws itself. Whatever does not match
/// what was prepared (clip, pen, points, a vector painter) is drawn in place as a plain graph
/// draws it.
class TrendLine : public QCPGraph {
 public:
  TrendLine(QCPAxis* key_axis, QCPAxis* value_axis);
  ~TrendLine() override;

  /// Starts rasterising the line and its points for the next replot, on the clip and painter of
  /// the last draw: call once its data, visibility and both axes' ranges are set. Does nothing
  /// before a first draw or while hidden.
  void prepare_next_draw();

  /// Whether lines are rasterised off the UI thread (on unless turned off, to compare).
  static void set_off_thread(bool on);
  /// Lines, and sets of points, drawn from tiles rasterised off the UI thread so far.
  static int off_thread_draws();
  static int off_thread_point_draws();

 protected:
  void draw(QCPPainter* painter) override;
  void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override;
  void drawScatterPlot(QCPPainter* painter, const QVector<QPointF>& scatters,
                       const QCPScatterStyle& style) const override;

 private:
  struct Tile {
    QPoint at;
    QImage image;
  };
  /// The points drawn the way a plain graph draws circles: the pen and brush the style puts on
  /// the painter, and the antialiasing of points.
  struct PointLook {
    double size = 0;
    QPen pen;
    QBrush brush;
    bool antialiased = false;
    bool operator==(const PointLook&) const = default;
  };
  struct Job {
    QVector<QPointF> lines;
    QRect bounds;  // device pixels
    QPointF shift;
    QPen pen;
    bool antialiased = false;
    QVector<QPointF> points;  // none when the points are drawn in place
    PointLook look;
  };
  struct PointTiles {
    std::optional<Tile> tile;
    std::vector<bool> tiled;  // by point: drawn on the tile
  };
  struct LineTiles {
    std::vector<Tile> line;
    PointTiles points;
  };
  struct Prepared {
    Job job;
    QRectF clip;
    QFuture<LineTiles> tiles;
  };
  /// The points' tile and what it was made for, from the line's draw to its points' draw.
  struct ReadyPoints {
    QVector<QPointF> points;
    PointLook look;
    PointTiles tiles;
  };
  /// The clip and shift of the last draw, to prepare the next one.
  struct Geometry {
    QRectF clip;
    QPointF shift;
  };

  /// The line's pieces within the job's bounds, each on a clear tile of its own.
  static std::vector<Tile> rasterise_line(const Job& job);
  static PointTiles rasterise_points(const Job& job);
  /// The line's tiles, then its points'.
  static LineTiles rasterise(const Job& job);
  /// Starts the tiles of this line for a draw clipped to `clip` (logical) with the painter
  /// shifted by `shift`.
  void prepare(const QRectF& clip, QPointF shift);
  /// Whether the prepared tiles are for a draw at `clip` and `shift` of the line as it is now.
  bool prepared_for(const QRectF& clip, QPointF shift) const;
  /// What the line would rasterise now for a draw at `clip` and `shift`; no lines when it draws
  /// in place.
  std::optional<Job> job_for(const QRectF& clip, QPointF shift) const;
  /// The antialiasing this line draws its line and its points with.
  bool line_antialiased() const;
  bool points_antialiased() const;

  mutable std::optional<Prepared> prepared_;
  mutable std::optional<ReadyPoints> ready_points_;
  std::optional<Geometry> last_draw_;
};

}  // namespace quillrake::ui::stats
