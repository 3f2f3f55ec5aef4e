#pragma once

#include <QString>
#include <string_view>

#include "core/reports/report_texts.h"

class QLabel;
class QProgressBar;
class QVBoxLayout;
class QWidget;

// What the on-demand report dialogs draw alike: a tone's theme colour, the loading status with
// its busy bar, and the rich-text card on BG3.
namespace quillrake::ui::results {

/// The theme colour ("#rrggbb") a report text is drawn in.
QString tone_color(core::reports::Tone tone);

/// `text` as a span in its tone's colour (escaped), with `style` declarations added.
QString tone_span(const core::reports::ToneText& text, const QString& style = {});

/// A UTF-8 text as a QString.
QString qs(std::string_view text);

/// The dim status line and the indeterminate busy bar under it, both added to `layout`.
struct LoadingLine {
  QLabel* status = nullptr;
  QProgressBar* busy = nullptr;
};
LoadingLine add_loading_line(QVBoxLayout* layout, const QString& text, QWidget* parent);

/// A rich-text label with the sheet "background:BG3;border-radius:6px;" showing `html`.
QLabel* report_card(const QString& html);

}  // namespace quillrake::ui::results
