/*
 * Draws percentages on a horizontal scale, with a target band behind a ring and a dot. The
 * constructor fixes the scale's ends from whichever values are present and takes the tooltip and
 * accessible name from description(). Painting places everything through x_of, which reads the
 * current width, so a resize needs nothing recomputed.
 */
#include "ui/pages/improve/card_kit/rate_bar.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/number_text.h"
#include "ui/pages/improve/card_kit/css_text.h"
#include "ui/pages/improve/card_kit/fonts.h"
#include "ui/pages/improve/card_kit/palette.h"

namespace quillrake::ui::card_kit {

namespace {

constexpr double TRACK_TOP = 6.0;
constexpr double TRACK_HEIGHT = 22.0;

QString percent(double v) { return QString::fromStdString(base::fixed(v, 0)) + QLatin1Char('%'); }

QFont scale_font() { return mono(11, 500); }

}  // namespace

RateBar::RateBar(std::optional<double> before, std::optional<double> now, std::optional<double> lo,
                 std::optional<double> hi, const QString& measure, QWidget* parent)
    : QWidget(parent), before_(before), now_(now), lo_(lo), hi_(hi), measure_(measure) {
  std::vector<double> shown;
  for (const std::optional<double>& v : {before, now, lo, hi}) {
    if (v) shown.push_back(*v);
  }
  // With no value at all the fallbacks 0 and 100 give the full scale, and the empty vector is
  // never dereferenced.
  const double low = shown.empty() ? 0.0 : *std::min_element(shown.begin(), shown.end());
  const double high = shown.empty() ? 100.0 : *std::max_element(shown.begin(), shown.end());
  // Each end moves out by 6 points and then to a whole ten. Values 44, 38, 33 and 39 give
  // floor(2.7) = 2 and ceil(5.0) = 5, so the scale is 20 to 50. A low of 4 would give -10, which
  // the clamp raises to 0.
  start_ = std::max(0.0, std::floor((low - 6.0) / 10.0) * 10.0);
  end_ = std::min(100.0, std::ceil((high + 6.0) / 10.0) * 10.0);

  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(44);
  const QString parts = description();
  setAccessibleName(QStringLiteral("Rate: ") + parts);
  setToolTip(parts.isEmpty() ? parts : parts.left(1).toUpper() + parts.mid(1));
}

QString RateBar::start_label() const { return percent(start_); }
QString RateBar::end_label() const { return percent(end_); }
QString RateBar::centre_label() const { return (measure_ + QStringLiteral(" rate")).trimmed(); }

QString RateBar::description() const {
  QStringList parts;
  if (before_) parts << QStringLiteral("before ") + percent(*before_);
  if (now_) parts << QStringLiteral("now ") + percent(*now_);
  // A target needs hi_: lo_ alone is neither described here nor painted, though it still counts
  // towards the scale.
  if (hi_) {
    parts << (lo_ ? QStringLiteral("target ") + percent(*lo_) + QStringLiteral(" to ") +
                        percent(*hi_)
                  : QStringLiteral("target at most ") + percent(*hi_));
  }
  return parts.join(QStringLiteral(", "));
}

double RateBar::x_of(double value) const {
  // A span of zero is replaced by 1 so that the division stays finite.
  const double span = end_ - start_ == 0.0 ? 1.0 : end_ - start_;
  return (value - start_) / span * width();
}

QSize RateBar::sizeHint() const { return {400, 44}; }

void RateBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const double w = width();
  const QRectF track(0.0, TRACK_TOP, w, TRACK_HEIGHT);
  QPainterPath track_shape;
  track_shape.addRoundedRect(track, 4.0, 4.0);
  p.fillPath(track_shape, QColor(PANEL_2));

  if (hi_) {
    const double x0 = lo_ ? x_of(*lo_) : 0.0;
    const double x1 = x_of(*hi_);
    p.save();
    // The clip holds the band to the track's rounded corners. restore() lifts it before the
    // markers, which can reach past the track's ends.
    p.setClipPath(track_shape);
    // The band is at least 1 px wide, so equal bounds still show.
    p.fillRect(QRectF(x0, TRACK_TOP, std::max(1.0, x1 - x0), TRACK_HEIGHT), target_band_color());
    QPen dashed(QColor(GREEN), 1.0);
    dashed.setDashPattern({3.0, 3.0});
    p.setPen(dashed);
    if (lo_) p.drawLine(QPointF(x0 + 0.5, TRACK_TOP), QPointF(x0 + 0.5, TRACK_TOP + TRACK_HEIGHT));
    p.drawLine(QPointF(x1 - 0.5, TRACK_TOP), QPointF(x1 - 0.5, TRACK_TOP + TRACK_HEIGHT));
    p.restore();
  }

  // The middle of the track: 6 + 22 / 2.
  const double centre_y = 17.0;
  if (before_) {
    p.setPen(QPen(QColor(DIM), 2.0));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(x_of(*before_), centre_y), 7.0, 7.0);
  }
  // Drawn after the ring, so the dot lies on top where the two overlap.
  if (now_) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(AMBER));
    p.drawEllipse(QPointF(x_of(*now_), centre_y), 8.0, 8.0);
  }

  const QFont f = scale_font();
  const double baseline = line_baseline(f, TRACK_TOP + TRACK_HEIGHT + 2.0, 14.0);
  p.setPen(QColor(DIMMER));
  const QString centre = centre_label();
  const QString end = end_label();
  draw_baseline(p, f, 0.0, baseline, start_label());
  draw_baseline(p, f, (w - advance(f, centre)) / 2.0, baseline, centre);
  draw_baseline(p, f, w - advance(f, end), baseline, end);
}

}  // namespace quillrake::ui::card_kit
