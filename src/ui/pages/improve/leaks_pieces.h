#pragma once

#include <QLabel>
#include <QString>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/coaching/leak_notes.h"

class QEvent;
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

/// A label that keeps its heights at the last few widths it was asked: a layout pass asks a
/// word-wrapped label the same widths over and over, and each answer lays its whole text out
/// again. What the heights depend on (text, format, wrap, margins, font, style) is checked or
/// forgets them.
class WrapLabel : public QLabel {
 public:
  explicit WrapLabel(const QString& text = QString(), QWidget* parent = nullptr);
  int heightForWidth(int width) const override;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  struct Shape {
    QString text;
    Qt::TextFormat format;
    bool wrap;
    int indent;
    int margin;
    QMargins contents;
    bool operator==(const Shape&) const = default;
  };
  Shape shape() const;

  mutable Shape measured_;
  mutable std::vector<std::pair<int, int>> heights_;  // (width, height), newest last
};

/// `label` (a kit label, say) as a WrapLabel with its text, format, wrap, alignment, style sheet,
/// name and properties; `label` is deleted.
WrapLabel* wrapping(QLabel* label);

/// The same label as text_label with word wrap on.
QLabel* wrapped_label(const QString& text, const QString& size, const QString& color,
                      int weight = 400);

/// The declaration that sets the views' monospace family.
inline const QString MONOSPACE = QStringLiteral("font-family:Consolas,monospace;");

/// The palette colour of a note colour (ICE_SHADE and AMBER_SHADE for the two fixed shades).
QString note_color(core::coaching::NoteColor color);

/// Marks a label whose number the entry animation counts up.
void mark_count_up(QLabel* label);

}  // namespace quillrake::ui::improve
