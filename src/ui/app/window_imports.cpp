/*
 * Scans hand files, prepares the hands and writes them to the database, with a daily backup ahead
 * of the write and messages for what could not be read. Folder and picked-file imports hold the
 * query lock and go through store_hands, which shows progress in a box. The background import is
 * split into parse_live, prepare_new_hands and write_new_hands, to be called in that order.
 * Preparing must come before writing, since it folds aliases into the hero's name and converts
 * amounts to USD. The names already asked about, the backup maker and the count of cache clears
 * are kept for the whole process.
 */
#include "ui/app/window_imports.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "base/iso_datetime.h"
#include "base/number_text.h"
#include "config/logging.h"
#include "config/profiles.h"
#include "config/settings.h"
#include "config/version.h"
#include "core/parsers/hand_history_scanner.h"
#include "core/parsers/hero_detection.h"
#include "core/parsers/usd_conversion.h"
#include "database/backup.h"
#include "database/poker_database.h"
#include "database/query_lock.h"
#include "database/stats_queries.h"
#include "models/sites.h"
#include "ui/app/periods.h"
#include "ui/kit/asker.h"
#include "ui/kit/desktop_open.h"
#include "ui/kit/progress_box.h"

namespace quillrake::ui::app {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const config::Logger& logger() { return config::get_logger("ui.app_window"); }

// The length is passed along because a string_view need not end in a null character.
QString q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString grouped(long long n) { return QString::fromStdString(base::grouped_int(n)); }

// Measured on the steady clock, so a change of the system time cannot distort the logged duration.
double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Every name asked about while the process runs, whatever the answer.
std::set<std::string>& prompted_identity_candidates() {
  static std::set<std::string> names;
  return names;
}

bool seats(const models::Hand& hand, const std::string& name) {
  return std::any_of(hand.players.begin(), hand.players.end(),
                     [&](const models::Player& p) { return p.name == name; });
}

// The group must not be empty, since its size is the divisor. A name seated in 30 of 40 hands
// gives 0.75.
double share_seating(const std::vector<const models::Hand*>& group, const std::string& name) {
  const auto n = std::count_if(group.begin(), group.end(),
                               [&](const models::Hand* h) { return seats(*h, name); });
  return static_cast<double>(n) / static_cast<double>(group.size());
}

bool is_anonymizing(const std::string& source) {
  return std::find(ANONYMIZING_HERO_SOURCES.begin(), ANONYMIZING_HERO_SOURCES.end(), source) !=
         ANONYMIZING_HERO_SOURCES.end();
}

QString identity_question(const std::string& candidate, const std::string& source,
                          const std::string& hero) {
  const QString who = q(candidate);
  const QString me = q(hero);
  QString explanation;
  // The name "Hero" gets the site-specific wording only for a source known to use it as a label.
  // From any other source it is treated like an ordinary player name.
  if (candidate == "Hero" && is_anonymizing(source)) {
    const QString site = q(models::site_label(source));
    explanation = site +
                  QStringLiteral(
                      " hand histories always label your own seat as \"Hero\" rather "
                      "than your real ") +
                  site +
                  QStringLiteral(
                      " username, so Quillrake can't tell on its own that these hands "
                      "are yours (") +
                  me + QStringLiteral("'s) unless it's told.");
  } else {
    explanation = QStringLiteral("These hands are mostly played by \"") + who +
                  QStringLiteral(
                      "\" — if that's you under a different username on another "
                      "site, Quillrake can't tell on its own that it's the same "
                      "person as ") +
                  me + QStringLiteral(" unless it's told.");
  }
  return explanation + QStringLiteral("\n\nAdd \"") + who + QStringLiteral("\" as an alias for ") +
         me + QStringLiteral(" now, so these hands are counted correctly from the start?");
}

}  // namespace

