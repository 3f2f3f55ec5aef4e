/*
 * Holds the Stats sub-pages in one tab widget and feeds them from a shared load. refresh() records
 * the new scope and starts load_stats_page through run_async; the result arrives in _render, which
 * keeps it in last_result_ and passes its parts to the pages. Overall is drawn only when its tab
 * is open, otherwise its drawing waits in a pending slot until _on_sub_page_changed runs it.
 * Customise dialogs redraw from the kept load without a new query. Trend and Focus refresh
 * themselves, Focus only when the data version has changed.
 */
#include "ui/pages/stats/stats_tab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QTabWidget>
#include <QVBoxLayout>
#include <mutex>
#include <utility>

#include "base/number_text.h"
#include "config/settings.h"
#include "database/engine_cache.h"
#include "database/poker_database.h"
#include "database/query_lock.h"
#include "ui/kit/guarded.h"
#include "ui/kit/theme.h"
#include "ui/pages/improve/focus_page.h"
#include "ui/pages/stats/dock_placer.h"
#include "ui/pages/stats/position_table.h"
#include "ui/pages/stats/stat_picker_dialog.h"
#include "ui/pages/stats/stats_text.h"
#include "ui/pages/stats/trend_page.h"

namespace quillrake::ui::stats {

namespace analysis = core::analysis;

namespace {

// A stored selection, or `fallback` when none is stored or the stored list is empty.
template <typename Ids>
std::vector<std::string> stored_or(const std::optional<config::StringList>& stored,
                                   const Ids& fallback) {
  if (stored && !stored->empty()) return *stored;
  return std::vector<std::string>(fallback.begin(), fallback.end());
}

// Overall's fallback selection, the same set its Reset to Default checks.
std::vector<std::string> every_registry_id() {
  std::vector<std::string> ids;
  for (const analysis::StatEntry& entry : analysis::STAT_REGISTRY) ids.emplace_back(entry.id);
  return ids;
}

}  // namespace

// The order matters: the stored selections are read before the Trend page takes them, and sub_tabs
// exists before _scroll_page makes it the parent of each page. Leaks is built before Focus, whose
// callbacks need it.
StatsTab::StatsTab(const QString& hero, database::PokerDatabase& db, const QString& currency,
                   QWidget* parent)
    : QWidget(parent),
      hero_(hero),
      db_(&db),
      currency_(currency),
      pos_filter_(database::HandFilterSpec::object()) {
  overall_ids_ = stored_or(config::get_overall_stat_ids(), every_registry_id());
  position_ids_ = stored_or(config::get_position_table_stat_ids(), POSITION_DEFAULT_STAT_IDS);
  trend_ids_ = stored_trend_stat_ids();
  trend_interval_ = config::get_trend_interval_days();

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(16, 16, 16, 16);
  outer->setSpacing(12);
  auto* top = new QHBoxLayout();
  hands_lbl = kit::lbl(QString(), 13, QLatin1String(kit::TEXT), false, true);
  top->addWidget(hands_lbl);
  top->addStretch(1);
  outer->addLayout(top);

  sub_tabs = new QTabWidget(this);
  const auto [overall, overall_layout] = _scroll_page();
  const auto [leaks, leaks_layout] = _scroll_page();
  const auto [position, position_layout] = _scroll_page();
  const auto [study, study_layout] = _scroll_page();
  overall_scroll = overall;
  overall_layout_ = overall_layout;
  overview_scroll = leaks;
  position_scroll = position;
  position_layout_ = position_layout;
  study_scroll = study;
  trend_page = new TrendPage(db, hero, trend_ids_, trend_interval_, sub_tabs);
  // Sends the Trend page's dialogs through run(), so a run_dialog set on this tab covers them as
  // well.
  trend_page->run_dialog = [this](QDialog& dialog) { return run(dialog); };
  // Keeps this tab's copies of the Trend selection and interval in step with what the page now
  // shows.
  connect(trend_page, &TrendPage::selectionChanged, this, kit::guarded([this] {
            trend_ids_ = trend_page->trend_stat_ids();
            trend_interval_ = trend_page->trend_interval_days();
          }));
  sub_tabs->addTab(overall_scroll, QStringLiteral("  Overall  "));
  sub_tabs->addTab(position_scroll, QStringLiteral("  By Position  "));

  // The Leaks page relays the analyses to Focus and redraws through the container's load.
  improve::LeaksPageHost host;
  host.render_last_load = [this] {
    if (last_result_) _render(*last_result_);
  };
  // focus_page_ is still unset when these callbacks are made. They read the member at call time,
  // so they must not be called before the Focus page is built below.
  host.focus_stop_analysis = [this] { focus_page_->stop_analysis(); };
  host.focus_pause_analysis = [this] { focus_page_->pause_analysis(); };
  host.focus_resume_analysis = [this] { focus_page_->resume_analysis(); };
  // An empty version equals no real one, so the next refresh() asks the Focus page to reload.
  host.clear_focus_requested_version = [this] { focus_requested_version_.reset(); };
  leaks_page_ = new improve::LeaksPage(db, hero, currency, std::move(host));
  improve::LeaksPage* leaks_page = leaks_page_;
  focus_page_ = new improve::FocusPage(
      hero, db,
      [leaks_page](const coaching::Leak& finding) { leaks_page->on_opportunity_study(finding); },
      [leaks_page](const coaching::Leak& request, const improve::MixGrid& actual_mix) {
        leaks_page->open_focus_grid(request, actual_mix);
      });
  connect(focus_page_, &improve::FocusPage::rebuildRequested, this, &StatsTab::rebuildRequested);
  study_layout->addWidget(focus_page_);
  sub_tabs->addTab(study_scroll, QStringLiteral("  Focus  "));
  leaks_layout->addWidget(leaks_page_);
  sub_tabs->addTab(overview_scroll, QStringLiteral("  Leaks  "));
  sub_tabs->addTab(trend_page, QStringLiteral("  Trend  "));

  // Connected after the tabs are added, because adding the first tab to an empty QTabWidget
  // already emits currentChanged.
  connect(sub_tabs, &QTabWidget::currentChanged, this,
          kit::guarded([this](int) { _on_sub_page_changed(); }));
  outer->addWidget(sub_tabs, 1);
  _build_position_filters();
}

StatsTab::~StatsTab() = default;

// Returns the page with the layout to fill. The layout belongs to the inner widget and that to the
// scroll area, so both pointers last as long as the page does.
std::pair<ScrollPage*, QVBoxLayout*> StatsTab::_scroll_page() {
  auto* scroll = new ScrollPage(sub_tabs);
  auto* inner = new QWidget(scroll);
  auto* layout = new QVBoxLayout(inner);
  layout->setContentsMargins(16, 16, 16, 40);
  layout->setSpacing(16);
  scroll->setWidget(inner);
  return {scroll, layout};
}

void StatsTab::_clear(QVBoxLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      // Out of sight at once, gone when control returns to the event loop.
      widget->hide();
      widget->deleteLater();
    }
    // takeAt hands over ownership of the item, and deleting an item does not delete its widget, so
    // the two are disposed of separately.
    delete item;
  }
}

