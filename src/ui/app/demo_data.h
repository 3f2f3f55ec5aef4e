#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/parsers/demo_hands.h"

// The Demo profile: synthetic hands so the program can be tried without hand histories of one's
// own. Shared by Tools > Load Demo Data... and the demo_profile developer tool.
namespace quillrake::ui::app {

/// The display name of the Demo profile.
inline constexpr std::string_view DEMO_PROFILE_NAME = "Demo";

/// The profile database's file name inside a profile's data folder.
inline constexpr std::string_view DB_FILE_NAME = "qv_poker.db";

/// The id of the first profile whose display name is "Demo", or nothing.
std::optional<std::string> find_demo_profile();

/// Deletes the database in `profile_dir` with its -wal and -shm files, writes settings.json
/// anew with the Demo identity and imports `hands` demo hands, converted to US dollars like any
/// imported hand (equity at 100 iterations, DemoHero as the hero), into a new database there,
/// closed afterwards. The database file must not be open in this process. Errors reach the
/// caller.
void regenerate_demo_data(const std::filesystem::path& profile_dir,
                          int hands = core::parsers::DEMO_HAND_COUNT);

/// The exact settings.json bytes a regenerated Demo profile starts with.
std::string demo_settings_text();

}  // namespace quillrake::ui::app
