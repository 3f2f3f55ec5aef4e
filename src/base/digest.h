#pragma once

#include <string>
#include <string_view>

namespace quillrake::base {

/// Lower-case hex SHA-1 of the bytes.
std::string sha1_hex(std::string_view bytes);
/// Lower-case hex SHA-256 of the bytes.
std::string sha256_hex(std::string_view bytes);
/// 64-bit FNV-1a of the bytes.
unsigned long long fnv1a_64(std::string_view bytes);

}  // namespace quillrake::base
