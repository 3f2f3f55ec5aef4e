/*
 * Drives the tour overlay with mouse clicks over a main window shown offscreen, and checks its
 * steps, spotlight, callout and page loads. Each window test calls `start_tour()` and then moves
 * with `go_to()` or `click()`, which let the window settle before anything is read. A profile
 * without hands puts the tour in example mode, where it lends the pages a database of generated
 * hands; a profile with hands only has its pages switched. Ending the tour gives the pages back
 * the profile's database, and the overlay and the example database are freed later from the event
 * loop, so tests watch them through `QPointer` and `weak_ptr`.
 */
#include <gtest/gtest.h>

#include <QFrame>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "ui/app/tour_overlay.h"
#include "ui/kit/activity.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/theme.h"
#include "ui/pages/villains/villain_detail.h"
#include "window_fixture.h"

namespace quillrake::ui::app {
namespace {

using test::LIMIT_MS;
using test::WindowTest;

// `current_index()` counts from 0, so the last step has index 10. The "OF 11" texts, the expected
// banner list and the spotlight target list depend on this number too and have to change with it.
constexpr int STEPS = 11;

// Whether the pointer was never given a database (an expired one was).
bool never_set(const std::weak_ptr<database::PokerDatabase>& weak) {
  const std::weak_ptr<database::PokerDatabase> empty;
  // Owner order compares control blocks, not objects. An expired pointer still refers to its old
  // control block and so differs from `empty`, while one never assigned has none and is equivalent
  // to it. `expired()` is true for both and couldn't tell them apart.
  return !weak.owner_before(empty) && !empty.owner_before(weak);
}

// Counts the page loads started while it lives.
class LoadCounter {
 public:
  // Adds up rises of the running count and ignores falls: from 2, the counts 5, 4, 5 add 3, 0 and
  // 1. Loads already running at construction are in the first `last` and aren't counted.
  LoadCounter() {
    QObject::connect(&kit::activity(), &kit::Activity::changed, &scope_,
                     [this, last = kit::activity().count()](int count) mutable {
                       if (count > last) started += count - last;
                       last = count;
                     });
  }
  int started = 0;

 private:
  // Context object of the connection: its destruction disconnects the lambda, which holds `this`.
  // Being declared after `started`, it is destroyed before it.
  QObject scope_;
};

// The main window of an empty profile, shown offscreen, with its tour.
class TourTest : public WindowTest {
 protected:
  // No hands, which is what puts the tour in example mode; TourWithHandsTest overrides this to get
  // the other mode.
  int hand_count() const override { return 0; }
  void SetUp() override {
    WindowTest::SetUp();
    open_window();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    settle();
  }

  // The EXPECT records a missing tour but doesn't stop, so the caller may get null. The pointer is
  // good only until the tour has ended and been freed.
  TourOverlay* start_tour() {
    window->take_tour();
    TourOverlay* tour = parts().tour;
    EXPECT_NE(tour, nullptr);
    settle();
    return tour;
  }
  void click(QPushButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
  }
  /// Clicks Next until the tour shows step `number` (counted from 1).
  void go_to(TourOverlay* tour, int number) {
    while (tour->current_index() + 1 < number) click(tour->next_button());
    // The loop only moves forward, so a tour already past `number` fails here. ASSERT returns from
    // this helper alone; the calling test goes on.
    ASSERT_EQ(tour->current_index() + 1, number);
  }
  /// The tour's example database, which must exist.
  database::PokerDatabase* example(const TourOverlay* tour) const {
    // The temporary `shared_ptr` is gone after this line, so the result doesn't keep the database
    // alive. It is meant for comparing pointers while the tour runs, and is null if no database
    // was set.
    return tour->example_database().lock().get();
  }
  QWidget* central() const { return window->centralWidget(); }
  /// `w`'s rectangle in the central widget, worked out through screen coordinates.
  QRect in_central(const QWidget* w) const {
    // Global coordinates serve as the common ground, so `w` may sit at any depth. The result can
    // be compared directly with `spotlight()`.
    return {w->mapToGlobal(QPoint(0, 0)) - central()->mapToGlobal(QPoint(0, 0)), w->size()};
  }

