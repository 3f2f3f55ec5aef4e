#pragma once

#include <QFont>
#include <QString>

// The Focus page family draws its text in IBM Plex at CSS pixel sizes, weights and letter
// spacings, so it can follow that page design's measures; no other window uses these fonts.
namespace quillrake::ui::card_kit {

inline constexpr const char* SANS = "IBM Plex Sans";
inline constexpr const char* MONO = "IBM Plex Mono";

/// Registers the embedded fonts on the first call (kit::register_fonts). Answers, every call,
/// whether both SANS and MONO are known to Qt's font database; the answer is informational.
bool load_fonts();

/// A font of `family` at `px` CSS pixels (a whole number as a pixel size, anything else as a
/// point size of px x 0.75, which is px pixels at 96 dpi), CSS `weight` (400, 500, 600, 700),
/// with `letter_spacing_em` x px absolute spacing when that is not 0. Falls back to "Segoe UI
/// Symbol" and then "Segoe UI" for characters the family lacks; no hinting, antialiased.
QFont font(const QString& family, double px, int weight = 400, double letter_spacing_em = 0.0);
/// font(SANS, px, weight).
QFont sans(double px, int weight = 400);
/// font(MONO, px, weight, letter_spacing_em).
QFont mono(double px, int weight = 500, double letter_spacing_em = 0.0);

/// The CSS pixel size a font from `font` was made with: its pixel size when it has one, else its
/// point size / 0.75.
double px_of(const QFont& font);

namespace detail {
/// For tests: marks registration as done without registering anything, as if the font files
/// were missing. Call it before any other function here.
void skip_font_registration();
}  // namespace detail

}  // namespace quillrake::ui::card_kit
