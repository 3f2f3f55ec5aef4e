/*
 * Builds and drives the panel for one villain or a group of them: a header, a results graph over
 * three scrolling tabs, and a placeholder for when nobody is picked. show_villain() and
 * show_villain_group() store the request, read the database in a background job and draw the
 * result through callbacks; for a single villain, finished parts are also queued to the panel
 * early. set_graph() keeps the curves in money and in big blinds, so switching the unit only swaps
 * which set _apply_unit() plots. Scrolling a tab folds the graph into the results strip, and
 * returning to the top or clicking the strip unfolds it. Request number, scope, series and fold
 * state are members, while workers reach the panel through a mutex-guarded pointer that the
 * destructor clears.
 */
#include "ui/pages/villains/villain_detail.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGraphicsBlurEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <exception>
#include <thread>

#include "base/number_text.h"
#include "database/villain_queries.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/guarded.h"
#include "ui/kit/motion_switch.h"
#include "ui/kit/plot.h"
#include "ui/kit/theme.h"
#include "ui/pages/stats/trend_line.h"
#include "ui/pages/villains/results_strip.h"

namespace quillrake::ui::villains {

namespace {

// Used by the constructor and by show_placeholder(), so the panel reads the same before the first
// pick and after the selection is cleared.
const QString PICK_TITLE = QStringLiteral("Pick a villain");
const QString PICK_TEXT = QStringLiteral(
    "Click a name in the pool for their full profile: stats, exploit notes and similar players.");

// Tick labels of the profit axis through the number kit: grouped, with the fewest decimals
// (at most four) that write every tick exactly.
class GroupedTicker : public QCPAxisTicker {
 protected:
  QVector<QString> createLabelVector(const QVector<double>& ticks, const QLocale&, QChar,
                                     int) override {
    // One count of decimals serves the whole axis: ticks 0, 0.5 and 1 fail at 0 decimals because
    // of 0.5, pass at 1, and all three are then written with one decimal.
    int decimals = 0;
    while (decimals < 4 && std::any_of(ticks.begin(), ticks.end(), [&](double t) {
             const double scaled = t * std::pow(10.0, decimals);
             // Scaled ticks are rarely exact in binary, so a tiny miss counts as whole. The
             // tolerance grows with the value above 1 and stays at 1e-6 below it.
             return std::abs(scaled - std::round(scaled)) > 1e-6 * std::max(1.0, std::abs(scaled));
           }))
      ++decimals;
    QVector<QString> labels;
    labels.reserve(ticks.size());
    // Negative zero compares equal to 0.0, so this replaces it with plain zero and its label
    // cannot carry a minus sign.
    for (double t : ticks)
      labels.append(QString::fromStdString(base::grouped(t == 0.0 ? 0.0 : t, decimals)));
    return labels;
  }
};

// Tick labels of the hands axis, rounded to the nearest whole number because the axis works in
// doubles: a tick at 1499.6 is labelled as hand 1500.
class HandTicker : public QCPAxisTicker {
 protected:
  QVector<QString> createLabelVector(const QVector<double>& ticks, const QLocale&, QChar,
                                     int) override {
    QVector<QString> labels;
    labels.reserve(ticks.size());
    for (double t : ticks)
      labels.append(QString::fromStdString(base::grouped_int(std::llround(t))));
    return labels;
  }
};

// The places are background, border, text and hover text, in that order; the constructor fills
// them with one arg() call.
constexpr const char* HIDE_STYLE =
    "QPushButton { background: %1; border: 1px solid %2; border-radius: 5px; color: %3; "
    "font-size: 10px; padding: 0px; } "
    "QPushButton:hover { background: #30363d; color: %4; }";

// A tab page of the villain panel: a borderless, transparent scroll area that resizes its
// widget, and the vertical layout (no margins, 16 px apart) of that widget.
std::pair<QScrollArea*, QVBoxLayout*> _scroll_page() {
  // The area is returned without a parent, so the caller has to give it an owner, here by adding
  // it to the tab widget.
  auto* area = new QScrollArea;
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);
  area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
  area->viewport()->setAutoFillBackground(false);
  auto* inner = new QWidget;
  // The style rule selects by this object name, so the transparent background stays on the page
  // widget and does not spread to the cards inside it.
  inner->setObjectName(QStringLiteral("scrollPage"));
  inner->setStyleSheet(QStringLiteral("QWidget#scrollPage { background: transparent; }"));
  auto* layout = new QVBoxLayout(inner);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(16);
  // The layout is already on the widget at this point. QScrollArea needs that order, since a
  // layout added after setWidget() can leave the page invisible.
  area->setWidget(inner);
  return {area, layout};
}

}  // namespace

