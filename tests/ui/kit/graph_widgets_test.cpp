// The graph pieces on a real plot, offscreen: pills, the unit switch, the stats box's spot and
// drags, the copy button and the hover crosshair.
#include "ui/kit/graph_widgets.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "fixed_clock.h"
#include "ui/kit/app_style.h"
#include "ui/kit/plot.h"

namespace kit = quillrake::ui::kit;

namespace {

// Applies the kit's style to the application before the first test of a suite. SetUpTestSuite is
// static and inherited, so the suites built on this fixture (pills, spots, drags, the plot tests)
// each run it again for themselves. qApp has to exist by then, because it is dereferenced here.
class GraphWidgetsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { kit::install(*qApp); }
};

// `at` is in the widget's own coordinates. `held` is the button state after the event: a press
// includes its button, a release no longer does, and a move passes NoButton as `button` with the
// dragging button in `held`.
void send_mouse(QWidget* to, QEvent::Type type, QPoint at, Qt::MouseButton button,
                Qt::MouseButtons held) {
  // The global position is derived from the same point, so a handler may read either one and see
  // the same place. sendEvent delivers before it returns, so a test can check the result on its
  // next line, and it leaves the event on the stack with us.
  QMouseEvent event(type, QPointF(at), QPointF(to->mapToGlobal(at)), button, held, Qt::NoModifier);
  QApplication::sendEvent(to, &event);
}

// ---- Legend pills and the unit switch -------------------------------------------------------

struct PillCase {
  const char* name;
  const char* shown;
};

// googletest finds this overload through the type's namespace and prints the case's name in a
// failure instead of the raw bytes of the struct. The other case types below do the same.
void PrintTo(const PillCase& c, std::ostream* os) { *os << c.name; }

// GraphWidgetsTest already is a ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class LegendPillNames : public GraphWidgetsTest, public ::testing::WithParamInterface<PillCase> {};

TEST_P(LegendPillNames, ShowEveryAmpersandAndMakeNoShortcut) {
  // The pill is made without a parent, so the unique_ptr is what deletes it. The colour's bytes
  // f7, 78 and ba are 247, 120 and 186, the numbers looked for in the style sheet below.
  std::unique_ptr<QCheckBox> pill(
      kit::legend_pill(QString::fromUtf8(GetParam().name), QStringLiteral("#f778ba")));
  EXPECT_EQ(pill->text(), QString::fromUtf8(GetParam().shown));
  // Qt takes a single & in a button's text as the mark of a keyboard shortcut and draws && as one
  // &. An empty mnemonic therefore shows that no & was left single.
  EXPECT_TRUE(QKeySequence::mnemonic(pill->text()).isEmpty());
  EXPECT_TRUE(pill->isChecked());
  EXPECT_EQ(pill->cursor().shape(), Qt::PointingHandCursor);
  // The sheet is built from the line's colour: the checked edge at 45 % of it.
  EXPECT_TRUE(pill->styleSheet().contains(QStringLiteral("rgba(247,120,186,0.45)")));
}

// "A&B & C" is the sharpest case: left as it is, the & before B would make Alt+B a shortcut and
// vanish from the label.
INSTANTIATE_TEST_SUITE_P(Kit, LegendPillNames,
                         ::testing::Values(PillCase{"Total", "Total"},
                                           PillCase{"Profit & Rakeback", "Profit && Rakeback"},
                                           PillCase{"A&B & C", "A&&B && C"}));

TEST_F(GraphWidgetsTest, UnitSwitchEmitsOnEveryClickAndOnlyAClickChangesTheSegment) {
  kit::UnitSwitch unit(QStringLiteral("$"));
  unit.show();
  // The spy counts from here on, so it has to be connected before the first click. Each entry
  // holds the arguments of one emission.
  QSignalSpy changed(&unit, &kit::UnitSwitch::changed);
  EXPECT_EQ(unit.objectName(), QStringLiteral("unitSeg"));
  EXPECT_EQ(unit.money_button()->text(), QStringLiteral("$"));
  EXPECT_EQ(unit.bb_button()->text(), QStringLiteral("BB"));
  EXPECT_TRUE(unit.money_button()->isChecked());

  // The money segment is already checked: a click still says "$".
  QTest::mouseClick(unit.money_button(), Qt::LeftButton);
  // The first of these clicks moves the check to BB and the second repeats it. Both have to emit,
  // which makes three signals with the "$" click before them.
  QTest::mouseClick(unit.bb_button(), Qt::LeftButton);
  QTest::mouseClick(unit.bb_button(), Qt::LeftButton);
  // An assertion that stops the test, because the next lines index the entries 0 to 2.
  ASSERT_EQ(changed.count(), 3);
  EXPECT_EQ(changed[0][0].toString(), QStringLiteral("$"));
  // The signal carries lower-case "bb" although the button reads "BB": listeners compare with the
  // value, not with the label.
  EXPECT_EQ(changed[1][0].toString(), QStringLiteral("bb"));
  EXPECT_EQ(changed[2][0].toString(), QStringLiteral("bb"));
  EXPECT_TRUE(unit.bb_button()->isChecked());
  EXPECT_FALSE(unit.money_button()->isChecked());

  // Relabelling leaves the checked segment alone; an empty label reads "£".
  unit.set_currency(QString());
  EXPECT_EQ(unit.money_button()->text(), QStringLiteral("\u00a3"));
  unit.set_currency(QStringLiteral("\u20ac"));
  EXPECT_EQ(unit.money_button()->text(), QStringLiteral("\u20ac"));
  EXPECT_TRUE(unit.bb_button()->isChecked());
  // Still the three clicks: neither call of set_currency emitted anything.
  EXPECT_EQ(changed.count(), 3);
}

