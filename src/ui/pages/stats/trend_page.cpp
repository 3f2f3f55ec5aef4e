/*
 * Plots the chosen percentage statistics as lines over buckets of days. refresh stores the
 * database, hero and scope, _refresh_trend hands a snapshot of them to a background query, and
 * render_trend trims and draws the result when it arrives. The curve specs and the legend boxes
 * are parallel lists with one entry per known id of the selection; _build_lines fills them and
 * _clear_lines empties them, so they must change together. Confirming Customise replaces the
 * selection, stores it and goes back through _refresh_trend.
 */
#include "ui/pages/stats/trend_page.h"

#include <QCheckBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "base/number_text.h"
#include "base/rounding.h"
#include "config/settings.h"
#include "core/analysis/stat_registry.h"
#include "database/poker_database.h"
#include "database/scope.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/guarded.h"
#include "ui/kit/plot.h"
#include "ui/kit/theme.h"
#include "ui/pages/results/results_look.h"
#include "ui/pages/stats/deviation_backtest_dialog.h"
#include "ui/pages/stats/stat_picker_dialog.h"
#include "ui/pages/stats/trend_line.h"

namespace quillrake::ui::stats {

namespace analysis = core::analysis;

namespace {

QString qs(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::optional<QString> qs_of(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return qs(*text);
}

// The legend's box for one line: its label in the line's colour, a square indicator filled
// with the colour while checked.
QCheckBox* legend_box(const QString& label, const QString& color, QWidget* parent) {
  QString text = label;
  // Qt reads a single ampersand in a button label as a shortcut marker; a doubled one shows as
  // itself.
  text.replace(QLatin1Char('&'), QStringLiteral("&&"));
  auto* box = new QCheckBox(text, parent);
  box->setChecked(true);
  box->setCursor(Qt::PointingHandCursor);
  // The multi-argument arg fills every %1 with the line's colour (text, border and checked fill)
  // and %2 with the unchecked fill.
  box->setStyleSheet(
      QStringLiteral("QCheckBox { color: %1; font-size: 11px; font-weight: 600; spacing: 6px; }"
                     "QCheckBox::indicator { width: 12px; height: 12px; border-radius: 3px;"
                     " border: 1.5px solid %1; background: %2; }"
                     "QCheckBox::indicator:checked { background: %1; }")
          .arg(color, QLatin1String(kit::BG3)));
  return box;
}

void style_plot(QCustomPlot& plot) {
  pages::results::style_value_plot(plot, QStringLiteral("%"));
  plot.setMinimumHeight(360);
  QFont small = plot.xAxis->tickLabelFont();
  small.setPixelSize(11);  // thirteen dates fit across the page
  plot.xAxis->setTickLabelFont(small);
  plot.yAxis2->setTickLabelFont(small);
}

// The value axis over the visible lines and the band, 2% of the span spare on either side as on
// the results graphs (a point either side of a flat span); left as it is with nothing to fit.
void fit_values(QCustomPlot& plot, const QCPItemRect* band) {
  bool any = false;
  QCPRange range;
  const auto take = [&](const QCPRange& r) {
    // The first range replaces the default one instead of joining it. QCPRange starts as 0 to 0,
    // so a union would drag zero into every fit.
    range = any ? QCPRange(std::min(range.lower, r.lower), std::max(range.upper, r.upper)) : r;
    any = true;
  };
  for (int i = 0; i < plot.graphCount(); ++i) {
    if (!plot.graph(i)->visible()) continue;
    // A graph without a usable value, such as one holding only NaN, reports false here and must
    // not affect the range.
    bool found = false;
    const QCPRange r = plot.graph(i)->getValueRange(found);
    if (found) take(r);
  }
  if (band != nullptr) take(QCPRange(band->bottomRight->coords().y(), band->topLeft->coords().y()));
  if (!any) return;
  // A flat span still needs room for its line.
  const double pad = range.size() > 0 ? range.size() * 0.02 : 1.0;
  // Lines from 20 to 30 get a pad of 0.2 and an axis from 19.8 to 30.2; a flat line at 25 gets 24
  // to 26.
  plot.yAxis2->setRange(range.lower - pad, range.upper + pad);
}

// Starts rasterising the visible lines for the coming replot, once their data and the ranges
// are set.
void prepare_lines(const kit::GraphCurves& curves) {
  for (const kit::GraphCurve& spec : curves)
    if (auto* line = dynamic_cast<TrendLine*>(spec.curve)) line->prepare_next_draw();
}

}  // namespace

// 14 gives "Every 2 Weeks", while 10 is not offered and gives "10-day".
QString trend_interval_label(int days) {
  for (const TrendInterval& interval : TREND_INTERVALS)
    if (interval.days == days) return qs(interval.label);
  return qs(base::grouped_int(days)) + QStringLiteral("-day");
}

std::vector<std::string> stored_trend_stat_ids() {
  std::optional<config::StringList> stored = config::get_trend_stat_ids();
  // An empty list counts as no choice, so storing one brings the defaults back here.
  if (stored && !stored->empty()) return *stored;
  return {TREND_DEFAULT_STAT_IDS.begin(), TREND_DEFAULT_STAT_IDS.end()};
}

TrendPage::TrendPage(database::PokerDatabase& db, const QString& hero,
                     std::vector<std::string> stat_ids, int interval_days, QWidget* parent)
    : QWidget(parent),
      db_(&db),
      hero_(hero),
      stat_ids_(std::move(stat_ids)),
      interval_days_(interval_days) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(12);

