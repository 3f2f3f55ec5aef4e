#pragma once

#include <QString>
#include <QUrl>
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/parsers/fingerprint_store.h"
#include "database/hand_import.h"
#include "models/hand.h"
#include "ui/app/background_importer.h"
#include "ui/kit/desktop_open.h"

class QProgressDialog;
class QWidget;

namespace quillrake::database {
class PokerDatabase;
}

// The steps every import shares, whoever starts it (the start-up, Refresh, picked and dropped
// files, the live import): preparing new hands, the daily backup, the two write steps, and the
// texts and boxes that report what an import met. Logs go to "ui.app_window".
namespace quillrake::ui::app {

/// Fewest hands of one source in a batch for the new-identity question.
inline constexpr int NEW_IDENTITY_MIN_SAMPLE = 20;
/// Share of a source's hands the hero must be missing from, and the candidate present in.
inline constexpr double NEW_IDENTITY_MIN_SHARE = 0.8;
/// Sources whose exports call the exporting account "Hero".
inline constexpr std::array<std::string_view, 3> ANONYMIZING_HERO_SOURCES = {"ggpoker", "coinpoker",
                                                                             "winning_network"};
/// Equity iterations of every import from files.
inline constexpr int IMPORT_EV_ITERATIONS = 500;

/// Asks, once per name while the process runs, whether a player seated in most hands of a
/// source the hero is missing from is the hero under another name; a yes stores the alias.
/// Changes no hand. `parent` parents the question.
void maybe_prompt_new_identity_alias(const std::vector<models::Hand>& hands,
                                     const std::string& hero, QWidget* parent = nullptr);

/// On the UI thread, before new hands are written: the new-identity question, the folding of
/// the hero's aliases into the hero, then the conversion of their money to US dollars.
void prepare_new_hands(std::vector<models::Hand>& hands, const std::string& hero,
                       QWidget* parent = nullptr);

/// The folder for automatic backups: none when the setting is unset or empty (the profile's own
/// auto_backups folder), the chosen folder for the default profile, else a sub-folder named
/// after the profile's id, so that two profiles never prune each other's backups.
std::optional<std::filesystem::path> auto_backup_dir();

/// The day's automatic lean backup of the database file `db_path` when none was made yet that
/// day, recorded as `last_auto_backup_date`. Never fails: an error is logged and the import goes
/// on. Runs on the calling thread (the live import's worker).
void daily_backup(const std::filesystem::path& db_path);

/// The text of an import's progress box while the daily backup runs.
inline constexpr const char* BACKING_UP_TEXT = "Backing up your database…";

/// The daily backup of the imports that run on the UI thread: when one is due, `box` shows
/// BACKING_UP_TEXT as a busy bar while the backup runs on a thread of its own and the event loop
/// goes on (a large database takes minutes); returns when it is done, leaving the box shown.
/// Never fails, as daily_backup.
void daily_backup_in_box(QProgressDialog& box, const std::filesystem::path& db_path);

/// The file a problem pair is about: the pair's `where` when the file failed whole, else the path
/// before its hand part ("#" and the hand id, or "#chunk#" and a number; inside a zip, the
/// member's path).
std::string problem_file(const std::string& where);

/// What problem pairs are about, for texts that count files or hands.
struct ProblemCounts {
  size_t whole_files = 0;       ///< files that could not be read at all
  size_t hands = 0;             ///< hands (or pieces of text) that could not be read
  size_t files_with_hands = 0;  ///< the other files those hands are in
  /// Every file with a problem.
  size_t files() const { return whole_files + files_with_hands; }
};
ProblemCounts count_problems(const ScanProblems& problems);

/// The text shown after a picked or dropped import; `problems` are the pairs the reading met.
QString import_summary(int files_read, long long new_hands, long long already,
                       const ScanProblems& problems);

/// The problem-report mail link: the support address, the subject "Quillrake Bug Report" and a
/// body naming the running version, then `extra` after a blank line when given; subject and
/// body percent-encoded as UTF-8.
QString bug_report_mail_link(const QString& extra = QString());
/// Opens the problem-report mail through the desktop's link handler. When no mail program takes
/// the link, an information box over `parent` gives the support address as selectable text.
void open_bug_report_email(const QString& extra = QString(), QWidget* parent = nullptr);

/// The box shown when the mail link could not be opened.
QString mail_fallback_text();
/// "Files that failed to parse ({n} total):\n", n the files the pairs are about, and the first
/// ten pairs as "{where}: {message}".
QString failed_files_text(const ScanProblems& problems);

/// The kit's link opener, which the problem-report mail goes through.
using kit::set_url_opener;

/// The notice after Refresh and every live import: the pairs not in `warned` are added to it
/// and, when there are any, reported in one warning box with an offer to mail the list.
void notify_ongoing_scan_errors(const ScanProblems& problems,
                                std::set<std::pair<std::string, std::string>>& warned,
                                QWidget* parent);

/// The UI-thread write step of the imports the player starts (the caller holds the query
/// lock): the daily backup, the preparation, then the import behind a modal progress box
/// parented to `window`; clears the pool-statistics cache when cash hands arrived. Errors of
/// the write reach the caller.
database::ImportOutcome store_hands(QWidget* window, database::PokerDatabase& db,
                                    std::vector<models::Hand>& hands, const std::string& hero);

/// The live import's write step, on the importer's worker thread and connection, without the
/// query lock: the daily backup, the import, then the fingerprints on the same connection.
database::ImportOutcome write_new_hands(
    database::PokerDatabase& db, const std::vector<models::Hand>& hands,
    const std::vector<core::parsers::FileFingerprint>& fingerprints, const std::string& hero);

/// The Refresh pipeline: the configured folders scanned against this database's fingerprints
/// under the query lock, new hands stored and the fingerprints recorded after them. Returns the
/// hands written and the scan's problems. A write error reaches the caller with nothing
/// recorded.
std::pair<long long, ScanProblems> import_new_hands(QWidget* window, database::PokerDatabase& db,
                                                    const std::string& hero);

/// The live scan on the importer's worker thread: the configured folders (read there) scanned
/// with the live guard at `now` seconds since the epoch.
LiveScan parse_live(database::PokerDatabase& db, double now);

/// What reading picked or dropped paths gave.
struct PickedImport {
  int files_read = 0;
  long long hands_read = 0;
  long long written = 0;
  ScanProblems problems;
};

/// Reads exactly `paths` (files, folders, .zip archives) behind a progress box shown after
/// 300 ms and stores the hands not yet in the database, holding the query lock throughout.
/// Records no fingerprint. A write error reaches the caller.
PickedImport import_picked_paths(QWidget* window, database::PokerDatabase& db,
                                 const std::string& hero, const std::vector<std::string>& paths);

/// Empties the pool-statistics cache after an import that brought cash hands.
void clear_pool_cache();

namespace detail {
/// One daily backup to make: the database file, today's date, the date of the last backup and
/// the folder (none for the profile's own).
struct BackupJob {
  std::filesystem::path db_path;
  std::string today;
  std::optional<std::string> last;
  std::optional<std::filesystem::path> folder;
};
/// Makes the backup of `job` and returns the date to record (nothing when none was due); the
/// default is database::create_auto_backup_if_due. Called on the thread that backs up.
using BackupMaker = std::function<std::optional<std::string>(const BackupJob& job)>;
/// Replaces the backup maker (tests watch the screen while it runs); an empty function puts the
/// real one back.
void set_backup_maker(BackupMaker maker);
/// How often clear_pool_cache ran in this process.
int pool_cache_clears();
/// Forgets every name the new-identity question asked about (a new process, for tests).
void forget_prompted_identity_candidates();
}  // namespace detail

}  // namespace quillrake::ui::app
