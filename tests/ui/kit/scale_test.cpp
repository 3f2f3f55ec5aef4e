// Sharpness at 150% display scaling. These run in their own test entry with QT_SCALE_FACTOR=1.5
// and are skipped in the ordinary run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>

#include "config/paths.h"
#include "ui/kit/app_style.h"
#include "ui/kit/header_banner.h"
#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

namespace kit = quillrake::ui::kit;

namespace {

// Checks that icons and the banner's logo are rendered at the screen's pixel ratio instead of
// being stretched afterwards. The fixture skips unless the environment asks for a factor of 1.5,
// then installs the kit's style and insists on a primary screen with that ratio. The tests can
// therefore state image sizes as logical size times 1.5.
class ScaleFactor : public ::testing::Test {
 protected:
  void SetUp() override {
    if (qEnvironmentVariable("QT_SCALE_FACTOR") != QLatin1String("1.5")) {
      GTEST_SKIP() << "runs with QT_SCALE_FACTOR=1.5";
    }
    kit::install(*qApp);
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
    ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 1.5);
  }
};

TEST_F(ScaleFactor, IconsCarryTheScreensRatio) {
  const QPixmap icon = kit::icon_pixmap(QStringLiteral("stats"), QColor(kit::DIM));
  EXPECT_EQ(icon.size(), QSize(30, 30));
  EXPECT_EQ(icon.devicePixelRatio(), 1.5);
  EXPECT_EQ(icon.deviceIndependentSize(), QSizeF(20, 20));
  // 14 logical pixels x 1.5 = 21 device pixels, a whole number, so no rounding is involved here.
  const QPixmap small = kit::icon_pixmap(QStringLiteral("chev"), QColor(kit::DIM), 14);
  EXPECT_EQ(small.size(), QSize(21, 21));
}

TEST_F(ScaleFactor, TheBannersLogoIsDrawnFromA98PixelImage) {
  kit::HeaderBanner banner(
      nullptr, 76,
      QString::fromStdString(
          (quillrake::config::resource_dir() / "assets" / "qk_logo.png").string()));
  ASSERT_TRUE(banner.has_logo());
  banner.resize(600, 128);
  banner.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&banner));
  ASSERT_EQ(banner.devicePixelRatioF(), 1.5);
  const QImage image = banner.grab().toImage();
  ASSERT_EQ(image.size(), QSize(900, 192));
  const QImage logo = banner.scaled_logo(65, 1.5).toImage();
  // 65 x 1.5 = 97.5, which has to come out as 98 whole pixels.
  ASSERT_EQ(logo.size(), QSize(98, 98));
  // Copied one to one at device pixel (36, 14): (24, 9) logical, on whole device pixels.
  int compared = 0;
  // Steps of 5 give 20 x 20 = 400 samples. Translucent ones are skipped because the grab blends
  // them with the banner behind, and the count below keeps the test from passing on nothing.
  for (int y = 0; y < 98; y += 5) {
    for (int x = 0; x < 98; x += 5) {
      const QColor l = logo.pixelColor(x, y);
      if (l.alpha() < 255) continue;
      ++compared;
      const QColor g = image.pixelColor(36 + x, 14 + y);
      EXPECT_LE(std::abs(g.red() - l.red()) + std::abs(g.green() - l.green()) +
                    std::abs(g.blue() - l.blue()),
                3)
          << x << "," << y;
    }
  }
  EXPECT_GT(compared, 150);
}

}  // namespace
