/*
 * Works out where per-user data, profile data and read-only resources live. The data folders build
 * on each other: data_root picks the platform's base, app_data_dir adds the application folder,
 * profile_data_dir adds the profile's part, and fixed_profile_dir keeps the first answer of that
 * for the rest of the process.
 */
#include "config/paths.h"

#include <cstdlib>
#include <mutex>
#include <system_error>

#include "config/profiles.h"

namespace quillrake::config {

namespace fs = std::filesystem;

namespace {

fs::path home_dir() {
#if defined(_WIN32)
  if (const char* profile = std::getenv("USERPROFILE"); profile != nullptr && *profile != '\0') {
    return profile;
  }
#endif
  // An empty HOME counts as unset, and the absolute working directory is the last resort.
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  return fs::current_path();
}

fs::path data_root() {
#if defined(_WIN32)
  if (const char* appdata = std::getenv("APPDATA"); appdata != nullptr && *appdata != '\0') {
    return appdata;
  }
  return home_dir();
#elif defined(__APPLE__)
  return home_dir() / "Library" / "Application Support";
#else
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') return xdg;
  return home_dir() / ".local" / "share";
#endif
}

std::mutex& fixed_dir_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::optional<fs::path>& fixed_dir() {
  static std::optional<fs::path> dir;
  return dir;
}

// Either one is enough, and an error such as a missing folder counts as no.
bool holds_resources(const fs::path& dir) {
  std::error_code ec;
  return fs::is_directory(dir / "assets", ec) || fs::is_regular_file(dir / "CHANGELOG.md", ec);
}

std::optional<fs::path> executable_dir() {
#if defined(__linux__)
  std::error_code ec;
  fs::path exe = fs::canonical("/proc/self/exe", ec);
  if (!ec) return exe.parent_path();
#endif
  return std::nullopt;
}

}  // namespace

fs::path detail::app_data_dir_path() { return data_root() / DATA_FOLDER_NAME; }

fs::path app_data_dir() {
  fs::path dir = detail::app_data_dir_path();
  fs::create_directories(dir);
  return dir;
}

fs::path profile_data_dir(const std::optional<std::string>& profile_id) {
  const std::string id = profile_id ? *profile_id : get_active_profile_id();
  fs::path dir = app_data_dir();
  if (id == DEFAULT_PROFILE_ID) return dir;
  dir = dir / "profiles" / fs::path(id);
  fs::create_directories(dir);
  return dir;
}

fs::path fixed_profile_dir() {
  std::lock_guard<std::mutex> guard(fixed_dir_mutex());
  if (!fixed_dir()) {
    // Runs under the non-recursive mutex, so nothing that profile_data_dir calls may call
    // fixed_profile_dir. If it throws, nothing is stored and the next call tries again.
    fixed_dir() = profile_data_dir();
    return *fixed_dir();
  }
  // The folder may have been deleted since it was fixed.
  fs::create_directories(*fixed_dir());
  return *fixed_dir();
}

void detail::reset_fixed_profile_dir() {
  std::lock_guard<std::mutex> guard(fixed_dir_mutex());
  fixed_dir().reset();
}

fs::path resource_dir() {
  if (auto exe = executable_dir()) {
    if (holds_resources(*exe)) return *exe;
    // An executable in /usr/bin looks in /usr/share/quillrake.
    fs::path shared = exe->parent_path() / "share" / "quillrake";
    if (holds_resources(shared)) return shared;
  }
  return fs::path(QUILLRAKE_SOURCE_ROOT);
}

}  // namespace quillrake::config
