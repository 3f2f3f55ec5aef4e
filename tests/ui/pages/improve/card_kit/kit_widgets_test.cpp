// The card kit's widgets: pills, buttons and their focus ring, the rate bar, the legend, tiles,
// the disclosure layers and their shared memory, and the translucent containers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include <ostream>

#include "card_kit_fixture.h"
#include "ui/kit/theme.h"
#include "ui/pages/improve/card_kit/card.h"
#include "ui/pages/improve/card_kit/card_parts.h"
#include "ui/pages/improve/card_kit/css_button.h"
#include "ui/pages/improve/card_kit/css_text.h"
#include "ui/pages/improve/card_kit/disclosure.h"
#include "ui/pages/improve/card_kit/fonts.h"
#include "ui/pages/improve/card_kit/legend.h"
#include "ui/pages/improve/card_kit/palette.h"
#include "ui/pages/improve/card_kit/pill.h"
#include "ui/pages/improve/card_kit/rate_bar.h"
#include "ui/pages/improve/card_kit/tiles.h"

namespace quillrake::ui::card_kit {
namespace {

using test::CardKitTest;
using test::near;
using test::shot;

// Builds the kit's widgets, gives them a size and renders them with shot, then compares sampled
// pixels, sizes, labels and accessible names with expected values. Two more fixtures on the same
// base run one test body over a table of cases: frame shapes for paint_frame and scales for
// RateBar. Tests of focus and keys put the widget in a shown window and wait for it before sending
// events. The disclosure tests work through OPEN_LAYERS, which layers write when flipped and read
// when built, so the order of building and flipping decides what they see.
class KitWidgets : public CardKitTest {};

// ---- card and pill ---------------------------------------------------------------------------

TEST_F(KitWidgets, CardDrawsItsFrameAndFillOnly) {
  Card card;
  EXPECT_EQ(card.body()->contentsMargins(), QMargins(17, 15, 17, 15));
  EXPECT_EQ(card.body()->spacing(), 0);
  card.resize(200, 100);
  const QImage image = shot(card);
  // The centre shows the fill, while column 0 and row 0 show the line, so the frame occupies the
  // card's outermost pixels.
  EXPECT_TRUE(near(image.pixelColor(100, 50), QColor(PANEL)));
  EXPECT_TRUE(near(image.pixelColor(0, 50), QColor(LINE)));
  EXPECT_TRUE(near(image.pixelColor(100, 0), QColor(LINE)));
  EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);  // outside the rounded corner
}

// The frame painted in pieces must be the antialiased rounded rectangle pixel for pixel, at any
// size, radius and whole-pixel offset, over any background.
struct FrameCase {
  // Width and height are the outer size in whole pixels, frame line included.
  int w;
  int h;
  // Radius of the middle of the 1 px line, not of its outer edge. At 14x14 with radius 6 the path
  // is 13 px wide and its corners take 12 of them, leaving 1 px of straight edge.
  double radius;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing case as "14x14 r6"
// instead of raw bytes.
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.w << "x" << c.h << " r" << c.radius; }

class FrameShape : public CardKitTest, public ::testing::WithParamInterface<FrameCase> {};

// The reference is one antialiased drawRoundedRect call; paint_frame then draws the same case on
// an identical copy of the background.
TEST_P(FrameShape, PaintsWhatTheRoundedRectanglePaints) {
  const FrameCase c = GetParam();
  const QColor line{QLatin1String(LINE)};
  const QColor fill{QLatin1String(PANEL)};
  // Partly covered edge pixels blend with what lies under them, so a match over one background
  // does not prove a match over another. The last one is itself half transparent.
  for (const QColor& background :
       {QColor(Qt::transparent), QColor(QLatin1String(kit::BG)), QColor(200, 30, 90, 128)}) {
    for (const int offset : {0, 3}) {
      // Six spare pixels each way leave a 3 px margin on each side at offset 3, so paint that
      // strays outside the frame shows up in the comparison too.
      QImage expected(c.w + 6, c.h + 6, QImage::Format_ARGB32_Premultiplied);
      expected.fill(background);
      // The copy shares its pixels only until one of the images is painted on; after that the two
      // are separate.
      QImage actual = expected;
      {
        QPainter p(&expected);
        p.translate(offset, offset);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(line, 1.0));
        p.setBrush(fill);
        // The half-pixel inset puts a 1 px pen exactly on whole pixels. For width 40 the path runs
        // from 0.5 to 39.5, so the line covers columns 0 and 39.
        p.drawRoundedRect(QRectF(0.5, 0.5, c.w - 1.0, c.h - 1.0), c.radius, c.radius);
      }
      {
        QPainter p(&actual);
        p.translate(offset, offset);
        // The painter arrives with its default hints, antialiasing off, so paint_frame has to set
        // what its corners need.
        paint_frame(p, c.w, c.h, c.radius, line, fill);
      }
      // This is an exact comparison, without the tolerance that near allows elsewhere.
      EXPECT_TRUE(actual == expected)
          << "background " << background.name(QColor::HexArgb).toStdString() << ", offset "
          << offset;
    }
  }
}

