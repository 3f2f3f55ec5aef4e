// Motion and leak-row pieces: every animation driven by setting its time (never by waiting), its
// end state with motion off, widgets deleted mid-way; hover rows, chips, twin bars, drawn icons
// and the view pills.
#include "ui/kit/motion.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <vector>

#include "base/number_text.h"
#include "ui/kit/app_style.h"
#include "ui/kit/leak_rows.h"
#include "ui/kit/motion_switch.h"
#include "ui/kit/pill_tabs.h"
#include "ui/kit/theme.h"

namespace quillrake::ui::kit {
namespace {

// Decelerating curve: the share of the way done after the share t of the time. At t = 0.25 it
// gives 0.578125, at 0.5 already 0.875. The tests take their mid-way expectations from here, so
// the curve is checked apart from the animation's own easing.
double out_cubic(double t) { return 1.0 - std::pow(1.0 - t, 3.0); }
// The accelerating counterpart: at t = 0.5 only 0.125 of the way is done.
double in_cubic(double t) { return t * t * t; }

// Compares channel by channel and ignores alpha. The tolerance absorbs the rounding of blended and
// rendered colours.
bool near(QColor actual, QColor expected, int tolerance = 3) {
  return std::abs(actual.red() - expected.red()) <= tolerance &&
         std::abs(actual.green() - expected.green()) <= tolerance &&
         std::abs(actual.blue() - expected.blue()) <= tolerance;
}

// Blends by the separate alpha argument; the alpha held in top plays no part and the result is
// opaque. A channel of 100 over 0 at 0.14 becomes 14.
QColor over(QColor top, double alpha, QColor under) {
  auto mix = [alpha](int a, int b) {
    return static_cast<int>(std::lround(a * alpha + b * (1 - alpha)));
  };
  return QColor(mix(top.red(), under.red()), mix(top.green(), under.green()),
                mix(top.blue(), under.blue()));
}

// Gives "#rrggbb" in lower case, without alpha, so theme constants compared with it must be
// spelled the same way.
std::string name(QColor c) { return c.name().toStdString(); }

// Motion on unless a test switches it off; the system's answer again afterwards.
class MotionTest : public ::testing::Test {
 protected:
  // Runs once for each suite built on this fixture, before its first test, so the application-wide
  // style is in place when widgets are made.
  static void SetUpTestSuite() { install(*qApp); }
  void SetUp() override { detail::set_motion_enabled(true); }
  // Drops the override even when a test failed or switched motion off itself, so the setting
  // cannot carry over into later suites.
  void TearDown() override { detail::set_motion_enabled(std::nullopt); }