  /// The example hands, generated here to count against.
  static std::vector<models::Hand> example_hands() {
    // Must use the same count as the overlay's own example database, or the hand counts and
    // opponent names compared with it no longer match.
    return core::parsers::generate_demo_hands(TourOverlay::EXAMPLE_HAND_COUNT);
  }
};

class TourWithHandsTest : public TourTest {
 protected:
  int hand_count() const override { return 240; }
};

TEST_F(TourTest, DimsTheWindowAtTheFirstStep) {
  TourOverlay* tour = start_tour();
  EXPECT_TRUE(tour->isVisible());
  EXPECT_EQ(tour->parentWidget(), central());
  EXPECT_EQ(tour->geometry(), central()->rect());
  EXPECT_EQ(tour->step_label()->text(), "STEP 1 OF 11");
  EXPECT_EQ(tour->title_label()->text(), "Welcome to Quillrake");
  EXPECT_FALSE(tour->back_button()->isEnabled());
  EXPECT_EQ(tour->next_button()->text(), "Next");
  EXPECT_TRUE(tour->example_mode());
  EXPECT_TRUE(tour->spotlight().isNull());
  EXPECT_FALSE(tour->banner()->isVisible());
  EXPECT_EQ(tour->callout()->width(), TourOverlay::CALLOUT_WIDTH);
}

// The banner marks exactly the steps that fill a page; the pages keep the example data after
// step 9 until the tour ends, and then show the profile's own.
TEST_F(TourTest, ExampleDataOnThePageStepsUntilTheEnd) {
  TourOverlay* tour = start_tour();
  std::vector<bool> banner;
  std::vector<QString> counters;
  // Records before it clicks, so both the first and the last step are included: 11 entries from 10
  // clicks. The `true` entries at indexes 2 to 8 are steps 3 to 9.
  while (true) {
    banner.push_back(tour->banner()->isVisible());
    counters.push_back(tour->step_label()->text());
    if (tour->current_index() + 1 == STEPS) break;
    click(tour->next_button());
  }
  EXPECT_EQ(banner, (std::vector<bool>{false, false, true, true, true, true, true, true, true,
                                       false, false}));
  EXPECT_EQ(counters.back(), "STEP 11 OF 11");
  EXPECT_EQ(tour->next_button()->text(), "Finish");
  EXPECT_EQ(tour->banner()->text(),
            "EXAMPLE DATA — you'll see your own once you've imported some hands");
  EXPECT_EQ(tour->banner()->geometry(), QRect(0, 0, tour->width(), 26));

  // Step 11 still shows the example hands: the period runs from 2000 to the clock's day.
  database::PokerDatabase* example_db = example(tour);
  ASSERT_NE(example_db, nullptr);
  const std::vector<models::Hand> shown = example_hands();
  // The page's scope ends on 2026-01-20, inclusive, so generated hands dated later must be left
  // out: one played on the 20th counts, one on the 21st doesn't.
  const long long until_today =
      std::count_if(shown.begin(), shown.end(), [](const models::Hand& h) {
        return h.played_at->date() <= base::Date{2026, 1, 20};
      });
  // Keeps the hand count check below from passing on an empty period.
  ASSERT_GT(until_today, 0);
  EXPECT_EQ(parts().tab_overview->scope().db, example_db);
  EXPECT_EQ(overview_scope(), "DemoHero | 2000-01-01 | 2026-01-20 | all | all | cash");
  EXPECT_EQ(overview_hands(), hands_line(until_today));
  EXPECT_EQ(parts().tab_population->db, example_db);
  EXPECT_EQ(parts().tab_population->detail->db, example_db);
  villains::VillainDetail* panel = parts().tab_population->detail;
  // The profile loads in the background, hence the wait. `isHidden()` looks at the widget's own
  // flag, whereas `isVisible()` would also be false whenever another tab is in front.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->content()->isHidden(); }, LIMIT_MS));
  EXPECT_FALSE(panel->current_name().isEmpty());

  LoadCounter loads;
  // Pressed without `click()`, so no settling comes between the press and the check: the 8 loads
  // have to be started by the button's handler itself.
  tour->next_button()->click();  // Finish
  // One reload of every page for the filter bar's scope, the Stats container's Trend load and
  // Leaks look-up among them, and the Focus page's, whose data version changed from the
  // example's; nothing else.
  EXPECT_EQ(loads.started, 5 + 2 + 1);
  // The overlay outlives the press and goes while events run. `tour` must not be used from here
  // on.
  EXPECT_TRUE(QTest::qWaitFor([&] { return parts().tour.isNull(); }, LIMIT_MS));
  settle();
  EXPECT_EQ(parts().tab_overview->scope().db, db.get());
  EXPECT_EQ(overview_scope(), "DemoHero | 2026-01-01 | 2026-01-20 | all | all | cash");
  EXPECT_EQ(parts().tab_population->db, db.get());
  EXPECT_EQ(parts().tab_population->hero, "DemoHero");
  EXPECT_EQ(parts().tab_population->detail->db, db.get());
  EXPECT_EQ(parts().tab_population->table->rowCount(), 0);
  // The example villain's profile went with the example database.
  EXPECT_TRUE(panel->content()->isHidden());
  EXPECT_FALSE(panel->placeholder()->isHidden());
  EXPECT_EQ(panel->current_name(), QString());
}

TEST_F(TourWithHandsTest, OnlySwitchesPagesWhenTheProfileHasHands) {
  TourOverlay* tour = start_tour();
  EXPECT_FALSE(tour->example_mode());
  std::vector<QWidget*> pages;
  std::vector<QWidget*> stats_pages;
  bool banner = false;
  while (true) {
    banner = banner || tour->banner()->isVisible();
    pages.push_back(parts().tabs->currentWidget());
    stats_pages.push_back(parts().tab_stats->sub_tabs->currentWidget());
    // Index 8 is step 9, the villain's. The row check comes first because `item(0, 0)` is null in
    // an empty table.
    if (tour->current_index() == 8) {
      // The first villain of the pool table, on its exploit notes.
      ASSERT_GT(parts().tab_population->table->rowCount(), 0);
      EXPECT_EQ(parts().tab_population->selection(),
                parts().tab_population->table->item(0, 0)->text());
      EXPECT_EQ(parts().tab_population->detail->current_name(),
                parts().tab_population->selection());
      EXPECT_EQ(parts().tab_population->detail->below_tabs->currentIndex(), 0);
    }
    if (tour->current_index() + 1 == STEPS) break;
    click(tour->next_button());
  }
  EXPECT_FALSE(banner);
  // An expired pointer would mean that an example database had been built and freed again; this
  // asks for none at all.
  EXPECT_TRUE(never_set(tour->example_database()));
  QWidget* overview = parts().tab_overview;
  QWidget* sessions = parts().tab_sessions;
  QWidget* stats = parts().tab_stats;
  QWidget* population = parts().tab_population;
  // Entry 0 is step 1, so the range covers steps 2 to 9; the three Stats entries are steps 5 to 7,
  // whose inner tabs are checked next at indexes 4 to 6.
  EXPECT_EQ(std::vector<QWidget*>(pages.begin() + 1, pages.begin() + 9),
            (std::vector<QWidget*>{overview, overview, sessions, stats, stats, stats, population,
                                   population}));
  EXPECT_EQ(stats_pages[4], parts().tab_stats->position_scroll);
  EXPECT_EQ(stats_pages[5], parts().tab_stats->overview_scroll);
  EXPECT_EQ(stats_pages[6], parts().tab_stats->trend_page);

  LoadCounter loads;
  tour->next_button()->click();  // Finish
  // The pages kept the profile's database throughout, so there is nothing to reload.
  EXPECT_EQ(loads.started, 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return parts().tour.isNull(); }, LIMIT_MS));
  EXPECT_EQ(parts().tab_population->db, db.get());
}

