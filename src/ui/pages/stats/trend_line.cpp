#include "ui/pages/stats/trend_line.h"

#include <QPainter>
#include <QtConcurrent>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <numeric>
#include <utility>

namespace quillrake::ui::stats {

namespace {

std::atomic<bool> off_thread{true};
// Read and written on the UI thread only.
int off_thread_count = 0;
int off_thread_point_count = 0;

// The pieces of `lines` a plain graph draws one polyline each: split at every point with a NaN
// coordinate or an infinite value.
std::vector<QVector<QPointF>> unbroken_pieces(const QVector<QPointF>& lines) {
  std::vector<QVector<QPointF>> pieces;
  QVector<QPointF> piece;
  for (const QPointF& p : lines) {
    if (std::isnan(p.x()) || std::isnan(p.y()) || std::isinf(p.y())) {
      if (piece.size() >= 2) pieces.push_back(std::move(piece));
      piece.clear();
    } else {
      piece.push_back(p);
    }
  }
  if (piece.size() >= 2) pieces.push_back(std::move(piece));
  return pieces;
}

// A clear tile over `area` (device pixels) and a painter on it with the buffer's shift: whole
// pixels apart from the buffer, so the same coverage, pixel for pixel.
QImage clear_tile(const QRect& area) {
  QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}
void shift_onto(QPainter& painter, const QRect& area, QPointF shift, bool antialiased) {
  painter.setRenderHint(QPainter::Antialiasing, antialiased);
  painter.setTransform(QTransform::fromTranslate(shift.x() - area.x(), shift.y() - area.y()));
}

// Whether `painter` draws into pixels as the tiles do: a raster device, at most a shift, a clip
// of whole pixels, plain source-over at full opacity, not the vector output of an export.
bool tile_painter(const QCPPainter& painter) {
  const QPaintDevice* device = painter.device();
  return device != nullptr &&
         (device->devType() == QInternal::Image || device->devType() == QInternal::Pixmap) &&
         painter.transform().type() <= QTransform::TxTranslate && painter.hasClipping() &&
         painter.clipPath().elementCount() <= 5 &&
         painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
         painter.opacity() == 1.0 && !painter.modes().testFlag(QCPPainter::pmVectorized) &&
         !painter.modes().testFlag(QCPPainter::pmNoCaching);
}

// Equal points, a NaN equal to a NaN.
bool same_points(const QVector<QPointF>& a, const QVector<QPointF>& b) {
  const auto same = [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); };
  return std::equal(
      a.begin(), a.end(), b.begin(), b.end(),
      [&](const QPointF& p, const QPointF& q) { return same(p.x(), q.x()) && same(p.y(), q.y()); });
}

QPointF shift_of(const QCPPainter& painter) {
  return {painter.transform().dx(), painter.transform().dy()};
}

// Lays `image` over the painter's device at `at` (device pixels), through the painter's clip.
void lay(QCPPainter& painter, QPoint at, const QImage& image) {
  painter.save();
  painter.resetTransform();
  painter.drawImage(at, image);
  painter.restore();
}

// Beyond the points by more than any cap or bevel join of a pen of `width` reaches.
double reach_of(double width) { return width + 2.0; }

}  // namespace

TrendLine::TrendLine(QCPAxis* key_axis, QCPAxis* value_axis) : QCPGraph(key_axis, value_axis) {}

// A task still running owns copies of all it reads; its tiles are dropped.
TrendLine::~TrendLine() = default;

void TrendLine::set_off_thread(bool on) { off_thread = on; }

int TrendLine::off_thread_draws() { return off_thread_count; }

int TrendLine::off_thread_point_draws() { return off_thread_point_count; }

bool TrendLine::line_antialiased() const {
  // As applyDefaultAntialiasingHint decides for a plottable.
  const QCustomPlot* plot = parentPlot();
  if (plot->notAntialiasedElements().testFlag(QCP::aePlottables)) return false;
  if (plot->antialiasedElements().testFlag(QCP::aePlottables)) return true;
  return antialiased();
}

bool TrendLine::points_antialiased() const {
  // As applyScattersAntialiasingHint decides.
  const QCustomPlot* plot = parentPlot();
  if (plot->notAntialiasedElements().testFlag(QCP::aeScatters)) return false;
  if (plot->antialiasedElements().testFlag(QCP::aeScatters)) return true;
  return antialiasedScatters();
}