  // A shown, styled window with one column of widgets.
  QWidget* window() {
    // Built on first use, so a test that needs no window makes none. It stays hidden until show(),
    // which leaves time to fill the column first.
    if (!window_) {
      window_ = std::make_unique<QWidget>();
      window_->setStyleSheet(STYLE);
      auto* column = new QVBoxLayout(window_.get());
      column->setContentsMargins(10, 10, 10, 10);
    }
    return window_.get();
  }
  template <class W>
  W* add(W* widget) {
    // The layout gives the widget to the window as its parent, so the window deletes it and tests
    // need not. A test may still delete it earlier, as the ones about deleted widgets do.
    window()->layout()->addWidget(widget);
    return widget;
  }
  // Call it after the widgets are added: only then does the layout hand out the sizes and
  // positions that geometry and pixel checks read. The assertion inside ends this helper alone,
  // not the calling test.
  void show(QSize size = QSize(500, 400)) {
    window()->resize(size);
    window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
  }
  std::unique_ptr<QWidget> window_;
};

// ---- the number count_up animates -----------------------------------------------------------

struct NumberCase {
  const char* text;
  // When false, the fields below are not compared.
  bool found;
  // Index of the number's first character. A minus sign belongs to the number, a plus sign does
  // not: "Lost -37.5 bb" starts at 5, on the minus, while "+3.00 bb/100" starts at 1, behind the
  // plus.
  int start;
  // Counts sign, separators and decimals: "1,234.50" is 8 long. A comma or full stop with no digit
  // behind it stays outside, so "12, then 13" gives 2 and "7. Next" gives 1.
  int length;
  double value;
  int decimals;
  bool grouped;
};

// GoogleTest finds this by its name and signature and prints the text for a failing case instead
// of the struct's raw bytes.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class FindNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(FindNumber, FirstNumberWithItsDecimalsAndGrouping) {
  const NumberCase& c = GetParam();
  const std::optional<NumberSpan> span = find_number(QString::fromUtf8(c.text));
  // Fatal on a mismatch, because the lines below dereference the span.
  ASSERT_EQ(span.has_value(), c.found);
  if (!c.found) return;
  EXPECT_EQ(span->start, c.start);
  EXPECT_EQ(span->length, c.length);
  EXPECT_DOUBLE_EQ(span->value, c.value);
  EXPECT_EQ(span->decimals, c.decimals);
  EXPECT_EQ(span->grouped, c.grouped);
}

INSTANTIATE_TEST_SUITE_P(Texts, FindNumber,
                         ::testing::Values(NumberCase{"Won 1,234.50 in 12 days", true, 4, 8, 1234.5,
                                                      2, true},
                                           NumberCase{"Lost -37.5 bb", true, 5, 5, -37.5, 1, false},
                                           NumberCase{"+3.00 bb/100", true, 1, 4, 3.0, 2, false},
                                           NumberCase{"12, then 13", true, 0, 2, 12.0, 0, false},
                                           NumberCase{"7. Next", true, 0, 1, 7.0, 0, false},
                                           NumberCase{"42.0%", true, 0, 4, 42.0, 1, false},
                                           NumberCase{"no digits here", false, 0, 0, 0, 0, false},
                                           NumberCase{"", false, 0, 0, 0, 0, false}));

// ---- count_up -------------------------------------------------------------------------------

TEST_F(MotionTest, CountUpAnimatesOnlyTheFirstNumberAndEndsOnTheExactText) {
  QLabel* label = add(new QLabel(QStringLiteral("Won 1,234.50 in 12 days")));
  QVariantAnimation* animation = count_up(label);
  ASSERT_NE(animation, nullptr);
  EXPECT_EQ(animation->duration(), 520);
  // The label shows zero as soon as the call returns, so the final number never flashes up first.
  // Zero keeps the two decimals, and the later 12 is left alone.
  EXPECT_EQ(label->text().toStdString(), "Won 0.00 in 12 days");
  // Setting the time drives the animation without waiting. Half of 520 ms gives 0.875 * 1234.5 =
  // 1080.1875, written with two decimals and a thousands separator.
  animation->setCurrentTime(260);
  const std::string halfway = base::grouped(1234.5 * out_cubic(0.5), 2);  // 1,080.19
  EXPECT_EQ(label->text().toStdString(), "Won " + halfway + " in 12 days");
  animation->setCurrentTime(520);
  EXPECT_EQ(label->text().toStdString(), "Won 1,234.50 in 12 days");
}

TEST_F(MotionTest, CountUpPutsBackTextTheFormatWouldNotWrite) {
  // "007" is the number 7 written without decimals: the last step writes "7", the end "007".
  QLabel* label = add(new QLabel(QStringLiteral("Streak 007")));
  QVariantAnimation* animation = count_up(label, 100);
  ASSERT_NE(animation, nullptr);
  // One millisecond before the end the value is 7 * (1 - 0.01^3) = 6.999993, which without
  // decimals is written as "7". Only the very last step restores the original spelling.
  animation->setCurrentTime(99);
  EXPECT_EQ(label->text().toStdString(), "Streak 7");
  animation->setCurrentTime(100);
  EXPECT_EQ(label->text().toStdString(), "Streak 007");
}

TEST_F(MotionTest, CountUpLeavesALabelWithoutDigitsAndStopsWhenTheLabelGoes) {
  QLabel* words = add(new QLabel(QStringLiteral("No hands yet")));
  EXPECT_EQ(count_up(words), nullptr);
  EXPECT_EQ(words->text().toStdString(), "No hands yet");

  // Kept out of the window because this test deletes the label itself.
  auto* doomed = new QLabel(QStringLiteral("+12.00"));
  // A QPointer turns null when its object is destroyed, so the animation's end can be seen without
  // touching freed memory.
  const QPointer<QVariantAnimation> animation = count_up(doomed);
  ASSERT_FALSE(animation.isNull());
  // No event loop turn lies between this and the check, so the animation has to go together with
  // the label and not through a deferred delete.
  delete doomed;
  EXPECT_TRUE(animation.isNull());
}

// ---- motion off: every function shows its end state at once --------------------------------

TEST_F(MotionTest, WithoutMotionEverythingShowsItsEndStateAtOnce) {
  // Overrides what SetUp() switched on; TearDown() resets it.
  detail::set_motion_enabled(false);
  QLabel* label = add(new QLabel(QStringLiteral("Won 1,234.50")));
  auto* bar = add(new QProgressBar);
  bar->setRange(0, 1000);
  bar->setValue(640);
  auto* panel = add(new QLabel(QStringLiteral("panel")));
  // An unusual minimum used as a marker: a slide function that pinned or reset the height despite
  // motion being off would change the 5.
  panel->setMinimumHeight(5);
  show();

  EXPECT_EQ(count_up(label), nullptr);
  EXPECT_EQ(label->text().toStdString(), "Won 1,234.50");
  EXPECT_EQ(grow_bar(bar), nullptr);
  EXPECT_EQ(bar->value(), 640);
  EXPECT_EQ(fade_in(panel), nullptr);
  EXPECT_EQ(panel->graphicsEffect(), nullptr);
  EXPECT_EQ(slide_open(panel), nullptr);
  EXPECT_EQ(panel->minimumHeight(), 5);
  EXPECT_EQ(panel->maximumHeight(), QWIDGETSIZE_MAX);
  int done = 0;
  // The callback runs before the call returns, exactly once, although there is no animation to
  // return. Callers can therefore put their clean-up in it whether motion is on or off.
  EXPECT_EQ(slide_closed(panel, [&done] { ++done; }), nullptr);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(panel->minimumHeight(), 5);
}

// ---- grow_bar, fade_in ----------------------------------------------------------------------

TEST_F(MotionTest, GrowBarStartsAtZeroAndGrowsBackToItsValue) {
  auto* bar = add(new QProgressBar);
  bar->setRange(0, 1000);
  bar->setValue(700);
  // A base of 600 ms with a third argument of 2 gives 720 ms. That argument lengthens the run and
  // does not delay its start, as the bar has already moved a quarter of the way through.
  QVariantAnimation* animation = grow_bar(bar, 600, 2);
  ASSERT_NE(animation, nullptr);
  EXPECT_EQ(animation->duration(), 720);
  EXPECT_EQ(bar->value(), 0);
  // 180 of 720 ms is a quarter: 700 * 0.578125 = 404.69, rounded to 405.
  animation->setCurrentTime(180);
  EXPECT_EQ(bar->value(), std::lround(700 * out_cubic(0.25)));
  animation->setCurrentTime(720);
  EXPECT_EQ(bar->value(), 700);
}

TEST_F(MotionTest, FadeInRunsAnOpacityEffectAndRemovesItAtTheEnd) {
  auto* panel = add(new QLabel(QStringLiteral("card")));
  // Gives the panel an effect beforehand, so that the fade has one to replace.
  add_shadow(panel);
  QVariantAnimation* animation = fade_in(panel);
  ASSERT_NE(animation, nullptr);
  EXPECT_EQ(animation->duration(), 200);
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(panel->graphicsEffect());
  ASSERT_NE(effect, nullptr);  // replaces the shadow: a widget holds one effect
  EXPECT_DOUBLE_EQ(effect->opacity(), 0.0);
  animation->setCurrentTime(100);
  EXPECT_NEAR(effect->opacity(), out_cubic(0.5), 1e-9);
  // The effect is destroyed at this step, so the pointer above must not be used afterwards. The
  // earlier shadow does not come back either; the panel ends with no effect at all.
  animation->setCurrentTime(200);
  EXPECT_EQ(panel->graphicsEffect(), nullptr);
}

// ---- slide_open, slide_closed ---------------------------------------------------------------

TEST_F(MotionTest, SlideOpenGrowsFromZeroToTheHeightForItsWidthThenReleasesThePin) {
  auto* panel = add(new QLabel(QStringLiteral(
      "An explanation long enough to wrap over several lines at the width the layout gives it, "
      "so that its height depends on its width.")));
  // Wrapping is what makes the label's height depend on its width.
  panel->setWordWrap(true);
  add(new QLabel(QStringLiteral("below")));
  // Narrow on purpose: the margins of 10 on both sides leave about 200 px, which forces several
  // lines.
  show(QSize(220, 400));
  const QPointer<QVariantAnimation> animation = slide_open(panel);
  ASSERT_FALSE(animation.isNull());
  // Pinned shut at once, before anything is measured, so the panel does not appear at full height
  // for a moment.
  EXPECT_EQ(panel->maximumHeight(), 0);
  EXPECT_EQ(animation->state(), QAbstractAnimation::Stopped);  // it measures on the next turn
  // The one thing here that needs a real event loop turn: the layout must have given the panel its
  // width before the target height can be worked out. The pointer is tested first in case the
  // animation is gone.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return animation && animation->state() == QAbstractAnimation::Running; }, 5000));
  const int target = panel->heightForWidth(panel->width());
  // More than three line heights proves that the text really wrapped; otherwise the comparison
  // with the size hint would say little.
  ASSERT_GT(target, panel->fontMetrics().height() * 3);
  ASSERT_NE(target, panel->sizeHint().height());  // so the rule is told from the size hint
  EXPECT_EQ(animation->endValue().toDouble(), target);
  animation->setCurrentTime(120);
  EXPECT_EQ(panel->maximumHeight(), std::lround(target * out_cubic(0.5)));
  // Minimum and maximum move together, which leaves the layout no freedom to choose another height
  // during the slide.
  EXPECT_EQ(panel->minimumHeight(), panel->maximumHeight());
  // Lifting both limits at the end lets the panel follow later changes of width or content; a pin
  // left behind would cut the text off.
  animation->setCurrentTime(240);
  EXPECT_EQ(panel->minimumHeight(), 0);
  EXPECT_EQ(panel->maximumHeight(), QWIDGETSIZE_MAX);
}

TEST_F(MotionTest, SlideOpenTakesTheSizeHintWithoutAHeightForWidthRule) {
  auto* panel = add(new QWidget);
  auto* inner = new QVBoxLayout(panel);
  auto* block = new QWidget;
  // A block of fixed size gives the panel's layout no height-for-width rule and a known lower
  // bound: the size hint is 80 plus the layout's margins.
  block->setFixedSize(50, 80);
  inner->addWidget(block);
  show();
  const QPointer<QVariantAnimation> animation = slide_open(panel);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return animation && animation->state() == QAbstractAnimation::Running; }, 5000));
  EXPECT_EQ(animation->endValue().toDouble(), panel->sizeHint().height());
  EXPECT_GE(panel->sizeHint().height(), 80);
}

