/*
 * Guides the user through the window's pages with an overlay that dims everything but the current
 * step's target and shows a callout with Skip, Back and Next. start() picks the steps and, from
 * the stored hand count, whether the pages get example data; next() and back() move the index, and
 * show_step() does the rest. The example database is built by the first step that needs it, and
 * the overlay owns it while the pages read it. finish() gives the population page its own database
 * back, re-applies the filters and hands the example to ExampleRelease, which frees it once page
 * work has ended.
 */
#include "ui/app/tour_overlay.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "base/number_text.h"
#include "config/logging.h"
#include "core/analysis/population_rows.h"
#include "core/parsers/usd_conversion.h"
#include "database/hand_import.h"
#include "database/poker_database.h"
#include "database/population_queries.h"
#include "database/query_lock.h"
#include "ui/app/app_window.h"
#include "ui/app/periods.h"
#include "ui/kit/activity.h"
#include "ui/kit/async_runner.h"
#include "ui/kit/guarded.h"
#include "ui/kit/theme.h"
#include "ui/pages/population/population_tab.h"
#include "ui/pages/results/overview_tab.h"
#include "ui/pages/results/sessions_tab.h"
#include "ui/pages/stats/stats_tab.h"
#include "ui/pages/villains/villain_detail.h"

namespace quillrake::ui::app {

namespace {

const config::Logger& tour_log() { return config::get_logger("ui.tour"); }

// An alpha of 195 out of 255 covers about 76 %, so the page outside the spotlight stays faintly
// visible.
const QColor DIMMING{5, 8, 12, 195};
constexpr const char* ON_GREEN = "#05130a";
constexpr const char* BACK_DISABLED = "#6e7681";
const QString CASH = QStringLiteral("cash");

// The size is passed along because a string_view need not end in a null character.
QString qs(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The period comes from the example, not from the filter bar, so the step shows the example hands
// whatever dates are picked there. The sessions and stats loaders work the same way.
void load_overview(const TourWindow& w, const TourExample& ex) {
  w.tab_overview->refresh(ex.db, ex.hero, ex.d_from, ex.d_to, QStringLiteral("£"), std::nullopt,
                          std::nullopt, CASH);
}

void load_sessions(const TourWindow& w, const TourExample& ex) {
  w.tab_sessions->refresh(ex.db, ex.hero, ex.d_from, ex.d_to, QStringLiteral("£"), std::nullopt,
                          std::nullopt, CASH);
}

void load_stats(const TourWindow& w, const TourExample& ex) {
  w.tab_stats->refresh(ex.db, ex.hero, ex.d_from, ex.d_to, QStringLiteral("£"), std::nullopt,
                       std::nullopt, CASH);
}

// Points the page and its panel at the database and hero: the example ones, or back.
void point_population(const TourWindow& w, database::PokerDatabase& db, const QString& hero) {
  // The page and its detail panel each keep their own pointer and hero, so the four change
  // together. A panel left behind would go on reading the other database.
  w.tab_population->db = &db;
  w.tab_population->hero = hero;
  w.tab_population->detail->db = &db;
  w.tab_population->detail->hero = hero;
}

// Unlike the loaders above, this refresh() takes no database or hero, so the page has to be
// pointed at the example first.
void load_population(const TourWindow& w, const TourExample& ex) {
  point_population(w, ex.db, ex.hero);
  w.tab_population->refresh(ex.d_from, ex.d_to, std::nullopt, std::nullopt, CASH);
}

// Fills the pool page, then opens one opponent's profile beside it. The summary query is run here
// as well because show_villain() needs the rows and the averages computed from them.
void load_villain(const TourWindow& w, const TourExample& ex) {
  load_population(w, ex);
  std::map<std::string, core::analysis::PopulationRow> rows;
  {
    // Held for the query alone; the averages and the panel work on the copied-out rows after the
    // lock is released.
    const std::lock_guard<std::recursive_mutex> lock(database::query_lock());
    rows = database::population_summary_query(ex.db, database::Scope::pool_of(ex.hero.toStdString())
                                                         .during(ex.d_from, ex.d_to)
                                                         .of_type(CASH.toStdString()));
  }
  // An empty map has no first entry to read, so the panel is left as it is.
  if (rows.empty()) return;
  // The map is ordered by its string key, so this is the lowest key, not necessarily the top row
  // of the table.
  const QString first = QString::fromStdString(rows.begin()->first);
  const core::analysis::PopulationAverages averages =
      core::analysis::compute_population_averages(rows);
  villains::VillainDetail* detail = w.tab_population->detail;
  detail->show_villain(first, ex.d_from, ex.d_to, std::nullopt, averages, rows, std::nullopt, CASH);
  detail->below_tabs->setCurrentIndex(0);
}

// Runs in both modes, ahead of any example loading. On the user's own hands it is all that fills
// the panel; with an empty table it only switches the page.
void select_first_villain(const TourWindow& w) {
  w.tabs->setCurrentWidget(w.tab_population);
  if (w.tab_population->table->rowCount() == 0) return;
  w.tab_population->on_select(0, 0);
  w.tab_population->detail->below_tabs->setCurrentIndex(0);
}

// Keeps a finished tour's example database until no page work that may still read it runs,
// then closes and frees it. Page workers hold a plain pointer to the database they were given,
// so freeing it earlier would pull it from under them. Asked without a window (the window is
// going away), it waits until no page or analysis work of the process runs.
class ExampleRelease : public QObject {
 public:
  // The application is the parent, so the object outlives both the tour and the window. It starts
  // its own timer and deletes itself, which is why callers keep no pointer to it.
  ExampleRelease(QWidget* window, std::shared_ptr<database::PokerDatabase> db)
      : QObject(QCoreApplication::instance()), window_(window), db_(std::move(db)) {
    timer_.setInterval(TourOverlay::RELEASE_POLL_MS);
    connect(&timer_, &QTimer::timeout, this, kit::guarded([this] { poll(); }));
    timer_.start();
  }

 private:
  void poll() {
    // The QPointer turns null when the window is destroyed, so a release begun with a window
    // changes to the process-wide check from the next tick on.
    const bool busy = window_ ? kit::has_running_async_work(window_.data())
                              : kit::activity().count() > 0 || kit::analysis_activity().count() > 0;
    if (busy) return;
    // Stopped before the database goes: deleteLater() acts only back in the event loop, and
    // another tick before that would call through an empty db_.
    timer_.stop();
    db_->close();
    db_.reset();
    deleteLater();
  }

  QPointer<QWidget> window_;
  std::shared_ptr<database::PokerDatabase> db_;
  QTimer timer_;
};

}  // namespace

// Each entry holds title, text, target, before_show and example_refresh, and the last three may be
// empty. Without a target the whole area is dimmed, without before_show the current page stays,
// and without example_refresh the banner is hidden. The functions run each time a step is shown,
// so going Back from Sessions loads the overview example again.
const std::vector<TourStep> TOUR_STEPS = {
    {QStringLiteral("Welcome to Quillrake"),
     QStringLiteral("A minute-long look at where everything lives — click Skip anytime, and find "
                    "this tour again later under Help > Take the Tour."),
     {},
     {},
     {}},
    {QStringLiteral("Filter by period and stakes"),
     QStringLiteral("Every page respects this bar — pick a date range (or a custom one) and a "
                    "stake level, and everything below updates to match."),
     [](const TourWindow& w) -> QWidget* { return w.filter_bar; },
     [](const TourWindow& w) { w.tabs->setCurrentWidget(w.tab_overview); },
     {}},
    {QStringLiteral("Overview — your results over time"),
     QStringLiteral("A cumulative results graph: Total, Showdown, Non-Showdown, and EV, in $ or "
                    "BB/100. Drag the summary box anywhere on the graph."),
     [](const TourWindow& w) -> QWidget* { return w.tab_overview; },
     [](const TourWindow& w) { w.tabs->setCurrentWidget(w.tab_overview); }, load_overview},
    {QStringLiteral("Sessions — every session you've played"),
     QStringLiteral("Grouped by date and stakes. Double-click one for the full hand grid, or open "
                    "the Tilt Report to see whether a big loss changes how you play afterward."),
     [](const TourWindow& w) -> QWidget* { return w.tab_sessions; },
     [](const TourWindow& w) { w.tabs->setCurrentWidget(w.tab_sessions); }, load_sessions},
    {QStringLiteral("Stats — your own game, by position"),
     QStringLiteral("See exactly how you play from each seat — VPIP, PFR, 3-bet, and more, broken "
                    "down position by position."),
     [](const TourWindow& w) -> QWidget* { return w.tab_stats; },
     [](const TourWindow& w) { w.show_page(QStringLiteral("stats"), QStringLiteral("position")); },
     load_stats},
    {QStringLiteral("Leaks — Quillrake's intelligence engine"),
     QStringLiteral("The heart of Quillrake: your biggest leaks, ranked by how much they actually "
                    "cost you, plus a Study Queue that picks hands for you to review."),
     [](const TourWindow& w) -> QWidget* { return w.tab_stats; },
     [](const TourWindow& w) { w.show_page(QStringLiteral("improve"), QStringLiteral("leaks")); },
     load_stats},
    {QStringLiteral("Trend — did a change actually help?"),
     QStringLiteral("Track any stat over time, and backtest whether the periods where it moved "
                    "actually lined up with better or worse results."),
     [](const TourWindow& w) -> QWidget* { return w.tab_stats; },
     [](const TourWindow& w) { w.show_page(QStringLiteral("stats"), QStringLiteral("trend")); },
     load_stats},
    {QStringLiteral("Population — everyone you've played against"),
     QStringLiteral("Every opponent you've faced, searchable and sortable — plus pool-wide "
                    "patterns across your whole showdown history under Pool Insights."),
     [](const TourWindow& w) -> QWidget* { return w.tab_population; },
     [](const TourWindow& w) { w.tabs->setCurrentWidget(w.tab_population); }, load_population},
    {QStringLiteral("A full profile for any villain"),
     QStringLiteral("Click a name in the pool for their complete profile: exploit notes with a "
                    "recommended strategy, players with a similar overall style, and their full "
                    "stat breakdown."),
     [](const TourWindow& w) -> QWidget* { return w.tab_population->detail; }, select_first_villain,
     load_villain},
    {QStringLiteral("Keep it up to date"),
     QStringLiteral("New hands are picked up automatically while you play. Refresh checks right "
                    "now, for anything played since Quillrake was opened."),
     [](const TourWindow& w) -> QWidget* { return w.refresh_btn; },
     {},
     {}},
    {QStringLiteral("You're all set"),
     QStringLiteral("Find this tour again anytime under Help > Take the Tour, and Help > Getting "
                    "Started for a glossary of every stat."),
     {},
     {},
     {}},
};

// Being a child of the central widget, the overlay shares its coordinate origin and is destroyed
// along with it.
TourOverlay::TourOverlay(AppWindow& window)
    : QWidget(window.centralWidget()), window_(window.tour_window()) {
  // Transparent: the pages show through the spotlight, and the dimming is painted.
  setAttribute(Qt::WA_NoSystemBackground);
  // Kept hidden until start() has set the size; otherwise it would appear together with its
  // parent.
  hide();

  banner_ = new QLabel(
      QStringLiteral("EXAMPLE DATA — you'll see your own once you've imported some hands"), this);
  banner_->setTextFormat(Qt::PlainText);
  banner_->setAlignment(Qt::AlignCenter);
  banner_->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; font-size: 11px; "
                                        "font-weight: 700; padding: 6px 0px; border: none; }")
                             .arg(QLatin1String(kit::GREEN), QLatin1String(ON_GREEN)));
  banner_->hide();

