/*
 * Draws a results graph from made-up sums, with the legend, stats box and crosshair that go with
 * it. The constructor computes the series, adds a curve and a legend pill for each, then hands the
 * filled curve list to the crosshair. Later events only toggle curves, place the stats box again
 * on a resize and show one read-out shortly after the start.
 */
#include "graph_piece.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "base/money.h"
#include "base/number_text.h"
#include "ui/kit/graph_widgets.h"
#include "ui/kit/plot.h"
#include "ui/kit/theme.h"

namespace kit = quillrake::ui::kit;

namespace gallery {

namespace {

// The gallery's figures are made up in pounds already, not stored dollars.
QString money(double v) {
  return QString::fromStdString(quillrake::base::money_text("\u00a3", v, {.with_plus = true}));
}

class GraphPiece : public QWidget {
 public:
  GraphPiece() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(kit::lbl(QStringLiteral("Personal Results"), 15, kit::TEXT, true));
    plot_ = new QCustomPlot;
    header->addWidget(new kit::ScreenshotButton(plot_));
    header->addStretch(1);
    column->addLayout(header);

    kit::prepare_plot(*plot_);
    plot_->setMinimumHeight(240);
    plot_->setBackground(QColor(QLatin1String(kit::BG2)));
    plot_->axisRect()->setBackground(QColor(QLatin1String(kit::BG2)));
    plot_->yAxis->setVisible(false);
    plot_->yAxis2->setVisible(true);
    plot_->yAxis2->setLabel(QStringLiteral("Profit (\u00a3)"));
    plot_->xAxis->setLabel(QStringLiteral("Hands"));
    for (QCPAxis* axis : {plot_->xAxis, plot_->yAxis2}) {
      axis->setBasePen(QPen(QColor(QLatin1String(kit::BORDER))));
      axis->setTickPen(QPen(QColor(QLatin1String(kit::BORDER))));
      axis->setSubTickPen(Qt::NoPen);
      axis->setTickLabelColor(QColor(QLatin1String(kit::DIM)));
      axis->setLabelColor(QColor(QLatin1String(kit::DIM)));
      QColor grid{QLatin1String(kit::BORDER)};
      axis->grid()->setPen(QPen(grid, 1));
    }
    // The curves use the right axis. The hidden left one copies its range, so that items placed on
    // the plot's default axes line up with the curves.
    connect(plot_->yAxis2, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), plot_->yAxis,
            qOverload<const QCPRange&>(&QCPAxis::setRange));