TEST_F(MotionTest, SlideClosedShrinksWithAnInCubicCurveThenCallsBack) {
  auto* panel = add(new QWidget);
  // Fixing the height makes the layout give exactly 120 when shown. The limits are then lifted
  // again, so that the ones checked later come from the slide alone.
  panel->setFixedHeight(120);
  show();
  panel->setMinimumHeight(0);
  panel->setMaximumHeight(QWIDGETSIZE_MAX);
  panel->resize(panel->width(), 120);
  int done = 0;
  QVariantAnimation* animation = slide_closed(panel, [&done, panel] {
    ++done;
    panel->hide();
  });
  ASSERT_NE(animation, nullptr);
  EXPECT_EQ(animation->duration(), 180);
  // Half of 180 ms: an eighth of the height is gone, 120 * 0.875 = 105.
  animation->setCurrentTime(90);
  EXPECT_EQ(panel->maximumHeight(), std::lround(120 * (1 - in_cubic(0.5))));
  EXPECT_EQ(done, 0);
  // The last step both calls back and releases the height limit. The callback hides the panel,
  // without which the layout would be free to give it its height again.
  animation->setCurrentTime(180);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(panel->maximumHeight(), QWIDGETSIZE_MAX);
  EXPECT_TRUE(panel->isHidden());
}

