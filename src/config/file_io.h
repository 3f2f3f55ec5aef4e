#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_writer.h"

// File plumbing shared by the profile registry, the settings store and the saved filters.
namespace quillrake::config::detail {

/// The whole file as bytes, or nothing when it is missing, cannot be read or holds more than
/// `max_bytes` (then nothing past the limit is read).
std::optional<std::string> read_file_bytes(const std::filesystem::path& path,
                                           std::uintmax_t max_bytes = UINTMAX_MAX);

/// The file parsed as JSON, or nothing when it is missing, unreadable, larger than `max_bytes`
/// or not JSON.
std::optional<base::Json> read_json_file(const std::filesystem::path& path,
                                         std::uintmax_t max_bytes = UINTMAX_MAX);

/// Writes `bytes` to `path` + ".tmp", flushes it to disk and renames it over `path`, so readers
/// see the old or the new file whole. Throws std::system_error or filesystem_error on failure;
/// the previous file then stays as it was.
void write_file_atomic(const std::filesystem::path& path, std::string_view bytes);

/// Runs `change` while holding the lock file `path` + ".lock", which other processes honour
/// for their own load-change-save of the same file; a lock left by a dead process is taken over.
/// Throws std::runtime_error when the lock stays busy for 10 s.
void with_file_lock(const std::filesystem::path& path, const std::function<void()>& change);

}  // namespace quillrake::config::detail