  callout_ = new QFrame(this);
  // The name ties the style below to this frame alone. QLabel derives from QFrame, so a plain
  // QFrame selector would put the border on the labels too.
  callout_->setObjectName(QStringLiteral("card"));
  // With the width fixed, the wrapped texts decide only the height, which show_step() adjusts for
  // each step.
  callout_->setFixedWidth(CALLOUT_WIDTH);
  callout_->setStyleSheet(
      QStringLiteral("QFrame#card { background: %1; border: 1px solid %2; border-radius: 10px; }")
          .arg(QLatin1String(kit::BG2), QLatin1String(kit::BORDER)));
  auto* column = new QVBoxLayout(callout_);
  column->setContentsMargins(20, 18, 20, 16);
  column->setSpacing(8);
  step_lbl_ = kit::lbl(QString(), 11, kit::DIM, false, true);
  title_lbl_ = kit::lbl(QString(), 15, kit::TEXT, true);
  title_lbl_->setWordWrap(true);
  text_lbl_ = kit::lbl(QString(), 12, kit::DIM, false, true);
  text_lbl_->setWordWrap(true);
  column->addWidget(step_lbl_);
  column->addWidget(title_lbl_);
  column->addWidget(text_lbl_);

  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(8);
  skip_btn_ = new QPushButton(QStringLiteral("Skip"), callout_);
  back_btn_ = new QPushButton(QStringLiteral("Back"), callout_);
  back_btn_->setStyleSheet(
      QStringLiteral("QPushButton:disabled { color: %1; }").arg(QLatin1String(BACK_DISABLED)));
  next_btn_ = new QPushButton(QStringLiteral("Next"), callout_);
  next_btn_->setStyleSheet(
      QStringLiteral("QPushButton { background: %1; color: %2; font-weight: 700; border: none; "
                     "border-radius: 5px; padding: 6px 16px; }")
          .arg(QLatin1String(kit::GREEN), QLatin1String(ON_GREEN)));
  buttons->addWidget(skip_btn_);
  buttons->addStretch(1);
  buttons->addWidget(back_btn_);
  buttons->addWidget(next_btn_);
  for (QPushButton* b : {skip_btn_, back_btn_, next_btn_}) b->setCursor(Qt::PointingHandCursor);
  column->addLayout(buttons);

