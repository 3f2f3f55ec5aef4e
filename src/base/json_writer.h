#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace quillrake::base {

/// JSON values keep their keys in insertion order; reading goes through nlohmann, writing through
/// `write_json` so floats and escapes come out exactly as the stored files expect.
using Json = nlohmann::ordered_json;

/// How a JSON text is laid out.
struct JsonStyle {
  int indent = -1;         ///< -1: one line; otherwise spaces per level
  bool spaced = true;      ///< one line: ", " and ": " (else "," and ":")
  bool ascii_only = true;  ///< every non-ASCII character as a lower-case \uXXXX escape
  bool escape_lt = false;  ///< every "<" as \u003c, for JSON placed inside a page's script
};

/// Files: indented by 2, ASCII-escaped.
inline constexpr JsonStyle JSON_INDENTED{2, true, true, false};
/// Database columns, cache keys and hashed text: one line with ", " and ": ", ASCII-escaped.
inline constexpr JsonStyle JSON_DATABASE{-1, true, true, false};
/// One line with "," and ":", ASCII-escaped.
inline constexpr JsonStyle JSON_TIGHT{-1, false, true, false};
/// Page payloads: one line with ", " and ": ", non-ASCII kept, "<" escaped.
inline constexpr JsonStyle JSON_PAGE{-1, true, false, true};

/// Writes `value` in `style`. Floats use the shortest round-trip text ("30.0", "1e-05"); whole
/// numbers stay integers. Throws ValueError for a NaN or infinite number. Invalid UTF-8 in a
/// string is written as U+FFFD.
std::string write_json(const Json& value, const JsonStyle& style);

/// Appends `text` to `out` as one JSON string in `style`'s escaping, as write_json writes a
/// string: for texts written piece by piece (a page's rows in parts).
void append_json_string(std::string& out, std::string_view text, const JsonStyle& style);

/// Parses JSON text; throws nlohmann::json::exception on malformed input.
Json read_json(std::string_view text);

}  // namespace quillrake::base