  auto* header = new QHBoxLayout;
  trend_info_lbl = kit::lbl(QString(), 13, QLatin1String(kit::TEXT), false, true);
  header->addWidget(trend_info_lbl);
  header->addStretch(1);
  backtest_button = new QPushButton(QStringLiteral("Backtest Deviations"), this);
  backtest_button->setCursor(Qt::PointingHandCursor);
  backtest_button->setToolTip(QStringLiteral(
      "What did your results look like during your own high/low periods for these stats?"));
  header->addWidget(backtest_button);
  customise_button = kit::secondary(new QPushButton(QStringLiteral("Customise"), this));
  customise_button->setCursor(Qt::PointingHandCursor);
  header->addWidget(customise_button);
  layout->addLayout(header);

  trend_empty = new kit::EmptyState(QStringLiteral("trend"), QString(), QString(), {}, this);
  trend_empty->hide();
  layout->addWidget(trend_empty);

  trend_hint_lbl = kit::lbl(QString(), 12, QLatin1String(kit::TEXT), false, true);
  trend_hint_lbl->setWordWrap(true);
  trend_hint_lbl->hide();
  layout->addWidget(trend_hint_lbl);

  trend_plot = new QCustomPlot(this);
  style_plot(*trend_plot);
  layout->addWidget(trend_plot);
  trend_crosshair = new kit::HoverCrosshair(
      trend_plot, _trend_curve_specs,
      [](double v) { return qs(base::fixed(v, 2)) + QStringLiteral("%"); },
      [this](double x) { return trend_x_label(x); }, this);

  trend_legend_w = new QWidget(this);
  trend_legend_row = new QHBoxLayout(trend_legend_w);
  trend_legend_row->setContentsMargins(0, 0, 0, 0);
  trend_legend_row->setSpacing(18);
  layout->addWidget(trend_legend_w);
  layout->addStretch(1);