// The sizes run from frames that are mostly straight edge to ones that are nearly all corner,
// where pieces have the least room: 19x19 at radius 8 leaves 2 px of straight line per side.
INSTANTIATE_TEST_SUITE_P(Sizes, FrameShape,
                         ::testing::Values(FrameCase{726, 1501, 8.0}, FrameCase{692, 97, 8.0},
                                           FrameCase{40, 21, 8.0}, FrameCase{19, 19, 8.0},
                                           FrameCase{20, 40, 8.0}, FrameCase{333, 22, 6.0},
                                           FrameCase{120, 31, 7.5}, FrameCase{14, 14, 6.0}));

TEST_F(KitWidgets, PillShowsStatusWordsOrLabelInTheStatusColour) {
  const Pill working("working");
  EXPECT_EQ(working.shown(), QStringLiteral("Working on it"));
  EXPECT_EQ(working.color(), QString::fromLatin1(BLUE));
  EXPECT_EQ(working.accessibleName(), QStringLiteral("Status: Working on it"));
  EXPECT_EQ(working.height(), 21);
  // The width is the label's advance plus 18 px, rounded up so that a fractional advance never
  // cuts the text.
  EXPECT_EQ(
      working.width(),
      static_cast<int>(std::ceil(advance(mono(11, 600), QStringLiteral("Working on it")) + 18)));

  // A label of its own replaces the status word, but the colour still comes from the status.
  Pill practice("improving", QStringLiteral("Practice"));
  EXPECT_EQ(practice.shown(), QStringLiteral("Practice"));
  EXPECT_EQ(practice.color(), QString::fromLatin1(GREEN));
  // A status the kit does not know is shown as it was given, in the neutral colour, rather than
  // failing or leaving the pill empty.
  Pill unknown("mystery_status");
  EXPECT_EQ(unknown.shown(), QStringLiteral("mystery_status"));
  EXPECT_EQ(unknown.color(), QString::fromLatin1(DIM));

  const QImage image = shot(practice);
  EXPECT_TRUE(near(image.pixelColor(image.width() / 2, 0), QColor(GREEN), 6));
  EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
}

// ---- buttons ---------------------------------------------------------------------------------

