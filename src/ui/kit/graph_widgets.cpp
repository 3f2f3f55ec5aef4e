/*
 * Supplies the parts that sit around and over a plot: thinning for long lines, legend and unit
 * controls, a movable stats box, a copy button and a hover readout. Thinning and hover share one
 * convention, that a point's x is the first x plus its index, which lets the readout look up the
 * full series behind a thinned line. Mouse moves pass from offer through deliver to show_at at a
 * limited rate, and hide undoes what show_at displayed. The stats box picks its own place until
 * the user drags it; from then on it is only kept inside the plot.
 */
#include "ui/kit/graph_widgets.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QColor>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <string>

#include "base/clock.h"
#include "base/number_text.h"
#include "base/rounding.h"
#include "ui/kit/guarded.h"
#include "ui/kit/plot.h"

namespace quillrake::ui::kit {

namespace {

QString px(int n) { return QString::fromStdString(std::to_string(n)); }

QString rgba(const QColor& c, const char* alpha) {
  return QStringLiteral("rgba(%1,%2,%3,%4)")
      .arg(px(c.red()), px(c.green()), px(c.blue()), QLatin1String(alpha));
}

const QString EM_DASH = QStringLiteral("\u2014");

}  // namespace

// ---- Thinning -------------------------------------------------------------------------------

QVector<QCPGraphData> thin_line(std::span<const double> y, double first_x, int columns) {
  // Cuts the series into one run of points per pixel column and keeps at most four points of each,
  // so peaks and dips survive. Kept points retain their original x, first_x plus index. A column
  // count below 1 is treated as 1.
  const auto n = static_cast<long long>(y.size());
  const long long cols = std::max(columns, 1);
  QVector<QCPGraphData> out;
  const auto add = [&](long long i) {
    out.append(QCPGraphData(first_x + static_cast<double>(i), y[static_cast<std::size_t>(i)]));
  };
  // Thinning could yield up to 4 * cols points anyway, so a series no longer than that is copied
  // whole: with 500 columns, up to 2000 points.
  if (n <= 4 * cols) {
    out.reserve(static_cast<int>(n));
    for (long long i = 0; i < n; ++i) add(i);
    return out;
  }
  out.reserve(static_cast<int>(4 * cols));
  for (long long c = 0; c < cols; ++c) {
    // Each run ends where the next begins, so no point is missed or used twice: 14 points in 3
    // columns give 0-4, 4-9 and 9-14, the end excluded. Past the check above each run has at least
    // four points, so begin and end - 1 are valid. The 64-bit type keeps c * n from overflowing.
    const long long begin = c * n / cols;
    const long long end = (c + 1) * n / cols;
    long long low = begin, high = begin;
    for (long long i = begin + 1; i < end; ++i) {
      const double v = y[static_cast<std::size_t>(i)];
      if (v < y[static_cast<std::size_t>(low)]) low = i;
      if (v > y[static_cast<std::size_t>(high)]) high = i;
    }
    // First, the two extremes in the order they came, last; each point once.
    long long picks[4] = {begin, std::min(low, high), std::max(low, high), end - 1};
    long long previous = -1;
    for (long long i : picks) {
      if (i == previous) continue;
      add(i);
      previous = i;
    }
  }
  return out;
}

// ---- Legend pill ----------------------------------------------------------------------------

QCheckBox* legend_pill(const QString& name, const QString& color) {
  QString text = name;
  // Qt takes a single "&" in a button's text as a shortcut mark, so "P&L" would lose its sign;
  // doubled, it is shown as written.
  text.replace(QLatin1Char('&'), QStringLiteral("&&"));
  auto* pill = new QCheckBox(text);
  pill->setChecked(true);
  pill->setCursor(Qt::PointingHandCursor);
  const QColor c(color);
  pill->setStyleSheet(
      QStringLiteral("QCheckBox { color: %1; font-size: 11px; font-weight: 600; spacing: 6px;"
                     " padding: 3px 10px 3px 8px; border: 1px solid %2; border-radius: 11px;"
                     " background: transparent; }"
                     "QCheckBox:checked { color: %3; border: 1px solid %4; background: %5; }"
                     "QCheckBox:hover, QCheckBox:checked:hover { border: 1px solid %1; }"
                     "QCheckBox::indicator { width: 7px; height: 7px; border-radius: 4px;"
                     " border: 1.5px solid %3; background: transparent; }"
                     "QCheckBox::indicator:checked { background: %3; }")
          .arg(QLatin1String(DIM), QLatin1String(BORDER), color, rgba(c, "0.45"), rgba(c, "0.10")));
  return pill;
}

// ---- Unit switch ----------------------------------------------------------------------------

UnitSwitch::UnitSwitch(const QString& currency, QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("unitSeg"));
  setStyleSheet(QStringLiteral("QFrame#unitSeg { background: %1; border: 1px solid %2;"
                               " border-radius: 6px; }"
                               "QFrame#unitSeg QPushButton { background: transparent; color: %3;"
                               " border: none; border-radius: 4px; font-size: 11px;"
                               " font-weight: 700; padding: 0px 10px; min-height: 20px; }"
                               "QFrame#unitSeg QPushButton:hover { color: %4; }"
                               "QFrame#unitSeg QPushButton:checked { background: %5; color: %4; }")
                    .arg(QLatin1String(BG3), QLatin1String(BORDER), QLatin1String(DIM),
                         QLatin1String(TEXT), QLatin1String(BG2)));
  setToolTip(QStringLiteral("Show the graph in money or in big blinds"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(2, 2, 2, 2);
  row->setSpacing(2);
  auto* group = new QButtonGroup(this);
  group->setExclusive(true);
  const auto segment = [&](const QString& unit) {
    auto* button = new QPushButton(this);
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    group->addButton(button);
    row->addWidget(button);
    // clicked comes from clicks and not from setChecked, so choosing a segment in code emits
    // nothing. It also comes when the segment already checked is clicked, so a receiver can get
    // the unit it is already showing.
    connect(button, &QPushButton::clicked, this, guarded([this, unit] { Q_EMIT changed(unit); }));
    return button;
  };
  money_ = segment(QLatin1String(MONEY));
  bb_ = segment(QLatin1String(BIG_BLINDS));
  bb_->setText(QStringLiteral("BB"));
  money_->setChecked(true);
  set_currency(currency);
}

void UnitSwitch::set_currency(const QString& label) {
  // Only the caption changes; the unit sent by changed stays the same whatever the currency is
  // called.
  money_->setText(label.isEmpty() ? QStringLiteral("\u00a3") : label);
}

// ---- Stats box ------------------------------------------------------------------------------

bool suggest_stats_box_prefer_bottom(std::span<const double> total_series) {
  if (total_series.empty()) return true;
  const auto [lo_it, hi_it] = std::minmax_element(total_series.begin(), total_series.end());
  const double lo = *lo_it;
  const double hi = *hi_it;
  // A flat line has no range to divide by.
  if (lo == hi) return true;
  // A tenth of the series, but at least 1 and at most 20 points: 5 values give 1, and 1000 give
  // 20.
  const std::size_t window =
      std::max<std::size_t>(1, std::min<std::size_t>(20, total_series.size() / 10));
  double sum = 0.0;
  for (std::size_t i = 0; i < window; ++i) sum += total_series[i];
  const double early = sum / static_cast<double>(window);
  return (early - lo) / (hi - lo) >= 0.5;
}

DraggableStatsBox::DraggableStatsBox(QWidget* parent_plot) : QFrame(parent_plot) {
  setObjectName(QStringLiteral("statsbox"));
  setStyleSheet(QStringLiteral("QFrame#statsbox { background: rgba(22,27,34,235);"
                               " border: 1px solid %1; border-radius: 6px; }")
                    .arg(QLatin1String(BORDER)));
  setCursor(Qt::SizeAllCursor);
  rows_layout_ = new QVBoxLayout(this);
  rows_layout_->setContentsMargins(10, 8, 10, 8);
  rows_layout_->setSpacing(3);
  move(12, 12);
  // Shown with the plot, also when it is made over a plot already on screen.
  setVisible(true);
}

QLabel* DraggableStatsBox::row_label(const QString& key) const {
  for (const auto& [k, label] : rows_)
    if (k == key) return label;
  return nullptr;
}

// The first use of a key adds a row at the bottom; later uses change its text and colour in place.
// A row hidden by set_row_visible stays hidden when its text is updated.
void DraggableStatsBox::set_row(const QString& key, const QString& text, const QString& color) {
  QLabel* label = row_label(key);
  if (label == nullptr) {
    label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    rows_layout_->addWidget(label);
    label->setVisible(true);  // a row added to a box on screen shows too
    rows_.emplace_back(key, label);
  }
  label->setText(text);
  label->setStyleSheet(
      QStringLiteral("background: transparent; border: none; font-size: 11px; color: %1;")
          .arg(color));
  resize_and_place();
}

void DraggableStatsBox::set_row_visible(const QString& key, bool visible) {
  QLabel* label = row_label(key);
  if (label == nullptr) return;
  label->setVisible(visible);
  resize_and_place();
}

void DraggableStatsBox::set_preferred_corner(bool prefer_bottom) {
  // Once the user has dragged the box, a new suggestion no longer moves it.
  if (user_moved_ || prefer_bottom == prefer_bottom_) return;
  prefer_bottom_ = prefer_bottom;
  // Makes resize_and_place choose a fresh spot instead of keeping the current one.
  positioned_ = false;
  resize_and_place();
}

// Limits a position so that the whole box stays inside the plot: a box 180 px wide in a 600 px
// plot may have x from 0 to 420. When the box is the larger one the limit becomes 0, because
// std::clamp needs an upper bound no smaller than the lower.
QPoint DraggableStatsBox::clamped(QPoint at) const {
  const QWidget* plot = parentWidget();
  if (plot == nullptr) return at;
  const int max_x = std::max(0, plot->width() - width());
  const int max_y = std::max(0, plot->height() - height());
  return {std::clamp(at.x(), 0, max_x), std::clamp(at.y(), 0, max_y)};
}

void DraggableStatsBox::resize_and_place() {
  // The layout has to take in added, hidden or changed rows first, or adjustSize would work from
  // the old size.
  rows_layout_->activate();
  adjustSize();
  const QWidget* plot = parentWidget();
  if (plot != nullptr) {
    if (!positioned_) {
      // A plot this low may not have been laid out yet, so the box waits in the corner and
      // positioned_ stays false for a later call to try again. Above the limit, a height of 400
      // would give y 220 at the bottom or 24 at the top.
      if (plot->height() > MIN_PLOT_HEIGHT) {
        const double share = prefer_bottom_ ? 0.55 : 0.06;
        move(12, static_cast<int>(plot->height() * share));
        positioned_ = true;
      } else {
        move(12, 12);
      }
    } else {
      move(clamped(pos()));
    }
  }
  raise();
}

void DraggableStatsBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // Where inside the box it was grabbed; holding a value is also what marks a drag as running.
    drag_offset_ = event->position().toPoint();
    event->accept();
    return;
  }
  QFrame::mousePressEvent(event);
}