// An empty symbol falls back to the pound sign. `money_` is built from the member `currency`, not
// from the argument, so `currency` has to be declared before it: members initialise in declaration
// order.
VillainDetail::VillainDetail(const QString& hero_name, database::PokerDatabase& database,
                             const QString& currency_symbol, QWidget* parent)
    : QWidget(parent),
      hero(hero_name),
      db(&database),
      currency(currency_symbol.isEmpty() ? QStringLiteral("\u00a3") : currency_symbol),
      money_(currency.toStdString()) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(16, 16, 16, 16);
  outer->setSpacing(16);

  // The placeholder and the content share the outer layout, and one of them is hidden while the
  // other shows. The panel starts with the placeholder.
  placeholder_ = new kit::EmptyState(QStringLiteral("population"), PICK_TITLE, PICK_TEXT, {}, this);
  outer->addWidget(placeholder_);

  content_ = new QWidget(this);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);

  auto* header = new QHBoxLayout;
  // Seat names come from hand histories: plain text, whatever they hold.
  name_lbl_ = kit::lbl(QString(), 18, kit::TEXT, true);
  name_lbl_->setParent(content_);
  name_lbl_->setTextFormat(Qt::PlainText);
  header->addWidget(name_lbl_);
  hide_btn_ = new QPushButton(QStringLiteral("Hide"), content_);
  hide_btn_->setFixedSize(48, 24);
  hide_btn_->setCursor(Qt::PointingHandCursor);
  hide_btn_->setToolTip(QStringLiteral("Blur villain name"));
  hide_btn_->setStyleSheet(QString::fromLatin1(HIDE_STYLE)
                               .arg(QLatin1String(kit::BG3), QLatin1String(kit::BORDER),
                                    QLatin1String(kit::DIM), QLatin1String(kit::TEXT)));
  connect(hide_btn_, &QPushButton::clicked, this, kit::guarded([this] { toggle_blur(); }));
  header->addWidget(hide_btn_);
  type_lbl_ = kit::lbl(QString(), 13);
  type_lbl_->setParent(content_);
  header->addWidget(type_lbl_);
  header->addStretch(1);
  hands_lbl_ = kit::lbl(QString(), 13, kit::DIM, false, true);
  hands_lbl_->setParent(content_);
  hands_lbl_->setTextFormat(Qt::RichText);
  header->addWidget(hands_lbl_);
  column->addLayout(header);

  splitter_ = new QSplitter(Qt::Vertical, content_);
  splitter_->setObjectName(QStringLiteral("villainSplitter"));
  splitter_->setHandleWidth(16);
  splitter_->setChildrenCollapsible(false);
  splitter_->setStyleSheet(
      QStringLiteral("QSplitter#villainSplitter::handle { background: transparent; }"));

  // The card holds both the full graph and the strip. Folding swaps which of the two is visible
  // and resizes the card, so the splitter keeps the same two panes throughout.
  graph_card_ = new QFrame;
  graph_card_->setObjectName(QStringLiteral("card"));
  auto* card_layout = new QVBoxLayout(graph_card_);
  card_layout->setContentsMargins(12, 12, 12, 12);
  card_layout->addWidget(build_graph());
  strip_ = new ResultsStrip(graph_card_);
  strip_->hide();
  // The graph is unfolded before the page goes back to the top. By then `folded_` is false, so the
  // scroll signal for position 0 does not start a second unfold; left scrolled down, the page
  // could fold the graph again at the next movement.
  connect(strip_, &ResultsStrip::clicked, this, kit::guarded([this] {
            _unfold_graph(true);
            if (auto* area = qobject_cast<QScrollArea*>(below_tabs->currentWidget()))
              area->verticalScrollBar()->setValue(0);
          }));
  card_layout->addWidget(strip_);
  splitter_->addWidget(graph_card_);

  below_tabs = new QTabWidget;
  const char* names[] = {"Exploits", "Similar Players", "Stats"};
  QVBoxLayout* layouts[3] = {};
  // The index ties everything together: `names`, `layouts` and `pages_` share one order, and
  // STATS_TAB has to match the place of "Stats" in it. Reordering the tabs means changing the
  // layout indexes below as well.
  for (int i = 0; i < 3; ++i) {
    auto [area, layout] = _scroll_page();
    pages_[static_cast<std::size_t>(i)] = area;
    layouts[i] = layout;
    below_tabs->addTab(area, QString::fromLatin1(names[i]));
    QScrollBar* bar = area->verticalScrollBar();
    // Each bar passes itself along, so the fold decision measures the page that moved and not
    // whichever tab is current.
    connect(bar, &QScrollBar::valueChanged, this,
            kit::guarded([this, bar](int position) { on_tab_scrolled(bar, position); }));
  }
  // The Stats cards are made when their tab is first shown for a profile.
  connect(below_tabs, &QTabWidget::currentChanged, this, kit::guarded([this](int index) {
            if (index == STATS_TAB) build_pending_stats();
          }));
  similar_layout_ = layouts[1];
  stats_layout_ = layouts[2];

  // Exploits: the container the profile refills, then the one notes box of the panel.
  auto* container = new QWidget;
  container->setObjectName(QStringLiteral("exploitsContainer"));
  exploits_layout_ = new QVBoxLayout(container);
  exploits_layout_->setContentsMargins(0, 0, 0, 0);
  exploits_layout_->setSpacing(16);
  layouts[0]->addWidget(container);
  exploits_container_ = container;
  auto* notes = new QFrame;
  notes->setObjectName(QStringLiteral("card"));
  auto* notes_layout = new QVBoxLayout(notes);
  notes_layout->setContentsMargins(12, 12, 12, 12);
  notes_layout->setSpacing(6);
  notes_layout->addWidget(kit::lbl(QStringLiteral("MY NOTES  (not saved between sessions yet)"), 11,
                                   kit::DIM, false, true));
  notes_edit_ = new QPlainTextEdit;
  notes_edit_->setPlaceholderText(QStringLiteral("Add your own notes about this player..."));
  notes_edit_->setMaximumHeight(70);
  notes_layout->addWidget(notes_edit_);
  layouts[0]->addWidget(notes);

  splitter_->addWidget(below_tabs);
  splitter_->setStretchFactor(0, 1);
  splitter_->setStretchFactor(1, 1);
  // Sizes can only be given once both panes are in the splitter. The same pair is the fallback
  // proportion in _unfold_graph() when no fold has stored sizes.
  splitter_->setSizes({FIRST_PANE, SECOND_PANE});
  column->addWidget(splitter_, 1);

  outer->addWidget(content_, 1);
  content_->hide();
  // Set without the mutex because no request has started yet, so no worker shares the channel.
  ahead_->panel = this;
}