TEST_F(KitWidgets, ButtonIsSizedToItsLabel) {
  CssButton b(QStringLiteral("See the hands (3)"));
  // The label's advance plus 26 px, rounded up, by a fixed 33 px. Row 16, sampled in the tests
  // below, is the middle row of that height.
  EXPECT_EQ(b.size(), QSize(static_cast<int>(std::ceil(
                                advance(sans(13, 600), QStringLiteral("See the hands (3)")) + 26)),
                            33));
  EXPECT_EQ(b.focusPolicy(), Qt::StrongFocus);
  EXPECT_EQ(b.cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(KitWidgets, PlainAndPrimaryColoursAndThePointerLook) {
  CssButton plain(QStringLiteral("Range grid"));
  CssButton primary(QStringLiteral("Work on this"), true);
  // Column 4 lies in the fill to the left of the label and column 0 on the border, so neither
  // sample touches text.
  EXPECT_TRUE(near(shot(plain).pixelColor(4, 16), QColor(PANEL_2)));
  EXPECT_TRUE(near(shot(plain).pixelColor(0, 16), QColor(LINE)));
  EXPECT_TRUE(near(shot(primary).pixelColor(4, 16), QColor(PRIMARY_BG)));
  EXPECT_TRUE(near(shot(primary).pixelColor(0, 16), QColor(PRIMARY_BORDER)));

  // The enter event is sent straight to the widgets, so the test needs neither a shown window nor
  // a real pointer.
  QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
  QApplication::sendEvent(&plain, &enter);
  QApplication::sendEvent(&primary, &enter);
  EXPECT_TRUE(plain.under_pointer());
  EXPECT_TRUE(near(shot(plain).pixelColor(4, 16), QColor(PLAIN_HOVER_BG)));
  EXPECT_TRUE(near(shot(plain).pixelColor(0, 16), QColor(PLAIN_HOVER_BORDER)));
  // Under the pointer a primary button takes its own border colour as its fill.
  EXPECT_TRUE(near(shot(primary).pixelColor(4, 16), QColor(PRIMARY_BORDER)));
}

TEST_F(KitWidgets, DisabledButtonKeepsItsColoursAtReducedOpacityAndIgnoresThePointer) {
  CssButton primary(QStringLiteral("Work on this"), true);
  primary.setEnabled(false);
  QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
  QApplication::sendEvent(&primary, &enter);
  EXPECT_FALSE(primary.under_pointer());
  QColor fill = shot(primary).pixelColor(4, 16);
  // The button is rendered over transparency, so its opacity can be read back as alpha: 0.45 of
  // 255 is 114.75.
  EXPECT_NEAR(fill.alpha(), 0.45 * 255, 2);
  // Alpha is set back to opaque so that the comparison is about colour alone. The tolerance of 3
  // allows for precision lost in the faded pixel.
  fill.setAlpha(255);
  EXPECT_TRUE(near(fill, QColor(PRIMARY_BG), 3));
}

// A click gives focus without the ring; Tab gives it with the ring.
TEST_F(KitWidgets, FocusRingOnlyAfterKeyboardFocus) {
  QWidget window;
  auto* row = new QHBoxLayout(&window);
  auto* first = new CssButton(QStringLiteral("First"));
  auto* second = new CssButton(QStringLiteral("Second"));
  row->addWidget(first);
  row->addWidget(second);
  window.show();
  window.activateWindow();
  // A widget gets keyboard focus only in the active window, so the hasFocus checks below would
  // fail without this wait.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  QTest::mouseClick(second, Qt::LeftButton);
  ASSERT_TRUE(second->hasFocus());
  EXPECT_FALSE(second->shows_focus_ring());
  // The same pixel, just inside the left border, is read with and without the ring: close to LINE
  // here, close to BLUE once Tab has given focus.
  EXPECT_TRUE(near(shot(*second).pixelColor(1, 16), QColor(LINE), 40));

  // The second button is last in the tab order, so Tab wraps round to the first. One key press
  // thus tests both the gain and the loss of focus.
  QTest::keyClick(&window, Qt::Key_Tab);
  ASSERT_TRUE(first->hasFocus());
  EXPECT_TRUE(first->shows_focus_ring());
  EXPECT_TRUE(near(shot(*first).pixelColor(1, 16), QColor(BLUE), 40));
  EXPECT_FALSE(second->shows_focus_ring());

  QTest::mouseClick(second, Qt::LeftButton);
  EXPECT_FALSE(second->shows_focus_ring());
  EXPECT_FALSE(first->shows_focus_ring()) << "focus-out clears the flag";
}

TEST_F(KitWidgets, SpaceOrClickEmitsClicked) {
  QWidget window;
  auto* b = new CssButton(QStringLiteral("Go"), true, &window);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QSignalSpy clicked(b, &QAbstractButton::clicked);
  QTest::mouseClick(b, Qt::LeftButton);
  b->setFocus(Qt::TabFocusReason);
  QTest::keyClick(b, Qt::Key_Space);
  // One signal comes from the mouse and one from Space; keyClick sends press and release, and the
  // button emits on release.
  EXPECT_EQ(clicked.count(), 2);
}

TEST_F(KitWidgets, ButtonRowPacksLeftUnderA10PxGap) {
  // The row owns the buttons through its layout, so deleting it deletes them as well.
  std::unique_ptr<QWidget> row(
      button_row({new CssButton(QStringLiteral("A")), new CssButton(QStringLiteral("B"))}));
  auto* layout = qobject_cast<QHBoxLayout*>(row->layout());
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->contentsMargins(), QMargins(0, 10, 0, 0));
  EXPECT_EQ(layout->spacing(), 8);
  row->resize(500, 43);
  // The row is never shown, so its layout has to be run by hand before the geometry is read. The
  // height of 43 is the 10 px margin plus a 33 px button.
  row->layout()->activate();
  const auto* a = qobject_cast<QWidget*>(layout->itemAt(0)->widget());
  const auto* b = qobject_cast<QWidget*>(layout->itemAt(1)->widget());
  EXPECT_EQ(a->geometry().topLeft(), QPoint(0, 10));
  EXPECT_EQ(b->x(), a->width() + 8);
}

// ---- rate bar and legend ---------------------------------------------------------------------

struct ScaleCase {
  // Becomes part of the generated test's name, so it must be unique and hold only letters, digits
  // and underscores.
  const char* name;
  // Percentages in the order of RateBar's constructor; an empty one means that the marker or
  // target edge does not exist.
  std::optional<double> before, now, lo, hi;
  const char* start;
  const char* end;
  // Parts without a value are left out of the sentence, and with no values it is empty.
  const char* description;
};
void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

class RateBarScale : public CardKitTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(RateBarScale, SpansTheValuesInWholeTens) {
  const ScaleCase& c = GetParam();
  RateBar bar(c.before, c.now, c.lo, c.hi, QStringLiteral("fold"));
  EXPECT_EQ(bar.start_label(), QString::fromUtf8(c.start));
  EXPECT_EQ(bar.end_label(), QString::fromUtf8(c.end));
  EXPECT_EQ(bar.description(), QString::fromUtf8(c.description));
  EXPECT_EQ(bar.accessibleName(), QStringLiteral("Rate: ") + QString::fromUtf8(c.description));
}

// The ends lie beyond the values, not at the nearest ten: 33 to 44 gives 20% to 50%, and 40 to 55
// gives 30% to 70%. They stop at 0% and 100%, as 2 and 97.5 show; 97.5 is worded as 98%.
INSTANTIATE_TEST_SUITE_P(
    Cases, RateBarScale,
    ::testing::Values(
        ScaleCase{"before_now_band", 44, 38, 33, 39, "20%", "50%",
                  "before 44%, now 38%, target 33% to 39%"},
        ScaleCase{"nothing", {}, {}, {}, {}, "0%", "100%", ""},
        ScaleCase{"at_most", {}, 55, {}, 40, "30%", "70%", "now 55%, target at most 40%"},
        ScaleCase{"near_the_ends", 2, 97.5, {}, {}, "0%", "100%", "before 2%, now 98%"},
        ScaleCase{"exact_tens", {}, 50, 44, 56, "30%", "70%", "now 50%, target 44% to 56%"}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(KitWidgets, RateBarLabelsTooltipAndHeight) {
  RateBar bar(44, 38, 33, 39, QStringLiteral("fold"));
  EXPECT_EQ(bar.centre_label(), QStringLiteral("fold rate"));
  // The tooltip is the description with its first letter made a capital.
  EXPECT_EQ(bar.toolTip(), QStringLiteral("Before 44%, now 38%, target 33% to 39%"));
  EXPECT_EQ(bar.height(), 44);
  // Without a name the label is the bare word, with no leading space.
  EXPECT_EQ(RateBar({}, 10, {}, {}, QString()).centre_label(), QStringLiteral("rate"));
}

TEST_F(KitWidgets, RateBarDrawsTrackBandAndMarkers) {
  RateBar bar(44, 38, 33, 39, QStringLiteral("fold"));
  bar.resize(300, 44);
  const QImage image = shot(bar);
  // The scale of 20 to 50 over 300 px gives 10 px per point, so 34, 38 and 44 fall at 140, 180 and
  // 240. These are asserted first because the later samples rely on them.
  ASSERT_DOUBLE_EQ(bar.x_of(20), 0.0);
  ASSERT_DOUBLE_EQ(bar.x_of(50), 300.0);
  const QColor track(PANEL_2);
  EXPECT_TRUE(near(image.pixelColor(280, 10), track));
  // The band between 33 and 39 is GREEN at alpha 56 over the track.
  const QColor band = image.pixelColor(static_cast<int>(bar.x_of(34)), 26);
  EXPECT_GT(band.green(), track.green() + 20);
  // The now dot (AMBER) at 38 and the before ring (DIM) at 44.
  EXPECT_TRUE(near(image.pixelColor(static_cast<int>(bar.x_of(38)), 17), QColor(AMBER), 4));
  // The ring is caught 7 px right of its centre, where its outline runs. The centre itself must
  // show bare track, since 44 lies outside the band.
  EXPECT_TRUE(near(image.pixelColor(static_cast<int>(bar.x_of(44)) + 7, 17), QColor(DIM), 40));
  EXPECT_TRUE(near(image.pixelColor(static_cast<int>(bar.x_of(44)), 17), track, 4));
  // Nothing above the track.
  EXPECT_EQ(image.pixelColor(280, 2).alpha(), 0);
}

TEST_F(KitWidgets, TargetWithoutLowerEdgeShadesFromTheLeftWithOneDashedEdge) {
  RateBar bar({}, {}, {}, 40, QStringLiteral("fold"));
  bar.resize(300, 44);
  // Here 20 points span 300 px, or 15 px per point. The target at 40 is therefore at the middle,
  // with shading expected at 8 and 145 but not at 155.
  ASSERT_EQ(bar.scale(), std::make_pair(30.0, 50.0));
  const QImage image = shot(bar);
  const QColor track(PANEL_2);
  const int edge = static_cast<int>(bar.x_of(40));  // 150
  EXPECT_GT(image.pixelColor(8, 17).green(), track.green() + 20);
  EXPECT_GT(image.pixelColor(edge - 5, 17).green(), track.green() + 20);
  EXPECT_TRUE(near(image.pixelColor(edge + 5, 17), track));
  // The dashed edge just inside x1 (on for 3 px from the track's top, off for 3).
  EXPECT_TRUE(near(image.pixelColor(edge - 1, 7), QColor(GREEN), 30));
  // The dashes repeat every 6 px, so row 13 is in a drawn part just as row 7 is. An edge at the
  // left end would show there.
  EXPECT_FALSE(near(image.pixelColor(edge - 1, 10), QColor(GREEN), 30));
  // No edge at the left end.
  EXPECT_FALSE(near(image.pixelColor(0, 13), QColor(GREEN), 30));
}

TEST_F(KitWidgets, LegendDrawsMarkersAndNamesItsItems) {
  Legend legend({{QStringLiteral("before"), QStringLiteral("Before: 44%")},
                 {QStringLiteral("now"), QStringLiteral("Since you started: 38%")},
                 {QStringLiteral("target"), QStringLiteral("Target: 33\u201339%")}});
  EXPECT_EQ(legend.height(), 25);
  EXPECT_EQ(legend.accessibleName(),
            QStringLiteral("Before: 44%; Since you started: 38%; Target: 33\u201339%"));
  legend.resize(600, 25);
  const QImage image = shot(legend);
  const QFont f = sans(12);
  // Each item takes 15 px for its marker, then its text, then a 14 px gap. Summing these finds
  // where the next marker starts; its centre is 5 px further on.
  const double second = 15 + advance(f, QStringLiteral("Before: 44%")) + 14;
  const double third = second + 15 + advance(f, QStringLiteral("Since you started: 38%")) + 14;
  EXPECT_EQ(image.pixelColor(5, 16).alpha(), 0);  // the before ring is hollow
  EXPECT_TRUE(near(image.pixelColor(1, 16), QColor(DIM), 60));
  EXPECT_TRUE(near(image.pixelColor(static_cast<int>(second + 5), 16), QColor(AMBER), 4));
  QColor target = image.pixelColor(static_cast<int>(third + 5), 16);
  // The target swatch is half transparent, so its alpha is checked first and then removed to
  // compare the colour.
  EXPECT_NEAR(target.alpha(), 128, 3);
  target.setAlpha(255);
  EXPECT_TRUE(near(target, QColor(GREEN), 3));
}

// ---- tiles -----------------------------------------------------------------------------------

std::vector<Tile> tiles_of(int n) {
  std::vector<Tile> out;
  for (int i = 0; i < n; ++i) out.push_back({QStringLiteral("Key"), QStringLiteral("38%"), {}});
  return out;
}

TEST_F(KitWidgets, TileColumnsFitTheWidth) {
  const Tiles two(tiles_of(2));
  // Two tiles need 268 px, which is two of 130 and the 8 px gap; one pixel less drops them to a
  // single column.
  EXPECT_EQ(two.columns(267), 1);
  EXPECT_EQ(two.columns(268), 2);
  EXPECT_EQ(two.columns(2000), 2);  // never more columns than tiles
  const Tiles five(tiles_of(5));
  EXPECT_EQ(five.columns(726), 5);
  // Five tiles share what four gaps leave: (726 - 32) / 5 = 138.8.
  EXPECT_DOUBLE_EQ(five.tile_width(726), 138.8);
  // One line of value: 46.5 + 22.1 + 16.
  EXPECT_EQ(five.heightForWidth(726), 85);
  // In a single column the five heights of 84.6 px and four gaps are summed before rounding, so
  // fractions are not rounded up tile by tile.
  EXPECT_EQ(five.heightForWidth(267), static_cast<int>(std::ceil(5 * 84.6 + 4 * 8)));
  EXPECT_EQ(five.sizeHint(), QSize(600, five.heightForWidth(600)));
}

TEST_F(KitWidgets, ARowIsAsTallAsItsTallestTile) {
  const Tiles tiles({{QStringLiteral("Target"), QStringLiteral("33\u201339%"),
                      QStringLiteral("a note long enough to wrap onto more lines than one")},
                     {QStringLiteral("Confidence"), QStringLiteral("High"), {}}});
  // Three lines give 46.5 + 66.3 + 16 = 128.8, so 129 px. The other tile alone would need only
  // 84.6.
  EXPECT_EQ(tiles.heightForWidth(400), static_cast<int>(std::ceil(46.5 + 22.1 * 3 + 16)))
      << "the note wraps to three lines in 200 - 8 / 2 - 40 px";
  EXPECT_EQ(tiles.accessibleName(),
            QStringLiteral("Target: 33\u201339% a note long enough to wrap onto more lines than "
                           "one; Confidence: High"));
}

TEST_F(KitWidgets, TilesDrawKeysValuesAndFills) {
  Tiles tiles({{QStringLiteral("Before"), QStringLiteral("44%"), QStringLiteral("of 1,234")},
               {QStringLiteral("Now"), QStringLiteral("38%"), {}}},
              QString::fromLatin1(DIM));
  // Each tile is (400 - 8) / 2 = 196 px wide, so the gap covers columns 196 to 203 and column 210
  // is in the second tile.
  tiles.resize(400, tiles.heightForWidth(400));
  const QImage image = shot(tiles);
  EXPECT_TRUE(near(image.pixelColor(10, 10), QColor(PANEL_2)));
  EXPECT_EQ(image.pixelColor(198, 10).alpha(), 0);  // the 8 px gap between tiles
  EXPECT_TRUE(near(image.pixelColor(210, 10), QColor(PANEL_2)));
}

TEST_F(KitWidgets, NoTilesTakeNoHeightAndDrawNothing) {
  Tiles none({});
  EXPECT_EQ(none.heightForWidth(500), 0);
  // A real size is forced on the widget despite its zero height, so that there are pixels in which
  // stray paint could show.
  none.resize(100, 40);
  const QImage image = shot(none);
  bool blank = true;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) blank = blank && qAlpha(image.pixel(x, y)) == 0;
  }
  EXPECT_TRUE(blank);
}

// ---- title row, spacers, sub-lines -----------------------------------------------------------

TEST_F(KitWidgets, TitleRowPutsThePillBesideTheFirstLine) {
  std::unique_ptr<QWidget> row(title_row(
      {card_kit::Run{"Folding too much", sans(16, 600), TEXT, {}}}, QStringLiteral("working")));
  // The title can wrap, so the row's height has to be asked for at this width.
  row->resize(400, row->layout()->heightForWidth(400));
  row->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(row.get()));
  const auto* title = row->findChild<CssText*>();
  const auto* pill = row->findChild<Pill*>();
  ASSERT_NE(title, nullptr);
  ASSERT_NE(pill, nullptr);
  // 16 px text with a line height of 1.62 gives 25.92 px; the 13.5 px sub-line below gives 21.87
  // by the same factor.
  EXPECT_DOUBLE_EQ(title->line_height(), 25.92);
  // mapTo gives the position within the row whatever container holds the pill. It sits against the
  // right end, 2 px down, and the title gets the rest less a 10 px gap.
  EXPECT_EQ(pill->mapTo(row.get(), QPoint(0, 0)), QPoint(400 - pill->width(), 2));
  EXPECT_EQ(title->width(), 400 - 10 - pill->width());
  std::unique_ptr<QWidget> bare(title_row({card_kit::Run{"Title", sans(16, 600), TEXT, {}}}, {}));
  EXPECT_EQ(bare->findChild<Pill*>(), nullptr);
}

