/*
 * Checks the villain card's texts, layout, signals and painting. Builders make reads with fixed
 * numbers, and each test changes the fields it needs, then builds a whole card or a single row,
 * bar or gauge. Text tests read labels back with texts() or texts_named(). Paint tests render with
 * shot() and judge pixels with near(), or look for antialiased text with ink_span(). The pixel
 * positions rely on the fonts and the 96 dpi screen that the base fixture asserts before each
 * test. Activation and hover tests show the card first, because focus and pointer state need a
 * live window.
 */
#include "ui/pages/villains/villain_gto_card.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>

#include "ui/filters/flow_layout.h"
#include "ui/kit/fonts.h"
#include "ui/kit/theme.h"
#include "ui/pages/villains/villain_gto_parts.h"

namespace quillrake::ui::villains {
namespace {

namespace reads = core::coaching::villain_reads;
using core::coaching::ActionMix;
using detail::Gauge;
using detail::PostflopRow;
using detail::PreflopBars;
using detail::PreflopRow;
using detail::Row;

// ---- fixtures -------------------------------------------------------------------------------

PreflopRead preflop_read(const std::string& position = "BB", const std::string& opponent = "BTN",
                         double gap = 0.14) {
  // The default gap of 0.14 equals the distance between the two fold shares, 0.62 and 0.48, but it
  // is a separate argument. A test can therefore push it across a colour threshold while the
  // shares stay as they are.
  PreflopRead read;
  read.decision = "vs_open";
  read.position = position;
  read.opponent = opponent;
  read.n = 1234;
  // Shares run fold, call, raise and add up to 1, for the solver too.
  read.them = {0.62, 0.30, 0.08};
  read.solver = {0.48, 0.38, 0.14};
  read.key = "fold";
  read.gap = gap;
  read.verdict = "Folds too much to " + opponent + " opens";
  // The two halves are shown joined without a separator, so the second one brings its own leading
  // space.
  read.advice = {"Open wider",
                 " from the " + opponent + ": they fold 62% where a solver folds 48%."};
  return read;
}

// Values here are percentages and points, 68.0 rather than 0.68 as in the preflop read. The gap is
// set on its own and isn't computed from `them` and `pool`. Mind the argument order: a single
// number sets the mdf, not the gap.
PostflopRead postflop_read(std::optional<double> mdf = std::nullopt, double gap = 20.0) {
  PostflopRead read;
  read.stat_id = "flop_fold_cbet";
  read.street = "Flop";
  read.name = "Fold to a c-bet";
  read.kind = "fold";
  read.n = 88;
  read.them = 68.0;
  read.pool = 45.0;
  read.mdf = mdf;
  read.gap = gap;
  read.high = true;
  read.verdict = "folds too much";
  read.advice = {"C-bet more flops", " against them."};
  return read;
}

// Seats repeat after six, and each read faces BTN with the same verdict, so only the position
// differs from row to row. A test that must tell rows apart has to go by position.
std::vector<PreflopRead> preflop_reads(size_t n) {
  const char* seats[] = {"BB", "SB", "BTN", "CO", "MP", "UTG"};
  std::vector<PreflopRead> out;
  for (size_t i = 0; i < n; ++i) out.push_back(preflop_read(seats[i % 6], "BTN"));
  return out;
}

// Only the lengths of the two lists matter, because the pill prints them as "3 of 5 spots"; their
// elements stay default-constructed.
PreflopSummary summary_of(size_t spots, size_t fold_more, double three_bet, double solver,
                          long long decisions) {
  PreflopSummary summary;
  summary.spots.resize(spots);
  summary.fold_more.resize(fold_more);
  summary.three_bet = three_bet;
  summary.solver_three_bet = solver;
  summary.decisions = decisions;
  return summary;
}

// A card's rendered texts: plain labels as written, rich ones as the reader sees them.
QString shown_text(const QLabel* label) {
  // toRawText() keeps the non-breaking space after the advice arrow. toPlainText() would turn it
  // into an ordinary space and the advice comparisons would fail.
  if (label->textFormat() != Qt::RichText) return label->text();
  QTextDocument doc;
  doc.setHtml(label->text());
  return doc.toRawText();
}

// Labels come in the order findChildren() walks the tree, so the expected lists also pin the order
// in which the card builds its parts. Hidden labels are included, which lets a test read the
// postflop pane without switching to it.
QStringList texts(const QWidget* root) {
  QStringList out;
  for (const QLabel* label : root->findChildren<QLabel*>()) out << shown_text(label);
  return out;
}

QStringList texts_named(const QWidget* root, const QString& name) {
  QStringList out;
  for (const QLabel* label : root->findChildren<QLabel*>(name)) out << shown_text(label);
  return out;
}

// Uses isHidden() rather than isVisible(): in a card that was never shown, isVisible() is false
// for each row, while isHidden() still tells which rows were put away.
template <typename T>
std::vector<T*> visible_rows(const QWidget* pane) {
  std::vector<T*> out;
  for (T* row : pane->findChildren<T*>())
    if (!row->isHidden()) out.push_back(row);
  return out;
}

// The widget alone over `under` (clear unless given), without the window's background.
QImage shot(QWidget& widget, const QColor& under = Qt::transparent) {
  // Most widgets here are never shown, and polishing is what applies the style sheet and fonts, so
  // it has to come before the rendering.
  widget.ensurePolished();
  // The format has an alpha channel, so over the default clear base a pixel with alpha 0 is one
  // the widget didn't paint.
  QImage image(widget.size(), QImage::Format_ARGB32);
  image.fill(under);
  widget.render(&image, {}, {}, QWidget::DrawChildren);
  return image;
}

// Compares the colour channels only and ignores alpha. A test that asks whether anything was
// painted at all has to check alpha() itself.
bool near(const QColor& actual, const QColor& expected, int tolerance = 3) {
  return std::abs(actual.red() - expected.red()) <= tolerance &&
         std::abs(actual.green() - expected.green()) <= tolerance &&
         std::abs(actual.blue() - expected.blue()) <= tolerance;
}

// Computes the opaque colour expected where `over` is painted at opacity `alpha` on `under`,
// rounded per channel; near() absorbs a difference of a step or so in the painter's own rounding.
QColor blend(const QColor& over, double alpha, const QColor& under) {
  auto mix = [&](int a, int b) {
    return static_cast<int>(std::lround(a * alpha + b * (1 - alpha)));
  };
  return QColor(mix(over.red(), under.red()), mix(over.green(), under.green()),
                mix(over.blue(), under.blue()));
}

std::string text_of(const QColor& c) { return c.name().toStdString(); }

QColor hex(const char* name) { return QColor(QLatin1String(name)); }

// Pixels of `rect` in `image` that are not `fill` (within 3 on each channel).
int pixels_unlike(const QImage& image, const QRect& rect, const QColor& fill) {
  // QRect's right() and bottom() are the last column and row inside it, hence the <= in both
  // loops: QRect(213, 1, 19, 14) covers columns 213 to 231 and rows 1 to 14.
  int n = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      if (!near(image.pixelColor(x, y), fill)) ++n;
  return n;
}

// Whether `pixel` is `ink` laid over `under` at a coverage of at least 0.35 (antialiased text).
bool inked(const QColor& pixel, const QColor& ink, const QColor& under) {
  // `d` points from the background to the ink and `p` from the background to the pixel. Projecting
  // `p` on `d` gives the coverage `a`: for white ink on black, a grey of 128 comes out at about
  // 0.5. `ink` and `under` must differ, because `length`, the squared length of `d`, is the
  // divisor.
  const double d[] = {double(ink.red() - under.red()), double(ink.green() - under.green()),
                      double(ink.blue() - under.blue())};
  const double p[] = {double(pixel.red() - under.red()), double(pixel.green() - under.green()),
                      double(pixel.blue() - under.blue())};
  const double length = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  const double a = (p[0] * d[0] + p[1] * d[1] + p[2] * d[2]) / length;
  if (a < 0.35) return false;
  // Coverage alone would let other hues through. With white ink on black, pure yellow projects to
  // 0.67, but its blue channel is then 170 away from the ink's line, so it is rejected here.
  for (int i = 0; i < 3; ++i)
    if (std::abs(p[i] - a * d[i]) > 24) return false;
  return true;
}

// The leftmost and rightmost columns of `rect` holding `ink` over `under`; -1 when none does.
std::pair<int, int> ink_span(const QImage& image, const QRect& rect, const QColor& ink,
                             const QColor& under) {
  // Columns are scanned from left to right, so the first hit fixes `left` and each later one moves
  // `right`. One inked pixel settles a column, and the gaps between letters don't end the span.
  int left = -1;
  int right = -1;
  for (int x = rect.left(); x <= rect.right(); ++x)
    for (int y = rect.top(); y <= rect.bottom(); ++y)
      if (inked(image.pixelColor(x, y), ink, under)) {
        if (left < 0) left = x;
        right = x;
        break;
      }
  return {left, right};
}

// Opaque base for text painted on otherwise clear areas: inked() can only work out coverage
// against a known background.
const QColor BLACK(0, 0, 0);

// Base of all the suites here, plain and parameterised. A fatal failure in SetUp() keeps the test
// body from running, so a wrong font or resolution shows up as itself and not as dozens of pixel
// mismatches.
class VillainGtoCardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs before each test, so register_fonts() has to return true on repeated calls as well.
    ASSERT_TRUE(kit::register_fonts());
    // Fractional pixel sizes are turned into points at 96 dpi; on another resolution the text
    // widths, and so the ink positions, would shift.
    ASSERT_DOUBLE_EQ(QGuiApplication::primaryScreen()->logicalDotsPerInch(), 96.0);
  }
};

