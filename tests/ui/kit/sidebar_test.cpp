// The navigation sidebar: layout tables, signal rules, remembered sub-pages, the rail tip, the
// fly-out and its closing, painted edges, icons and the drawn shadow.
//
// Mouse input goes through the window system layer, so presses reach the widget under the
// pointer and travel on to its parents as real clicks do.
#define QTEST_QPA_MOUSE_HANDLING
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "ui/kit/app_style.h"
#include "ui/kit/icons.h"
#include "ui/kit/motion_switch.h"
#include "ui/kit/pixel_rules.h"
#include "ui/kit/shadow.h"
#include "ui/kit/sidebar_nav.h"
#include "ui/kit/sidebar_popups.h"
#include "ui/kit/theme.h"

namespace kit = quillrake::ui::kit;
using Item = kit::SidebarNav::Item;

namespace {

// Drives a real sidebar inside a shown window with simulated mouse input, and judges it by its row
// rectangles, its signals, its two popups and grabbed pixels. Each fixture test gets a new window
// with motion off, so popups reach their final state at once. Rows and popups are looked up again
// at each use, because clicks and setters change the layout and the labels. Painted colours are
// compared with a tolerance, translucent fills being blended by hand first. The icon and shadow
// tests at the end need no window and inspect the produced images directly.
bool near(QColor actual, QColor expected, int tolerance = 3) {
  return std::abs(actual.red() - expected.red()) <= tolerance &&
         std::abs(actual.green() - expected.green()) <= tolerance &&
         std::abs(actual.blue() - expected.blue()) <= tolerance;
}

// Blends a translucent colour onto an opaque one and returns an opaque result: at alpha 0.5, 200
// over 100 gives 200 x 0.5 + 100 x 0.5 = 150. The painter may round differently by a level, which
// the tolerance in near() absorbs.
QColor over(QColor top, QColor under) {
  const double a = top.alphaF();
  auto mix = [a](int t, int u) { return static_cast<int>(std::lround(t * a + u * (1 - a))); };
  return QColor(mix(top.red(), under.red()), mix(top.green(), under.green()),
                mix(top.blue(), under.blue()));
}

std::string text_of(QColor c) { return c.name().toStdString(); }

// A top-level window with the sidebar at (10, 20) and a button far to its right; it counts the
// presses that reach the window itself.
class Window : public QWidget {
 public:
  Window() {
    resize(900, 600);
    sidebar = new kit::SidebarNav(this);
    sidebar->move(10, 20);
    sidebar->resize(kit::EXPANDED_WIDTH, 560);
    button = new QPushButton(QStringLiteral("Elsewhere"), this);
    button->setGeometry(700, 500, 120, 40);
  }
  // Both widgets are children of the window and are deleted with it, so these pointers must not be
  // used after the window is gone.
  kit::SidebarNav* sidebar;
  QPushButton* button;
  int presses = 0;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    // A press arrives here when the widget under the pointer ignores it and Qt passes it to the
    // parent. The tests use the count to tell swallowed presses from those let through.
    ++presses;
    event->accept();
  }
};

class SidebarTest : public ::testing::Test {
 protected:
  // The style belongs to the application, not to a window, so installing it once per suite is
  // enough.
  static void SetUpTestSuite() { kit::install(*qApp); }

  void SetUp() override {
    // Motion is switched off before the window exists, so a popup can be checked right after the
    // event that shows or hides it. A test about fading turns it on again itself.
    kit::detail::set_motion_enabled(false);
    window = std::make_unique<Window>();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    sidebar = window->sidebar;
  }
  void TearDown() override {
    window.reset();
    // Clears the forced setting once the window is destroyed, so a test that enabled motion does
    // not affect the next one.
    kit::detail::set_motion_enabled(std::nullopt);
  }

  // Returns a copy of the first row with this label, or nothing when the row is not in the current
  // layout, as with the sub-pages of a folded section. The copy does not follow later layout
  // changes, so ask again after a click.
  std::optional<Item> row(const QString& label) const {
    for (const Item& item : sidebar->rows()) {
      if (item.label == label) return item;
    }
    return std::nullopt;
  }

  // Centre of a row in sidebar coordinates.
  QPoint centre(const QString& label) const {
    const std::optional<Item> item = row(label);
    EXPECT_TRUE(item.has_value()) << label.toStdString();
    // A missing row has already been recorded as a failure above; returning the origin avoids
    // reading an empty optional while the test runs on.
    return item ? item->rect.center().toPoint() : QPoint();
  }

  void click(const QString& label) {
    // The position is worked out from the layout at the moment of the call, so the label must be
    // one the sidebar shows now: "Collapse" when expanded, "Expand sidebar" on the rail.
    QTest::mouseClick(sidebar, Qt::LeftButton, {}, centre(label));
  }

  kit::detail::Flyout* flyout() const {
    // Searches the window's children by object name and gives null if there is no such popup yet,
    // hence the null checks before first use in some tests.
    return window->findChild<kit::detail::Flyout*>(QStringLiteral("sidebar_flyout"));
  }
  kit::detail::RailTip* tip() const {
    return window->findChild<kit::detail::RailTip*>(QStringLiteral("sidebar_rail_tip"));
  }

