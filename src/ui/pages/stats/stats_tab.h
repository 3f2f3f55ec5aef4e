#pragma once

#include <QDialog>
#include <QFrame>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QTableView>
#include <QTableWidget>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/iso_datetime.h"
#include "base/money.h"
#include "config/settings.h"
#include "core/analysis/stat_registry.h"
#include "database/hand_filter.h"
#include "database/population_queries.h"
#include "database/stats_formula.h"
#include "models/hand_list_row.h"
#include "ui/filters/filter_panel.h"
#include "ui/filters/filters_button.h"
#include "ui/kit/async_runner.h"
#include "ui/pages/improve/leaks_page.h"
#include "ui/pages/stats/position_table.h"
#include "ui/pages/stats/stats_page_load.h"
#include "ui/pages/stats/trend_page.h"

class QLabel;
class QTabWidget;
class QTimer;
class QVBoxLayout;

namespace quillrake::database {
class PokerDatabase;
}

namespace quillrake::ui::improve {
class FocusPage;
}

namespace quillrake::ui::filters {
class ActiveFilterChips;
}

namespace quillrake::ui::stats {

class DockPlacer;
struct StatPickerVariant;
class ScrollPage;

/// What the Leaks page is drawn from: the hero's statistics of the load and the three finders'
/// results over it.
using LeaksPageArgs = improve::LeaksPageArgs;

/// The numbers of one By Position drawing: the ALL row's values and hand count, and the rows.
struct PositionNumbers {
  std::map<std::string, std::optional<double>> values;
  long long hand_count = 0;
  database::PositionBreakdown by_position;
};

/// A finished By Position reload: the filter it was made for, the filtered numbers (none for an
/// empty filter) and the Filters panel's figures (none when they were not wanted).
struct PositionFiltered {
  database::HandFilterSpec spec;
  std::optional<database::FormulaTable> numbers;
  std::optional<database::PositionFilterContext> context;
};

/// The one page behind the Stats section (Overall, By Position, Trend) and the Improve section
/// (Leaks, Focus): one background load of the filter bar's scope feeds Overall, By Position and
/// Leaks; Trend runs its own load of the same scope; Focus keeps its own database and hero and
/// reloads only when the data changed.
class StatsTab : public QWidget, public kit::AsyncRunner {
  Q_OBJECT
 public:
  StatsTab(const QString& hero, database::PokerDatabase& db,
           const QString& currency = QStringLiteral("£"), QWidget* parent = nullptr);
  ~StatsTab() override;

  /// Stores the scope and starts the load; every sub-page is drawn when it returns (a newer
  /// refresh drops an older load). `d_from` to `d_to` both included; absent stake, site and game
  /// type mean all of them. Reloads the Focus page when the data version has changed since it
  /// last did (or after resume_analysis).
  void refresh(database::PokerDatabase& db, const QString& hero, const base::Date& d_from,
               const base::Date& d_to, const QString& currency = QStringLiteral("£"),
               const std::optional<QString>& stake = std::nullopt,
               const std::optional<QString>& site = std::nullopt,
               const std::optional<QString>& session_type = std::nullopt);

  /// Stops the Leaks and Focus analyses for good (the window is closing).
  void stop_analysis();
  /// Holds the analyses back while the stats are rebuilt.
  void pause_analysis();
  /// Lets them run again; the next refresh reloads the Focus page whatever the data version.
  void resume_analysis();
  bool analysis_paused() const { return paused_; }
  bool analysis_stopped() const { return stopped_; }

  /// The currency symbol of the last refresh, else the one it was built with.
  const QString& currency() const { return currency_; }