// ---- layout and texts -----------------------------------------------------------------------

TEST_F(VillainGtoCardTest, HeaderAndSwitchNameTheCardAndCountEachPane) {
  // Two preflop and three postflop reads, so that a swapped pair of counts on the buttons would be
  // noticed.
  VillainGtoCard card(preflop_reads(2), std::nullopt,
                      {postflop_read(), postflop_read(), postflop_read()}, 500);
  EXPECT_EQ(card.objectName(), "card");
  const QStringList all = texts(&card);
  ASSERT_GE(all.size(), 5);
  // Only the first five labels belong to the header; those of the panes follow in the same list.
  EXPECT_EQ(all.mid(0, 5),
            QStringList({"GTO EXPLOITS", "·", "their preflop decisions next to a solver's", "·",
                         "click one for example hands"}));
  // The title is the first label in the tree, the same one that opens the list above.
  const QFont title = card.findChildren<QLabel*>().front()->font();
  EXPECT_EQ(title.letterSpacingType(), QFont::AbsoluteSpacing);
  EXPECT_NEAR(title.letterSpacing(), 0.22, 0.01);

  EXPECT_EQ(card.views()->objectName(), "vgViews");
  EXPECT_EQ(card.views()->button(0)->text(), "Preflop  2");
  EXPECT_EQ(card.views()->button(1)->text(), "Postflop  3");
  EXPECT_TRUE(card.views()->button(0)->isChecked());
  EXPECT_FALSE(card.pre_pane()->isHidden());
  EXPECT_TRUE(card.post_pane()->isHidden());
}

TEST_F(VillainGtoCardTest, TheSwitchAndShowViewTurnPanesAndTheCheckedButton) {
  VillainGtoCard card(preflop_reads(1), std::nullopt, {postflop_read()}, 500);
  // Both ways of switching are covered: a call from code must also move the checked button, and a
  // click on a button must also turn the panes.
  card.show_view(1);
  EXPECT_TRUE(card.pre_pane()->isHidden());
  EXPECT_FALSE(card.post_pane()->isHidden());
  EXPECT_TRUE(card.views()->button(1)->isChecked());
  EXPECT_FALSE(card.views()->button(0)->isChecked());

  QTest::mouseClick(card.views()->button(0), Qt::LeftButton);
  EXPECT_FALSE(card.pre_pane()->isHidden());
  EXPECT_TRUE(card.post_pane()->isHidden());
  EXPECT_TRUE(card.views()->button(0)->isChecked());
}