// The lock is recursive, so a caller already holding it on this thread can call this without
// blocking itself.
long long StatsTab::_locked_hand_count() {
  std::lock_guard<std::recursive_mutex> guard(database::query_lock());
  return db_->hand_count();
}

// Draws now if `page` is the open tab, otherwise keeps the drawing for later. Each new call
// replaces the one waiting, so three loads behind a closed tab cost one drawing, the latest.
void StatsTab::draw_when_shown(QWidget* page, std::function<void()>& pending,
                               std::function<void()> draw) {
  if (sub_tabs->currentWidget() != page) {
    pending = std::move(draw);
    return;
  }
  // Drops any older drawing still waiting, which would otherwise run over this newer one at the
  // next tab change.
  pending = nullptr;
  draw();
}

void StatsTab::_on_sub_page_changed() {
  QWidget* current = sub_tabs->currentWidget();
  // The Focus page shows its own counts.
  hands_lbl->setVisible(current != study_scroll);
  // Drawn before the page is first painted, into its content while that is hidden: so the
  // content is laid out as a whole when it is shown, as a page drawn out of sight is when the
  // player opens it.
  std::function<void()>* pending = current == overall_scroll    ? &pending_overall_
                                   : current == position_scroll ? &pending_position_
                                                                : nullptr;
  if (!pending || !*pending) return;
  // The cast holds because only the Overall and By Position pages, both scroll areas, have a
  // pending slot and get this far.
  QWidget* content = static_cast<QScrollArea*>(current)->widget();
  content->hide();
  // The slot is emptied before the drawing runs, so it cannot run twice, and a new drawing queued
  // meanwhile is not wiped out.
  std::exchange(*pending, nullptr)();
  content->show();
}

// run_dialog, when set, takes the place of the blocking exec(); its result is read as a QDialog
// code, so it must return Accepted for a choice to count.
int StatsTab::run(QDialog& dialog) { return run_dialog ? run_dialog(dialog) : dialog.exec(); }

// `ids` is the caller's own list and is changed in place, then stored, before the redraw. A
// cancelled dialog leaves the list, the stored setting and the pages as they were.
void StatsTab::_customise(const StatPickerVariant& variant, std::vector<std::string>& ids,
                          void (*store)(const std::optional<config::StringList>&)) {
  StatPickerDialog dialog(variant, ids, this);
  if (run(dialog) != QDialog::Accepted) return;
  ids = dialog.selected_ids();
  store(ids);
  if (last_result_) _render(*last_result_);  // the kept load, without a query
}

// Before the first refresh() there is no scope yet, and the hero's rows are taken without any
// filter.
database::Scope StatsTab::own_rows() const {
  const std::string hero = hero_.toStdString();
  return scope_ ? scope_->rows_of(hero) : database::Scope::of(hero);
}

base::ReportingCurrency StatsTab::money() const {
  return base::ReportingCurrency(currency_.toStdString());
}