  connect(backtest_button, &QPushButton::clicked, this,
          kit::guarded([this] { _on_backtest_deviations_clicked(); }));
  connect(customise_button, &QPushButton::clicked, this,
          kit::guarded([this] { _on_trend_customise_clicked(); }));
}

int TrendPage::run(QDialog& dialog) { return run_dialog ? run_dialog(dialog) : dialog.exec(); }

// Always starts a new load, even when the arguments equal the previous ones. The database is kept
// as a plain pointer, so it must outlive the page's use of it.
void TrendPage::refresh(database::PokerDatabase& db, const QString& hero, const TrendScope& scope) {
  db_ = &db;
  hero_ = hero;
  scope_ = scope;
  _refresh_trend();
}

void TrendPage::_refresh_trend() {
  // Customise can be confirmed before the first refresh; the new selection is then kept and the
  // load waits for a scope.
  if (!scope_) return;
  ++loads_;
  const database::Scope scope = database::Scope::of(hero_.toStdString())
                                    .during(scope_->d_from, scope_->d_to)
                                    .at_stake(scope_->stake)
                                    .on_site(scope_->site)
                                    .of_type(scope_->session_type);
  database::PokerDatabase* db = db_;
  // The query captures copies of the pointer, scope, ids and interval rather than the page, so
  // later changes to the members cannot reach a running load.
  run_async([db, scope, ids = stat_ids_,
             days = interval_days_] { return database::pct_trend_query(*db, scope, ids, days); },
            [this](database::TrendSeries trend) { render_trend(std::move(trend)); }, {},
            QStringLiteral("trend"));
}

void TrendPage::render_trend(database::TrendSeries trend) {
  ++renders_;
  // Only the span from the first to the last bucket with hands; empty buckets inside it stay.
  const auto& counts = trend.hand_counts;
  // Counts of 0, 0, 5, 0, 3, 0 give lo = 2 and hi = 6 - 1 = 5, which keeps 5, 0, 3. When no bucket
  // has hands, both stay 0 and every list is emptied.
  const auto first = std::find_if(counts.begin(), counts.end(), [](long long n) { return n > 0; });
  std::size_t lo = 0;
  std::size_t hi = 0;  // one past the last kept
  if (first != counts.end()) {
    lo = static_cast<std::size_t>(first - counts.begin());
    hi = counts.size() - static_cast<std::size_t>(std::find_if(counts.rbegin(), counts.rend(),
                                                               [](long long n) { return n > 0; }) -
                                                  counts.rbegin());
  }
  // Cuts a list down to the kept span. The bounds are clamped to each list's own size, so a series
  // shorter than the counts is not read past its end. lo and hi must be computed before this runs,
  // as counts refers to one of the lists being cut.
  const auto keep = [lo, hi](auto& list) {
    const std::size_t end = std::min(hi, list.size());
    const std::size_t begin = std::min(lo, end);
    list = {list.begin() + static_cast<std::ptrdiff_t>(begin),
            list.begin() + static_cast<std::ptrdiff_t>(end)};
  };
  keep(trend.starts);
  keep(trend.hand_counts);
  for (auto& [id, series] : trend.values) keep(series);
  // Kept for the hover read-out: entry i is the start of the bucket drawn at x = i + 1.
  _trend_bucket_starts = trend.starts;

  const auto n = static_cast<long long>(trend.starts.size());
  long long hands = 0;
  for (long long count : trend.hand_counts) hands += count;
  trend_info_lbl->setText(trend_interval_label(interval_days_) +
                          QStringLiteral(" check-ins  ·  %1 points  ·  %2 hands")
                              .arg(qs(base::grouped_int(n)), qs(base::grouped_int(hands))));

  const bool empty = n == 0 || stat_ids_.empty();
  // The same statistics as the lines on the plot: their graphs and legend boxes take the new
  // values in place (all shown again, as a fresh drawing shows them), so a reload replots once
  // and lays out nothing.
  const bool same_lines = !empty && drawn_ids_ && *drawn_ids_ == stat_ids_;
  // The comparison includes order, so the same statistics rearranged are rebuilt too; colours
  // follow the place in the selection. After an empty drawing drawn_ids_ is unset, which forces a
  // rebuild the next time.
  if (!same_lines) _clear_lines();
  // A read-out left open would still show values from the previous series.
  trend_crosshair->hide();

  trend_plot->setVisible(!empty);
  trend_legend_w->setVisible(!empty);
  trend_empty->setVisible(empty);
  if (!empty && n < 3) {
    trend_hint_lbl->setText(
        QStringLiteral("Only %1 check-in%2 in this period — a longer period, or a shorter "
                       "check-in interval under Customise, shows a real trend.")
            .arg(qs(base::grouped_int(n)), n == 1 ? QString() : QStringLiteral("s")));
    trend_hint_lbl->show();
  } else {
    trend_hint_lbl->hide();
  }
  if (empty) {
    // With neither statistics nor hands, the missing selection is reported first, since another
    // period would not help.
    if (stat_ids_.empty()) {
      trend_empty->set_content(
          QStringLiteral("No stats picked for the trend"),
          QStringLiteral("Choose up to a few stats to follow over time, and how often to check "
                         "in on them."),
          {{QStringLiteral("Customise"), kit::guarded([this] { _on_trend_customise_clicked(); })}});
    } else {
      trend_empty->set_content(
          QStringLiteral("No hands in this period"),
          QStringLiteral("Trend plots your stats at every check-in across the selected period. "
                         "Pick a period with some hands in it."),
          {{QStringLiteral("Change period"), [this] { kit::open_period_picker(this); }}});
    }
    // A plain ticker replaces the text one so that no dates of the earlier series stay on the
    // axis.
    trend_plot->xAxis->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
    trend_plot->replot(QCustomPlot::rpQueuedReplot);
    return;
  }

  QVector<double> xs(static_cast<qsizetype>(n));
  for (qsizetype i = 0; i < xs.size(); ++i) xs[i] = static_cast<double>(i + 1);
  if (!same_lines) _build_lines();

  std::size_t line_index = 0;
  for (const std::string& id : stat_ids_) {
    // This skip must match the one in _build_lines, or line_index would point at another
    // statistic's line. For a known, an unknown and a known id, the indices used are 0 and 1.
    if (analysis::STAT_REGISTRY_BY_ID.find(id) == nullptr) continue;  // drew no line
    const auto found = trend.values.find(id);
    // Starting from all NaN gives every line n points, even if its series is absent or too short;
    // the gaps stay undrawn.
    QVector<double> ys(xs.size(), std::numeric_limits<double>::quiet_NaN());
    if (found != trend.values.end()) {
      for (qsizetype k = 0; k < ys.size() && k < static_cast<qsizetype>(found->second.size());
           ++k) {
        if (const std::optional<double>& v = found->second[static_cast<std::size_t>(k)]) ys[k] = *v;
      }
    }
    QCPGraph* line = _trend_curve_specs[line_index].curve;
    // The last argument promises that the keys are already sorted, which holds because xs rises by
    // one each step.
    line->setData(xs, ys, true);  // a missing value breaks the line
    line->setVisible(true);
    QCheckBox* box = legend_boxes_[line_index];
    // Without the blocker, re-ticking a hidden line's box would run its toggled handler, refitting
    // and replotting in the middle of the update.
    const QSignalBlocker quiet(box);
    box->setChecked(true);
    ++line_index;
  }

  // Half a step is left free at both ends, so five buckets span 0.5 to 5.5 and a single one sits
  // in the middle.
  trend_plot->xAxis->setRange(0.5, static_cast<double>(n) + 0.5);
  // The fit reads the data and visibility set in the loop above, and the lines are prepared for
  // the ranges set here, so this order matters.
  fit_values(*trend_plot, band_);
  prepare_lines(_trend_curve_specs);
  auto ticker = QSharedPointer<QCPAxisTickerText>(new QCPAxisTickerText);
  // Below twelve buckets the division gives 0, and the loop would never advance without the
  // minimum of 1. Sixty buckets give a step of 5 and labels at 1, 6, 11 and so on up to 56.
  const long long step = std::max(1LL, n / 12);
  for (long long x = 1; x <= n; x += step)
    ticker->addTick(static_cast<double>(x), qs(trend.starts[static_cast<std::size_t>(x - 1)]));
  trend_plot->xAxis->setTicker(ticker);
  // Painted with the page's other widgets on the next turn of the event loop.
  trend_plot->replot(QCustomPlot::rpQueuedReplot);
}

// Ends with an empty legend row holding just its stretch and no pointer left to a deleted graph or
// item. It also runs before the first build, as drawn_ids_ is unset then.
void TrendPage::_clear_lines() {
  trend_plot->clearGraphs();
  trend_plot->clearItems();
  // clearItems deletes every item on the plot, the band included, so the pointer is dropped at
  // once and the crosshair is attached again afterwards.
  band_ = nullptr;
  trend_crosshair->reattach();
  _trend_curve_specs.clear();
  legend_boxes_.clear();
  drawn_ids_.reset();
  // takeAt hands over the layout item but not its widget, so each needs its own cleanup. The box
  // is hidden now and deleted from the event loop; the stretch has no widget.
  while (QLayoutItem* item = trend_legend_row->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
  trend_legend_row->addStretch(1);
}

void TrendPage::_build_lines() {
  if (stat_ids_.size() == 1) {
    const analysis::StatEntry* entry = analysis::STAT_REGISTRY_BY_ID.find(stat_ids_.front());
    // A band needs both bounds and is drawn for a lone statistic only.
    if (entry != nullptr && entry->lo && entry->hi) {
      band_ = new QCPItemRect(trend_plot);
      band_->setLayer(QStringLiteral("grid"));  // beneath the lines
      band_->setSelectable(false);
      for (QCPItemPosition* corner : {band_->topLeft, band_->bottomRight}) {
        corner->setAxes(trend_plot->xAxis, trend_plot->yAxis2);
        // Horizontally the corners are fractions of the plot area, so 0 and 1 cover its full width
        // whatever the x range; vertically they stay values on the right-hand axis.
        corner->setTypeX(QCPItemPosition::ptAxisRectRatio);
      }
      band_->topLeft->setCoords(0, *entry->hi);
      band_->bottomRight->setCoords(1, *entry->lo);
      band_->setPen(Qt::NoPen);
      const auto& [r, g, b, a] = TREND_BAND_RGBA;
      band_->setBrush(QColor(r, g, b, a));
    }
  }

  // The boxes go before the row's closing stretch.
  for (std::size_t i = 0; i < stat_ids_.size(); ++i) {
    const analysis::StatEntry* entry = analysis::STAT_REGISTRY_BY_ID.find(stat_ids_[i]);
    if (entry == nullptr) continue;  // its colour stays used up
    // The colour follows the place in the whole selection and wraps around, so the seventh
    // statistic shares the first one's colour.
    const QString color = QLatin1String(TREND_LINE_COLORS[i % TREND_LINE_COLORS.size()]);
    // A graph registers itself with the plot of its axes, which then owns it; clearGraphs deletes
    // it later.
    QCPGraph* line = new TrendLine(trend_plot->xAxis, trend_plot->yAxis2);
    line->setPen(QPen(QColor(color), 2.5));
    // Circles filled by the brush alone: a disc would be filled in the pen's colour.
    QCPScatterStyle dots(QCPScatterStyle::ssCircle, 6);
    dots.setPen(QPen(Qt::NoPen));
    dots.setBrush(QColor(color));
    line->setScatterStyle(dots);
    const QString label = qs(entry->label);
    QCheckBox* box = legend_box(label, color, trend_legend_w);
    // Connected after legend_box has ticked the box, so the initial tick triggers nothing. The
    // captured line stays valid because _clear_lines retires box and line together.
    connect(box, &QCheckBox::toggled, this, [this, line](bool on) {
      line->setVisible(on);
      // A hidden line no longer counts in the fit, so the axis closes in on what is still shown.
      fit_values(*trend_plot, band_);
      prepare_lines(_trend_curve_specs);
      trend_crosshair->hide();
      trend_plot->replot(QCustomPlot::rpQueuedReplot);
    });
    // The row's last item is the stretch added by _clear_lines; inserting just before it keeps the
    // boxes in line order at the left.
    trend_legend_row->insertWidget(trend_legend_row->count() - 1, box);
    legend_boxes_.push_back(box);
    _trend_curve_specs.push_back({label, line, color});
  }
  drawn_ids_ = stat_ids_;
}

QString TrendPage::trend_x_label(double x) const {
  // NaN and infinity have no integer to round to, so they are turned away before the rounding.
  if (_trend_bucket_starts.empty() || !std::isfinite(x)) return {};
  const auto last = static_cast<long long>(_trend_bucket_starts.size()) - 1;
  // Position 2.4 rounds to 2 and reads entry 1; positions outside the drawn range take the nearest
  // end.
  const long long i = std::clamp(base::round_to_int(x) - 1, 0LL, last);
  return qs(_trend_bucket_starts[static_cast<std::size_t>(i)]);
}

std::vector<QCheckBox*> TrendPage::legend_boxes() const { return legend_boxes_; }

void TrendPage::_on_trend_customise_clicked() {
  StatPickerDialog dialog(trend_options_picker(), stat_ids_, interval_days_, this);
  // On any other result, neither the members nor the stored settings change.
  if (run(dialog) != QDialog::Accepted) return;
  stat_ids_ = dialog.selected_ids();
  interval_days_ = dialog.selected_interval_days();
  config::set_trend_stat_ids(stat_ids_);
  config::set_trend_interval_days(interval_days_);
  // Sent once the members and settings hold the new choice, so a directly connected listener reads
  // current values, but before the new load is started.
  Q_EMIT selectionChanged();
  _refresh_trend();
}

void TrendPage::_on_backtest_deviations_clicked() {
  // The backtest needs a closed period; before the first refresh, or with either day missing, the
  // click does nothing.
  if (!scope_ || !scope_->d_from || !scope_->d_to) return;
  DeviationBacktestDialog dialog(*db_, hero_, *scope_->d_from, *scope_->d_to, stat_ids_,
                                 interval_days_, qs_of(scope_->stake), qs_of(scope_->site), this);
  run(dialog);
}

}  // namespace quillrake::ui::stats