  // Skip and the last step's Next both end in finish(), so the pages are restored the same way
  // however the tour is stopped.
  connect(skip_btn_, &QPushButton::clicked, this, kit::guarded([this] { finish(); }));
  connect(back_btn_, &QPushButton::clicked, this, kit::guarded([this] { back(); }));
  connect(next_btn_, &QPushButton::clicked, this, kit::guarded([this] { next(); }));

  // The overlay follows the central widget's later resizes too.
  window_.central->installEventFilter(this);
}

// finish() moves the pointer out, so a release is created here only when the overlay dies in
// mid-tour.
TourOverlay::~TourOverlay() {
  // Gone with the window while still holding example data: its page work may still read it.
  if (example_db_) new ExampleRelease(nullptr, std::move(example_db_));
}

// An empty list means the standard tour, so steps_ has an entry for show_step() to read at index
// 0.
void TourOverlay::start(std::vector<TourStep> steps) {
  steps_ = steps.empty() ? TOUR_STEPS : std::move(steps);
  index_ = 0;
  long long stored = 0;
  {
    const std::lock_guard<std::recursive_mutex> lock(database::query_lock());
    stored = window_.db->hand_count();
  }
  // Decided once per start: a single stored hand is enough to keep the pages on the user's data,
  // and hands arriving during the tour don't change the mode.
  example_mode_ = stored == 0;
  // Fixed here so that every step uses the same end date even if the tour runs past midnight.
  example_d_to_ = today();
  running_ = true;
  setGeometry(window_.central->rect());
  show();
  raise();
  show_step();
}