// ---- The stats box's default spot ----------------------------------------------------------

// A series of `n` values whose answer holds only for a window of exactly `w`: the first w
// values average exactly half way up the range, the first w - 1 less, the first w + 1 less.
std::vector<double> window_probe(int n, int w) {
  // With w = 15 the first 14 values are 49 and the 15th is 50 + 14 = 64, so 15 values sum to 750
  // and average 50, half of the range 0 to 100. Fourteen average 49 and sixteen 750 / 16 = 46.9,
  // both below half. This needs w of at least 1 and n of at least w + 2, so that a zero stays in
  // the series as its low and the closing 100 falls outside the window; w above 51 would push the
  // range past 100.
  std::vector<double> v(static_cast<size_t>(n), 0.0);
  for (int i = 0; i + 1 < w; ++i) v[static_cast<size_t>(i)] = 49.0;
  v[static_cast<size_t>(w - 1)] = w == 1 ? 50.0 : 50.0 + (w - 1);
  v.back() = 100.0;
  return v;
}

// `bottom` is the expected answer: true when the start of the line averages at or above the middle
// of its range, so that the box goes low where the line is not.
struct PreferCase {
  const char* name;
  std::vector<double> series;
  bool bottom;
};

void PrintTo(const PreferCase& c, std::ostream* os) { *os << c.name; }

// The judgement is a plain function of the numbers, so this suite needs neither the styled
// application nor a widget.
class PreferBottomCases : public ::testing::TestWithParam<PreferCase> {};

TEST_P(PreferBottomCases, JudgeTheStartOfTheLineAgainstItsOwnRange) {
  EXPECT_EQ(kit::suggest_stats_box_prefer_bottom(GetParam().series), GetParam().bottom);
}

// The window is a tenth of the points cut to a whole number, at least 1 and at most 20: 19 points
// give 1, 149 give 14, 150 give 15 and 1000 stay at 20. An empty or constant series has no range
// to judge and answers bottom. "Exactly half way" starts at 5 in a range of 0 to 10, so a tie
// counts as bottom too.
INSTANTIATE_TEST_SUITE_P(
    Kit, PreferBottomCases,
    ::testing::Values(PreferCase{"empty", {}, true}, PreferCase{"constant", {3, 3, 3}, true},
                      PreferCase{"falling pair", {10, 0}, true},
                      PreferCase{"rising pair", {0, 10}, false},
                      PreferCase{"exactly half way", {5, 0, 10}, true},
                      PreferCase{"19 points: a window of 1", window_probe(19, 1), true},
                      PreferCase{"150 points: a window of 15", window_probe(150, 15), true},
                      PreferCase{"200 points: a window of 20", window_probe(200, 20), true},
                      PreferCase{"1000 points: still 20", window_probe(1000, 20), true},
                      // The same shapes one value short of the window read low.
                      PreferCase{"149 points: a window of 14", window_probe(149, 15), false},
                      PreferCase{"20 points: a window of 2", window_probe(20, 1), false}));

// ---- The stats box over a plot -------------------------------------------------------------

struct SpotCase {
  const char* name;
  // Height of the plot. The width is 500 in each case, as the default spot depends on the height
  // alone.
  int height;
  bool prefer_bottom;
  QPoint spot;
  // Whether the box reports that it has taken its default spot. While false it sits at the
  // provisional (12, 12).
  bool positioned;
};

void PrintTo(const SpotCase& c, std::ostream* os) { *os << c.name; }

class StatsBoxSpots : public GraphWidgetsTest, public ::testing::WithParamInterface<SpotCase> {};

// The plot is not shown here, so placing has to work from its size and not from its visibility.
TEST_P(StatsBoxSpots, TakeTheirDefaultSpotOnceThePlotIsTallerThan60) {
  const SpotCase& c = GetParam();
  QWidget plot;
  plot.resize(500, c.height);
  kit::DraggableStatsBox box(&plot);
  box.set_row(QStringLiteral("hands"), QStringLiteral("Hands: 1,234"));
  // The aim is set before the placing call, so both the bottom and the top cases are judged after
  // a single explicit resize_and_place.
  box.set_preferred_corner(c.prefer_bottom);
  box.resize_and_place();
  EXPECT_EQ(box.pos(), c.spot);
  EXPECT_EQ(box.positioned(), c.positioned);
}

// The bottom spot lies at 0.55 of the height and the top one at 0.06, with x fixed at 12: at 300
// px that is 165 and 18. The limit of 60 is exclusive: 61 px places the box at 61 x 0.06 = 3.66,
// cut to 3, while 60 px leaves it waiting.
INSTANTIATE_TEST_SUITE_P(
    Kit, StatsBoxSpots,
    ::testing::Values(SpotCase{"bottom", 300, true, {12, 165}, true},
                      SpotCase{"top", 300, false, {12, 18}, true},
                      // 333 x 0.55 = 183.15 and 333 x 0.06 = 19.98: cut, not rounded.
                      SpotCase{"bottom cut to a whole number", 333, true, {12, 183}, true},
                      SpotCase{"top cut to a whole number", 333, false, {12, 19}, true},
                      SpotCase{"61 px", 61, false, {12, 3}, true},
                      SpotCase{"60 px waits", 60, true, {12, 12}, false},
                      SpotCase{"before layout", 0, false, {12, 12}, false}));