TEST_F(KitWidgets, SpacersAndSubLines) {
  std::unique_ptr<QWidget> gap(spacer(6));
  // Equal minimum and maximum heights keep a surrounding layout from stretching or squeezing the
  // gap.
  EXPECT_EQ(gap->minimumHeight(), 6);
  EXPECT_EQ(gap->maximumHeight(), 6);
  std::unique_ptr<CssText> line(sub({card_kit::Run{"Why it matters.", sans(13.5), DIM, {}}}));
  EXPECT_DOUBLE_EQ(line->line_height(), 21.87);
}

// Under the application sheet every plain QWidget paints the window colour; the kit's containers
// must not, or they would hide the card's fill.
TEST_F(KitWidgets, ContainersPaintNoBackgroundOfTheirOwn) {
  QWidget window;
  window.setStyleSheet(kit::STYLE);
  auto* column = new QVBoxLayout(&window);
  auto* row = title_row({card_kit::Run{"T", sans(16, 600), TEXT, {}}}, QStringLiteral("found"));
  auto* buttons = button_row({new CssButton(QStringLiteral("A"))});
  auto* gap = spacer(10);
  auto* numbers = new NumbersPanel({}, {});
  column->addWidget(row);
  column->addWidget(buttons);
  column->addWidget(gap);
  column->addWidget(numbers);
  window.resize(400, 300);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  for (QWidget* w : {row, buttons, gap, static_cast<QWidget*>(numbers)}) {
    EXPECT_TRUE(w->testAttribute(Qt::WA_TranslucentBackground));
    const QImage image = shot(*w);
    EXPECT_EQ(image.pixelColor(image.width() - 2, image.height() - 2).alpha(), 0)
        << w->metaObject()->className();
  }
  // The holders inside the row need the attribute as well, since a single opaque child would cover
  // the fill just the same.
  for (QWidget* child : row->findChildren<QWidget*>()) {
    EXPECT_TRUE(child->testAttribute(Qt::WA_TranslucentBackground))
        << child->metaObject()->className();
  }
}