// The parameter is the step, counted from 1, at which the tour is skipped.
class TourSkipTest : public TourTest, public ::testing::WithParamInterface<int> {};

TEST_P(TourSkipTest, SkippingBeforeAnyPageStepBuildsNothing) {
  TourOverlay* tour = start_tour();
  go_to(tour, GetParam());
  const QPointer<TourOverlay> watched(tour);
  LoadCounter loads;
  click(tour->skip_button());
  EXPECT_FALSE(tour->isVisible());
  EXPECT_TRUE(never_set(tour->example_database()));
  EXPECT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }, LIMIT_MS));
  EXPECT_EQ(loads.started, 0);
  EXPECT_EQ(parts().tab_population->db, db.get());
}

// Steps 1 and 2 are the ones before the first step with example data, step 3.
INSTANTIATE_TEST_SUITE_P(Steps, TourSkipTest, ::testing::Values(1, 2));

TEST_F(TourTest, BackFromSessionsReloadsTheOverview) {
  TourOverlay* tour = start_tour();
  go_to(tour, 4);
  EXPECT_EQ(parts().tabs->currentWidget(), parts().tab_sessions);
  EXPECT_EQ(parts().tab_sessions->scope().db, example(tour));
  LoadCounter loads;
  click(tour->back_button());
  EXPECT_EQ(tour->step_label()->text(), "STEP 3 OF 11");
  EXPECT_EQ(parts().tabs->currentWidget(), parts().tab_overview);
  EXPECT_TRUE(tour->banner()->isVisible());
  // Only the page returned to is loaded again. The counter was made after step 4 had settled, so
  // the loads on the way there aren't in it.
  EXPECT_EQ(loads.started, 1);
  EXPECT_EQ(parts().tab_overview->scope().db, example(tour));
  click(tour->skip_button());
}

