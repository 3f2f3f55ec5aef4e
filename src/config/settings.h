#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_writer.h"

// The per-profile settings.json. Nothing is cached: every getter reads the file again, every
// setter loads it, changes one key and saves the whole map under a lock shared by every process
// that writes the file. Getters never fail: a missing, damaged or mistyped value gives the
// key's default.
namespace quillrake::config {

using StringList = std::vector<std::string>;

/// Where the replayer may draw the hero's seat, in the order its option lists them.
inline constexpr std::array<std::string_view, 5> PREFERRED_SEAT_CHOICES = {"bottom", "top", "left",
                                                                           "right", "actual"};

/// The largest settings.json read (1 MiB; the 29 keys take a few KiB). A larger file is damage:
/// it is not loaded (every getter would read it whole) but logged and read as the defaults.
inline constexpr std::uintmax_t MAX_SETTINGS_FILE_BYTES = std::uintmax_t{1} << 20;

/// settings.json of the profile active when a profile file was first used in this process.
std::filesystem::path settings_path();

/// The 21 keys with table defaults, in table order, overlaid by the file's object; keys only in
/// the file follow in file order. A missing or damaged file, one whose top level is not an
/// object, or one over MAX_SETTINGS_FILE_BYTES, reads as the defaults alone.
base::Json load_settings();

/// Writes `settings` (an object) as the whole file: indented by 2, ASCII-escaped, through a
/// temporary file and an atomic rename. Throws base::ValueError for a non-object or a non-finite
/// number, std::system_error or filesystem_error when the write fails.
void save_settings(const base::Json& settings);

/// Other seat names of the hero, without duplicates and sorted.
StringList get_hero_aliases();
/// Adds one alias; the stored list stays de-duplicated and sorted by code point.
void add_hero_alias(std::string_view name);
/// Replaces the aliases; duplicates are dropped and the list sorted by code point.
void set_hero_aliases(const StringList& names);

/// The hero's seat name; nothing until a first run has completed.
std::optional<std::string> get_hero_name();
void set_hero_name(const std::optional<std::string>& name);

/// The reporting currency symbol chosen at the first run.
std::optional<std::string> get_currency_symbol();
void set_currency_symbol(const std::optional<std::string>& symbol);

/// Columns of the By Position table; nothing (or empty) means the page's own default set.
std::optional<StringList> get_position_table_stat_ids();
void set_position_table_stat_ids(const std::optional<StringList>& ids);

/// Cards of the Overall page; nothing (or empty) means every stat of the registry.
std::optional<StringList> get_overall_stat_ids();
void set_overall_stat_ids(const std::optional<StringList>& ids);

/// The rakeback deal in percent (0 to 100); nothing means none.
std::optional<double> get_rakeback_pct();
/// Throws base::ValueError for a non-finite number before the file is touched.
void set_rakeback_pct(std::optional<double> pct);

/// Statistics plotted by the Trend page; nothing (or empty) means the page's default list.
std::optional<StringList> get_trend_stat_ids();
void set_trend_stat_ids(const std::optional<StringList>& ids);

/// Days in one Trend bucket; 14 when unset or not a whole number of at least one day.
int get_trend_interval_days();
void set_trend_interval_days(int days);

/// Folders scanned at start and on Refresh and watched live.
StringList get_hand_history_dirs();
void set_hand_history_dirs(const StringList& dirs);

/// Least number of called river bets a group needs to be shown; default 100.
int get_population_exploit_min_sample();
void set_population_exploit_min_sample(int sample);

/// Widest 95% confidence interval, as a fraction, of a shown finding; default 0.05.
double get_population_exploit_max_ci();
/// Throws base::ValueError for a non-finite number before the file is touched.
void set_population_exploit_max_ci(double ci);

/// The program version of the last start.
std::optional<std::string> get_last_seen_version();
void set_last_seen_version(const std::optional<std::string>& version);

/// Watch the hand-history folders while the program runs; default true.
bool get_live_auto_refresh_enabled();
void set_live_auto_refresh_enabled(bool enabled);

/// The sidebar is shrunk to its icon rail; default false.
bool get_sidebar_collapsed();
void set_sidebar_collapsed(bool collapsed);

/// Check for a new version once a day; default true.
bool get_auto_update_check();
void set_auto_update_check(bool enabled);

/// Day (YYYY-MM-DD, local) of the last automatic update check that got an answer.
std::optional<std::string> get_last_update_check_date();
void set_last_update_check_date(const std::optional<std::string>& day);

/// A version the player chose to skip.
std::optional<std::string> get_skipped_update_version();
void set_skipped_update_version(const std::optional<std::string>& version);

/// The usage ping's random identifier (a version 4 UUID as text).
std::optional<std::string> get_usage_ping_id();
void set_usage_ping_id(const std::optional<std::string>& id);

/// The player agreed to the usage ping; default false.
bool get_usage_ping_enabled();
void set_usage_ping_enabled(bool enabled);

/// The one-time usage-ping question has been shown; default false.
bool get_usage_ping_asked();
void set_usage_ping_asked(bool asked);

/// Day (YYYY-MM-DD, local) of the last usage ping sent.
std::optional<std::string> get_usage_ping_last_sent_at();
void set_usage_ping_last_sent_at(const std::optional<std::string>& day);

/// One of PREFERRED_SEAT_CHOICES; "bottom" when unset or stored as anything else.
std::string get_preferred_seat();
/// Throws base::ValueError "Unknown preferred seat '<v>', must be one of ('bottom', 'top',
/// 'left', 'right', 'actual')" for any other value, before the file is touched.
void set_preferred_seat(std::string_view seat);

/// The replayer hides player names; default false.
bool get_replayer_hide_names();
void set_replayer_hide_names(bool hide);

/// The replayer shows opponents' cards the hand history reveals; default true.
bool get_replayer_show_known_hole_cards();
void set_replayer_show_known_hole_cards(bool show);

/// The replayer shows the hero's cards; default true.
bool get_replayer_show_hero_hole_cards();
void set_replayer_show_hero_hole_cards(bool show);

/// The replayer shows amounts in big blinds (false: the hand's own currency); default true.
bool get_replayer_chips_in_bb();
void set_replayer_chips_in_bb(bool in_bb);

/// Day (YYYY-MM-DD, local) of the last automatic backup.
std::optional<std::string> get_last_auto_backup_date();
void set_last_auto_backup_date(const std::optional<std::string>& day);

/// The decision-node version, as text, for which the re-analysis question was last shown.
std::optional<std::string> get_nodes_rebuild_prompted();
void set_nodes_rebuild_prompted(const std::optional<std::string>& version);

/// Folder for the automatic backups; nothing means the profile's auto_backups folder.
std::optional<std::string> get_auto_backup_dir();
void set_auto_backup_dir(const std::optional<std::string>& dir);

}  // namespace quillrake::config