// ---- disclosure layers -----------------------------------------------------------------------

TEST_F(KitWidgets, LayerTitleFlipsItsContentAndArrow) {
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  auto* layer = new MethodPanel(QStringLiteral("How it is known."));
  column->addWidget(layer);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  EXPECT_FALSE(layer->is_open());
  EXPECT_EQ(layer->title()->label(), QStringLiteral("How we know  \u25be"));
  QTest::mouseClick(layer->title(), Qt::LeftButton);
  EXPECT_TRUE(layer->is_open());
  // Flipping also records the state under the layer's key, which is what layers built later read.
  EXPECT_TRUE(OPEN_LAYERS["method"]);
  EXPECT_EQ(layer->title()->label(), QStringLiteral("How we know  \u25b4"));
  // The arrow is part of the label, so it counts towards the measured width.
  EXPECT_EQ(
      layer->title()->sizeHint(),
      QSize(static_cast<int>(std::ceil(advance(sans(13, 700), layer->title()->label()) + 4)), 21));
  EXPECT_TRUE(layer->title()->hasFocus());
  EXPECT_FALSE(layer->title()->shows_focus()) << "focus by a click";
  // Setting focus on a widget that already has it does nothing, so it is cleared first to make the
  // new reason arrive.
  layer->title()->clearFocus();
  layer->title()->setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(layer->title()->shows_focus());
  QTest::keyClick(layer->title(), Qt::Key_Space);
  EXPECT_FALSE(layer->is_open());
  layer->title()->clearFocus();
  layer->title()->setFocus(Qt::ShortcutFocusReason);
  EXPECT_TRUE(layer->title()->hasFocus());
  EXPECT_FALSE(layer->title()->shows_focus());  // unlike a CssButton
}

