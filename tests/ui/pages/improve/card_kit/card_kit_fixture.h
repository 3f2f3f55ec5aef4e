#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>
#include <cstdlib>

#include "ui/pages/improve/card_kit/disclosure.h"
#include "ui/pages/improve/card_kit/fonts.h"

namespace quillrake::ui::card_kit::test {

/// Every card-kit test runs offscreen at 96 logical dpi (the fractional sizes are point sizes
/// worked out for it) with the embedded fonts, and with both layers shut.
class CardKitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_DOUBLE_EQ(QGuiApplication::primaryScreen()->logicalDotsPerInch(), 96.0);
    ASSERT_TRUE(load_fonts());
    OPEN_LAYERS["numbers"] = false;
    OPEN_LAYERS["method"] = false;
  }
  void TearDown() override {
    OPEN_LAYERS["numbers"] = false;
    OPEN_LAYERS["method"] = false;
  }
};

/// The widget drawn alone, at its own size.
inline QImage shot(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_ARGB32); }

/// True when `actual` is `expected` within `tolerance` on each channel (antialiased edges).
inline bool near(const QColor& actual, const QColor& expected, int tolerance = 2) {
  return std::abs(actual.red() - expected.red()) <= tolerance &&
         std::abs(actual.green() - expected.green()) <= tolerance &&
         std::abs(actual.blue() - expected.blue()) <= tolerance &&
         std::abs(actual.alpha() - expected.alpha()) <= tolerance;
}

}  // namespace quillrake::ui::card_kit::test
