#include "ui/pages/improve/card_kit/fonts.h"

#include <QFontDatabase>
#include <cmath>

#include "ui/kit/fonts.h"

namespace quillrake::ui::card_kit {

namespace {

// Registration is tried once in the life of the process, also when files are missing.
bool attempted = false;

void ensure_registered() {
  if (attempted) return;
  attempted = true;
  kit::register_fonts();
}

}  // namespace

namespace detail {
void skip_font_registration() { attempted = true; }
}  // namespace detail

bool load_fonts() {
  ensure_registered();
  const QStringList families = QFontDatabase::families();
  return families.contains(QString::fromLatin1(SANS)) &&
         families.contains(QString::fromLatin1(MONO));
}

QFont font(const QString& family, double px, int weight, double letter_spacing_em) {
  // Asking the database for its families on every font would cost more than building the font;
  // the registration is what a font needs.
  ensure_registered();
  QFont f(family);
  f.setFamilies({family, QStringLiteral("Segoe UI Symbol"), QStringLiteral("Segoe UI")});
  if (px == std::floor(px)) {
    f.setPixelSize(static_cast<int>(px));
  } else {
    f.setPointSizeF(px * 0.75);
  }
  f.setWeight(static_cast<QFont::Weight>(weight));
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setStyleStrategy(QFont::PreferAntialias);
  if (letter_spacing_em != 0.0) f.setLetterSpacing(QFont::AbsoluteSpacing, letter_spacing_em * px);
  return f;
}

QFont sans(double px, int weight) { return font(QString::fromLatin1(SANS), px, weight); }

QFont mono(double px, int weight, double letter_spacing_em) {
  return font(QString::fromLatin1(MONO), px, weight, letter_spacing_em);
}

double px_of(const QFont& font) {
  if (font.pixelSize() > 0) return font.pixelSize();
  return font.pointSizeF() / 0.75;
}

}  // namespace quillrake::ui::card_kit