// Both steps have to happen here: the base class deletes child widgets only after this class's own
// members are gone, which is too late for anything that still uses them.
VillainDetail::~VillainDetail() {
  {
    // A worker still reading hands nothing more to this panel.
    std::lock_guard<std::mutex> guard(ahead_->mutex);
    // A worker inside hand_over() holds the same mutex until its call is queued, so this waits for
    // it. Qt discards calls still queued for an object once that object is destroyed.
    ahead_->panel = nullptr;
  }
  // The crosshair reads the curve list, a member: it goes first.
  delete crosshair_;
  crosshair_ = nullptr;
}

QWidget* VillainDetail::build_graph() {
  // Called once, by the constructor, and the returned widget gets its parent when it is added to
  // the card. The curves must be in `curves_` before the crosshair is made, because the crosshair
  // is given that list.
  full_graph_ = new QWidget;
  full_graph_->setObjectName(QStringLiteral("fullGraph"));
  full_graph_->setStyleSheet(QStringLiteral("QWidget#fullGraph { background: transparent; }"));
  auto* column = new QVBoxLayout(full_graph_);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(kit::lbl(QStringLiteral("VILLAIN RESULTS"), 11, kit::DIM, false, true));

  plot_ = new QCustomPlot(full_graph_);
  kit::prepare_plot(*plot_);
  plot_->setMinimumHeight(GRAPH_MIN_HEIGHT);
  plot_->setContextMenuPolicy(Qt::NoContextMenu);
  // With no dragging or zooming, the axes stay at the ranges that set_graph() and _apply_unit()
  // compute.
  plot_->setInteractions(QCP::Interactions());
  const QColor bg{QLatin1String(kit::BG2)};
  plot_->setBackground(bg);
  plot_->axisRect()->setBackground(bg);
  plot_->yAxis->setVisible(false);
  plot_->yAxis2->setVisible(true);
  plot_->yAxis2->setLabel(QStringLiteral("Profit"));
  plot_->xAxis->setLabel(QStringLiteral("Hands"));
  plot_->xAxis->setTicker(QSharedPointer<HandTicker>::create());
  plot_->yAxis2->setTicker(QSharedPointer<GroupedTicker>::create());
  const QColor dim{QLatin1String(kit::DIM)};
  for (QCPAxis* axis : {plot_->xAxis, plot_->yAxis2}) {
    axis->setBasePen(QPen(QColor(QLatin1String(kit::BORDER))));
    axis->setTickPen(QPen(QColor(QLatin1String(kit::BORDER))));
    axis->setSubTickPen(Qt::NoPen);
    axis->setTickLabelColor(dim);
    axis->setLabelColor(dim);
  }
  // Horizontal grid lines only, faint.
  plot_->xAxis->grid()->setVisible(false);
  plot_->yAxis->grid()->setVisible(false);
  QColor grid = dim;
  grid.setAlphaF(0.15f);
  plot_->yAxis2->grid()->setVisible(true);
  plot_->yAxis2->grid()->setPen(QPen(grid, 1));
  plot_->yAxis2->grid()->setZeroLinePen(Qt::NoPen);
  // The left axis follows the right one, so items placed in its units line up.
  connect(plot_->yAxis2, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), plot_->yAxis,
          qOverload<const QCPRange&>(&QCPAxis::setRange));

  // A straight line has no ends, so two points at height 0 give a horizontal zero line for
  // whatever range of hands is shown. The grid's own zero line is switched off above, so the two
  // do not overlap.
  auto* zero = new QCPItemStraightLine(plot_);
  zero->setPen(QPen(QColor(QLatin1String(ZERO_LINE_COLOR)), 1.2));
  zero->point1->setAxes(plot_->xAxis, plot_->yAxis2);
  zero->point2->setAxes(plot_->xAxis, plot_->yAxis2);
  zero->point1->setCoords(0, 0);
  zero->point2->setCoords(1, 0);

  // The order here is a contract with set_graph(), which fills its money and big-blind arrays in
  // the same order; "Vs. Villain" takes the `hero` series. Changing one list without the other
  // would put values under the wrong name and colour.
  const struct {
    const char* name;
    const char* color;
    double width;
    bool dashed;
  } lines[LINES] = {{"Total", kit::GREEN, 2.5, false},
                    {"Showdown", kit::ACCENT2, 1.5, false},
                    {"Non-Showdown", kit::RED, 1.5, false},
                    {"Vs. Villain", VS_VILLAIN_COLOR, 2.0, false},
                    {"EV", EV_COLOR, 1.5, true}};
  auto* legend = new QHBoxLayout;
  legend->setSpacing(8);
  for (const auto& line : lines) {
    // Lines of thousands of points: the later ones rasterise on workers while the first draws.
    QCPGraph* graph = new stats::TrendLine(plot_->xAxis, plot_->yAxis2);
    graph->setName(QString::fromUtf8(line.name));
    graph->setPen(QPen(QColor(QLatin1String(line.color)), line.width,
                       line.dashed ? Qt::DashLine : Qt::SolidLine));
    curves_.push_back({QString::fromUtf8(line.name), graph, QLatin1String(line.color)});
    QCheckBox* pill = kit::legend_pill(QString::fromUtf8(line.name), QLatin1String(line.color));
    // A pill only shows or hides its curve. The value axis keeps its range, so the remaining
    // curves do not jump when one is switched off.
    connect(pill, &QCheckBox::toggled, this, kit::guarded([this, graph](bool on) {
              graph->setVisible(on);
              plot_->replot();
            }));
    pills_.push_back(pill);
    legend->addWidget(pill);
  }
  legend->addSpacing(8);
  unit_switch_ = new kit::UnitSwitch(currency);
  connect(unit_switch_, &kit::UnitSwitch::changed, this,
          kit::guarded([this](const QString& unit) { set_unit(unit); }));
  legend->addWidget(unit_switch_);
  legend->addStretch(1);

  // The formatter runs at the time of each call and reads the current unit, so hover values follow
  // the unit switch without the crosshair being rebuilt.
  crosshair_ = new kit::HoverCrosshair(
      plot_, curves_, [this](double v) { return value_text(v); }, {}, this);

  // The label floats over the plot and belongs to no layout, so place_hand_end_label() has to move
  // it by hand after a resize, a replot or a change of text.
  hand_end_lbl_ = new QLabel(plot_);
  hand_end_lbl_->setTextFormat(Qt::PlainText);
  hand_end_lbl_->setStyleSheet(
      QStringLiteral("QLabel { color: %1; font-size: 10px; background: %2; padding: 0px 2px; }")
          .arg(QLatin1String(kit::DIM), QLatin1String(kit::BG2)));
  hand_end_lbl_->hide();
  plot_->installEventFilter(this);
  // The axes' room is known once the plot has laid itself out.
  connect(plot_, &QCustomPlot::afterReplot, this, kit::guarded([this] { place_hand_end_label(); }));

  column->addWidget(plot_, 1);
  column->addLayout(legend);
  return full_graph_;
}