TEST_F(GraphWidgetsTest, StatsBoxTakesItsSpotAtTheFirstResizeThatMakesThePlotTall) {
  QWidget plot;
  plot.resize(500, 40);
  kit::DraggableStatsBox box(&plot);
  box.set_row(QStringLiteral("hands"), QStringLiteral("Hands: 1"));
  // At 40 px the plot is too low to choose a spot, so setting a row must not use up the one
  // default placement.
  EXPECT_EQ(box.pos(), QPoint(12, 12));
  plot.resize(500, 400);
  box.resize_and_place();
  // No corner was asked for, and 400 x 0.55 = 220 shows that bottom is the default aim.
  EXPECT_EQ(box.pos(), QPoint(12, 220));
  // Placed now: a later aim moves it, a plain re-place keeps it.
  box.set_preferred_corner(false);
  // 400 x 0.06 = 24, applied at once without a call of resize_and_place.
  EXPECT_EQ(box.pos(), QPoint(12, 24));
  plot.resize(500, 500);
  box.resize_and_place();
  // A fresh default at this height would be 500 x 0.06 = 30. Staying at 24 shows that the fraction
  // is applied once and not on each resize.
  EXPECT_EQ(box.pos(), QPoint(12, 24));
}

TEST_F(GraphWidgetsTest, StatsBoxRowsStackInFirstUseOrderAndHiddenRowsShrinkIt) {
  QWidget plot;
  plot.resize(500, 300);
  kit::DraggableStatsBox box(&plot);
  plot.show();
  box.set_row(QStringLiteral("hands"), QStringLiteral("Hands: 10"));
  box.set_row(QStringLiteral("won"), QStringLiteral("Won: \u00a3+1.00"), QLatin1String(kit::GREEN));
  box.set_row(QStringLiteral("ev"), QStringLiteral("EV: \u00a3+2.00"), QLatin1String(kit::YELLOW));
  // The key is already known, so this changes the label's text and adds no row; the layout still
  // counts three below.
  box.set_row(QStringLiteral("hands"), QStringLiteral("Hands: 11"));
  auto* layout = box.layout();
  ASSERT_EQ(layout->count(), 3);
  EXPECT_EQ(layout->itemAt(0)->widget(), box.row_label(QStringLiteral("hands")));
  EXPECT_EQ(layout->itemAt(1)->widget(), box.row_label(QStringLiteral("won")));
  EXPECT_EQ(layout->itemAt(2)->widget(), box.row_label(QStringLiteral("ev")));
  EXPECT_EQ(box.row_label(QStringLiteral("hands"))->text(), QStringLiteral("Hands: 11"));
  EXPECT_TRUE(box.row_label(QStringLiteral("won"))->styleSheet().contains(kit::GREEN));
  // Plain text keeps Qt from reading a value that holds < or & as markup.
  EXPECT_EQ(box.row_label(QStringLiteral("won"))->textFormat(), Qt::PlainText);

  // The heights are compared straight after each call, with no event loop in between, so the box
  // has to resize itself within set_row_visible.
  const int full = box.height();
  box.set_row_visible(QStringLiteral("ev"), false);
  EXPECT_LT(box.height(), full);
  // An unknown key is ignored: it makes no row, and row_label answers null for it. The count of 3
  // also shows that the hidden "ev" row stays in the layout and keeps its place for when it
  // returns.
  box.set_row_visible(QStringLiteral("never set"), false);
  EXPECT_EQ(layout->count(), 3);
  EXPECT_EQ(box.row_label(QStringLiteral("never set")), nullptr);
  box.set_row_visible(QStringLiteral("ev"), true);
  EXPECT_EQ(box.height(), full);
}

struct DragCase {
  const char* name;
  QPoint press;  ///< inside the box
  QPoint to;     ///< in the plot
  Qt::MouseButton button;
  QPoint expected;  ///< the box's place; {-1, -1}: the far corner (plot size less box size)
};

void PrintTo(const DragCase& c, std::ostream* os) { *os << c.name; }

class StatsBoxDrags : public GraphWidgetsTest, public ::testing::WithParamInterface<DragCase> {};

// Runs one whole press, move and release for each case. The box should land at the pointer less
// the press point, held inside the plot on all four sides.
TEST_P(StatsBoxDrags, KeepThePressPointUnderThePointerInsideThePlot) {
  const DragCase& c = GetParam();
  QWidget plot;
  plot.resize(500, 300);
  kit::DraggableStatsBox box(&plot);
  box.set_row(QStringLiteral("hands"), QStringLiteral("Hands: 1,234"));
  plot.show();
  box.resize_and_place();
  const QPoint start = box.pos();
  send_mouse(&box, QEvent::MouseButtonPress, c.press, c.button, c.button);
  // mapFromParent uses the box's place at the moment of the call, so the point is worked out again
  // for the release. From (12, 165) the plot point (200, 100) is (188, -65) in the box; after the
  // box has moved to (195, 96) the same point is (5, 4), back at the press.
  send_mouse(&box, QEvent::MouseMove, box.mapFromParent(c.to), Qt::NoButton, c.button);
  send_mouse(&box, QEvent::MouseButtonRelease, box.mapFromParent(c.to), c.button, Qt::NoButton);
  // The box's size depends on the font, so the far corner is measured here instead of being
  // written in the table.
  const QPoint corner(500 - box.width(), 300 - box.height());
  // A box kept inside the plot has no negative coordinates, so (-1, -1) is free to stand for "the
  // far corner".
  const QPoint expected = c.expected == QPoint(-1, -1) ? corner : c.expected;
  // Another button must leave the box where it was and not mark it as moved. `expected` is not
  // read in this case, which is why the table leaves it empty.
  if (c.button != Qt::LeftButton) {
    EXPECT_EQ(box.pos(), start);
    EXPECT_FALSE(box.user_moved());
    return;
  }
  EXPECT_EQ(box.pos(), expected);
  EXPECT_TRUE(box.user_moved());
}

