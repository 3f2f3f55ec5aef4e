#pragma once

#include <QFont>
#include <QString>
#include <string>

#include "core/display/text_metrics.h"

// Reads the text-metrics tables from Qt: the whole-pixel advances of the table font for every
// character of metric_characters(), and for every pair of them the difference between the pair's
// width and its two advances. Needs a QGuiApplication (offscreen will do).
namespace quillrake::ui::web {

/// The bundled face behind the table font.
inline constexpr const char* TABLE_FONT_FILE = ":/fonts/IBMPlexSans-Regular.woff2";

/// The font the Qt hand-list table draws its cells in (registers the bundled fonts first).
QFont table_font();

/// Measures the tables with their provenance; `command` is recorded as the command that made
/// them. Throws std::runtime_error when the table font does not resolve to the bundled face.
core::display::TextMetricsFile measure_text_metrics(const std::string& command);

/// The version string in a font file's naming table (name 5), or empty.
std::string font_version(const QByteArray& font_data);

}  // namespace quillrake::ui::web
