// The header banner and the loading strip, and the drawn assets they and the window use.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <memory>

#include "config/paths.h"
#include "ui/kit/activity.h"
#include "ui/kit/app_style.h"
#include "ui/kit/header_banner.h"
#include "ui/kit/loading_bar.h"
#include "ui/kit/motion_switch.h"
#include "ui/kit/theme.h"

namespace kit = quillrake::ui::kit;

namespace {

bool near(QColor actual, QColor expected, int tolerance = 3) {
  return std::abs(actual.red() - expected.red()) <= tolerance &&
         std::abs(actual.green() - expected.green()) <= tolerance &&
         std::abs(actual.blue() - expected.blue()) <= tolerance;
}

std::string text_of(QColor c) { return c.name(QColor::HexArgb).toStdString(); }

QString logo_file() {
  return QString::fromStdString(
      (quillrake::config::resource_dir() / "assets" / "qk_logo.png").string());
}

QString missing_logo() { return QStringLiteral("/nonexistent/qk_logo.png"); }

// The felt gradient at column x of a banner w wide: #0f2e1a, #123321 at 0.45, BG2 at 1.
QColor felt_at(int x, int w) {
  const double f = (x + 0.5) / w;
  const QColor a(0x0f, 0x2e, 0x1a);
  const QColor b(0x12, 0x33, 0x21);
  const QColor c(kit::BG2);
  auto mix = [](QColor p, QColor q, double u) {
    auto m = [u](int i, int j) { return static_cast<int>(std::lround(i + (j - i) * u)); };
    return QColor(m(p.red(), q.red()), m(p.green(), q.green()), m(p.blue(), q.blue()));
  };
  return f <= 0.45 ? mix(a, b, f / 0.45) : mix(b, c, (f - 0.45) / 0.55);
}

QImage grab_banner(kit::HeaderBanner& banner, QSize size) {
  banner.resize(size);
  banner.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&banner));
  return banner.grab().toImage();
}

bool bright(QColor c) { return c.red() > 150 && c.green() > 150 && c.blue() > 150; }

bool greenish(QColor c) { return near(c, QColor(kit::GREEN), 40) && c.green() > 120; }

// First column from `from` holding a pixel that `test` accepts, in rows y0 to y1.
template <typename Test>
int first_column(const QImage& image, int from, int y0, int y1, Test test) {
  for (int x = from; x < image.width(); ++x) {
    for (int y = y0; y <= y1; ++y) {
      if (test(image.pixelColor(x, y))) return x;
    }
  }
  return -1;
}

class BannerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { kit::install(*qApp); }
};

TEST_F(BannerTest, WithoutALogoTheNameStartsAtX24InTwoColours) {
  kit::HeaderBanner banner(nullptr, 76, missing_logo());
  EXPECT_FALSE(banner.has_logo());
  EXPECT_EQ(banner.text_start(), 24);
  const QImage image = grab_banner(banner, {700, 76});
  // "Quill" in TEXT: its first light pixels just right of 24 (a glyph's side bearing).
  const int first_light = first_column(image, 0, 5, 50, bright);
  EXPECT_GE(first_light, 24);
  EXPECT_LE(first_light, 28);
  // "rake" in GREEN, only right of "Quill".
  const int first_green = first_column(image, 0, 5, 50, greenish);
  EXPECT_GT(first_green, first_light + 40);
  QFont name_font(QString::fromLatin1("Segoe UI"));
  name_font.setPointSize(25);
  name_font.setBold(true);
  const double quill = QFontMetricsF(name_font, &banner).horizontalAdvance(QStringLiteral("Quill"));
  EXPECT_NEAR(first_green, 24 + quill, 4);
}

