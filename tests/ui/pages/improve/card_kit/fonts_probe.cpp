// Builds fonts with the registration skipped, as when the font files are missing, and prints
// what it found: `loaded` (load_fonts' answer), and the pixel size and width a sans 13 px font
// resolves to.
#include <QFontInfo>
#include <QGuiApplication>
#include <cstdio>

#include "base/number_text.h"
#include "ui/pages/improve/card_kit/css_text.h"
#include "ui/pages/improve/card_kit/fonts.h"

namespace card_kit = quillrake::ui::card_kit;

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  card_kit::detail::skip_font_registration();
  const QFont f = card_kit::sans(13);
  const bool loaded = card_kit::load_fonts();
  std::printf("loaded=%d\n", loaded ? 1 : 0);
  std::printf("pixel_size=%d\n", QFontInfo(f).pixelSize());
  std::printf("advance=%s\n",
              quillrake::base::fixed(card_kit::advance(f, QStringLiteral("Hello")), 2).c_str());
  std::printf("family=%s\n", QFontInfo(f).family().toUtf8().constData());
  return 0;
}
