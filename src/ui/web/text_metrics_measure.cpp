/*
 * Measures the table font through Qt and records where the numbers came from. table_font() sets
 * the font up; measure_text_metrics() checks which family Qt resolved it to, reads the bundled
 * file for its version and hash, then fills the advances before the pair corrections that are
 * computed from them. font_version() walks the raw naming table by byte offsets.
 */
#include "ui/web/text_metrics_measure.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QRawFont>
#include <stdexcept>

#include "ui/kit/fonts.h"

namespace quillrake::ui::web {

namespace {

namespace display = core::display;

QString text_of(std::initializer_list<char32_t> chars) {
  const std::u32string s(chars);
  return QString::fromUcs4(s.data(), static_cast<qsizetype>(s.size()));
}

// Reads past the end give 0 instead of failing, so an empty or cut-off table shows a record count
// of 0 and font_version() returns an empty string.
quint16 be16(const QByteArray& data, qsizetype at) {
  if (at < 0 || at + 2 > data.size()) return 0;
  return static_cast<quint16>((static_cast<quint8>(data[at]) << 8) |
                              static_cast<quint8>(data[at + 1]));
}

}  // namespace

QFont table_font() {
  kit::register_fonts();
  QFont font(QString::fromLatin1(display::TABLE_FONT_FAMILY));
  font.setPixelSize(display::TABLE_FONT_PIXEL_SIZE);
  // Whole-pixel advances, as the table's measurements are.
  font.setHintingPreference(QFont::PreferFullHinting);
  return font;
}

std::string font_version(const QByteArray& font_data) {
  const QByteArray name = QRawFont(font_data, 12).fontTable("name");
  const quint16 count = be16(name, 2);
  const quint16 strings = be16(name, 4);
  for (quint16 i = 0; i < count; ++i) {
    // Records of 12 bytes follow a 6-byte header: record 2 starts at 30, with its platform at 30,
    // name id at 36, length at 38 and string offset at 40.
    const qsizetype record = 6 + 12 * static_cast<qsizetype>(i);
    const quint16 platform = be16(name, record);
    const quint16 id = be16(name, record + 6);
    const quint16 length = be16(name, record + 8);
    const qsizetype offset = strings + be16(name, record + 10);
    if (id != 5 || offset + length > name.size()) continue;
    if (platform == 3 || platform == 0) {  // UTF-16, big-endian
      QString text;
      // The bound on at + 1 drops an odd last byte, which cannot form a UTF-16 unit.
      for (qsizetype at = offset; at + 1 < offset + length; at += 2)
        text.append(QChar(be16(name, at)));
      return text.toStdString();
    }
    if (platform == 1) return name.mid(offset, length).toStdString();
  }
  return {};
}

display::TextMetricsFile measure_text_metrics(const std::string& command) {
  const QFont font = table_font();
  const QFontInfo info(font);
  // Qt silently substitutes another font when a family is missing; QFontInfo tells the one really
  // used, so wrong metrics are never recorded.
  if (info.family() != QStringLiteral("IBM Plex Sans"))
    throw std::runtime_error("the table font resolves to " + info.family().toStdString() +
                             ", not the bundled IBM Plex Sans");
  QFile file(QString::fromLatin1(TABLE_FONT_FILE));
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error(std::string("missing font resource ") + TABLE_FONT_FILE);
  const QByteArray data = file.readAll();

  display::TextMetricsFile metrics;
  metrics.provenance = {
      {"font file",
       QString::fromLatin1(TABLE_FONT_FILE).mid(QStringLiteral(":/fonts/").size()).toStdString()},
      {"font version", font_version(data)},
      {"font sha256",
       QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex().toStdString()},
      {"qt version", qVersion()},
      {"size",
       std::to_string(display::TABLE_FONT_PIXEL_SIZE) + " px (9 pt at 96 DPI), full hinting"},
      {"dpi", "96"},
      {"command", command},
  };
  const QFontMetrics fm(font);
  const auto& chars = display::metric_characters();
  for (char32_t c : chars) metrics.advances[c] = fm.horizontalAdvance(text_of({c}));
  for (char32_t a : chars) {
    for (char32_t b : chars) {
      // With advances of 7 and 6 and a pair width of 12 the correction is -1. Order matters: (a,
      // b) and (b, a) are measured separately.
      const int correction =
          fm.horizontalAdvance(text_of({a, b})) - metrics.advances[a] - metrics.advances[b];
      // Zero corrections are left out, so an absent pair means the plain sum of the advances.
      if (correction != 0) metrics.kerning[{a, b}] = correction;
    }
  }
  return metrics;
}

}  // namespace quillrake::ui::web
