#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The registry of profiles in profiles.json: which profiles exist and which one is active.
// Every call reads the file again; nothing is cached.
namespace quillrake::config {

inline constexpr std::string_view DEFAULT_PROFILE_ID = "default";
inline constexpr std::string_view DEFAULT_DISPLAY_NAME = "Default";

/// profiles.json in the per-user data folder (creates that folder).
std::filesystem::path registry_path();

/// (id, display name) pairs: "default" first, then the other ids in code-point order; an entry
/// without a display name is paired with its id. A missing or damaged file reads as the built-in
/// registry of the one "default" profile.
std::vector<std::pair<std::string, std::string>> list_profiles();

/// The "active" member, or "default" when missing; not checked against the registered ids.
std::string get_active_profile_id();

/// The active profile's display name, or the active id when it has no entry or name.
std::string get_active_display_name();

/// Marks a registered profile active and saves. Throws base::ValueError
/// "Unknown profile: <id>" for an id that is not registered (the file is left alone).
void set_active_profile(std::string_view profile_id);

/// Registers a profile named `display_name` (trimmed) and returns its new id, made of a-z, 0-9
/// and "_" and made unique with "_2", "_3"...; does not switch to it. Throws base::ValueError
/// "Profile name can't be empty." for a blank name.
std::string create_profile(std::string_view display_name);

}  // namespace quillrake::config
