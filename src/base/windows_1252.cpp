#include "base/windows_1252.h"

#include <array>

#include "base/text.h"

namespace quillrake::base {

namespace {

// Code points of the bytes 0x80 to 0x9F; every other byte is the code point of its own number.
constexpr std::array<char32_t, 32> HIGH_CONTROLS = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";
  size_t pos = 0;
  while (pos < bytes.size()) {
    if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
      ++pos;
      continue;
    }
    // The decoder gives U+FFFD for every invalid sequence; only the character's own three bytes
    // may stand for it.
    const size_t start = pos;
    if (next_code_point(bytes, pos) == 0xFFFD && bytes.substr(start, pos - start) != REPLACEMENT)
      return false;
  }
  return true;
}

size_t incomplete_utf8_tail(std::string_view bytes) {
  const size_t end = bytes.size();
  for (size_t back = 1; back <= 3 && back <= end; ++back) {
    const auto b = static_cast<unsigned char>(bytes[end - back]);
    if (b >= 0x80 && b < 0xC0) continue;  // a continuation byte: look further back
    const size_t length = b >= 0xC2 && b < 0xE0   ? 2
                          : b >= 0xE0 && b < 0xF0 ? 3
                          : b >= 0xF0 && b < 0xF5 ? 4
                                                  : 0;
    return length > back ? back : 0;
  }
  return 0;
}

std::string decode_windows_1252(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      out += ch;
    } else if (b < 0xA0) {
      append_utf8(out, HIGH_CONTROLS[b - 0x80u]);
    } else {
      append_utf8(out, b);
    }
  }
  return out;
}

}  // namespace quillrake::base