// Looks in each source for a player who sits in most of the hands while the known hero does not,
// and offers that name as an alias. Sources are judged one by one, so a large import from one site
// cannot hide an unknown name from another.
void maybe_prompt_new_identity_alias(const std::vector<models::Hand>& hands,
                                     const std::string& hero, QWidget* parent) {
  std::set<std::string> known = {hero};
  for (const std::string& alias : config::get_hero_aliases()) known.insert(alias);

  // Groups by source in the order the sources first appear.
  std::vector<std::string> order;
  std::map<std::string, std::vector<const models::Hand*>> groups;
  for (const models::Hand& hand : hands) {
    // Hands without a source are judged together as one group under the empty name.
    const std::string source = hand.source.value_or("");
    auto [it, added] = groups.try_emplace(source);
    // True only at a source's first hand, so each source enters the order once. The map alone
    // would give them alphabetically.
    if (added) order.push_back(source);
    it->second.push_back(&hand);
  }

  for (const std::string& source : order) {
    const std::vector<const models::Hand*>& group = groups[source];
    // In a small group an opponent may share nearly all hands with the player, so no name can be
    // told apart reliably.
    if (static_cast<int>(group.size()) < NEW_IDENTITY_MIN_SAMPLE) continue;
    // This test counts the hero's main name only. Hands under an alias get past it and are stopped
    // by the check of known names below.
    if (share_seating(group, hero) >= NEW_IDENTITY_MIN_SHARE) continue;
    std::vector<models::Hand> copies;
    copies.reserve(group.size());
    for (const models::Hand* h : group) {
      // Only the players are copied, which spares the cost of copying whole hands. The detection
      // therefore has nothing but the seated players to go by.
      models::Hand slim;
      slim.players = h->players;
      copies.push_back(std::move(slim));
    }
    const std::string candidate = core::parsers::detect_hero(copies);
    if (known.contains(candidate) || prompted_identity_candidates().contains(candidate)) continue;
    // The detected name may be merely the most likely one, so it has to meet the same share that
    // was asked of the hero.
    if (share_seating(group, candidate) < NEW_IDENTITY_MIN_SHARE) continue;

    // Recorded before the answer is known, so "Not now" also keeps the question from coming back
    // until the program restarts.
    prompted_identity_candidates().insert(candidate);
    const int answer = kit::ask_choice(
        parent, kit::BoxIcon::information, QStringLiteral("New player identity detected"),
        identity_question(candidate, source, hero),
        {kit::BoxButton::custom(QStringLiteral("Yes, add it"), kit::ButtonRole::yes),
         kit::BoxButton::custom(QStringLiteral("Not now"), kit::ButtonRole::no)});
    // The answer is the button's position in the list above, so reordering the buttons would
    // change what 0 means.
    if (answer == 0) {
      config::add_hero_alias(candidate);
      known.insert(candidate);
    }
  }
}

// Shared by both ways of importing: store_hands calls it directly, and the background importer
// gets it as a callback between parsing and writing. It may open a question box, so it has to run
// on the UI thread.
void prepare_new_hands(std::vector<models::Hand>& hands, const std::string& hero, QWidget* parent) {
  maybe_prompt_new_identity_alias(hands, hero, parent);
  // Reads the aliases again, so a name added a moment ago is folded in already.
  core::parsers::normalize_hero_aliases(hands, hero, config::get_hero_aliases());
  core::parsers::convert_hands_to_usd(hands);
}

std::optional<fs::path> auto_backup_dir() {
  const std::optional<std::string> chosen = config::get_auto_backup_dir();
  if (!chosen || chosen->empty()) return std::nullopt;
  const std::string profile = config::get_active_profile_id();
  // The default profile uses the chosen folder itself and other profiles a subfolder named by
  // their id. With "backups" chosen, profile "p2" gets "backups/p2", so backups of different
  // profiles stay apart.
  if (profile == config::DEFAULT_PROFILE_ID) return fs::path(*chosen);
  return fs::path(*chosen) / profile;
}

namespace {

// Empty unless detail::set_backup_maker has set one; make_backup then uses the real database
// backup.
detail::BackupMaker& backup_maker() {
  static detail::BackupMaker maker;
  return maker;
}

// The backup due today, with the settings it needs read on the calling thread; nothing when one
// was made today already.
std::optional<detail::BackupJob> due_backup(const fs::path& db_path) {
  detail::BackupJob job{db_path, base::format_date(today()), config::get_last_auto_backup_date(),
                        auto_backup_dir()};
  if (job.last == job.today) return std::nullopt;
  return job;
}

// Makes the backup; an error is logged and gives nothing to record.
std::optional<std::string> make_backup(const detail::BackupJob& job) {
  // Everything is caught for two reasons: a failed backup must not stop the import, and an
  // exception leaving the worker thread of daily_backup_in_box would end the process.
  try {
    if (backup_maker()) return backup_maker()(job);
    return database::create_auto_backup_if_due(job.db_path, job.db_path.parent_path(), job.today,
                                               job.last, job.folder);
  } catch (...) {
    logger().exception("Automatic pre-import backup failed — continuing with the import anyway");
    return std::nullopt;
  }
}

void record_backup(const std::optional<std::string>& made) {
  // Without a recorded date the backup stays due, so the next import on the same day tries again.
  if (!made) return;
  try {
    config::set_last_auto_backup_date(*made);
  } catch (...) {
    logger().exception("Automatic pre-import backup failed — continuing with the import anyway");
  }
}

}  // namespace