void DraggableStatsBox::mouseMoveEvent(QMouseEvent* event) {
  if (drag_offset_ && (event->buttons() & Qt::LeftButton)) {
    // The event's position is relative to the box, which itself moves, so it is turned into plot
    // coordinates first. Grabbed at (10, 5) with the pointer now at (210, 105) in the plot, the
    // box goes to (200, 100).
    const QPoint pointer = mapToParent(event->position().toPoint());
    move(clamped(pointer - *drag_offset_));
    // Set on movement and not on the press, so a mere click leaves automatic placement on.
    user_moved_ = true;
    event->accept();
    return;
  }
  QFrame::mouseMoveEvent(event);
}

void DraggableStatsBox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) drag_offset_.reset();
  QFrame::mouseReleaseEvent(event);
}

// ---- Copy button ----------------------------------------------------------------------------

ScreenshotButton::ScreenshotButton(QWidget* target, QWidget* parent)
    : QToolButton(parent), target_(target) {
  setText(CAMERA);
  setToolTip(QStringLiteral("Copy graph image to clipboard"));
  setCursor(Qt::PointingHandCursor);
  setFixedSize(26, 26);
  setStyleSheet(
      QStringLiteral("QToolButton { background: rgba(22,27,34,200); border: 1px solid %1;"
                     " border-radius: 4px; font-size: 13px; padding: 0px; color: %2; }"
                     "QToolButton:hover { background: %3; border: 1px solid %4; }")
          .arg(QLatin1String(BORDER), QLatin1String(TEXT), QLatin1String(BG2), QLatin1String(DIM)));
  // One timer, restarted by every click: the camera comes back TICK_MS after the latest click.
  restore_.setSingleShot(true);
  restore_.setInterval(TICK_MS);
  connect(&restore_, &QTimer::timeout, this, [this] { setText(CAMERA); });
  connect(this, &QToolButton::clicked, this, guarded([this] { copy(); }));
}