// One reason for an empty preflop pane, with the note that reason should produce.
struct EmptyCase {
  const char* name;
  bool tournament;
  const char* note;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of dumping the struct's bytes. The other PrintTo() functions below do the same for their cases.
void PrintTo(const EmptyCase& c, std::ostream* os) { *os << c.name; }

class EmptyPreflop : public VillainGtoCardTest, public ::testing::WithParamInterface<EmptyCase> {};

TEST_P(EmptyPreflop, ShowsItsNoteThenStillTheLegendAndFootnote) {
  const EmptyCase& c = GetParam();
  // With no reads there is neither a row nor a "show all" button, and without a summary there are
  // no pills, so the note comes first in the pane.
  VillainGtoCard card({}, std::nullopt, {}, 0, c.tournament);
  EXPECT_EQ(card.views()->button(0)->text(), "Preflop  0");
  EXPECT_EQ(card.more_btn(), nullptr);
  EXPECT_TRUE(card.pre_pane()->findChildren<Row*>().isEmpty());
  EXPECT_TRUE(texts_named(card.pre_pane(), "vgPill").isEmpty());
  const QStringList pre = texts(card.pre_pane());
  // The whole list is compared, so an extra label, a missing one or a changed order fails too, not
  // just a changed wording.
  EXPECT_EQ(pre, QStringList({QString::fromUtf8(c.note), "Fold", "Call", "3-bet / 4-bet",
                              "Faded bar = the solver",
                              "Uses every decision they made in each spot, not just hands where "
                              "they showed cards. Solver: Quillrake's own preflop solution, 6-max "
                              "cash, 100bb. Spots with fewer than 30 decisions, or within 5 points "
                              "of the solver, aren't shown."}));
}

// The lambda turns each case's name into the test's suffix. GoogleTest accepts only letters,
// digits and underscores there, and the names must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(
    Cases, EmptyPreflop,
    ::testing::Values(
        EmptyCase{"tournament", true, "Preflop reads cover cash games only."},
        EmptyCase{"cash", false,
                  "Nothing stands out yet: every spot with 30 or more decisions is within 5 "
                  "points of a solver."}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(VillainGtoCardTest, PostflopPaneAlwaysHasItsPillsNoteLegendAndFootnote) {
  // The postflop pills need no summary: they come from the reads and the hand count, so they
  // appear even with no reads, as "0 kinds of bet" and with a thousands separator in 1,533.
  VillainGtoCard card({}, std::nullopt, {}, 1533);
  EXPECT_EQ(texts(card.post_pane()),
            QStringList({"Folds too much to 0 kinds of bet", "Based on 1,533 hands",
                         "Nothing stands out yet: every stat with 30 or more chances is within 8 "
                         "points of the Pool and of the most the bet sizes they faced justify "
                         "folding.",
                         "Them", "The Pool (everyone else in your database)",
                         "Most they should fold, given the bet sizes they faced (100% minus MDF)",
                         "No solver covers postflop in Quillrake, so these compare them with the "
                         "Pool, and folds also with Minimum Defense Frequency: how often a bet of "
                         "that size has to get through before bluffing it always profits. Stats "
                         "with fewer than 30 chances, or within 8 points of both, aren't shown."}));
}

TEST_F(VillainGtoCardTest, PillsCountSpotsSharesDecisionsAndFoldingReads) {
  // Of the four reads passed below, two count as folding too much. `acts` isn't a fold stat, and
  // `low` is a fold stat on the low side. The last one counts, since its 12.0 is an mdf and leaves
  // the kind and the side alone.
  PostflopRead acts = postflop_read();
  acts.kind = "act";
  PostflopRead low = postflop_read();
  low.high = false;
  // A 3-bet share of 0.125 is exactly 12.5% and shows as 12%, because halves go to the even
  // number; 0.094 shows as 9%. The 5 and 3 are list lengths.
  VillainGtoCard card(preflop_reads(1), summary_of(5, 3, 0.125, 0.094, 1234),
                      {postflop_read(), acts, low, postflop_read(12.0)}, 15013);
  EXPECT_EQ(texts_named(card.pre_pane(), "vgPill"),
            QStringList({"Folds more than a solver in 3 of 5 spots facing an open",
                         "3-bets 12% of the time (solver 9%)", "Based on 1,234 decisions"}));
  // Only fold reads above their benchmark count as folding too much.
  EXPECT_EQ(texts_named(card.post_pane(), "vgPill"),
            QStringList({"Folds too much to 2 kinds of bet", "Based on 15,013 hands"}));
}

TEST_F(VillainGtoCardTest, PreflopRowReadsWhoFacesWhomTheVerdictAndTheCount) {
  // The decision code picks the words around the opponent's chip. "vs_open" gives "vs" before it
  // and "open" after it, six labels up to the count; the 3-bet spot puts its whole phrase in
  // front, which makes five.
  PreflopRead facing = preflop_read("CO", "BTN");
  facing.decision = "facing_3bet_after_open";
  facing.also = "They also call 30% where a solver calls 38%.";
  PreflopRow vs_open(preflop_read("BB", "BTN"));
  PreflopRow three_bet(facing);
  EXPECT_EQ(
      texts(&vs_open).mid(0, 6),
      QStringList({"BB", "vs", "BTN", "open", "Folds too much to BTN opens", "1,234 decisions"}));
  EXPECT_EQ(texts(&three_bet).mid(0, 5),
            QStringList({"CO", "open, facing a 3-bet from", "BTN", "Folds too much to BTN opens",
                         "1,234 decisions"}));
  EXPECT_TRUE(texts(&three_bet).contains("They also call 30% where a solver calls 38%."));
  EXPECT_EQ(vs_open.grid_button()->text(), "#");
  EXPECT_EQ(vs_open.grid_button()->size(), QSize(24, 24));
  EXPECT_EQ(vs_open.toolTip(), "Click for example hands");
}

TEST_F(VillainGtoCardTest, RowsHaveUniqueNamesAndTakeFocusByTabOnly) {
  // Three preflop rows, one postflop row and two more in the second card make six. The names of
  // both cards go into one list, because they have to be unique across cards and not just within
  // one.
  VillainGtoCard first(preflop_reads(3), std::nullopt, {postflop_read()}, 10);
  VillainGtoCard second(preflop_reads(2), std::nullopt, {}, 10);
  QStringList names;
  for (const VillainGtoCard* card : {&first, &second}) {
    for (const Row* row : card->findChildren<Row*>()) {
      EXPECT_TRUE(row->objectName().startsWith("vgRow")) << row->objectName().toStdString();
      // With Qt::TabFocus a mouse click doesn't move the keyboard focus to the row.
      EXPECT_EQ(row->focusPolicy(), Qt::TabFocus);
      names << row->objectName();
    }
  }
  ASSERT_EQ(names.size(), 6);
  // Any name used twice would shrink the list below six.
  names.removeDuplicates();
  EXPECT_EQ(names.size(), 6);
}

// Hand-history and stored texts reach the screen as written; the advice is escaped markup.
TEST_F(VillainGtoCardTest, StoredTextsShowAsWrittenAndAdviceIsEscaped) {
  // Each stored field gets text that looks like markup. QLabel's default AutoText format would
  // interpret such text, so these labels have to be set to PlainText explicitly.
  PreflopRead read = preflop_read("<b>BB</b>", "BTN");
  read.verdict = "Folds <i>too</i> much";
  read.also = "a <u>b</u>";
  read.advice = {"Raise <b>more</b> & win", " when x < 5 > 3"};
  read.shown = {{"<s>AKs</s>", false}};
  PreflopRow row(read);
  for (const QString& written : {QString("<b>BB</b>"), QString("Folds <i>too</i> much"),
                                 QString("a <u>b</u>"), QString("<s>AKs</s>")}) {
    const auto labels = row.findChildren<QLabel*>();
    const auto it = std::find_if(labels.begin(), labels.end(),
                                 [&](const QLabel* l) { return l->text() == written; });
    ASSERT_NE(it, labels.end()) << written.toStdString();
    EXPECT_EQ((*it)->textFormat(), Qt::PlainText) << written.toStdString();
  }
  // The advice label is rich text, and texts() reads it through a QTextDocument. Tags that weren't
  // escaped would disappear there, so finding them in the result shows that both halves were
  // escaped.
  EXPECT_TRUE(
      texts(&row).contains(QString::fromUtf8("→\u00a0Raise <b>more</b> & win when x < 5 > 3")));

  // With an empty first half the arrow and its space are followed directly by the second half.
  read.advice = {"", "Nothing bold here <br>"};
  PreflopRow plain(read);
  EXPECT_TRUE(texts(&plain).contains(QString::fromUtf8("→\u00a0Nothing bold here <br>")));
}

// Under the application sheet, which paints every plain widget in the window colour, the panes
// and legends still let the card's colour through.
TEST_F(VillainGtoCardTest, PanesAndLegendsShowTheCardUnderTheApplicationSheet) {
  VillainGtoCard card(preflop_reads(1), summary_of(5, 3, 0.1, 0.1, 100), {postflop_read()}, 10);
  // The sheet is set on the card itself, so its rules reach the card's children as they would from
  // the application.
  card.setStyleSheet(kit::STYLE);
  // Gives the card the height its wrapped content needs at 900 px, so nothing is squeezed or
  // clipped in the picture.
  card.resize(900, card.heightForWidth(900));
  const QImage image = shot(card);
  const QColor card_bg = hex(kit::BG2);
  // Settles first that the card's own colour is where it should be, near the top edge and clear of
  // the header text. The later comparisons with `card_bg` mean little without it.
  ASSERT_TRUE(near(image.pixelColor(450, 4), card_bg)) << text_of(image.pixelColor(450, 4));
  const QLabel* pill = card.pre_pane()->findChildren<QLabel*>("vgPill").back();
  // A point 20 px to the right of the last pill, where only the pane itself lies over the card.
  // mapTo() is needed because the image is in the card's coordinates.
  const QPoint beside = pill->mapTo(&card, QPoint(pill->width() + 20, pill->height() / 2));
  EXPECT_TRUE(near(image.pixelColor(beside), card_bg)) << text_of(image.pixelColor(beside));
  // 3 px in from the pill's left side, in the padding before its text.
  const QPoint inside = pill->mapTo(&card, QPoint(3, pill->height() / 2));
  EXPECT_TRUE(near(image.pixelColor(inside), hex(detail::BG))) << text_of(image.pixelColor(inside));
  const QWidget* legend = card.pre_pane()->findChild<QWidget*>("vgLegend");
  const QWidget* item = legend->findChildren<QLabel*>().front();
  // The top right pixel of the first legend text, inside the label's rectangle but away from its
  // letters.
  const QPoint under_item = item->mapTo(&card, QPoint(item->width() - 1, 0));
  EXPECT_TRUE(near(image.pixelColor(under_item), card_bg)) << text_of(image.pixelColor(under_item));
}

// A row takes its look from the card around it, or from a sheet of its own when drawn alone:
// both ways it must come out the same, chips, bars, advice and gauge alike.
TEST_F(VillainGtoCardTest, RowsInACardLookLikeTheSameRowsDrawnAlone) {
  // The gaps of 0.2 here and 0.05 below fall on either side of the 0.10 limit, so a red and an
  // amber edge are both compared. The two postflop reads do the same with 20 and 9, one with a
  // fold ceiling and one without.
  PreflopRead pre = preflop_read("BTN", "SB", 0.2);
  pre.also = "Also: they call 30% where a solver calls 38%.";
  pre.shown = {{"AKs", false}, {"72o", true}, {"T9s", false}};
  std::vector<PostflopRead> post = {postflop_read(52.0), postflop_read(std::nullopt, 9.0)};
  VillainGtoCard card({pre, preflop_read("CO", "BTN", 0.05)}, std::nullopt, post, 10);
  card.resize(900, card.heightForWidth(900));
  // The row drawn alone takes the size of the one in the card, since any difference in width would
  // move wraps and bars. Both are drawn over black and must match pixel for pixel, without a
  // tolerance. An ASSERT needs a function returning void, which this lambda is, and on failure it
  // leaves only the lambda.
  const auto compare = [](Row* inside, Row& alone) {
    alone.resize(inside->size());
    const QImage want = shot(alone, Qt::black);
    const QImage got = shot(*inside, Qt::black);
    ASSERT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want) << inside->objectName().toStdString();
  };
  const auto pre_rows = card.pre_pane()->findChildren<PreflopRow*>();
  ASSERT_EQ(pre_rows.size(), 2);
  PreflopRow first(pre);
  compare(pre_rows[0], first);
  PreflopRow second(preflop_read("CO", "BTN", 0.05));
  compare(pre_rows[1], second);

  card.show_view(1);
  // The earlier size was worked out with the preflop pane in view, so it is taken again after the
  // switch, before the postflop rows are compared.
  card.resize(900, card.heightForWidth(900));
  const auto post_rows = card.post_pane()->findChildren<PostflopRow*>();
  ASSERT_EQ(post_rows.size(), 2);
  for (int i = 0; i < 2; ++i) {
    PostflopRow alone(post[static_cast<size_t>(i)]);
    compare(post_rows[i], alone);
  }
}

// ---- show all -------------------------------------------------------------------------------

struct MoreCase {
  // Number of preflop reads given to the card; all of them become rows, hidden or not.
  size_t reads;
  const char* label;  ///< the button's first text; null for no button
};

void PrintTo(const MoreCase& c, std::ostream* os) { *os << c.reads << " reads"; }

class ShowAll : public VillainGtoCardTest, public ::testing::WithParamInterface<MoreCase> {};

TEST_P(ShowAll, ShowsFourRowsAndTogglesTheRest) {
  const MoreCase& c = GetParam();
  VillainGtoCard card(preflop_reads(c.reads), std::nullopt, {}, 10);
  // Up to the limit each read is visible; above it the rest of the rows exist but are hidden.
  const size_t shown = std::min<size_t>(c.reads, VillainGtoCard::SHOW);
  ASSERT_EQ(visible_rows<PreflopRow>(card.pre_pane()).size(), shown);
  // Cases without a button end here, which also protects rows[4] below: a case with a label has at
  // least five reads.
  if (!c.label) {
    EXPECT_EQ(card.more_btn(), nullptr);
    return;
  }
  ASSERT_NE(card.more_btn(), nullptr);
  EXPECT_EQ(card.more_btn()->text(), c.label);
  const auto rows = card.pre_pane()->findChildren<PreflopRow*>();
  // The fourth row is the last one shown and the fifth the first one hidden. isVisibleTo() answers
  // as if the card were on screen, so it needn't be shown.
  EXPECT_TRUE(rows[3]->isVisibleTo(&card));
  EXPECT_FALSE(rows[4]->isVisibleTo(&card));

  // Clicks twice to cover the round trip: the first click reveals all the rows, the second must
  // bring back both the short list and the original text.
  QTest::mouseClick(card.more_btn(), Qt::LeftButton);
  EXPECT_EQ(visible_rows<PreflopRow>(card.pre_pane()).size(), c.reads);
  EXPECT_EQ(card.more_btn()->text(), "Show fewer");

  QTest::mouseClick(card.more_btn(), Qt::LeftButton);
  EXPECT_EQ(visible_rows<PreflopRow>(card.pre_pane()).size(), shown);
  EXPECT_EQ(card.more_btn()->text(), c.label);
}

// Four and five reads are the two sides of the limit: four still fit without a button, and the
// fifth brings it up with the full count in its text, not the number hidden.
INSTANTIATE_TEST_SUITE_P(Cases, ShowAll,
                         ::testing::Values(MoreCase{3, nullptr}, MoreCase{4, nullptr},
                                           MoreCase{5, "Show all 5 spots"},
                                           MoreCase{9, "Show all 9 spots"}));

// ---- shown hands ----------------------------------------------------------------------------

struct ShownCase {
  const char* name;
  size_t hands;
  // Indexes may lie past the tenth hand. Such a hand has no chip but still counts in the trailing
  // label.
  std::vector<size_t> folds;  ///< indexes of the hands the solver folds
  QString trailing;           ///< the trailing label, empty for none
};

void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }

