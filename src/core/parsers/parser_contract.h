#pragma once

// The rules every hand-history parser shares: how a text file is cut into hands, what happens to
// a hand still being written or one that cannot be read, and how a hand's text becomes lines.
//
// A new text format plugs in by describing its file layout in a TextFormat and handing its
// per-hand parse to parse_text_file:
//
//   FileParseResult parse_foo_file(std::string_view text) {
//     static const TextFormat format{starts_with_marker("Foo Hand #"), "*** SUMMARY ***",
//                                    [](std::string_view p) { return digits_after(p, "Foo Hand #");
//                                    }};
//     return parse_text_file(text, format, [](std::string_view piece) { return parse_foo(piece);
//     });
//   }
//
// The per-hand parse throws its own error kind (derived from HandParseError) or any other
// exception; parse_text_file turns each failure into one ParseErrorEntry.

#include <cstddef>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "base/text.h"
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
  /// Pieces left out because an earlier hand of the file had the same id (the scanner keeps
  /// the first of an id anyway); counted with the scanner's duplicates.
  int duplicates = 0;
};

/// Base of every format's error kind (ParseError, XmlParseError, PokerStarsParseError, ...).
/// Carries only its message, so callers can catch one invalid-value type for all formats.
class HandParseError : public base::ValueError {
 public:
  using base::ValueError::ValueError;
};

/// Says whether a hand starts at a line start; `rest` is the text from that line start to the end.
/// Either any test, or a fixed marker text the line must start with plus an optional further test
/// (starts_with_marker): with a marker, cut_hands searches for it and tests only the lines it
/// finds instead of calling a test for every line.
class HandStartTest {
 public:
  using Test = std::function<bool(std::string_view rest)>;

  HandStartTest() = default;
  template <class F>
  requires(std::is_invocable_r_v<bool, const F&, std::string_view> &&
           !std::is_same_v<std::decay_t<F>, HandStartTest>) HandStartTest(F test)
      : test_(std::move(test)) {}  // NOLINT: any test converts implicitly
  /// Lines starting with `marker` for which `test` (when given) also holds.
  HandStartTest(std::string marker, Test test)
      : marker_(std::move(marker)), test_(std::move(test)) {}

  bool operator()(std::string_view rest) const {
    if (marker_ && !rest.starts_with(*marker_)) return false;
    return !test_ || test_(rest);
  }
  /// The fixed text every hand start begins with, when there is one.
  const std::optional<std::string>& marker() const { return marker_; }

 private:
  std::optional<std::string> marker_;
  Test test_;
};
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

/// A HandStartTest for a fixed marker text at the line start, optionally refined by `test`
/// (called only for lines that start with the marker).
HandStartTest starts_with_marker(std::string marker, HandStartTest::Test test = {});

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

/// Told of a span of the text given to parse_text_file that nothing reads again (the pieces of
/// hands already read). Called from the parse's own threads.
using TextRelease = std::function<void(std::string_view done)>;

namespace detail {
/// While it lives, parse_text_file on this thread tells `release` of the text it is done with,
/// so the owner of a large file's text can free its memory as the parse goes.
class ScopedTextRelease {
 public:
  explicit ScopedTextRelease(TextRelease release);
  ~ScopedTextRelease();
  ScopedTextRelease(const ScopedTextRelease&) = delete;
  ScopedTextRelease& operator=(const ScopedTextRelease&) = delete;

 private:
  TextRelease release_;
  const TextRelease* previous_;
};
}  // namespace detail

/// The per-file parse of a text format: cuts the text, skips an unfinished last piece (no summary
/// marker), parses every other piece with `parse_hand` and turns any exception into one entry
/// (id from `format.read_id`, else chunk_where). A piece whose id (`format.read_id`) an earlier
/// hand of the file already had is not parsed again, only counted in `duplicates`: a damaged
/// file of one hand's header repeated a million times costs no more than its text. A large file
/// is parsed on up to six threads; the result is the same. Never throws because of one hand.
FileParseResult parse_text_file(std::string_view text, const TextFormat& format,
                                const HandParser& parse_hand);

/// A hand's lines as every text parser reads them: the text trimmed, split on LF, every line
/// trimmed (white space as str.isspace()), empty lines dropped. Views into `hand_text`.
std::vector<std::string_view> prepare_lines(std::string_view hand_text);

/// The lines of prepare_lines one at a time, for a parser that reads them in order and needs
/// no list (nothing is allocated).
class LineCursor {
 public:
  explicit LineCursor(std::string_view hand_text)
      : p_(hand_text.data()), end_(hand_text.data() + hand_text.size()) {}

  /// Sets `line` to the next line and returns true; false when none is left.
  bool next(std::string_view& line) {
    while (p_ < end_) {
      const char* nl =
          static_cast<const char*>(std::memchr(p_, '\n', static_cast<size_t>(end_ - p_)));
      if (nl == nullptr) nl = end_;
      std::string_view piece(p_, static_cast<size_t>(nl - p_));
      p_ = nl + 1;
      // Most lines start and end with a printable ASCII byte, which no trim would strip.
      if (!piece.empty() && !(plain(piece.front()) && plain(piece.back())))
        piece = base::trim(piece);
      if (!piece.empty()) {
        line = piece;
        return true;
      }
    }
    return false;
  }

 private:
  static bool plain(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b > 0x20 && b < 0x80;
  }
  const char* p_;
  const char* end_;
};

}  // namespace quillrake::core::parsers
