// Line boxes, wrapping, sizes and clickable runs of CssText.
#include "ui/pages/improve/card_kit/css_text.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <cmath>
#include <memory>
#include <ostream>

#include "card_kit_fixture.h"
#include "ui/pages/improve/card_kit/fonts.h"

namespace quillrake::ui::card_kit {
namespace {

using test::CardKitTest;

class CssTextTest : public CardKitTest {};

card_kit::Run plain(const QString& s, const QFont& f = sans(13)) {
  return card_kit::Run{s, f, "#e6edf3", {}};
}

TEST_F(CssTextTest, NoRunsTakeOneLineBoxInTheDefaultFont) {
  for (std::vector<card_kit::Run> runs :
       {std::vector<card_kit::Run>{}, std::vector<card_kit::Run>{plain(""), plain("")}}) {
    CssText t(std::move(runs), 21.87);
    EXPECT_TRUE(t.runs().empty());
    EXPECT_EQ(t.text(), QString());
    EXPECT_EQ(t.heightForWidth(300), 22);
    EXPECT_EQ(t.natural_width(), 0.0);
    EXPECT_FALSE(t.hasMouseTracking());
    ASSERT_EQ(t.baselines(300).size(), 1u);
    EXPECT_DOUBLE_EQ(t.baselines(300)[0], line_baseline(sans(13), 0.0, 21.87));
  }
}

TEST_F(CssTextTest, HeightIsWholeLineBoxesRoundedUp) {
  // At width 0 (laid out as 1 px) every word stands on a line of its own.
  CssText two({plain("alpha beta")}, 21.87);
  EXPECT_EQ(two.line_count(0), 2);
  EXPECT_EQ(two.heightForWidth(0), 44);
  CssText three({plain("alpha beta gamma")}, 21.87);
  EXPECT_EQ(three.heightForWidth(0), 66);
  EXPECT_EQ(three.heightForWidth(2000), 22);
  const std::vector<double> b = three.baselines(0);
  ASSERT_EQ(b.size(), 3u);
  EXPECT_NEAR(b[1] - b[0], 21.87, 1.0 / S);
  EXPECT_NEAR(b[2] - b[0], 2 * 21.87, 1.0 / S);
}

TEST_F(CssTextTest, WrapsAtWordsAndKeepsLongWordsWhole) {
  const QFont f = sans(13);
  const double word = advance(f, QStringLiteral("alpha "));
  CssText t({plain("alpha alpha alpha")}, 20);
  // Two words fit in twice a word's width, the third goes below.
  EXPECT_EQ(t.line_count(static_cast<int>(std::ceil(2 * word))), 2);
  CssText long_word({plain("unbreakablewordhere")}, 20);
  EXPECT_EQ(long_word.line_count(30), 1);
}

TEST_F(CssTextTest, NoWrapKeepsOneLineAtAnyWidth) {
  CssText t({plain("a long line that would wrap anywhere narrow")}, 21.06, nullptr, true);
  EXPECT_EQ(t.line_count(10), 1);
  EXPECT_EQ(t.heightForWidth(10), 22);
}

TEST_F(CssTextTest, SizeHintsAndAccessibleName) {
  CssText t({plain("Before "), plain("38%", sans(17, 600))}, 22.1);
  const double natural =
      advance(sans(13), QStringLiteral("Before ")) + advance(sans(17, 600), QStringLiteral("38%"));
  EXPECT_DOUBLE_EQ(t.natural_width(), natural);
  EXPECT_EQ(t.sizeHint(), QSize(static_cast<int>(std::ceil(natural)), 23));
  EXPECT_EQ(t.minimumSizeHint(), QSize(40, 23));
  EXPECT_TRUE(t.hasHeightForWidth());
  EXPECT_EQ(t.accessibleName(), QStringLiteral("Before 38%"));
  EXPECT_EQ(t.focusPolicy(), Qt::NoFocus);
}

// Heights are asked many times at a few widths while a page is laid out; the counts kept for
// them, and the one-line answer for widths the text fits in, must match a layout at that width.
struct LineCountCase {
  const char* name;
  std::vector<card_kit::Run> runs;
  bool nowrap;
  int wide_lines;  // at a width far wider than the text
};

void PrintTo(const LineCountCase& c, std::ostream* os) { *os << c.name; }

class CssTextLineCounts : public CardKitTest,
                          public ::testing::WithParamInterface<LineCountCase> {};

TEST_P(CssTextLineCounts, KeptCountsMatchALayoutAtEveryWidth) {
  CssText t(GetParam().runs, 21.87, nullptr, GetParam().nowrap);
  const int natural = static_cast<int>(std::ceil(t.natural_width()));
  std::vector<int> widths;
  for (int w = natural + 12; w >= 0; --w) widths.push_back(w);     // every width up to one line
  for (int w = 0; w <= natural + 12; w += 3) widths.push_back(w);  // and back, from the memo
  widths.push_back(100000);
  int most = 0;
  for (const int w : widths) {
    const int kept = t.line_count(w);
    // baselines() reads a whole layout at `w`.
    ASSERT_EQ(kept, static_cast<int>(t.baselines(w).size())) << "width " << w;
    EXPECT_EQ(t.heightForWidth(w), static_cast<int>(std::ceil(std::max(1, kept) * 21.87)));
    most = std::max(most, kept);
  }
  EXPECT_EQ(t.line_count(100000), GetParam().wide_lines);
  // Narrow widths wrapped (so the widths below one line were tested), unless it never wraps.
  EXPECT_EQ(most > 2, !GetParam().nowrap);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CssTextLineCounts,
    ::testing::Values(
        LineCountCase{
            "one_run", {plain("Calling too much on the river against small bets")}, false, 1},
        LineCountCase{"mixed_fonts",
                      {plain("1 · ", sans(16, 600)), plain("Folding more than the pool "),
                       plain("38%", sans(17, 600)), plain(" of the time", sans(12))},
                      false,
                      1},
        LineCountCase{"letter_spaced",
                      {plain("FOCUS · ALL YOUR CASH HANDS · UPDATING", mono(11, 500, 0.08))},
                      false,
                      1},
        // A forced break: two lines however wide, though the advances fit in one.
        LineCountCase{"line_break",
                      {plain(QStringLiteral("Marked deliberate") + QChar(QChar::LineSeparator) +
                             QStringLiteral("Still tracked, not suggested"))},
                      false,
                      2},
        LineCountCase{"nowrap", {plain("a long line that would wrap anywhere narrow")}, true, 1}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

// The lowest row holding ink between columns x0 and x1.
int lowest_ink(const QImage& image, int x0, int x1) {
  for (int y = image.height() - 1; y >= 0; --y) {
    for (int x = x0; x < x1; ++x) {
      if (qAlpha(image.pixel(x, y)) > 128) return y;
    }
  }
  return -1;
}

// Texts share their layouts and measures with every other text of the same runs; a text that
// differs in any run's font or colour must get its own.
TEST_F(CssTextTest, ATextDrawsItsOwnRunsWhateverItsTwinsDrew) {
  const QString words = QStringLiteral("Folding too often against a small river bet");
  const auto drawn = [](const CssText& t) {
    QImage image(320, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    t.draw_at(p, 0.0, 0.0, 320);
    return image;
  };
  CssText red({card_kit::Run{words, sans(13), "#ff0000", {}}}, 21.87);
  CssText blue({card_kit::Run{words, sans(13), "#0000ff", {}}}, 21.87);
  CssText big({card_kit::Run{words, sans(17, 600), "#ff0000", {}}}, 21.87);
  CssText twin({card_kit::Run{words, sans(13), "#ff0000", {}}}, 21.87);
  const QImage red_image = drawn(red);
  const QImage blue_image = drawn(blue);
  EXPECT_TRUE(drawn(twin) == red_image);
  const auto inked = [](const QImage& image, bool want_red) {
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c.alpha() > 200 && (want_red ? c.red() > 200 : c.blue() > 200)) return true;
      }
    return false;
  };
  EXPECT_TRUE(inked(red_image, true));
  EXPECT_TRUE(inked(blue_image, false));
  EXPECT_FALSE(inked(blue_image, true));
  // The larger font wraps where the smaller fits, and is measured in its own font.
  EXPECT_EQ(red.line_count(320), 1);
  EXPECT_EQ(big.line_count(320), 2);
  EXPECT_EQ(big.line_count(320), static_cast<int>(big.baselines(320).size()));
  for (const QFont& font : {sans(13), sans(17, 600), mono(11, 500, 0.08), mono(11, 500)}) {
    const double measured = QFontMetricsF(supersampled(font)).horizontalAdvance(words) / S;
    EXPECT_DOUBLE_EQ(advance(font, words), measured);
    EXPECT_DOUBLE_EQ(advance(font, words), measured);  // the kept answer
  }
}

TEST_F(CssTextTest, SmallerRunSitsOnTheBaseRunsBaseline) {
  const QFont big = sans(17);
  CssText t({plain("H", big), plain("  H", sans(12))}, 26);
  EXPECT_EQ(t.heightForWidth(200), 26);  // the smaller run leaves the line box alone
  ASSERT_EQ(t.baselines(200).size(), 1u);
  EXPECT_DOUBLE_EQ(t.baselines(200)[0], line_baseline(big, 0.0, 26));
  t.resize(200, 26);
  const QImage image = test::shot(t);
  const int split = static_cast<int>(advance(big, QStringLiteral("H")) + 1);
  const int big_bottom = lowest_ink(image, 0, split);
  const int small_bottom = lowest_ink(image, split, 200);
  ASSERT_GT(big_bottom, 0);
  EXPECT_NEAR(small_bottom, big_bottom, 1);
  EXPECT_NEAR(big_bottom + 1, t.baselines(200)[0], 1.0);
}

// ---- links -----------------------------------------------------------------------------------

struct LinkCase {
  const char* name;
  Qt::MouseButton button;
  // Where, from the link text's advance (x) and the line's glyph box (y).
  enum class Where { middle, half_leading, past_end, last_char_right, last_char_left } where;
  bool calls;
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class CssTextLinks : public CardKitTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(CssTextLinks, ReleaseOverTheGlyphsOfALinkCallsIt) {
  const LinkCase& c = GetParam();
  int calls = 0;
  const QFont f = sans(13);
  // A line box of 30 px around 17 px of glyphs: 6 px of half-leading above them.
  CssText t(
      {plain("Go to "), card_kit::Run{"Work", f, "#9aa4ae", [&calls] { ++calls; }}, plain(" now")},
      30);
  t.resize(400, 30);
  const auto [ascent, descent] = ascent_descent(f);
  ASSERT_EQ(half_leading(30, ascent + descent), 6);
  const double start = advance(f, QStringLiteral("Go to "));
  const double end = advance(f, QStringLiteral("Go to Work"));
  const double last = advance(f, QStringLiteral("k"));
  const double glyph_mid = 6 + (ascent + descent) / 2.0;
  QPointF at;
  switch (c.where) {
    case LinkCase::Where::middle:
      at = {(start + end) / 2, glyph_mid};
      break;
    case LinkCase::Where::half_leading:
      at = {(start + end) / 2, 2.0};
      break;
    case LinkCase::Where::past_end:
      at = {t.natural_width() + 20, glyph_mid};
      break;
    case LinkCase::Where::last_char_right:
      at = {end - last * 0.2, glyph_mid};
      break;
    case LinkCase::Where::last_char_left:
      at = {end - last * 0.8, glyph_mid};
      break;
  }
  QTest::mouseRelease(&t, c.button, Qt::NoModifier, at.toPoint());
  EXPECT_EQ(calls, c.calls ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CssTextLinks,
    ::testing::Values(
        LinkCase{"left_over_link", Qt::LeftButton, LinkCase::Where::middle, true},
        LinkCase{"right_button", Qt::RightButton, LinkCase::Where::middle, false},
        LinkCase{"half_leading_above", Qt::LeftButton, LinkCase::Where::half_leading, false},
        LinkCase{"past_line_end", Qt::LeftButton, LinkCase::Where::past_end, false},
        LinkCase{"last_char_right_half", Qt::LeftButton, LinkCase::Where::last_char_right, false},
        LinkCase{"last_char_left_half", Qt::LeftButton, LinkCase::Where::last_char_left, true}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(CssTextTest, PointsWithAHandOnlyOverLinks) {
  CssText none({plain("No links here")}, 21.87);
  EXPECT_FALSE(none.hasMouseTracking());
  CssText t({plain("See "), card_kit::Run{"this", sans(13), "#9aa4ae", [] {}}}, 21.87);
  EXPECT_TRUE(t.hasMouseTracking());
  t.resize(300, 22);
  const double x = advance(sans(13), QStringLiteral("See th"));
  QMouseEvent over(QEvent::MouseMove, QPointF(x, 11), QPointF(x, 11), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(&t, &over);
  EXPECT_EQ(t.cursor().shape(), Qt::PointingHandCursor);
  QMouseEvent off(QEvent::MouseMove, QPointF(3, 11), QPointF(3, 11), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
  QApplication::sendEvent(&t, &off);
  EXPECT_EQ(t.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(CssTextTest, DrawAtPaintsTheRunColours) {
  CssText t({card_kit::Run{"\u2588\u2588\u2588", sans(20), "#ff0000", {}}}, 30);
  QImage image(120, 40, QImage::Format_ARGB32);
  image.fill(Qt::black);
  QPainter p(&image);
  t.draw_at(p, 10, 5, 100);
  p.end();
  // A full block in the middle of the first glyph.
  const double middle = 10 + advance(sans(20), QStringLiteral("\u2588")) / 2;
  EXPECT_TRUE(test::near(image.pixelColor(static_cast<int>(middle), 5 + 15), QColor("#ff0000"), 8));
  EXPECT_TRUE(test::near(image.pixelColor(5, 20), QColor(Qt::black)));
}

}  // namespace
}  // namespace quillrake::ui::card_kit