TEST_F(BannerTest, WithALogoTheTextMovesRightOfIt) {
  kit::HeaderBanner banner(nullptr, 76, logo_file());
  ASSERT_TRUE(banner.has_logo());
  EXPECT_EQ(banner.text_start(), 24 + 65 + 12);
  const QImage image = grab_banner(banner, {700, 76});
  // The logo's light rim starts at 24; nothing light between its end (89) and the text at 101.
  EXPECT_GE(first_column(image, 0, 5, 70, bright), 24);
  EXPECT_LE(first_column(image, 0, 5, 70, bright), 30);
  const int text = first_column(image, 90, 5, 50, bright);
  EXPECT_GE(text, 101);
  EXPECT_LE(text, 105);
  // The 65 px logo is drawn one to one at (24, 9).
  const QImage logo = banner.scaled_logo(65, 1.0).toImage();
  ASSERT_EQ(logo.size(), QSize(65, 65));
  int compared = 0;
  for (int y = 0; y < 65; y += 4) {
    for (int x = 0; x < 65; x += 4) {
      const QColor l = logo.pixelColor(x, y);
      if (l.alpha() < 255) continue;
      ++compared;
      EXPECT_TRUE(near(image.pixelColor(24 + x, 9 + y), l, 1)) << x << "," << y;
    }
  }
  EXPECT_GT(compared, 100);
}

TEST_F(BannerTest, DarkensOnlyBelowTheTopHeight) {
  const int x = 53;  // between two suit glyphs
  {
    kit::HeaderBanner banner(nullptr, 76, missing_logo());
    const QImage image = grab_banner(banner, {700, 76});
    EXPECT_TRUE(near(image.pixelColor(x, 73), felt_at(x, 700)))
        << text_of(image.pixelColor(x, 73)) << " vs " << text_of(felt_at(x, 700));
    EXPECT_TRUE(near(image.pixelColor(x, 75), QColor(kit::BORDER)));  // the frame's bottom edge
  }
  kit::HeaderBanner tall(nullptr, 76, missing_logo());
  const QImage image = grab_banner(tall, {700, 128});
  EXPECT_TRUE(near(image.pixelColor(x, 70), felt_at(x, 700)));
  // At row 125 the shade is (125.5 - 76) / 52 of the way to rgba(13, 17, 23, 235).
  const double share = (125.5 - 76) / 52 * 235 / 255;
  const QColor felt = felt_at(x, 700);
  auto shade = [share](int f, int d) { return static_cast<int>(std::lround(f + (d - f) * share)); };
  const QColor expected(shade(felt.red(), 13), shade(felt.green(), 17), shade(felt.blue(), 23));
  EXPECT_TRUE(near(image.pixelColor(x, 125), expected, 4))
      << text_of(image.pixelColor(x, 125)) << " vs " << text_of(expected);
  EXPECT_TRUE(near(image.pixelColor(x, 127), QColor(kit::BORDER)));
}

TEST_F(BannerTest, ScaledLogosAreMadeOncePerSizeAndRatio) {
  kit::HeaderBanner banner(nullptr, 76, logo_file());
  const QPixmap a = banner.scaled_logo(65, 1.0);
  EXPECT_EQ(a.cacheKey(), banner.scaled_logo(65, 1.0).cacheKey());
  const QPixmap b = banner.scaled_logo(65, 1.5);
  EXPECT_NE(a.cacheKey(), b.cacheKey());
  EXPECT_EQ(b.width(), 98);  // 97.5 rounds to the even 98
  EXPECT_EQ(b.devicePixelRatio(), 1.5);
  EXPECT_EQ(banner.scaled_logo(65, 1.251).width(), banner.scaled_logo(65, 1.25).width());
  EXPECT_EQ(banner.scaled_logo(65, 1.251).cacheKey(), banner.scaled_logo(65, 1.25).cacheKey());
  kit::HeaderBanner without(nullptr, 76, missing_logo());
  EXPECT_TRUE(without.scaled_logo(65, 1.0).isNull());
}

