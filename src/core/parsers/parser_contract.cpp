#include "core/parsers/parser_contract.h"

#include <cstring>
#include <exception>

#include "base/text.h"
#include "core/parsers/line_match.h"

namespace quillrake::core::parsers {
namespace {

// Converts into the parsed hand, so emplace_back constructs the parser's result in place.
struct ParsedHand {
  const HandParser& parse;
  std::string_view piece;
  operator models::Hand() const { return parse(piece); }  // NOLINT: implicit on purpose
};

}  // namespace

HandStartTest starts_with_marker(std::string marker, HandStartTest::Test test) {
  return HandStartTest(std::move(marker), std::move(test));
}

std::vector<std::string_view> cut_hands(std::string_view text, const HandStartTest& starts_hand) {
  text = base::trim_left(text);
  std::vector<size_t> starts;
  const std::optional<std::string>& marker = starts_hand.marker();
  if (marker && !marker->empty()) {
    // Search for the marker's first byte instead of visiting every line: it is far rarer than a
    // line break, and a hit is compared with the whole marker only at a line start.
    const char first = marker->front();
    for (size_t pos = 0; pos < text.size();) {
      const void* hit = std::memchr(text.data() + pos, first, text.size() - pos);
      if (hit == nullptr) break;
      pos = static_cast<size_t>(static_cast<const char*>(hit) - text.data());
      if ((pos == 0 || text[pos - 1] == '\n') && has_at(text, pos, *marker) &&
          starts_hand(text.substr(pos)))
        starts.push_back(pos);
      ++pos;
    }
  } else {
    for (size_t pos = 0; pos < text.size();) {
      if (starts_hand(text.substr(pos))) starts.push_back(pos);
      const size_t nl = text.find('\n', pos);
      if (nl == std::string_view::npos) break;
      pos = nl + 1;
    }
  }
  std::vector<std::string_view> pieces;
  pieces.reserve(starts.size());
  for (size_t i = 0; i < starts.size(); ++i) {
    const size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
    pieces.push_back(text.substr(starts[i], end - starts[i]));
  }
  return pieces;
}

std::vector<std::string_view> cut_hands(std::string_view text, std::string_view marker) {
  return cut_hands(text, starts_with_marker(std::string(marker)));
}

std::optional<std::string> digits_after(std::string_view piece, std::string_view prefix) {
  if (!piece.starts_with(prefix)) return std::nullopt;
  size_t end = prefix.size();
  while (end < piece.size() && piece[end] >= '0' && piece[end] <= '9') ++end;
  if (end == prefix.size()) return std::nullopt;
  return std::string(piece.substr(prefix.size(), end - prefix.size()));
}

std::string chunk_where(size_t index) { return "chunk#" + std::to_string(index); }

FileParseResult parse_text_file(std::string_view text, const TextFormat& format,
                                const HandParser& parse_hand) {
  FileParseResult result;
  const auto pieces = cut_hands(text, format.starts_hand);
  result.hands.reserve(pieces.size());
  for (size_t i = 0; i < pieces.size(); ++i) {
    const std::string_view piece = pieces[i];
    const bool last = i + 1 == pieces.size();
    if (last && piece.find(format.summary_marker) == std::string_view::npos) break;
    std::string message;
    try {
      // Built in place: a Hand is big enough that moving it into the list shows in the profile.
      result.hands.emplace_back(ParsedHand{parse_hand, piece});
      continue;
    } catch (const std::exception& e) {
      message = e.what();
    } catch (...) {
      message = "unknown error";
    }
    std::optional<std::string> id;
    try {
      if (format.read_id) id = format.read_id(piece);
    } catch (...) {
      id.reset();
    }
    result.errors.push_back({id ? *id : chunk_where(i), std::move(message)});
  }
  return result;
}

std::vector<std::string_view> prepare_lines(std::string_view hand_text) {
  // Trimming every line also strips the text's own leading and trailing white space.
  std::vector<std::string_view> lines;
  lines.reserve(48);
  LineCursor cursor(hand_text);
  for (std::string_view line; cursor.next(line);) lines.push_back(line);
  return lines;
}

}  // namespace quillrake::core::parsers
