#include "ui/pages/stats/trend_line.h"

#include <QPainter>
#include <QtConcurrent>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

namespace quillrake::ui::stats {

namespace {

std::atomic<bool> off_thread{true};
int off_thread_count = 0;  // read and written on the UI thread only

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

// Each piece drawn alone onto a clear tile over its part of `bounds` (device pixels), with the
// painter's own shift; a piece wholly outside is left out, as the clip leaves it undrawn.
template <typename Tile>
std::vector<Tile> rasterise(const QVector<QPointF>& lines, const QRect& bounds, QPointF shift,
                            const QPen& pen, bool antialiased) {
  std::vector<Tile> tiles;
  // Beyond the points by more than any cap or bevel join of the pen reaches.
  const double reach = pen.widthF() + 2.0;
  for (const QVector<QPointF>& piece : unbroken_pieces(lines)) {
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
                           .translated(shift)
                           .adjusted(-reach, -reach, reach, reach)
                           .toAlignedRect()
                           .intersected(bounds);
    if (area.isEmpty()) continue;
    QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, antialiased);
    // Whole pixels apart from the buffer: the same coverage, pixel for pixel.
    painter.setTransform(QTransform::fromTranslate(shift.x() - area.x(), shift.y() - area.y()));
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(piece.constData(), static_cast<int>(piece.size()));
    painter.end();
    tiles.push_back({area.topLeft(), std::move(image)});
  }
  return tiles;
}

// Whether `painter` draws into pixels as the tiles do: a raster device, at most a shift, a clip
// of whole pixels, plain source-over, not the vector output of an export.
bool tile_painter(const QCPPainter& painter) {
  const QPaintDevice* device = painter.device();
  return device != nullptr &&
         (device->devType() == QInternal::Image || device->devType() == QInternal::Pixmap) &&
         painter.transform().type() <= QTransform::TxTranslate && painter.hasClipping() &&
         painter.clipPath().elementCount() <= 5 &&
         painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
         !painter.modes().testFlag(QCPPainter::pmVectorized) &&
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

}  // namespace

TrendLine::TrendLine(QCPAxis* key_axis, QCPAxis* value_axis) : QCPGraph(key_axis, value_axis) {}

TrendLine::~TrendLine() {
  if (prepared_) prepared_->tiles.waitForFinished();
}

void TrendLine::set_off_thread(bool on) { off_thread = on; }

int TrendLine::off_thread_draws() { return off_thread_count; }

bool TrendLine::line_antialiased() const {
  // As applyDefaultAntialiasingHint decides for a plottable.
  const QCustomPlot* plot = parentPlot();
  if (plot->notAntialiasedElements().testFlag(QCP::aePlottables)) return false;
  if (plot->antialiasedElements().testFlag(QCP::aePlottables)) return true;
  return antialiased();
}

void TrendLine::prepare(const QRectF& clip, QPointF shift) {
  if (prepared_) prepared_->tiles.waitForFinished();
  prepared_.reset();
  if (lineStyle() != lsLine || pen().style() == Qt::NoPen || pen().color().alpha() == 0 ||
      qFuzzyCompare(pen().widthF(), 1.0) ||
      parentPlot()->plottingHints().testFlag(QCP::phFastPolylines))
    return;
  Prepared next;
  getLines(&next.lines, QCPDataRange(0, dataCount()));
  next.clip = clip;
  next.shift = shift;
  next.pen = pen();
  next.antialiased = line_antialiased();
  next.tiles =
      QtConcurrent::run(rasterise<Tile>, next.lines, clip.translated(shift).toAlignedRect(), shift,
                        next.pen, next.antialiased);
  prepared_ = std::move(next);
}

void TrendLine::draw(QCPPainter* painter) {
  // The first visible line of its layer starts the later ones, which rasterise while it draws.
  if (off_thread && tile_painter(*painter) && layer() != nullptr) {
    bool first = true;
    bool after = false;
    const QRectF clip = painter->clipBoundingRect();
    const QPointF shift = shift_of(*painter);
    for (QCPLayerable* child : layer()->children()) {
      auto* line = dynamic_cast<TrendLine*>(child);
      if (line == nullptr || !line->realVisibility()) continue;
      if (line == this) {
        if (!first) break;
        after = true;
      } else if (!after) {
        first = false;
        break;
      } else if (line->clipRect() == clipRect()) {
        line->prepare(clip, shift);
      }
    }
  }
  QCPGraph::draw(painter);
}

void TrendLine::drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const {
  std::optional<Prepared> ready = std::exchange(prepared_, std::nullopt);
  if (ready) {
    applyDefaultAntialiasingHint(painter);
    const bool same = tile_painter(*painter) && ready->clip == painter->clipBoundingRect() &&
                      ready->shift == shift_of(*painter) && ready->pen == painter->pen() &&
                      ready->antialiased == painter->testRenderHint(QPainter::Antialiasing) &&
                      same_points(ready->lines, lines);
    const std::vector<Tile> tiles = ready->tiles.result();
    if (same) {
      // In device pixels, through the painter's clip.
      painter->save();
      painter->resetTransform();
      for (const Tile& tile : tiles) painter->drawImage(tile.at, tile.image);
      painter->restore();
      ++off_thread_count;
      return;
    }
  }
  QCPGraph::drawLinePlot(painter, lines);
}

}  // namespace quillrake::ui::stats
