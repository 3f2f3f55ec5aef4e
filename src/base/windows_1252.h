#pragma once

#include <string>
#include <string_view>

// Text files that are not UTF-8. Older poker clients wrote their hand histories in the Windows
// code page of the player's machine, almost always Windows-1252 (the euro sign as the single
// byte 0x80, the pound sign as 0xA3).

namespace quillrake::base {

/// True when `bytes` is well-formed UTF-8 throughout: no stray continuation byte, truncated
/// sequence, overlong form, encoded surrogate or code point above U+10FFFF. Empty text is valid.
bool is_valid_utf8(std::string_view bytes);

/// How many bytes at the end of `bytes` begin a multi-byte UTF-8 sequence that stops before it
/// is complete (0 to 3), as in a file read while it was being written.
size_t incomplete_utf8_tail(std::string_view bytes);

/// The Windows-1252 bytes as UTF-8 text. The five bytes the code page leaves unassigned (0x81,
/// 0x8D, 0x8F, 0x90, 0x9D) become the control characters of the same number, so no byte is lost.
/// Line ends are left as they are.
std::string decode_windows_1252(std::string_view bytes);

}  // namespace quillrake::base