  std::unique_ptr<Window> window;
  kit::SidebarNav* sidebar = nullptr;
};

// ---- layout tables ----------------------------------------------------------------------------

struct LayoutCase {
  const char* name;
  const char* open;  // section opened with set_current
  bool collapsed;
  int height;
  std::vector<std::pair<const char*, double>> tops;  // label, top
};

// GoogleTest picks this up to name a failing case in its output instead of dumping the bytes of
// the struct.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class SidebarLayout : public SidebarTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(SidebarLayout, RowTops) {
  const LayoutCase& c = GetParam();
  sidebar->set_current(QString::fromLatin1(c.open));
  sidebar->set_collapsed(c.collapsed);
  // Takes the width as set_collapsed left it, since collapsing changes the width; the height alone
  // comes from the case. This has to follow set_collapsed for that reason.
  sidebar->resize(sidebar->width(), c.height);
  const std::vector<Item> rows = sidebar->rows();
  // The sizes must match before the loop, which indexes both lists with the same counter.
  ASSERT_EQ(rows.size(), c.tops.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].label.toStdString(), c.tops[i].first);
    EXPECT_DOUBLE_EQ(rows[i].rect.top(), c.tops[i].second) << c.tops[i].first;
  }
}

// Expanded sections are 36.84375 high with a gap of 2, so tops advance by 38.84375: 13, 51.84375,
// 90.6875. An open list starts 4 below its section (90.6875 + 36.84375 + 4 = 131.53125), advances
// by 30.84375 per sub-page and is followed by a gap of 8 (224.0625 + 8 = 232.0625). The bottom row
// starts 49 above the lower edge: 560 - 49 = 511, 1000 - 49 = 951. Rail rows advance by 40 and
// leave out the sub-pages even though Stats is open.
INSTANTIATE_TEST_SUITE_P(
    Tables, SidebarLayout,
    ::testing::Values(LayoutCase{"overview open",
                                 "overview",
                                 false,
                                 560,
                                 {{"Overview", 13},
                                  {"Sessions", 51.84375},
                                  {"Stats", 90.6875},
                                  {"Improve", 129.53125},
                                  {"Population", 168.375},
                                  {"Data Analysis", 207.21875},
                                  {"Collapse", 511}}},
                      LayoutCase{"stats open with its list",
                                 "stats",
                                 false,
                                 560,
                                 {{"Overview", 13},
                                  {"Sessions", 51.84375},
                                  {"Stats", 90.6875},
                                  {"Overall", 131.53125},
                                  {"By Position", 162.375},
                                  {"Trend", 193.21875},
                                  {"Improve", 232.0625},
                                  {"Population", 270.90625},
                                  {"Data Analysis", 309.75},
                                  {"Collapse", 511}}},
                      // The Collapse row stays at the bottom however tall the window is.
                      LayoutCase{"tall window",
                                 "overview",
                                 false,
                                 1000,
                                 {{"Overview", 13},
                                  {"Sessions", 51.84375},
                                  {"Stats", 90.6875},
                                  {"Improve", 129.53125},
                                  {"Population", 168.375},
                                  {"Data Analysis", 207.21875},
                                  {"Collapse", 951}}},
                      LayoutCase{"rail",
                                 "stats",
                                 true,
                                 560,
                                 {{"Overview", 11},
                                  {"Sessions", 51},
                                  {"Stats", 91},
                                  {"Improve", 131},
                                  {"Population", 171},
                                  {"Data Analysis", 211},
                                  {"Expand sidebar", 511}}}));

TEST_F(SidebarTest, RowsAreSizedFromTheWidth) {
  sidebar->set_current(QStringLiteral("improve"));
  const std::optional<Item> section = row(QStringLiteral("Improve"));
  const std::optional<Item> leaks = row(QStringLiteral("Leaks"));
  ASSERT_TRUE(section && leaks);
  // Improve is one step below Stats: 90.6875 + 38.84375 = 129.53125.
  EXPECT_EQ(section->rect, QRectF(11, 90.6875 + 38.84375, 170, 36.84375));
  // For a QRectF, bottom() is top plus height with no one-pixel correction, so the first sub-page
  // starts at 129.53125 + 36.84375 + 4 = 170.375.
  EXPECT_EQ(leaks->rect, QRectF(31, section->rect.bottom() + 4, 149, 30.84375));
  EXPECT_EQ(leaks->section, QStringLiteral("improve"));
  // Shortcuts number the sections alone. Population is the fifth section although the two
  // sub-pages of Improve stand above it in the row list.
  EXPECT_EQ(row(QStringLiteral("Population"))->shortcut, 5);
  sidebar->set_collapsed(true);
  EXPECT_EQ(sidebar->width(), kit::RAIL_WIDTH);
  EXPECT_EQ(row(QStringLiteral("Improve"))->rect, QRectF(5, 131, 34, 38));
}