TEST_F(KitWidgets, OpenLayersCarryOverToCardsBuiltLater) {
  NumbersPanel first({}, {QStringLiteral("Sharpest: K9o.")});
  MethodPanel first_method(QStringLiteral("Paragraph."));
  first.flip();
  EXPECT_TRUE(first.is_open());

  // These are built after the flip and so start from the recorded state: numbers open, method
  // still closed.
  const NumbersPanel rebuilt({}, {});
  const MethodPanel rebuilt_method(QStringLiteral("Paragraph."));
  EXPECT_TRUE(rebuilt.is_open());
  EXPECT_FALSE(rebuilt_method.is_open());

  first_method.flip();  // the two keys are independent
  // Each temporary panel reads the record as it is built, which shows the state at that moment.
  EXPECT_TRUE(NumbersPanel({}, {}).is_open());
  EXPECT_TRUE(MethodPanel(QStringLiteral("P")).is_open());
  first.flip();
  EXPECT_FALSE(NumbersPanel({}, {}).is_open());
  EXPECT_TRUE(rebuilt.is_open());  // a layer already built keeps its state
}

TEST_F(KitWidgets, LayerDrawsADashedRuleAboveItsTitle) {
  NumbersPanel layer({}, {});
  layer.resize(300, layer.sizeHint().height());
  const QImage image = shot(layer);
  // 3 px on, 3 off, from x 0 on the row at 12.5.
  EXPECT_TRUE(near(image.pixelColor(1, 12), QColor(LINE)));
  // Column 4 falls in the first gap and column 7 in the second dash, which pins down both the 3 px
  // lengths and the start at 0.
  EXPECT_EQ(image.pixelColor(4, 12).alpha(), 0);
  EXPECT_TRUE(near(image.pixelColor(7, 12), QColor(LINE)));
  // A 1 px line centred on 12.5 fills row 12 exactly, so row 11 must stay empty.
  EXPECT_EQ(image.pixelColor(1, 11).alpha(), 0);
}

}  // namespace
}  // namespace quillrake::ui::card_kit
