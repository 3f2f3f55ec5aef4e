#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json_writer.h"

// Font metrics that let the web hand-list page shorten a cell text at the same character as the
// Qt hand-list table: whole-pixel advances of the characters hand lists show and the kerning
// corrections between them, read from Qt for the table's font by tools/text_metrics. The tables
// ship as the generated file text_metrics.txt beside this header, never edited by hand.
namespace quillrake::core::display {

/// The family the Qt hand-list table draws its cells in (the bundled IBM Plex Sans stands in for
/// it), at 12 px (9 pt on a 96 DPI screen), with full hinting so that every advance is a whole
/// pixel. The generator measures exactly this font.
inline constexpr const char* TABLE_FONT_FAMILY = "Segoe UI";
inline constexpr int TABLE_FONT_PIXEL_SIZE = 12;

/// Character -> advance width in whole pixels.
using AdvanceTable = std::map<char32_t, int>;
/// (first, second) -> correction in pixels between them; only pairs whose correction is not 0.
using KerningTable = std::map<std::pair<char32_t, char32_t>, int>;

/// One table file: how it was made, and the two tables.
struct TextMetricsFile {
  /// (key, value) lines of the header in file order: "font file", "font version",
  /// "font sha256", "qt version", "size", "dpi", "command".
  std::vector<std::pair<std::string, std::string>> provenance;
  AdvanceTable advances;
  KerningTable kerning;

  /// The provenance value of `key`; empty when absent.
  std::string provenance_value(std::string_view key) const;
};

/// The characters the tables cover, in order: U+0020..U+007E, U+00A0..U+017F, the dashes,
/// quotes, bullet, ellipsis and euro sign, and the four card suits (332 in all).
const std::vector<char32_t>& metric_characters();

/// The shipped tables.
const TextMetricsFile& text_metrics();
/// Shorthands for the shipped tables.
const AdvanceTable& ADVANCES();
const KerningTable& KERNING();

/// Width of `text` in px by the tables: the sum of its characters' advances plus the kerning of
/// each pair of neighbours. Characters missing from the table count as 0 (the page measures
/// them; see web/text_metrics.js). Whole code points; invalid UTF-8 counts as U+FFFD.
int text_width(std::string_view utf8, const TextMetricsFile& metrics = text_metrics());

/// The page payload's "qt_advances": character text -> advance.
base::Json advances_json(const TextMetricsFile& metrics = text_metrics());
/// The page payload's "qt_kerning": text of the two characters -> correction.
base::Json kerning_json(const TextMetricsFile& metrics = text_metrics());

/// The file text for `metrics`: a comment header with the provenance, then one
/// "advance U+XXXX <px>" line per character and one "kerning U+XXXX U+XXXX <px>" line per pair.
std::string format_metrics_file(const TextMetricsFile& metrics);

/// Reads a file written by format_metrics_file(). Throws base::ValueError naming the line for
/// anything else.
TextMetricsFile parse_metrics_file(std::string_view text);

}  // namespace quillrake::core::display