void ScreenshotButton::copy() {
  // grab() paints the target together with its visible child widgets, so boxes laid over the graph
  // are in the picture too.
  if (target_ != nullptr) QApplication::clipboard()->setImage(target_->grab().toImage());
  setText(TICK);
  restore_.start();
}

// ---- Hover crosshair ------------------------------------------------------------------------

QString default_value_text(double value) {
  if (std::isnan(value)) return EM_DASH;
  return QString::fromStdString(base::signed_fixed(value, 2, true));
}

QString default_x_label(double x) {
  // Infinity and NaN have no whole number to round to, so they are caught before the rounding.
  if (!std::isfinite(x)) return QStringLiteral("Hand ") + EM_DASH;
  return QStringLiteral("Hand ") + QString::fromStdString(base::grouped_int(base::round_to_int(x)));
}

// Only the address of `curves` is kept: the collection must outlive this object, and changes to it
// show at the next hover. An empty formatter is replaced by the default one.
HoverCrosshair::HoverCrosshair(QCustomPlot* plot, const GraphCurves& curves,
                               ValueFormatter value_text, ValueFormatter x_label, QObject* parent)
    : QObject(parent),
      plot_(plot),
      curves_(&curves),
      value_text_(value_text ? std::move(value_text) : ValueFormatter(default_value_text)),
      x_label_(x_label ? std::move(x_label) : ValueFormatter(default_x_label)) {
  auto* readout = new QLabel(plot);
  readout->setTextFormat(Qt::RichText);
  // Without this the label would take the mouse when the pointer came over it, and the plot would
  // get a Leave event that hides the label again.
  readout->setAttribute(Qt::WA_TransparentForMouseEvents);
  readout->setStyleSheet(QStringLiteral("QLabel { background: rgba(22,27,34,235);"
                                        " border: 1px solid %1; border-radius: 5px;"
                                        " padding: 6px 8px; font-size: 11px; color: %2; }")
                             .arg(QLatin1String(BORDER), QLatin1String(TEXT)));
  readout->hide();
  readout_ = readout;

  reattach();

  throttle_.setSingleShot(true);
  connect(&throttle_, &QTimer::timeout, this, guarded([this] { deliver(); }));
  // Without tracking, Qt reports moves only while a button is held down.
  plot->setMouseTracking(true);
  connect(plot, &QCustomPlot::mouseMove, this,
          guarded([this](QMouseEvent* event) { offer(event->position()); }));
  plot->installEventFilter(this);
}