TEST_F(MotionTest, AWidgetDeletedMidSlideEndsItQuietly) {
  auto* panel = add(new QWidget);
  // The window is never shown here, so the slide's starting height has to be set by hand.
  panel->resize(100, 60);
  int done = 0;
  const QPointer<QVariantAnimation> closing = slide_closed(panel, [&done] { ++done; });
  ASSERT_FALSE(closing.isNull());
  closing->setCurrentTime(50);
  delete panel;
  EXPECT_TRUE(closing.isNull());
  // Deleting the widget must not count as finishing: a callback that uses the panel, like the one
  // in the test above, would then reach a destroyed widget.
  EXPECT_EQ(done, 0);

  auto* opening = add(new QLabel(QStringLiteral("x")));
  const QPointer<QVariantAnimation> pending = slide_open(opening);
  delete opening;  // before the next turn of the event loop
  // Gives the postponed measuring its chance to run. It must have been dropped with the label, or
  // it would work on a deleted widget.
  QApplication::processEvents();
  EXPECT_TRUE(pending.isNull());
}

TEST(Shadow, BlackDropShadowStraightDown) {
  struct Case {
    double blur;
    double dy;
    int alpha;
  };
  QWidget widget;
  for (const Case& c : {Case{26, 6, 120}, Case{22, 4, 110}}) {
    // The first case goes through the default arguments and so pins them to 26, 6 and 120; the
    // second passes its own. Both use the same widget, so the second shadow replaces the first.
    QGraphicsDropShadowEffect* shadow =
        c.blur == 26 ? add_shadow(&widget) : add_shadow(&widget, c.blur, c.dy, c.alpha);
    EXPECT_EQ(widget.graphicsEffect(), shadow);
    EXPECT_DOUBLE_EQ(shadow->blurRadius(), c.blur);
    EXPECT_EQ(shadow->offset(), QPointF(0, c.dy));
    EXPECT_EQ(shadow->color(), QColor(0, 0, 0, c.alpha));
  }
}