// Returns at once when the database exists or an earlier build failed, so a failure is logged once
// and not retried at each step. On false the step is still shown, without example data or banner.
bool TourOverlay::ensure_example_database() {
  if (example_db_) return true;
  if (example_failed_) return false;
  // The build blocks the interface thread. Qt stacks override cursors, so this one needs its
  // matching restore, which the catch below lets a failed build reach too.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    example_db_ = build_example_database();
    // A weak pointer doesn't keep the database alive, so ExampleRelease can still free it.
    example_weak_ = example_db_;
  } catch (const std::exception&) {
    tour_log().exception("Couldn't build the tour's example database");
    example_failed_ = true;
  }
  QApplication::restoreOverrideCursor();
  return example_db_ != nullptr;
}

std::unique_ptr<database::PokerDatabase> TourOverlay::build_example_database() {
  // Held in memory and separate from the user's database, so the example hands never mix with
  // stored ones and vanish when it is freed.
  auto db = std::make_unique<database::PokerDatabase>(":memory:");
  std::vector<models::Hand> hands = core::parsers::generate_demo_hands(EXAMPLE_HAND_COUNT);
  // Priced in pounds like a real history: the database holds dollars, the pages show pounds.
  core::parsers::convert_hands_to_usd(hands);
  database::ImportOptions options;
  options.ev_iterations = EXAMPLE_EV_ITERATIONS;
  database::import_hands_with_outcome(*db, hands, options);
  return db;
}

