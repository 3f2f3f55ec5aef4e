// The By Position filters: the Filters panel docked down the page's left edge, and the
// debounced background reload of the table under its filter.
#include <QTimer>
#include <mutex>

#include "config/logging.h"
#include "config/saved_filters.h"
#include "database/poker_database.h"
#include "database/population_queries.h"
#include "database/query_lock.h"
#include "database/stats_queries.h"
#include "ui/filters/filter_panel.h"
#include "ui/filters/filters_button.h"
#include "ui/kit/guarded.h"
#include "ui/pages/stats/dock_placer.h"
#include "ui/pages/stats/stats_tab.h"

namespace quillrake::ui::stats {

namespace {

/// The panel's name in the filter-panel store.
constexpr std::string_view PANEL_NAME = "by_position";
/// The wait after the last of a burst of filter changes before the reload.
constexpr int DEBOUNCE_MS = 150;

const config::Logger& log() { return config::get_logger("ui.position_filters"); }

}  // namespace

// Builds the panel, the debounce timer and the placer, starting with an empty filter and no
// baseline. position_scroll must already exist and be a ScrollPage, since it is the panel's parent
// and is cast without a check for the placer.
void StatsTab::_build_position_filters() {
  pos_filter_ = database::HandFilterSpec::object();
  pos_baseline_.reset();
  // The rows are positions, and the filter bar sets the stakes and the site.
  position_filters = new filters::FilterPanel(
      true, {"pos", "stakes", "sites"},
      [this](const database::HandFilterSpec& spec) { return count_saved_filter(spec); },
      position_scroll);
  // A child that is not hidden explicitly would appear together with its parent.
  position_filters->hide();
  connect(position_filters, &filters::FilterPanel::changed, this,
          kit::guarded(
              [this](const database::HandFilterSpec& spec) { _on_position_filter_changed(spec); }));
  connect(position_filters, &filters::FilterPanel::closed, this,
          kit::guarded([this] { show_position_filters(false); }));
  debounce_ = new QTimer(this);
  debounce_->setSingleShot(true);
  debounce_->setInterval(DEBOUNCE_MS);
  connect(debounce_, &QTimer::timeout, this, kit::guarded([this] { refresh_position_filtered(); }));
  pos_placer_ = new DockPlacer(static_cast<ScrollPage*>(position_scroll), position_filters);
  // The placer is made first, so that its event filter sees this show() and docks the panel.
  if (config::get_panel_open(PANEL_NAME, false)) position_filters->show();
}

bool StatsTab::position_filters_open() const {
  // isHidden() tells whether the panel itself was hidden, so it still counts as open while the
  // page around it is not on screen.
  return position_filters && !position_filters->isHidden();
}

void StatsTab::show_position_filters(bool show) {
  position_filters->setVisible(show);
  config::set_panel_open(PANEL_NAME, show);
  pos_placer_->place();
  if (pos_filters_btn_) pos_filters_btn_->setChecked(show);
  // Opening reloads at once because a reload with the panel shut and no filter skips the context
  // query, which leaves the panel's options and counts unfilled.
  if (show) refresh_position_filtered();
}

// The new filter is stored at once and only the reload waits. A result still under way for the old
// filter then fails the comparison in _on_position_filtered() and is dropped.
void StatsTab::_on_position_filter_changed(const database::HandFilterSpec& spec) {
  pos_filter_ = spec;
  if (pos_filters_btn_)
    pos_filters_btn_->set_count(static_cast<int>(position_filters->active_keys().size()));
  debounce_->start();  // a burst of changes reloads once, after its last
}

void StatsTab::refresh_position_filtered() {
  // Without the unfiltered baseline there is nothing to draw or compare against, so the reload is
  // skipped.
  if (!db_ || !pos_baseline_) return;
  const database::HandFilterSpec spec = pos_filter_;
  const database::Scope scope = own_rows();
  const bool filtered = !spec.empty();
  // With a filter both queries run, with an open panel and no filter only the context query does,
  // and with neither the result comes back empty and just redraws the baseline.
  const bool want_context = position_filters_open() || filtered;
  position_filters->set_busy(true);
  ++position_reloads_;
  database::PokerDatabase* database = db_;
  run_async(
      [database, spec, scope, filtered, want_context] {
        PositionFiltered result{spec, std::nullopt, std::nullopt};
        if (filtered) result.numbers = database::position_table_query(*database, scope, spec);
        if (want_context)
          result.context = database::position_filter_context(*database, scope, spec);
        return result;
      },
      [this](const PositionFiltered& result) { _on_position_filtered(result); },
      [this](const QString& message) {
        // A failure must end the busy state as well; the table keeps the numbers it had.
        position_filters->set_busy(false);
        log().warning("By Position filters failed: " + message.toStdString());
      },
      QStringLiteral("position_filter"));
}

void StatsTab::_on_position_filtered(const PositionFiltered& result) {
  // A newer change waits for its own reload, which ends the busy state.
  if (result.spec != pos_filter_) return;
  position_filters->set_busy(false);
  if (result.context) {
    position_filters->set_options(result.context->pot_max, result.context->missing);
    position_filters->set_counts(result.context->counts);
    position_filters->set_summary(result.context->shown, result.context->total);
  }
  // The baseline may have been reset while the queries ran, so it is checked again here.
  if (!pos_baseline_) return;
  // No numbers means no filter was set: the baseline becomes the table itself, with nothing to
  // compare it to.
  if (!result.numbers) {
    _draw_position(*pos_baseline_, std::nullopt);
    return;
  }
  // The filtered numbers fill the table, and the baseline goes along for the cells' tooltips.
  _draw_position(PositionNumbers{result.numbers->all.values, result.numbers->all.hand_count,
                                 result.numbers->by_position},
                 *pos_baseline_);
}

// The panel calls this back to count the hands of a filter. It queries directly under the lock
// instead of through run_async, so the caller waits for the answer.
long long StatsTab::count_saved_filter(const database::HandFilterSpec& spec) {
  std::lock_guard<std::recursive_mutex> guard(database::query_lock());
  return database::position_filter_context(*db_, own_rows(), spec).shown;
}

}  // namespace quillrake::ui::stats
