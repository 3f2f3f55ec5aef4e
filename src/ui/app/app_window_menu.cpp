// The main window's menu bar and the actions of its File, Tools, Update and Help menus that are
// not imports: profiles, settings, backup and restore, the health check, the stats rebuild, the
// Demo profile, and the onboarding and about boxes.
#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QProgressDialog>
#include <exception>
#include <filesystem>
#include <memory>

#include "base/number_text.h"
#include "config/crash_handler.h"
#include "config/logging.h"
#include "config/paths.h"
#include "config/profiles.h"
#include "config/version.h"
#include "core/parsers/demo_hands.h"
#include "database/backup.h"
#include "database/hand_import.h"
#include "database/health_check.h"
#include "database/poker_database.h"
#include "database/query_lock.h"
#include "database/stats_queries.h"
#include "ui/app/app_window.h"
#include "ui/app/demo_data.h"
#include "ui/dialogs/diagnostics_dialog.h"
#include "ui/dialogs/getting_started_dialog.h"
#include "ui/dialogs/profile_dialog.h"
#include "ui/dialogs/restart_app.h"
#include "ui/dialogs/settings_dialog.h"
#include "ui/dialogs/update_controller.h"
#include "ui/dialogs/usage_ping.h"
#include "ui/kit/asker.h"
#include "ui/kit/async_runner.h"
#include "ui/kit/busy_dialog.h"
#include "ui/kit/guarded.h"
#include "ui/kit/progress_box.h"
#include "ui/pages/stats/stats_tab.h"

