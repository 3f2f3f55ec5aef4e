// Plex fonts at CSS sizes and the metrics every line box is built from.
#include "ui/pages/improve/card_kit/fonts.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QProcess>
#include <QRawFont>
#include <QTextLayout>
#include <set>

#include "card_kit_fixture.h"
#include "ui/pages/improve/card_kit/css_text.h"

namespace quillrake::ui::card_kit {
namespace {

using test::CardKitTest;

class Fonts : public CardKitTest {};

TEST_F(Fonts, WholeSizesArePixelsAndFractionalOnesPoints) {
  const QFont whole = sans(13);
  EXPECT_EQ(whole.pixelSize(), 13);
  EXPECT_LT(whole.pointSizeF(), 0.0);  // no point size of its own
  EXPECT_DOUBLE_EQ(px_of(whole), 13.0);

  const QFont half = sans(13.5);
  EXPECT_EQ(half.pixelSize(), -1);
  EXPECT_DOUBLE_EQ(half.pointSizeF(), 10.125);
  EXPECT_DOUBLE_EQ(px_of(half), 13.5);
  // 10.125 pt is 13.5 px at 96 dpi: the face resolves to 13 or 14 whole pixels.
  EXPECT_NEAR(QFontInfo(half).pixelSize(), 13.5, 0.5);
}

TEST_F(Fonts, CssWeightSpacingAndRendering) {
  const QFont spaced = mono(11, 600, 0.1);
  EXPECT_EQ(spaced.letterSpacingType(), QFont::AbsoluteSpacing);
  EXPECT_NEAR(spaced.letterSpacing(), 1.1, 1.0 / 64);  // Qt keeps spacing in 1/64 px
  EXPECT_EQ(spaced.weight(), 600);
  EXPECT_EQ(mono(11, 500).letterSpacing(), 0.0);
  EXPECT_EQ(mono(11).weight(), 500);

  const QFont f = sans(16, 700);
  EXPECT_EQ(f.weight(), 700);
  EXPECT_EQ(f.families(),
            (QStringList{QStringLiteral("IBM Plex Sans"), QStringLiteral("Segoe UI Symbol"),
                         QStringLiteral("Segoe UI")}));
  EXPECT_EQ(f.hintingPreference(), QFont::PreferNoHinting);
  EXPECT_TRUE(f.styleStrategy() & QFont::PreferAntialias);
}

TEST_F(Fonts, EachWeightInUsePicksAFaceOfItsOwn) {
  std::set<QString> sans_faces;
  for (int weight : {400, 600, 700}) {
    const QFontInfo info(sans(13, weight));
    EXPECT_EQ(info.family(), QStringLiteral("IBM Plex Sans")) << weight;
    sans_faces.insert(info.styleName());
  }
  EXPECT_EQ(sans_faces.size(), 3u);
  std::set<QString> mono_faces;
  for (int weight : {500, 600}) {
    const QFontInfo info(mono(11, weight));
    EXPECT_EQ(info.family(), QStringLiteral("IBM Plex Mono")) << weight;
    mono_faces.insert(info.styleName());
  }
  EXPECT_EQ(mono_faces.size(), 2u);
}

// Plex has no arrows or suits: the family list hands them to DejaVu Sans.
TEST_F(Fonts, SymbolsPlexLacksComeThroughTheFallbacks) {
  QTextLayout layout(QStringLiteral("\u25b4\u25be\u2660\u2665\u2666\u2663"),
                     supersampled(sans(13)));
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  const QList<QGlyphRun> runs = layout.glyphRuns();
  ASSERT_FALSE(runs.isEmpty());
  for (const QGlyphRun& run : runs) {
    EXPECT_EQ(run.rawFont().familyName(), QStringLiteral("DejaVu Sans"));
  }
}

TEST_F(Fonts, RegistersTheFilesOnce) {
  auto registered = [] {
    int n = 0;
    for (int id = 0; id < 200; ++id)
      n += QFontDatabase::applicationFontFamilies(id).isEmpty() ? 0 : 1;
    return n;
  };
  const int before = registered();
  ASSERT_GT(before, 0);
  for (int i = 0; i < 20; ++i) {
    (void)sans(13);
    EXPECT_TRUE(load_fonts());
  }
  EXPECT_EQ(registered(), before);
}

TEST_F(Fonts, RoundedMetricsAndHalfLeading) {
  EXPECT_EQ(ascent_descent(sans(13.5)), std::make_pair(14, 4));
  // 21.87 px of line around 18 px of glyphs: 1 px above them, as a browser rounds it.
  EXPECT_EQ(half_leading(21.87, 14 + 4), 1);
  EXPECT_EQ(half_leading(10.5, 14), -2);
  EXPECT_EQ(half_leading(22.0, 18), 2);
  EXPECT_DOUBLE_EQ(line_baseline(sans(13.5), 10.0, 21.87), 10.0 + 1 + 14);
}

TEST_F(Fonts, AdvanceKeepsFractionsAndSpacing) {
  const double plain = advance(mono(11, 500), QStringLiteral("ABCD"));
  const double spaced = advance(mono(11, 500, 0.1), QStringLiteral("ABCD"));
  EXPECT_NEAR(spaced - plain, 4 * 1.1, 4.0 / 64);
  // Mono advances are 0.6 em: 6.6 px each, not rounded to whole pixels.
  EXPECT_NEAR(plain, 4 * 6.6, 0.01);
}

// Registration is once per process, so the missing-files case runs in a child process whose
// registration is skipped.
TEST(FontsAbsent, EveryFontStillWorksAndLoadFontsSaysSo) {
  QProcess probe;
  probe.start(QStringLiteral(QUILLRAKE_FONTS_PROBE),
              {QStringLiteral("-platform"), QStringLiteral("offscreen")});
  ASSERT_TRUE(probe.waitForFinished(60000));
  ASSERT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
  const QString out = QString::fromUtf8(probe.readAllStandardOutput());
  EXPECT_TRUE(out.contains(QStringLiteral("loaded=0\n"))) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("pixel_size=13\n"))) << out.toStdString();
  EXPECT_FALSE(out.contains(QStringLiteral("advance=0.00\n"))) << out.toStdString();
  EXPECT_FALSE(out.contains(QStringLiteral("family=IBM Plex"))) << out.toStdString();
}

}  // namespace
}  // namespace quillrake::ui::card_kit