std::vector<TrendLine::Tile> TrendLine::rasterise_line(const Job& job) {
  std::vector<Tile> tiles;
  // A piece wholly outside is left out, as the clip leaves it undrawn.
  const double reach = reach_of(job.pen.widthF());
  for (const QVector<QPointF>& piece : unbroken_pieces(job.lines)) {
    double left = piece.front().x();
    double right = left;
    double top = piece.front().y();
    double bottom = top;
    for (const QPointF& p : piece) {
      left = std::min(left, p.x());
      right = std::max(right, p.x());
      top = std::min(top, p.y());
      bottom = std::max(bottom, p.y());
    }
    const QRect area = QRectF(QPointF(left, top), QPointF(right, bottom))
                           .translated(job.shift)
                           .adjusted(-reach, -reach, reach, reach)
                           .toAlignedRect()
                           .intersected(job.bounds);
    if (area.isEmpty()) continue;
    QImage image = clear_tile(area);
    QPainter painter(&image);
    shift_onto(painter, area, job.shift, job.antialiased);
    painter.setPen(job.pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(piece.constData(), static_cast<int>(piece.size()));
    painter.end();
    tiles.push_back({area.topLeft(), std::move(image)});
  }
  return tiles;
}

TrendLine::PointTiles TrendLine::rasterise_points(const Job& job) {
  // The points that touch no other point share one tile; the rest are drawn in place, in order.
  PointTiles tiles;
  const auto count = static_cast<std::size_t>(job.points.size());
  const double half = job.look.size / 2.0 + std::max(job.look.pen.widthF(), 1.0) + 2.0;
  std::vector<QRect> boxes(count);
  tiles.tiled.assign(count, true);
  for (std::size_t i = 0; i < count; ++i) {
    const QPointF p = job.points[static_cast<qsizetype>(i)];
    if (!std::isfinite(p.x()) || !std::isfinite(p.y())) {
      tiles.tiled[i] = false;
      continue;
    }
    boxes[i] = QRectF(p.x() - half, p.y() - half, 2 * half, 2 * half)
                   .translated(job.shift)
                   .toAlignedRect();
  }
  std::vector<std::size_t> by_left(count);
  std::iota(by_left.begin(), by_left.end(), std::size_t{0});
  std::sort(by_left.begin(), by_left.end(),
            [&](std::size_t a, std::size_t b) { return boxes[a].left() < boxes[b].left(); });
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t i = by_left[k];
    if (boxes[i].isNull()) continue;
    for (std::size_t m = k + 1; m < count && boxes[by_left[m]].left() <= boxes[i].right(); ++m) {
      const std::size_t j = by_left[m];
      if (!boxes[j].isNull() && boxes[i].intersects(boxes[j]))
        tiles.tiled[i] = tiles.tiled[j] = false;
    }
  }
  QRect area;
  for (std::size_t i = 0; i < count; ++i)
    if (tiles.tiled[i]) area |= boxes[i];
  area &= job.bounds;
  if (area.isEmpty()) return tiles;  // every tiled point lies outside the clip
  QImage image = clear_tile(area);
  QPainter painter(&image);
  shift_onto(painter, area, job.shift, job.look.antialiased);
  painter.setPen(job.look.pen);
  painter.setBrush(job.look.brush);
  // As the circle style draws a point.
  const double radius = job.look.size / 2.0;
  for (std::size_t i = 0; i < count; ++i)
    if (tiles.tiled[i]) painter.drawEllipse(job.points[static_cast<qsizetype>(i)], radius, radius);
  painter.end();
  tiles.tile = Tile{area.topLeft(), std::move(image)};
  return tiles;
}

TrendLine::LineTiles TrendLine::rasterise(const Job& job) {
  LineTiles tiles;
  tiles.line = rasterise_line(job);
  if (!job.points.isEmpty()) tiles.points = rasterise_points(job);
  return tiles;
}

std::optional<TrendLine::Job> TrendLine::job_for(const QRectF& clip, QPointF shift) const {
  // A texture is a pixmap, which only the UI thread may touch.
  const auto textured = [](const QBrush& brush) { return brush.style() == Qt::TexturePattern; };
  if (lineStyle() != lsLine || pen().style() == Qt::NoPen || pen().color().alpha() == 0 ||
      qFuzzyCompare(pen().widthF(), 1.0) || textured(pen().brush()) ||
      parentPlot()->plottingHints().testFlag(QCP::phFastPolylines))
    return std::nullopt;
  Job job;
  getLines(&job.lines, QCPDataRange(0, dataCount()));
  job.bounds = clip.translated(shift).toAlignedRect();
  job.shift = shift;
  job.pen = pen();
  job.antialiased = line_antialiased();
  const QCPScatterStyle& style = scatterStyle();
  if (style.shape() == QCPScatterStyle::ssCircle && !textured(style.brush()) &&
      !textured(style.pen().brush())) {
    getScatters(&job.points, QCPDataRange(0, dataCount()));
    // The pen and brush the style puts on the painter.
    job.look = {style.size(), style.isPenDefined() ? style.pen() : pen(), style.brush(),
                points_antialiased()};
  }
  return job;
}