HoverCrosshair::~HoverCrosshair() = default;

QLabel* HoverCrosshair::readout() const { return readout_; }

QCPItemStraightLine* HoverCrosshair::guide() const { return guide_; }

// Can be called repeatedly: the layer is added only if the plot lacks it, and a new guide is made
// only when the plot no longer holds the old one, as after its items were cleared.
void HoverCrosshair::reattach() {
  if (plot_ == nullptr) return;
  // The guide's own buffered layer, over the curves and axes: moving the guide repaints that
  // buffer alone and the widget composes the cached rest.
  if (plot_->layer(LAYER) == nullptr) {
    plot_->addLayer(LAYER, plot_->layer(QStringLiteral("legend")), QCustomPlot::limAbove);
    plot_->layer(LAYER)->setMode(QCPLayer::lmBuffered);
  }
  if (guide_ != nullptr && plot_->hasItem(guide_)) return;
  auto* guide = new QCPItemStraightLine(plot_);
  guide->setLayer(LAYER);
  guide->setSelectable(false);
  guide->setPen(QPen(QColor(QLatin1String(DIM)), 1, Qt::DashLine));
  // x in data units, y across the data area whatever the value axis shows.
  for (QCPItemPosition* end : {guide->point1, guide->point2}) {
    end->setAxes(plot_->xAxis, plot_->yAxis);
    end->setTypeX(QCPItemPosition::ptPlotCoords);
    end->setTypeY(QCPItemPosition::ptAxisRectRatio);
  }
  // The item draws an endless line through two points, so they must differ; the same x at heights
  // 0 and 1 makes it vertical. show_at later changes only the x.
  guide->point1->setCoords(0, 0);
  guide->point2->setCoords(0, 1);
  guide->setVisible(false);
  guide_ = guide;
}