class ShownHands : public VillainGtoCardTest, public ::testing::WithParamInterface<ShownCase> {};

TEST_P(ShownHands, ChipTheFirstTenAndCountOverAll) {
  const ShownCase& c = GetParam();
  PreflopRead read = preflop_read();
  // Hands are called H0, H1 and so on, so a chip's text shows whether the order was kept.
  for (size_t i = 0; i < c.hands; ++i) {
    const bool folds = std::find(c.folds.begin(), c.folds.end(), i) != c.folds.end();
    read.shown.push_back({"H" + std::to_string(i), folds});
  }
  PreflopRow row(read);
  const QWidget* flow = row.findChild<QWidget*>("vgShown");
  ASSERT_NE(flow, nullptr);
  EXPECT_NE(dynamic_cast<filters::FlowLayout*>(flow->layout()), nullptr);
  const auto labels = flow->findChildren<QLabel*>();
  ASSERT_FALSE(labels.isEmpty());
  // The number in brackets counts all the hands, while chips stop at ten: twelve hands give "(12)"
  // and ten chips.
  EXPECT_EQ(labels.front()->text(), QStringLiteral("Shown after continuing (%1):").arg(c.hands));
  const auto chips = flow->findChildren<QLabel*>("vgHand");
  ASSERT_EQ(chips.size(), static_cast<qsizetype>(std::min<size_t>(c.hands, 10)));
  for (qsizetype i = 0; i < chips.size(); ++i) {
    const bool folds =
        std::find(c.folds.begin(), c.folds.end(), static_cast<size_t>(i)) != c.folds.end();
    EXPECT_EQ(chips[i]->text(), QStringLiteral("H%1").arg(i));
    EXPECT_EQ(chips[i]->toolTip(), folds ? "A solver folds this" : "A solver plays this") << i;
    EXPECT_EQ(chips[i]->height(), 18);
  }
  // The trailing label comes after the chips. When the solver folds none of the hands there is no
  // such label, and the last one is a chip, recognised by its "H".
  const QString last = labels.back()->text();
  if (c.trailing.isEmpty()) {
    EXPECT_TRUE(last.startsWith("H")) << last.toStdString();
  } else {
    EXPECT_EQ(last, c.trailing);
  }
}

