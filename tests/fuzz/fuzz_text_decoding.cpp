// Feeds arbitrary bytes through the decoding the scanner gives every text file. The text must be
// valid UTF-8 with LF line ends only; bytes that are valid UTF-8 must come back unchanged apart
// from a dropped byte-order mark and their line ends, and must be reported as UTF-8, as must
// UTF-8 whose last character is cut short.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/text.h"
#include "base/windows_1252.h"
#include "core/parsers/hand_history_scanner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quillrake;
  using core::parsers::detail::TextEncoding;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto decoded = core::parsers::detail::decode_hand_bytes(bytes);
  if (!base::is_valid_utf8(decoded.text)) std::abort();
  if (decoded.text.find('\r') != std::string::npos) std::abort();
  const size_t cut = base::incomplete_utf8_tail(bytes);
  if (base::is_valid_utf8(bytes)) {
    if (decoded.encoding != TextEncoding::utf8) std::abort();
    if (decoded.text != base::decode_text(bytes)) std::abort();
  } else if (cut > 0 && base::is_valid_utf8(bytes.substr(0, bytes.size() - cut))) {
    if (decoded.encoding != TextEncoding::utf8) std::abort();
  } else if (!bytes.starts_with("\xEF\xBB\xBF")) {
    if (decoded.encoding != TextEncoding::windows_1252) std::abort();
    // Every byte gives one character, and the line ends are the only ones that merge.
    size_t line_ends = 0;
    for (size_t i = 0; i < bytes.size(); ++i)
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++line_ends;
    if (base::code_point_count(decoded.text) != bytes.size() - line_ends) std::abort();
  }
  return 0;
}