// ---- hover row ------------------------------------------------------------------------------

TEST_F(MotionTest, HoverRowLightensDarkensAndEmitsOnThePress) {
  auto* row =
      add(new HoverRow(QStringLiteral("background:#21262d;border-radius:6px;border:none;")));
  auto* layout = new QVBoxLayout(row);
  layout->addWidget(new QLabel(QStringLiteral("Folds to a 3-bet too often")));
  layout->addWidget(row->chevron());
  row->setFixedHeight(60);
  show();
  QSignalSpy clicked(row, &HoverRow::clicked);
  // Reads the row as painted, near its top edge and 30 px from the right, clear of the text and
  // the 6 px corners.
  auto background = [row] { return row->grab().toImage().pixelColor(row->width() - 30, 4); };
  // The chevron is shown and hidden through the alpha of its text colour, so it keeps its place in
  // the layout. Polishing first makes the style sheet's colour reach the palette.
  auto chevron_alpha = [row] {
    row->chevron()->ensurePolished();
    return row->chevron()->palette().color(QPalette::WindowText).alpha();
  };
  EXPECT_EQ(row->objectName().toStdString(), "leakrow");
  EXPECT_EQ(row->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(row->state().toStdString(), "normal");
  EXPECT_EQ(name(background()), BG3);
  EXPECT_EQ(chevron_alpha(), 0);

  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), row->mapToGlobal(QPointF(5, 5)));
  // Sent by hand, so that the result does not depend on where the real pointer is.
  QApplication::sendEvent(row, &enter);
  EXPECT_EQ(row->state().toStdString(), "hover");
  EXPECT_EQ(name(background()), HoverRow::HOVER_BG);
  EXPECT_EQ(chevron_alpha(), 255);

  QTest::mousePress(row, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_EQ(clicked.count(), 1);  // before the release
  EXPECT_EQ(row->state().toStdString(), "press");
  EXPECT_EQ(name(background()), HoverRow::PRESS_BG);
  QTest::mouseRelease(row, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_EQ(row->state().toStdString(), "hover");

  // The press emits again, which makes the count 2. The release at y = 500 lies outside the 60 px
  // row, so the row returns to normal instead of hover.
  QTest::mousePress(row, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  QTest::mouseRelease(row, Qt::LeftButton, Qt::NoModifier, QPoint(10, 500));  // outside
  EXPECT_EQ(row->state().toStdString(), "normal");
  EXPECT_EQ(name(background()), BG3);
  EXPECT_EQ(clicked.count(), 2);

  // Another button must not emit, so the count stays at 2.
  QTest::mouseClick(row, Qt::RightButton);
  EXPECT_EQ(clicked.count(), 2);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(row, &leave);
  EXPECT_EQ(row->state().toStdString(), "normal");
}

TEST(HoverRowTest, SurvivesBeingDeletedByItsOwnClick) {
  QWidget window;
  auto* row = new HoverRow(QString(), &window);
  const QPointer<HoverRow> alive(row);
  // The row is destroyed inside its own mouse press handler, so nothing there may touch the row
  // after the signal is emitted.
  QObject::connect(row, &HoverRow::clicked, [row] { delete row; });
  QTest::mousePress(row, Qt::LeftButton);
  EXPECT_TRUE(alive.isNull());
  // QTest keeps the button held for the tests after this one unless it is let go.
  QTest::mouseRelease(&window, Qt::LeftButton);
}

// ---- position chip --------------------------------------------------------------------------

struct ChipCase {
  const char* position;
  const char* colour;  // nullptr: neutral
};

void PrintTo(const ChipCase& c, std::ostream* os) { *os << c.position; }

// MotionTest brings the window and the motion switch, the interface only the parameter.
class PositionChip : public MotionTest, public ::testing::WithParamInterface<ChipCase> {};

TEST_P(PositionChip, TintedInThePositionColourOrNeutralGrey) {
  const ChipCase& c = GetParam();
  QLabel* chip = position_chip(QString::fromUtf8(c.position));
  auto* holder = add(new QWidget);
  auto* row = new QHBoxLayout(holder);
  row->addWidget(chip);
  // The stretch takes up the spare width, so the chip keeps its natural size.
  row->addStretch(1);
  show();
  EXPECT_EQ(chip->text().toStdString(), c.position);
  EXPECT_EQ(chip->textFormat(), Qt::PlainText);
  // Grabbed with what lies under it: the tint is see-through.
  const QImage image = holder->grab().toImage();
  // The middle of the left side, away from the rounded corners: this pixel is the border, and 3 px
  // further in is background before the letters begin.
  const QPoint mid(chip->x(), chip->geometry().center().y());
  const QColor inside = image.pixelColor(mid + QPoint(3, 0));
  const QColor edge = image.pixelColor(mid);
  chip->ensurePolished();
  const QColor text = chip->palette().color(QPalette::WindowText);
  if (c.colour == nullptr) {
    EXPECT_EQ(name(inside), BG3);
    EXPECT_EQ(name(edge), BORDER);
    EXPECT_EQ(name(text), DIM);
  } else {
    const QColor colour(c.colour);
    EXPECT_TRUE(near(inside, over(colour, 0.14, QColor(BG)), 3)) << name(inside);
    // The 40% edge lies over the page or, where the background reaches under it, the tint.
    const QColor low = over(colour, 0.4, QColor(BG));
    // The tint fills 14% of what a 40% edge lets through: 0.4 + 0.6 * 0.14 = 0.484 of the colour
    // in total.
    const QColor high = over(colour, 0.4 + 0.6 * 0.14, QColor(BG));
    // Sorts the bounds itself, because a channel of the chip's colour may be lighter or darker
    // than the page. The slack of 3 is for rounding.
    auto within = [](int v, int a, int b) {
      return v >= std::min(a, b) - 3 && v <= std::max(a, b) + 3;
    };
    EXPECT_TRUE(within(edge.red(), low.red(), high.red()) &&
                within(edge.green(), low.green(), high.green()) &&
                within(edge.blue(), low.blue(), high.blue()))
        << name(edge) << " not between " << name(low) << " and " << name(high);
    EXPECT_EQ(name(text), c.colour);
  }
  EXPECT_EQ(chip->font().weight(), QFont::Bold);
}

INSTANTIATE_TEST_SUITE_P(Positions, PositionChip,
                         ::testing::Values(ChipCase{"UTG", nullptr}, ChipCase{"CO", nullptr},
                                           ChipCase{"BTN", YELLOW}, ChipCase{"BTN/SB", YELLOW},
                                           ChipCase{"SB", ACCENT2}, ChipCase{"BB", RED}));

// ---- twin bars ------------------------------------------------------------------------------

struct TwinCase {
  double first;
  double second;
  // Expected bar positions out of 1000, while the rates above are shares of 1.
  int first_value;
  int second_value;
  const char* first_text;
  const char* second_text;
};

void PrintTo(const TwinCase& c, std::ostream* os) { *os << c.first << " / " << c.second; }

class TwinBars : public ::testing::TestWithParam<TwinCase> {};

TEST_P(TwinBars, BarsShareAScaleOfAtLeastPointFour) {
  const TwinCase& c = GetParam();
  // The box comes without a parent, so the test has to own it.
  std::unique_ptr<QWidget> box(
      twin_bars({{QStringLiteral("You"), c.first, RED}, {QStringLiteral("Pool"), c.second, DIM}}));
  const auto bars = box->findChildren<QProgressBar*>();
  ASSERT_EQ(bars.size(), 2);
  EXPECT_EQ(bars[0]->value(), c.first_value);
  EXPECT_EQ(bars[1]->value(), c.second_value);
  EXPECT_EQ(bars[0]->maximum(), 1000);
  EXPECT_EQ(bars[0]->maximumHeight(), 6);
  auto* grid = qobject_cast<QGridLayout*>(box->layout());
  ASSERT_NE(grid, nullptr);
  // The percentage sits in the third column of each grid row.
  auto text_at = [grid](int row) {
    return qobject_cast<QLabel*>(grid->itemAtPosition(row, 2)->widget())->text().toStdString();
  };
  EXPECT_EQ(text_at(0), c.first_text);
  EXPECT_EQ(text_at(1), c.second_text);
  EXPECT_EQ(grid->horizontalSpacing(), 8);
  EXPECT_EQ(grid->verticalSpacing(), 4);
  EXPECT_EQ(box->maximumWidth(), 230);
}

// The full width stands for the larger rate, but for no less than 0.4. With 0.10 and 0.25 the
// scale is 0.4, giving 250 and 625; with 0.50 and 0.80 it is 0.8, giving 625 and 1000; 0.42 just
// passes the minimum and fills its bar.
INSTANTIATE_TEST_SUITE_P(Rows, TwinBars,
                         ::testing::Values(TwinCase{0.10, 0.25, 250, 625, "10.0%", "25.0%"},
                                           TwinCase{0.50, 0.80, 625, 1000, "50.0%", "80.0%"},
                                           TwinCase{0.42, 0.0, 1000, 0, "42.0%", "0.0%"}));

TEST(TwinBarsWidth, TakesTheGivenWidth) {
  // A single row is accepted too, and the given width is fixed from both sides.
  std::unique_ptr<QWidget> box(twin_bars({{QStringLiteral("You"), 0.3, RED}}, 300));
  EXPECT_EQ(box->minimumWidth(), 300);
  EXPECT_EQ(box->maximumWidth(), 300);
}

// ---- drawn icons ----------------------------------------------------------------------------

TEST(DrawnIcons, GridOfNineSquaresAndACapAtDoubleResolution) {
  const QImage grid = grid_pixmap(QLatin1String(GREEN)).toImage();
  ASSERT_EQ(grid.size(), QSize(12, 12));
  // Summing alpha measures the painted area in pixels, with smoothed edge pixels counting for
  // their covered share. Corners of radius 0.6 cost (4 - pi) * 0.36 a square, which leaves about
  // 89.4 of the 144 pixels.
  double covered = 0;
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) covered += grid.pixelColor(x, y).alphaF();
  }
  // Nine squares of 3.2 px less their rounded corners.
  EXPECT_NEAR(covered, 9 * (3.2 * 3.2 - (4 - M_PI) * 0.36), 1.5);
  // These pixels lie wholly inside a square, so they must be opaque and carry the exact colour.
  for (QPoint inside : {QPoint(1, 1), QPoint(5, 5), QPoint(10, 10), QPoint(1, 10)}) {
    EXPECT_EQ(grid.pixelColor(inside).alpha(), 255) << inside.x() << "," << inside.y();
    EXPECT_EQ(grid.pixelColor(inside).rgb(), QColor(GREEN).rgb());
  }

  const QPixmap cap_pixmap = graduation_cap_pixmap(QLatin1String(TEXT));
  EXPECT_DOUBLE_EQ(cap_pixmap.devicePixelRatio(), 2.0);
  const QImage cap = cap_pixmap.toImage();
  ASSERT_EQ(cap.size(), QSize(32, 32));
  // Takes coordinates in the 16 by 16 drawing and doubles them for the 32 px image: (8, 12.85)
  // reads pixel (16, 25). Thin parts are held to lower limits below, as smoothing may cover their
  // pixels only in part.
  auto alpha_at = [&cap](double x, double y) {
    return cap.pixelColor(static_cast<int>(x * 2), static_cast<int>(y * 2)).alpha();
  };
  EXPECT_EQ(alpha_at(8, 6), 255);        // the board
  EXPECT_GT(alpha_at(8, 12.85), 150);    // the band's lowest point
  EXPECT_GT(alpha_at(14.2, 11.6), 200);  // the tassel's dot
  EXPECT_EQ(alpha_at(8, 11), 0);         // between board and band
  EXPECT_EQ(alpha_at(1, 13), 0);
}

