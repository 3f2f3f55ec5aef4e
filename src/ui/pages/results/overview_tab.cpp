/*
 * Builds the results page: for cash games a line graph with a stats box above a grid of stat
 * cards, for tournaments a separate view in the same place. A refresh stores the scope, hands a
 * query to the background runner and draws its result in render_cash or render_tournament. The
 * cash lines are kept in series_ in both money and big blinds, so switching units redraws from
 * memory without a new query. The graph entries in curves_ point into series_, which is why a
 * change to series_ has to be followed by _apply_unit before the lines are read again.
 */
#include "ui/pages/results/overview_tab.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "base/number_text.h"
#include "config/settings.h"
#include "core/analysis/overview_cards.h"
#include "database/drilldown_queries.h"
#include "database/overview_queries.h"
#include "database/poker_database.h"
#include "database/query_lock.h"
#include "ui/kit/cards.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/guarded.h"
#include "ui/kit/motion.h"
#include "ui/kit/plot.h"
#include "ui/kit/theme.h"
#include "ui/pages/results/results_look.h"
#include "ui/pages/results/tournament_view.h"
#include "ui/web/hand_list_web.h"

namespace quillrake::ui::pages::results {

namespace analysis = core::analysis;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
// A view need not end in a zero byte, so its size is passed along with its data.
QString q(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

const QString DASH = QStringLiteral("\u2014");
const QString BB = QString::fromLatin1(kit::UnitSwitch::BIG_BLINDS);

// The five lines' pens and the Total line's fill.
struct CurveLook {
  const char* color;
  double width;
  bool dashed;
};
// Index i means the same line here and in CURVE_NAMES, curves_, dots_, pills_ and the list in
// set_curve_data: total, showdown, non-showdown, EV, total plus rakeback. Reordering one means
// reordering them all, together with TOTAL and EV below.
constexpr std::array<CurveLook, 5> LOOKS = {{{kit::GREEN, 2.5, false},
                                             {kit::ACCENT2, 1.5, false},
                                             {kit::RED, 1.5, false},
                                             {kit::YELLOW, 1.5, true},
                                             {kit::PINK, 1.5, true}}};
constexpr int TOTAL = 0;
constexpr int EV = 3;

// The layer of the end dots, over the lines.
const QString DOTS_LAYER = QStringLiteral("dots");

// A key that is absent and a key stored without a value both come back as nullopt, so callers have
// one "no value" case to handle.
std::optional<double> value_of(const std::map<std::string, std::optional<double>>& values,
                               const std::string& key) {
  const auto it = values.find(key);
  return it == values.end() ? std::nullopt : it->second;
}

// The running line plus rakeback: total + rake x pct / 100 at every hand.
std::vector<double> with_rakeback(const std::vector<double>& total, const std::vector<double>& rake,
                                  double pct) {
  // The rake line must be at least as long as the total line, since it is read at the same index.
  // With a total of 10, rake of 4 and a pct of 30, the point becomes 10 + 4 x 30 / 100 = 11.2.
  std::vector<double> out(total.size());
  for (std::size_t i = 0; i < total.size(); ++i) out[i] = total[i] + rake[i] * pct / 100.0;
  return out;
}

// "BB/100: +3.21" in GREEN or RED, "BB/100: —" in DIM without a value.
void set_rate_row(kit::DraggableStatsBox* box, const QString& key, const QString& title,
                  std::optional<double> value) {
  if (!value) return box->set_row(key, title + DASH, kit::DIM);
  // Zero counts as a win here and is drawn in GREEN.
  box->set_row(key, title + q(base::signed_fixed(*value, 2)), *value >= 0 ? kit::GREEN : kit::RED);
}

}  // namespace

// Works only on its arguments and touches no widget, so refresh can run it as the background half
// of a cash load; render_cash then takes the result apart.
OverviewLoad load_overview(database::PokerDatabase& db, const database::Scope& scope,
                           const std::string& currency) {
  database::HeroOverviewResult result = database::hero_overview_query(db, scope);
  OverviewLoad load;
  load.values = std::move(result.values);
  database::HeroOverviewGraph& g = result.graph;
  load.money = {std::move(g.total), std::move(g.showdown), std::move(g.non_showdown),
                std::move(g.ev), std::move(g.rake)};
  load.bb = {std::move(g.total_bb), std::move(g.showdown_bb), std::move(g.non_showdown_bb),
             std::move(g.ev_bb), std::move(g.rake_bb)};
  // Only the five money lines are converted to the reporting currency. The big-blind lines and the
  // card values are passed on as the query gave them.
  const base::ReportingCurrency money(currency);
  for (std::vector<double>* line : {&load.money.total, &load.money.showdown,
                                    &load.money.non_showdown, &load.money.ev, &load.money.rake})
    money.convert(*line);
  return load;
}

OverviewTab::OverviewTab(QWidget* parent) : QWidget(parent) {
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(20, 20, 20, 20);
  page->setSpacing(16);

  cash_view_ = new QWidget;
  auto* cash = new QVBoxLayout(cash_view_);
  cash->setContentsMargins(0, 0, 0, 0);
  splitter_ = new QSplitter(Qt::Vertical);
  splitter_->setObjectName(QStringLiteral("overviewSplitter"));
  splitter_->setHandleWidth(6);
  // Neither pane can be dragged down to nothing, so the graph and the cards both stay reachable.
  splitter_->setChildrenCollapsible(false);
  splitter_->setStyleSheet(
      QStringLiteral("QSplitter#overviewSplitter::handle { background: transparent; }"
                     "QSplitter#overviewSplitter::handle:hover { background: %1; }")
          .arg(QLatin1String(kit::BORDER)));
  splitter_->addWidget(build_graph_pane());
  splitter_->addWidget(build_card_pane());
  // Extra height goes to the graph, while the card pane keeps its size when the window grows.
  splitter_->setStretchFactor(0, 1);
  splitter_->setStretchFactor(1, 0);
  splitter_->setSizes({620, 300});
  // Qt emits splitterMoved for a dragged handle and not for setSizes, so _fit_split can set the
  // sizes itself without being mistaken for the user. Once this flag is set, the automatic split
  // stays off.
  connect(splitter_, &QSplitter::splitterMoved, this, [this] { user_split_ = true; });
  cash->addWidget(splitter_);
  page->addWidget(cash_view_, 1);

  tournament_view_ = new TournamentView;
  // Both views sit in the page layout and refresh shows exactly one of them; the cash view is the
  // one up until then.
  tournament_view_->hide();
  page->addWidget(tournament_view_, 1);
}

OverviewTab::~OverviewTab() = default;

QWidget* OverviewTab::build_graph_pane() {
  graph_pane_ = new QWidget;
  graph_layout_ = new QVBoxLayout(graph_pane_);
  graph_layout_->setContentsMargins(0, 0, 0, 0);
  graph_layout_->setSpacing(16);

  // Created ahead of the header because the screenshot button takes the plot as its target; it
  // joins the layout further down.
  plot_ = new QCustomPlot;
  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  header->addWidget(kit::lbl(QStringLiteral("Personal Results"), 15, kit::TEXT, true));
  header->addWidget(new kit::ScreenshotButton(plot_));
  header->addStretch(1);
  monthly_button_ = new QPushButton(QStringLiteral("Monthly Report..."));
  monthly_button_->setCursor(Qt::PointingHandCursor);
  monthly_button_->setToolTip(QStringLiteral("A generated summary for one calendar month"));
  connect(monthly_button_, &QPushButton::clicked, this,
          kit::guarded([this] { _on_monthly_report_clicked(); }));
  header->addWidget(monthly_button_);
  graph_layout_->addLayout(header);

  empty_ = new kit::EmptyState(
      QStringLiteral("overview"), QStringLiteral("No hands match these filters"), QString(),
      {{QStringLiteral("Change period"), [this] { kit::open_period_picker(this); }}});
  empty_->hide();
  graph_layout_->addWidget(empty_);

  style_results_plot(*plot_, QStringLiteral("Profit"), QStringLiteral("Hands"));
  plot_->xAxis->setRange(0, 1);
  // The layer has to exist before the dots are assigned to it by name below.
  plot_->addLayer(DOTS_LAYER, plot_->layer(QStringLiteral("main")), QCustomPlot::limAbove);
  for (int i = 0; i < 5; ++i) {
    const CurveLook& look = LOOKS[static_cast<std::size_t>(i)];
    const QColor color(QLatin1String(look.color));
    // The lines are plotted against the right-hand axis, so the dots and the axis label must use
    // yAxis2 as well.
    QCPGraph* curve = plot_->addGraph(plot_->xAxis, plot_->yAxis2);
    curve->setPen(QPen(color, look.width, look.dashed ? Qt::DashLine : Qt::SolidLine));
    if (i == TOTAL) curve->setBrush(QColor(63, 185, 80, 26));
    curves_.push_back({CURVE_NAMES[i], curve, QString::fromLatin1(look.color)});
  }
  for (int i = 0; i < 5; ++i) {
    auto* dot = new QCPItemTracer(plot_);
    dot->setLayer(DOTS_LAYER);
    dot->setSelectable(false);
    dot->setStyle(QCPItemTracer::tsCircle);
    dot->setSize(8);
    dot->setPen(QPen(QColor(QLatin1String(kit::BG2)), 1.5));
    dot->setBrush(QColor(QLatin1String(LOOKS[static_cast<std::size_t>(i)].color)));
    // A tracer starts out on the plot's default axes. Without this its height would be read on the
    // left axis, and the dot would leave the end of its line.
    dot->position->setAxes(plot_->xAxis, plot_->yAxis2);
    dot->setClipToAxisRect(false);  // a dot on the last hand sits on the edge, whole
    dot->setVisible(false);
    dots_[static_cast<std::size_t>(i)] = dot;
  }
  graph_layout_->addWidget(plot_, 1);

  auto* legend = new QWidget;
  // The fixed vertical policy, with the height pinned below once the row is filled, keeps the
  // legend from taking height meant for the plot.
  legend->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(legend);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  for (int i = 0; i < 5; ++i) {
    QCheckBox* pill = kit::legend_pill(CURVE_NAMES[i], curves_[static_cast<std::size_t>(i)].color);
    // The index is captured by value, so each pill keeps its own line number after the loop ends.
    connect(pill, &QCheckBox::toggled, this,
            kit::guarded([this, i](bool on) { on_pill_toggled(i, on); }));
    pills_[static_cast<std::size_t>(i)] = pill;
    row->addWidget(pill);
  }
  row->addSpacing(8);
  // The pound sign only holds the place until refresh passes the chosen currency to the switch.
  unit_switch_ = new kit::UnitSwitch(QStringLiteral("\u00a3"));
  connect(unit_switch_, &kit::UnitSwitch::changed, this,
          kit::guarded([this](const QString& unit) { _set_unit(unit); }));
  row->addWidget(unit_switch_);
  row->addStretch(1);
  legend->setFixedHeight(legend->sizeHint().height());
  graph_layout_->addWidget(legend);

  // Takes no room while the plot is shown. render_cash makes it expand when the plot is hidden,
  // and graph_layout_ owns it.
  spacer_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
  graph_layout_->addItem(spacer_);

  // The rows are created once with dashes; later calls use the same BOX_ROWS keys to replace their
  // text and colour.
  stats_box_ = new kit::DraggableStatsBox(plot_);
  stats_box_->set_row(BOX_ROWS[0], QStringLiteral("Hands: ") + DASH, kit::TEXT);
  stats_box_->set_row(BOX_ROWS[1], QStringLiteral("Won: ") + DASH, kit::GREEN);
  stats_box_->set_row(BOX_ROWS[2], QStringLiteral("EV: ") + DASH, kit::YELLOW);
  stats_box_->set_row(BOX_ROWS[3], QStringLiteral("BB/100: ") + DASH, kit::GREEN);
  stats_box_->set_row(BOX_ROWS[4], QStringLiteral("EV BB/100: ") + DASH, kit::YELLOW);
  crosshair_ = new kit::HoverCrosshair(
      plot_, curves_, [this](double v) { return format_value(v); }, {}, this);

  // A child of the plot that is in no layout, so _position_hand_end_label has to place it by hand
  // after the plot changes.
  hand_end_ = new QLabel(plot_);
  hand_end_->setTextFormat(Qt::PlainText);
  hand_end_->setStyleSheet(
      QStringLiteral("color: %1; font-size: 10px; background: %2; padding: 0px 2px;")
          .arg(QLatin1String(kit::DIM), QLatin1String(kit::BG2)));
  hand_end_->hide();
  // Installed after the stats box and the label exist, because eventFilter uses both on a resize
  // of the plot.
  plot_->installEventFilter(this);
  // The axes' sizes are known once the plot has laid itself out.
  connect(plot_, &QCustomPlot::afterReplot, this, [this] {
    // Moving the label does not replot, so this handler cannot trigger itself.
    if (hand_end_total_) _position_hand_end_label(hand_end_total_);
  });
  return graph_pane_;
}

QWidget* OverviewTab::build_card_pane() {
  card_pane_ = new QScrollArea;
  card_pane_->setFrameShape(QFrame::NoFrame);
  card_pane_->setWidgetResizable(true);
  card_pane_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("overviewCards"));
  content->setStyleSheet(QStringLiteral("QWidget#overviewCards { background: transparent; }"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 10, 0, 0);
  column->setSpacing(16);
  column->addWidget(kit::lbl(QStringLiteral("STATS"), 11, kit::TEXT, false, true));
  auto* grid = new QGridLayout;
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(10);
  for (std::size_t i = 0; i < analysis::OVERVIEW_STATS.size(); ++i) {
    const analysis::OverviewStat& stat = analysis::OVERVIEW_STATS[i];
    // The click handler keeps its own copy of this string, and the same key finds the card again
    // in cards_.
    const std::string key(stat.key);
    QFrame* frame = nullptr;
    QString sheet = QStringLiteral(
                        "QFrame#overviewCard { background: %1; border: 1px solid %2;"
                        " border-radius: 8px; }")
                        .arg(QLatin1String(kit::BG2), QLatin1String(kit::BORDER));
    // Only stats with a hand list behind them get the clickable frame, the hand cursor and the
    // hover style; the rest are plain frames.
    if (database::is_drilldown_stat(stat.key)) {
      auto* clickable = new kit::ClickableFrame;
      clickable->setAttribute(Qt::WA_Hover);
      clickable->setCursor(Qt::PointingHandCursor);
      clickable->setToolTip(QStringLiteral("Click to see the hands behind this stat"));
      sheet += QStringLiteral(
          "QFrame#overviewCard:hover { border: 1px solid #484f58;"
          " background: #1c2129; }");
      const QString label = q(stat.label);
      connect(clickable, &kit::ClickableFrame::clicked, this,
              kit::guarded([this, key, label] { _on_stat_clicked(key, label); }));
      frame = clickable;
    } else {
      frame = new QFrame;
    }
    // The style sheet selects by this object name, so the border and background apply to the frame
    // and not to the labels inside it. The name must match the one in the sheet.
    frame->setObjectName(QStringLiteral("overviewCard"));
    frame->setStyleSheet(sheet);
    auto* lines = new QVBoxLayout(frame);
    lines->setContentsMargins(10, 8, 10, 8);
    lines->setSpacing(2);
    lines->addWidget(kit::lbl(q(analysis::overview_card_title(stat)), 10, kit::TEXT, false, true));
    QLabel* value = kit::lbl(DASH, 16, kit::TEXT, true);
    value->setStyleSheet(value_style(kit::TEXT));
    lines->addWidget(value);
    const std::string band = analysis::overview_band_text(stat);
    // A stat without a band still gets a line with a non-breaking space, which keeps its card as
    // tall as its neighbours.
    lines->addWidget(
        kit::lbl(band.empty() ? QStringLiteral("\u00a0") : q(band), 10, QStringLiteral("#6e7681")));
    const analysis::OverviewCell cell = analysis::overview_card_cell(static_cast<int>(i));
    grid->addWidget(frame, cell.row, cell.column);
    // render_cash looks cards up with at(), which throws for an unknown key, so an entry is needed
    // here for each stat in OVERVIEW_STATS.
    cards_[key] = {frame, value};
  }
  column->addLayout(grid);
  column->addStretch(1);
  card_pane_->setWidget(content);
  return card_pane_;
}

void OverviewTab::refresh(database::PokerDatabase& db, const QString& hero,
                          const base::Date& d_from, const base::Date& d_to, const QString& currency,
                          const std::optional<QString>& stake, const std::optional<QString>& site,
                          const QString& game_type) {
  money_ = base::ReportingCurrency(currency.toStdString());
  unit_switch_->set_currency(currency);
  ResultsScope next{&db, hero, d_from, d_to, currency, stake, site, game_type};
  // The comparison needs the old scope, so it comes before scope_ is replaced. The flag is only
  // ever raised here and cleared by render_cash, so a change of view made while tournaments are
  // shown still animates the next cash drawing.
  if (!has_view_ || !next.same_view(scope_)) animate_cards_ = true;
  has_view_ = true;
  scope_ = std::move(next);

  const bool tournament = game_type == QStringLiteral("tournament");
  cash_view_->setVisible(!tournament);
  tournament_view_->setVisible(tournament);
  // The job captures this pointer plus copies of the scope and symbol, so later changes to scope_
  // do not reach a running query. The database itself is not copied and must outlive the job.
  database::PokerDatabase* database = &db;
  if (tournament) {
    run_async(
        [database, scope = scope_.rows_at_every_stake()] {
          return database::tournament_list_query(*database, scope);
        },
        [this](const std::vector<database::TournamentRow>& rows) { render_tournament(rows); });
    return;
  }
  run_async([database, scope = scope_.rows(),
             symbol = money_.symbol()] { return load_overview(*database, scope, symbol); },
            [this](OverviewLoad load) { render_cash(std::move(load)); });
}

bool OverviewTab::database_has_hands() const {
  if (scope_.db == nullptr) return false;
  // Held for the count, since background loads may be using the same database.
  const std::lock_guard<std::recursive_mutex> lock(database::query_lock());
  return scope_.db->hand_count() > 0;
}

void OverviewTab::render_cash(OverviewLoad load) {
  ++cash_renders_;
  const std::optional<double> pct = config::get_rakeback_pct();
  auto& values = load.values;
  // Rakeback is worked out at drawing time from the current setting, and both results go into the
  // map before the card loop so that their cards find them like any queried value.
  const std::optional<double> rakeback = analysis::compute_rakeback(value_of(values, "rake"), pct);
  values["rakeback"] = rakeback;
  values["profit_rakeback"] =
      analysis::compute_profit_rakeback(value_of(values, "profit"), rakeback);

  for (const analysis::OverviewStat& stat : analysis::OVERVIEW_STATS) {
    const std::string key(stat.key);
    const std::optional<double> v = value_of(values, key);
    QLabel* label = cards_.at(key).value;
    label->setText(q(analysis::overview_value_text(stat, v, money_.symbol())));
    label->setStyleSheet(value_style(kit::tone_color(analysis::overview_value_tone(stat, v))));
    // Cards that are not on screen get their final text at once, without the count-up.
    if (animate_cards_ && cards_.at(key).frame->isVisible()) kit::count_up(label);
  }
  animate_cards_ = false;

  const double hands = value_of(values, "hands").value_or(0.0);
  // The database is asked only when the result has no hands. If it holds hands, the filter
  // excluded them and the message is shown; if it is empty too, the bare plot stays up.
  const bool filtered_empty = hands == 0 && database_has_hands();
  if (filtered_empty) {
    empty_->setText(QStringLiteral(
        "No hands match the current Period / Stakes / Site filter \u2014 try widening it."));
    empty_->show();
    plot_->hide();
    // With the plot hidden, the spacer takes up its share of the height, so the message and the
    // legend are not spread over the pane.
    spacer_->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
  } else {
    empty_->hide();
    plot_->show();
    spacer_->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
  }
  // A layout does not notice changeSize on a spacer it already holds, so it has to be told to
  // measure again.
  graph_layout_->invalidate();

  stats_box_->set_row(BOX_ROWS[0], QStringLiteral("Hands: ") + q(base::grouped(hands, 0)),
                      kit::TEXT);
  // The two rates do not depend on the unit switch, so they are set here; the Won and EV rows do,
  // and are left to _apply_unit.
  set_rate_row(stats_box_, BOX_ROWS[3], QStringLiteral("BB/100: "), value_of(values, "bb100"));
  set_rate_row(stats_box_, BOX_ROWS[4], QStringLiteral("EV BB/100: "),
               value_of(values, "ev_bb100"));

  const auto n = static_cast<long long>(load.money.total.size());
  if (n > 0) {
    Series s;
    s.n = n;
    const auto lines_of = [&](OverviewLoad::Lines& from) {
      Lines out;
      // This must run before the moves below, because it reads the total line that they empty.
      // Without a rakeback percentage pr stays empty and the fifth line is not drawn.
      if (pct) out.pr = with_rakeback(from.total, from.rake, *pct);
      out.total = std::move(from.total);
      out.sd = std::move(from.showdown);
      out.nonsd = std::move(from.non_showdown);
      out.ev = std::move(from.ev);
      return out;
    };
    s.money = lines_of(load.money);
    s.bb = lines_of(load.bb);
    // This frees the vectors that curves_ still points to from the last drawing. Nothing may read
    // those pointers until _apply_unit, at the end, has set new ones; the reset in the other
    // branch follows the same rule.
    series_ = std::move(s);
    // Hands are numbered from 1, so the axis runs from the first hand to the n-th.
    plot_->xAxis->setRange(1, static_cast<double>(n));
    set_count_ticks(*plot_, n);
    _position_hand_end_label(n);
  } else {
    series_.reset();
    _position_hand_end_label(std::nullopt);
    plot_->xAxis->setRange(0, 1);
    set_count_ticks(*plot_, 0);
  }
  _apply_unit();
}

void OverviewTab::render_tournament(const std::vector<database::TournamentRow>& rows) {
  // As with cash, the database is asked only when there are no rows, to tell an empty filter from
  // an empty database.
  tournament_view_->render(rows, q(money_.symbol()), rows.empty() && database_has_hands());
}

// Shared by the crosshair and the stats box so that both follow the current unit: 12.5 reads
// "+12.50 BB" in big blinds, or a signed money amount otherwise.
QString OverviewTab::format_value(double value) const {
  if (unit_ == BB) return q(base::signed_fixed(value, 2)) + QStringLiteral(" BB");
  // The lines are in the reporting currency already.
  return q(base::money_text(money_.symbol(), value, {.with_plus = true}));
}

int OverviewTab::thinning_columns() const {
  // Two columns per device pixel of the widest the data area can be.
  const double pixels = std::max(1, plot_->width()) * plot_->devicePixelRatioF();
  // A 1920-pixel plot at ratio 1 gives 3840 columns, and an 800-pixel one at ratio 1.5 gives 2400.
  // A 1000-pixel plot would give 2000 and is raised to 2048.
  return std::max(2048, static_cast<int>(std::ceil(2 * pixels)));
}

// Points the curves at the lines of the current unit and gives the plot thinned copies of them.
// The full vectors stay reachable through values, so the end dots use the true last hand. It does
// not replot; the callers do.
void OverviewTab::set_curve_data() {
  thinned_columns_ = thinning_columns();
  const Lines* lines = series_ ? (unit_ == BB ? &series_->bb : &series_->money) : nullptr;
  const std::array<const std::vector<double>*, 5> lines_of = {
      lines ? &lines->total : nullptr, lines ? &lines->sd : nullptr,
      lines ? &lines->nonsd : nullptr, lines ? &lines->ev : nullptr,
      lines && !lines->pr.empty() ? &lines->pr : nullptr};
  for (std::size_t i = 0; i < lines_of.size(); ++i) {
    kit::GraphCurve& c = curves_[i];
    c.values = lines_of[i];
    if (lines_of[i] == nullptr) {
      c.curve->data()->clear();
    } else {
      // The true tells QCustomPlot that the points are already in ascending order, which spares it
      // a sort.
      c.curve->data()->set(kit::thin_line(*lines_of[i], 1.0, thinned_columns_), true);
    }
  }
}

// Redraws everything that depends on the unit, for a new load as well as a switch. Without a
// series it clears the lines and puts dashes in the box.
void OverviewTab::_apply_unit() {
  plot_->yAxis2->setLabel(unit_ == BB
                              ? QStringLiteral("Profit (BB)")
                              : QStringLiteral("Profit (") + scope_.currency + QLatin1Char(')'));
  if (series_) {
    const Lines& lines = unit_ == BB ? series_->bb : series_->money;
    stats_box_->set_preferred_corner(kit::suggest_stats_box_prefer_bottom(lines.total));
  }
  set_curve_data();
  // The fit is given nothing but the plot, so the new data has to be in the graphs first.
  if (series_) fit_value_range(*plot_);
  _update_end_dots();

  if (series_) {
    const Lines& lines = unit_ == BB ? series_->bb : series_->money;
    // A series is stored only when there is at least one hand, so there is a last value to read.
    // The EV line must likewise not be empty.
    const double won = lines.total.back();
    stats_box_->set_row(BOX_ROWS[1], QStringLiteral("Won: ") + format_value(won),
                        won >= 0 ? kit::GREEN : kit::RED);
    const double ev = lines.ev.back();
    stats_box_->set_row(BOX_ROWS[2], QStringLiteral("EV: ") + format_value(ev),
                        ev >= 0 ? kit::GREEN : kit::RED);
  } else {
    stats_box_->set_row(BOX_ROWS[1], QStringLiteral("Won: ") + DASH, kit::DIM);
    stats_box_->set_row(BOX_ROWS[2], QStringLiteral("EV: ") + DASH, kit::DIM);
  }
  plot_->replot();
}

void OverviewTab::_set_unit(const QString& unit) {
  if (unit == unit_) return;
  unit_ = unit;
  _apply_unit();
}

void OverviewTab::_update_end_dots() {
  for (std::size_t i = 0; i < dots_.size(); ++i) {
    const kit::GraphCurve& c = curves_[i];
    QCPItemTracer* dot = dots_[i];
    const bool shown = c.curve->visible() && c.values != nullptr && !c.values->empty();
    // The x of the last hand equals the number of hands: a line of 1500 values ends at 1500.
    if (shown) dot->position->setCoords(static_cast<double>(c.values->size()), c.values->back());
    dot->setVisible(shown);
  }
}

void OverviewTab::on_pill_toggled(int curve, bool on) {
  // Visibility lives on the graph and set_curve_data leaves it alone, so a line switched off stays
  // off through refreshes and unit changes.
  curves_[static_cast<std::size_t>(curve)].curve->setVisible(on);
  _update_end_dots();
  // The total line takes Won and BB/100 with it, and the EV line takes EV and EV BB/100. The other
  // three have no rows in the box.
  if (curve == TOTAL) {
    stats_box_->set_row_visible(BOX_ROWS[1], on);
    stats_box_->set_row_visible(BOX_ROWS[3], on);
  } else if (curve == EV) {
    stats_box_->set_row_visible(BOX_ROWS[2], on);
    stats_box_->set_row_visible(BOX_ROWS[4], on);
  }
  // Hidden so that a reading taken before the toggle does not stay on the plot.
  crosshair_->hide();
  plot_->replot();
}

void OverviewTab::_position_hand_end_label(std::optional<long long> total) {
  // Remembered so that a replot or a resize can place the label again without the series; nullopt
  // stops both from doing so.
  hand_end_total_ = total;
  if (!total) {
    hand_end_->hide();
    return;
  }
  hand_end_->setText(q(base::grouped_int(*total)));
  hand_end_->adjustSize();
  const QMargins axes = plot_->axisRect()->margins();
  // Right-aligned to the end of the axis with a gap of 4: a plot 1000 wide with a right margin of
  // 60 and a label 40 wide gives x = 896. On a very narrow plot it stops at 0.
  const int x = std::max(0, plot_->width() - axes.right() - hand_end_->width() - 4);
  const int y = plot_->height() - axes.bottom() + 2;
  hand_end_->move(x, y);
  hand_end_->show();
  hand_end_->raise();
}

bool OverviewTab::spacer_expanding() const {
  return spacer_->sizePolicy().verticalPolicy() == QSizePolicy::Expanding;
}

void OverviewTab::_fit_split() {
  if (user_split_) return;
  const QList<int> sizes = splitter_->sizes();
  if (sizes.size() != 2) return;
  const int total = sizes[0] + sizes[1];
  const int lower = card_pane_->widget()->sizeHint().height();
  // The cards get their full height only if more than 300 pixels remain for the graph. With 900 in
  // all and cards of 300 the split is 600 and 300; with 550 the sizes are left as they are.
  if (total > lower + 300) splitter_->setSizes({total - lower, lower});
}

void OverviewTab::_on_stat_clicked(const std::string& key, const QString& label) {
  if (scope_.db == nullptr) return;
  std::vector<models::HandListRow> rows;
  {
    // The lock covers the query alone and is released at the end of this block, before the window
    // is opened.
    const std::lock_guard<std::recursive_mutex> lock(database::query_lock());
    rows = database::hands_for_stat_query(*scope_.db, scope_.rows().of_type("cash"), key);
  }
  web::hand_list_web::open_hand_list_window(rows, *scope_.db, scope_.hero.toStdString(),
                                            label.toStdString(), money_.symbol());
}

void OverviewTab::_on_monthly_report_clicked() {
  // Before the first refresh there is no database to report on, and without a callback in monthly_
  // the click does nothing.
  if (scope_.db == nullptr || !monthly_) return;
  monthly_(this, *scope_.db, scope_.hero, scope_.currency, scope_.site);
}

bool OverviewTab::eventFilter(QObject* watched, QEvent* event) {
  if (watched == plot_ && event->type() == QEvent::Resize) {
    if (hand_end_total_) _position_hand_end_label(hand_end_total_);
    stats_box_->resize_and_place();
    // A wider plot than the lines were thinned for: thin them again for it.
    if (series_ && thinning_columns() > thinned_columns_) {
      // A plot that got narrower keeps its denser lines, so shrinking the window costs no new
      // thinning.
      set_curve_data();
      // Queued, so that several resizes in a row can share one redraw.
      plot_->replot(QCustomPlot::rpQueuedReplot);
    }
  }
  // The event is passed on, so the plot still handles its own resize.
  return QWidget::eventFilter(watched, event);
}

void OverviewTab::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _fit_split();
}

// The split is fitted here as well as on a resize, because the panes may have no real sizes until
// the page is first shown.
void OverviewTab::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  _fit_split();
}

}  // namespace quillrake::ui::pages::results