// ---- requests ---------------------------------------------------------------------------------

void VillainDetail::keep_request(const QString& name, const PanelScope& scope,
                                 const core::analysis::PopulationAverages& pop_averages) {
  pop_averages_ = pop_averages;
  // Compared before the name is overwritten: running the same villain again, say with another
  // stake, keeps the fold and scroll positions, while a different name starts unfolded and at the
  // top.
  if (name != current_name_) _reset_graph_fold();
  current_name_ = name;
  scope_ = scope;
}

void VillainDetail::show_villain(const QString& name, const std::optional<base::Date>& d_from,
                                 const std::optional<base::Date>& d_to,
                                 const std::optional<QString>& stake,
                                 const core::analysis::PopulationAverages& pop_averages,
                                 const std::map<std::string, core::analysis::PopulationRow>& rows,
                                 const std::optional<QString>& site,
                                 const std::optional<QString>& session_type) {
  // The rows are copied once into a shared constant map, so the worker can search them while the
  // panel moves on to another request and replaces its own pointer.
  all_rows_ = std::make_shared<const std::map<std::string, core::analysis::PopulationRow>>(rows);
  current_group_.clear();
  keep_request(name, {d_from, d_to, stake, site, session_type}, pop_averages);
  // The number travels with each part handed back, which lets the panel tell results of this
  // request from those of an earlier one.
  const int request = ++request_;
  database::PokerDatabase* database = db;
  run_async(
      [database, hero = hero.toStdString(), villain = name.toStdString(), scope = scope_,
       pool = all_rows_, channel = ahead_, request, name] {
        // Hands `make` to the panel's thread, unless the panel has gone.
        const auto hand_over = [&channel](auto make) {
          // The lock covers both the null check and the queuing, so the panel cannot be destroyed
          // between them. `make` is copied into the queued call, which may run after this worker
          // has finished.
          std::lock_guard<std::mutex> guard(channel->mutex);
          VillainDetail* panel = channel->panel;
          if (panel == nullptr) return;
          QMetaObject::invokeMethod(
              panel, [panel, make] { kit::run_guarded([&] { make(*panel); }); },
              Qt::QueuedConnection);
        };
        // The UI thread makes each tab's cards as soon as what they show is read: the similar
        // players, looked for beside the queries, at once; the exploits while the graph, the
        // longest read, is still read.
        std::exception_ptr error;
        // This thread uses locals of the job by reference. It is declared after `error`, so if
        // load_villain() throws, the jthread is destroyed, and thereby joined, before `error` goes
        // away. Its own exceptions are caught because one leaving a thread would end the program.
        std::jthread beside([&] {
          try {
            Similar similar =
                core::coaching::villain_similarity::find_similar_villains(villain, *pool);
            hand_over([request, name, similar = std::move(similar)](VillainDetail& panel) {
              panel.prepare_similar(request, name, similar);
            });
          } catch (...) {
            error = std::current_exception();
          }
        });
        VillainLoad load =
            load_villain(*database, hero, villain, scope, [&](const VillainLoad& ahead) {
              // The partly filled load is captured by value, since the queued call runs later,
              // while load_villain() may still be adding to the original.
              hand_over([request, ahead](VillainDetail& panel) {
                panel.prepare_exploits(request, ahead);
              });
            });
        // `error` may be read only after the join. Rethrowing it makes the whole job fail even
        // when the database load succeeded.
        beside.join();
        if (error) std::rethrow_exception(error);
        return load;
      },
      [this, name, request](const VillainLoad& load) { draw_loaded(name, load, false, request); },
      [this, name](const QString& message) {
        // Similar players or exploits may already have been prepared before a later read failed,
        // so they are discarded first.
        drop_prepared();
        show_error(name, message);
      });
}