// Keeps the newest position and limits how often it is acted on. While the timer runs, a move
// merely replaces the pending position, so the last one is never lost to the limit. At 50 moves
// per second the gap would be 20 ms, and a move 5 ms after a delivery would wait 15.
void HoverCrosshair::offer(QPointF pos) {
  pending_ = pos;
  if (throttle_.isActive()) return;
  const double gap_ms = 1000.0 / MOVES_PER_SECOND;
  // With no delivery yet the full gap counts as elapsed, so the first move is shown at once.
  const double since_ms =
      last_delivery_ ? (base::now_seconds() - *last_delivery_) * 1000.0 : gap_ms;
  if (since_ms >= gap_ms) {
    deliver();
  } else {
    // Rounded up so that the wait does not fall short of the gap.
    throttle_.start(static_cast<int>(std::ceil(gap_ms - since_ms)));
  }
}

void HoverCrosshair::deliver() {
  if (!pending_) return;
  const QPointF pos = *pending_;
  // Cleared before showing, so one position is delivered once.
  pending_.reset();
  last_delivery_ = base::now_seconds();
  show_at(pos);
}

void HoverCrosshair::replot_guide() {
  if (plot_ == nullptr) return;
  if (QCPLayer* layer = plot_->layer(LAYER)) layer->replot();
}

void HoverCrosshair::hide() {
  if (readout_ != nullptr && !readout_->isHidden()) readout_->hide();
  // Moves outside the data area call this again and again; checking first avoids a repaint when
  // nothing is on show.
  if (guide_ != nullptr && guide_->visible()) {
    guide_->setVisible(false);
    replot_guide();
  }
}