// The order matters: the page is switched and filled first, then laid out, then measured for the
// spotlight, and the callout is sized before it is placed. index_ must lie within steps_, which
// next() and back() ensure.
void TourOverlay::show_step() {
  const TourStep& step = steps_[static_cast<size_t>(index_)];
  if (step.before_show) step.before_show(window_);
  bool example = false;
  // The build comes last in the condition, so it happens only in example mode and on a step with a
  // loader. In the standard tour that is first the third step, the overview.
  if (example_mode_ && step.example_refresh && ensure_example_database()) {
    step.example_refresh(
        window_, TourExample{*example_db_, qs(EXAMPLE_HERO), EXAMPLE_D_FROM, example_d_to_});
    example = true;
  }
  banner_->setVisible(example);
  if (example) banner_->raise();

  // The page just made current is laid out before it is measured. No input is taken meanwhile:
  // a second click would run a step inside this one.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

  // Cleared first, so a step without a usable target doesn't keep the previous step's hole.
  spotlight_ = QRect();
  if (step.target) {
    QWidget* target = step.target(window_);
    // mapTo() needs the central widget to be an ancestor of the target. A target that is hidden
    // inside it gets no spotlight, since its position would mean nothing to the user.
    if (target != nullptr && window_.central->isAncestorOf(target) &&
        target->isVisibleTo(window_.central))
      spotlight_ = QRect(target->mapTo(window_.central, QPoint(0, 0)), target->size());
  }

  const auto count = [](long long n) { return QString::fromStdString(base::grouped_int(n)); };
  // The index counts from zero: index 0 of the 11 standard steps reads "STEP 1 OF 11".
  step_lbl_->setText(QStringLiteral("STEP ") + count(index_ + 1) + QStringLiteral(" OF ") +
                     count(step_count()));
  title_lbl_->setText(step.title);
  text_lbl_->setText(step.text);
  back_btn_->setEnabled(index_ > 0);
  next_btn_->setText(index_ + 1 == step_count() ? QStringLiteral("Finish")
                                                : QStringLiteral("Next"));
  // Texts differ in length, and place() computes the position from the callout's height, so the
  // size is settled first.
  callout_->adjustSize();
  place();
  // A new spotlight alone doesn't change the overlay's geometry, so the repaint has to be
  // requested.
  update();
}

// Past the last step the tour ends: with 11 steps, index 10 gives 11 >= 11 and calls finish(). The
// running_ check ignores calls that arrive between finish() and the deferred deletion.
void TourOverlay::next() {
  if (!running_) return;
  if (index_ + 1 >= step_count()) {
    finish();
    return;
  }
  ++index_;
  show_step();
}

void TourOverlay::back() {
  if (!running_ || index_ == 0) return;
  --index_;
  show_step();
}

// Clearing running_ first makes a second call do nothing. The pages need restoring only if an
// example database was built; otherwise they were never pointed away from the user's data.
void TourOverlay::finish() {
  if (!running_) return;
  running_ = false;
  hide();
  if (example_db_) {
    point_population(window_, *window_.db, window_.hero);
    // The example villain came from the example database, which is about to go.
    window_.tab_population->detail->show_placeholder();
    // Comes after the population page has its own database back, so a refresh of it reads the
    // user's hands.
    window_.apply_filters();
    // Page work started on the example may still be running, so ownership moves on instead of the
    // database being freed here.
    new ExampleRelease(window_.window, std::move(example_db_));
  }
  // Deferred because this usually runs inside the click of a button that the overlay owns.
  deleteLater();
}

// Centres the callout 40 pixels above the bottom edge: an overlay 700 high with a callout of 200
// gives y = 460. The minimum of 12 keeps the top left corner in view when the window is too small,
// as with heights 200 and 180, where y would be -20.
void TourOverlay::place() {
  const int x = (width() - callout_->width()) / 2;
  const int y = height() - callout_->height() - 40;
  callout_->move(std::max(12, x), std::max(12, y));
  banner_->setGeometry(0, 0, width(), BANNER_HEIGHT);
}

// Qt paints child widgets after their parent, so the callout and the banner lie undimmed on top of
// this.
void TourOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath dimmed;
  dimmed.addRect(QRectF(rect()));
  if (!spotlight_.isNull()) {
    QPainterPath hole;
    hole.addRoundedRect(
        QRectF(spotlight_)
            .adjusted(-SPOTLIGHT_MARGIN, -SPOTLIGHT_MARGIN, SPOTLIGHT_MARGIN, SPOTLIGHT_MARGIN),
        SPOTLIGHT_RADIUS, SPOTLIGHT_RADIUS);
    // The edge first, so the dimming covers its outer half.
    painter.setPen(QPen(QColor(QLatin1String(kit::GREEN)), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(hole);
    dimmed = dimmed.subtracted(hole);
  }
  painter.fillPath(dimmed, DIMMING);
}

// Reached through setGeometry() in start() and eventFilter(), so the callout and banner follow
// each new size.
void TourOverlay::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

// An unaccepted press would pass on to the central widget. Accepting it keeps the pages from being
// clicked during the tour, even inside the spotlight.
void TourOverlay::mousePressEvent(QMouseEvent* event) { event->accept(); }

void TourOverlay::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

// Only observes: the event goes on to the base class, so the central widget still handles its own
// resize. Outside a running tour the geometry is left alone, as start() sets it afresh.
bool TourOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_.central && event->type() == QEvent::Resize && running_)
    setGeometry(window_.central->rect());
  return QWidget::eventFilter(watched, event);
}

}  // namespace quillrake::ui::app