void VillainDetail::show_villain_group(const QStringList& names, const QString& label,
                                       const std::optional<base::Date>& d_from,
                                       const std::optional<base::Date>& d_to,
                                       const std::optional<QString>& stake,
                                       const core::analysis::PopulationAverages& pop_averages,
                                       const std::optional<QString>& site,
                                       const std::optional<QString>& session_type) {
  // A group takes the same path as one villain, with the label standing in as the name, but
  // nothing is handed over early: the complete load is drawn in one go.
  current_group_ = names;
  keep_request(label, {d_from, d_to, stake, site, session_type}, pop_averages);
  // Raising the number leaves calls still queued by an earlier show_villain() with an outdated
  // one.
  ++request_;
  drop_prepared();
  std::vector<std::string> members;
  members.reserve(static_cast<std::size_t>(names.size()));
  for (const QString& member : names) members.push_back(member.toStdString());
  database::PokerDatabase* database = db;
  run_async([database, hero = hero.toStdString(), members = std::move(members),
             scope = scope_] { return load_villain_group(*database, hero, members, scope); },
            [this, label](const VillainLoad& load) { draw_profile(label, load, true); },
            [this, label](const QString& message) { show_error(label, message); });
}

void VillainDetail::show_content() {
  placeholder_->hide();
  content_->show();
}

