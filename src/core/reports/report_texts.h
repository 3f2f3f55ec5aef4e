#pragma once

#include <string>
#include <string_view>

// What the on-demand report dialogs share: the colour a text is drawn in, named by the theme's
// palette so the dialogs only map it, and the one failure line.
namespace quillrake::core::reports {

/// The theme colour a report text is drawn in.
enum class Tone {
  text,  ///< TEXT
  dim,   ///< DIM
  green,
  red,
  orange,
};

/// A text and its colour.
struct ToneText {
  std::string text;
  Tone tone = Tone::text;
  bool operator==(const ToneText&) const = default;
};

/// The status line of a report whose load failed: "Couldn't build this report: {message}".
inline std::string report_error_text(std::string_view message) {
  return "Couldn't build this report: " + std::string(message);
}

}  // namespace quillrake::core::reports
