/*
 * Draws the tournament results as a row of figure cards above a cumulative profit curve. The
 * constructor builds each widget once with placeholder values, and render() only rewrites texts,
 * colors, curve data and visibility, so it can be called again for every new set of rows. Cards
 * and curve are computed from the same converted entries and the same page currency. The cards are
 * found through CARD_LABELS, whose order ties the constructor's start texts to the figures
 * render() fills in.
 */
#include "ui/pages/results/tournament_view.h"

#include <QGridLayout>
#include <QVBoxLayout>

#include "base/money.h"
#include "base/number_text.h"
#include "core/reports/tournament_summary.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/plot.h"
#include "ui/kit/theme.h"
#include "ui/pages/results/results_look.h"
#include "ui/pages/results/tournament_texts.h"

namespace quillrake::ui::pages::results {

namespace {

const QString DASH = QStringLiteral("\u2014");

QString q(const std::string& s) { return QString::fromStdString(s); }

void set_value(QLabel* label, const QString& text, const QString& color) {
  label->setText(text);
  label->setStyleSheet(value_style(color));
}

// "+12.5%" for a figure, "—" in TEXT without one.
void set_percent(QLabel* label, const std::optional<double>& pct) {
  // An absent figure and a zero differ: no value gives a neutral dash, while 0 counts as not
  // negative and is drawn green.
  if (!pct) return set_value(label, DASH, kit::TEXT);
  set_value(label, q(base::signed_fixed(*pct, 1)) + QLatin1Char('%'),
            *pct >= 0 ? kit::GREEN : kit::RED);
}

}  // namespace

TournamentView::TournamentView(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  column->addWidget(kit::lbl(QStringLiteral("Tournament Results"), 15, kit::TEXT, true));

  empty_ = new kit::EmptyState(
      QStringLiteral("overview"), QStringLiteral("No tournament hands match these filters"),
      QString(), {{QStringLiteral("Change period"), [this] { kit::open_period_picker(this); }}});
  empty_->hide();
  column->addWidget(empty_);

  auto* grid = new QGridLayout;
  grid->setSpacing(10);
  // Matched to CARD_LABELS by index, so a new card needs its start text at the same position here,
  // and the fixed indexes in render() have to be checked as well.
  const QStringList start = {QStringLiteral("0"), QStringLiteral("0"), DASH, DASH, DASH, DASH};
  for (int i = 0; i < CARD_LABELS.size(); ++i) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("card"));
    auto* lines = new QVBoxLayout(card);
    lines->setContentsMargins(10, 8, 10, 8);
    lines->setSpacing(2);
    lines->addWidget(kit::lbl(CARD_LABELS[i], 10, kit::TEXT, false, true));
    QLabel* value = kit::lbl(start[i], 16, kit::TEXT, true);
    value->setStyleSheet(value_style(kit::TEXT));
    lines->addWidget(value);
    // render() and card_value() look labels up with at(), which throws for a text that was not
    // entered here.
    values_[CARD_LABELS[i]] = value;
    grid->addWidget(card, 0, i);
  }
  column->addLayout(grid);

  unpriced_ = kit::lbl(QString(), 11, kit::TEXT, false, true);
  unpriced_->hide();
  column->addWidget(unpriced_);

  plot_ = new QCustomPlot;
  style_results_plot(*plot_, QStringLiteral("Cumulative Profit"),
                     QStringLiteral("Tournaments (logged)"));
  // The curve is tied to the right-hand value axis, yAxis2, not to the plot's default left one.
  curve_ = plot_->addGraph(plot_->xAxis, plot_->yAxis2);
  curve_->setPen(QPen(QColor(QLatin1String(kit::GREEN)), 2.5));
  plot_->xAxis->setRange(0, 1);
  column->addWidget(plot_, 1);
}

void TournamentView::render(const std::vector<database::TournamentRow>& rows,
                            const QString& currency, bool database_has_hands) {
  ++renders_;
  const std::string page_currency = currency.toStdString();
  const std::vector<core::reports::TournamentEntry> entries = tournament_entries(rows);
  const core::reports::TournamentSummary summary =
      core::reports::compute_tournament_summary(entries, page_currency);

  const QString total = q(base::grouped_int(summary.total_tournaments));
  set_value(values_.at(CARD_LABELS[0]), total, kit::TEXT);
  set_value(values_.at(CARD_LABELS[1]),
            q(base::grouped_int(summary.logged_count)) + QStringLiteral(" of ") + total, kit::TEXT);
  set_percent(values_.at(CARD_LABELS[2]), summary.roi_pct);
  set_percent(values_.at(CARD_LABELS[3]), summary.itm_pct);
  set_value(values_.at(CARD_LABELS[4]),
            summary.avg_finish ? q(base::fixed(*summary.avg_finish, 1)) : DASH, kit::TEXT);
  QLabel* profit = values_.at(CARD_LABELS[5]);
  // Absent when there is no profit to state, which shows as a dash and not as a zero.
  if (summary.total_profit) {
    // The sums are in the page's currency already (each tournament converted on the way).
    set_value(profit,
              q(base::money_text(page_currency, *summary.total_profit, {.with_plus = true})),
              *summary.total_profit >= 0 ? kit::GREEN : kit::RED);
  } else {
    set_value(profit, DASH, kit::TEXT);
  }
  unpriced_->setText(unpriced_text(summary.unpriced_count));
  // A hidden label takes no room in the column, so the plot moves up when there is nothing to
  // report.
  unpriced_->setVisible(summary.unpriced_count > 0);

  const core::reports::TournamentGraph graph =
      core::reports::compute_tournament_graph(entries, page_currency);
  QVector<double> x(graph.x.begin(), graph.x.end());
  QVector<double> y(graph.profit.begin(), graph.profit.end());
  // The last argument tells the plot that x is already in ascending order, which skips its
  // sorting. The graph calculation has to keep delivering x that way, or the curve is drawn
  // wrongly.
  curve_->setData(x, y, true);
  if (!graph.x.empty()) {
    const double first = graph.x.front();
    const double last = graph.x.back();
    // A single tournament still gets a range a point wide to sit in.
    const double pad = last > first ? (last - first) * 0.05 : 0.5;
    // With x running from 1 to 21 the pad is 20 * 0.05 = 1 and the axis shows 0 to 22; with one
    // point at 1 it shows 0.5 to 1.5.
    plot_->xAxis->setRange(first - pad, last + pad);
    set_count_ticks(*plot_, static_cast<long long>(last));
    fit_value_range(*plot_);
  } else {
    // Goes back to the constructor's range, since an earlier render may have left a wider one.
    plot_->xAxis->setRange(0, 1);
    set_count_ticks(*plot_, 0);
  }
  // New data and ranges become visible only with a replot, so this follows both branches.
  plot_->replot();

  // Blames the filter only when the database does hold hands; with an empty database and no rows
  // the message stays hidden.
  if (rows.empty() && database_has_hands) {
    empty_->setText(
        QStringLiteral("No tournament hands match the current Period / Site filter \u2014 try "
                       "widening it."));
    empty_->show();  // over a plot that stays
  } else {
    empty_->hide();
  }
}

}  // namespace quillrake::ui::pages::results