void VillainDetail::show_placeholder() {
  // Pending results are cut off before the panel changes, so a late one does not bring the old
  // profile back. Clearing the name also makes the next pick count as new, even of the same
  // villain, so its fold is reset.
  cancel_async_callbacks();
  ++request_;
  drop_prepared();
  current_name_.clear();
  content_->hide();
  placeholder_->set_content(PICK_TITLE, PICK_TEXT, {});
  placeholder_->show();
}

// ---- graph ------------------------------------------------------------------------------------

void VillainDetail::set_graph(const database::VillainGraph& graph) {
  // No hands means no series: _apply_unit() then empties the curves and shows a neutral axis from
  // -1 to 1, and the last-hand label disappears.
  if (graph.x.empty()) {
    series_.reset();
    hand_end_.reset();
    hand_end_lbl_->hide();
    _apply_unit();
    return;
  }
  Series s;
  s.x.reserve(graph.x.size());
  for (long long x : graph.x) s.x.push_back(static_cast<double>(x));
  const std::vector<double>* money[LINES] = {&graph.total, &graph.showdown, &graph.non_showdown,
                                             &graph.hero, &graph.ev};
  const std::vector<double>* bb[LINES] = {&graph.total_bb, &graph.showdown_bb,
                                          &graph.non_showdown_bb, &graph.hero_bb, &graph.ev_bb};
  // Dollar amounts are converted to the reporting currency once, here, while big-blind values are
  // copied as they are. Switching the unit later needs no conversion.
  for (int i = 0; i < LINES; ++i) {
    auto& line = s.money[static_cast<std::size_t>(i)];
    line.reserve(money[i]->size());
    for (double usd : *money[i]) line.push_back(money_.amount(usd));
    s.bb[static_cast<std::size_t>(i)] = *bb[i];
  }
  // Read before `s` is moved away. Taking the ends as the range relies on the hand numbers
  // ascending, as does the sorted flag given to setData() in _apply_unit().
  const double first = s.x.front();
  const double last = s.x.back();
  series_ = std::move(s);
  // QCustomPlot ignores a range of zero width, so a single hand gets half a unit on each side:
  // hand 7 alone is shown from 6.5 to 7.5.
  if (last > first)
    plot_->xAxis->setRange(first, last);
  else
    plot_->xAxis->setRange(first - 0.5, last + 0.5);
  _apply_unit();
  _position_hand_end_label(graph.x.back());
}

QString VillainDetail::value_text(double value) const {
  // `value` is already in the displayed unit, as read off a plotted curve, so only the text
  // differs and nothing is converted.
  if (unit_ == QLatin1String(kit::UnitSwitch::BIG_BLINDS))
    return QString::fromStdString(base::signed_fixed(value, 2)) + QStringLiteral(" BB");
  return QString::fromStdString(base::money_text(money_.symbol(), value, {.with_plus = true}));
}

void VillainDetail::set_unit(const QString& unit) {
  if (unit == unit_) return;
  unit_ = unit;
  _apply_unit();
}