struct SnapCase {
  QRectF in;
  QRectF out;
};

// Prints the input rectangle, which is enough to identify the failing case.
void PrintTo(const SnapCase& c, std::ostream* os) {
  *os << c.in.left() << "," << c.in.top() << " " << c.in.width() << "x" << c.in.height();
}

class EdgeSnap : public ::testing::TestWithParam<SnapCase> {};

TEST_P(EdgeSnap, EachEdgeRoundsHalfToEven) {
  // The size is not rounded itself but follows from the rounded edges. In the second case the
  // width 1 becomes 2 (2.5 to 2, 3.5 to 4), while the height 1 becomes 0 (3.5 and 4.5 both go to
  // 4).
  EXPECT_EQ(kit::detail::snap(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, EdgeSnap,
    ::testing::Values(
        // Halves go to the even neighbour: 0.5 -> 0, 1.5 -> 2, 2.5 -> 2, 3.5 -> 4.
        SnapCase{QRectF(0.5, 1.5, 2.0, 2.0), QRectF(0, 2, 2, 2)},
        SnapCase{QRectF(2.5, 3.5, 1.0, 1.0), QRectF(2, 4, 2, 0)},
        // A sub-page row: top and bottom round on their own, so the height may change.
        SnapCase{QRectF(31, 131.53125, 149, 30.84375), QRectF(31, 132, 149, 30)},
        SnapCase{QRectF(11, 90.6875, 170, 36.84375), QRectF(11, 91, 170, 37)}));

TEST_F(SidebarTest, HighlightsArePaintedOnRoundedEdges) {
  sidebar->set_current(QStringLiteral("stats"));
  // Layout coordinates are used directly as pixel positions below, which holds when the screen's
  // ratio is 1.
  const QImage image = sidebar->grab().toImage();
  const QColor green(kit::GREEN);
  // The open sub-page's 2 px bar (Overall: 131.53125 to 162.375) covers rows 132 to 161.
  EXPECT_FALSE(near(image.pixelColor(32, 131), green, 20)) << text_of(image.pixelColor(32, 131));
  EXPECT_TRUE(near(image.pixelColor(32, 132), green)) << text_of(image.pixelColor(32, 132));
  EXPECT_TRUE(near(image.pixelColor(32, 161), green)) << text_of(image.pixelColor(32, 161));
  // In a check that must fail to match, the wide tolerance of 20 is the stricter choice: even a
  // half-covered, greenish pixel row past the edge is more likely to be caught.
  EXPECT_FALSE(near(image.pixelColor(32, 162), green, 20)) << text_of(image.pixelColor(32, 162));
  // The guide line beside it, 1 px BORDER, down to the end of Trend (224.0625 -> 224).
  EXPECT_TRUE(near(image.pixelColor(31, 200), QColor(kit::BORDER)));
  EXPECT_TRUE(near(image.pixelColor(31, 223), QColor(kit::BORDER)));
  // Here the tolerance is narrowed to 1, so that a background shade close to BORDER does not count
  // as the line running on.
  EXPECT_FALSE(near(image.pixelColor(31, 224), QColor(kit::BORDER), 1));
  // The open section: soft green from 91 to 127, the 3 px bar from 98 to 120.
  const QColor soft = over(kit::detail::green_soft(), QColor(kit::BG2));
  // The fill comes from snapping 90.6875 to 91 and 127.53125 to 128, the lower edge being
  // exclusive. Row 127 is thus the last soft one and row 128 already shows the card.
  EXPECT_TRUE(near(image.pixelColor(100, 91), soft)) << text_of(image.pixelColor(100, 91));
  EXPECT_TRUE(near(image.pixelColor(100, 127), soft)) << text_of(image.pixelColor(100, 127));
  EXPECT_TRUE(near(image.pixelColor(100, 128), QColor(kit::BG2)));
  // (Its left corners are square; the right ones are rounded.)
  EXPECT_TRUE(near(image.pixelColor(11, 97), soft)) << text_of(image.pixelColor(11, 97));
  EXPECT_TRUE(near(image.pixelColor(11, 98), green)) << text_of(image.pixelColor(11, 98));
  // Column 13 is green and column 14 is soft again, which fixes the bar at three columns, 11 to
  // 13.
  EXPECT_TRUE(near(image.pixelColor(13, 110), green)) << text_of(image.pixelColor(13, 110));
  EXPECT_TRUE(near(image.pixelColor(11, 120), green)) << text_of(image.pixelColor(11, 120));
  EXPECT_TRUE(near(image.pixelColor(11, 121), soft)) << text_of(image.pixelColor(11, 121));
  EXPECT_TRUE(near(image.pixelColor(14, 110), soft)) << text_of(image.pixelColor(14, 110));
  // The sidebar is a card: a BORDER edge around BG2.
  EXPECT_TRUE(near(image.pixelColor(0, 300), QColor(kit::BORDER)));
  EXPECT_TRUE(near(image.pixelColor(1, 300), QColor(kit::BG2)));
}

// ---- signals and remembered sub-pages ---------------------------------------------------------

TEST_F(SidebarTest, OnlyThePlayersNavigationEmits) {
  // go() and left clicks on pages emit navigated, clicks on the bottom row emit collapsedChanged,
  // and the setters emit neither.
  QSignalSpy navigated(sidebar, &kit::SidebarNav::navigated);
  QSignalSpy collapsed(sidebar, &kit::SidebarNav::collapsedChanged);
  // The two lists hold the signals expected from the step, in order: section and sub-page for
  // navigated, with an empty sub-page for sections that have none, and the new state for
  // collapsedChanged.
  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<std::pair<const char*, const char*>> navigated;
    std::vector<bool> collapsed;
  };
  // The steps share one sidebar and run in this order, each starting from the state the previous
  // one left. Clicking "Expand sidebar", for example, works because the step before it collapsed
  // the sidebar and so changed the label.
  const std::vector<Step> steps = {
      {"go to stats with trend",
       [&] { sidebar->go(QStringLiteral("stats"), QStringLiteral("trend")); },
       {{"stats", "trend"}},
       {}},
      {"go to overview", [&] { sidebar->go(QStringLiteral("overview")); }, {{"overview", ""}}, {}},
      {"set_current",
       [&] { sidebar->set_current(QStringLiteral("improve"), QStringLiteral("study")); },
       {},
       {}},
      {"set_collapsed", [&] { sidebar->set_collapsed(true); }, {}, {}},
      {"set_collapsed back", [&] { sidebar->set_collapsed(false); }, {}, {}},
      {"click Sessions", [&] { click(QStringLiteral("Sessions")); }, {{"sessions", ""}}, {}},
      {"click a sub-page",
       [&] {
         // Opens the Stats list so that By Position has a row to click. As set_current is silent,
         // the one expected signal must come from the click.
         sidebar->set_current(QStringLiteral("stats"));
         click(QStringLiteral("By Position"));
       },
       {{"stats", "position"}},
       {}},
      {"click Collapse", [&] { click(QStringLiteral("Collapse")); }, {}, {true}},
      {"click Expand sidebar", [&] { click(QStringLiteral("Expand sidebar")); }, {}, {false}},
      {"right button does nothing",
       [&] { QTest::mouseClick(sidebar, Qt::RightButton, {}, centre(QStringLiteral("Overview"))); },
       {},
       {}},
  };
  for (const Step& step : steps) {
    // Emptying both spies before acting makes the counts belong to this step alone.
    navigated.clear();
    collapsed.clear();
    step.act();
    // Stops on a wrong count, because the loop below would otherwise index past the end of the
    // spy.
    ASSERT_EQ(navigated.size(), static_cast<qsizetype>(step.navigated.size())) << step.what;
    for (size_t i = 0; i < step.navigated.size(); ++i) {
      EXPECT_EQ(navigated[static_cast<qsizetype>(i)][0].toString().toStdString(),
                step.navigated[i].first)
          << step.what;
      EXPECT_EQ(navigated[static_cast<qsizetype>(i)][1].toString().toStdString(),
                step.navigated[i].second)
          << step.what;
    }
    ASSERT_EQ(collapsed.size(), static_cast<qsizetype>(step.collapsed.size())) << step.what;
    for (size_t i = 0; i < step.collapsed.size(); ++i) {
      EXPECT_EQ(collapsed[static_cast<qsizetype>(i)][0].toBool(), step.collapsed[i]) << step.what;
    }
  }
  // set_current still moved the state without a signal.
  EXPECT_EQ(sidebar->sub(QStringLiteral("improve")), QStringLiteral("study"));
  EXPECT_FALSE(sidebar->collapsed());
}

TEST_F(SidebarTest, StatsRemembersByPosition) {
  QSignalSpy navigated(sidebar, &kit::SidebarNav::navigated);
  sidebar->go(QStringLiteral("stats"));
  ASSERT_EQ(navigated.size(), 1);
  // With nothing remembered yet, the section opens on its first sub-page.
  EXPECT_EQ(navigated.last()[1].toString(), QStringLiteral("overall"));
  click(QStringLiteral("By Position"));
  sidebar->go(QStringLiteral("overview"));
  sidebar->go(QStringLiteral("stats"));  // as Ctrl+3 does
  EXPECT_EQ(navigated.last()[1].toString(), QStringLiteral("position"));
  sidebar->go(QStringLiteral("sessions"));
  click(QStringLiteral("Stats"));
  EXPECT_EQ(navigated.last()[0].toString(), QStringLiteral("stats"));
  EXPECT_EQ(navigated.last()[1].toString(), QStringLiteral("position"));
  // A section not visited so far reports its first sub-page, and one without sub-pages reports an
  // empty string.
  EXPECT_EQ(sidebar->sub(QStringLiteral("improve")), QStringLiteral("leaks"));
  EXPECT_EQ(sidebar->sub(QStringLiteral("overview")), QString());
}

TEST_F(SidebarTest, ClickingTheOpenSectionFoldsItsListWithoutNavigating) {
  sidebar->go(QStringLiteral("stats"));
  // Created after go(), so the navigation that opened Stats is not counted.
  QSignalSpy navigated(sidebar, &kit::SidebarNav::navigated);
  click(QStringLiteral("Stats"));
  EXPECT_EQ(navigated.size(), 0);
  EXPECT_FALSE(row(QStringLiteral("Overall")).has_value());
  EXPECT_FALSE(row(QStringLiteral("Trend")).has_value());
  // With the list folded, Improve moves up from 232.0625 to the place it has when no list is open.
  EXPECT_DOUBLE_EQ(row(QStringLiteral("Improve"))->rect.top(), 129.53125);
  click(QStringLiteral("Improve"));
  EXPECT_TRUE(row(QStringLiteral("Leaks")).has_value());
  EXPECT_TRUE(row(QStringLiteral("Focus")).has_value());
  EXPECT_FALSE(row(QStringLiteral("Overall")).has_value());
  // Stats is no longer the open section, so this click navigates and shows its list again, even
  // though the list was folded when Stats was left.
  click(QStringLiteral("Stats"));
  EXPECT_TRUE(row(QStringLiteral("Overall")).has_value());
  // One signal each for the clicks on Improve and on Stats; the folding click added none.
  EXPECT_EQ(navigated.size(), 2);
}

TEST_F(SidebarTest, PointerShapeFollowsTheRows) {
  QTest::mouseMove(sidebar, centre(QStringLiteral("Sessions")));
  EXPECT_EQ(sidebar->cursor().shape(), Qt::PointingHandCursor);
  // This point lies in the empty stretch between the last section, which ends at about 244, and
  // the bottom row at 511.
  QTest::mouseMove(sidebar, QPoint(96, 400));
  EXPECT_EQ(sidebar->cursor().shape(), Qt::ArrowCursor);
}

// ---- rail tip ---------------------------------------------------------------------------------

TEST_F(SidebarTest, RailTipNamesTheHoveredRowAndItsShortcut) {
  sidebar->set_collapsed(true);
  QTest::mouseMove(sidebar, centre(QStringLiteral("Sessions")));
  ASSERT_NE(tip(), nullptr);
  EXPECT_TRUE(tip()->isVisible());
  EXPECT_EQ(tip()->label(), QStringLiteral("Sessions"));
  EXPECT_EQ(tip()->hint(), QStringLiteral("Ctrl+2"));
  EXPECT_EQ(tip()->opacity(), 1.0);  // no motion: no fade
  // The box starts 44 px right of the row and is centred on it, in window coordinates.
  const Item sessions = *row(QStringLiteral("Sessions"));
  // box() is relative to the tip widget, so adding the widget's position gives window coordinates.
  // The 10 and 20 below are the sidebar's own place in the window: the left edge is 10 + 5 + 44 =
  // 59.
  const QRectF box = tip()->box().translated(tip()->pos());
  EXPECT_DOUBLE_EQ(box.left(), 10 + sessions.rect.left() + 44);
  EXPECT_DOUBLE_EQ(box.center().y(), 20 + sessions.rect.center().y());
  EXPECT_DOUBLE_EQ(box.height(), 29.390625);
  // The tip must not take mouse events, or it could interfere with the hovering that keeps it
  // shown.
  EXPECT_TRUE(tip()->testAttribute(Qt::WA_TransparentForMouseEvents));

  QTest::mouseMove(sidebar, centre(QStringLiteral("Expand sidebar")));
  EXPECT_EQ(tip()->label(), QStringLiteral("Expand sidebar"));
  // The bottom row has no shortcut, so the hint is empty and the one from Sessions must not
  // linger.
  EXPECT_EQ(tip()->hint(), QString());

  QTest::mouseMove(window.get(), QPoint(600, 300));  // leaves the sidebar
  EXPECT_FALSE(tip()->isVisible());
}

TEST_F(SidebarTest, TipShowsAtOnceAfterCollapsingUnderThePointer) {
  // Pressed near the row's left end, the pointer is over the rail's bottom row afterwards.
  QTest::mouseClick(sidebar, Qt::LeftButton, {},
                    QPoint(20, centre(QStringLiteral("Collapse")).y()));
  // No mouse move is sent after the click, so the tip has to come from the collapse itself. At x =
  // 20 the pointer is still over the rail's row, which spans 5 to 39.
  ASSERT_TRUE(sidebar->collapsed());
  ASSERT_NE(tip(), nullptr);
  EXPECT_TRUE(tip()->isVisible());
  EXPECT_EQ(tip()->label(), QStringLiteral("Expand sidebar"));
  // Expanding again puts the tip away.
  click(QStringLiteral("Expand sidebar"));
  EXPECT_FALSE(tip()->isVisible());
}

TEST_F(SidebarTest, TipFadesWithMotion) {
  kit::detail::set_motion_enabled(true);
  sidebar->set_collapsed(true);
  QTest::mouseMove(sidebar, centre(QStringLiteral("Stats")));
  ASSERT_NE(tip(), nullptr);
  EXPECT_TRUE(tip()->isVisible());
  // Read straight after the move, before the event loop has had time to finish the fade.
  EXPECT_LT(tip()->opacity(), 1.0);
  // Waiting runs the event loop that drives the fade. The exact comparison requires the fade to
  // end on 1.0 and not just near it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return tip()->opacity() == 1.0; }, 5000));
  QTest::mouseMove(window.get(), QPoint(600, 300));
  EXPECT_TRUE(tip()->isVisible());  // still fading out
  // The target drops to 0 at once while the widget stays visible; it is hidden when the fade is
  // over.
  EXPECT_EQ(tip()->target(), 0.0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !tip()->isVisible(); }, 5000));
  EXPECT_EQ(tip()->opacity(), 0.0);
}