// Snaps the pointer to a point of the first visible curve that has data, then reads every visible
// curve at that same index. The curves are therefore expected to start at the same x and to have
// one point per step.
void HoverCrosshair::show_at(QPointF pos) {
  if (plot_ == nullptr || readout_ == nullptr) return;
  const QCPAxisRect* area = plot_->axisRect();
  if (area == nullptr || !area->rect().contains(pos.toPoint())) return hide();
  const double x = plot_->xAxis->pixelToCoord(pos.x());

  // A curve's values: its full series when it draws a thinned copy, else its own data.
  const auto count = [](const GraphCurve& c) -> long long {
    return c.values != nullptr ? static_cast<long long>(c.values->size()) : c.curve->data()->size();
  };
  const GraphCurve* reference = nullptr;
  for (const GraphCurve& c : *curves_) {
    if (c.curve != nullptr && c.curve->visible() && !c.curve->data()->isEmpty() && count(c) > 0) {
      reference = &c;
      break;
    }
  }
  if (reference == nullptr || !std::isfinite(x)) return hide();
  const auto& ref = *reference->curve->data();
  const long long points = count(*reference);
  const auto first = static_cast<long long>(ref.constBegin()->key);
  // A thinned curve's own points have gaps, so the last x is worked out from the length of the
  // full series.
  const auto last = reference->values != nullptr
                        ? first + points - 1
                        : static_cast<long long>((ref.constEnd() - 1)->key);
  // With a first x of 1 and 1000 values, a pointer at 250.4 gives i = 250, k = 249 and at_x = 250.
  // The std::max keeps the bounds in order, as std::clamp requires.
  const long long i = std::clamp(base::round_to_int(x), first, std::max(first, last));
  // Clamped again because the keys of an unthinned curve may span more than its number of points.
  const long long k = std::clamp(i - first, 0LL, points - 1);
  const double at_x = reference->values != nullptr ? static_cast<double>(first + k)
                                                   : ref.at(static_cast<int>(k))->key;

  // The readout shows rich text, so labels, names and values are escaped before they are joined
  // with tags.
  QStringList lines{x_label_(at_x).toHtmlEscaped()};
  for (const GraphCurve& c : *curves_) {
    // The null check has to come first because count looks into the curve. A series too short to
    // have this index is left out of the readout.
    if (c.curve == nullptr || !c.curve->visible() || count(c) <= k) continue;
    const double y = c.values != nullptr ? (*c.values)[static_cast<std::size_t>(k)]
                                         : c.curve->data()->at(static_cast<int>(k))->value;
    const QString value = std::isnan(y) ? EM_DASH : value_text_(y);
    lines.append(QStringLiteral("<span style=\"color:%1\">%2: %3</span>")
                     .arg(c.color.toHtmlEscaped(), c.name.toHtmlEscaped(), value.toHtmlEscaped()));
  }
  if (lines.size() == 1) return hide();

  readout_->setText(lines.join(QStringLiteral("<br>")));
  readout_->adjustSize();
  if (guide_ != nullptr) {
    // Uses the snapped x and not the pointer's, so the line stands on the point whose values are
    // listed.
    guide_->point1->setCoords(at_x, 0);
    guide_->point2->setCoords(at_x, 1);
    guide_->setVisible(true);
    replot_guide();
  }

  const int w = readout_->width();
  const int h = readout_->height();
  // To the right of the pointer, but 4 px clear of the plot's edges: in a 600 px plot, a 150 px
  // label for a pointer at 500 goes to 446 instead of 516. The inner std::max keeps the bounds
  // valid when the label is wider than the plot.
  const int left =
      std::clamp(static_cast<int>(pos.x()) + 16, 4, std::max(4, plot_->width() - w - 4));
  // Its lower edge is 12 px above the pointer: at y 200 a label 60 px high starts at 128. Near the
  // top it stops at 4.
  const int top = std::max(4, static_cast<int>(pos.y()) - h - 12);
  readout_->move(left, top);
  readout_->show();
  readout_->raise();
}

bool HoverCrosshair::eventFilter(QObject* watched, QEvent* event) {
  if (watched == plot_ && event->type() == QEvent::Leave) {
    // The waiting position and the timer go first; otherwise a delayed delivery would bring the
    // readout back after the pointer had left.
    pending_.reset();
    throttle_.stop();
    hide();
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace quillrake::ui::kit
