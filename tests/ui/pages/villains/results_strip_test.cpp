/*
 * Checks the strip above a villain's graph at two levels: the small curve by itself, then the
 * whole strip with its summary, click signal and hover tint. The curve's sampling is tested
 * through the values it keeps, with inputs whose value equals their index. Its painting is tested
 * by grabbing the widget into an image and looking for rows near the pen colours. The strip tests
 * feed results or send input events, then read the labels' text, the style sheets or a signal spy.
 * Each test builds its own widget, so no state passes between them.
 */
#include "ui/pages/villains/results_strip.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <ostream>
#include <vector>

#include "ui/kit/theme.h"

namespace quillrake::ui::villains {
namespace {

// Value i sits at index i, so a kept value tells which input position it came from. A count of 0
// gives an empty vector.
std::vector<double> ramp(int n) {
  std::vector<double> v;
  for (int i = 0; i < n; ++i) v.push_back(i);
  return v;
}

struct SampleCase {
  // Number of values fed in.
  int count;
  // Number of values expected to remain after sampling, the last one included.
  size_t kept;
  // Checked when more than two values are kept; the cases with 0 or 1 value carry a 0 that is not
  // read.
  int step;  // between the first kept values
};

// GoogleTest finds this overload by argument lookup and prints it for a failing case instead of
// the struct's raw bytes.
void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.count << " values"; }

class SparklineSampling : public ::testing::TestWithParam<SampleCase> {};

TEST_P(SparklineSampling, KeepsEveryKthValueAndTheLast) {
  const SampleCase c = GetParam();
  Sparkline spark;
  spark.set_values(ramp(c.count));
  ASSERT_EQ(spark.values().size(), c.kept);
  // front() and back() on an empty vector are undefined, so the empty case ends here.
  if (c.kept == 0) return;
  EXPECT_EQ(spark.values().front(), 0.0);
  EXPECT_EQ(spark.values().back(), c.count - 1.0);
  // With two values or fewer, index 1 would be missing or be the appended last value, which says
  // nothing about the step.
  if (c.kept > 2) {
    EXPECT_EQ(spark.values()[1], static_cast<double>(c.step));
  }
}

// The division by 340 drops the remainder. 679 gives a step of 1 and keeps everything; 680 keeps
// 0, 2, ... 678, which is 340 values, plus 679; 1,000 keeps 500 even positions plus 999; 1,021
// keeps 0, 3, ... 1,020, which is 341 values with nothing to append.
INSTANTIATE_TEST_SUITE_P(Counts, SparklineSampling,
                         ::testing::Values(SampleCase{0, 0, 0}, SampleCase{1, 1, 0},
                                           SampleCase{679, 679, 1},
                                           // 680 ÷ 340 = 2: every second value, then the last
                                           SampleCase{680, 341, 2}, SampleCase{1000, 501, 2},
                                           // 1,021 ÷ 340 = 3, and the last value falls on a step
                                           SampleCase{1021, 341, 3}));

// The rows of `image` holding any pixel near `colour`.
std::vector<int> rows_with(const QImage& image, const QColor& colour) {
  std::vector<int> rows;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // Near means that the three channel differences add up to less than 40, which lets slightly
      // blended pixels through.
      if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
              std::abs(c.blue() - colour.blue()) <
          40) {
        rows.push_back(y);
        // One match settles the row, so each row appears at most once and the result ascends from
        // top to bottom.
        break;
      }
    }
  }
  return rows;
}

// The zero line lies on the bottom edge (y = h - 2) for a curve that never goes below zero and
// on the top edge (y = 2) for one that never goes above; only the green pen crosses the middle.
TEST(Sparkline, ZeroLineSitsAtTheEdgeTheCurveNeverCrosses) {
  const QColor zero(QLatin1String(Sparkline::ZERO_LINE));
  const QColor green{QLatin1String(kit::GREEN)};
  // The two curves mirror each other: 0 to 10 puts zero at the bottom, 0 to -10 puts it at the
  // top.
  for (const auto& [values, zero_row] :
       {std::pair{std::vector<double>{0, 5, 10}, Sparkline::HEIGHT - 2},
        std::pair{std::vector<double>{0, -5, -10}, 2}}) {
    Sparkline spark;
    spark.setAttribute(Qt::WA_TranslucentBackground);
    spark.set_values(values);
    const QImage image = spark.grab().toImage();
    const std::vector<int> rows = rows_with(image, zero);
    // Must be fatal, since front() and back() are read below.
    ASSERT_FALSE(rows.empty());
    // Antialiasing spreads the 1 px line over the row it straddles.
    EXPECT_LE(std::abs(rows.front() - zero_row), 1) << rows.front();
    // Checking the last matching row as well as the first rules out zero-coloured pixels elsewhere
    // in the image.
    EXPECT_LE(std::abs(rows.back() - zero_row), 1) << rows.back();
    EXPECT_FALSE(rows_with(image, green).empty());
  }
}