TEST_F(BannerTest, ADropDownListOfAComboInTheBannerKeepsTheThemesLook) {
  QWidget holder;
  holder.setStyleSheet(kit::STYLE);
  auto* column = new QVBoxLayout(&holder);
  auto* banner = new kit::HeaderBanner(nullptr, 76, missing_logo());
  banner->setFixedHeight(128);
  column->addWidget(banner);
  auto* rows = new QVBoxLayout(banner);
  rows->setContentsMargins(24, 80, 24, 10);
  auto* combo = new QComboBox;
  combo->addItems(
      {QStringLiteral("Today"), QStringLiteral("Yesterday"), QStringLiteral("Last Week")});
  rows->addWidget(combo);
  holder.resize(600, 160);
  holder.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder));
  combo->showPopup();
  QAbstractItemView* list = combo->view();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
  // Right of the last entry's text: the list's own background, as beside any other combo box
  // (the banner's frame rule reaching the list opened it as an unpainted window).
  const QRect last = list->visualRect(list->model()->index(2, 0));
  QWidget* popup = list->window();
  const QPoint probe =
      list->viewport()->mapTo(popup, QPoint(list->viewport()->width() - 8, last.center().y()));
  const QColor shown = popup->grab().toImage().pixelColor(probe);
  EXPECT_EQ(shown.alpha(), 255) << text_of(shown);
  EXPECT_TRUE(near(shown, QColor(kit::BG3))) << text_of(shown);
  // The list fills its pop-up: no strips of the platform's light menu panel above or below it.
  const QImage image = popup->grab().toImage();
  for (int y : {1, image.height() / 2, image.height() - 2}) {
    const QColor row = image.pixelColor(image.width() / 2, y);
    const bool light_grey = std::min({row.red(), row.green(), row.blue()}) > 180;
    EXPECT_FALSE(light_grey) << "row " << y << ": " << text_of(row);
  }
  combo->hidePopup();
}

TEST(Assets, WindowIconHoldsEverySize) {
  const QString path = QString::fromStdString(
      (quillrake::config::resource_dir() / "assets" / "app_icon_chip.ico").string());
  QImageReader reader(path);
  ASSERT_TRUE(reader.canRead()) << reader.errorString().toStdString();
  EXPECT_EQ(reader.imageCount(), 7);
  const QIcon icon(path);
  EXPECT_TRUE(icon.availableSizes().contains(QSize(16, 16)));
  EXPECT_TRUE(icon.availableSizes().contains(QSize(256, 256)));
  const QImage logo(logo_file());
  EXPECT_EQ(logo.size(), QSize(256, 256));
  EXPECT_EQ(logo.pixelColor(0, 0).alpha(), 0);  // round: transparent corners
}

// ---- loading strip ----------------------------------------------------------------------------

// Fires a running single-shot timer now, as if its interval had passed.
void fire(QTimer& timer) {
  ASSERT_TRUE(timer.isActive());
  QTimerEvent elapsed(timer.timerId());
  QCoreApplication::sendEvent(&timer, &elapsed);
}

class StripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::detail::set_motion_enabled(true);
    host = std::make_unique<QWidget>();
    host->resize(400, 128);
    strip = new kit::LoadingBar(host.get(), &counter);
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    delay = strip->findChild<QTimer*>(QStringLiteral("loading_strip_delay"));
    ASSERT_NE(delay, nullptr);
  }
  void TearDown() override {
    host.reset();
    kit::detail::set_motion_enabled(std::nullopt);
  }

  // The strip alone on a transparent image.
  QImage render_strip() {
    QImage image(strip->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    strip->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
  }

  kit::Activity counter;
  std::unique_ptr<QWidget> host;
  kit::LoadingBar* strip = nullptr;
  QTimer* delay = nullptr;
};

TEST_F(StripTest, AQueryEndingWithinTheDelayNeverShowsIt) {
  EXPECT_TRUE(strip->isHidden());
  counter.begin();
  EXPECT_TRUE(delay->isActive());
  EXPECT_EQ(delay->interval(), 150);
  EXPECT_TRUE(strip->isHidden());
  counter.end();
  EXPECT_FALSE(delay->isActive());
  EXPECT_TRUE(strip->isHidden());
}

TEST_F(StripTest, ShowsAfterTheDelayUntilEveryQueryEnded) {
  counter.begin();
  counter.begin();  // overlapping query: the delay keeps running, not restarted
  fire(*delay);
  EXPECT_TRUE(strip->isVisible());
  EXPECT_TRUE(strip->sweeping());
  counter.begin();  // while shown, more queries change nothing
  EXPECT_FALSE(delay->isActive());
  counter.end();
  counter.end();
  EXPECT_TRUE(strip->isVisible());
  counter.end();
  EXPECT_TRUE(strip->isHidden());
  EXPECT_FALSE(strip->sweeping());
  // The next query waits its own delay again.
  counter.begin();
  EXPECT_TRUE(delay->isActive());
  EXPECT_TRUE(strip->isHidden());
}