// Twelve hands with folds at 4, 10 and 11 mark only chip H4 but still count 3. Eleven hands with
// the one fold at 10 mark no chip at all and still count 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShownHands,
    ::testing::Values(
        ShownCase{"twelve_three_folds", 12, {4, 10, 11}, QString::fromUtf8("· 3 a solver folds")},
        ShownCase{"folds_only_past_ten", 11, {10}, QString::fromUtf8("· 1 a solver folds")},
        ShownCase{"none_folded", 3, {}, QString()}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(VillainGtoCardTest, SolverFoldChipsAreRedOnATint) {
  PreflopRead read = preflop_read();
  // The second value of each pair says whether the solver folds the hand, so the first chip must
  // be the red one.
  read.shown = {{"72o", true}, {"AKs", false}};
  PreflopRow row(read);
  row.resize(700, row.sizeHint().height());
  const QImage image = shot(row);
  const auto chips = row.findChildren<QLabel*>("vgHand");
  ASSERT_EQ(chips.size(), 2);
  const QColor row_bg = hex(detail::ROW);
  struct Expect {
    QColor background;
    QColor ink;
  };
  // The fold chip's red is laid on at 0.10, so its expected background depends on the row colour;
  // the other chip's background is used as it stands.
  const Expect expects[] = {{blend(hex(detail::RED), 0.10, row_bg), hex(detail::RED)},
                            {hex(detail::CHIP_BG), hex(detail::SOFT)}};
  for (int i = 0; i < 2; ++i) {
    const QRect r(chips[i]->mapTo(&row, QPoint(0, 0)), chips[i]->size());
    // Two pixels in from the chip's left side, past its border region and before its text.
    const QColor inside = image.pixelColor(r.left() + 2, r.center().y());
    EXPECT_TRUE(near(inside, expects[i].background)) << i << " " << text_of(inside);
    // The rectangle shrinks by 2 px on each side so that the chip's edges aren't taken for text.
    // ink_span() gives -1 when it finds nothing, which fails the comparison with 0.
    EXPECT_GT(
        ink_span(image, r.adjusted(2, 2, -2, -2), expects[i].ink, expects[i].background).first, 0)
        << i;
  }
}

// ---- rows: edges, chips, hover --------------------------------------------------------------

struct EdgeCase {
  const char* name;
  // Chooses which of the two row types the case builds; both are then checked through their shared
  // Row base.
  bool preflop;
  bool big;
  const char* edge;
};

void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

class RowEdge : public VillainGtoCardTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(RowEdge, BigGapsGetARedEdgeOthersAmberOnTheRowColour) {
  const EdgeCase& c = GetParam();
  std::unique_ptr<Row> row;
  if (c.preflop) {
    // The limit itself counts as big: a preflop gap of 0.10 is red and 0.099 amber, a postflop gap
    // of 15.0 is red and 14.9 amber.
    row = std::make_unique<PreflopRow>(preflop_read("BB", "BTN", c.big ? 0.10 : 0.099));
  } else {
    row = std::make_unique<PostflopRow>(postflop_read(std::nullopt, c.big ? 15.0 : 14.9));
  }
  row->resize(600, row->sizeHint().height());
  const QImage image = shot(*row);
  const int mid = image.height() / 2;
  // The edge is exactly 3 px wide: columns 0 to 2 carry its colour, and column 3 already has the
  // row's.
  for (int x : {0, 1, 2}) {
    EXPECT_TRUE(near(image.pixelColor(x, mid), hex(c.edge)))
        << x << " " << text_of(image.pixelColor(x, mid));
  }
  EXPECT_TRUE(near(image.pixelColor(3, mid), hex(detail::ROW)))
      << text_of(image.pixelColor(3, mid));
  EXPECT_TRUE(near(image.pixelColor(300, 4), hex(detail::ROW)));
  // Square on the left, rounded on the right.
  EXPECT_TRUE(near(image.pixelColor(0, 0), hex(c.edge)));
  // The base is clear, so alpha 0 in the top right pixel means the rounded corner left it
  // unpainted.
  EXPECT_EQ(image.pixelColor(599, 0).alpha(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, RowEdge,
                         ::testing::Values(EdgeCase{"preflop_big", true, true, detail::RED},
                                           EdgeCase{"preflop_small", true, false, detail::AMBER},
                                           EdgeCase{"postflop_big", false, true, detail::RED},
                                           EdgeCase{"postflop_small", false, false, detail::AMBER}),
                         [](const auto& test) { return std::string(test.param.name); });

struct ChipCase {
  const char* position;
  QColor background;  ///< over the row colour
};

void PrintTo(const ChipCase& c, std::ostream* os) { *os << c.position; }

class PositionChip : public VillainGtoCardTest, public ::testing::WithParamInterface<ChipCase> {};

TEST_P(PositionChip, TintsItsPositionColourOverTheRow) {
  const ChipCase& c = GetParam();
  // MP is the opponent because none of the cases uses it as the position, so the two seats can't
  // be mixed up.
  PreflopRow row(preflop_read(c.position, "MP"));
  row.resize(600, row.sizeHint().height());
  const QImage image = shot(row);
  // The row's own position comes first, so front() picks it; the text check below confirms that.
  const QLabel* chip = row.findChildren<QLabel*>("vgPos").front();
  ASSERT_EQ(chip->text(), c.position);
  EXPECT_EQ(chip->height(), 20);
  const QPoint at = chip->mapTo(&row, QPoint(2, chip->height() / 2));
  EXPECT_TRUE(near(image.pixelColor(at), c.background)) << text_of(image.pixelColor(at));
}

const QColor ROW_BG{0x1c, 0x21, 0x29};

// For BTN the red channel is 227 * 0.14 + 28 * 0.86 = 55.86, so 56 is expected. CO is the case
// without a tint: its background is a flat colour and doesn't depend on the row.
INSTANTIATE_TEST_SUITE_P(
    Cases, PositionChip,
    ::testing::Values(ChipCase{"BTN", blend(QColor(227, 179, 65), 0.14, ROW_BG)},
                      ChipCase{"SB", blend(QColor(56, 139, 253), 0.14, ROW_BG)},
                      ChipCase{"BB", blend(QColor(248, 81, 73), 0.14, ROW_BG)},
                      ChipCase{"CO", QColor(0x21, 0x26, 0x2d)}));

TEST_F(VillainGtoCardTest, TheRowUnderThePointerLightens) {
  VillainGtoCard card(preflop_reads(1), std::nullopt, {}, 10);
  card.resize(700, card.sizeHint().height());
  // underMouse() follows the enter events of a real window, so the card must be exposed before the
  // pointer moves.
  card.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
  Row* row = card.findChildren<Row*>().front();
  QTest::mouseMove(row, QPoint(300, 5));
  // The move is delivered through the event loop, so the test waits for the row to notice it;
  // rendering straight away could still show the normal colour.
  ASSERT_TRUE(QTest::qWaitFor([&] { return row->underMouse(); }));
  EXPECT_TRUE(near(shot(*row).pixelColor(300, 4), hex(detail::ROW_HOVER)));
}

// ---- activation -----------------------------------------------------------------------------

struct KeyCase {
  Qt::Key key;
  // How often each row should emit for this key, 1 or 0.
  int emitted;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << QTest::toString(c.key); }

class RowKeys : public VillainGtoCardTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(RowKeys, ReturnEnterAndSpaceActivateTheFocusedRow) {
  const KeyCase& c = GetParam();
  std::vector<PreflopRead> pre = preflop_reads(2);
  pre[1].position = "SB";
  VillainGtoCard card(pre, std::nullopt, {postflop_read()}, 10);
  card.resize(700, 600);
  card.show();
  // QApplication::focusWidget() returns null while no window is active, so the Tab steps below
  // depend on this activation.
  QApplication::setActiveWindow(&card);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&card));

  std::vector<std::string> pre_seen;
  std::vector<std::string> post_seen;
  QObject::connect(&card, &VillainGtoCard::preflop_clicked,
                   [&](const PreflopRead& read) { pre_seen.push_back(read.position); });
  QObject::connect(&card, &VillainGtoCard::postflop_clicked,
                   [&](const PostflopRead& read) { post_seen.push_back(read.stat_id); });

  // Tab from the switch reaches the rows; the second row's "#" button stands between them.
  card.views()->button(1)->setFocus();
  const auto rows = card.pre_pane()->findChildren<PreflopRow*>();
  // The first Tab leads to the first row, the second to that row's "#" button and the third to the
  // second row.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), rows[0]);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), rows[1]);
  QTest::keyClick(rows[1], c.key);
  // Builds a list of `emitted` copies, so {"SB"} or an empty one. This also shows that the Tab
  // presses activated nothing and that the signal carried the second row's read, not the first's.
  EXPECT_EQ(pre_seen, std::vector<std::string>(c.emitted, "SB"));

  // The postflop row can only take the focus once its pane is in view.
  card.show_view(1);
  PostflopRow* post = card.post_pane()->findChild<PostflopRow*>();
  post->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), post);
  QTest::keyClick(post, c.key);
  EXPECT_EQ(post_seen, std::vector<std::string>(c.emitted, "flop_fold_cbet"));
}