// ---- fly-out ----------------------------------------------------------------------------------

// The colour at the right end of fly-out row `index`, away from its label.
QColor flyout_row_colour(kit::detail::Flyout& flyout, int index) {
  // Each call grabs again, so the colour reflects the current state. row_rect() is in the
  // fly-out's own coordinates, as is the image.
  const QImage image = flyout.grab().toImage();
  const QRectF r = flyout.row_rect(index);
  return image.pixelColor(static_cast<int>(r.right() - 12), static_cast<int>(r.center().y()));
}

TEST_F(SidebarTest, ImproveFlyOutHighlightsOnlyTheOpenSectionsSubPage) {
  sidebar->set_collapsed(true);
  // On the rail, clicking a section that has sub-pages opens the fly-out instead of navigating,
  // which is why no sub-page is active below.
  click(QStringLiteral("Improve"));
  ASSERT_NE(flyout(), nullptr);
  ASSERT_TRUE(flyout()->isVisible());
  EXPECT_EQ(flyout()->title(), QStringLiteral("IMPROVE"));
  ASSERT_EQ(flyout()->row_labels().size(), 2u);
  EXPECT_EQ(flyout()->row_labels()[0].second, QStringLiteral("Leaks"));
  EXPECT_EQ(flyout()->row_labels()[1].second, QStringLiteral("Focus"));
  EXPECT_EQ(flyout()->active(), QString());  // Improve is not the open section
  const QColor bg2(kit::BG2);
  EXPECT_TRUE(near(flyout_row_colour(*flyout(), 1), bg2));
  // Card: 47 px right of the sidebar's left edge, 4 px above the row's top.
  const QRectF card = flyout()->card().translated(flyout()->pos());
  // As with the tip, the card is moved into window coordinates first: left 10 + 47 = 57, top 20 +
  // 131 - 4 = 147.
  EXPECT_DOUBLE_EQ(card.left(), 10 + 47);
  EXPECT_DOUBLE_EQ(card.top(), 20 + row(QStringLiteral("Improve"))->rect.top() - 4);
  // Padding of 7 at both ends, a title band of 25.9375 and two rows of 32.84375 make 105.625.
  EXPECT_DOUBLE_EQ(card.height(), 7 + 25.9375 + 2 * 32.84375 + 7);
  EXPECT_GE(card.width(), 174);
  // The same row again closes it.
  click(QStringLiteral("Improve"));
  EXPECT_FALSE(flyout()->isVisible());

  sidebar->set_current(QStringLiteral("improve"), QStringLiteral("study"));
  click(QStringLiteral("Improve"));
  ASSERT_TRUE(flyout()->isVisible());
  // active() holds the sub-page's key, not its label: "study" is the row labelled Focus, at index
  // 1.
  EXPECT_EQ(flyout()->active(), QStringLiteral("study"));
  const QColor soft = over(kit::detail::green_soft(), bg2);
  EXPECT_TRUE(near(flyout_row_colour(*flyout(), 1), soft))
      << text_of(flyout_row_colour(*flyout(), 1));
  EXPECT_TRUE(near(flyout_row_colour(*flyout(), 0), bg2))
      << text_of(flyout_row_colour(*flyout(), 0));
}