    // Five made-up running totals over 400 hands.
    const int n = 400;
    QVector<double> x, total, sd, nonsd, ev, pr;
    double t = 0, s = 0, e = 0;
    for (int i = 1; i <= n; ++i) {
      // Two waves of different length give the ups and downs, and the constant 0.12 makes the
      // total drift upwards. There is no random part, so the picture is the same on each run.
      const double step = 1.8 * std::sin(i * 0.37) + 1.1 * std::cos(i * 0.11) + 0.12;
      const bool showdown = (i % 3) == 0;
      t += step;
      // Every third hand counts as a showdown and adds 1.4 times its step. For a step of 1, the
      // total gains 1, showdown gains 1.4 and non-showdown changes by -0.4, so the two parts still
      // add up to the total.
      if (showdown) s += step * 1.4;
      e += step * 0.9 + 0.05;
      x.append(i);
      total.append(t);
      sd.append(s);
      nonsd.append(t - s);
      ev.append(e);
      // The gap to the total grows by 0.04 a hand, reaching 16 at hand 400.
      pr.append(t + i * 0.04);
    }
    // Order matters: it sets the legend's order, and the first entry is the curve that gets the
    // fill below.
    const struct {
      const char* name;
      const char* color;
      double width;
      bool dashed;
      const QVector<double>* y;
    } lines[] = {{"Total", kit::GREEN, 2.5, false, &total},
                 {"Showdown", kit::ACCENT2, 1.5, false, &sd},
                 {"Non-Showdown", kit::RED, 1.5, false, &nonsd},
                 {"EV", kit::YELLOW, 1.5, true, &ev},
                 {"Profit & Rakeback", kit::PINK, 1.5, true, &pr}};
    auto* legend = new QHBoxLayout;
    legend->setSpacing(8);
    for (const auto& line : lines) {
      QCPGraph* graph = plot_->addGraph(plot_->xAxis, plot_->yAxis2);
      graph->setPen(QPen(QColor(QLatin1String(line.color)), line.width,
                         line.dashed ? Qt::DashLine : Qt::SolidLine));
      // The last argument promises keys in ascending order, which skips sorting; x runs from 1 to
      // 400. The points are copied, so the local vectors may go away afterwards.
      graph->setData(x, *line.y, true);
      curves_.push_back({QString::fromUtf8(line.name), graph, QLatin1String(line.color)});
      QCheckBox* pill = kit::legend_pill(QString::fromUtf8(line.name), QLatin1String(line.color));
      // Hiding a graph takes effect on screen only with a replot. The plot is the connection's
      // context and also owns the graph, so the handler does not outlive it.
      connect(pill, &QCheckBox::toggled, plot_, [this, graph](bool on) {
        graph->setVisible(on);
        plot_->replot();
      });
      legend->addWidget(pill);
    }
    // Fills under the Total curve with an alpha of 26 out of 255, about a tenth, so the grid stays
    // visible.
    curves_.front().curve->setBrush(QColor(63, 185, 80, 26));
    plot_->xAxis->setRange(1, n);
    // Has to follow the loop, as it fits the axis to the data of the graphs added there; the left
    // axis follows through the connection above.
    plot_->yAxis2->rescale();
    plot_->xAxis->setTicker(QSharedPointer<QCPAxisTickerText>::create());
    plot_->xAxis->ticker().staticCast<QCPAxisTickerText>()->setTicks(kit::hand_axis_ticks(n));
    legend->addSpacing(8);
    legend->addWidget(new kit::UnitSwitch(QStringLiteral("\u00a3")));
    legend->addStretch(1);

    column->addWidget(plot_, 1);
    column->addLayout(legend);

    box_ = new kit::DraggableStatsBox(plot_);
    box_->set_row(QStringLiteral("hands"), QStringLiteral("Hands: 400"));
    // Won and EV come from the final sums, while the hand count and the BB/100 rows are fixed
    // texts that do not follow a change to the series.
    box_->set_row(QStringLiteral("won"), QStringLiteral("Won: ") + money(t), kit::GREEN);
    box_->set_row(QStringLiteral("ev"), QStringLiteral("EV: ") + money(e), kit::YELLOW);
    box_->set_row(QStringLiteral("bb100"), QStringLiteral("BB/100: +6.25"), kit::GREEN);
    box_->set_row(QStringLiteral("ev_bb100"), QStringLiteral("EV BB/100: +5.10"), kit::YELLOW);
    box_->set_preferred_corner(kit::suggest_stats_box_prefer_bottom(
        std::span<const double>(total.constData(), static_cast<size_t>(total.size()))));
    // Installed once box_ exists, because the filter uses it on a resize.
    plot_->installEventFilter(this);
    crosshair_ = new kit::HoverCrosshair(plot_, curves_, money, {}, this);

    // The read-out as a pointer over hand 250 would show it.
    QTimer::singleShot(300, this, [this] {
      // Replots first so the axes have their laid-out size; coordToPixel() would otherwise work
      // from an older one.
      plot_->replot();
      const double y = plot_->axisRect()->rect().top() + 60;
      crosshair_->show_at(QPointF(plot_->xAxis->coordToPixel(250), y));
    });
  }

 protected:
  // Only watches: the event is passed on to the base class, so the plot still handles its own
  // resize.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == plot_ && event->type() == QEvent::Resize) box_->resize_and_place();
    return QWidget::eventFilter(watched, event);
  }

 private:
  QCustomPlot* plot_;
  kit::DraggableStatsBox* box_;
  kit::GraphCurves curves_;
  kit::HoverCrosshair* crosshair_;
};

}  // namespace

QWidget* graph_piece() { return new GraphPiece; }

}  // namespace gallery
