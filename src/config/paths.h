#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quillrake::config {

/// Name of the per-user data folder below the platform's data root.
inline constexpr const char* DATA_FOLDER_NAME = "ZUVadiz";

/// The per-user data folder: on Linux $XDG_DATA_HOME (else ~/.local/share) then "ZUVadiz";
/// on Windows %APPDATA% (else the home folder); on macOS ~/Library/Application Support.
/// Creates it and missing parents; throws std::filesystem::filesystem_error when that fails.
/// Built anew on every call.
std::filesystem::path app_data_dir();

/// The data folder of a profile: the per-user data folder itself for "default", else
/// <data>/profiles/<id>. Without an id, the active profile is read from profiles.json on every
/// call. Creates the folder and missing parents.
std::filesystem::path profile_data_dir(const std::optional<std::string>& profile_id = std::nullopt);

/// The read-only resource folder holding assets/ and CHANGELOG.md: the executable's folder (or
/// ../share/quillrake beside it) when that holds them, else the source tree. Creates nothing.
std::filesystem::path resource_dir();

/// The active profile's folder as it was when a profile file was first needed in this process.
/// settings.json, saved_filters.json and filter_panels.json stay there for the life of the
/// process: a profile switch takes effect in a new process. Creates the folder when missing.
std::filesystem::path fixed_profile_dir();

namespace detail {
/// app_data_dir() without creating anything; for callers that must not fail (logging).
std::filesystem::path app_data_dir_path();
/// Forgets the folder fixed by fixed_profile_dir(), so tests can move the data folder.
void reset_fixed_profile_dir();
}  // namespace detail

}  // namespace quillrake::config
