/*
 * Decodes, repairs and trims UTF-8 text, with next_code_point as the shared decoder: validation,
 * stripping and counting go through it, so they agree on where a character or an invalid sequence
 * ends. decode_text chains the steps: it drops a byte-order mark, repairs the bytes with
 * sanitize_utf8 and unifies line ends if a CR is present. The trim functions and split_lines
 * return views into the caller's text, which must outlive them.
 */
#include "base/text.h"

#include <cstdint>
#include <cstring>

namespace quillrake::base {

bool is_space(char32_t c) {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x1C:
    case 0x1D:
    case 0x1E:
    case 0x1F:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// `pos` must be below text.size(), as the lead byte is read unchecked. Every path advances `pos`
// by at least one, which is what ends the callers' loops.
char32_t next_code_point(std::string_view text, size_t& pos) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char b0 = byte(pos);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  // Lead byte ranges and the allowed range of the second byte; later bytes are 80..BF.
  int need = 0;
  // Four lead bytes narrow this range: E0 and F0 to bar overlong forms, ED to bar surrogates, F4
  // to bar values above U+10FFFF.
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  char32_t cp = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    ++pos;
    return 0xFFFD;
  }
  size_t i = pos + 1;
  for (int k = 0; k < need; ++k, ++i) {
    if (i >= text.size()) {
      pos = i;
      return 0xFFFD;
    }
    unsigned char b = byte(i);
    unsigned char l = k == 0 ? lo : 0x80;
    unsigned char h = k == 0 ? hi : 0xBF;
    // For E2 82 41, the 41 fails here at k = 1: `pos` stops on it and one U+FFFD stands for E2 82.
    if (b < l || b > h) {
      // The maximal invalid subpart ends before this byte, which starts the next sequence.
      pos = i;
      return 0xFFFD;
    }
    // E2 82 AC builds up as 0x02, 0x82, 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  pos = i;
  return cp;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

namespace {

constexpr uint64_t HIGH_BITS = 0x8080808080808080ULL;

// Eight bytes at `p` as one word, for the all-ASCII test.
uint64_t load8(const char* p) {
  uint64_t w;
  // Copying with memcpy is valid at any address, whereas reading through a cast pointer would need
  // alignment.
  std::memcpy(&w, p, sizeof w);
  return w;
}

// End of the run of ASCII bytes starting at `pos`, stepping eight bytes at a time.
size_t ascii_run_end(std::string_view bytes, size_t pos) {
  while (pos + 8 <= bytes.size() && (load8(bytes.data() + pos) & HIGH_BITS) == 0) pos += 8;
  while (pos < bytes.size() && static_cast<unsigned char>(bytes[pos]) < 0x80) ++pos;
  return pos;
}

// Decodes the sequence at `pos` (advancing it); false when it is invalid. A U+FFFD in the input
// is valid.
bool next_sequence_valid(std::string_view bytes, size_t& pos) {
  const size_t start = pos;
  const char32_t c = next_code_point(bytes, pos);
  // Length alone cannot tell a real U+FFFD from an error: a cut-off F0 9F 98 also consumes three
  // bytes, so the bytes are compared too.
  return c != 0xFFFD || (pos - start == 3 && bytes.substr(start, 3) == "\xEF\xBF\xBD");
}

// Length of the longest valid UTF-8 prefix of `bytes`.
size_t valid_prefix(std::string_view bytes) {
  size_t pos = 0;
  while (true) {
    pos = ascii_run_end(bytes, pos);
    if (pos >= bytes.size()) return pos;
    // Decoding advances a copy, so on failure `pos` still marks the end of the valid prefix.
    size_t next = pos;
    if (!next_sequence_valid(bytes, next)) return pos;
    pos = next;
  }
}

}  // namespace

std::string sanitize_utf8(std::string_view bytes) {
  // Hand histories are nearly always valid: check first, then copy once.
  size_t pos = valid_prefix(bytes);
  if (pos == bytes.size()) return std::string(bytes);
  std::string out;
  // Replacing a single invalid byte adds two bytes, so the result can outgrow the input.
  out.reserve(bytes.size() + 16);
  out.append(bytes.substr(0, pos));
  while (pos < bytes.size()) {
    const size_t run = ascii_run_end(bytes, pos);
    out.append(bytes.substr(pos, run - pos));
    pos = run;
    if (pos >= bytes.size()) break;
    const size_t start = pos;
    if (next_sequence_valid(bytes, pos)) {
      out.append(bytes.substr(start, pos - start));
    } else {
      append_utf8(out, 0xFFFD);
    }
  }
  return out;
}

std::string normalize_newlines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r') {
      out += '\n';
      // Skipping the LF keeps CR LF from giving two line ends; CR CR LF still gives two.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += c;
    }
  }
  return out;
}

std::string decode_text(std::string_view bytes) {
  // This must come first: the mark is valid UTF-8, so sanitize_utf8 would keep it.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  std::string valid = sanitize_utf8(bytes);
  if (valid.find('\r') == std::string::npos) return valid;
  return normalize_newlines(valid);
}

std::string_view trim_left(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[pos]);
    if (b < 0x80) {
      if (!is_space(b)) break;
      ++pos;
      continue;
    }
    size_t next = pos;
    // An invalid sequence decodes to U+FFFD, which is no space, so trimming stops there.
    if (!is_space(next_code_point(text, next))) break;
    pos = next;
  }
  return text.substr(pos);
}

std::string_view trim_right(std::string_view text) {
  size_t end = text.size();
  while (end > 0) {
    unsigned char b = static_cast<unsigned char>(text[end - 1]);
    if (b < 0x80) {
      if (!is_space(b)) break;
      --end;
      continue;
    }
    // Step back to the lead byte of the last character (at most 4 bytes).
    size_t start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
      --start;
    size_t p = start;
    char32_t c = next_code_point(text, p);
    // The decoded character must end exactly at `end`. For "a" followed by a stray 80, `start`
    // steps back to "a", whose decoding ends one byte short, and the stray byte stays.
    if (p != end || !is_space(c)) break;
    end = start;
  }
  return text.substr(0, end);
}

std::string_view trim(std::string_view text) {
  // Most lines start and end with a visible ASCII character: nothing to strip.
  if (!text.empty()) {
    const auto first = static_cast<unsigned char>(text.front());
    const auto last = static_cast<unsigned char>(text.back());
    // Non-ASCII ends take the slow path, since they may belong to a space such as U+3000.
    if (first > 0x20 && first < 0x80 && last > 0x20 && last < 0x80) return text;
  }
  return trim_right(trim_left(text));
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  // "a\n\nb" gives "a", "" and "b"; empty text gives no lines at all.
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return lines;
}

size_t code_point_count(std::string_view text) {
  size_t n = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    next_code_point(text, pos);
    ++n;
  }
  return n;
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.starts_with(prefix);
}
bool ends_with(std::string_view text, std::string_view suffix) { return text.ends_with(suffix); }

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  // Bytes of multi-byte characters lie outside A to Z, so they pass through unchanged.
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace quillrake::base
