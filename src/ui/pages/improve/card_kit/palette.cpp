/*
 * Derives ready-to-use colours from the palette: GREEN at two opacities for the target marks, and
 * the words and colour of a status id, matched with case against STATUS.
 */
#include "ui/pages/improve/card_kit/palette.h"

namespace quillrake::ui::card_kit {

QColor target_band_color() {
  QColor c(GREEN);
  c.setAlpha(56);
  return c;
}

QColor legend_target_color() {
  QColor c(GREEN);
  c.setAlpha(128);
  return c;
}

std::pair<QString, QString> status_look(const QString& status) {
  for (const StatusLook& look : STATUS) {
    if (status == QLatin1String(look.id)) {
      return {QString::fromLatin1(look.words), QString::fromLatin1(look.color)};
    }
  }
  return {status, QString::fromLatin1(DIM)};
}

}  // namespace quillrake::ui::card_kit
