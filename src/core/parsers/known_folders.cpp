/*
 * Looks for hand-history folders by taking one base folder from the environment and probing a
 * fixed subpath under each of its entries. The listing is completed and sorted before the first
 * probe. File system calls report through an error code, so a missing base folder gives an empty
 * list, not an exception.
 */
#include "core/parsers/known_folders.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace quillrake::core::parsers {

namespace fs = std::filesystem;

namespace platform {
std::optional<fs::path> grosvenor_data_folder() {
  fs::path local;
  if (const char* env = std::getenv("LOCALAPPDATA"); env != nullptr && *env != '\0') {
    local = env;
  } else {
#if defined(_WIN32)
    const char* home = std::getenv("USERPROFILE");
    if (home == nullptr || *home == '\0') return std::nullopt;
    local = fs::path(home) / "AppData" / "Local";
#else
    return std::nullopt;
#endif
  }
  return local / "Grosvenor Poker" / "data";
}
}  // namespace platform

std::vector<std::string> detect_grosvenor_folders() {
  const auto base = platform::grosvenor_data_folder();
  std::error_code ec;
  if (!base || !fs::is_directory(*base, ec)) return {};
  std::vector<fs::path> entries;
  fs::directory_iterator it(*base, ec);
  if (ec) return {};
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return {};
    entries.push_back(it->path());
  }
  // A failed increment makes the iterator equal to end, which stops the loop, so this check tells
  // a broken listing from a finished one.
  if (ec) return {};
  std::sort(entries.begin(), entries.end());
  std::vector<std::string> found;
  for (const auto& entry : entries) {
    const fs::path history = entry / "History" / "Data" / "Tables";
    if (fs::is_directory(history, ec)) found.push_back(history.string());
  }
  return found;
}

std::vector<std::string> detect_known_folders() { return detect_grosvenor_folders(); }

}  // namespace quillrake::core::parsers
