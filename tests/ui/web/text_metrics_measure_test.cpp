#include "ui/web/text_metrics_measure.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>

namespace quillrake::ui::web {
namespace {

namespace display = core::display;

// The committed tables must be what Qt measures now: a new font file, a font or Qt upgrade or a
// changed table font without running tools/text_metrics again fails here.
TEST(TextMetricsTables, EqualAFreshMeasurement) {
  const display::TextMetricsFile fresh = measure_text_metrics("test");
  const display::TextMetricsFile& shipped = display::text_metrics();
  for (const char* key : {"font file", "font version", "font sha256", "qt version", "size", "dpi"})
    EXPECT_EQ(shipped.provenance_value(key), fresh.provenance_value(key)) << key;
  EXPECT_EQ(shipped.advances, fresh.advances);
  EXPECT_EQ(shipped.kerning, fresh.kerning);
  EXPECT_EQ(shipped.provenance_value("command"),
            "tools/text_metrics --output src/core/display/text_metrics.txt");
}

TEST(TextMetricsTables, ProvenanceNamesTheBundledFace) {
  QFile file(TABLE_FONT_FILE);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray data = file.readAll();
  const display::TextMetricsFile& shipped = display::text_metrics();
  EXPECT_EQ(shipped.provenance_value("font file"), "IBMPlexSans-Regular.woff2");
  EXPECT_EQ(shipped.provenance_value("font sha256"),
            QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex().toStdString());
  EXPECT_EQ(shipped.provenance_value("font version").rfind("Version ", 0), 0u);
  EXPECT_EQ(shipped.provenance_value("qt version"), qVersion());
}

// The tables' rule gives what Qt gives for whole texts, the worked examples among them.
TEST(TextMetricsTables, TableWidthsAreQtsWidths) {
  const QFontMetrics fm(table_font());
  EXPECT_EQ(QFontInfo(table_font()).family(), QStringLiteral("IBM Plex Sans"));
  for (const char* text :
       {"Three of a Kind, Queens", "Straight Flush, King High", "(hand data unavailable)",
        "Winning Network", "AVeryLongPlayerName123", "(did not show hand)", "£+1,234.50",
        "1 Raise & Caller(s)", "2026-01-15 21:34", "Full House, Kings full of Sixs"}) {
    EXPECT_EQ(display::text_width(text), fm.horizontalAdvance(QString::fromUtf8(text))) << text;
  }
}

}  // namespace
}  // namespace quillrake::ui::web
