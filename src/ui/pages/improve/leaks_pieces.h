#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "core/coaching/leak_notes.h"

class QLabel;
class QWidget;

// Small builders the Leaks page's views share beside the kit's: plain-text labels at the sizes
// the views use (some between whole pixels), and the palette colour of a note colour.
namespace quillrake::ui::improve {

/// UTF-8 text as a QString.
inline QString qs(const std::string& text) { return QString::fromStdString(text); }
inline QString qsv(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

/// A plain-text label on a transparent background without border: `size` px ("10.5"), the
/// colour, the weight, then any further declarations (a font family). The caller owns it.
QLabel* text_label(const QString& text, const QString& size, const QString& color, int weight = 400,
                   const QString& extra = QString());

/// The same label with word wrap on.
QLabel* wrapped_label(const QString& text, const QString& size, const QString& color,
                      int weight = 400);

/// The declaration that sets the views' monospace family.
inline const QString MONOSPACE = QStringLiteral("font-family:Consolas,monospace;");

/// The palette colour of a note colour (ICE_SHADE and AMBER_SHADE for the two fixed shades).
QString note_color(core::coaching::NoteColor color);

/// Marks a label whose number the entry animation counts up.
void mark_count_up(QLabel* label);

}  // namespace quillrake::ui::improve