// The members are updated first, since the calls below read them. The Leaks page is told of the
// new scope before the load starts, and its engine refresh follows once the load is under way.
void StatsTab::refresh(database::PokerDatabase& db, const QString& hero, const base::Date& d_from,
                       const base::Date& d_to, const QString& currency,
                       const std::optional<QString>& stake, const std::optional<QString>& site,
                       const std::optional<QString>& session_type) {
  db_ = &db;
  hero_ = hero;
  currency_ = currency;
  scope_ = StatsScope{d_from, d_to, to_std(stake), to_std(site), to_std(session_type)};
  leaks_page_->begin_refresh(db, hero, currency,
                             improve::LeaksScope{scope_->d_from, scope_->d_to, scope_->stake,
                                                 scope_->site, scope_->session_type});
  // The earlier scope's solver rows and Leaks arguments are dropped at once; _render fills them
  // again. last_result_ stays until then, so a Customise in between redraws the previous load.
  gto_rows_.clear();
  leaks_page_args_.reset();

  // The load gets its own copies of the name and scope, so a later refresh() cannot change them
  // under it. The database is passed as a bare pointer and must outlive the load.
  database::PokerDatabase* database = db_;
  const std::string who = hero_.toStdString();
  const StatsScope scope = *scope_;
  run_async([database, who, scope] { return load_stats_page(*database, who, scope); },
            [this](const StatsPageLoad& load) { _render(load); });
  trend_page->refresh(
      db, hero, TrendScope{scope.d_from, scope.d_to, scope.stake, scope.site, scope.session_type});
  leaks_page_->refresh_engine();

  // The Focus page follows the data, not the filter bar: imports, rebuilds and a resume.
  std::string version;
  {
    // The lock covers the version read alone and is released before the Focus page is asked to
    // refresh.
    std::lock_guard<std::recursive_mutex> guard(database::query_lock());
    version = database::data_version(db_->conn);
  }
  // The remembered version is empty at first, so the first refresh() always reloads Focus; after
  // that, changing only the filters leaves it alone.
  if (version != focus_requested_version_) {
    focus_requested_version_ = version;
    ++focus_reloads_;
    focus_page_->refresh();
  }
}

// Reached with a fresh load, and again with the kept one after a Customise or when the Leaks page
// asks for a redraw. `load` may therefore be last_result_ itself, and everything below reads from
// the kept copy.
void StatsTab::_render(const StatsPageLoad& load) {
  last_result_ = load;  // also when re-drawing the kept load itself
  const StatsPageLoad& kept = *last_result_;
  gto_rows_ = kept.gto_rows;
  ++renders_;
  const database::StatsQueryResult& stats = kept.stats;
  hands_lbl->setText(qs(base::grouped_int(stats.hand_count)) + QStringLiteral(" hands"));

  // The finders ran on the load's worker; with no hands they did not run at all.
  const LeakFindings findings = stats.hand_count > 0 ? kept.findings : LeakFindings{};
  leaks_page_args_ = LeaksPageArgs{stats.values,         stats.hand_count,       stats.opp_counts,
                                   findings.cross_leaks, findings.matchup_leaks, findings.gto_leaks,
                                   kept.gto_ungraded};
  draw_when_shown(overall_scroll, pending_overall_, [this] {
    // Reads last_result_ when the drawing runs and not when it was queued, so a tab opened later
    // shows the newest load.
    const database::StatsQueryResult& shown = last_result_->stats;
    _render_overall(shown.values, shown.hand_count, shown.opp_counts);
  });
  _render_study(stats.hand_count, findings.cross_leaks);
  _render_overview(*leaks_page_args_);

  // The unfiltered numbers of the table, set before the branches below because they draw from it.
  pos_baseline_ = PositionNumbers{stats.values, stats.hand_count, kept.hero_by_position};
  // With no filter and the panel closed, the baseline is already the final table. With the panel
  // open but no filter, it is drawn at once and refresh_position_filtered follows; with a filter
  // set, only the latter runs.
  if (!pos_filter_.empty() || position_filters_open()) {
    // The open panel's counts never hold the table back; a set filter keeps the table shown
    // until its own numbers arrive.
    if (pos_filter_.empty()) _draw_position(*pos_baseline_, std::nullopt);
    refresh_position_filtered();
  } else {
    _draw_position(*pos_baseline_, std::nullopt);
  }
}

void StatsTab::_render_study(long long, const std::vector<coaching::leak_finder::LeakEntry>&) {
  // The Focus page judges all of the hero's cash hands, whatever the filters say.
}

// gto_rows_ must come from the same load as `args`; _render sets both before calling this.
void StatsTab::_render_overview(const LeaksPageArgs& args) {
  leaks_page_->render_overview(args, gto_rows_);
}

// A stop also ends a pause. Neither pause_analysis nor resume_analysis clears stopped_ again.
void StatsTab::stop_analysis() {
  stopped_ = true;
  paused_ = false;
  leaks_page_->stop_analysis();
}

void StatsTab::pause_analysis() {
  paused_ = true;
  leaks_page_->pause_analysis();
}

void StatsTab::resume_analysis() {
  paused_ = false;
  leaks_page_->resume_analysis();  // resumes Focus and forgets the version it was asked at
}

}  // namespace quillrake::ui::stats