TEST_F(StripTest, ADelayEndingAfterTheCountFellShowsNothing) {
  // A delay that fires when the source is back at zero (its end arrived in the same turn).
  kit::Activity other;
  QWidget other_host;
  kit::LoadingBar other_strip(&other_host, &other);
  auto* other_delay = other_strip.findChild<QTimer*>(QStringLiteral("loading_strip_delay"));
  ASSERT_NE(other_delay, nullptr);
  other.begin();
  ASSERT_TRUE(other_delay->isActive());
  QObject::disconnect(&other, nullptr, &other_strip, nullptr);
  other.end();
  fire(*other_delay);
  EXPECT_TRUE(other_strip.isHidden());
}

TEST_F(StripTest, StaysOnTheHostsBottomEdgeAtFullWidth) {
  EXPECT_EQ(strip->geometry(), QRect(0, 126, 400, 2));
  EXPECT_TRUE(strip->testAttribute(Qt::WA_TransparentForMouseEvents));
  host->resize(640, 90);
  EXPECT_EQ(strip->geometry(), QRect(0, 88, 640, 2));
  counter.begin();
  fire(*delay);
  host->resize(300, 128);
  EXPECT_EQ(strip->geometry(), QRect(0, 126, 300, 2));
  counter.end();
}

TEST_F(StripTest, SweepsAGreenSegmentAcross) {
  counter.begin();
  fire(*delay);
  auto* sweep = strip->findChild<QVariantAnimation*>(QStringLiteral("loading_strip_sweep"));
  ASSERT_NE(sweep, nullptr);
  EXPECT_EQ(sweep->duration(), 1200);
  EXPECT_EQ(sweep->loopCount(), -1);
  // Half way: the 120 px segment spans 140 to 260, GREEN at its middle, clear far from it.
  sweep->setCurrentTime(600);
  EXPECT_DOUBLE_EQ(strip->position(), 0.5);
  const QImage image = render_strip();
  const QColor middle = image.pixelColor(200, 1);
  EXPECT_TRUE(near(middle, QColor(kit::GREEN), 4)) << text_of(middle);
  EXPECT_GT(middle.alpha(), 245);
  EXPECT_EQ(image.pixelColor(100, 1).alpha(), 0);
  EXPECT_EQ(image.pixelColor(300, 1).alpha(), 0);
  EXPECT_LT(image.pixelColor(150, 1).alpha(), 80);  // fading towards the segment's ends
  // At the start the segment is still left of the strip.
  sweep->setCurrentTime(0);
  EXPECT_EQ(render_strip().pixelColor(5, 1).alpha(), 0);
  counter.end();
}

TEST_F(StripTest, WithoutMotionItIsASteadyFaintLine) {
  kit::detail::set_motion_enabled(false);
  counter.begin();
  fire(*delay);
  EXPECT_TRUE(strip->isVisible());
  EXPECT_FALSE(strip->sweeping());
  const QImage image = render_strip();
  for (int x : {0, 200, 399}) {
    const QColor c = image.pixelColor(x, 0);
    EXPECT_EQ(c.alpha(), 110) << x;
    EXPECT_TRUE(near(c, QColor(63, 185, 80), 2)) << text_of(c);
  }
  counter.end();
}

TEST(StripSource, FollowsThePageQueryCounterByDefault) {
  QWidget host;
  kit::LoadingBar strip(&host);
  auto* delay = strip.findChild<QTimer*>(QStringLiteral("loading_strip_delay"));
  ASSERT_NE(delay, nullptr);
  kit::activity().begin();
  EXPECT_TRUE(delay->isActive());
  kit::activity().end();
  EXPECT_FALSE(delay->isActive());
  kit::analysis_activity().begin();
  EXPECT_FALSE(delay->isActive());
  kit::analysis_activity().end();
}

}  // namespace
