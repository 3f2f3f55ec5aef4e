/*
 * Finds the fixture folder and loads files whole: QUILLRAKE_TEST_DATA, when set, wins over the
 * source tree's tests/data, and read_file keeps bytes unchanged and throws when opening fails.
 */
#include "test_paths.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quillrake::test {

std::filesystem::path data_dir() {
  if (const char* env = std::getenv("QUILLRAKE_TEST_DATA")) return env;
  return std::filesystem::path(QUILLRAKE_SOURCE_DIR) / "tests" / "data";
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace quillrake::test