// Return and the keypad's Enter are separate key codes in Qt, so both are listed. A letter and
// Escape stand for keys that must do nothing.
INSTANTIATE_TEST_SUITE_P(Cases, RowKeys,
                         ::testing::Values(KeyCase{Qt::Key_Space, 1}, KeyCase{Qt::Key_Return, 1},
                                           KeyCase{Qt::Key_Enter, 1}, KeyCase{Qt::Key_A, 0},
                                           KeyCase{Qt::Key_Escape, 0}));

struct MouseCase {
  const char* name;
  // What to do to the row. The counts below cover the complete effect, so a click that reaches
  // both the row and its button fails.
  std::function<void(PreflopRow&)> act;
  int row_clicks;
  int grid_clicks;
};

void PrintTo(const MouseCase& c, std::ostream* os) { *os << c.name; }

class RowMouse : public VillainGtoCardTest, public ::testing::WithParamInterface<MouseCase> {};

TEST_P(RowMouse, ALeftReleaseInsideClicksTheRowAndTheGridButtonOnlyItself) {
  const MouseCase& c = GetParam();
  std::vector<PreflopRead> pre = preflop_reads(1);
  VillainGtoCard card(pre, std::nullopt, {}, 10);
  // Uses the natural height, so the row has room and the points used in the cases fall inside it.
  card.resize(700, card.sizeHint().height());
  card.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
  int row_clicks = 0;
  int grid_clicks = 0;
  // The signal must carry the read behind the row; the verdict serves to recognise it.
  QObject::connect(&card, &VillainGtoCard::preflop_clicked, [&](const PreflopRead& read) {
    EXPECT_EQ(read.verdict, pre[0].verdict);
    ++row_clicks;
  });
  QObject::connect(&card, &VillainGtoCard::grid_clicked, [&](const PreflopRead& read) {
    EXPECT_EQ(read.verdict, pre[0].verdict);
    ++grid_clicks;
  });
  c.act(*card.findChild<PreflopRow*>());
  EXPECT_EQ(row_clicks, c.row_clicks);
  EXPECT_EQ(grid_clicks, c.grid_clicks);
}

// (200, 5) lies in the strip near the row's top, away from the "#" button. A click on that button
// must give no row click: Qt passes a mouse event a child ignores on to its parent, so the button
// has to keep it.
INSTANTIATE_TEST_SUITE_P(
    Cases, RowMouse,
    ::testing::Values(
        MouseCase{"left",
                  [](PreflopRow& r) { QTest::mouseClick(&r, Qt::LeftButton, {}, QPoint(200, 5)); },
                  1, 0},
        MouseCase{"right",
                  [](PreflopRow& r) { QTest::mouseClick(&r, Qt::RightButton, {}, QPoint(200, 5)); },
                  0, 0},
        MouseCase{"released_outside",
                  [](PreflopRow& r) {
                    // Pressed inside but released 5 px below the row: as with an ordinary button,
                    // this must not count as a click.
                    QTest::mousePress(&r, Qt::LeftButton, {}, QPoint(200, 5));
                    QTest::mouseRelease(&r, Qt::LeftButton, {}, QPoint(200, r.height() + 5));
                  },
                  0, 0},
        MouseCase{"grid_button",
                  [](PreflopRow& r) { QTest::mouseClick(r.grid_button(), Qt::LeftButton); }, 0, 1}),
    [](const auto& test) { return std::string(test.param.name); });

// ---- painted bars ---------------------------------------------------------------------------

struct SegmentLabelCase {
  double share;
  std::optional<QString> label;
};

void PrintTo(const SegmentLabelCase& c, std::ostream* os) { *os << c.share; }

class SegmentLabel : public VillainGtoCardTest,
                     public ::testing::WithParamInterface<SegmentLabelCase> {};

// No value means the segment stays without text, which is not the same as an empty string.
TEST_P(SegmentLabel, LabelsFromSevenPercentInWholePercentsHalvesToEven) {
  EXPECT_EQ(detail::segment_label(GetParam().share), GetParam().label);
}