TEST(DrawnIcons, ButtonsCarryTheDrawingDimAndLitInTheIconsActiveMode) {
  struct Case {
    QPushButton* button;
    int size;
  };
  std::unique_ptr<QPushButton> study(study_icon_button(QStringLiteral("Study this")));
  std::unique_ptr<QPushButton> grid(grid_icon_button(QStringLiteral("Range grid")));
  for (const Case& c : {Case{study.get(), 15}, Case{grid.get(), 12}}) {
    EXPECT_TRUE(c.button->text().isEmpty());
    EXPECT_EQ(c.button->size(), QSize(24, 24));
    EXPECT_EQ(c.button->iconSize(), QSize(c.size, c.size));
    // Finds the drawing's own colour: only opaque pixels count, since smoothed edges are
    // see-through. The fixed ratio of 1.0 keeps the result independent of the screen.
    auto brightest = [&c](QIcon::Mode mode) {
      const QImage image = c.button->icon().pixmap(QSize(c.size, c.size), 1.0, mode).toImage();
      QColor best(Qt::black);
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
          const QColor p = image.pixelColor(x, y);
          if (p.alpha() == 255 && p.lightness() > best.lightness()) best = p;
        }
      }
      return best;
    };
    EXPECT_EQ(name(brightest(QIcon::Normal)), DIM);
    EXPECT_EQ(name(brightest(QIcon::Active)), TEXT);
  }
  EXPECT_EQ(study->toolTip().toStdString(), "Study this");
}

