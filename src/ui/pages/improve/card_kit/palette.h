#pragma once

#include <QColor>
#include <QString>
#include <array>
#include <utility>

// The card kit's own colours, as "#rrggbb" texts. They are not the theme's (ui/kit/theme.h):
// where a name is the same the value may differ (DIM, RED).
namespace quillrake::ui::card_kit {

/// Card fill.
inline constexpr const char* PANEL = "#161b22";
/// Tiles, the rate bar's track, the plain button's fill.
inline constexpr const char* PANEL_2 = "#1c2128";
/// Card border, the plain button's border, dashed rules.
inline constexpr const char* LINE = "#30363d";
/// Titles, layer titles, tile values by default, plain button labels.
inline constexpr const char* TEXT = "#e6edf3";
/// Sub-lines, legend text, the "before" marker, layer texts, the watching and deliberate pills.
inline constexpr const char* DIM = "#9aa4ae";
/// Scale labels, tile keys, captions, the paused pill.
inline constexpr const char* DIMMER = "#76808b";
/// The improving pill, the target band and its edges.
inline constexpr const char* GREEN = "#3fb950";
/// The resolved pill.
inline constexpr const char* GREEN_BRIGHT = "#56d364";
/// The found pill, the "now" marker.
inline constexpr const char* AMBER = "#d29922";
/// The returned pill.
inline constexpr const char* RED = "#f47067";
/// The working pill, keyboard focus.
inline constexpr const char* BLUE = "#58a6ff";
/// Primary button fill.
inline constexpr const char* PRIMARY_BG = "#238636";
/// Primary button border, and its fill under the pointer.
inline constexpr const char* PRIMARY_BORDER = "#2ea043";

/// Plain button fill under the pointer.
inline constexpr const char* PLAIN_HOVER_BG = "#21262d";
/// Plain button border under the pointer.
inline constexpr const char* PLAIN_HOVER_BORDER = "#484f58";
/// Primary button label.
inline constexpr const char* PRIMARY_TEXT = "#ffffff";

/// The rate bar's target band: GREEN at alpha 56.
QColor target_band_color();
/// The legend's target marker: GREEN at alpha 128.
QColor legend_target_color();

/// The words and colour of one status pill.
struct StatusLook {
  const char* id;
  const char* words;
  const char* color;
};

/// By the Focus status ids, plus "deliberate".
inline constexpr std::array<StatusLook, 8> STATUS{{
    {"watching", "Watching", DIM},
    {"found", "Found", AMBER},
    {"working", "Working on it", BLUE},
    {"improving", "Improving", GREEN},
    {"resolved", "Resolved", GREEN_BRIGHT},
    {"returned", "Returned", RED},
    {"paused", "Paused", DIMMER},
    {"deliberate", "Deliberate", DIM},
}};

/// The words and colour of `status`: an id STATUS lacks shows as itself in DIM.
std::pair<QString, QString> status_look(const QString& status);

}  // namespace quillrake::ui::card_kit