TEST_F(SidebarTest, FlyOutRowNavigates) {
  sidebar->set_collapsed(true);
  click(QStringLiteral("Stats"));
  ASSERT_TRUE(flyout()->isVisible());
  QSignalSpy navigated(sidebar, &kit::SidebarNav::navigated);
  // Index 2 is the third sub-page of Stats, counted from zero: overall, position, trend.
  QTest::mouseClick(flyout(), Qt::LeftButton, {}, flyout()->row_rect(2).center().toPoint());
  ASSERT_EQ(navigated.size(), 1);
  EXPECT_EQ(navigated[0][0].toString(), QStringLiteral("stats"));
  EXPECT_EQ(navigated[0][1].toString(), QStringLiteral("trend"));
  EXPECT_FALSE(flyout()->isVisible());
  EXPECT_TRUE(sidebar->collapsed());
}

TEST_F(SidebarTest, PressElsewhereClosesTheFlyOutAndStillReachesItsWidget) {
  sidebar->set_collapsed(true);
  click(QStringLiteral("Improve"));
  ASSERT_TRUE(flyout()->isVisible());
  QSignalSpy clicked(window->button, &QPushButton::clicked);
  QTest::mouseClick(window->button, Qt::LeftButton);
  EXPECT_FALSE(flyout()->isVisible());
  // The press closes the fly-out without being consumed, so the button still gets its full click.
  EXPECT_EQ(clicked.size(), 1);
  // Closed, the fly-out no longer watches the application's presses.
  QTest::mouseClick(window->button, Qt::LeftButton);
  EXPECT_EQ(clicked.size(), 2);
}

