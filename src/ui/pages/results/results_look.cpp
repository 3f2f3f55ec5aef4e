/*
 * Styles the results graphs and builds the style sheet of the value labels. style_results_plot
 * starts from style_value_plot and adds count ticks, a minimum height and a zero line;
 * fit_value_range and set_count_ticks then adapt the axes to the data. Values are measured on the
 * right axis, and the hidden left one only follows it.
 */
#include "ui/pages/results/results_look.h"

#include <QColor>
#include <QPen>

#include "ui/kit/plot.h"
#include "ui/kit/theme.h"

namespace quillrake::ui::pages::results {

namespace {

QColor color(const char* name) { return QColor(QLatin1String(name)); }

}  // namespace

void style_value_plot(QCustomPlot& plot, const QString& value_label) {
  kit::prepare_plot(plot);
  plot.setContextMenuPolicy(Qt::NoContextMenu);
  plot.setInteractions({});
  plot.setBackground(color(kit::BG2));
  plot.axisRect()->setBackground(color(kit::BG2));
  plot.yAxis->setVisible(false);
  plot.yAxis2->setVisible(true);
  plot.yAxis2->setLabel(value_label);
  QColor grid = color(kit::DIM);
  grid.setAlpha(38);  // 0.15 opacity
  for (QCPAxis* axis : {plot.xAxis, plot.yAxis2}) {
    axis->setBasePen(QPen(color(kit::BORDER)));
    axis->setTickPen(QPen(color(kit::BORDER)));
    axis->setSubTickPen(Qt::NoPen);
    axis->setTickLabelColor(color(kit::DIM));
    axis->setLabelColor(color(kit::DIM));
    axis->grid()->setVisible(true);
    axis->grid()->setPen(QPen(grid, 1));
    axis->grid()->setZeroLinePen(Qt::NoPen);
  }
  plot.yAxis->grid()->setVisible(false);
  // A one-way link: a new range on the right axis is copied to the left axis, never back.
  QObject::connect(plot.yAxis2, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), plot.yAxis,
                   qOverload<const QCPRange&>(&QCPAxis::setRange));
}

void style_results_plot(QCustomPlot& plot, const QString& value_label, const QString& key_label) {
  style_value_plot(plot, value_label);
  plot.setMinimumHeight(280);
  plot.plotLayout()->setMargins(QMargins(0, 0, 0, 10));
  plot.xAxis->setLabel(key_label);
  // Has to come before set_count_ticks, which does nothing unless the axis already has a text
  // ticker.
  plot.xAxis->setTicker(QSharedPointer<QCPAxisTickerText>::create());
  set_count_ticks(plot, 0);

  auto* zero = new QCPItemStraightLine(&plot);
  zero->setSelectable(false);
  zero->setLayer(QStringLiteral("grid"));  // over the grid, under the lines
  zero->setPen(QPen(QColor(QStringLiteral("#8b949e")), 1.2));
  // Item points are placed on the left axis by default. Two points at height 0 make the endless
  // horizontal line.
  for (QCPItemPosition* end : {zero->point1, zero->point2}) end->setAxes(plot.xAxis, plot.yAxis2);
  zero->point1->setCoords(0, 0);
  zero->point2->setCoords(1, 0);
}

void fit_value_range(QCustomPlot& plot) {
  plot.yAxis2->rescale(true);
  const QCPRange fitted = plot.yAxis2->range();
  // A fitted range of -50 to 150 spans 200, so the pad is 4 and the axis runs from -54 to 154. The
  // zero line is an item, not a plottable, so it does not widen the fit.
  const double pad = fitted.size() * 0.02;
  plot.yAxis2->setRange(fitted.lower - pad, fitted.upper + pad);
}

void set_count_ticks(QCustomPlot& plot, long long total) {
  if (auto ticker = plot.xAxis->ticker().dynamicCast<QCPAxisTickerText>())
    ticker->setTicks(kit::hand_axis_ticks(total));
}

QString value_style(const QString& color) {
  return QStringLiteral(
             "color: %1; font-size: 16px; font-weight: 700; background: transparent; border: none;")
      .arg(color);
}

}  // namespace quillrake::ui::pages::results