TEST_F(TourTest, TheVillainStepShowsAnExampleOpponent) {
  TourOverlay* tour = start_tour();
  go_to(tour, 9);
  // Collects every player name but the hero's, so the test doesn't depend on which opponent the
  // page picks.
  std::set<QString> opponents;
  for (const models::Hand& h : example_hands()) {
    for (const auto& p : h.players) {
      if (p.name != core::parsers::DEMO_HERO) opponents.insert(QString::fromStdString(p.name));
    }
  }
  villains::VillainDetail* detail = parts().tab_population->detail;
  EXPECT_EQ(parts().tabs->currentWidget(), parts().tab_population);
  EXPECT_EQ(detail->db, example(tour));
  EXPECT_EQ(detail->hero, "DemoHero");
  EXPECT_TRUE(opponents.contains(detail->current_name())) << detail->current_name().toStdString();
  EXPECT_EQ(detail->below_tabs->currentIndex(), 0);
  EXPECT_EQ(tour->spotlight(), in_central(detail));
  click(tour->skip_button());
}

TEST_F(TourWithHandsTest, SpotlightsEachStepsWidget) {
  TourOverlay* tour = start_tour();
  std::vector<QRect> shown;
  std::vector<QRect> expected;
  // One entry per step, indexed by `current_index()`; null stands for a step without a spotlight,
  // expected as a null rectangle.
  const std::vector<QWidget*> targets = {nullptr,
                                         parts().filter_bar,
                                         parts().tab_overview,
                                         parts().tab_sessions,
                                         parts().tab_stats,
                                         parts().tab_stats,
                                         parts().tab_stats,
                                         parts().tab_population,
                                         parts().tab_population->detail,
                                         parts().refresh_btn,
                                         nullptr};
  while (true) {
    shown.push_back(tour->spotlight());
    QWidget* target = targets[static_cast<size_t>(tour->current_index())];
    // Worked out at each step rather than up front, since a widget's place is only comparable
    // while its page is the one shown.
    expected.push_back(target ? in_central(target) : QRect());
    if (tour->current_index() + 1 == STEPS) break;
    click(tour->next_button());
  }
  EXPECT_EQ(shown, expected);
  // Guards against two equally empty rectangles passing the comparison.
  EXPECT_FALSE(shown[1].isEmpty());
  // On the last step this button is Finish, so the press ends the tour.
  click(tour->next_button());
}

TEST_F(TourWithHandsTest, AHiddenTargetGivesNoSpotlight) {
  TourOverlay* tour = start_tour();
  go_to(tour, 10);
  ASSERT_FALSE(tour->spotlight().isNull());
  const QRect callout = tour->callout()->geometry();
  // Leaves step 10 and enters it again, so that the step begins with its target already hidden.
  click(tour->back_button());
  parts().refresh_btn->hide();
  click(tour->next_button());
  EXPECT_EQ(tour->step_label()->text(), "STEP 10 OF 11");
  EXPECT_TRUE(tour->spotlight().isNull());
  EXPECT_EQ(tour->callout()->geometry(), callout);
  click(tour->skip_button());
}

// Colour distance, channel by channel.
int distance(QColor a, QColor b) {
  return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                   std::abs(a.blue() - b.blue())});
}

// rgba(5, 8, 12, 195) over `under`.
QColor dimmed(QColor under) {
  const auto mix = [](int top, int bottom) {
    // 60 is 255 - 195, the share of the colour below. White turns into (64, 66, 69): for red, (5 *
    // 195 + 255 * 60) / 255 = 63.8, rounded to 64.
    return static_cast<int>(std::lround((top * 195 + bottom * 60) / 255.0));
  };
  return {mix(5, under.red()), mix(8, under.green()), mix(12, under.blue())};
}

