#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillrake::base {

/// True for every character Python's str.isspace() accepts (ASCII blanks and the separators
/// 0x1c-0x1f, NEL, NBSP, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
bool is_space(char32_t c);

/// Decodes file bytes as UTF-8: a leading byte-order mark is dropped, each invalid sequence becomes
/// U+FFFD (maximal subparts, as Python's "replace"), CR LF and lone CR become LF.
std::string decode_text(std::string_view bytes);

/// Each invalid UTF-8 sequence replaced by U+FFFD; nothing else changes.
std::string sanitize_utf8(std::string_view bytes);

/// Turns CR LF and lone CR into LF.
std::string normalize_newlines(std::string_view text);

/// Strips leading and trailing white space as str.strip() does on valid UTF-8 text.
std::string_view trim(std::string_view text);
std::string_view trim_left(std::string_view text);
std::string_view trim_right(std::string_view text);

/// Splits on LF only; a trailing LF gives no empty last line (as str.splitlines()).
std::vector<std::string_view> split_lines(std::string_view text);

/// Decodes the code point at `pos` (advancing it); invalid bytes give U+FFFD and advance by the
/// maximal invalid subpart.
char32_t next_code_point(std::string_view text, size_t& pos);
/// Appends the UTF-8 form of `c`.
void append_utf8(std::string& out, char32_t c);

/// Number of code points (invalid subparts count one each).
size_t code_point_count(std::string_view text);

bool starts_with(std::string_view text, std::string_view prefix);
bool ends_with(std::string_view text, std::string_view suffix);
/// ASCII-only lower-casing.
std::string ascii_lower(std::string_view text);

}  // namespace quillrake::base