// The limit is inclusive: 0.069 has no label, 0.07 has one. 12.5 goes down to 12 and 13.5 up to
// 14, both to the even neighbour, where rounding halves up would give 13 and 14.
INSTANTIATE_TEST_SUITE_P(
    Cases, SegmentLabel,
    ::testing::Values(SegmentLabelCase{0.0, std::nullopt}, SegmentLabelCase{0.069, std::nullopt},
                      SegmentLabelCase{0.07, "7%"}, SegmentLabelCase{0.125, "12%"},
                      SegmentLabelCase{0.135, "14%"}, SegmentLabelCase{1.0, "100%"}));

TEST_F(VillainGtoCardTest, BarsFillSegmentsInOrderOutlineTheKeyAndFadeTheSolver) {
  // Tracks 300 px wide from x = 62.
  PreflopBars bars({0.5, 0.069, 0.431}, {0.6, 0.3, 0.1}, "fold");
  // 62 px for the label column plus 300 px of track. The height of 36 holds two bars of 16 px with
  // a gap of 4, so y = 8 is the middle of Them and y = 28 the middle of Solver.
  bars.resize(362, bars.height());
  ASSERT_EQ(bars.height(), 36);
  const QImage image = shot(bars);
  const QColor bg = hex(detail::BG);
  const QColor white(255, 255, 255);

  // Them: fold 62..212, call 212..232.7, raise to 362.
  EXPECT_TRUE(near(image.pixelColor(62, 8), white)) << text_of(image.pixelColor(62, 8));
  EXPECT_TRUE(near(image.pixelColor(63, 8), white));
  EXPECT_TRUE(near(image.pixelColor(64, 8), detail::FOLD)) << text_of(image.pixelColor(64, 8));
  EXPECT_TRUE(near(image.pixelColor(200, 8), detail::FOLD));
  EXPECT_TRUE(near(image.pixelColor(211, 8), white));
  // A share under 0.07 carries no label; the raise share does (dark text on it).
  EXPECT_EQ(pixels_unlike(image, QRect(213, 1, 19, 14), detail::CALL), 0);
  EXPECT_GT(ink_span(image, QRect(236, 2, 30, 12), QColor(0x1a, 0x12, 0x00), detail::RAISE).first,
            0);
  EXPECT_TRUE(near(image.pixelColor(340, 8), detail::RAISE));

  // Solver at 0.55 over the track: fold 62..242, outlined too.
  EXPECT_TRUE(near(image.pixelColor(62, 28), white)) << text_of(image.pixelColor(62, 28));
  EXPECT_TRUE(near(image.pixelColor(230, 28), blend(detail::FOLD, 0.55, bg)))
      << text_of(image.pixelColor(230, 28));
  EXPECT_TRUE(near(image.pixelColor(300, 28), blend(detail::CALL, 0.55, bg)));
  EXPECT_TRUE(near(image.pixelColor(334, 28), blend(detail::RAISE, 0.55, bg)));
  // The row gap and the label column stay unpainted.
  EXPECT_EQ(image.pixelColor(200, 18).alpha(), 0);
  EXPECT_EQ(image.pixelColor(57, 8).alpha(), 0);
  // "Them" in TEXT and "Solver" in DIM, right-aligned to the 52 px column.
  const QImage on_black = shot(bars, BLACK);
  const auto them = ink_span(on_black, QRect(0, 0, 62, 16), hex(detail::TEXT), BLACK);
  const auto solver = ink_span(on_black, QRect(0, 20, 62, 16), hex(detail::DIM), BLACK);
  EXPECT_GE(them.first, 0);
  EXPECT_GE(solver.first, 0);
  // The text ends at column 52, and up to 3 px less is accepted because a letter's ink may stop
  // short of its advance width.
  EXPECT_LE(them.second, 52);
  EXPECT_GE(them.second, 49);
  EXPECT_GE(solver.second, 49);
}

TEST_F(VillainGtoCardTest, ABarWithoutAShareDrawsNothingForIt) {
  // The key is "call", which the solver never does here, so the outline has to be left out of a
  // bar where its segment has no width.
  PreflopBars bars({0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}, "call");
  bars.resize(362, bars.height());
  const QImage image = shot(bars);
  // Call fills the whole Them track, raise the whole Solver track.
  EXPECT_TRUE(near(image.pixelColor(70, 8), detail::CALL));
  EXPECT_TRUE(near(image.pixelColor(300, 8), detail::CALL));
  // The outline starts at the very first column, so the fold share of 0 took no space in front of
  // it.
  EXPECT_TRUE(near(image.pixelColor(62, 8), QColor(255, 255, 255)));
  EXPECT_TRUE(near(image.pixelColor(300, 28), blend(detail::RAISE, 0.55, hex(detail::BG))));
}

TEST_F(VillainGtoCardTest, PaintedTextIsInTheUiFamilyWithFractionsAsPoints) {
  const QFont whole = detail::paint_font(11, 600);
  // QFontInfo reports the font really in use, so a substitute for a font that failed to load would
  // show up here. family() further down only repeats what was asked for.
  EXPECT_EQ(QFontInfo(whole).family(), "IBM Plex Sans");
  EXPECT_EQ(whole.pixelSize(), 11);
  const QFont half = detail::paint_font(10.5, 700);
  EXPECT_EQ(half.family(), kit::UI_FAMILY);
  // QFont takes pixel sizes as whole numbers only, so 10.5 px is given in points: 10.5 * 72 / 96 =
  // 7.875.
  EXPECT_DOUBLE_EQ(half.pointSizeF(), 7.875);
  EXPECT_EQ(half.weight(), QFont::Bold);
}

// ---- gauge ----------------------------------------------------------------------------------

struct BarCase {
  double them;
  int width;  ///< of the purple bar in a 400 px gauge; 0 for its text's width plus 12
  const char* value;
};

void PrintTo(const BarCase& c, std::ostream* os) { *os << c.them; }

class GaugeBar : public VillainGtoCardTest, public ::testing::WithParamInterface<BarCase> {};

TEST_P(GaugeBar, IsAtLeastThirtyPixelsAndCarriesItsWholeValueAtTheEnd) {
  const BarCase& c = GetParam();
  // The value is painted in this same font, so its advance gives the width the bar needs: the text
  // plus 6 px on either side.
  const double advance = QFontMetricsF(detail::paint_font(10.5, 700)).horizontalAdvance(c.value);
  const double expected = c.width > 0 ? c.width : advance + 12;
  // In a 400 px gauge 42.5% is 170 px. 2% would be 8 px and is raised to 30, while 0.4% has a
  // longer text, so there the text plus 12 decides.
  EXPECT_DOUBLE_EQ(detail::gauge_bar_width(400, c.them, advance), expected);
  EXPECT_GE(expected, 30);
  const int end = static_cast<int>(std::lround(expected));
  // The pool mark at 80% stands at x = 320, away from the ends of all the bars tested, so it can't
  // disturb the pixels read below.
  Gauge gauge(c.them, 80.0, std::nullopt);
  gauge.resize(400, gauge.height());
  ASSERT_EQ(gauge.height(), 33);
  const QImage image = shot(gauge);
  const QColor purple = hex(detail::PURPLE);
  EXPECT_TRUE(near(image.pixelColor(end - 3, 2), purple)) << text_of(image.pixelColor(end - 3, 2));
  EXPECT_TRUE(near(image.pixelColor(end - 3, 8), purple));
  // A full bar ends at the gauge's own edge and has no track to the right of it to look at.
  if (end < 390) {
    EXPECT_TRUE(near(image.pixelColor(end + 2, 8), hex(detail::BG)));
  }
  // The value ends 6 px before the bar's end and starts inside it.
  const auto [left, right] = ink_span(image, QRect(0, 0, end, 16), QColor(255, 255, 255), purple);
  // Rules out the -1 of a failed search before the positions are compared; the 2 px of slack below
  // covers the space at the sides of the glyphs.
  ASSERT_GE(left, 0);
  EXPECT_NEAR(right, expected - 6, 2.0);
  EXPECT_NEAR(left, expected - 6 - advance, 2.0);
  EXPECT_GE(left, 4);
}

