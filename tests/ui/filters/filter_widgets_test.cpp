/*
 * Exercises the small filter widgets on their own, by sending events to computed points and
 * reading back signals, geometry and painted pixels. The slider, the hole grid and the segment
 * control only ask for a change through a signal and show it once their owner sets it, so the
 * slider and grid fixtures connect a handler that plays the owner. Expected points follow from the
 * fixed sizes given to the widgets, so changing a margin or gap moves them too. Widths that depend
 * on text are measured with the widgets' own font function and so hold for whatever font is
 * installed.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QImage>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <cmath>
#include <memory>
#include <ostream>

#include "ui/filters/chip.h"
#include "ui/filters/dual_slider.h"
#include "ui/filters/filter_pieces.h"
#include "ui/filters/filters_button.h"
#include "ui/filters/flow_layout.h"
#include "ui/filters/hole_grid.h"
#include "ui/filters/seg_control.h"
#include "ui/filters/switch.h"

namespace quillrake::ui::filters {
namespace {

// A widget of a fixed size hint, for laying out.
class Box : public QWidget {
 public:
  explicit Box(QSize size) : size_(size) {}
  QSize sizeHint() const override { return size_; }
  // Equal to the hint, so a layout finds no smaller size to shrink the box to.
  QSize minimumSizeHint() const override { return size_; }

 private:
  QSize size_;
};

// Sends the event straight to the widget, and its effects are complete on return. A move names no
// button as its cause but still lists the left one as held down, which is how Qt describes a drag.
void press(QWidget* w, QPointF at, QEvent::Type type = QEvent::MouseButtonPress,
           Qt::MouseButtons buttons = Qt::LeftButton) {
  QMouseEvent event(type, at, w->mapToGlobal(at),
                    type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                    Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}
void move(QWidget* w, QPointF at) { press(w, at, QEvent::MouseMove, Qt::LeftButton); }
// After the release no button is held any more, hence the empty set.
void release(QWidget* w, QPointF at) { press(w, at, QEvent::MouseButtonRelease, Qt::NoButton); }

struct FlowCase {
  const char* name;
  int width;
  std::vector<QSize> items;
  // One place for each item, in the same order, since the test reads both lists with one index.
  std::vector<QPoint> places;
  int height;
};
void PrintTo(const FlowCase& c, std::ostream* os) { *os << c.name; }

class FlowPlacement : public ::testing::TestWithParam<FlowCase> {};

TEST_P(FlowPlacement, PutsItemsWhereTheyFit) {
  const FlowCase& c = GetParam();
  QWidget host;
  // The host owns the layout, and adding a box makes the host its parent, so nothing here needs
  // deleting.
  auto* flow = new FlowLayout(&host, 5);
  std::vector<Box*> boxes;
  for (const QSize& s : c.items) {
    boxes.push_back(new Box(s));
    flow->addWidget(boxes.back());
  }
  // The height promised for a width must agree with the places given out below for that same
  // width.
  EXPECT_EQ(flow->heightForWidth(c.width), c.height);
  flow->setGeometry(QRect(0, 0, c.width, c.height));
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    EXPECT_EQ(boxes[i]->geometry().topLeft(), c.places[i]) << i;
    EXPECT_EQ(boxes[i]->geometry().size(), c.items[i]) << i;
  }
}

// Lines are 5 px apart and as high as their tallest item: 26 + 5 + 26 = 57, 26 + 5 + 20 = 51, 38 +
// 5 + 10 = 53. An item wider than the flow keeps its full size on a line of its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlowPlacement,
    ::testing::Values(
        FlowCase{"a flow narrower than one item", 30, {{50, 26}, {40, 26}}, {{0, 0}, {0, 31}}, 57},
        // 50 + 5 + 45 = 100: the second item ends exactly at the right edge and stays.
        FlowCase{
            "an exact fit", 100, {{50, 26}, {45, 26}, {10, 20}}, {{0, 0}, {55, 0}, {0, 31}}, 51},
        FlowCase{"one pixel short", 99, {{50, 26}, {45, 26}}, {{0, 0}, {0, 31}}, 57},
        FlowCase{"the tallest item sets the line",
                 200,
                 {{40, 38}, {40, 26}, {150, 10}},
                 {{0, 0}, {45, 0}, {0, 43}},
                 53}));

TEST(FlowLayout, ReportsTheLargestItemAsItsSizeAndNoItemOutOfRange) {
  QWidget host;
  auto* flow = new FlowLayout(&host);
  flow->addWidget(new Box({50, 10}));
  flow->addWidget(new Box({20, 30}));
  // The two maxima are taken separately: 50 is the width of the first box, 30 the height of the
  // second.
  EXPECT_EQ(flow->minimumSize(), QSize(50, 30));
  EXPECT_EQ(flow->sizeHint(), QSize(50, 30));
  // Qt code walks a layout by counting up until itemAt() gives null, so an index out of range has
  // to be answered and not read.
  EXPECT_EQ(flow->itemAt(2), nullptr);
  EXPECT_EQ(flow->itemAt(-1), nullptr);
  EXPECT_EQ(flow->takeAt(5), nullptr);
  EXPECT_EQ(flow->expandingDirections(), Qt::Orientations());
  EXPECT_EQ(flow->contentsMargins(), QMargins());
}

class SliderTest : public ::testing::Test {
 protected:
  SliderTest() : slider_(0, 20, 1) {
    // The travel starts 7 px from each side, so value v lies at x = 7 + 10 * v.
    slider_.resize(214, 22);  // 200 px of travel: 10 px per unit
    slider_.set_values(5, 15, false);
    // Plays the owner. The slider does not adopt a dragged value itself, so without this call
    // low() would stay at 5.
    QObject::connect(&slider_, &DualSlider::moved, [this](double low, double high) {
      moves_.emplace_back(low, high);
      slider_.set_values(low, high, false);  // the owner shows what it accepted
    });
  }
  DualSlider slider_;
  std::vector<std::pair<double, double>> moves_;
};

TEST_F(SliderTest, TheLowHandleStopsAtTheHighOnesValue) {
  press(&slider_, {slider_.position_of(5), 11});
  // 18 lies beyond the high handle at 15. The low handle stops there and neither pushes the other
  // one along nor changes places with it.
  move(&slider_, {slider_.position_of(18), 11});
  release(&slider_, {slider_.position_of(18), 11});
  ASSERT_FALSE(moves_.empty());
  EXPECT_EQ(moves_.back(), std::make_pair(15.0, 15.0));
  EXPECT_EQ(slider_.low(), 15.0);
}

TEST_F(SliderTest, EqualHandlesTakeTheLowOneUnlessPressedWellRightOfThem) {
  slider_.set_values(10, 10, false);
  const double at = slider_.position_of(10);
  // At the handles, then 1 px right of them: the low handle, which cannot pass the high one.
  for (double x : {at, at + 1}) {
    moves_.clear();
    press(&slider_, {x, 11});
    move(&slider_, {slider_.position_of(3), 11});
    // Released far from the handle on purpose: if a release moved it, the last pair would start
    // with 0 and not with 3.
    release(&slider_, {0, 11});
    ASSERT_FALSE(moves_.empty()) << x;
    EXPECT_EQ(moves_.back(), std::make_pair(3.0, 10.0)) << x;
    slider_.set_values(10, 10, false);
  }
  // More than 1 px right: the high handle.
  moves_.clear();
  press(&slider_, {at + 2, 11});
  move(&slider_, {slider_.position_of(17), 11});
  release(&slider_, {0, 11});
  ASSERT_FALSE(moves_.empty());
  EXPECT_EQ(moves_.back(), std::make_pair(10.0, 17.0));
}

TEST_F(SliderTest, ValuesRoundToTheStepWithHalvesToTheEvenOne) {
  // 7 is the x of the value 0, and 25 px further at 10 px per unit is 2.5, a tie.
  EXPECT_EQ(slider_.value_at(7 + 25), 2.0);  // 2.5 -> 2
  EXPECT_EQ(slider_.value_at(7 + 35), 4.0);  // 3.5 -> 4
  EXPECT_EQ(slider_.value_at(7 + 36), 4.0);  // 3.6 -> 4
  EXPECT_EQ(slider_.value_at(-50), 0.0);     // limited to the bounds
  EXPECT_EQ(slider_.value_at(500), 20.0);
  // With a step of 0.5 one step is 5 px. It is the number of steps that becomes even and not the
  // value: 12.5 px are 2.5 steps, rounded to 2 steps, which is 1.0.
  DualSlider half(0, 20, 0.5);
  half.resize(214, 22);
  EXPECT_EQ(half.value_at(7 + 12.5), 1.0);  // 1.25 -> 1.0 (2.5 halves -> 2)
  EXPECT_EQ(half.value_at(7 + 17.5), 2.0);  // 1.75 -> 2.0 (3.5 halves -> 4)
}

TEST_F(SliderTest, ShowsOnlyWhatItIsGiven) {
  // Removes the fixture's handler, so nobody accepts the requests. It has to come before the spy
  // is made, because it cuts every receiver of the signal.
  QObject::disconnect(&slider_, &DualSlider::moved, nullptr, nullptr);
  QSignalSpy moved(&slider_, &DualSlider::moved);
  press(&slider_, {slider_.position_of(5), 11});
  move(&slider_, {slider_.position_of(8), 11});
  EXPECT_EQ(moved.count(), 1);
  EXPECT_EQ(slider_.low(), 5.0);  // the drag only asked
  // The same place asks again because the slider compares with the value it shows, still 5, and
  // not with the one it last asked for.
  move(&slider_, {slider_.position_of(8), 11});
  EXPECT_EQ(moved.count(), 2);  // still differs from what is shown
  release(&slider_, {0, 11});
  move(&slider_, {slider_.position_of(2), 11});
  EXPECT_EQ(moved.count(), 2);  // released: no handle held
}

TEST_F(SliderTest, IdleAndActiveSpansArePaintedApart) {
  const auto span_colour = [this](bool idle) {
    slider_.set_values(5, 15, idle);
    const QImage image = slider_.grab().toImage();
    // The value 10 is midway between the handles and y = 11 is half the height, so the pixel lies
    // on the span between them.
    return QColor(image.pixel(static_cast<int>(slider_.position_of(10)), 11));
  };
  EXPECT_EQ(span_colour(false), QColor(QString::fromLatin1(ACCENT2)));
  EXPECT_EQ(span_colour(true), QColor(QString::fromLatin1(HOVER_EDGE)));
}

class GridTest : public ::testing::Test {
 protected:
  GridTest() {
    grid_.resize(13 * 20 + 12, 13 * 20 + 12);  // cells of 20 px and gaps of 1
    // Plays the owner: applies the cells and the direction the grid reports to the current
    // selection and sets the result. The counter holds the number of signals, not of cells.
    QObject::connect(&grid_, &HoleGrid::toggled, [this](const QStringList& notes, bool select) {
      QSet<QString> s = grid_.selected();
      // insert() and remove() return different types; the casts to void let both stand in one
      // conditional expression.
      for (const QString& n : notes) select ? (void)s.insert(n) : (void)s.remove(n);
      grid_.set_selected(s);
      ++emitted_;
    });
  }
  // Cells repeat every 21 px, 20 of cell and 1 of gap. The arguments are row, then column, while a
  // point has x, the column, first: row 0, column 1 gives (31, 10).
  QPointF centre(int row, int column) const { return {column * 21 + 10.0, row * 21 + 10.0}; }
  HoleGrid grid_;
  int emitted_ = 0;
};

// The first cell pressed sets the direction for the whole drag, so cells that already have that
// state are passed over without a signal.
TEST_F(GridTest, ADragFromAnUnselectedCellNeverDeselects) {
  grid_.set_selected({QStringLiteral("AKs"), QStringLiteral("AQs")});
  press(&grid_, centre(0, 0));  // AA, unselected: painting selects
  for (int column = 1; column <= 4; ++column) move(&grid_, centre(0, column));
  release(&grid_, centre(0, 4));
  const QSet<QString> expected = {QStringLiteral("AA"), QStringLiteral("AKs"),
                                  QStringLiteral("AQs"), QStringLiteral("AJs"),
                                  QStringLiteral("ATs")};
  EXPECT_EQ(grid_.selected(), expected);
  EXPECT_EQ(emitted_, 3);  // AA, AJs, ATs: the selected cells were passed over
}

TEST_F(GridTest, ADragFromASelectedCellDeselects) {
  // 72o lies off the path of the drag and has to stay selected.
  grid_.set_selected({QStringLiteral("KK"), QStringLiteral("KQs"), QStringLiteral("72o")});
  press(&grid_, centre(1, 1));  // KK
  move(&grid_, centre(1, 2));
  move(&grid_, centre(1, 3));
  release(&grid_, centre(1, 3));
  EXPECT_EQ(grid_.selected(), QSet<QString>{QStringLiteral("72o")});
  move(&grid_, centre(5, 5));  // after the release nothing paints
  EXPECT_FALSE(grid_.painting());
  EXPECT_EQ(grid_.selected(), QSet<QString>{QStringLiteral("72o")});
}

TEST_F(GridTest, AGapBelongsToTheCellBeforeIt) {
  // The first cell covers x from 0 up to 20 and its gap runs up to 21, where the next cell begins.
  // The result is a point with the column as x, whereas note() and tip() take the row first.
  EXPECT_EQ(grid_.cell_at({20.5, 0}), QPoint(0, 0));
  EXPECT_EQ(grid_.cell_at({21.0, 0}), QPoint(1, 0));
  // The grid is 13 * 21 - 1 = 272 px high, so y = 273 lies below it and belongs to no cell.
  EXPECT_EQ(grid_.cell_at({0, 13 * 21.0}), std::nullopt);
  // Suited hands are above the diagonal and offsuit ones below it, and the higher rank is written
  // first in both.
  EXPECT_EQ(HoleGrid::note(0, 1), QStringLiteral("AKs"));
  EXPECT_EQ(HoleGrid::note(1, 0), QStringLiteral("AKo"));
}

TEST_F(GridTest, TooltipsSayHandOrHandsOnceCountsAreKnown) {
  // Until counts are set the tip is the bare hand.
  EXPECT_EQ(grid_.tip(0, 1), QStringLiteral("AKs"));
  grid_.set_counts(std::map<std::string, long long>{{"AKs", 1}, {"QQ", 12}});
  EXPECT_EQ(grid_.tip(0, 1), QStringLiteral("AKs \u2014 1 hand"));
  EXPECT_EQ(grid_.tip(2, 2), QStringLiteral("QQ \u2014 12 hands"));
  // Once there are counts, a hand they do not name reads as 0.
  EXPECT_EQ(grid_.tip(12, 12), QStringLiteral("22 \u2014 0 hands"));
  // Every tool-tip request is taken, even over nothing.
  QHelpEvent outside(QEvent::ToolTip, QPoint(5000, 5000), grid_.mapToGlobal(QPoint(5000, 5000)));
  EXPECT_TRUE(QApplication::sendEvent(&grid_, &outside));
}

TEST_F(GridTest, SelectedAndCountedCellsArePaintedApart) {
  grid_.set_selected({QStringLiteral("AA")});
  grid_.set_counts(std::map<std::string, long long>{{"KK", 2}});
  const QImage image = grid_.grab().toImage();
  // Each pixel is taken 2 px inside its cell's corner, away from the middle. The cells on the
  // diagonal start at 0, 21 and 42.
  EXPECT_EQ(QColor(image.pixel(2, 2)), QColor(QString::fromLatin1(ACCENT)));          // AA
  EXPECT_EQ(QColor(image.pixel(21 + 2, 21 + 2)), QColor(QStringLiteral("#262c34")));  // KK
  EXPECT_EQ(QColor(image.pixel(42 + 2, 42 + 2)), QColor(QString::fromLatin1(BG3)));   // QQ
}

TEST(HoleGridSize, KeepsItsHeightEqualToItsWidth) {
  HoleGrid grid;
  // The height asked for is ignored: once shown, the grid is as high as it is wide.
  grid.resize(260, 100);
  grid.show();
  EXPECT_EQ(grid.height(), 260);
  EXPECT_EQ(grid.heightForWidth(180), 180);
  EXPECT_EQ(grid.sizeHint(), QSize(200, 200));
  EXPECT_EQ(grid.minimumSizeHint(), QSize(130, 130));
}

TEST(SegControl, AsksForValuesButNeverSetsItsOwn) {
  SegControl seg({{QStringLiteral("any"), QStringLiteral("Any")},
                  {QStringLiteral("ip"), QStringLiteral("In position")},
                  {QStringLiteral("oop"), QStringLiteral("Out of position")}});
  seg.resize(290, 30);
  QSignalSpy picked(&seg, &SegControl::picked);
  press(&seg, seg.segment_rect(2).center());
  ASSERT_EQ(picked.count(), 1);
  // takeFirst() also empties the spy, so each later check starts again from 0.
  EXPECT_EQ(picked.takeFirst().at(0).toString(), QStringLiteral("oop"));
  EXPECT_EQ(seg.value(), QStringLiteral("any"));
  // The 2 px gap between segments and the 3 px margin do nothing.
  press(&seg, {seg.segment_rect(1).left() - 1, 15});
  press(&seg, {1, 1});
  EXPECT_EQ(picked.count(), 0);

  QTest::keyClick(&seg, Qt::Key_Left);  // first already
  EXPECT_EQ(picked.count(), 0);
  // The step starts from the value shown, still "any", and not from the "oop" asked for above. The
  // arrows stop at both ends and do not wrap round.
  QTest::keyClick(&seg, Qt::Key_Right);
  ASSERT_EQ(picked.count(), 1);
  EXPECT_EQ(picked.takeFirst().at(0).toString(), QStringLiteral("ip"));
  seg.set_value(QStringLiteral("oop"));
  QTest::keyClick(&seg, Qt::Key_Down);  // last already
  EXPECT_EQ(picked.count(), 0);
  QTest::keyClick(&seg, Qt::Key_Up);
  ASSERT_EQ(picked.count(), 1);
  EXPECT_EQ(picked.takeFirst().at(0).toString(), QStringLiteral("ip"));
  seg.set_value(QStringLiteral("nowhere"));  // counts as the first
  QTest::keyClick(&seg, Qt::Key_Right);
  ASSERT_EQ(picked.count(), 1);
  EXPECT_EQ(picked.takeFirst().at(0).toString(), QStringLiteral("ip"));
}

TEST(SegControl, SegmentsShareTheInnerWidthWithGaps) {
  SegControl seg(
      {{QStringLiteral("a"), QStringLiteral("A")}, {QStringLiteral("b"), QStringLiteral("B")}});
  seg.resize(100, 30);
  // 100 less two margins of 3 and one gap of 2 leaves 92, which is 46 for each segment. The second
  // one starts at 3 + 46 + 2 = 51.
  EXPECT_EQ(seg.segment_rect(0), QRectF(3, 3, 46, 24));
  EXPECT_EQ(seg.segment_rect(1), QRectF(51, 3, 46, 24));
  EXPECT_EQ(seg.height(), 30);
}

// The ring of a chip's keyboard focus, drawn 2 px wide in ACCENT2 at the rectangle inset by 1.
bool ring_shows(QWidget* w) {
  // A stroke 2 px wide centred on y = 1 covers rows 0 and 1, so row 1 at half the width lies on
  // the ring's top side.
  const QImage image = w->grab().toImage();
  return QColor(image.pixel(w->width() / 2, 1)) == QColor(QString::fromLatin1(ACCENT2));
}

TEST(Chip, ShowsTheFocusRingOnlyAfterTab) {
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  auto* first = new Chip(QStringLiteral("Limped"));
  auto* second = new Chip(QStringLiteral("Called"));
  column->addWidget(first);
  column->addWidget(second);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // The chip has the focus but shows no ring: what counts is the reason for the focus, not the
  // focus alone. Tab and Backtab both count as keyboard.
  first->setFocus(Qt::MouseFocusReason);
  ASSERT_TRUE(first->hasFocus());
  EXPECT_FALSE(first->keyboard_focus());
  EXPECT_FALSE(ring_shows(first));
  QTest::keyClick(&window, Qt::Key_Tab);
  ASSERT_TRUE(second->hasFocus());
  EXPECT_TRUE(second->keyboard_focus());
  EXPECT_TRUE(ring_shows(second));
  QTest::keyClick(&window, Qt::Key_Backtab);
  EXPECT_TRUE(first->keyboard_focus());
  EXPECT_FALSE(second->keyboard_focus());
  EXPECT_FALSE(ring_shows(second));
}

TEST(Chip, SizesFollowTheLabelAndCount) {
  Chip chip(QStringLiteral("Single-raised"));
  // Rounds the measured width up to whole pixels, as the expected sizes below need.
  const auto adv = [](double px, const QString& text) {
    return static_cast<int>(std::ceil(QFontMetricsF(filter_font(px, 600)).horizontalAdvance(text)));
  };
  EXPECT_EQ(chip.sizeHint(), QSize(adv(12, chip.text()) + 20 + 2, 26));
  // A count adds a gap of 6 px and its own width in the smaller 10.5 px font; the height stays at
  // 26.
  chip.set_count(QStringLiteral("1,234"), false);
  EXPECT_EQ(chip.sizeHint(),
            QSize(adv(12, chip.text()) + 20 + 6 + adv(10.5, QStringLiteral("1,234")) + 2, 26));
  // The second argument makes a position chip, whose hint is a fixed 40 by 38 and which may
  // stretch to fill a row.
  Chip position(QStringLiteral("BTN"), true);
  EXPECT_EQ(position.sizeHint(), QSize(40, 38));
  EXPECT_EQ(position.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
}

TEST(Chip, AFadedChipIsDimmedUnlessChecked) {
  // Builds a new chip for each combination, so no state carries over from one picture to the next.
  const auto fill = [](bool checked, bool faded) {
    Chip chip(QStringLiteral("BTN"), true);
    chip.resize(40, 38);
    chip.setChecked(checked);
    chip.set_count(QStringLiteral("0"), faded);
    return QColor(chip.grab().toImage().pixel(20, 30));
  };
  EXPECT_NE(fill(false, true), fill(false, false));
  EXPECT_EQ(fill(true, true), fill(true, false));
  // A checked BTN chip carries the button colour's wash, not the accent's.
  const QColor checked = fill(true, false);
  // Only the balance of red and blue is compared, since a wash mixes with the background below it
  // and gives no fixed colour.
  EXPECT_GT(checked.red(), checked.blue());
}

TEST(Switch, KnobMovesAndTakesTheColours) {
  Switch s;
  EXPECT_EQ(s.size(), QSize(34, 20));
  // Mouse events pass through to the widget behind, so a row that holds a switch receives the
  // click itself.
  EXPECT_TRUE(s.testAttribute(Qt::WA_TransparentForMouseEvents));
  QImage off = s.grab().toImage();
  // x = 10 and x = 24 are the two places of the knob: where the knob is not, the pixel shows the
  // track. Switching on exchanges the two.
  EXPECT_EQ(QColor(off.pixel(10, 10)), QColor(QString::fromLatin1(DIM)));
  EXPECT_EQ(QColor(off.pixel(24, 10)), QColor(QString::fromLatin1(BORDER)));
  s.set_on(true);
  QImage on = s.grab().toImage();
  EXPECT_EQ(QColor(on.pixel(24, 10)), QColor(Qt::white));
  EXPECT_EQ(QColor(on.pixel(10, 10)), QColor(QString::fromLatin1(ACCENT)));
}

TEST(FiltersButton, WidthFollowsTheWordAndTheBadge) {
  FiltersButton button;
  const auto adv = [](double px, int weight, const QString& text) {
    return static_cast<int>(
        std::ceil(QFontMetricsF(filter_font(px, weight)).horizontalAdvance(text)));
  };
  const int word = adv(13, 600, QStringLiteral("Filters"));
  EXPECT_EQ(button.width(), 33 + word + 14);
  EXPECT_EQ(button.height(), 33);
  button.set_count(3);
  // The badge takes a gap of 7 px and its text plus 10, but is never narrower than 18. A count of
  // 0 removes both the badge and the gap.
  EXPECT_EQ(button.width(),
            33 + word + 14 + 7 + std::max(18, adv(11, 700, QStringLiteral("3")) + 10));
  button.set_count(1234);
  EXPECT_EQ(button.width(),
            33 + word + 14 + 7 + std::max(18, adv(11, 700, QStringLiteral("1234")) + 10));
  button.set_count(0);
  EXPECT_EQ(button.width(), 33 + word + 14);
  EXPECT_TRUE(button.isCheckable());
}

TEST(FiltersButton, PaintsItsCheckedStateAndBadge) {
  FiltersButton button;
  button.set_count(2);
  const QImage off = button.grab().toImage();
  button.setChecked(true);
  const QImage on = button.grab().toImage();
  // Unchecked, not hovered: the edge only; checked: ACCENT2 at 12 % inside.
  EXPECT_NE(QColor(on.pixel(5, 16)), QColor(off.pixel(5, 16)));
  EXPECT_EQ(QColor(off.pixel(0, 16)).name(), QColor(QString::fromLatin1(BORDER)).name());
  // The badge ends 14 px before the right edge; 3 px further in, the pixel shows its fill and not
  // its digit.
  EXPECT_EQ(QColor(on.pixel(button.width() - 14 - 3, 16)), QColor(QString::fromLatin1(ACCENT)));
}

TEST(ClickableRow, NamesItselfAndReportsReleasesInside) {
  ClickableRow a(QStringLiteral("#1c2129"));
  ClickableRow b(QStringLiteral("#1c2129"));
  EXPECT_TRUE(a.objectName().startsWith(QStringLiteral("fpClick")));
  // Each row gets a name of its own, so a style rule that selects by object name reaches one row
  // only.
  EXPECT_NE(a.objectName(), b.objectName());
  a.resize(100, 38);
  QSignalSpy clicked(&a, &ClickableRow::clicked);
  // A release inside the row is enough for a click here; no press was sent before it.
  release(&a, {50, 19});
  release(&a, {150, 19});  // outside
  EXPECT_EQ(clicked.count(), 1);
  EXPECT_EQ(a.cursor().shape(), Qt::PointingHandCursor);
}

TEST(SpacedTitle, IsAsWideAsItsTextPlusTwo) {
  SpacedTitle title(QStringLiteral("FILTERS"));
  QFont font = filter_font(11, 700);
  // The letter spacing is part of the measured width, so the test's font needs the same value as
  // the title's.
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0.66);
  EXPECT_EQ(
      title.size(),
      QSize(static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(title.text()))) + 2,
            16));
}

TEST(PopoverFrame, OpensAboveAnAnchorWithNoRoomBelow) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  for (const bool low : {false, true}) {
    QWidget anchor(nullptr, Qt::FramelessWindowHint);
    anchor.resize(80, 26);
    // The anchor reaches past the right edge, so the pop-over cannot start at its left side. In
    // the low case fewer than 20 px remain below it, far too few for a box 120 px high.
    anchor.move(area.right() - 40, low ? area.bottom() - 40 : area.top() + 20);
    anchor.show();
    auto* pop = new PopoverFrame(&anchor);
    pop->head(QStringLiteral("SAVED FILTERS"));
    pop->box()->addWidget(new Box({200, 120}));
    pop->show_at(&anchor, 250);
    const QPoint anchor_top = anchor.mapToGlobal(QPoint(0, 0));
    if (low) {
      // The gap of 6 px is the same on either side, so above the anchor it is the lower edge that
      // is fixed.
      EXPECT_EQ(pop->y() + pop->height(), anchor_top.y() - 6);
    } else {
      EXPECT_EQ(pop->y(), anchor_top.y() + anchor.height() + 6);
    }
    // Kept 8 px inside the right edge.
    EXPECT_EQ(pop->x(), area.x() + area.width() - 250 - 8);
    EXPECT_EQ(pop->width(), 250);
    EXPECT_TRUE(pop->testAttribute(Qt::WA_DeleteOnClose));
    // Closing also deletes the pop-over, because of the attribute checked above, so the pointer is
    // not used after this.
    pop->close();
  }
}

}  // namespace
}  // namespace quillrake::ui::filters
