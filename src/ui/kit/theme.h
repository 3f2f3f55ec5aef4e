#pragma once

#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QString>

class QCustomPlot;
class QFormLayout;

// The one dark look every Qt window of the program shares: the palette, the application style
// sheet and the small helpers pages build their text and buttons with.
namespace quillrake::ui::kit {

// The palette, as "#rrggbb" colour texts (QColor(BG) or a style-sheet value).

/// Window and widget background; fill of check boxes and radio buttons.
inline constexpr const char* BG = "#0d1117";
/// Panels: tab pane, lists, tables, cards, tool tips, the selected or hovered tab.
inline constexpr const char* BG2 = "#161b22";
/// Raised controls: tabs, combo boxes, edits, header sections, every second table row, hover of
/// outlined buttons; tracks of bars and chips.
inline constexpr const char* BG3 = "#21262d";
/// Solid buttons, selections, the selected tab's underline, checked indicators.
inline constexpr const char* ACCENT = "#1f6feb";
/// Hover of solid buttons and of indicators.
inline constexpr const char* ACCENT2 = "#388bfd";
/// Positive amounts, values inside their typical range, the active navigation entry, progress.
inline constexpr const char* GREEN = "#3fb950";
/// Negative amounts, values far outside their range, errors.
inline constexpr const char* RED = "#f85149";
/// Warnings, small samples, values near their range.
inline constexpr const char* ORANGE = "#d29922";
/// The button position in position chips.
inline constexpr const char* YELLOW = "#e3b341";
/// A further series and chip colour.
inline constexpr const char* PINK = "#f778ba";
/// Primary text.
inline constexpr const char* TEXT = "#e6edf3";
/// Secondary text, table header text, unselected tabs.
inline constexpr const char* DIM = "#8b949e";
/// Every 1 px edge, grid lines, scroll-bar and splitter handles.
inline constexpr const char* BORDER = "#30363d";

// Fixed shades used beside the palette.

/// A solid button while pressed.
inline constexpr const char* SOLID_PRESSED = "#1a5fcf";
/// The edge of a hovered outlined button; a hovered scroll-bar handle.
inline constexpr const char* OUTLINE_HOVER_EDGE = "#484f58";
/// An outlined button while pressed.
inline constexpr const char* OUTLINE_PRESSED = "#1b2028";
/// A pressed scroll-bar handle; the edge of unticked indicators.
inline constexpr const char* HANDLE_PRESSED = "#6e7681";
/// Text on solid buttons and selected items; the tick mark.
inline constexpr const char* WHITE = "#ffffff";

/// The combo boxes' drop-down arrow (assets/combo_arrow.svg): a chevron stroked in DIM. The
/// sheet's drop-down part has no border, which leaves the arrow to the sheet.
inline constexpr const char* COMBO_ARROW = ":/kit/combo_arrow.svg";

/// The application style sheet, built from the palette when the program loads. Set it on the
/// application only after install() (app_style.h) put AppStyle in place, and after
/// register_fonts() (fonts.h), which install() calls. Not for use by static initialisers.
extern const QString STYLE;

/// A new label showing `text` as plain text (markup shows as written), with an inline style:
/// colour (DIM whenever `dim` is set, whatever `color` says), font size in px, weight 700 when
/// `bold` else 400, transparent background, no border. The caller owns it.
QLabel* lbl(const QString& text, int size = 13, const QString& color = TEXT, bool bold = false,
            bool dim = false);
/// lbl() as a word-wrapped WrappedLabel (wrapped_label.h), which remembers its heights: for
/// wrapped text in pages that lay out many labels at once.
QLabel* wrapped_lbl(const QString& text, int size = 13, const QString& color = TEXT,
                    bool bold = false, bool dim = false);

/// A form layout for a dialog's labelled fields: the labels left-aligned in one column, each
/// field beside its label and growing to the row's end, `spacing` px between rows and 12 px
/// between a label and its field; rows that are one widget span both columns. The caller adds
/// it to its layout.
QFormLayout* form_layout(int spacing = 12);

/// Marks `button` as an outlined (secondary) action and returns it. It is polished again, so the
/// mark shows even on a button whose style sheet is already in force. Outlined and solid buttons
/// with one text have the same size.
QPushButton* secondary(QPushButton* button);

/// Ticks for an axis that counts hands, as value -> label: 0, a round step (1, 2 or 5 times a
/// power of ten, about a fifth of `total`) and its multiples below `total`, then `total` itself,
/// whose label would crowd out a last multiple closer than 0.4 steps. Labels have comma
/// thousands separators. A total of 0 or less gives only (0, "0").
QMap<double, QString> hand_axis_ticks(long long total);

/// Sets up a plot for the theme: every element antialiased. Every plot of the program is made
/// through this, since the plotting widget has no global switch for it.
void prepare_plot(QCustomPlot& plot);

}  // namespace quillrake::ui::kit