INSTANTIATE_TEST_SUITE_P(Cases, GaugeBar,
                         ::testing::Values(BarCase{0.0, 30, "0%"}, BarCase{0.4, 0, "0.4%"},
                                           BarCase{2.0, 30, "2%"}, BarCase{10.0, 40, "10%"},
                                           BarCase{42.5, 170, "42%"}, BarCase{100.0, 400, "100%"}));

TEST_F(VillainGtoCardTest, GaugeTicksThePoolBelowAndTheFoldCeilingAbove) {
  Gauge plain(60.0, 50.0, std::nullopt);
  // Bar 40 px, pool tick at 200 and ceiling tick at 100: both ticks stand clear of the purple bar.
  Gauge with_mdf(10.0, 50.0, 25.0);
  EXPECT_EQ(plain.height(), 33);
  // The fold ceiling adds a strip of 17 px on top for its label, 33 + 17 = 50, and moves the bar
  // down to y = 17.
  EXPECT_EQ(with_mdf.height(), 50);
  with_mdf.resize(400, with_mdf.height());
  const QImage image = shot(with_mdf, BLACK);
  const QColor soft = hex(detail::SOFT);
  const QColor gold = hex(detail::GOLD);
  const int top = 17;
  // Ticks 2 px wide centred on their values, reaching 3 px past the bar on both sides.
  for (int y : {top - 2, top + 8, top + 17}) {
    EXPECT_TRUE(near(image.pixelColor(199, y), soft)) << y;
    EXPECT_TRUE(near(image.pixelColor(200, y), soft)) << y;
    EXPECT_TRUE(near(image.pixelColor(99, y), gold)) << y;
    EXPECT_TRUE(near(image.pixelColor(100, y), gold)) << y;
  }
  EXPECT_TRUE(near(image.pixelColor(202, top + 8), hex(detail::BG)));
  // "Pool 50%" below the bar, "Max fold 25%" above it, each centred on its tick.
  const QFontMetricsF metrics(detail::paint_font(10));
  // Each strip is 13 px high and keeps clear of the ticks, which would otherwise count as ink of
  // the same colour: the upper one ends before y = 14, the lower one starts at 37.
  const auto pool = ink_span(image, QRect(0, top + 20, 400, 13), soft, BLACK);
  const auto fold = ink_span(image, QRect(0, 0, 400, 13), gold, BLACK);
  EXPECT_NEAR(pool.first, 200 - metrics.horizontalAdvance("Pool 50%") / 2, 2.0);
  EXPECT_NEAR(fold.first, 100 - metrics.horizontalAdvance("Max fold 25%") / 2, 2.0);
  EXPECT_GT(pool.second, 200);
  EXPECT_GT(fold.second, 100);
}

struct MarkCase {
  const char* name;
  double value;
  double left;  ///< of a 60 px label in a 400 px gauge
};

void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.name; }

class MarkLabel : public VillainGtoCardTest, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(MarkLabel, StaysWhollyInsideTheGauge) {
  const MarkCase& c = GetParam();
  // Centring puts the left side at x - 30, kept between 0 and 340. For 50 that is 200 - 30 = 170;
  // for 2 it is 8 - 30 = -22, so 0; for 98 it is 392 - 30 = 362, so 340.
  EXPECT_DOUBLE_EQ(detail::mark_label_left(400, 400 * c.value / 100, 60), c.left);

  // Painted: a mark at either end keeps all of its label's ink inside.
  Gauge gauge(50.0, c.value, c.value);
  gauge.resize(400, gauge.height());
  const QImage image = shot(gauge, BLACK);
  const QString text = QStringLiteral("Pool %1%").arg(static_cast<int>(c.value));
  const double width = QFontMetricsF(detail::paint_font(10)).horizontalAdvance(text);
  // The real label isn't 60 px wide, so the expected position is worked out again from its
  // measured width.
  const double expected_left = detail::mark_label_left(400, 400 * c.value / 100, width);
  const auto pool = ink_span(image, QRect(0, 17 + 20, 400, 13), hex(detail::SOFT), BLACK);
  ASSERT_GE(pool.first, 0);
  EXPECT_NEAR(pool.first, expected_left, 2.0);
  // 399 is the last column of the gauge. Ink cut off by the edge would also stay within it, which
  // is why the start of the label is compared as well.
  EXPECT_LE(pool.second, 399);
  EXPECT_GE(pool.first, 0);
  const auto fold = ink_span(image, QRect(0, 0, 400, 13), hex(detail::GOLD), BLACK);
  EXPECT_GE(fold.first, 0);
  EXPECT_LE(fold.second, 399);
}

INSTANTIATE_TEST_SUITE_P(Cases, MarkLabel,
                         ::testing::Values(MarkCase{"zero", 0, 0}, MarkCase{"near_left", 2, 0},
                                           MarkCase{"middle", 50, 170},
                                           MarkCase{"near_right", 98, 340},
                                           MarkCase{"full", 100, 340}),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- legends --------------------------------------------------------------------------------

TEST_F(VillainGtoCardTest, LegendsWrapInAFlowAndDrawTheirMarks) {
  VillainGtoCard card({}, std::nullopt, {}, 0);
  card.show_view(1);
  QWidget* legend = card.post_pane()->findChild<QWidget*>("vgLegend");
  ASSERT_NE(legend, nullptr);
  auto* flow = dynamic_cast<filters::FlowLayout*>(legend->layout());
  ASSERT_NE(flow, nullptr);
  ASSERT_EQ(flow->count(), 3);
  EXPECT_EQ(flow->spacing(), 14);
  std::vector<QSize> marks;
  // QLabel derives from QFrame, so the search also returns the texts; skipping them leaves only
  // the drawn marks.
  for (const QFrame* mark : legend->findChildren<QFrame*>()) {
    if (!qobject_cast<const QLabel*>(mark)) marks.push_back(mark->size());
  }
  // One square for the bar and two upright ticks, in the order of the legend's texts.
  EXPECT_EQ(marks, (std::vector<QSize>{{10, 10}, {2, 11}, {2, 11}}));

  // Narrow, the long items go onto lines of their own.
  card.resize(360, card.heightForWidth(360));
  // Showing the card makes the layout run, so that the items have their final geometry when it is
  // read below.
  card.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
  // Only the third item has to sit lower than the first; where the second one goes is left open.
  const int first = flow->itemAt(0)->geometry().y();
  EXPECT_GT(flow->itemAt(2)->geometry().y(), first);
  EXPECT_LE(flow->itemAt(2)->geometry().right(), legend->width());
}

}  // namespace
}  // namespace quillrake::ui::villains