  /// The five sub-pages, in tab order (Overall, By Position, Focus, Leaks, Trend); their tab
  /// bar is the window's to hide.
  QTabWidget* sub_tabs = nullptr;
  QScrollArea* overall_scroll = nullptr;
  QScrollArea* position_scroll = nullptr;
  QScrollArea* study_scroll = nullptr;
  QScrollArea* overview_scroll = nullptr;
  TrendPage* trend_page = nullptr;
  /// "{n:,} hands" of the last load; hidden while Focus is current.
  QLabel* hands_lbl = nullptr;
  /// The By Position Filters panel, docked down that page's left edge.
  filters::FilterPanel* position_filters = nullptr;

  /// Runs the Customise dialogs, Trend's too (exec() unless a test or tool sets it), and
  /// returns the code.
  std::function<int(QDialog&)> run_dialog;

  // What the pages show and remember, for tests and tools.
  const std::optional<StatsPageLoad>& last_result() const { return last_result_; }
  const std::optional<LeaksPageArgs>& leaks_page_args() const { return leaks_page_args_; }
  const std::vector<std::string>& overall_stat_ids() const { return overall_ids_; }
  const std::vector<std::string>& position_stat_ids() const { return position_ids_; }
  const std::vector<std::string>& trend_stat_ids() const { return trend_ids_; }
  int trend_interval_days() const { return trend_interval_; }
  const std::optional<StatsScope>& scope() const { return scope_; }
  /// Loads drawn so far.
  int render_count() const { return renders_; }
  improve::FocusPage* focus_page() const { return focus_page_; }
  improve::LeaksPage* leaks_page() const { return leaks_page_; }
  /// Focus reloads asked for so far.
  int focus_reloads() const { return focus_reloads_; }
  /// The newest By Position table, its frozen first column, its Filters button and its drill-down
  /// card (all null before the first drawing). The page is drawn once it is the current sub-page:
  /// until then these are of the drawing before.
  QTableWidget* position_table() const { return position_table_; }
  QTableView* position_frozen() const { return position_frozen_; }
  filters::FiltersButton* position_filters_button() const { return pos_filters_btn_; }
  QFrame* position_drilldown() const { return drill_card_; }
  /// The row labels of the drawn table, "ALL" last, and the value key behind each column.
  const std::vector<std::string>& position_row_labels() const { return position_row_labels_; }
  const std::vector<std::optional<std::string>>& position_col_stat_ids() const {
    return position_col_stat_ids_;
  }
  /// The current By Position filter (empty: none) and the 150 ms debounce before its reload.
  const database::HandFilterSpec& position_filter() const { return pos_filter_; }
  QTimer* position_debounce() const { return debounce_; }
  /// Filtered reloads started so far.
  int position_reloads() const { return position_reloads_; }
  /// By Position drawings made so far (a drawing of the same columns and rows refills the
  /// table on the page instead of building a new one).
  int position_drawings() const { return position_drawings_; }
  /// Whether the Filters panel is open (shown, whichever sub-page is current).
  bool position_filters_open() const;

  /// Starts the By Position reload for the current filter at once.
  void refresh_position_filtered();
  /// Shows or hides the Filters panel and remembers it.
  void show_position_filters(bool show);
  /// The hero's hands in scope that a saved filter keeps, for the panel's Saved filters menu.
  long long count_saved_filter(const database::HandFilterSpec& spec);

 Q_SIGNALS:
  /// The Focus page asks for Rebuild Stats Database.
  void rebuildRequested();

 private:
  // The container.
  std::pair<ScrollPage*, QVBoxLayout*> _scroll_page();
  static void _clear(QVBoxLayout* layout);
  long long _locked_hand_count();
  void _render(const StatsPageLoad& load);
  void _render_study(long long hand_count,
                     const std::vector<coaching::leak_finder::LeakEntry>& cross_leaks);
  void _render_overview(const LeaksPageArgs& args);
  int run(QDialog& dialog);
  /// A Customise dialog over `ids`: OK stores the picked ids in registry order with `store` and
  /// draws the kept load again.
  void _customise(const StatPickerVariant& variant, std::vector<std::string>& ids,
                  void (*store)(const std::optional<config::StringList>&));
  database::Scope own_rows() const;
  base::ReportingCurrency money() const;

