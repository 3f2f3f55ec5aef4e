// The Stats container: its sub-pages, its one load and what it feeds, the Focus reloads and
// the analysis relays.
#include <QCheckBox>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>

#include "config/settings.h"
#include "core/analysis/stat_registry.h"
#include "database/hand_filter.h"
#include "database/query_lock.h"
#include "stats_fixture.h"
#include "ui/pages/improve/focus_page.h"
#include "ui/pages/improve/leaks_page.h"
#include "ui/pages/stats/stat_picker_dialog.h"
#include "ui/pages/stats/stats_page_load.h"
#include "ui/pages/stats/trend_page.h"

namespace quillrake::ui::stats {
namespace {

using test_support::HANDS;
using test_support::HERO;
using test_support::LIMIT_MS;
using test_support::StatsPageTest;

using StatsTabTest = StatsPageTest;

// Checks the container before any refresh: the pages exist and are in place, but nothing has been
// loaded or drawn.
TEST_F(StatsTabTest, HoldsTheFiveSubPagesInTabOrderWithAnEmptyHandsLabel) {
  StatsTab& stats = make_tab();
  ASSERT_EQ(stats.sub_tabs->count(), 5);
  const std::vector<QWidget*> pages = {stats.overall_scroll, stats.position_scroll,
                                       stats.study_scroll, stats.overview_scroll, stats.trend_page};
  // The spaces around the names are part of the tab texts and are compared too.
  const QStringList labels = {"  Overall  ", "  By Position  ", "  Focus  ", "  Leaks  ",
                              "  Trend  "};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(stats.sub_tabs->widget(i), pages[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(stats.sub_tabs->tabText(i), labels[i]);
  }
  // Focus and Leaks sit inside scroll areas, so the tab holds the area and the page is one of its
  // descendants; Trend is a tab page itself.
  EXPECT_TRUE(stats.study_scroll->isAncestorOf(stats.focus_page()));
  EXPECT_TRUE(stats.overview_scroll->isAncestorOf(stats.leaks_page()));
  EXPECT_EQ(stats.leaks_page()->render_count(), 0);
  EXPECT_EQ(stats.trend_page->load_count(), 0);
  EXPECT_TRUE(stats.hands_lbl->text().isEmpty());
  EXPECT_FALSE(stats.last_result().has_value());
}

// A single refresh runs one load, and each page takes its numbers from that same result, so the
// pages cannot disagree with each other.
TEST_F(StatsTabTest, OneLoadFeedsTheHandsLabelOverallByPositionAndLeaks) {
  StatsTab& stats = make_tab();
  refresh();
  EXPECT_EQ(stats.render_count(), 1);
  EXPECT_EQ(stats.hands_lbl->text(), QStringLiteral("300 hands"));
  ASSERT_TRUE(stats.leaks_page_args().has_value());
  EXPECT_EQ(stats.leaks_page_args()->hand_count, HANDS);
  // The Leaks arguments carry the load's own values, not figures computed a second time.
  EXPECT_EQ(stats.leaks_page_args()->values, stats.last_result()->stats.values);
  // By Position, not on screen, is drawn when it is shown.
  EXPECT_EQ(stats.position_table(), nullptr);
  // Opening the tab draws the table at once from the kept load, which is why no settle() follows.
  stats.sub_tabs->setCurrentWidget(stats.position_scroll);
  ASSERT_NE(stats.position_table(), nullptr);
  EXPECT_EQ(stats.position_row_labels().back(), "ALL");
  // The Leaks page is drawn from this load's args and GTO rows.
  const improve::LeaksPage* leaks = stats.leaks_page();
  EXPECT_GE(leaks->render_count(), 1);
  ASSERT_TRUE(leaks->leaks_page_args().has_value());
  EXPECT_EQ(leaks->leaks_page_args()->hand_count, HANDS);
  EXPECT_EQ(leaks->leaks_page_args()->cross_leaks, stats.leaks_page_args()->cross_leaks);
  EXPECT_EQ(leaks->gto_rows().size(), stats.last_result()->gto_rows.size());
  // The fixture's refresh passes "cash" unless told otherwise, and that scope must reach Leaks
  // unchanged.
  EXPECT_EQ(leaks->scope().session_type, std::optional<std::string>("cash"));
}

// The refresh hands its scope to Trend, which runs its own load of it.
TEST_F(StatsTabTest, ARefreshReachesTrendWithTheFilterBarsScope) {
  StatsTab& stats = make_tab();
  // Calls the container directly because the fixture's refresh() has no way to pass a stake and a
  // site.
  stats.refresh(*db, HERO, {2026, 1, 2}, {2026, 1, 20}, QStringLiteral("£"), QStringLiteral("NL10"),
                QStringLiteral("demo"), QStringLiteral("cash"));
  settle();
  const TrendPage* trend = stats.trend_page;
  ASSERT_TRUE(trend->scope().has_value());
  EXPECT_EQ(*trend->scope(),
            (TrendScope{base::Date{2026, 1, 2}, base::Date{2026, 1, 20}, std::string("NL10"),
                        std::string("demo"), std::string("cash")}));
  EXPECT_EQ(trend->load_count(), 1);
  EXPECT_EQ(trend->render_count(), 1);
  // The second refresh drops the stake and the site, so a scope that kept old fields would show up
  // here as NL10 or demo.
  refresh();
  EXPECT_EQ(trend->load_count(), 2);
  EXPECT_EQ(*trend->scope(), (TrendScope{base::Date{2000, 1, 1}, base::Date{2030, 1, 1},
                                         std::nullopt, std::nullopt, std::string("cash")}));
}

// Trend's Customise runs through the container's dialog runner and its choice is kept there.
TEST_F(StatsTabTest, TrendsCustomiseRunsThroughTheContainerAndIsCopiedBack) {
  StatsTab& stats = make_tab();
  refresh();
  answer = [](QDialog& dialog) {
    // The reference cast throws if another dialog arrives, so the test cannot go on with the wrong
    // type.
    auto& picker = dynamic_cast<StatPickerDialog&>(dialog);
    picker.box("three_bet")->setChecked(false);
    picker.interval_box(0)->setChecked(true);  // Weekly
    return static_cast<int>(QDialog::Accepted);
  };
  stats.trend_page->customise_button->click();
  // The default is VPIP, PFR and 3-bet, so unchecking one leaves two. The choice is copied back
  // during the click, before the new load has finished.
  EXPECT_EQ(stats.trend_stat_ids(), (std::vector<std::string>{"vpip", "pfr"}));
  EXPECT_EQ(stats.trend_interval_days(), 7);
  // The interval is written to the settings too, so it outlasts this container.
  EXPECT_EQ(config::get_trend_interval_days(), 7);
  settle();
  // The refresh was the first load; the new columns and interval need a second.
  EXPECT_EQ(stats.trend_page->load_count(), 2);
}

// The Leaks page's redraws go through the container's kept load, without a query.
TEST_F(StatsTabTest, TheLeaksPageRedrawsEverySubPageFromTheKeptLoad) {
  StatsTab& stats = make_tab();
  refresh();
  const int trend_loads = stats.trend_page->load_count();
  const int leaks_drawn = stats.leaks_page()->render_count();
  // Calls the page's handler directly, as if the player had picked the category. No settle()
  // follows, because the redraw happens within the call.
  stats.leaks_page()->on_leak_category_changed(QStringLiteral("Preflop"));
  EXPECT_EQ(stats.render_count(), 2);
  EXPECT_GT(stats.leaks_page()->render_count(), leaks_drawn);
  EXPECT_EQ(stats.leaks_page()->leak_category(), QStringLiteral("Preflop"));
  // Trend has its own load, so an unchanged count shows that a redraw does not start it again.
  EXPECT_EQ(stats.trend_page->load_count(), trend_loads);
  EXPECT_EQ(stats.focus_reloads(), 1);
}

// Only the newest load of the channel is drawn.
TEST_F(StatsTabTest, TwoQuickRefreshesDrawTheSecond) {
  StatsTab& stats = make_tab();
  // One day from the middle of the hands. The two ASSERTs below make sure that it holds some hands
  // but not all, so the result tells which of the two loads was drawn.
  const base::Date day = hands[150].played_at->date();
  const long long on_day = hands_between(day, day);
  ASSERT_GT(on_day, 0);
  ASSERT_LT(on_day, HANDS);
  stats.refresh(*db, HERO, {2000, 1, 1}, {2030, 1, 1});
  // Sent without waiting, so the first load is already outdated when its result could be drawn.
  stats.refresh(*db, HERO, day, day);
  settle();
  // One drawing, not two: the outdated result is dropped rather than drawn and then replaced.
  EXPECT_EQ(stats.render_count(), 1);
  EXPECT_EQ(stats.last_result()->stats.hand_count, on_day);
  EXPECT_EQ(stats.hands_lbl->text(), QString::number(on_day) + QStringLiteral(" hands"));
}

TEST_F(StatsTabTest, AnEmptyDatabaseShowsZeroHandsAndFindsNothing) {
  // Emptying this table is enough to bring the hand count to zero, although SetUp has imported 300
  // hands.
  db->conn.execute("DELETE FROM hand_player_stats");
  StatsTab& stats = make_tab();
  refresh();
  EXPECT_EQ(stats.hands_lbl->text(), QStringLiteral("0 hands"));
  // The arguments must exist even with no hands; it is the three lists of findings that are empty.
  ASSERT_TRUE(stats.leaks_page_args().has_value());
  EXPECT_TRUE(stats.leaks_page_args()->cross_leaks.empty());
  EXPECT_TRUE(stats.leaks_page_args()->matchup_leaks.empty());
  EXPECT_TRUE(stats.leaks_page_args()->gto_leaks.empty());
}

// The Focus page follows the data, not the filter bar.
TEST_F(StatsTabTest, FocusReloadsOnlyOnANewDataVersionAndAfterResume) {
  StatsTab& stats = make_tab();
  const improve::FocusPage* focus = stats.focus_page();
  EXPECT_EQ(focus->loads_applied(), 0);
  refresh();
  EXPECT_EQ(stats.focus_reloads(), 1);
  EXPECT_GE(focus->loads_applied(), 1) << "the Focus page did not load";
  // Two changes of the filter bar over the same data, first the dates and then both game types
  // instead of cash. Neither may count as a reload.
  refresh({2026, 1, 1}, {2026, 1, 5});
  refresh({2026, 1, 1}, {2026, 1, 5}, std::nullopt);
  EXPECT_EQ(stats.focus_reloads(), 1) << "a filter change reloaded Focus";

  // Generates 320 hands but imports only the last 20, so that the data changes while the filter
  // can stay as it was.
  const std::vector<models::Hand> more = core::parsers::generate_demo_hands(HANDS + 20, 7);
  import(std::vector<models::Hand>(more.begin() + HANDS, more.end()));
  // Taken after the import and before the refresh, so that only loads caused by the refresh are
  // counted.
  const int loads_before_import = focus->loads_applied();
  refresh();
  EXPECT_EQ(stats.focus_reloads(), 2) << "an import did not reload Focus";
  EXPECT_GT(focus->loads_applied(), loads_before_import);
  refresh();
  // Once the new data version has been seen, refreshing again does not reload.
  EXPECT_EQ(stats.focus_reloads(), 2);

  stats.pause_analysis();
  stats.resume_analysis();
  // The data is unchanged, so only the pause and resume can be the reason for this reload.
  refresh();
  EXPECT_EQ(stats.focus_reloads(), 3) << "the refresh after resume did not reload Focus";
}

TEST_F(StatsTabTest, TheHandsLabelHidesOnFocusAlone) {
  StatsTab& stats = make_tab();
  // isVisible() is false for each child of a hidden window, so the container must be on screen for
  // the label check to mean anything.
  stats.show();
  refresh();
  // Focus comes second, so the pages after it also check that the label returns once it has been
  // hidden.
  for (QWidget* page :
       std::vector<QWidget*>{stats.position_scroll, stats.study_scroll, stats.overview_scroll,
                             stats.trend_page, stats.overall_scroll}) {
    stats.sub_tabs->setCurrentWidget(page);
    EXPECT_EQ(stats.hands_lbl->isVisible(), page != stats.study_scroll)
        << page->metaObject()->className();
  }
}

TEST_F(StatsTabTest, RelaysPauseResumeAndStopToLeaksAndFocus) {
  StatsTab& stats = make_tab();
  const improve::FocusPage* focus = stats.focus_page();
  const improve::LeaksPage* leaks = stats.leaks_page();
  stats.pause_analysis();
  EXPECT_TRUE(stats.analysis_paused());
  EXPECT_TRUE(leaks->analysis_paused());
  EXPECT_TRUE(focus->analysis_paused());
  stats.resume_analysis();
  EXPECT_FALSE(stats.analysis_paused());
  EXPECT_FALSE(leaks->analysis_paused());
  EXPECT_FALSE(focus->analysis_paused());
  // A pause leaves the flights open so that later loads can run; stopping closes them.
  EXPECT_FALSE(leaks->filtered_flight().closed());
  EXPECT_FALSE(focus->flight().closed());
  stats.stop_analysis();
  EXPECT_TRUE(stats.analysis_stopped());
  EXPECT_TRUE(leaks->filtered_flight().closed());
  EXPECT_TRUE(focus->flight().closed());
}

TEST_F(StatsTabTest, FocusRebuildRequestReachesTheContainer) {
  StatsTab& stats = make_tab();
  int asked = 0;
  // Counts the signals, so a relay connected twice would fail as well as one that is missing.
  QObject::connect(&stats, &StatsTab::rebuildRequested, [&] { ++asked; });
  Q_EMIT stats.focus_page()->rebuildRequested();
  EXPECT_EQ(asked, 1);
}

// ---- the selections read at construction -------------------------------------------------

TEST_F(StatsTabTest, StoredSelectionsAreReadOnceAndAnEmptyListCountsAsUnset) {
  // Stored before make_tab(), since the container reads its selections while it is being built.
  config::set_overall_stat_ids(config::StringList{});
  config::set_position_table_stat_ids(config::StringList{"vpip", "pfr"});
  config::set_trend_stat_ids(config::StringList{});
  StatsTab& stats = make_tab();
  // An empty stored list gives every registry statistic for Overall, and the three defaults for
  // Trend, rather than a page with nothing on it.
  EXPECT_EQ(stats.overall_stat_ids().size(), core::analysis::STAT_REGISTRY.size());
  EXPECT_EQ(stats.position_stat_ids(), (std::vector<std::string>{"vpip", "pfr"}));
  EXPECT_EQ(stats.trend_stat_ids(), (std::vector<std::string>{"vpip", "pfr", "three_bet"}));
  EXPECT_EQ(stats.trend_interval_days(), 14);
  // A later write to the settings does not reach the running container; it keeps the list it
  // started with.
  config::set_position_table_stat_ids(config::StringList{"wtsd"});
  EXPECT_EQ(stats.position_stat_ids(), (std::vector<std::string>{"vpip", "pfr"}));
}

// ---- the load itself ---------------------------------------------------------------------

struct LoadCase {
  const char* name;
  // No value means both game types.
  std::optional<std::string> game;
  // Whether the load touches the table that the test removes.
  bool reads_matchup_lines;
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

// Uses the page fixture for its database only; these cases call the load directly and build no
// container.
class LoadQueries : public StatsPageTest, public ::testing::WithParamInterface<LoadCase> {};

// With the matchup lines gone, a load that still reads them fails: so a tournament load runs
// only its three queries, and a cash load or one of both game types runs all six.
TEST_P(LoadQueries, MatchupQueriesRunUnlessTheGameIsTournament) {
  const LoadCase& c = GetParam();
  const StatsScope scope{base::Date{2000, 1, 1}, base::Date{2030, 1, 1}, std::nullopt, std::nullopt,
                         c.game};
  // The load runs on the test's own thread here, so the test holds the query lock itself. The
  // mutex is recursive, so taking it again on the same thread does not deadlock.
  std::lock_guard<std::recursive_mutex> guard(database::query_lock());
  // A first load with the table in place shows that there are matchup lines to read, so the
  // failure further down comes from the missing table.
  const StatsPageLoad before = load_stats_page(*db, HERO.toStdString(), scope);
  if (c.reads_matchup_lines) {
    EXPECT_FALSE(before.matchups.first.empty());
    // Either graded rows or an ungraded count will do, since both come from the matchup lines.
    EXPECT_GT(static_cast<long long>(before.gto_rows.size()) + before.gto_ungraded, 0);
  }
  db->conn.execute("DROP TABLE preflop_matchup_lines");
  if (c.reads_matchup_lines) {
    EXPECT_THROW(load_stats_page(*db, HERO.toStdString(), scope), std::exception);
  } else {
    // Succeeds without the table and leaves the matchup members at their empty values, so pages
    // can read them without asking for the game type.
    const StatsPageLoad load = load_stats_page(*db, HERO.toStdString(), scope);
    EXPECT_TRUE(load.matchups.first.empty());
    EXPECT_TRUE(load.matchups.second.empty());
    EXPECT_TRUE(load.gto_rows.empty());
    EXPECT_EQ(load.gto_ungraded, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Games, LoadQueries,
                         ::testing::Values(LoadCase{"cash", "cash", true},
                                           LoadCase{"both", std::nullopt, true},
                                           LoadCase{"tournament", "tournament", false}),
                         [](const ::testing::TestParamInfo<LoadCase>& param) {
                           return std::string(param.param.name);
                         });

// The finders may run on the worker: the same results as over the load's own members.
TEST_F(StatsTabTest, TheLoadsFindingsAreTheFindersOverItsMembers) {
  const StatsScope scope{base::Date{2000, 1, 1}, base::Date{2030, 1, 1}, std::nullopt, std::nullopt,
                         std::string("cash")};
  std::lock_guard<std::recursive_mutex> guard(database::query_lock());
  StatsPageLoad load = load_stats_page(*db, HERO.toStdString(), scope);
  // Copied before the load is changed below, as a record of what the load found itself.
  const LeakFindings kept = load.findings;
  EXPECT_EQ(find_stats_leaks(load), kept);
  // Only the count is cleared while the values stay, which shows that the finders check for zero
  // hands before they look at anything else.
  load.stats.hand_count = 0;
  EXPECT_EQ(find_stats_leaks(load), LeakFindings{});
}

// A sub-page that is not on screen when a load (or a filtered reload) arrives is drawn when
// the player opens it, and shows just what it would have shown had it been open all along.
struct ShownLaterCase {
  const char* name;
  bool overall;        // else By Position
  const char* filter;  // a By Position filter set before the load, or null
};
void PrintTo(const ShownLaterCase& c, std::ostream* os) { *os << c.name; }

class ShownLater : public StatsPageTest, public ::testing::WithParamInterface<ShownLaterCase> {};

// Runs two containers over the same database. One has the page open during the load, the other has
// a different page open and switches afterwards; then both are compared.
TEST_P(ShownLater, IsWhatItWouldHaveBeenOnScreenAllAlong) {
  const ShownLaterCase& c = GetParam();
  const auto page_of = [&](StatsTab& t) {
    return c.overall ? t.overall_scroll : t.position_scroll;
  };
  const auto other_of = [&](StatsTab& t) {
    return c.overall ? t.position_scroll : t.overall_scroll;
  };
  StatsTab& later = make_tab();
  StatsTab open(HERO, *db, QStringLiteral("£"));
  // The images are compared pixel by pixel, so both windows need the same size.
  open.resize(later.size());
  later.sub_tabs->setCurrentWidget(other_of(later));
  open.sub_tabs->setCurrentWidget(page_of(open));
  later.show();
  open.show();
  // The filter is set before the refresh in both, so the page that is drawn later has to remember
  // it.
  for (StatsTab* t : {&later, &open}) {
    if (c.filter) t->position_filters->load_spec(database::HandFilterSpec::parse(c.filter));
    t->refresh(*db, HERO, {2000, 1, 1}, {2030, 1, 1}, QStringLiteral("£"), std::nullopt,
               std::nullopt, QStringLiteral("cash"));
  }
  // settle() watches only the fixture's own container, so both are waited for here.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (StatsTab* t : {&later, &open})
          if (kit::has_running_async_work(t) || t->position_debounce()->isActive()) return false;
        return true;
      },
      LIMIT_MS));
  QApplication::processEvents();
  // Not drawn while out of sight.
  EXPECT_TRUE(page_of(later)->widget()->findChildren<QFrame*>().empty());
  // In the overall case By Position is the page left open, so its table does exist; in the others
  // it must still be missing.
  EXPECT_EQ(later.position_table() == nullptr, !c.overall);

  later.sub_tabs->setCurrentWidget(page_of(later));
  QApplication::processEvents();
  const QImage seen = page_of(later)->grab().toImage();
  const QImage expected = page_of(open)->grab().toImage();
  // Two null images would compare as equal, so one is checked first.
  ASSERT_FALSE(seen.isNull());
  EXPECT_TRUE(seen == expected) << "the page drawn on showing looks different";
  if (c.overall) return;
  // What the pixels do not show: the cells' tooltips, the rows and the Filters button.
  EXPECT_EQ(later.position_row_labels(), open.position_row_labels());
  QTableWidget* a = later.position_table();
  QTableWidget* b = open.position_table();
  // The sizes are asserted before the loops, because item() returns null outside a table and the
  // cells are dereferenced.
  ASSERT_EQ(a->rowCount(), b->rowCount());
  ASSERT_EQ(a->columnCount(), b->columnCount());
  for (int r = 0; r < a->rowCount(); ++r)
    for (int col = 0; col < a->columnCount(); ++col) {
      EXPECT_EQ(a->item(r, col)->text(), b->item(r, col)->text());
      EXPECT_EQ(a->item(r, col)->toolTip(), b->item(r, col)->toolTip());
    }
  // A filtered table compares itself with the unfiltered numbers.
  EXPECT_EQ(a->item(0, 1)->toolTip().isEmpty(), c.filter == nullptr);
  // The button's count comes from the active filters, so it must be right even if the page was
  // hidden when they were set.
  EXPECT_EQ(later.position_filters_button()->count(), open.position_filters_button()->count());
}

INSTANTIATE_TEST_SUITE_P(Pages, ShownLater,
                         ::testing::Values(ShownLaterCase{"overall", true, nullptr},
                                           ShownLaterCase{"by_position", false, nullptr},
                                           ShownLaterCase{"by_position_filtered", false,
                                                          R"({"pot_type": ["3bet"]})"}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace quillrake::ui::stats