TEST_F(SidebarTest, PressInTheShadowRoomGoesOnToTheWindow) {
  sidebar->set_collapsed(true);
  click(QStringLiteral("Improve"));
  ASSERT_TRUE(flyout()->isVisible());
  const QRectF card = flyout()->card();
  const QPoint in_room(static_cast<int>(card.center().x()), static_cast<int>(card.bottom() + 20));
  // Makes sure the point lies inside the fly-out widget, though outside its card. Otherwise the
  // press would hit the window directly and prove nothing about passing it on.
  ASSERT_TRUE(flyout()->rect().contains(in_room));
  QTest::mouseClick(flyout(), Qt::LeftButton, {}, in_room);
  EXPECT_EQ(window->presses, 1);
  EXPECT_FALSE(flyout()->isVisible());
}

TEST_F(SidebarTest, PressOnTheCardBetweenRowsKeepsItOpen) {
  sidebar->set_collapsed(true);
  click(QStringLiteral("Improve"));
  ASSERT_TRUE(flyout()->isVisible());
  QSignalSpy navigated(sidebar, &kit::SidebarNav::navigated);
  const QRectF card = flyout()->card();
  QTest::mouseClick(flyout(), Qt::LeftButton, {},
                    QPoint(static_cast<int>(card.center().x()), static_cast<int>(card.top() + 12)));
  // 12 px below the card's top is within the title band, which runs from 7 to about 33. The card
  // keeps such a press: it neither navigates, closes the fly-out nor reaches the window.
  EXPECT_TRUE(flyout()->isVisible());
  EXPECT_EQ(navigated.size(), 0);
  EXPECT_EQ(window->presses, 0);
}

