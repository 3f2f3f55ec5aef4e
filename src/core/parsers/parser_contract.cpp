#include "core/parsers/parser_contract.h"

#include <exception>

#include "base/text.h"

namespace quillrake::core::parsers {

namespace {

bool is_plain(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b > 0x20 && b < 0x80;
}

}  // namespace

HandStartTest starts_with_marker(std::string marker) {
  return [marker = std::move(marker)](std::string_view rest) { return rest.starts_with(marker); };
}

std::vector<std::string_view> cut_hands(std::string_view text, const HandStartTest& starts_hand) {
  text = base::trim_left(text);
  std::vector<size_t> starts;
  for (size_t pos = 0; pos < text.size();) {
    if (starts_hand(text.substr(pos))) starts.push_back(pos);
    const size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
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
  return cut_hands(text, [marker](std::string_view rest) { return rest.starts_with(marker); });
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
      result.hands.push_back(parse_hand(piece));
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
  // One pass, no intermediate list: this runs for every hand of every file.
  const std::string_view text = base::trim(hand_text);
  std::vector<std::string_view> lines;
  lines.reserve(48);
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view line = text.substr(start, nl - start);
    // Most lines start and end with a printable ASCII byte, which no trim would strip.
    if (!line.empty() && !(is_plain(line.front()) && is_plain(line.back()))) line = base::trim(line);
    if (!line.empty()) lines.push_back(line);
    start = nl + 1;
  }
  return lines;
}

}  // namespace quillrake::core::parsers