namespace quillrake::ui::app {

namespace fs = std::filesystem;

namespace {

// Equity iterations of the program's own rebuilds.
constexpr int EV_ITERATIONS = 500;

const config::Logger& log() { return config::get_logger("ui.app_window"); }

QString qs(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString grouped(long long n) { return QString::fromStdString(base::grouped_int(n)); }

QString error_message(const std::exception_ptr& error) { return kit::error_text(error); }

// A progress box of the window's long work, shown at once and closed however the work ends.
std::unique_ptr<kit::ProgressBox> progress_box(QWidget* parent, const QString& text, int maximum) {
  auto box = std::make_unique<kit::ProgressBox>(parent, QStringLiteral("Quillrake"), text, maximum,
                                                0, false);
  box->setValue(0);
  box->show();
  return box;
}

}  // namespace

// Entries made through add run their action here. The import, folder and bug report entries are
// only stored in members, because connect_imports connects them later; the menus must therefore
// exist before it is called.
void AppWindow::build_menus() {
  QMenuBar* bar = menuBar();
  // The action is copied into the slot, so it outlives this function, and the guard around it
  // catches what the action throws. The checked flag of triggered is dropped.
  const auto add = [this](QMenu* menu, const QString& text, auto action) {
    QAction* a = menu->addAction(text);
    connect(a, &QAction::triggered, this, kit::guarded([action](bool) { action(); }));
    return a;
  };

  QMenu* file = bar->addMenu(QStringLiteral("&File"));
  import_files_action_ = file->addAction(QStringLiteral("Import Hand Files..."));
  import_folder_action_ = file->addAction(QStringLiteral("Import Hand Folder..."));
  file->addSeparator();
  manage_folders_action_ = file->addAction(QStringLiteral("Manage Hand History Folders..."));
  add(file, QStringLiteral("Switch Profile..."), [this] { switch_profile(); });
  add(file, QStringLiteral("Settings..."), [this] { open_settings(); });
  file->addSeparator();
  add(file, QStringLiteral("Exit"), [this] { close(); });

  QMenu* tools = bar->addMenu(QStringLiteral("&Tools"));
  add(tools, QStringLiteral("Backup My Data..."), [this] { backup_my_data(); });
  add(tools, QStringLiteral("Restore from Backup..."), [this] { restore_from_backup(); });
  tools->addSeparator();
  add(tools, QStringLiteral("Verify Database Health..."), [this] { verify_database_health(); });
  add(tools, QStringLiteral("Rebuild Stats Database..."), [this] { rebuild_stats_database(); });
  // A single ampersand would mark a shortcut letter; the doubled one is shown as one "&".
  add(tools, QStringLiteral("Database && Diagnostics..."), [this] { open_diagnostics(); });
  tools->addSeparator();
  add(tools, QStringLiteral("Load Demo Data..."), [this] { load_demo_data(); });

  QMenu* update = bar->addMenu(QStringLiteral("&Update"));
  add(update, QStringLiteral("Check for Updates..."), [this] { updates_->check_now(); });
  add(update, QStringLiteral("Current Version..."), [this] { updates_->show_versions(); });

  QMenu* help = bar->addMenu(QStringLiteral("&Help"));
  add(help, QStringLiteral("Getting Started..."), [this] { getting_started(); });
  add(help, QStringLiteral("Take the Tour..."), [this] { take_tour(); });
  help->addSeparator();
  report_bug_action_ = help->addAction(QStringLiteral("Report a Bug..."));
  add(help, QStringLiteral("About Quillrake..."), [this] { about(); });
}

void AppWindow::switch_profile() {
  dialogs::ProfileDialog dialog(this);
  dialog.exec();
}

// The inner block destroys the dialog before the window reacts. The folder watch and the pages are
// then brought up to date however the dialog was closed, since its result is not looked at.
void AppWindow::open_settings() {
  {
    dialogs::SettingsDialog dialog(this, dialogs::usage_ping_live());
    dialog.exec();
  }
  apply_live_watch();
  apply_filters();
}

// Asks for the target file, writes the backup behind a busy box and reports the number of hands or
// the error. The database stays open throughout, unlike in a restore.
void AppWindow::backup_my_data() {
  const QString title = QStringLiteral("Backup My Data");
  const QString proposed = QStringLiteral("Quillrake Backup ") +
                           QString::fromStdString(base::format_date(today())) +
                           QStringLiteral(".zip");
  const QString path =
      kit::pick_save_file(this, title, proposed, {QStringLiteral("Zip Files (*.zip)")});
  // An empty path means that no file was chosen, and nothing has been done yet.
  if (path.isEmpty()) return;
  const fs::path db_path = db.db_path();
  // The folder of the database this window has open, whatever the registry says now.
  const fs::path profile_dir = db_path.parent_path();
  const fs::path dest = path.toStdString();
  database::BackupManifest manifest;
  try {
    // The job works on its own copies of the three paths and touches no member of the window. A
    // failure ends in the catch below, which logs it, tells the player and leaves before the
    // success message.
    manifest = kit::run_with_busy_dialog(
        this, title, QStringLiteral("Backing up your hands..."), [db_path, profile_dir, dest] {
          return database::create_lean_backup(db_path, profile_dir, dest);
        });
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    log().log(config::LogLevel::error, "Backup failed", error);
    kit::show_warning(this, QStringLiteral("Backup Failed"),
                      QStringLiteral("Couldn't create the backup:\n") + error_message(error));
    return;
  }
  // A manifest without this entry counts as 0 hands; the LL suffix makes the value a long long, as
  // grouped expects.
  const long long hands = manifest.value("hands", 0LL);
  kit::show_information(
      this, QStringLiteral("Backup Complete"),
      grouped(hands) + QStringLiteral(" hands and your settings were backed up to:\n") + path +
          QStringLiteral("\n\nKeep a copy somewhere other than this computer (a USB drive, "
                         "OneDrive...) so it survives a dead hard drive."));
}

// Replaces the profile's files, so the order is fixed: ask, release the database, restore,
// restart. On success the database is not reopened here, because the program starts anew; only a
// failure takes it back.
void AppWindow::restore_from_backup() {
  const QString title = QStringLiteral("Restore from Backup");
  const QString path = kit::pick_open_file(this, title, {QStringLiteral("Zip Files (*.zip)")});
  if (path.isEmpty()) return;
  const kit::StandardButton answer = kit::ask_question(
      this, title,
      QStringLiteral("This replaces your current hands, stats, and settings for this profile with "
                     "whatever's in the backup. This cannot be undone.\n\nQuillrake will restart "
                     "afterward, then rebuild your stats from the restored hands (about 15 "
                     "minutes for 800,000 hands). Continue?"),
      {kit::StandardButton::yes, kit::StandardButton::no}, kit::StandardButton::no,
      kit::BoxIcon::warning);
  // Anything but a clear yes leaves the data alone, and "no" is also the preselected button.
  if (answer != kit::StandardButton::yes) return;

  // Closes the importer's own connection as well as the shared one and waits for the pages'
  // workers, so that nothing in this window still uses the files while they are replaced.
  release_database();
  try {
    database::restore_backup(path.toStdString(), fs::path(db.db_path()).parent_path());
  } catch (...) {
    // Taken before anything else runs, as both the log entry and the message further down need the
    // same error.
    const std::exception_ptr error = std::current_exception();
    log().log(config::LogLevel::error, "Restore failed", error);
    // The restore left the files as they were: the window goes on with them, and every page
    // keeps its reference to the same database object.
    take_database_back();
    kit::show_critical(this, QStringLiteral("Restore Failed"),
                       QStringLiteral("Couldn't restore the backup:\n") + error_message(error));
    return;
  }
  dialogs::restart_app();
}

void AppWindow::verify_database_health() {
  const QString title = QStringLiteral("Database Health");
  // The integrity check reads the whole file (a minute at a million hands): it runs on a worker
  // that holds the query lock, behind the busy box, and the window keeps painting.
  const database::HealthReport report =
      kit::run_with_busy_dialog(this, title, QStringLiteral("Checking your database..."), [this] {
        // The lock is taken inside the job, so it is the worker that holds it. Taken by the caller
        // instead, it would belong to the UI thread, and the worker would wait for it while the UI
        // thread waits for the worker.
        std::lock_guard<std::recursive_mutex> guard(database::query_lock());
        return database::check_database_health(db);
      });
  if (report.ok) {
    kit::show_information(this, title,
                          QStringLiteral("Everything checks out — ") + grouped(report.hand_count) +
                              QStringLiteral(" hands, ") + grouped(report.stats_row_count) +
                              QStringLiteral(" stat rows, integrity check passed."));
    return;
  }
  // Each issue becomes one bulleted line, so two issues give two lines under the heading.
  QStringList lines;
  for (const std::string& issue : report.issues) {
    lines << QStringLiteral("• ") + QString::fromStdString(issue);
  }
  kit::show_warning(this, title, QStringLiteral("Found some issues:\n\n") + lines.join('\n'));
}

// Recomputes the stats on the UI thread, with a progress box and with background work held back.
// Whatever the outcome, the importer and the analysis are resumed before the result is reported;
// only a completed rebuild refreshes the pages.
void AppWindow::rebuild_stats_database() {
  const QString title = QStringLiteral("Rebuild Stats Database");
  if (kit::ask_question(
          this, title,
          QStringLiteral("This recomputes every stat from your already-imported hands — useful if "
                         "numbers look wrong after an update. It doesn't re-import or delete any "
                         "hands, but can take a few minutes for a large database. Continue?")) !=
      kit::StandardButton::yes) {
    return;
  }
  long long total = 0;
  {
    std::lock_guard<std::recursive_mutex> guard(database::query_lock());
    total = db.hand_count();
  }
  auto box = progress_box(
      this, QStringLiteral("Rebuilding stats for ") + grouped(total) + QStringLiteral(" hands..."),
      static_cast<int>(total));

  // New work is held back first and running work waited for afterwards; the other way round, a new
  // job could start between the two. This must also come before the query lock is taken, since a
  // worker that needs the lock could not finish while this thread held it.
  pause_background_importer();
  tab_stats_->pause_analysis();
  kit::wait_for_async_work(this);

  database::RebuildOutcome outcome;
  std::exception_ptr failure;
  try {
    // Held for the whole rebuild and released at the end of the try block, on failure too, so it
    // is free by the time the paused work resumes below.
    std::lock_guard<std::recursive_mutex> guard(database::query_lock());
    database::ImportOptions options;
    options.ev_iterations = EV_ITERATIONS;
    options.hero = hero.toStdString();
    kit::ProgressBox* shown = box.get();
    // Only the number done is used, as the box got its maximum when it was made. The plain pointer
    // is enough because box outlives the rebuild call.
    options.on_progress = [shown](long long done, long long) { shown->advance(done); };
    outcome = database::rebuild_hand_player_stats(db, options);
  } catch (...) {
    // Kept rather than thrown on at once, so that the two resume calls below run after a failure
    // as well. Without them imports and analysis would stay paused.
    failure = std::current_exception();
  }
  tab_stats_->resume_analysis();
  // An import asked for during the rebuild was only noted as pending and can start here.
  resume_background_importer();
  if (failure) {
    box->close();
    std::rethrow_exception(failure);  // to the crash handler, through the menu's guard
  }
  if (outcome.status == database::RebuildStatus::postponed_no_hero) {
    // Nothing was touched: without the username the hero-only sites' rows would be lost.
    box->close();
    kit::show_information(this, title,
                          QStringLiteral("Nothing was rebuilt: Quillrake doesn't know your poker "
                                         "username yet. Set it in File → Settings, then run the "
                                         "rebuild again."));
    return;
  }
  // Results cached from the old stats must go before apply_filters makes the pages read again.
  database::clear_pool_postflop_cache();
  box->setValue(box->maximum());
  box->close();
  kit::show_information(
      this, QStringLiteral("Rebuild Complete"),
      QStringLiteral("Rebuilt stats for ") + grouped(outcome.rebuilt) + QStringLiteral(" hands."));
  apply_filters();
}

void AppWindow::open_diagnostics() {
  dialogs::DiagnosticsDialog dialog(db, this);
  dialog.exec();
}

// Finds or creates the Demo profile, fills it when asked to, makes it the active one and restarts.
// A new profile is always filled; an existing one is filled on "yes", left as it is on "no", and
// "cancel" ends everything before any change.
void AppWindow::load_demo_data() {
  const QString title = QStringLiteral("Load Demo Data");
  std::optional<std::string> demo = find_demo_profile();
  // Stays true for a profile created below; only the answer about an existing one can change it.
  bool regenerate = true;
  if (demo) {
    const kit::StandardButton answer = kit::ask_question(
        this, title,
        QStringLiteral("A Demo profile already exists. Regenerate it with fresh sample data "
                       "(replacing what's there), or just switch to it as-is?\n\nYes = "
                       "regenerate, No = switch without changing it."),
        {kit::StandardButton::yes, kit::StandardButton::no, kit::StandardButton::cancel});
    if (answer == kit::StandardButton::cancel) return;
    regenerate = answer == kit::StandardButton::yes;
  } else {
    if (kit::ask_question(this, title,
                          QStringLiteral("This creates a new \"Demo\" profile with synthetic hand "
                                         "histories, so you can try Quillrake without needing "
                                         "your own data. It won't affect your real profile. "
                                         "Continue?")) != kit::StandardButton::yes) {
      return;
    }
    demo = config::create_profile(DEMO_PROFILE_NAME);
  }

  if (regenerate) {
    const fs::path dir = config::profile_data_dir(*demo);
    // Regenerating the profile this window runs on: its files must be let go first.
    const bool in_use = is_open_database((dir / DB_FILE_NAME).string());
    if (in_use) release_database();
    try {
      kit::run_with_busy_dialog(this, QStringLiteral("Quillrake"),
                                QStringLiteral("Generating demo data..."),
                                [dir] { regenerate_demo_data(dir); });
    } catch (...) {
      // The window goes on with its database after a failure, so it is taken back before the error
      // travels on to the menu's guard. The active profile is not switched in that case.
      if (in_use) take_database_back();
      throw;
    }
  }
  // Comes after the data is complete, so a failed generation never leaves the Demo profile as the
  // one to start with.
  config::set_active_profile(*demo);
  kit::show_information(
      this, title, QStringLiteral("Quillrake needs to restart to switch to the Demo profile."));
  dialogs::restart_app();
}

void AppWindow::getting_started() {
  dialogs::GettingStartedDialog dialog(this);
  dialog.exec();
}

void AppWindow::about() {
  // The text is HTML, so the version is placed between tags rather than in a plain line.
  kit::show_about(this, QStringLiteral("About Quillrake"),
                  QStringLiteral("<h3>Quillrake</h3><p>Version ") + qs(config::APP_VERSION) +
                      QStringLiteral("</p><p>A personal poker-stats tracker and hand-history "
                                     "analyzer.</p>"));
}

}  // namespace quillrake::ui::app