TEST_F(TourWithHandsTest, PaintsTheDimmingRoundARoundedGreenSpotlight) {
  // Taken before the tour starts, as the undimmed reference for the same pixels later.
  const QImage before = central()->grab().toImage();
  TourOverlay* tour = start_tour();
  go_to(tour, 10);
  const QRect spot = tour->spotlight();
  ASSERT_EQ(spot, in_central(parts().refresh_btn));
  const QImage after = central()->grab().toImage();
  // The green line runs 8 px outside the target: a spot at (100, 50) of 40 x 20 gives an edge at
  // (92, 42) of 56 x 36. Half height is used for the line's pixels because it is clear of the
  // rounded corners.
  const QRect edge = spot.adjusted(-8, -8, 8, 8);
  const int mid_y = edge.center().y();
  // Widget coordinates are used as image pixels, which holds at a device pixel ratio of 1.
  const auto at = [&](const QImage& img, int x, int y) { return img.pixelColor(x, y); };
  const QColor green{QLatin1String(kit::GREEN)};

  // Inside the spotlight the window shows as it is.
  const QPoint inside = spot.center();
  EXPECT_LE(distance(at(after, inside.x(), inside.y()), at(before, inside.x(), inside.y())), 2);
  // The edge's inner pixel is the 2 px line's undimmed half, the outer one lies under the dim.
  EXPECT_LE(distance(at(after, edge.left(), mid_y), green), 3);
  EXPECT_LE(distance(at(after, edge.left() - 1, mid_y), dimmed(green)), 3);
  // Well outside: dimmed.
  const QPoint far{4, central()->height() - 4};
  EXPECT_LE(distance(at(after, far.x(), far.y()), dimmed(at(before, far.x(), far.y()))), 2);
  // The corners are rounded: the grown rectangle's corner pixel lies outside the curve.
  EXPECT_LE(distance(at(after, edge.left() + 1, edge.top() + 1),
                     dimmed(at(before, edge.left() + 1, edge.top() + 1))),
            2);
  click(tour->skip_button());
}

TEST_F(TourWithHandsTest, NothingUnderTheOverlayTakesAPress) {
  TourOverlay* tour = start_tour();
  go_to(tour, 10);
  ASSERT_FALSE(tour->spotlight().isNull());
  QSignalSpy refreshes(parts().refresh_btn, &QPushButton::clicked);
  const QPoint on_button =
      parts().refresh_btn->mapTo(window.get(), parts().refresh_btn->rect().center());
  QWidget* page = parts().tabs->currentWidget();
  const QPoint on_sidebar = central()->mapTo(window.get(), QPoint(30, central()->height() / 2));
  // Sent to the native window, so Qt picks the receiving widget by position as for a real press.
  // `QTest::mouseClick` on a widget would deliver straight to it and bypass the overlay.
  for (const QPoint& p : {on_button, on_sidebar}) {
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, p);
  }
  settle();
  EXPECT_EQ(refreshes.count(), 0);
  EXPECT_EQ(parts().tabs->currentWidget(), page);
  EXPECT_EQ(tour->current_index(), 9);
  // Once the tour is gone, a press there reaches the button.
  click(tour->skip_button());
  // `childAt()` skips hidden widgets and returns the topmost visible one, so an overlay still
  // shown would be found here instead.
  EXPECT_EQ(window->childAt(on_button), parts().refresh_btn);
}