void VillainDetail::_apply_unit() {
  const bool bb = unit_ == QLatin1String(kit::UnitSwitch::BIG_BLINDS);
  plot_->yAxis2->setLabel(bb ? QStringLiteral("Profit (BB)")
                             : QStringLiteral("Profit (") + currency + QStringLiteral(")"));
  for (int i = 0; i < LINES; ++i) {
    QCPGraph* graph = curves_[static_cast<std::size_t>(i)].curve;
    if (!series_) {
      graph->data()->clear();
      continue;
    }
    const auto& y = (bb ? series_->bb : series_->money)[static_cast<std::size_t>(i)];
    // A curve may hold fewer values than there are hands. With 500 hands and 480 values, the first
    // 480 points are drawn, and an empty series gives an empty line.
    const qsizetype n = static_cast<qsizetype>(std::min(y.size(), series_->x.size()));
    graph->setData(QVector<double>(series_->x.begin(), series_->x.begin() + n),
                   QVector<double>(y.begin(), y.begin() + n), true);
  }
  if (series_) {
    bool found = false;
    QCPRange range(0, 0);
    for (const kit::GraphCurve& c : curves_) {
      bool ok = false;
      const QCPRange r = c.curve->getValueRange(ok);
      if (!ok) continue;
      range = found ? QCPRange(std::min(range.lower, r.lower), std::max(range.upper, r.upper)) : r;
      found = true;
    }
    // Zero is always within the range, with 5% of the span added at each end. Curves from 40 to
    // 100 become 0 to 100 and are shown from -5 to 105; curves that are all zero have no span, so
    // they get a pad of 1.
    range.lower = std::min(range.lower, 0.0);
    range.upper = std::max(range.upper, 0.0);
    const double pad = range.size() > 0 ? range.size() * 0.05 : 1.0;
    plot_->yAxis2->setRange(range.lower - pad, range.upper + pad);
  } else {
    plot_->yAxis2->setRange(-1, 1);
  }
  plot_->replot();
}

void VillainDetail::_position_hand_end_label(long long n) {
  hand_end_ = n;
  hand_end_lbl_->setText(QString::fromStdString(base::grouped_int(n)));
  // The label takes its new size before it is placed, because the placement subtracts its width.
  hand_end_lbl_->adjustSize();
  place_hand_end_label();
  hand_end_lbl_->show();
  hand_end_lbl_->raise();
}

void VillainDetail::place_hand_end_label() {
  if (!hand_end_) return;
  // The label's right edge ends 4 px inside the plot area and its top sits 2 px below it. In a
  // plot 800 wide and 300 high, with a right margin of 60, a bottom margin of 45 and a label 40
  // wide, it lands at 696, 257. A very narrow plot clamps it to the left edge.
  const QMargins axes = plot_->axisRect()->margins();
  const int x = std::max(0, plot_->width() - axes.right() - hand_end_lbl_->width() - 4);
  const int y = plot_->height() - axes.bottom() + 2;
  hand_end_lbl_->move(x, y);
}

bool VillainDetail::eventFilter(QObject* watched, QEvent* event) {
  // This uses the margins of the last layout; the afterReplot handler corrects the position if
  // they change. The event is passed on, so the plot still resizes itself.
  if (watched == plot_ && event->type() == QEvent::Resize) place_hand_end_label();
  return QWidget::eventFilter(watched, event);
}

// ---- fold -------------------------------------------------------------------------------------

void VillainDetail::on_tab_scrolled(QScrollBar* bar, int position) {
  // Positions from 1 to COLLAPSE_AFTER change nothing in either direction, so small movements near
  // the top do not toggle the graph.
  if (position == 0) {
    if (folded_) _unfold_graph(true);
    return;
  }
  // Fold only when the page can still scroll once the graph is folded; a page a little taller
  // than its view would otherwise flip between the two.
  if (position > COLLAPSE_AFTER && !folded_ &&
      bar->maximum() > (graph_card_->height() - FOLDED_HEIGHT) + COLLAPSE_AFTER)
    _fold_graph(true);
}

