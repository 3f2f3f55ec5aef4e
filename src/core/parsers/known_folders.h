#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Hand-history folders that poker clients keep on this computer, offered by the first-run folder
// wizard. Only the Grosvenor client is looked for; its data folder is a Windows one, so where it
// lies is the platform layer's answer.
namespace quillrake::core::parsers {

namespace platform {
/// The folder the Grosvenor client keeps its per-player data in: %LOCALAPPDATA%\Grosvenor
/// Poker\data on Windows (the home folder's AppData\Local when LOCALAPPDATA is unset). Elsewhere
/// the client does not run: LOCALAPPDATA is honoured when set (as under Wine), else nothing.
std::optional<std::filesystem::path> grosvenor_data_folder();
}  // namespace platform

/// For every entry of the Grosvenor data folder (one per player identity), sorted by path, its
/// "History/Data/Tables" folder when that exists, as path text. Empty when the data folder is
/// missing or cannot be listed, even if some folders were found before the listing failed.
std::vector<std::string> detect_grosvenor_folders();

/// The hand-history folders found on this computer; at present those of
/// detect_grosvenor_folders().
std::vector<std::string> detect_known_folders();

}  // namespace quillrake::core::parsers