struct PlaceCase {
  const char* name;
  QSize overlay;
  int x;          // the callout's left edge
  int from_foot;  // the overlay's height minus the callout's bottom edge, -1 for y == 12
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the struct's namespace.
// Without it a failing case is printed as raw bytes.
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class TourPlaceTest : public TourWithHandsTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(TourPlaceTest, PlacesTheCalloutOnEveryResize) {
  const PlaceCase& c = GetParam();
  TourOverlay* tour = start_tour();
  // Resizes the overlay alone, not the window. A visible widget gets its resize event within
  // `resize()`, so the new places can be read at once.
  tour->resize(c.overlay);
  const QRect card = tour->callout()->geometry();
  EXPECT_EQ(card.x(), c.x);
  // The foot is `y + height` because `QRect::bottom()` lies one pixel higher.
  if (c.from_foot < 0)
    EXPECT_EQ(card.y(), 12);
  else
    EXPECT_EQ(c.overlay.height() - (card.y() + card.height()), c.from_foot);
  EXPECT_EQ(tour->banner()->geometry(), QRect(0, 0, c.overlay.width(), 26));
  click(tour->skip_button());
}

// The callout is centred by whole-number division: (1001 - 440) / 2 = 280.5 becomes 280. At a
// width of 300 the same sum gives -70, and the left edge stays at 12 instead. The names become
// test name suffixes, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Sizes, TourPlaceTest,
                         ::testing::Values(PlaceCase{"wide", {1300, 800}, (1300 - 440) / 2, 40},
                                           PlaceCase{"odd_width_rounds_down", {1001, 800}, 280, 40},
                                           PlaceCase{"narrow_and_low", {300, 120}, 12, -1}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(TourWithHandsTest, FollowsTheWindowsResizes) {
  TourOverlay* tour = start_tour();
  window->resize(window->width() + 120, window->height() + 60);
  settle();
  EXPECT_EQ(tour->geometry(), central()->rect());
  EXPECT_EQ(tour->callout()->x(), (central()->width() - TourOverlay::CALLOUT_WIDTH) / 2);
  click(tour->skip_button());
}

// A page load still reading the example database when the tour ends keeps it alive; it is
// closed and freed once that load has ended, without the window waiting for it.
TEST_F(TourTest, FreesTheExampleDatabaseOnlyAfterItsLastReaderEnds) {
  TourOverlay* tour = start_tour();
  go_to(tour, 4);
  // A weak pointer, so that watching the database doesn't itself keep it alive.
  const std::weak_ptr<database::PokerDatabase> example_db = tour->example_database();
  ASSERT_FALSE(example_db.expired());
  const QPointer<TourOverlay> watched(tour);
  {
    // Page workers wait for the lock, so the Overview's example reload below stays running.
    std::unique_lock<std::recursive_mutex> gate(database::query_lock());
    QTest::mouseClick(tour->back_button(), Qt::LeftButton);
    // Without a running reader the rest of the test would prove nothing.
    ASSERT_TRUE(ui::kit::has_running_async_work(parts().tab_overview));
    QTest::mouseClick(tour->skip_button(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }, LIMIT_MS));
    // Waits out four poll intervals, so the release check has had several chances to free the
    // database too early.
    EXPECT_FALSE(
        QTest::qWaitFor([&] { return example_db.expired(); }, 4 * TourOverlay::RELEASE_POLL_MS));
  }
  // The gate is open again, so the reader can end and the next poll can let go of the database.
  EXPECT_TRUE(QTest::qWaitFor([&] { return example_db.expired(); }, LIMIT_MS));
  settle();
  EXPECT_EQ(parts().tab_overview->scope().db, db.get());
}

TEST_F(TourTest, TwoToursInARow) {
  TourOverlay* first = start_tour();
  go_to(first, 3);
  // Asked again while it runs, the running tour goes on.
  window->take_tour();
  EXPECT_EQ(parts().tour.data(), first);
  const std::weak_ptr<database::PokerDatabase> first_db = first->example_database();
  const QPointer<TourOverlay> first_watched(first);
  click(first->skip_button());

  // Started without first waiting for the first overlay to be freed, so the two may overlap for a
  // while; the child count is therefore checked only after that wait.
  TourOverlay* second = start_tour();
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->isVisible());
  EXPECT_EQ(second->step_label()->text(), "STEP 1 OF 11");
  EXPECT_TRUE(QTest::qWaitFor([&] { return first_watched.isNull(); }, LIMIT_MS));
  EXPECT_EQ(central()->findChildren<TourOverlay*>().size(), 1);
  go_to(second, 3);
  EXPECT_TRUE(second->banner()->isVisible());
  EXPECT_NE(example(second), nullptr);
  EXPECT_EQ(parts().tab_overview->scope().db, example(second));
  const std::weak_ptr<database::PokerDatabase> second_db = second->example_database();
  click(second->skip_button());
  // Each tour has its own database, and both must be freed, not just the latest.
  EXPECT_TRUE(QTest::qWaitFor([&] { return first_db.expired() && second_db.expired(); }, LIMIT_MS));
  EXPECT_EQ(parts().tab_overview->scope().db, db.get());
}

// Needs no window or fixture, as the builder is static and hands its caller sole ownership.
TEST(TourExampleDatabase, HoldsTheExampleHandsInMemory) {
  const std::unique_ptr<database::PokerDatabase> example = TourOverlay::build_example_database();
  EXPECT_EQ(example->db_path(), ":memory:");
  EXPECT_EQ(example->hand_count(), TourOverlay::EXAMPLE_HAND_COUNT);
  example->close();
}

}  // namespace
}  // namespace quillrake::ui::app