// ---- view pills -----------------------------------------------------------------------------

const QStringList VIEWS = {QStringLiteral("Overview"), QStringLiteral("Matchups"),
                           QStringLiteral("Opportunities")};

struct PillCase {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores and must
  // be unique.
  const char* label;
  const char* previous;  // nullptr: none
  bool motion;
  bool slides;
};

void PrintTo(const PillCase& c, std::ostream* os) { *os << c.label; }

class Pills : public MotionTest, public ::testing::WithParamInterface<PillCase> {};

TEST_P(Pills, SlideOnlyFromAnotherListedViewWithMotionOn) {
  const PillCase& c = GetParam();
  detail::set_motion_enabled(c.motion);
  // Without a previous view the tabs get a null string. The empty callback is enough, as nothing
  // is clicked here.
  auto* pills = add(new PillTabs(VIEWS, QStringLiteral("Opportunities"),
                                 c.previous ? QString::fromUtf8(c.previous) : QString(), 32, {}));
  show();
  QPushButton* active = pills->button(QStringLiteral("Opportunities"));
  ASSERT_NE(active, nullptr);
  EXPECT_EQ(active->height(), 32);
  EXPECT_GE(active->width(), 150);
  // Without a slide the indicator is on the active pill from the start. That pill's own background
  // is hidden in favour of the indicator, while the others keep theirs.
  if (!c.slides) {
    EXPECT_FALSE(pills->sliding());
    EXPECT_EQ(pills->indicator()->geometry(), active->geometry());
    EXPECT_TRUE(pills->background(QStringLiteral("Opportunities"))->isHidden());
    EXPECT_FALSE(pills->background(QStringLiteral("Overview"))->isHidden());
    return;
  }
  QPropertyAnimation* slide = pills->slide();
  ASSERT_NE(slide, nullptr);
  EXPECT_EQ(slide->duration(), 260);
  // The slide starts from where the previous view's pill lies in the finished layout, so this
  // holds only once the window has been shown.
  EXPECT_EQ(slide->startValue().toRect(), pills->button(QString::fromUtf8(c.previous))->geometry());
  EXPECT_EQ(pills->indicator()->geometry(),
            pills->button(QString::fromUtf8(c.previous))->geometry());
  // Until the slide ends the active pill keeps the inactive look over its own background.
  EXPECT_FALSE(pills->background(QStringLiteral("Opportunities"))->isHidden());
  slide->setCurrentTime(130);
  EXPECT_TRUE(pills->sliding());
  // Reaching the end hands over the look: the indicator rests on the active pill, whose own
  // background disappears.
  slide->setCurrentTime(260);
  EXPECT_FALSE(pills->sliding());
  EXPECT_EQ(pills->indicator()->geometry(), active->geometry());
  EXPECT_TRUE(pills->background(QStringLiteral("Opportunities"))->isHidden());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Pills,
    ::testing::Values(PillCase{"FromAnotherView", "Overview", true, true},
                      PillCase{"NoPreviousView", nullptr, true, false},
                      PillCase{"PreviousIsTheActiveOne", "Opportunities", true, false},
                      PillCase{"PreviousNotAmongTheViews", "Leaks", true, false},
                      PillCase{"MotionOff", "Overview", false, false}),
    [](const ::testing::TestParamInfo<PillCase>& param) { return param.param.label; });

