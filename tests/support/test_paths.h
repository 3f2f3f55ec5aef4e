#pragma once

#include <filesystem>
#include <string>

namespace quillrake::test {

/// The folder of our own fixtures, tests/data.
std::filesystem::path data_dir();
/// Reads a whole file as bytes; fails the test on error.
std::string read_file(const std::filesystem::path& path);

}  // namespace quillrake::test