TEST_F(SidebarTest, NavigationCollapseAndHidingCloseTheFlyOut) {
  // The set_collapsed entry runs on a sidebar that is already collapsed, so the call must close
  // the fly-out even when the state does not change.
  const std::vector<std::pair<const char*, std::function<void()>>> closers = {
      {"go", [&] { sidebar->go(QStringLiteral("overview")); }},
      {"set_current", [&] { sidebar->set_current(QStringLiteral("sessions")); }},
      {"set_collapsed", [&] { sidebar->set_collapsed(true); }},
      {"hidden", [&] { sidebar->hide(); }},
  };
  for (const auto& [what, close] : closers) {
    // Each round restores a visible, collapsed sidebar. The fly-out must also be closed at this
    // point, since clicking the same row while it is open would close it.
    sidebar->show();
    sidebar->set_collapsed(true);
    click(QStringLiteral("Improve"));
    ASSERT_TRUE(flyout()->isVisible()) << what;
    close();
    EXPECT_FALSE(flyout()->isVisible()) << what;
  }
}

// ---- icons and shadow -------------------------------------------------------------------------

TEST(Icons, EveryIconIsStrokedInItsColourAtTheScreenRatio) {
  const QColor colour(kit::GREEN);
  // Pins the number of icons, so adding or removing one means updating this test as well.
  ASSERT_EQ(kit::icon_names().size(), 11);
  for (const QString& name : kit::icon_names()) {
    const QPixmap pixmap = kit::icon_pixmap(name, colour, 20);
    EXPECT_EQ(pixmap.size(), QSize(20, 20)) << name.toStdString();
    EXPECT_EQ(pixmap.devicePixelRatio(), 1.0);
    const QImage image = pixmap.toImage();
    int opaque = 0;
    int transparent = 0;
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 20; ++x) {
        const QColor c = image.pixelColor(x, y);
        // Colour is checked at full alpha; partly covered edge pixels count neither as opaque nor
        // as transparent.
        if (c.alpha() == 255) {
          ++opaque;
          EXPECT_TRUE(near(c, colour, 2)) << name.toStdString() << " " << text_of(c);
        }
        if (c.alpha() == 0) ++transparent;
      }
    }
    EXPECT_GT(opaque, 0) << name.toStdString();
    // More than a quarter of the 400 pixels must stay clear, which a filled-in background would
    // not allow.
    EXPECT_GT(transparent, 100) << name.toStdString();
  }
  // Stroked, never filled: the insides of closed shapes stay clear.
  const QImage overview = kit::icon_pixmap(QStringLiteral("overview"), colour, 24).toImage();
  EXPECT_EQ(overview.pixelColor(6, 7).alpha(), 0);    // inside the 7 x 9 box at (3, 3)
  EXPECT_GT(overview.pixelColor(3, 7).alpha(), 200);  // on its left edge
  const QImage improve = kit::icon_pixmap(QStringLiteral("improve"), colour, 24).toImage();
  // Taking (12, 12) as the centre, this pixel is 4 above it, midway between the two radii.
  EXPECT_EQ(improve.pixelColor(12, 8).alpha(), 0);  // between the rings of radius 6 and 2
  const QImage unknown = kit::icon_pixmap(QStringLiteral("nope"), colour, 18).toImage();
  // An unknown name still yields a pixmap of the requested size, clear at its centre, rather than
  // a null one.
  EXPECT_EQ(unknown.size(), QSize(18, 18));
  EXPECT_EQ(unknown.pixelColor(9, 9).alpha(), 0);
}