bool TrendLine::prepared_for(const QRectF& clip, QPointF shift) const {
  if (!prepared_ || prepared_->clip != clip || prepared_->job.shift != shift) return false;
  const std::optional<Job> now = job_for(clip, shift);
  const Job& then = prepared_->job;
  return now && now->bounds == then.bounds && now->pen == then.pen &&
         now->antialiased == then.antialiased && now->look == then.look &&
         same_points(now->lines, then.lines) && same_points(now->points, then.points);
}

void TrendLine::prepare(const QRectF& clip, QPointF shift) {
  prepared_.reset();
  std::optional<Job> job = job_for(clip, shift);
  if (!job) return;
  Prepared next{std::move(*job), clip, {}};
  // A line is one tile: a dense line (the villain graph's thousands of points) stroked in strips
  // side by side does not give the pixels of stroking it whole.
  next.tiles = QtConcurrent::run(&TrendLine::rasterise, next.job);
  prepared_ = std::move(next);
}

void TrendLine::prepare_next_draw() {
  if (!off_thread || !last_draw_ || !realVisibility()) return;
  if (!prepared_for(last_draw_->clip, last_draw_->shift))
    prepare(last_draw_->clip, last_draw_->shift);
}

void TrendLine::draw(QCPPainter* painter) {
  // The first visible line of its layer starts the later ones not yet prepared for this draw,
  // which rasterise while it draws.
  if (off_thread && tile_painter(*painter) && layer() != nullptr) {
    const QRectF clip = painter->clipBoundingRect();
    const QPointF shift = shift_of(*painter);
    last_draw_ = Geometry{clip, shift};
    bool first = true;
    bool after = false;
    for (QCPLayerable* child : layer()->children()) {
      auto* line = dynamic_cast<TrendLine*>(child);
      if (line == nullptr || !line->realVisibility()) continue;
      if (line == this) {
        if (!first) break;
        after = true;
      } else if (!after) {
        first = false;
        break;
      } else if (line->clipRect() == clipRect() && !line->prepared_for(clip, shift)) {
        line->prepare(clip, shift);
      }
    }
  }
  QCPGraph::draw(painter);
}

void TrendLine::drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const {
  ready_points_.reset();
  // A stale preparation is dropped without waiting for it.
  if (std::optional<Prepared> ready = std::exchange(prepared_, std::nullopt)) {
    applyDefaultAntialiasingHint(painter);
    const Job& job = ready->job;
    const bool same = tile_painter(*painter) && ready->clip == painter->clipBoundingRect() &&
                      job.shift == shift_of(*painter) && job.pen == painter->pen() &&
                      job.antialiased == painter->testRenderHint(QPainter::Antialiasing) &&
                      same_points(job.lines, lines);
    if (same) {
      LineTiles tiles = ready->tiles.takeResult();
      for (const Tile& tile : tiles.line) lay(*painter, tile.at, tile.image);
      ++off_thread_count;
      if (!job.points.isEmpty())
        ready_points_ = ReadyPoints{job.points, job.look, std::move(tiles.points)};
      return;
    }
  }
  QCPGraph::drawLinePlot(painter, lines);
}

void TrendLine::drawScatterPlot(QCPPainter* painter, const QVector<QPointF>& scatters,
                                const QCPScatterStyle& style) const {
  if (std::optional<ReadyPoints> ready = std::exchange(ready_points_, std::nullopt)) {
    // As a plain graph sets the painter up for its points.
    applyScattersAntialiasingHint(painter);
    style.applyTo(painter, pen());
    const PointLook look{style.size(), painter->pen(), painter->brush(), painter->antialiasing()};
    if (style.shape() == QCPScatterStyle::ssCircle && look == ready->look &&
        same_points(ready->points, scatters)) {
      const PointTiles& tiles = ready->tiles;
      if (tiles.tile) lay(*painter, tiles.tile->at, tiles.tile->image);
      for (qsizetype i = 0; i < scatters.size(); ++i)
        if (!tiles.tiled[static_cast<std::size_t>(i)])
          style.drawShape(painter, scatters[i].x(), scatters[i].y());
      ++off_thread_point_count;
      return;
    }
  }
  QCPGraph::drawScatterPlot(painter, scatters, style);
}

}  // namespace quillrake::ui::stats
