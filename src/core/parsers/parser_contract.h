#pragma once

// The rules every hand-history parser shares: how a text file is cut into hands, what happens to
// a hand still being written or one that cannot be read, and how a hand's text becomes lines.
//
// A new text format plugs in by describing its file layout in a TextFormat and handing its
// per-hand parse to parse_text_file:
//
//   FileParseResult parse_foo_file(std::string_view text) {
//     static const TextFormat format{starts_with_marker("Foo Hand #"), "*** SUMMARY ***",
//                                    [](std::string_view p) { return digits_after(p, "Foo Hand #"); }};
//     return parse_text_file(text, format, [](std::string_view piece) { return parse_foo(piece); });
//   }
//
// The per-hand parse throws its own error kind (derived from HandParseError) or any other
// exception; parse_text_file turns each failure into one ParseErrorEntry.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "models/hand.h"

namespace quillrake::core::parsers {

/// One hand or file that could not be read. `where` is the hand id, "chunk#" and the piece's
/// 0-based number when no id could be read, or the XML game code; the scanner prefixes the path.
struct ParseErrorEntry {
  std::string where;
  std::string message;
  bool operator==(const ParseErrorEntry&) const = default;
};

/// What a per-file parse returns: the hands and the failures, both in file order.
struct FileParseResult {
  std::vector<models::Hand> hands;
  std::vector<ParseErrorEntry> errors;
};

/// Base of every format's error kind (ParseError, XmlParseError, PokerStarsParseError, ...).
/// Carries only its message, so callers can catch one invalid-value type for all formats.
class HandParseError : public base::ValueError {
 public:
  using base::ValueError::ValueError;
};

/// True when a hand starts at a line start; `rest` is the text from that line start to the end.
using HandStartTest = std::function<bool(std::string_view rest)>;
/// Reads the hand id from the start of a piece; nullopt when the format's id pattern does not fit.
using HandIdReader = std::function<std::optional<std::string>(std::string_view piece)>;
/// The format's per-hand parse of one piece.
using HandParser = std::function<models::Hand(std::string_view piece)>;

/// How a text format's files are cut into hands.
struct TextFormat {
  /// Where hands start (see starts_with_marker for the usual fixed text).
  HandStartTest starts_hand;
  /// A last piece without this text is a hand still being written and is skipped silently.
  std::string summary_marker;
  /// The id pattern used to name a failed piece.
  HandIdReader read_id;
};

/// A HandStartTest for a fixed marker text at the line start.
HandStartTest starts_with_marker(std::string marker);

/// Cuts `text` before every line that starts a hand. A marker counts only at the start of the
/// text or right after a line break; leading white space of the whole text is skipped first (so a
/// file whose first line is indented keeps its first hand). Text before the first hand is dropped.
/// Each piece runs up to the next hand start or the end, line breaks included. Views into `text`.
std::vector<std::string_view> cut_hands(std::string_view text, const HandStartTest& starts_hand);
/// cut_hands with a fixed marker text.
std::vector<std::string_view> cut_hands(std::string_view text, std::string_view marker);

/// The ASCII digits right after `prefix` at the very start of `piece`; nullopt when the piece
/// does not start with the prefix or no digit follows it.
std::optional<std::string> digits_after(std::string_view piece, std::string_view prefix);

/// "chunk#" and the piece's number: the where of a failed piece without a readable id.
std::string chunk_where(size_t index);

/// The per-file parse of a text format: cuts the text, skips an unfinished last piece (no summary
/// marker), parses every other piece with `parse_hand` and turns any exception into one entry
/// (id from `format.read_id`, else chunk_where). Never throws because of one hand.
FileParseResult parse_text_file(std::string_view text, const TextFormat& format,
                                const HandParser& parse_hand);

/// A hand's lines as every text parser reads them: the text trimmed, split on LF, every line
/// trimmed (white space as str.isspace()), empty lines dropped. Views into `hand_text`.
std::vector<std::string_view> prepare_lines(std::string_view hand_text);

}  // namespace quillrake::core::parsers