TEST(Icons, ColourAlphaBecomesTheStrokeOpacity) {
  QColor half(kit::TEXT);
  half.setAlpha(128);
  const QImage image = kit::icon_pixmap(QStringLiteral("overview"), half, 24).toImage();
  // The highest alpha shows whether opacity is applied once. Two overlapping strokes painted
  // separately at 128 would add up to about 192 where they cross.
  int strongest = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x)
      strongest = std::max(strongest, image.pixelColor(x, y).alpha());
  }
  EXPECT_NEAR(strongest, 128, 2);
}

// Sums the alpha of the whole image, a measure of how much shadow there is regardless of where it
// lies.
double total_alpha(const QImage& image) {
  double sum = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) sum += image.pixelColor(x, y).alpha();
  }
  return sum;
}

TEST(Shadow, BlurZeroIsTheSharpShapeAtItsAlpha) {
  // The first two arguments are the shape's size and the last is the margin on each side, so the
  // image is 40 + 2 x 10 by 20 + 2 x 10. The two sixes are the corner radius and the downward
  // shift.
  const QImage image = kit::detail::shadow(40, 20, 6, 6, 0, 0.45, 10);
  ASSERT_EQ(image.size(), QSize(60, 40));
  // Inside the rectangle (10, 16)..(50, 36): 0.45 x 255 = 114.75, cut to 114.
  EXPECT_EQ(image.pixelColor(30, 26).alpha(), 114);
  EXPECT_EQ(image.pixelColor(11, 26).alpha(), 114);
  EXPECT_EQ(image.pixelColor(30, 15).alpha(), 0);   // above it (moved 6 down)
  EXPECT_EQ(image.pixelColor(9, 26).alpha(), 0);    // left of it
  EXPECT_LT(image.pixelColor(10, 16).alpha(), 60);  // a rounded corner
  EXPECT_EQ(image.pixelColor(30, 26).red(), 0);
  // Fractional sizes round up.
  EXPECT_EQ(kit::detail::shadow(40.2, 19.5, 6, 0, 0, 1, 3).size(), QSize(47, 26));
}

TEST(Shadow, BlurSpreadsButKeepsTheTotalAwayFromTheEdges) {
  const QImage sharp = kit::detail::shadow(60, 30, 6, 6, 0, 0.55, 60);
  // The margin of 60 is far wider than the blur of 18, so practically nothing spreads past the
  // image and the two totals can be compared.
  const QImage blurred = kit::detail::shadow(60, 30, 6, 6, 18, 0.55, 60);
  ASSERT_EQ(sharp.size(), blurred.size());
  // Cutting to whole levels loses under one level per pixel, a few percent in all.
  EXPECT_GT(total_alpha(blurred), total_alpha(sharp) * 0.96);
  EXPECT_LT(total_alpha(blurred), total_alpha(sharp) * 1.01);
  // (90, 81) is the centre of the shape: 60 + 30 across and 60 + 6 + 15 down. Blurring moves some
  // of its alpha outwards, so it must get lighter.
  EXPECT_LT(blurred.pixelColor(90, 81).alpha(), sharp.pixelColor(90, 81).alpha());
  EXPECT_GT(blurred.pixelColor(90, 60).alpha(), 0);  // spread above the shape
  EXPECT_EQ(sharp.pixelColor(90, 60).alpha(), 0);
}

// Near an edge part of the blur kernel falls outside the image. Unless the remaining weights are
// scaled back to a sum of 1, the corners and borders would come out lighter than the middle.
TEST(Shadow, RowNormalisedKernelLosesNothingAtTheImageEdges) {
  // A shape filling the whole image stays uniform when blurred.
  const QImage image = kit::detail::shadow(24, 16, 0, 0, 8, 0.45, 0);
  // Two opposite corners, the centre and a point on the left edge must all keep the unblurred
  // level, 0.45 x 255 cut to 114.
  for (QPoint p : {QPoint(0, 0), QPoint(23, 15), QPoint(12, 8), QPoint(0, 8)}) {
    EXPECT_EQ(image.pixelColor(p).alpha(), 114) << p.x() << "," << p.y();
  }
}

}  // namespace
