// The share image's frame around a card, its pixel ratio, and the button's flash outliving the
// button.
#include "ui/pages/improve/share_image.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "ui/kit/theme.h"

namespace quillrake::ui::improve {
namespace {

// A 100 x 50 content of one colour that no other part of the image uses.
QPixmap content(qreal ratio = 1.0) {
  QPixmap pixmap(QSize(static_cast<int>(100 * ratio), static_cast<int>(50 * ratio)));
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(QColor(255, 0, 255));
  return pixmap;
}

class ShareImageTest : public ::testing::Test {
 protected:
  void SetUp() override { detail::set_share_logo(QImage()); }  // no logo
  void TearDown() override { detail::set_share_logo(std::nullopt); }
};

TEST_F(ShareImageTest, FramesTheContentWithAndWithoutCaption) {
  const QImage plain = build_share_image(content()).toImage();
  EXPECT_EQ(plain.size(), QSize(140, 136));  // +40 wide, +86 high
  // The content starts 20 px in from the left and the top.
  EXPECT_EQ(plain.pixelColor(20, 20), QColor(255, 0, 255));
  EXPECT_EQ(plain.pixelColor(19, 20), QColor(kit::BG));
  EXPECT_EQ(plain.pixelColor(20, 19), QColor(kit::BG));
  EXPECT_EQ(plain.pixelColor(119, 69), QColor(255, 0, 255));
  // The rule 14 px under the content (antialiased across the rows beside it).
  EXPECT_NE(plain.pixelColor(70, 84), QColor(kit::BG));
  EXPECT_EQ(plain.pixelColor(70, 82), QColor(kit::BG));
  EXPECT_EQ(plain.pixelColor(10, 84), QColor(kit::BG));

  const QImage captioned = build_share_image(content(), QStringLiteral("BB vs BTN open")).toImage();
  EXPECT_EQ(captioned.size(), QSize(140, 162));  // +112 high
  EXPECT_EQ(captioned.pixelColor(20, 46), QColor(255, 0, 255));
  EXPECT_EQ(captioned.pixelColor(20, 45), QColor(kit::BG));

  // An empty caption is no caption.
  EXPECT_EQ(build_share_image(content(), QString()).size(), QSize(140, 136));
}

TEST_F(ShareImageTest, KeepsLogicalSizesAtTheContentsPixelRatio) {
  const QPixmap image = build_share_image(content(2.0));
  EXPECT_EQ(image.devicePixelRatio(), 2.0);
  EXPECT_EQ(image.size(), QSize(280, 272));
  EXPECT_EQ(image.toImage().pixelColor(40, 40), QColor(255, 0, 255));
  EXPECT_EQ(image.toImage().pixelColor(39, 40), QColor(kit::BG));
}

TEST_F(ShareImageTest, WithoutALogoTheWordStartsAtTheMargin) {
  const QImage plain = build_share_image(content()).toImage();
  // Nothing but background in the footer row left of the margin (a glyph's antialiased edge may
  // reach a pixel or two over it), and something drawn right of it.
  bool drawn_right = false;
  for (int y = 94; y < 130; ++y) {
    for (int x = 0; x < 17; ++x)
      ASSERT_EQ(plain.pixelColor(x, y), QColor(kit::BG)) << x << "," << y;
    for (int x = 20; x < 40; ++x)
      drawn_right = drawn_right || plain.pixelColor(x, y) != QColor(kit::BG);
  }
  EXPECT_TRUE(drawn_right);

  // A logo pushes the word right by its scaled width and 10 px.
  QImage logo(20, 10, QImage::Format_ARGB32);
  logo.fill(QColor(0, 255, 0));
  detail::set_share_logo(logo);
  const QImage branded = build_share_image(content()).toImage();
  EXPECT_EQ(branded.pixelColor(21, 100), QColor(0, 255, 0));
  EXPECT_EQ(branded.pixelColor(91, 100), QColor(0, 255, 0));  // 72 px wide at 36 px high
  EXPECT_NE(branded.pixelColor(93, 100), QColor(0, 255, 0));
}

TEST_F(ShareImageTest, ButtonCopiesFlashesAndItsTimerOutlivesIt) {
  QWidget card;
  card.resize(100, 50);
  card.setStyleSheet(QStringLiteral("background:#ff00ff;"));
  auto* button = make_share_icon_button(&card, QStringLiteral("caption"));
  EXPECT_EQ(button->text(), QStringLiteral("\U0001F4E4"));
  EXPECT_EQ(button->size(), QSize(24, 24));
  EXPECT_EQ(button->toolTip(),
            QStringLiteral("Share \u2014 copies a branded, watermarked image to your clipboard"));
  QApplication::clipboard()->clear();
  button->click();
  EXPECT_EQ(QApplication::clipboard()->pixmap().size(), QSize(140, 162));
  EXPECT_EQ(button->text(), QStringLiteral("\u2713"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return button->text() != QStringLiteral("\u2713"); }, 5000));
  EXPECT_EQ(button->text(), QStringLiteral("\U0001F4E4"));

  // The card redrawn before the flash ends: the timer finds no button and does nothing.
  button->click();
  delete button;
  bool past = false;
  QTimer::singleShot(FLASH_MS + 100, [&] { past = true; });
  EXPECT_TRUE(QTest::qWaitFor([&] { return past; }, 5000));
}

}  // namespace
}  // namespace quillrake::ui::improve