TEST(Sparkline, FewerThanTwoValuesPaintNothing) {
  Sparkline spark;
  spark.setAttribute(Qt::WA_TranslucentBackground);
  // A single value gives no segment to draw, and the zero line must be missing too.
  spark.set_values({7.0});
  const QImage image = spark.grab().toImage();
  EXPECT_TRUE(rows_with(image, QColor(QLatin1String(kit::GREEN))).empty());
  EXPECT_TRUE(rows_with(image, QColor(QLatin1String(Sparkline::ZERO_LINE))).empty());
}

TEST(ResultsStrip, SummaryGivesBothAmountsSignedAfterTheSymbolInTheirColours) {
  ResultsStrip strip;
  strip.set_results({1.0, -2.0}, 1234.5, -12.0, QStringLiteral("$"));
  const QString text = strip.summary()->text();
  EXPECT_TRUE(text.startsWith(QStringLiteral("Villain <span"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral(">$+1,234.50</span> &middot; vs Villain <span")))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral(">$-12.00</span>"))) << text.toStdString();
  // The curve takes the first argument unchanged; the two totals feed the text alone and need not
  // agree with it.
  EXPECT_EQ(strip.spark()->values(), (std::vector<double>{1.0, -2.0}));

  // Exactly 0 is green with a plus; -0.004 rounds to -0.00 and stays red.
  strip.set_results({}, 0.0, -0.004, QStringLiteral("$"));
  // The colour follows the sign of the unrounded amount, so the text -0.00 can appear in red
  // beside a green +0.00.
  const QString zero = strip.summary()->text();
  EXPECT_TRUE(zero.contains(
      QStringLiteral("color: %1; font-weight: 700;\">$+0.00").arg(QLatin1String(kit::GREEN))))
      << zero.toStdString();
  EXPECT_TRUE(zero.contains(
      QStringLiteral("color: %1; font-weight: 700;\">$-0.00").arg(QLatin1String(kit::RED))))
      << zero.toStdString();
  EXPECT_TRUE(strip.spark()->values().empty());
}

TEST(ResultsStrip, OnlyALeftReleaseInsideEmitsClicked) {
  ResultsStrip strip;
  // A fixed size makes the points used below meaningful: (100, 15) is inside the strip and (100,
  // 80) is below it.
  strip.resize(500, ResultsStrip::HEIGHT);
  strip.show();
  QSignalSpy clicked(&strip, &ResultsStrip::clicked);
  QTest::mouseClick(&strip, Qt::RightButton, {}, QPoint(100, 15));
  EXPECT_EQ(clicked.count(), 0);
  // Pressed inside, released after the pointer left the strip.
  QTest::mousePress(&strip, Qt::LeftButton, {}, QPoint(100, 15));
  // A press alone must not count as a click; the release position decides.
  QTest::mouseRelease(&strip, Qt::LeftButton, {}, QPoint(100, 80));
  EXPECT_EQ(clicked.count(), 0);
  QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(100, 15));
  EXPECT_EQ(clicked.count(), 1);
}

TEST(ResultsStrip, HoverTintsTheLinkOnly) {
  ResultsStrip strip;
  const QString normal = strip.open_lbl()->styleSheet();
  EXPECT_TRUE(normal.contains(QStringLiteral("background: transparent")));
  // The events are sent to the strip directly, so the result does not depend on where the real
  // pointer is.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(&strip, &enter);
  EXPECT_TRUE(strip.open_lbl()->styleSheet().contains(QLatin1String(ResultsStrip::LINK_HOVER)));
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&strip, &leave);
  // Comparing with the style sheet saved at the start shows that leaving restores it completely.
  EXPECT_EQ(strip.open_lbl()->styleSheet(), normal);
}

}  // namespace
}  // namespace quillrake::ui::villains