TEST_F(MotionTest, PillsLookAndAnswerClicks) {
  std::vector<std::string> chosen;
  auto* pills =
      add(new PillTabs(VIEWS, QStringLiteral("Matchups"), QString(), 32,
                       [&chosen](const QString& view) { chosen.push_back(view.toStdString()); }));
  show();
  const QImage image = pills->grab().toImage();
  QPushButton* active = pills->button(QStringLiteral("Matchups"));
  QPushButton* other = pills->button(QStringLiteral("Overview"));
  // Three pixels below the top edge is inside the border and above the letters, so the plain fill
  // is read.
  EXPECT_EQ(name(image.pixelColor(active->geometry().center().x(), active->y() + 3)), GREEN);
  EXPECT_EQ(name(image.pixelColor(other->x() + 20, other->y() + 3)), BG3);
  // The pill's topmost row is its border, and 20 px in is past the rounded end.
  EXPECT_EQ(name(image.pixelColor(other->x() + 20, other->y())), BORDER);

  // The pointer over an inactive pill edges its background in GREEN.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), other->mapToGlobal(QPointF(5, 5)));
  QApplication::sendEvent(other, &enter);
  EXPECT_EQ(name(pills->grab().toImage().pixelColor(other->x() + 20, other->y())), GREEN);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(other, &leave);
  EXPECT_EQ(name(pills->grab().toImage().pixelColor(other->x() + 20, other->y())), BORDER);

  // Clicks report the view's name in the order they were made, one call for each.
  QTest::mouseClick(other, Qt::LeftButton);
  QTest::mouseClick(pills->button(QStringLiteral("Opportunities")), Qt::LeftButton);
  EXPECT_EQ(chosen, std::vector<std::string>({"Overview", "Opportunities"}));
}

}  // namespace
}  // namespace quillrake::ui::kit