// Does all the work on the calling thread and shows nothing, which suits the background import.
// store_hands uses the variant with a box.
void daily_backup(const fs::path& db_path) {
  if (const auto job = due_backup(db_path)) record_backup(make_backup(*job));
}

// Leaves its own label and busy range in the box, so the caller has to set both again afterwards.
void daily_backup_in_box(QProgressDialog& box, const fs::path& db_path) {
  const auto job = due_backup(db_path);
  if (!job) return;
  box.setLabelText(QString::fromUtf8(BACKING_UP_TEXT));
  box.setRange(0, 0);  // busy: the backup tells no progress
  box.show();
  QEventLoop loop;
  // The date is recorded there too (a settings file written with a sync to disk). The quit is
  // queued to the loop's thread, so it ends the loop even when the backup is done before the
  // loop starts.
  std::thread worker([&] {
    // Both import functions that lead here hold the query lock on the waiting thread. Code run in
    // this worker must not take that lock, or both threads would wait for each other forever.
    record_backup(make_backup(*job));
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  // Runs events while the backup works, so the box keeps painting. User input is handled too, so
  // callers must expect other actions of the window to run during this call.
  loop.exec();
  // The worker uses the job and the loop by reference, so it must have ended before they go out of
  // scope. Destroying a thread that was not joined would also end the process.
  worker.join();
}

// Finds the file a problem belongs to, given either a plain path or a path followed by "#" and a
// hand part. The result equals the input when the problem concerns the file as a whole, and
// count_problems relies on that.
std::string problem_file(const std::string& where) {
  std::error_code ec;
  // The error code overload reports a missing or unreadable path as false instead of throwing.
  if (fs::is_regular_file(fs::path(where), ec)) return where;
  // The hand part starts at a "#" after the path's last separator: the file is the longest such
  // prefix on disk (a file name may hold a "#" itself), else the text before the first one.
  const size_t slash = where.find_last_of("/\\");
  const size_t from = slash == std::string::npos ? 0 : slash + 1;
  // The search starts after the last separator, so a "#" in a folder name is not taken for the
  // start of a hand part.
  const size_t first = where.find('#', from);
  if (first == std::string::npos) return where;
  // For "/h/a#1.txt#77" the last "#" is tried first, and "/h/a#1.txt" is returned if that file
  // exists. If not, the only one left is the first "#", where the loop stops, and the fallback
  // below gives "/h/a".
  for (size_t hash = where.rfind('#'); hash != std::string::npos && hash > first;
       hash = where.rfind('#', hash - 1)) {
    const std::string prefix = where.substr(0, hash);
    if (fs::is_regular_file(fs::path(prefix), ec)) return prefix;
  }
  return where.substr(0, first);
}

// Problems in "a.txt", "a.txt#3", "b.txt#1" and "b.txt#2" count as one whole file, three hands and
// one file with hands. Sets are used so that several problems in one file count that file once.
ProblemCounts count_problems(const ScanProblems& problems) {
  std::set<std::string> whole, with_hands;
  ProblemCounts counts;
  for (const auto& p : problems) {
    std::string file = problem_file(p.where);
    if (file == p.where) {
      whole.insert(std::move(file));
    } else {
      ++counts.hands;
      with_hands.insert(std::move(file));
    }
  }
  // A file that failed as a whole is not counted again for its single hands, so the two file
  // counts never overlap. The hand count keeps those hands.
  for (const std::string& file : whole) with_hands.erase(file);
  counts.whole_files = whole.size();
  counts.files_with_hands = with_hands.size();
  return counts;
}

QString import_summary(int files_read, long long new_hands, long long already,
                       const ScanProblems& problems) {
  // Without any file the counts below would mean nothing, so the hint about readable formats
  // stands alone.
  if (files_read == 0) {
    return QStringLiteral(
        "No hand history files found there. Quillrake reads .txt and .xml hand histories, "
        "folders of them, and .zip downloads.");
  }
  QStringList parts;
  parts << QStringLiteral("Imported ") + grouped(new_hands) + QStringLiteral(" new hand") +
               (new_hands == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" from ") +
               grouped(files_read) + QStringLiteral(" file") +
               (files_read == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(".");
  // One hand has its own sentence because the verb changes along with the noun.
  if (already == 1) {
    parts << QStringLiteral("1 hand was already in your database and was skipped.");
  } else if (already > 0) {
    parts << grouped(already) +
                 QStringLiteral(" hands were already in your database and were skipped.");
  }
  if (!problems.empty()) {
    const ProblemCounts n = count_problems(problems);
    const auto count = [](size_t k, const QString& one, const QString& more) {
      return grouped(static_cast<long long>(k)) + (k == 1 ? one : more);
    };
    const QString files = count(n.whole_files, QStringLiteral(" file"), QStringLiteral(" files"));
    // The word "other" appears only beside whole files, giving for example "1 file and 3 hands in
    // 1 other file". The text is built in any case but used only when single hands failed.
    const QString hands =
        count(n.hands, QStringLiteral(" hand"), QStringLiteral(" hands")) + QStringLiteral(" in ") +
        count(n.files_with_hands,
              n.whole_files > 0 ? QStringLiteral(" other file") : QStringLiteral(" file"),
              n.whole_files > 0 ? QStringLiteral(" other files") : QStringLiteral(" files"));
    QString what;
    if (n.whole_files > 0 && n.hands > 0) {
      what = files + QStringLiteral(" and ") + hands;
    } else {
      what = n.whole_files > 0 ? files : hands;
    }
    parts << what + QStringLiteral(
                        " couldn't be read. The details are in the log (Tools > Database & "
                        "Diagnostics > View Log File).");
  }
  // Covers files that were read without giving a hand, a duplicate or an error; otherwise the
  // summary would say only that 0 hands were imported.
  if (new_hands == 0 && already == 0 && problems.empty()) {
    parts << QStringLiteral("None of the files contained hands Quillrake recognises.");
  }
  return parts.join(QStringLiteral("\n\n"));
}

QString bug_report_mail_link(const QString& extra) {
  QString body = QStringLiteral("Describe the issue:\n\n\n---\nApp version: ") +
                 q(config::APP_VERSION) +
                 QStringLiteral(
                     "\n(Please attach a support bundle: Tools > Database & Diagnostics > Create "
                     "Support Bundle. It has your logs, no hands.)");
  if (!extra.isEmpty()) body += QStringLiteral("\n\n") + extra;
  return kit::mail_link(q(config::SUPPORT_EMAIL), QStringLiteral("Quillrake Bug Report"), body);
}

QString mail_fallback_text() {
  const QString address = q(config::SUPPORT_EMAIL);
  QString text = QStringLiteral("Quillrake couldn't open a mail program on this computer.");
  // Without a support address the paragraph is left out, so the text never introduces an address
  // that does not follow.
  if (!address.isEmpty()) {
    text += QStringLiteral("\n\nPlease e-mail your report to:\n") + address;
  }
  return text + QStringLiteral("\n\nMention the app version (") + q(config::APP_VERSION) +
         QStringLiteral(
             ") and, if you can, attach a support bundle (Tools > Database & Diagnostics > "
             "Create Support Bundle). It has your logs, no hands.");
}

void open_bug_report_email(const QString& extra, QWidget* parent) {
  // The link has to be percent-encoded already: fromEncoded takes the escapes as they stand, and
  // toLatin1 would lose characters outside Latin-1.
  const QUrl link = QUrl::fromEncoded(bug_report_mail_link(extra).toLatin1());
  if (kit::open_url(link)) return;
  logger().warning("No mail program took the problem-report link");
  kit::show_selectable_information(parent, QStringLiteral("Report a Bug"), mail_fallback_text());
}

// The total counts files, while the lines below list problems, ten at most. Four problems in two
// files give a total of 2 above four lines.
QString failed_files_text(const ScanProblems& problems) {
  QString text = QStringLiteral("Files that failed to parse (") +
                 QString::fromStdString(std::to_string(count_problems(problems).files())) +
                 QStringLiteral(" total):\n");
  QStringList lines;
  for (size_t i = 0; i < problems.size() && i < 10; ++i) {
    lines << q(problems[i].where) + QStringLiteral(": ") + q(problems[i].message);
  }
  return text + lines.join(QStringLiteral("\n"));
}

// Reports only problems that are not in the caller's set yet, and adds them to it. The set decides
// how long a problem stays silent; one that returns with a different message counts as new.
void notify_ongoing_scan_errors(const ScanProblems& problems,
                                std::set<std::pair<std::string, std::string>>& warned,
                                QWidget* parent) {
  ScanProblems fresh;
  for (const auto& p : problems) {
    // The insert succeeds only for a pair not seen before, so one statement both tests and records
    // it, duplicates within this list included.
    if (warned.insert({p.where, p.message}).second) fresh.push_back(p);
  }
  if (fresh.empty()) return;
  const QString text =
      QStringLiteral("Quillrake found ") +
      QString::fromStdString(std::to_string(count_problems(fresh).files())) +
      QStringLiteral(
          " file(s) it couldn't read while checking for new hands — this usually means the "
          "file format isn't fully supported yet.\n\nFirst error:\n") +
      q(fresh.front().where) + QStringLiteral("\n") + q(fresh.front().message) +
      QStringLiteral(
          "\n\nReporting this would help get it fixed. This won't be shown again for the same "
          "file unless it changes.");
  const int answer = kit::ask_choice(
      parent, kit::BoxIcon::warning, QStringLiteral("Couldn't read a hand-history file"), text,
      {kit::BoxButton::custom(QStringLiteral("Report a Bug..."), kit::ButtonRole::action),
       kit::BoxButton::of(kit::StandardButton::ok)});
  // The report carries the new problems only, not those the player was told about earlier.
  if (answer == 0) open_bug_report_email(failed_files_text(fresh), parent);
}

// Takes new hands through backup, preparation and writing, with one box for all of it. The hands
// are changed in place, so afterwards the caller's list holds the folded names and converted
// amounts. It marks no files as imported; that is left to the caller.
database::ImportOutcome store_hands(QWidget* window, database::PokerDatabase& db,
                                    std::vector<models::Hand>& hands, const std::string& hero) {
  const int total = static_cast<int>(hands.size());
  const QString building = QStringLiteral("Building stats database — ") + grouped(total) +
                           QStringLiteral(" new hand(s)...");
  kit::ProgressBox box(window, QStringLiteral("Quillrake"), building, total, 0);
  // The backup comes before the writes, as it always did, but off the UI thread and on screen.
  daily_backup_in_box(box, db.db_path());
  // Started after the backup, so the logged time leaves it out. Time spent on an alias question is
  // included.
  const auto start = Clock::now();
  prepare_new_hands(hands, hero, window);
  // The backup may have replaced the label and set the box to busy, so the progress display is set
  // up anew before the first hand is written.
  box.setLabelText(building);
  box.setRange(0, total);
  box.setValue(0);
  database::ImportOptions options;
  options.ev_iterations = IMPORT_EV_ITERATIONS;
  options.hero = hero;
  // The callback holds a reference to the box, which outlives the import call below.
  options.on_progress = [&box](long long done, long long) { box.advance(done); };
  database::ImportOutcome outcome = database::import_hands_with_outcome(db, hands, options);
  box.setValue(box.maximum());
  // Done before returning, so the page reload that follows an import does not show pool figures
  // from before it.
  if (outcome.cash_inserted > 0) clear_pool_cache();
  logger().info("Imported " + std::to_string(outcome.inserted) + " new hand(s) in " +
                base::fixed(seconds_since(start), 1) + "s");
  return outcome;
}

// Expects hands that prepare_new_hands has already treated, as it cannot change them itself. It
// shows no box and does not clear the pool cache; the window does that once the import is reported
// as finished.
database::ImportOutcome write_new_hands(
    database::PokerDatabase& db, const std::vector<models::Hand>& hands,
    const std::vector<core::parsers::FileFingerprint>& fingerprints, const std::string& hero) {
  const auto start = Clock::now();
  daily_backup(db.db_path());
  database::ImportOptions options;
  options.ev_iterations = IMPORT_EV_ITERATIONS;
  options.hero = hero;
  database::ImportOutcome outcome = database::import_hands_with_outcome(db, hands, options);
  // Marked only after the hands are written. If the import throws, the files stay unmarked and a
  // later scan reads them again.
  db.mark_files_imported(fingerprints);
  logger().info("Imported " + std::to_string(outcome.inserted) +
                " new hand(s) in the background in " + base::fixed(seconds_since(start), 1) + "s");
  return outcome;
}

std::pair<long long, ScanProblems> import_new_hands(QWidget* window, database::PokerDatabase& db,
                                                    const std::string& hero) {
  const std::vector<std::string> dirs = config::get_hand_history_dirs();
  logger().info("Checking hand history files...");
  // Held over scan and write, so other users of the lock see the database either before or after
  // the import. It is recursive, so calls further down on this thread may take it again.
  std::lock_guard<std::recursive_mutex> hold(database::query_lock());
  core::parsers::IncrementalScanResult scan = core::parsers::parse_directory_incremental(dirs, db);
  logger().info("Parsed " + std::to_string(scan.files_parsed) + " new/changed file(s), skipped " +
                std::to_string(scan.files_skipped) + " already-imported file(s) — " +
                std::to_string(scan.hands.size()) + " new hand(s) found (" +
                std::to_string(scan.errors.size()) + " errors)");
  // With no new hands there is neither a box nor a backup, but the scan's errors still reach the
  // caller.
  if (scan.hands.empty()) return {0, std::move(scan.errors)};
  const database::ImportOutcome outcome = store_hands(window, db, scan.hands, hero);
  // Must follow store_hands: a file marked before a failed write would be skipped by later scans
  // and its hands would be missing.
  db.mark_files_imported(scan.new_fingerprints);
  return {outcome.inserted, std::move(scan.errors)};
}

// Only reads hands and fingerprints; the fingerprints travel with the result so that
// write_new_hands can mark the files after writing. The time is passed in to judge whether a file
// may still be growing.
LiveScan parse_live(database::PokerDatabase& db, double now) {
  const std::vector<std::string> dirs = config::get_hand_history_dirs();
  std::vector<std::string> deferred;
  core::parsers::IncrementalScanResult scan =
      core::parsers::parse_directory_incremental(dirs, db, {}, &deferred, now);
  LiveScan out;
  out.hands = std::move(scan.hands);
  out.problems = std::move(scan.errors);
  out.files_parsed = scan.files_parsed;
  out.files_skipped = scan.files_skipped;
  out.fingerprints = std::move(scan.new_fingerprints);
  // Only whether a file was held back is passed on, since the retry scans all folders again and
  // needs no names.
  out.deferred = !deferred.empty();
  return out;
}

// Reads the picked paths whether or not they were imported before, and drops known hands by their
// id instead of by file fingerprint. Nothing is marked as imported here.
PickedImport import_picked_paths(QWidget* window, database::PokerDatabase& db,
                                 const std::string& hero, const std::vector<std::string>& paths) {
  PickedImport out;
  std::lock_guard<std::recursive_mutex> hold(database::query_lock());
  std::vector<models::Hand> fresh;
  {
    // The inner scope ends the reading box before store_hands opens its own, so the two are never
    // on screen together.
    kit::ProgressBox box(window, QStringLiteral("Import Hand Files"),
                         QStringLiteral("Reading hand files..."), 0, 300);
    core::parsers::SelectedFilesResult read = core::parsers::parse_selected_files(
        paths, [&box](int done, int total) { box.advance(done, total); });
    box.close();
    out.files_read = read.files_read;
    out.hands_read = static_cast<long long>(read.hands.size());
    out.problems = std::move(read.errors);
    // Holds only ids stored before this import. A hand found twice among the picked files passes
    // twice, so the number written is taken from the import's outcome and not from the size of
    // this list.
    const std::unordered_set<std::string> stored = db.existing_hand_ids();
    for (models::Hand& hand : read.hands) {
      if (!stored.contains(hand.hand_id)) fresh.push_back(std::move(hand));
    }
  }
  // If all hands are known already, no backup is made and no second box appears.
  if (!fresh.empty()) out.written = store_hands(window, db, fresh, hero).inserted;
  return out;
}

namespace {
int& clears() {
  static int n = 0;
  return n;
}
}  // namespace

void clear_pool_cache() {
  // Counts the calls, which lets detail::pool_cache_clears show whether an import cleared the
  // cache.
  ++clears();
  database::clear_pool_postflop_cache();
}

namespace detail {
// An empty maker brings the real backup back. It is not guarded by a lock, so it must not be
// replaced while a backup runs.
void set_backup_maker(BackupMaker maker) { backup_maker() = std::move(maker); }
int pool_cache_clears() { return clears(); }
void forget_prompted_identity_candidates() { prompted_identity_candidates().clear(); }
}  // namespace detail

}  // namespace quillrake::ui::app
