/*
 * Maps page names to functions that build one widget for a given scope and start its load. Some
 * pages are built empty and take the database, hero and currency in refresh; others take those
 * three in the constructor and get only the rest of the scope in refresh. The Stats container
 * serves several names, which differ in the sub-page it opens on. The scope's database pointer
 * must be set, since the builders dereference it at once.
 */
#include "pages.h"

#include <QLayout>
#include <QTabBar>
#include <QTabWidget>

#include "ui/pages/data_analysis/data_analysis_tab.h"
#include "ui/pages/population/population_tab.h"
#include "ui/pages/results/overview_tab.h"
#include "ui/pages/results/sessions_tab.h"
#include "ui/pages/stats/stats_tab.h"

namespace page_shot {

namespace results = quillrake::ui::pages::results;
namespace ui = quillrake::ui;
using ui::stats::StatsTab;

namespace {

// A page of the window's page contract: built with no arguments, loaded by refresh.
template <class Page>
QWidget* open_refreshed(const PageScope& s) {
  auto* page = new Page;
  page->refresh(*s.db, s.hero, s.d_from, s.d_to, s.currency, s.stake, s.site, s.game_type);
  return page;
}

// The Stats container as the window shows it (no tab bar, no pane border, no spacing under the
// hands label) on one of its sub-pages.
template <auto sub_page>
QWidget* open_stats(const PageScope& s) {
  auto* stats = new StatsTab(s.hero, *s.db, s.currency);
  stats->sub_tabs->tabBar()->hide();
  stats->sub_tabs->setStyleSheet(QStringLiteral("QTabWidget::pane { border: none; }"));
  stats->layout()->setSpacing(0);
  // The sub-page is a pointer to member fixed at compile time, so each name has its own
  // instantiation. It is made current before refresh, so the load starts with that page in front.
  stats->sub_tabs->setCurrentWidget(stats->*sub_page);
  stats->refresh(*s.db, s.hero, s.d_from, s.d_to, s.currency, s.stake, s.site, s.game_type);
  return stats;
}

QWidget* open_population(const PageScope& s) {
  auto* page = new ui::population::PopulationTab(s.hero, *s.db, s.currency);
  page->refresh(s.d_from, s.d_to, s.stake, s.site, s.game_type);
  return page;
}

QWidget* open_data_analysis(const PageScope& s) {
  auto* page = new ui::data_analysis::DataAnalysisTab(s.hero, *s.db, s.currency);
  page->refresh(s.d_from, s.d_to, s.stake, s.site, s.game_type);
  return page;
}

}  // namespace

const std::vector<PageEntry>& pages() {
  // Built on the first call and shared afterwards. Callers compare iterators taken from separate
  // calls, which is valid only because they get the same vector.
  static const std::vector<PageEntry> entries = {
      {"overview", open_refreshed<results::OverviewTab>},
      {"sessions", open_refreshed<results::SessionsTab>},
      {"stats/overall", open_stats<&StatsTab::overall_scroll>},
      {"stats/position", open_stats<&StatsTab::position_scroll>},
      {"stats/trend", open_stats<&StatsTab::trend_page>},
      {"improve/leaks", open_stats<&StatsTab::overview_scroll>},
      {"improve/focus", open_stats<&StatsTab::study_scroll>},
      {"population", open_population},
      {"data_analysis", open_data_analysis},
  };
  return entries;
}

}  // namespace page_shot