void VillainDetail::move_splitter(const QList<int>& target, bool animate,
                                  const std::function<void()>& end) {
  // Only the latest move completes. Since an interrupted one skips its `end`, callers set their
  // state before calling and leave to `end` just the limits that belong to the final position.
  if (fold_anim_) fold_anim_->stop();  // deletes itself; its end step does not run
  fold_anim_ = nullptr;
  // Without animation, `end` has already run when this returns, which _reset_graph_fold() relies
  // on to finish its unfold at once.
  if (!animate || !kit::motion_enabled() || !isVisible()) {
    splitter_->setSizes(target);
    end();
    return;
  }
  // Starting from the sizes on screen lets a move that replaces another continue from where that
  // one stopped.
  const QList<int> start = splitter_->sizes();
  auto* anim = new QVariantAnimation(this);
  anim->setStartValue(0.0);
  anim->setEndValue(1.0);
  anim->setDuration(FOLD_MS);
  anim->setEasingCurve(QEasingCurve::OutCubic);
  // The value arrives already eased: halfway through the time it is 0.875, so panes going from 300
  // and 200 to 50 and 450 stand at 81 and 419.
  connect(anim, &QVariantAnimation::valueChanged, this,
          kit::guarded([this, start, target](const QVariant& value) {
            const double t = value.toDouble();
            QList<int> sizes;
            for (qsizetype i = 0; i < target.size() && i < start.size(); ++i)
              sizes.append(static_cast<int>(std::lround(start[i] + (target[i] - start[i]) * t)));
            splitter_->setSizes(sizes);
          }));
  connect(anim, &QVariantAnimation::finished, this, kit::guarded([this, end] {
            // Cleared before `end` runs, as the animation deletes itself after stopping and must
            // not be stopped again by a later move.
            fold_anim_ = nullptr;
            end();
          }));
  fold_anim_ = anim;
  anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void VillainDetail::_fold_graph(bool animate) {
  // The flag is set first, so scroll signals raised by the resizing see the graph as folded. The
  // sizes are stored before the swap, while they still describe the open graph.
  folded_ = true;
  const QList<int> sizes = splitter_->sizes();
  remembered_sizes_ = sizes;
  full_graph_->hide();
  strip_->show();
  int total = 0;
  for (int s : sizes) total += s;
  // The height cap waits for the end of the move; set at the start, it would make the card jump to
  // its folded height instead of shrinking.
  move_splitter({FOLDED_HEIGHT, total - FOLDED_HEIGHT}, animate, [this] {
    if (folded_) graph_card_->setMaximumHeight(FOLDED_HEIGHT);
  });
}

void VillainDetail::_unfold_graph(bool animate) {
  folded_ = false;
  // The splitter respects its panes' height limits, so the cap and the plot's minimum are lifted
  // before any size is set. The minimum returns once the move has ended.
  graph_card_->setMaximumHeight(QWIDGETSIZE_MAX);
  plot_->setMinimumHeight(0);
  strip_->hide();
  full_graph_->show();
  const QList<int> sizes = splitter_->sizes();
  int total = 0;
  for (int s : sizes) total += s;
  const QList<int> remembered = remembered_sizes_.value_or(QList<int>{FIRST_PANE, SECOND_PANE});
  long long sum = 0;
  for (int s : remembered) sum += s;
  if (sum == 0) sum = 1;
  // The stored sizes serve as a proportion, because the panel may have been resized while folded:
  // 300 and 500 in a height now 1000 give 375 and 625. The second pane takes the remainder, so
  // rounding loses no pixel.
  const int first = static_cast<int>(
      std::lround(static_cast<double>(remembered.value(0)) * total / static_cast<double>(sum)));
  move_splitter({first, total - first}, animate,
                [this] { plot_->setMinimumHeight(GRAPH_MIN_HEIGHT); });
}

void VillainDetail::_reset_graph_fold() {
  // A running unfold has `folded_` false but its sizes still in between, hence the second test.
  // Unfolding comes before the scroll reset, so the scroll signals find nothing left to unfold and
  // start no animation.
  if (folded_ || fold_anim_) _unfold_graph(false);
  for (QScrollArea* area : pages_) area->verticalScrollBar()->setValue(0);
}

// ---- blur -------------------------------------------------------------------------------------

void VillainDetail::toggle_blur() {
  // `blur_` doubles as the on/off state and must be cleared together with the effect, which the
  // label owns. The effect sits on the label and not on its text, so a name set while it is on
  // appears blurred too.
  if (blur_) {
    name_lbl_->setGraphicsEffect(nullptr);  // deletes the effect
    blur_ = nullptr;
    hide_btn_->setText(QStringLiteral("Hide"));
    hide_btn_->setToolTip(QStringLiteral("Blur villain name"));
    return;
  }
  auto* blur = new QGraphicsBlurEffect(name_lbl_);
  blur->setBlurRadius(10);
  name_lbl_->setGraphicsEffect(blur);
  blur_ = blur;
  hide_btn_->setText(QStringLiteral("Show"));
  hide_btn_->setToolTip(QStringLiteral("Reveal villain name"));
}

}  // namespace quillrake::ui::villains
