/*
 * Checks the main window from outside: its title, menus, measures, banners, page navigation and
 * shutdown. Stored state such as the active profile, the hand folders, the sidebar choice or the
 * clock is set before open_window(), and the widgets are then read through parts(). Tests that
 * compare positions or send keys also show the window and wait, because layouts and shortcuts need
 * a window that is really up. Calls that block, such as closing or opening a modal dialog, are
 * watched by a zero-delay timer queued beforehand, which fires inside the blocking call's own
 * event loop.
 */
#include "ui/app/app_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <ostream>

#include "config/profiles.h"
#include "ui/kit/gate.h"
#include "ui/kit/header_banner.h"
#include "ui/kit/sidebar_nav.h"
#include "ui/pages/results/monthly_report_dialog.h"
#include "ui/pages/stats/stats_tab.h"
#include "ui/placeholders/page_scope.h"
#include "window_fixture.h"

namespace quillrake::ui::app {
namespace {

using test::WindowTest;

namespace fs = std::filesystem;

using AppWindowTest = WindowTest;

struct TitleCase {
  const char* profile;  // null: the default profile
  const char* title;
};

// GoogleTest calls this to name the case in its output. The null profile is swapped for a word
// because streaming a null char pointer is undefined.
void PrintTo(const TitleCase& c, std::ostream* os) { *os << (c.profile ? c.profile : "Default"); }

class WindowTitleTest : public WindowTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(WindowTitleTest, NamesEveryProfileButTheDefault) {
  // The profile has to be active before open_window(), since the title is read straight after it.
  if (GetParam().profile != nullptr) {
    config::set_active_profile(config::create_profile(GetParam().profile));
  }
  open_window();
  EXPECT_EQ(window->windowTitle(), QString::fromUtf8(GetParam().title));
}

// "Default Two" shows that only the default profile itself goes unnamed, not a profile whose name
// merely starts with that word.
INSTANTIATE_TEST_SUITE_P(Profiles, WindowTitleTest,
                         ::testing::Values(TitleCase{nullptr, "Quillrake"},
                                           TitleCase{"Demo", "Quillrake — Demo"},
                                           TitleCase{"Default Two", "Quillrake — Default Two"}));

TEST_F(AppWindowTest, MenuBarHoldsTheEntriesInOrder) {
  open_window();
  // Flattens the menu bar into one list, with top titles flush left, entries indented by two
  // spaces and separators as dashes, so a single comparison covers wording, grouping and order.
  QStringList seen;
  for (QAction* top : window->menuBar()->actions()) {
    seen << top->text();
    for (QAction* entry : top->menu()->actions()) {
      seen << (entry->isSeparator() ? QStringLiteral("  ---") : "  " + entry->text());
    }
  }
  const QStringList golden = {"&File",
                              "  Import Hand Files...",
                              "  Import Hand Folder...",
                              "  ---",
                              "  Manage Hand History Folders...",
                              "  Switch Profile...",
                              "  Settings...",
                              "  ---",
                              "  Exit",
                              "&Tools",
                              "  Backup My Data...",
                              "  Restore from Backup...",
                              "  ---",
                              "  Verify Database Health...",
                              "  Rebuild Stats Database...",
                              "  Database && Diagnostics...",
                              "  ---",
                              "  Load Demo Data...",
                              "&Update",
                              "  Check for Updates...",
                              "  Current Version...",
                              "&Help",
                              "  Getting Started...",
                              "  Take the Tour...",
                              "  ---",
                              "  Report a Bug...",
                              "  About Quillrake..."};
  EXPECT_EQ(seen, golden);
  // "&&" is a literal ampersand: the entry shows one and has no access key from it.
  QAction* diagnostics = nullptr;
  // Index 1 is Tools, the second title in the golden list, which has already been compared above.
  for (QAction* a : window->menuBar()->actions()[1]->menu()->actions()) {
    if (a->text().startsWith("Database")) diagnostics = a;
  }
  ASSERT_NE(diagnostics, nullptr);
  // Qt derives iconText() from the text by dropping "..." and access-key marks, so "&&" comes out
  // as "&". With a single ampersand in the menu text, none would be left here.
  EXPECT_EQ(diagnostics->iconText(), "Database & Diagnostics");  // without the ellipsis
}

TEST_F(AppWindowTest, BuildsTheHeaderPagesAndMeasures) {
  open_window();
  EXPECT_EQ(window->minimumSize(), QSize(1300, 800));
  EXPECT_EQ(window->size(), QSize(1680, 1000));
  EXPECT_TRUE(window->acceptDrops());
  EXPECT_EQ(parts().header->height(), 128);
  EXPECT_EQ(parts().header->top_height(), 76);
  // The logo row's 76 and the filter bar's 52 add up to the header's 128, so changing one of the
  // three means changing another.
  EXPECT_EQ(parts().filter_bar->height(), 52);
  EXPECT_EQ(parts().header_hands_lbl->text(), "Hero: DemoHero  |  240 hands loaded");
  EXPECT_EQ(parts().folder_warning_lbl->toolTip(),
            "File > Manage Hand History Folders to fix this");
  EXPECT_TRUE(parts().folder_warning_lbl->isHidden());

  ASSERT_EQ(parts().tabs->count(), 5);
  const QStringList labels = {"  Overview  ", "  Sessions  ", "  Stats  ", "  Population  ",
                              "  Data Analysis  "};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(parts().tabs->tabText(i), labels[i]);
  EXPECT_EQ(parts().tabs->widget(0), static_cast<QWidget*>(parts().tab_overview));
  EXPECT_EQ(parts().tabs->widget(2), static_cast<QWidget*>(parts().tab_stats));
  // Both tab bars are hidden because the sidebar does the switching; the tab widgets serve as page
  // stacks.
  EXPECT_TRUE(parts().tabs->tabBar()->isHidden());
  EXPECT_TRUE(parts().tab_stats->sub_tabs->tabBar()->isHidden());
  EXPECT_EQ(parts().tab_stats->sub_tabs->styleSheet(), "QTabWidget::pane { border: none; }");
  EXPECT_EQ(parts().tab_stats->layout()->spacing(), 0);
  // The pages hold their scope once the first cascade ran.
  EXPECT_EQ(overview_scope(), "DemoHero | 2026-01-01 | 2026-01-20 | all | all | cash");
  EXPECT_EQ(parts().tab_overview->currency(), "£");
}

// The filter bar's labels, left to right.
QList<QLabel*> filter_labels(const AppWindow& window) {
  // findChildren() returns labels in object-tree order, not screen order, hence the sort by x. The
  // positions mean something only after layout, so call this on a window already shown.
  QList<QLabel*> labels = WindowTestAccess::of(window).filter_bar->findChildren<QLabel*>();
  std::sort(labels.begin(), labels.end(), [](QLabel* a, QLabel* b) { return a->x() < b->x(); });
  return labels;
}

TEST_F(AppWindowTest, BodyAndLogoRowKeepTheirMarginsAndSpacing) {
  open_window();
  window->show();
  // Before the window is shown the layouts may not have placed their children, and the geometry
  // read below would be meaningless.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  const QWidget* central = window->centralWidget();
  EXPECT_EQ(parts().header->geometry(), QRect(0, 0, central->width(), 128));
  // The body row: 16 px left, right and below, 12 px under the header, 16 px between.
  const QRect side = parts().sidebar->geometry();
  EXPECT_EQ(side.topLeft(), QPoint(16, 128 + 12));
  EXPECT_EQ(side.width(), kit::EXPANDED_WIDTH);
  // QRect's right() and bottom() name the last pixel inside, so 1 is added to get the true edge: a
  // box at x 16 that is 100 wide has right() 115, and the next free pixel is 116.
  EXPECT_EQ(central->height() - (side.bottom() + 1), 16);
  const QRect pages = parts().tabs->geometry();
  EXPECT_EQ(pages.left(), side.right() + 1 + 16);
  EXPECT_EQ(central->width() - (pages.right() + 1), 16);
  EXPECT_EQ(pages.top(), side.top());
  EXPECT_EQ(pages.bottom(), side.bottom());
  // The logo row: 76 px tall, the hands label 24 px inside its right edge.
  const QWidget* logo_row = parts().header_hands_lbl->parentWidget();
  EXPECT_EQ(logo_row->geometry(), QRect(0, 0, parts().header->width(), 76));
  EXPECT_EQ(logo_row->width() - (parts().header_hands_lbl->geometry().right() + 1), 24);
  // The filter bar: 24 px margins and 12 px between its items; the 8 px spaces before the
  // later labels come on top of that spacing, the 12 px before Refresh likewise.
  const QList<QLabel*> labels = filter_labels(*window);
  QStringList texts;
  for (const QLabel* l : labels) texts << l->text();
  // The fifth label is compared with its own text, so its wording is left open here and only its
  // place in the row is checked.
  EXPECT_EQ(texts, (QStringList{"Period", "Stakes", "Site", "Game", parts().info_lbl->text()}));
  // Fatal on purpose: labels[4] below would be out of range with fewer labels.
  ASSERT_EQ(labels.size(), 5);
  EXPECT_EQ(labels[0]->x(), 24);
  EXPECT_EQ(parts().period_cb->x(), labels[0]->geometry().right() + 1 + 12);
  // 20 px in total, against the plain 12 px between a label and its own box.
  EXPECT_EQ(labels[1]->x(), parts().period_cb->geometry().right() + 1 + 12 + 8);
  EXPECT_EQ(parts().refresh_btn->x(), labels[4]->geometry().right() + 1 + 12 + 12);
}

TEST_F(AppWindowTest, NoHandsBannerIsHiddenWhileHandsAreStored) {
  open_window();
  EXPECT_TRUE(parts().no_hands_banner->isHidden());
  EXPECT_EQ(parts().banner_import_btn->text(), "Import Hand Files...");
  EXPECT_EQ(parts().banner_manage_btn->text(), "Manage Folders...");
  EXPECT_EQ(parts().banner_manage_btn->cursor().shape(), Qt::PointingHandCursor);
}

// The same window over a store without hands; the hero's name stays, only the counts drop to 0.
class EmptyWindowTest : public WindowTest {
 protected:
  int hand_count() const override { return 0; }
};

TEST_F(EmptyWindowTest, NoHandsBannerShowsOverThePages) {
  open_window();
  window->show();
  // Lets the layout requests posted by show() run, so the two y values compared below are final.
  QCoreApplication::processEvents();
  EXPECT_FALSE(parts().no_hands_banner->isHidden());
  EXPECT_LT(parts().no_hands_banner->y(), parts().tabs->y());
  EXPECT_EQ(parts().header_hands_lbl->text(), "Hero: DemoHero  |  0 hands loaded");
  EXPECT_EQ(overview_hands(), "Hands: 0");
}

TEST_F(EmptyWindowTest, NoHandsBannerSitsTwelvePixelsAboveThePages) {
  open_window();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  const QRect banner = parts().no_hands_banner->geometry();
  // x() and y() are relative to the parent, so these comparisons hold only while the banner, the
  // pages and the sidebar sit in the same parent widget.
  EXPECT_EQ(banner.left(), parts().tabs->x());
  EXPECT_EQ(banner.width(), parts().tabs->width());
  EXPECT_EQ(banner.top(), parts().sidebar->y());
  // With the banner showing, it takes the place level with the sidebar's top and the pages move
  // down below it, instead of starting level with the sidebar themselves.
  EXPECT_EQ(parts().tabs->y(), banner.bottom() + 1 + 12);
  const QMargins margins = parts().no_hands_banner->layout()->contentsMargins();
  EXPECT_EQ(margins, QMargins(16, 10, 16, 10));
}

struct FolderCase {
  int present;
  int missing;
  const char* shown;  // null: hidden
};

void PrintTo(const FolderCase& c, std::ostream* os) {
  *os << c.present << " present, " << c.missing << " missing";
}

class FolderWarningTest : public WindowTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(FolderWarningTest, CountsTheMissingConfiguredFolders) {
  config::StringList dirs;
  // Present folders are created on disk, while missing ones are only named in the settings. The
  // list is stored before the window opens, as the label is checked right after that.
  for (int i = 0; i < GetParam().present; ++i) {
    const fs::path d = home() / ("here" + std::to_string(i));
    fs::create_directories(d);
    dirs.push_back(d.string());
  }
  for (int i = 0; i < GetParam().missing; ++i) {
    dirs.push_back((home() / ("gone" + std::to_string(i))).string());
  }
  config::set_hand_history_dirs(dirs);
  open_window();
  if (GetParam().shown == nullptr) {
    EXPECT_TRUE(parts().folder_warning_lbl->isHidden());
  } else {
    // isHidden() reads the label's own flag, so it can be false although the window was never
    // shown; isVisible() would be false in every case here.
    EXPECT_FALSE(parts().folder_warning_lbl->isHidden());
    EXPECT_EQ(parts().folder_warning_lbl->text(), QString::fromUtf8(GetParam().shown));
  }
}

// The first case stores here0, gone0 and gone1, of which two do not exist, giving "2 hand-history
// folders"; the second has one missing and needs the singular. An empty list is no reason to warn.
INSTANTIATE_TEST_SUITE_P(Folders, FolderWarningTest,
                         ::testing::Values(FolderCase{1, 2, "⚠ 2 hand-history folders not found"},
                                           FolderCase{2, 1, "⚠ 1 hand-history folder not found"},
                                           FolderCase{2, 0, nullptr}, FolderCase{0, 0, nullptr}));

class NavigationTest : public WindowTest {
 protected:
  // Key shortcuts reach only an active window, so the fixture waits for activation. A failed
  // ASSERT in SetUp makes GoogleTest skip the test body.
  void SetUp() override {
    WindowTest::SetUp();
    open_window();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
  // Sends Ctrl and a digit. The digit keys have consecutive codes, so n = 3 gives Qt::Key_3; n
  // must stay within 0 to 9.
  void press(int n) {
    QTest::keyClick(window.get(), static_cast<Qt::Key>(Qt::Key_0 + n), Qt::ControlModifier);
  }
  QWidget* current_sub() const { return parts().tab_stats->sub_tabs->currentWidget(); }
};

TEST_F(NavigationTest, ControlDigitsOpenTheSectionsOnTheirLastSubPage) {
  QSignalSpy navigated(parts().sidebar, &kit::SidebarNav::navigated);
  press(2);
  EXPECT_EQ(parts().tabs->currentWidget(), static_cast<QWidget*>(parts().tab_sessions));
  // Ctrl+4 and Ctrl+3 both land on the Stats tab: the "improve" and "stats" sections share it and
  // differ only in the sub-page shown.
  press(4);
  EXPECT_EQ(parts().tabs->currentWidget(), static_cast<QWidget*>(parts().tab_stats));
  EXPECT_EQ(current_sub(), static_cast<QWidget*>(parts().tab_stats->overview_scroll));
  EXPECT_EQ(parts().sidebar->section(), "improve");

  press(3);
  EXPECT_EQ(current_sub(), static_cast<QWidget*>(parts().tab_stats->overall_scroll));
  parts().sidebar->go("stats", "trend");
  EXPECT_EQ(current_sub(), parts().tab_stats->trend_page);
  press(1);
  EXPECT_EQ(parts().tabs->currentWidget(), static_cast<QWidget*>(parts().tab_overview));
  press(3);
  EXPECT_EQ(parts().tabs->currentWidget(), static_cast<QWidget*>(parts().tab_stats));
  // The trend page comes back, not the overall page that the first Ctrl+3 opened, because the
  // section remembers its last sub-page while another section is shown.
  EXPECT_EQ(current_sub(), parts().tab_stats->trend_page);
  press(5);
  EXPECT_EQ(parts().tabs->currentWidget(), static_cast<QWidget*>(parts().tab_population));
  press(6);
  EXPECT_EQ(parts().tabs->currentWidget(), static_cast<QWidget*>(parts().tab_data_analysis));
  // Seven key presses and one go() call make eight signals. Entry 1 is the second of them, Ctrl+4,
  // whose arguments are the section and its sub-page.
  EXPECT_EQ(navigated.count(), 8);
  EXPECT_EQ(navigated.at(1).at(0).toString(), "improve");
  EXPECT_EQ(navigated.at(1).at(1).toString(), "leaks");
}

TEST_F(NavigationTest, ASubPageChangeInsideStatsMovesTheSidebarWithoutNavigating) {
  window->show_page("stats", "overall");
  // The spy starts after show_page(), so it counts only what the direct tab changes below might
  // emit.
  QSignalSpy navigated(parts().sidebar, &kit::SidebarNav::navigated);
  parts().tab_stats->sub_tabs->setCurrentWidget(parts().tab_stats->position_scroll);
  EXPECT_EQ(parts().sidebar->section(), "stats");
  EXPECT_EQ(parts().sidebar->sub("stats"), "position");
  // The study page lives in the Stats tab but belongs to "improve", so the section changes
  // although the outer tab does not.
  parts().tab_stats->sub_tabs->setCurrentWidget(parts().tab_stats->study_scroll);
  EXPECT_EQ(parts().sidebar->section(), "improve");
  EXPECT_EQ(parts().sidebar->sub("improve"), "study");
  parts().tabs->setCurrentWidget(parts().tab_population);
  EXPECT_EQ(parts().sidebar->section(), "population");
  EXPECT_EQ(navigated.count(), 0);
  // The sidebar remembered the sub-pages shown that way.
  press(3);
  // Showing the study page was remembered under "improve", so it did not replace "position" as the
  // last sub-page of "stats".
  EXPECT_EQ(current_sub(), static_cast<QWidget*>(parts().tab_stats->position_scroll));
}

TEST_F(NavigationTest, ShowPageWithoutASubUsesTheRememberedOne) {
  // Leaves "study" as the remembered sub-page of "improve", then moves away so that the later call
  // has something to restore.
  window->show_page("improve", "study");
  window->show_page("overview");
  QSignalSpy navigated(parts().sidebar, &kit::SidebarNav::navigated);
  window->show_page("improve");
  EXPECT_EQ(current_sub(), static_cast<QWidget*>(parts().tab_stats->study_scroll));
  EXPECT_EQ(parts().sidebar->section(), "improve");
  EXPECT_EQ(navigated.count(), 0);
}

TEST_F(AppWindowTest, SidebarStartsAsStoredAndStoresThePlayersChoice) {
  config::set_sidebar_collapsed(true);
  open_window();
  EXPECT_TRUE(parts().sidebar->collapsed());
  // Emitting the signal by hand tests the window's reaction to it apart from the sidebar's own
  // toggle. The stored value starts as true, so reading false proves that it was written.
  Q_EMIT parts().sidebar->collapsedChanged(false);
  EXPECT_FALSE(config::get_sidebar_collapsed());
}

TEST_F(AppWindowTest, StatsRebuildRequestRunsTheRebuildQuestion) {
  open_window();
  // The answer must be queued first: the question is asked while the signal is being emitted, and
  // the checks follow without running the event loop.
  asker->queue(kit::Answer::press("No"));
  Q_EMIT parts().tab_stats->rebuildRequested();
  ASSERT_EQ(asker->asked().size(), 1u);
  EXPECT_EQ(asker->asked()[0].title(), "Rebuild Stats Database");
}

TEST_F(AppWindowTest, ClosingStopsCancelsAndWaitsAndNoLateCallbackRuns) {
  open_window();
  test::Gate gate;
  std::atomic<bool> late{false};
  bool ran_while_closing = false;
  bool worker_was_running = false;
  parts().tab_overview->run_async([&gate] { gate.wait(); }, [&late] { late = true; });
  // Nothing runs events between here and close(), so this fires only if close() waits with an
  // event loop of its own. It then sees the window closing with the worker still held at the gate,
  // and opens the gate so that the wait can end. Had close() returned at once, both flags would
  // still be false.
  QTimer::singleShot(0, [&] {
    ran_while_closing = window->is_closing();
    worker_was_running = kit::has_running_async_work(window.get());
    gate.open();
  });
  window->close();
  EXPECT_TRUE(ran_while_closing);
  EXPECT_TRUE(worker_was_running);
  EXPECT_FALSE(kit::has_running_async_work(window.get()));
  EXPECT_TRUE(parts().tab_stats->analysis_stopped());
  // Gives a callback left in the event queue its chance to run; without this the check on `late`
  // could pass too early.
  QCoreApplication::processEvents();
  EXPECT_FALSE(late);
  EXPECT_FALSE(gate.timed_out());
  // Once closing, nothing refreshes a page.
  const QString shown = overview_hands();
  // After closing, applying the filters must neither start a worker nor change the text that the
  // Overview already shows.
  window->apply_filters();
  EXPECT_FALSE(kit::has_running_async_work(window.get()));
  EXPECT_EQ(overview_hands(), shown);
}

// The Overview's "Monthly Report..." opens the report of the current month over the Overview.
TEST_F(AppWindowTest, TheOverviewsMonthlyReportOpensOnTheCurrentMonth) {
  clock->set("2026-12-28T12:00:00");
  open_window();
  QString month;
  // Starts at the opposite of the expected value, like the other results here, so the checks fail
  // if the dialog never appears.
  bool forward = true;
  QWidget* parent = nullptr;
  bool drawn = false;
  // click() returns only once the modal dialog has closed, so the dialog is inspected from a timer
  // queued beforehand that runs in the dialog's event loop.
  QTimer::singleShot(0, [&] {
    auto* dialog =
        qobject_cast<pages::results::MonthlyReportDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    month = dialog->month_label()->text();
    forward = dialog->forward_button()->isEnabled();
    parent = dialog->parentWidget();
    // Waits, up to the limit, for the report's workers to finish before the dialog is dismissed;
    // reject() then lets click() return.
    drawn = QTest::qWaitFor([&] { return !dialog->has_running_workers(); }, test::LIMIT_MS);
    dialog->reject();
  });
  parts().tab_overview->monthly_report_button()->click();
  EXPECT_EQ(month, QStringLiteral("December 2026"));
  EXPECT_FALSE(forward);
  EXPECT_EQ(parent, static_cast<QWidget*>(parts().tab_overview));
  EXPECT_TRUE(drawn);
}

}  // namespace
}  // namespace quillrake::ui::app