  // Overall.
  void _render_overall(const std::map<std::string, std::optional<double>>& values,
                       long long hand_count, const std::map<std::string, long long>& opp_counts);
  void _on_overall_customise_clicked();
  void _on_stat_clicked(const core::analysis::StatEntry& stat);

  /// Runs `draw` now when `page` is the current sub-page, else keeps it in `pending` to run
  /// when the page becomes current: the player sees the same drawing either way, and a load
  /// draws only what is on screen.
  void draw_when_shown(QWidget* page, std::function<void()>& pending, std::function<void()> draw);
  void _on_sub_page_changed();

  // By Position.
  void _render_position(const std::map<std::string, std::optional<double>>& overall_values,
                        long long overall_hand_count,
                        const database::PositionBreakdown& by_position,
                        const std::optional<PositionNumbers>& baseline);
  /// _render_position of these numbers, once the page is current.
  void _draw_position(PositionNumbers numbers, std::optional<PositionNumbers> baseline);
  /// What a By Position table is built for; a drawing of the same shape only refills its cells.
  struct PositionShape {
    std::vector<PositionColumn> columns;
    std::vector<std::string> rows;  // "ALL" last
    QString message;                // the line over the table, if any
    bool operator==(const PositionShape&) const = default;
  };
  void _build_position_card(const PositionShape& shape);
  void _finish_position_card();
  void _reset_position_card();
  void _on_position_cell_double_clicked(int row, int column);
  void _show_position_hands(const std::vector<models::HandListRow>& rows, const QString& label);
  void _on_customise_clicked();

  // By Position filters.
  void _build_position_filters();
  void _on_position_filter_changed(const database::HandFilterSpec& spec);
  void _on_position_filtered(const PositionFiltered& result);
  std::optional<database::HandFilterSpec> drilldown_filter() const;

  QString hero_;
  database::PokerDatabase* db_;
  QString currency_;
  std::optional<StatsScope> scope_;
  std::optional<StatsPageLoad> last_result_;
  std::optional<LeaksPageArgs> leaks_page_args_;
  std::vector<coaching::gto_matchup_leak_finder::GtoMatchupRow> gto_rows_;
  std::optional<std::string> focus_requested_version_;
  std::vector<std::string> overall_ids_;
  std::vector<std::string> position_ids_;
  std::vector<std::string> trend_ids_;
  int trend_interval_ = 14;
  bool paused_ = false;
  bool stopped_ = false;
  int renders_ = 0;
  // The newest drawing of Overall and of By Position not made yet: their page was not current.
  std::function<void()> pending_overall_;
  std::function<void()> pending_position_;

  QVBoxLayout* overall_layout_ = nullptr;
  QVBoxLayout* position_layout_ = nullptr;
  improve::FocusPage* focus_page_ = nullptr;
  improve::LeaksPage* leaks_page_ = nullptr;
  int focus_reloads_ = 0;

  // Of the newest drawing; a drawing's widgets are deleted by the next one.
  QPointer<QTableWidget> position_table_;
  QPointer<QTableView> position_frozen_;
  QPointer<filters::FiltersButton> pos_filters_btn_;
  QPointer<QFrame> drill_card_;
  QPointer<filters::ActiveFilterChips> position_chips_;
  std::optional<PositionShape> position_shape_;
  std::vector<int> position_widths_;  // as measured, the first column's first
  int position_drawings_ = 0;
  std::vector<std::string> position_row_labels_;
  std::vector<std::optional<std::string>> position_col_stat_ids_;

  database::HandFilterSpec pos_filter_;
  std::optional<PositionNumbers> pos_baseline_;
  QTimer* debounce_ = nullptr;
  DockPlacer* pos_placer_ = nullptr;
  int position_reloads_ = 0;
};

}  // namespace quillrake::ui::stats
