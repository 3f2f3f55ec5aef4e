/*
 * Loads the embedded font files into Qt and then tells Qt which families stand in for the names
 * used in the interface. Both happen in the first call of register_fonts, and the outcome is
 * remembered for later calls.
 */
#include "ui/kit/fonts.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>

#include "config/logging.h"

namespace quillrake::ui::kit {

namespace {

struct Substitution {
  const char* family;
  QStringList stand_ins;
};

}  // namespace

QStringList font_resource_paths() {
  // Sorting by name gives the same order on each call.
  const QStringList names = QDir(QStringLiteral(":/fonts"))
                                .entryList({QStringLiteral("*.woff2")}, QDir::Files, QDir::Name);
  QStringList paths;
  for (const QString& name : names) paths.append(QStringLiteral(":/fonts/") + name);
  return paths;
}

bool register_fonts() {
  static bool done = false;
  static bool all_loaded = false;
  if (done) return all_loaded;
  // Set before the work, so a failed first call is not tried again and later calls repeat its
  // answer.
  done = true;
  const config::Logger& log = config::get_logger("ui.fonts");
  const QStringList files = font_resource_paths();
  // Having no files at all counts as a failure too.
  all_loaded = !files.isEmpty();
  if (files.isEmpty()) log.warning("No embedded fonts found; the system fonts are used.");
  for (const QString& file : files) {
    // A negative id means the file was refused; the loop goes on, so one bad face does not cost
    // the others.
    if (QFontDatabase::addApplicationFont(file) < 0) {
      all_loaded = false;
      log.warning("Could not load the font " + file.toStdString());
    }
  }
  const QString plex_sans = QStringLiteral("IBM Plex Sans");
  const QString plex_mono = QStringLiteral("IBM Plex Mono");
  const QString dejavu_sans = QStringLiteral("DejaVu Sans");
  const QString dejavu_mono = QStringLiteral("DejaVu Sans Mono");
  const QString dejavu_serif = QStringLiteral("DejaVu Serif");
  // Neither Plex nor DejaVu draws emoji (the graph copy button's camera): the colour emoji font
  // of scripts/install-deps.sh is the last stand-in, whatever order the system's fallbacks take.
  const QString emoji = QStringLiteral("Noto Color Emoji");
  const Substitution substitutions[] = {
      {UI_FAMILY, {plex_sans, dejavu_sans, emoji}},
      {MONO_FAMILY, {plex_mono, dejavu_mono}},
      {SYMBOL_FAMILY, {dejavu_sans}},
      {SERIF_FAMILY, {dejavu_serif}},
      {"IBM Plex Sans", {dejavu_sans}},
      {"IBM Plex Mono", {dejavu_mono}},
  };
  // Runs even after a failed load, so the families later in each list can still step in.
  for (const Substitution& s : substitutions) {
    QFont::insertSubstitutions(QString::fromLatin1(s.family), s.stand_ins);
  }
  return all_loaded;
}

}  // namespace quillrake::ui::kit
