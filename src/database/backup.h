#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_writer.h"
#include "database/sqlite.h"

// Backups of one profile's data: its database and settings.json in one zip archive. The usual
// backup is lean: the derived tables travel empty and are rebuilt at a later start, which keeps
// the archive small.
namespace quillrake::database {

/// backup.json: {"kind": "lean", "hands": n, "created": "YYYY-MM-DD"} or {"kind": "full"}.
using BackupManifest = base::Json;

/// Tables a lean backup stores empty: everything in them can be worked out again.
inline constexpr std::array<std::string_view, 14> DERIVED_TABLES = {"derived_state",
                                                                    "decision_nodes",
                                                                    "preflop_actors",
                                                                    "hand_player_stats",
                                                                    "leak_engine_cache",
                                                                    "preflop_matchup_lines",
                                                                    "population_exploit_lines",
                                                                    "stats_summary",
                                                                    "stats_summary_hands",
                                                                    "stats_summary_players",
                                                                    "population_series",
                                                                    "population_summary",
                                                                    "matchup_summary",
                                                                    "matchup_summary_players"};

/// Archive member names; only these are ever extracted.
inline constexpr const char* BACKUP_DB_MEMBER = "qv_poker.db";
inline constexpr const char* BACKUP_MANIFEST_MEMBER = "backup.json";
inline constexpr const char* BACKUP_SETTINGS_MEMBER = "settings.json";

/// Writes a lean backup of the database file `db_path` (read through connections of its own, as
/// one snapshot while other connections keep committing) with `profile_dir`/settings.json when
/// present. The archive is written beside `dest_zip_path` and moved over it in one step, so a
/// failed write leaves an existing archive untouched. Errors reach the caller.
BackupManifest create_lean_backup(const std::filesystem::path& db_path,
                                  const std::filesystem::path& profile_dir,
                                  const std::filesystem::path& dest_zip_path);

/// A full copy of the database behind `conn` through the engine's online backup, archived with
/// the manifest {"kind": "full"}.
BackupManifest create_backup(Connection& conn, const std::filesystem::path& profile_dir,
                             const std::filesystem::path& dest_zip_path);

/// `profile_dir`/auto_backups.
std::filesystem::path default_auto_backup_dir(const std::filesystem::path& profile_dir);

/// When `last_auto_backup_date` is not `today` (ISO dates), writes a lean backup
/// "auto_backup_<today>.zip" into `backup_dir` (else the default folder), keeps only the three
/// newest such archives and returns `today`; returns nothing when no backup was due.
std::optional<std::string> create_auto_backup_if_due(
    const std::filesystem::path& db_path, const std::filesystem::path& profile_dir,
    const std::string& today, const std::optional<std::string>& last_auto_backup_date,
    const std::optional<std::filesystem::path>& backup_dir = std::nullopt);

/// True when `hands` has a row and `hand_player_stats` none: a lean backup was just restored.
bool stats_need_rebuild(Connection& conn);

/// A "Quillrake Backups" folder inside a synced folder (OneDrive from the environment, else
/// Dropbox, Google Drive or My Drive in the home folder), or nothing.
std::optional<std::filesystem::path> suggested_backup_dir();

/// Replaces the profile's qv_poker.db (and settings.json when the archive has one) from the
/// archive and returns its manifest. The database connection must be closed. The archive's
/// database is extracted beside the live one and checked first; the old database is kept as
/// qv_poker.db.bak; any failure leaves the profile as it was.
BackupManifest restore_backup(const std::filesystem::path& zip_path,
                              const std::filesystem::path& profile_dir);

}  // namespace quillrake::database