// Inside: (200 - 5, 100 - 4) = (195, 96). Past the near corner the sum gives (-55, -84), and each
// coordinate is raised to 0.
INSTANTIATE_TEST_SUITE_P(
    Kit, StatsBoxDrags,
    ::testing::Values(
        DragCase{"inside", {5, 4}, {200, 100}, Qt::LeftButton, {195, 96}},
        DragCase{"past the far corner", {5, 4}, {900, 900}, Qt::LeftButton, {-1, -1}},
        DragCase{"past the near corner", {5, 4}, {-50, -80}, Qt::LeftButton, {0, 0}},
        DragCase{"the right button does not drag", {5, 4}, {200, 100}, Qt::RightButton, {}}));

TEST_F(GraphWidgetsTest, ADraggedBoxKeepsItsPlaceForGoodAndIsPulledBackWhenThePlotShrinks) {
  QWidget plot;
  plot.resize(500, 300);
  kit::DraggableStatsBox box(&plot);
  box.set_row(QStringLiteral("hands"), QStringLiteral("Hands: 1,234"));
  plot.show();
  box.resize_and_place();
  send_mouse(&box, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
  send_mouse(&box, QEvent::MouseMove, box.mapFromParent(QPoint(405, 205)), Qt::NoButton,
             Qt::LeftButton);
  send_mouse(&box, QEvent::MouseButtonRelease, box.mapFromParent(QPoint(405, 205)), Qt::LeftButton,
             Qt::NoButton);
  // 405 - 5 and 205 - 5. The spot is reachable only while the box is at most 100 px wide and high;
  // otherwise it would be held back at the edge and the rest of the test would start from a wrong
  // place.
  ASSERT_EQ(box.pos(), QPoint(400, 200));

  // A move without the button after the release drags nothing.
  send_mouse(&box, QEvent::MouseMove, {1, 1}, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(box.pos(), QPoint(400, 200));

  // Once the user has moved the box, a new aim is dropped altogether: the place stays, and
  // prefer_bottom keeps its old value too.
  box.set_preferred_corner(false);
  EXPECT_EQ(box.pos(), QPoint(400, 200));
  EXPECT_TRUE(box.prefer_bottom());
  plot.resize(300, 150);
  box.resize_and_place();
  EXPECT_EQ(box.pos(), QPoint(300 - box.width(), 150 - box.height()));
  // The pulled-back place has replaced the dragged one. Growing the plot again does not bring back
  // (400, 200).
  plot.resize(500, 300);
  box.resize_and_place();
  EXPECT_EQ(box.pos(), QPoint(300 - box.width(), 150 - box.height()));
}

// ---- A plot with curves --------------------------------------------------------------------

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Gives each test a shown plot with three lines that differ where the crosshair has to decide:
// Total has five hands, Showdown stops after three, and EV has a gap at hand 3. Their hands start
// at x = 1.
class PlotTest : public GraphWidgetsTest {
 protected:
  PlotTest() {
    plot_.resize(600, 400);
    kit::prepare_plot(plot_);
    // Set after prepare_plot so that white is the final background; the clipboard test tells the
    // plot from the dark box by brightness.
    plot_.setBackground(Qt::white);
    add(QStringLiteral("Total"), kit::GREEN, {0, 12, 5, -3.5, 1234.5});
    add(QStringLiteral("Showdown"), kit::ACCENT2, {1, 2, 3});
    add(QStringLiteral("EV & more"), kit::YELLOW, {4, 4, NaN, 4, 4});
    plot_.xAxis->setRange(0.5, 6.5);  // room left and right of the hands
    plot_.yAxis->setRange(-10, 1300);
    plot_.show();
  }

  // The plot owns the graph; the list gets a pointer to it together with the name and the colour.
  // The optional pointer to a full series is left out, so the read-out uses the graph's own data.
  void add(const QString& name, const char* color, const std::vector<double>& ys) {
    QCPGraph* graph = plot_.addGraph();
    QVector<double> x, y;
    for (size_t i = 0; i < ys.size(); ++i) {
      x.append(static_cast<double>(i + 1));
      y.append(ys[i]);
    }
    // `true` promises that the keys are already ascending, which holds as x counts up from 1, and
    // spares the plot a sort.
    graph->setData(x, y, true);
    curves_.push_back({name, graph, QLatin1String(color)});
  }

  // The pointer's place over hand `x`, half way down the data area.
  QPointF over(double x) const {
    // The axis range is read at the moment of the call, so a test that changes the range has to
    // ask for the place again. The factor 1.0 turns the integer y into a double, as braces do not
    // allow that narrowing.
    return {plot_.xAxis->coordToPixel(x), plot_.axisRect()->rect().center().y() * 1.0};
  }

  QCustomPlot plot_;
  // The crosshair reads this list at each move instead of taking a copy, so the list has to
  // outlive it. As a fixture member it does: the crosshairs are locals of the test bodies.
  kit::GraphCurves curves_;
};

TEST_F(PlotTest, CopyButtonPutsThePlotWithItsStatsBoxOnTheClipboard) {
  kit::DraggableStatsBox box(&plot_);
  box.set_row(QStringLiteral("hands"), QStringLiteral("Hands: 5"));
  box.resize_and_place();
  plot_.replot();
  kit::ScreenshotButton button(&plot_);
  button.show();
  EXPECT_EQ(button.text(), kit::ScreenshotButton::CAMERA);
  EXPECT_EQ(button.size(), QSize(26, 26));
  // Emptied first so that an image left by an earlier copy cannot satisfy the checks.
  QApplication::clipboard()->clear();
  QTest::mouseClick(&button, Qt::LeftButton);

  const QImage image = QApplication::clipboard()->image();
  ASSERT_FALSE(image.isNull());
  // On a scaled screen the image has more pixels than the plot has units, so the sampling points
  // below are multiplied by the same factor.
  const double scale = image.devicePixelRatio();
  EXPECT_EQ(image.size(), plot_.size() * scale);
  // Inside the box the dark box shows over the white plot; beside it the plot.
  const QPoint inside = (box.geometry().center() + QPoint(box.width() / 2 - 3, 0)) * scale;
  // Sampled about 3 px in from the box's right edge, away from where the text begins. The bounds,
  // below 80 here and above 200 beside the box, stand far enough apart not to depend on the exact
  // shade.
  const QColor box_pixel = image.pixelColor(inside);
  EXPECT_LT(box_pixel.red(), 80);
  EXPECT_LT(box_pixel.blue(), 80);
  const QPoint beside = QPoint(box.geometry().right() + 20, box.geometry().center().y()) * scale;
  EXPECT_GT(image.pixelColor(beside).red(), 200);
}

TEST_F(PlotTest, TwoCopiesWithinTheTickTimeEndWithTheCamera) {
  kit::ScreenshotButton button(&plot_);
  button.show();
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(button.text(), kit::ScreenshotButton::TICK);
  // The button keeps one timer for all clicks, so this pointer stays good for the second click as
  // well.
  QTimer* restore = button.restore_timer();
  EXPECT_TRUE(restore->isActive());
  EXPECT_EQ(restore->interval(), kit::ScreenshotButton::TICK_MS);
  EXPECT_TRUE(restore->isSingleShot());
  // The second click well inside the first one's 900 ms restarts the one timer.
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(button.text(), kit::ScreenshotButton::TICK);
  EXPECT_TRUE(restore->isActive());
  // Half of the 900 ms, not nearly all of it, leaves room for a slow machine between the click and
  // this line.
  EXPECT_GT(restore->remainingTime(), kit::ScreenshotButton::TICK_MS / 2);
  // Changing the interval of a running QTimer restarts it with the new one, so it fires on the
  // next turn of the event loop, which qWaitFor runs.
  restore->setInterval(0);  // the seam: let its time run out now
  EXPECT_TRUE(QTest::qWaitFor([&] { return button.text() == kit::ScreenshotButton::CAMERA; }));
  EXPECT_FALSE(restore->isActive());
}

// ---- The crosshair -------------------------------------------------------------------------

QString span(const char* color, const QString& text) {
  // `text` goes in as it is, so a caller has to escape it first: the expected texts write
  // &amp;amp; as it stands in the markup. Both places are filled in one call, so a % in the text
  // is not taken for a marker.
  return QStringLiteral("<span style=\"color:%1\">%2</span>").arg(QLatin1String(color), text);
}

struct ReadoutCase {
  const char* name;
  double x;                   ///< the pointer over this x
  std::vector<bool> visible;  ///< per curve
  QString expected;           ///< the read-out's text; empty: hidden
};

void PrintTo(const ReadoutCase& c, std::ostream* os) { *os << c.name; }

class CrosshairReadouts : public PlotTest, public ::testing::WithParamInterface<ReadoutCase> {};

TEST_P(CrosshairReadouts, ReadEveryVisibleLineAtTheNearestHand) {
  const ReadoutCase& c = GetParam();
  // One flag for each curve, in the order Total, Showdown, EV. The vector is indexed without a
  // check, so a case must give three.
  for (size_t i = 0; i < curves_.size(); ++i) curves_[i].curve->setVisible(c.visible[i]);
  kit::HoverCrosshair crosshair(&plot_, curves_);
  crosshair.show_at(over(c.x));
  // isHidden tells the label's own state whatever its parents do. The read-out and the guide have
  // to go together.
  if (c.expected.isEmpty()) {
    EXPECT_TRUE(crosshair.readout()->isHidden());
    EXPECT_FALSE(crosshair.guide()->visible());
    return;
  }
  EXPECT_FALSE(crosshair.readout()->isHidden());
  EXPECT_EQ(crosshair.readout()->text(), c.expected);
  EXPECT_TRUE(crosshair.guide()->visible());
}

const QString BR = QStringLiteral("<br>");

// The pointer picks the nearest hand: 2.4 reads hand 2 and 2.6 hand 3. The hands come from the
// first visible line and are held to its ends, so 6.4 reads 5 and 0.6 reads 1. A line with a gap
// at that hand shows a dash, whereas one that has already ended is left out, as Showdown is at
// hand 4.
INSTANTIATE_TEST_SUITE_P(
    Kit, CrosshairReadouts,
    ::testing::Values(ReadoutCase{"nearest hand",
                                  2.4,
                                  {true, true, true},
                                  QStringLiteral("Hand 2") + BR +
                                      span(kit::GREEN, QStringLiteral("Total: +12.00")) + BR +
                                      span(kit::ACCENT2, QStringLiteral("Showdown: +2.00")) + BR +
                                      span(kit::YELLOW, QStringLiteral("EV &amp; more: +4.00"))},
                      // Hand 3 is a gap in the EV line.
                      ReadoutCase{"a gap reads a dash",
                                  2.6,
                                  {true, false, true},
                                  QStringLiteral("Hand 3") + BR +
                                      span(kit::GREEN, QStringLiteral("Total: +5.00")) + BR +
                                      span(kit::YELLOW, QStringLiteral("EV &amp; more: \u2014"))},
                      ReadoutCase{"a short line drops out past its end",
                                  4.2,
                                  {true, true, false},
                                  QStringLiteral("Hand 4") + BR +
                                      span(kit::GREEN, QStringLiteral("Total: -3.50"))},
                      ReadoutCase{"thousands separated",
                                  4.9,
                                  {true, false, false},
                                  QStringLiteral("Hand 5") + BR +
                                      span(kit::GREEN, QStringLiteral("Total: +1,234.50"))},
                      // With Total hidden the first visible line gives the hands: Showdown's 1..3.
                      ReadoutCase{"the first visible line is the reference",
                                  4.9,
                                  {false, true, true},
                                  QStringLiteral("Hand 3") + BR +
                                      span(kit::ACCENT2, QStringLiteral("Showdown: +3.00")) + BR +
                                      span(kit::YELLOW, QStringLiteral("EV &amp; more: \u2014"))},
                      ReadoutCase{"past the last hand reads the last",
                                  6.4,
                                  {true, false, false},
                                  QStringLiteral("Hand 5") + BR +
                                      span(kit::GREEN, QStringLiteral("Total: +1,234.50"))},
                      ReadoutCase{"before the first hand reads the first",
                                  0.6,
                                  {true, false, false},
                                  QStringLiteral("Hand 1") + BR +
                                      span(kit::GREEN, QStringLiteral("Total: +0.00"))},
                      ReadoutCase{"every line hidden", 2.0, {false, false, false}, QString()}));

TEST_F(PlotTest, CrosshairShowsNothingForEmptyLinesOrOutsideTheDataArea) {
  kit::GraphCurves empty_lines;
  QCPGraph* empty = plot_.addGraph();
  empty_lines.push_back({QStringLiteral("Empty"), empty, QLatin1String(kit::GREEN)});
  kit::HoverCrosshair on_empty(&plot_, empty_lines);
  on_empty.show_at(over(2));
  EXPECT_TRUE(on_empty.readout()->isHidden());

  kit::HoverCrosshair crosshair(&plot_, curves_);
  crosshair.show_at(over(2));
  // It has to be showing first; otherwise the hidden state after the next move would prove
  // nothing.
  ASSERT_FALSE(crosshair.readout()->isHidden());
  const QRect area = plot_.axisRect()->rect();
  crosshair.show_at(QPointF(area.left() + 5, area.bottom() + 8));  // on the bottom axis
  EXPECT_TRUE(crosshair.readout()->isHidden());
  EXPECT_FALSE(crosshair.guide()->visible());
}

TEST_F(PlotTest, CrosshairReadsTheOwnersListAsItIsNow) {
  kit::GraphCurves list;
  kit::HoverCrosshair crosshair(&plot_, list);
  crosshair.show_at(over(2));
  EXPECT_TRUE(crosshair.readout()->isHidden());
  list = curves_;  // filled after construction, as the Trend page does on every load
  crosshair.show_at(over(2));
  EXPECT_TRUE(crosshair.readout()->text().startsWith(QStringLiteral("Hand 2")));
  curves_[0].curve->setVisible(false);  // hidden through its pill: gone at the next move
  // Both lists point to the same graphs, so the hidden state set through curves_ is seen through
  // this one too.
  list = curves_;
  crosshair.show_at(over(2));
  EXPECT_FALSE(crosshair.readout()->text().contains(QStringLiteral("Total")));
}

TEST_F(PlotTest, AThinnedLineIsReadByHandFromItsFullValues) {
  // 10,000 hands drawn as a few hundred points: the read-out still gives each hand's value.
  std::vector<double> values(10000);
  // The values run from -3 to +3 and repeat every seven hands, so neighbouring hands differ and a
  // read-out that is one place off shows.
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i % 7) - 3.0;
  QCPGraph* thinned = plot_.addGraph();
  thinned->data()->set(kit::thin_line(values, 1.0, 50), true);
  // 50 columns keep at most four points each, 200 in all. This makes sure that the graph really
  // lacks most hands before the read-out is tested on them.
  ASSERT_LT(thinned->data()->size(), 250);
  // The fourth member points to the full series, which is not copied here. `values` is declared
  // before the list and the crosshair, so it outlives both.
  kit::GraphCurves list = {{QStringLiteral("Total"), thinned, QLatin1String(kit::GREEN), &values}};
  plot_.xAxis->setRange(0.5, 10100);  // room past the last hand
  kit::HoverCrosshair crosshair(&plot_, list);
  const auto read = [&](double x) {
    crosshair.show_at(QPointF(plot_.xAxis->coordToPixel(x), plot_.axisRect()->rect().center().y()));
    return crosshair.readout()->text();
  };
  // Hand 5,003 is place 5,002: 5002 % 7 - 3 = +1.
  EXPECT_EQ(read(5003),
            QStringLiteral("Hand 5,003") + BR + span(kit::GREEN, QStringLiteral("Total: +1.00")));
  EXPECT_EQ(read(10050), QStringLiteral("Hand 10,000") + BR +
                             span(kit::GREEN, QStringLiteral("Total: +0.00")));  // 9999 % 7 - 3
  // The guide stands on the hand that was read, not under the pointer at 10,050.
  EXPECT_DOUBLE_EQ(crosshair.guide()->point1->coords().x(), 10000.0);
}

TEST_F(PlotTest, CrosshairUsesTheOwnersFormatters) {
  // The first function writes the values and the second the heading, in place of the signed
  // amounts and of "Hand N". Names, colours and line breaks stay the crosshair's own.
  kit::HoverCrosshair crosshair(
      &plot_, curves_,
      [](double v) {
        return QStringLiteral("v=") + QString::fromStdString(std::to_string(static_cast<int>(v)));
      },
      [](double x) {
        return QStringLiteral("Week ") +
               QString::fromStdString(std::to_string(static_cast<int>(x)));
      });
  crosshair.show_at(over(1));
  EXPECT_EQ(crosshair.readout()->text(),
            QStringLiteral("Week 1") + BR + span(kit::GREEN, QStringLiteral("Total: v=0")) + BR +
                span(kit::ACCENT2, QStringLiteral("Showdown: v=1")) + BR +
                span(kit::YELLOW, QStringLiteral("EV &amp; more: v=4")));
}

TEST_F(PlotTest, ReadoutSitsAboveRightOfThePointerInsideThePlot) {
  kit::HoverCrosshair crosshair(&plot_, curves_);
  QLabel* readout = crosshair.readout();
  const double y = plot_.axisRect()->rect().center().y();
  const QPointF middle(plot_.xAxis->coordToPixel(2), y);
  crosshair.show_at(middle);
  // The label's bottom is 12 px above the pointer and its left edge 16 px to the right, so it does
  // not cover the spot being read. Its height is taken after show_at because it follows the text.
  EXPECT_EQ(readout->pos(), QPoint(static_cast<int>(middle.x()) + 16,
                                   static_cast<int>(y) - readout->height() - 12));
  // At the right edge it is pulled in 4 px from the plot's edge; at the top it stays 4 px down.
  const QRect area = plot_.axisRect()->rect();
  // Close to the top right corner both limits apply at once: 16 px to the right would leave the
  // plot, and the label's height plus 12 does not fit above.
  crosshair.show_at(QPointF(area.right() - 1, area.top() + 2));
  EXPECT_EQ(readout->pos(), QPoint(plot_.width() - readout->width() - 4, 4));
}

TEST_F(PlotTest, LeavingThePlotHidesTheCrosshair) {
  kit::HoverCrosshair crosshair(&plot_, curves_);
  crosshair.show_at(over(3));
  ASSERT_FALSE(crosshair.readout()->isHidden());
  QEvent leave(QEvent::Leave);
  // The event goes to the plot, not to the crosshair, which has to notice it by itself without a
  // call from the owner.
  QApplication::sendEvent(&plot_, &leave);
  EXPECT_TRUE(crosshair.readout()->isHidden());
  EXPECT_FALSE(crosshair.guide()->visible());
}

TEST_F(PlotTest, GuideLivesOnItsOwnBufferedLayerAndAHoverReplotsNothingElse) {
  kit::HoverCrosshair crosshair(&plot_, curves_);
  QCPLayer* layer = crosshair.guide()->layer();
  EXPECT_EQ(layer->name(), kit::HoverCrosshair::LAYER);
  // A buffered layer has its own paint buffer and can be redrawn alone. On a shared one each
  // pointer move would cost a redraw of all the lines.
  EXPECT_EQ(layer->mode(), QCPLayer::lmBuffered);
  EXPECT_EQ(crosshair.guide()->pen().style(), Qt::DashLine);
  // Brings the plot up to date before the spy is connected, so that this full replot is not
  // counted.
  plot_.replot();
  QSignalSpy full_replots(&plot_, &QCustomPlot::afterReplot);
  crosshair.show_at(over(2));
  crosshair.show_at(over(4));
  // Hiding changes the picture as well, and it too has to get by with the guide's layer alone.
  crosshair.hide();
  EXPECT_EQ(full_replots.count(), 0);
}

TEST_F(PlotTest, GuideStaysOutOfTheAutomaticRangeAndComesBackAfterTheItemsAreCleared) {
  kit::HoverCrosshair crosshair(&plot_, curves_);
  crosshair.show_at(over(5));
  plot_.rescaleAxes();
  // The range is that of the five-hand lines, 1 to 5, without the margins the fixture had set.
  EXPECT_EQ(plot_.xAxis->range(), QCPRange(1, 5));

  plot_.clearItems();  // as an owner clearing the plot does
  // clearItems deletes the guide. guide() has to answer null afterwards instead of handing out a
  // pointer to the deleted item.
  EXPECT_EQ(crosshair.guide(), nullptr);
  crosshair.show_at(over(3));  // no guide: the read-out alone, no crash
  crosshair.reattach();
  ASSERT_NE(crosshair.guide(), nullptr);
  EXPECT_EQ(plot_.itemCount(), 1);
  EXPECT_EQ(crosshair.guide()->layer()->name(), kit::HoverCrosshair::LAYER);
  // A second call must find the guide in place and add nothing, so an owner may call reattach
  // after each reload.
  crosshair.reattach();
  EXPECT_EQ(plot_.itemCount(), 1);
  crosshair.show_at(over(3));
  EXPECT_TRUE(crosshair.guide()->visible());
  EXPECT_DOUBLE_EQ(crosshair.guide()->point1->coords().x(), 3.0);
}

TEST_F(PlotTest, PointerMovesAreTakenSixtyTimesASecondAtTheLatestPlace) {
  quillrake::test::FixedClock clock("2026-03-01T12:00:00");
  kit::HoverCrosshair crosshair(&plot_, curves_);
  QLabel* readout = crosshair.readout();
  const auto move_to = [&](double x) {
    // Goes through real mouse events, as the limit on the rate applies to those; the other tests
    // call show_at directly. A hand is nearly 100 px wide here, so rounding to a whole pixel
    // cannot change which one is nearest.
    send_mouse(&plot_, QEvent::MouseMove, over(x).toPoint(), Qt::NoButton, Qt::NoButton);
  };
  // The first move has none before it to wait for and is drawn at once. The <br> in the check
  // keeps "Hand 1" from matching "Hand 10".
  move_to(1);
  EXPECT_TRUE(readout->text().startsWith(QStringLiteral("Hand 1<br>")));
  // Within 1/60 s of it two more moves are held; only the latest is drawn, a moment later.
  clock.advance(0.005);
  move_to(2);
  clock.advance(0.001);
  // 6 ms after the first move, still inside the 16.7 ms. Both held moves have to leave the text
  // alone, and this one replaces the place held for hand 2.
  move_to(4);
  EXPECT_TRUE(readout->text().startsWith(QStringLiteral("Hand 1<br>")));
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return readout->text().startsWith(QStringLiteral("Hand 4<br>")); }));
  // Once 1/60 s has passed since the last one taken, a move is drawn at once.
  clock.advance(0.02);
  // 20 ms is more than 1/60 s, so this move needs no event loop before the check.
  move_to(3);
  EXPECT_TRUE(readout->text().startsWith(QStringLiteral("Hand 3<br>")));
}

