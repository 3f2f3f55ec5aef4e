#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The support bundle: one zip a player can mail to support, holding a plain-text summary of the
// installation, the profile's settings with the usage-ping id masked, and the log files. Never
// hands, hand histories or the database.
namespace quillrake::database {

class Connection;

/// The bundle's entries, in the order they are written; each log file goes under the folder.
inline constexpr const char* SUPPORT_SUMMARY_MEMBER = "summary.txt";
inline constexpr const char* SUPPORT_SETTINGS_MEMBER = "settings.json";
inline constexpr const char* SUPPORT_LOGS_FOLDER = "logs/";

/// The operating system in one line: its name and release, then the kernel and its version.
std::string os_description();

/// The summary's database lines: one per source and session type, most hands first ("  ggpoker
/// cash: 2,400 hands, <first played_at> to <last>"), then "  stats rows: <n>"; "  (no hands)"
/// alone for an empty database. A failing read appends "  (couldn't read the database: <why>)"
/// to the lines made so far instead of throwing. Takes the query lock for the two reads only.
std::vector<std::string> support_database_lines(Connection& conn);

/// What a bundle is made from.
struct SupportBundleSource {
  Connection* conn = nullptr;      ///< the profile's database, only read; required
  std::filesystem::path data_dir;  ///< the profile's folder: settings.json, qv_poker.db, backups
  std::filesystem::path log_path;  ///< the log file; its rotated copies lie beside it
  std::string app_version;
  /// Told each hand-history folder just before its files are counted, on the building thread.
  std::function<void(const std::string& folder)> before_folder;
};

/// The summary text (no line feed at the end). The hand files of each hand-history folder are
/// counted at any depth without following links into other folders. Throws when the disk's
/// size cannot be read.
std::string support_summary(const SupportBundleSource& source);

/// Writes the bundle to `dest_zip`, replacing a file of that name, and returns the path. The
/// zip is written under a temporary name beside it and moved into place only once it is whole,
/// so a failure leaves no bundle and an earlier file of that name untouched. The folder walk
/// and the zip run without the query lock; only the database reads take it. Throws on a file
/// that cannot be read or written (a rotated log that vanished meanwhile is left out).
std::filesystem::path build_support_bundle(const std::filesystem::path& dest_zip,
                                           const SupportBundleSource& source);

/// Where the save dialog proposes the bundle: "Quillrake Support <version> <YYYY-MM-DD HHMM>.zip"
/// (local time) in the home folder's "Desktop" when it exists, else in the home folder.
std::filesystem::path default_bundle_path(std::string_view app_version);

}  // namespace quillrake::database
