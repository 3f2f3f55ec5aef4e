#pragma once

#include <QString>
#include <QStringList>

// The program's fonts: IBM Plex Sans and Mono are embedded at build time (from .deps/fonts, which
// scripts/install-deps.sh fills) under the resource folder ":/fonts/", and stand in for the
// Windows families that style sheets and painted widgets name. Glyphs Plex lacks come from the
// installed DejaVu fonts.
namespace quillrake::ui::kit {

/// The family for text (IBM Plex Sans takes its place).
inline constexpr const char* UI_FAMILY = "Segoe UI";
/// The fixed-width family (IBM Plex Mono takes its place).
inline constexpr const char* MONO_FAMILY = "Consolas";
/// The family for suit and other symbols (DejaVu Sans takes its place).
inline constexpr const char* SYMBOL_FAMILY = "Segoe UI Symbol";
/// The serif family (DejaVu Serif takes its place).
inline constexpr const char* SERIF_FAMILY = "Georgia";

/// Registers the embedded faces with Qt's font database and maps the Windows family names onto
/// them and onto DejaVu. Needs a QGuiApplication; call it on the UI thread before any style sheet
/// or font is set (install() does). Later calls do nothing. Returns whether every face loaded.
bool register_fonts();

/// The embedded font files, as resource paths (":/fonts/IBMPlexSans-Regular.woff2", ...), for
/// pages that declare them with @font-face.
QStringList font_resource_paths();

}  // namespace quillrake::ui::kit