// ---- Thinning -------------------------------------------------------------------------------

struct ThinCase {
  const char* name;
  std::vector<double> y;
  int columns;
  std::vector<std::pair<double, double>> points;  ///< (x, y) kept, x from 1
};
void PrintTo(const ThinCase& c, std::ostream* os) { *os << c.name; }

class ThinLines : public ::testing::TestWithParam<ThinCase> {};

// Within a column the kept points stay in the line's order, and a point that fills two roles, such
// as first and lowest, appears once.
TEST_P(ThinLines, KeepEachColumnsFirstExtremesAndLast) {
  const ThinCase& c = GetParam();
  const QVector<QCPGraphData> got = kit::thin_line(c.y, 1.0, c.columns);
  std::vector<std::pair<double, double>> points;
  // Turned into pairs, which googletest can compare and print. Exact comparison is fine because
  // thinning picks points and computes no new values.
  for (const QCPGraphData& p : got) points.emplace_back(p.key, p.value);
  EXPECT_EQ(points, c.points);
}

// In the third case the first column is 0, 9, 1, -4, 2: it keeps the first (1, 0), the high (2,
// 9), the low (4, -4) and the last (5, 2). The flat second column keeps just its ends, (6, 5) and
// (10, 5).
INSTANTIATE_TEST_SUITE_P(
    Kit, ThinLines,
    ::testing::Values(ThinCase{"empty", {}, 4, {}},
                      ThinCase{"few points stay whole", {1, 2, 3}, 1, {{1, 1}, {2, 2}, {3, 3}}},
                      // Two columns of five: the high before the low in the first, a flat second.
                      ThinCase{"extremes in their own order",
                               {0, 9, 1, -4, 2, 5, 5, 5, 5, 5},
                               2,
                               {{1, 0}, {2, 9}, {4, -4}, {5, 2}, {6, 5}, {10, 5}}},
                      // The first point is the lowest and the last the highest: each kept once.
                      ThinCase{"ends that are the extremes",
                               {-1, 0, 0, 0, 0, 0, 0, 0, 0, 7},
                               1,
                               {{1, -1}, {10, 7}}}),
    [](const ::testing::TestParamInfo<ThinCase>& param) {
      // A googletest name may hold letters, digits and underscores, so the spaces are replaced.
      // Case names also have to stay unique after that.
      std::string name = param.param.name;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

TEST(ThinLine, AMillionPointsKeepEveryColumnsRangeAndBothEnds) {
  std::vector<double> y(1000000);
  double v = 0;
  // A walk of steps of 1 that looks irregular yet is the same in each run. Its values are whole
  // numbers, which a double holds exactly, so the equality checks below are reliable.
  for (size_t i = 0; i < y.size(); ++i) y[i] = v += (i * 2654435761u % 1000 < 500 ? 1.0 : -1.0);
  const int columns = 1500;
  const QVector<QCPGraphData> got = kit::thin_line(y, 1.0, columns);
  // First, low, high and last make at most four points for a column, here 6,000 out of a million.
  ASSERT_LE(got.size(), 4 * columns);
  EXPECT_EQ(got.front().key, 1.0);
  EXPECT_EQ(got.back().key, 1000000.0);
  EXPECT_EQ(got.back().value, y.back());
  double low = got.front().value, high = got.front().value;
  for (const QCPGraphData& p : got) {
    low = std::min(low, p.value);
    high = std::max(high, p.value);
    // Every kept point is the line's own.
    ASSERT_EQ(p.value, y[static_cast<size_t>(p.key) - 1]);
  }
  // The lowest and highest of the whole line are also the extremes of their own columns, so
  // thinning must not lose them.
  EXPECT_EQ(low, *std::min_element(y.begin(), y.end()));
  EXPECT_EQ(high, *std::max_element(y.begin(), y.end()));
  // The graphs are given thinned points with the "already sorted" flag, so a key out of order
  // would go unnoticed there and break the lookup by key.
  EXPECT_TRUE(
      std::is_sorted(got.begin(), got.end(), [](auto& a, auto& b) { return a.key < b.key; }));
}

// Zero takes a plus sign, a value below one keeps its leading 0, and NaN becomes the dash that
// marks a gap in the read-out.
TEST(GraphText, DefaultFormattersAreSignedGroupedAndHandCounts) {
  EXPECT_EQ(kit::default_value_text(1234.5), QStringLiteral("+1,234.50"));
  EXPECT_EQ(kit::default_value_text(-0.25), QStringLiteral("-0.25"));
  EXPECT_EQ(kit::default_value_text(0.0), QStringLiteral("+0.00"));
  EXPECT_EQ(kit::default_value_text(NaN), QStringLiteral("\u2014"));
  EXPECT_EQ(kit::default_x_label(1234), QStringLiteral("Hand 1,234"));
}

}  // namespace
