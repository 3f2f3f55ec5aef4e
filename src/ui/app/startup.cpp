#include "ui/app/startup.h"

#include <QApplication>
#include <QDialog>
#include <QIcon>
#include <QProgressDialog>
#include <chrono>
#include <exception>
#include <memory>
#include <utility>

#include "base/number_text.h"
#include "config/crash_handler.h"
#include "config/logging.h"
#include "config/paths.h"
#include "config/settings.h"
#include "config/single_instance.h"
#include "config/version.h"
#include "core/analysis/decision_nodes.h"
#include "core/parsers/hand_history_scanner.h"
#include "core/parsers/hero_detection.h"
#include "database/backup.h"
#include "database/damage_check.h"
#include "database/engine_store.h"
#include "database/hand_import.h"
#include "database/poker_database.h"
#include "ui/app/app_window.h"
#include "ui/app/window_imports.h"
#include "ui/dialogs/changelog.h"
#include "ui/dialogs/getting_started_dialog.h"
#include "ui/dialogs/hand_history_dirs_dialog.h"
#include "ui/dialogs/hero_setup_dialog.h"
#include "ui/dialogs/restart_app.h"
#include "ui/dialogs/update_controller.h"
#include "ui/dialogs/usage_ping.h"
#include "ui/dialogs/whats_new_dialog.h"
#include "ui/kit/app_style.h"
#include "ui/kit/asker.h"
#include "ui/kit/crash_box.h"
#include "ui/kit/platform.h"
#include "ui/kit/progress_box.h"
#include "ui/kit/theme.h"

namespace quillrake::ui::app {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const config::Logger& logger() { return config::get_logger("ui.app_window"); }

QString q(const std::string& text) { return QString::fromStdString(text); }
QString grouped(long long n) { return QString::fromStdString(base::grouped_int(n)); }

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

fs::path icon_path() { return config::resource_dir() / "assets" / "app_icon_chip.ico"; }

int run_dialog(const std::function<int(QDialog&)>& hook, QDialog& dialog) {
  return hook ? hook(dialog) : dialog.exec();
}

// A progress box of the start-up: no parent window.
class StartupProgressBox : public kit::ProgressBox {
 public:
  StartupProgressBox(const QString& title, const QString& text, int maximum, int shown_after_ms)
      : kit::ProgressBox(nullptr, title, text, maximum, shown_after_ms) {}
};

// The rebuild both start-up paths run, with the progress callback of `box`.
void full_rebuild(database::PokerDatabase& db, const std::string& hero, StartupProgressBox& box) {
  database::ImportOptions options;
  options.ev_iterations = IMPORT_EV_ITERATIONS;
  options.hero = hero;
  options.on_progress = [&](long long done, long long) { box.advance(done); };
  database::rebuild_hand_player_stats(db, options);
  box.setValue(box.maximum());
  box.close();
}

// Times the start-up's steps for whoever listens.
class StepClock {
 public:
  explicit StepClock(const StartupHooks& hooks) : hooks_(hooks) {}
  void end(const std::string& step) {
    if (hooks_.on_step) hooks_.on_step(step, seconds_since(start_));
    start_ = Clock::now();
  }

 private:
  const StartupHooks& hooks_;
  Clock::time_point start_ = Clock::now();
};

// Makes the hook's asker the asker in use for the life of the start-up.
class AskerScope {
 public:
  explicit AskerScope(kit::Asker* asker) : active_(asker != nullptr) {
    if (active_) previous_ = kit::set_asker(asker);
  }
  ~AskerScope() {
    if (active_) kit::set_asker(previous_);
  }
  AskerScope(const AskerScope&) = delete;
  AskerScope& operator=(const AskerScope&) = delete;

 private:
  bool active_;
  kit::Asker* previous_ = nullptr;
};

// Steps 6 to 11: the profile's data brought up to date before the window exists. A failure of a
// rebuild, the scan or the import is reported and costs only that step (an import that fails
// records no fingerprint, so its files are read again at the next start).
struct Prepared {
  std::optional<std::string> hero;
  std::optional<std::string> currency;
  bool first_run = false;
};

Prepared bring_data_up_to_date(database::PokerDatabase& db, const StartupHooks& hooks,
                               StepClock& steps) {
  const std::optional<std::string> stored_hero = config::get_hero_name();

  // 6. The rebuilds. Without a hero they would drop the rows of the sites that only keep the
  // hero's, so they wait for a start that knows the hero.
  try {
    if (!stored_hero) {
      if (db.hand_count() > 0 &&
          (database::stats_need_rebuild(db.conn) || db.decision_nodes_status() != "complete")) {
        logger().info("No hero name is stored yet; the stats rebuild waits for the next start");
      }
    } else if (database::stats_need_rebuild(db.conn) && !db.rebuild_in_progress()) {
      _rebuild_after_restore(db, *stored_hero);
    } else {
      _maybe_rebuild_decision_nodes(db, *stored_hero, hooks.auto_nodes_rebuild_max_hands);
    }
  } catch (...) {
    config::report_unhandled_exception(std::current_exception());
  }
  steps.end("rebuild");

  // 7. The first-run folder wizard; what it lists is kept whether it was accepted or not.
  std::vector<std::string> folders = config::get_hand_history_dirs();
  if (folders.empty() && !stored_hero) {
    dialogs::HandHistoryDirsDialog wizard(QStringList(), true, nullptr);
    run_dialog(hooks.run_dialog, wizard);
    folders.clear();
    for (const QString& dir : wizard.selected_dirs()) folders.push_back(dir.toStdString());
    config::set_hand_history_dirs(folders);
  }
  steps.end("folders");

  // 8. The incremental scan, without the live guard.
  logger().info("Checking hand history files...");
  core::parsers::IncrementalScanResult scan;
  bool scanned = false;
  try {
    StartupProgressBox box(QStringLiteral("Quillrake"),
                           QStringLiteral("Scanning hand-history files..."), 0, 500);
    scan = core::parsers::parse_directory_incremental(
        folders, db, [&](int done, int total) { box.advance(done, total); });
    box.close();
    scanned = true;
    logger().info("Parsed " + std::to_string(scan.files_parsed) + " new/changed file(s), skipped " +
                  std::to_string(scan.files_skipped) + " already-imported file(s) — " +
                  std::to_string(scan.hands.size()) + " new hand(s) found (" +
                  std::to_string(scan.errors.size()) + " errors)");
  } catch (...) {
    config::report_unhandled_exception(std::current_exception());
    scan = {};
  }
  steps.end("scan");

  // 9. The first run sets up the hero. After a failed scan nothing is known about the hands,
  // so nothing is stored and the next start is a first run again.
  Prepared out;
  out.hero = config::get_hero_name();
  out.currency = config::get_currency_symbol();
  out.first_run = !out.hero.has_value();
  if (out.first_run && scanned) {
    _prompt_first_run_scan_issues(folders, scan.hands.size(), scan.errors, hooks.run_dialog);
    std::string hero = core::parsers::detect_hero(scan.hands);
    std::string currency = core::parsers::dominant_currency(scan.hands, hero);
    if (!scan.hands.empty()) {
      dialogs::HeroSetupDialog setup(q(hero), q(currency),
                                     core::parsers::hero_hand_share(scan.hands, hero), nullptr);
      run_dialog(hooks.run_dialog, setup);
      const QString name = setup.selected_hero();
      const QString symbol = setup.selected_currency();
      if (!name.isEmpty()) hero = name.toStdString();
      if (!symbol.isEmpty()) currency = symbol.toStdString();
    }
    config::set_hero_name(hero);
    config::set_currency_symbol(currency);
    logger().info("Detected hero: " + hero + ", currency: " + currency);
    out.hero = hero;
    out.currency = currency;
  }
  steps.end("hero");

  // 10 and 11. New hands are prepared as the window's imports prepare them and imported
  // without the lock (no worker exists yet) and without the daily backup.
  if (!scan.hands.empty()) {
    const std::string hero = out.hero.value_or(std::string(core::parsers::DEFAULT_HERO_NAME));
    try {
      _prepare_new_hands(scan.hands, hero, nullptr);
      const long long n = static_cast<long long>(scan.hands.size());
      StartupProgressBox box(
          QStringLiteral("Quillrake — Setting up"),
          QStringLiteral("Building stats database — ") + grouped(n) +
              QStringLiteral(" new hand(s) (one-time per batch; instant next launch)..."),
          static_cast<int>(n), 0);
      box.setValue(0);
      logger().info("Building stats database (" + std::to_string(n) + " new hands)...");
      const auto start = Clock::now();
      database::ImportOptions options;
      options.ev_iterations = IMPORT_EV_ITERATIONS;
      options.hero = hero;
      options.on_progress = [&](long long done, long long) { box.advance(done); };
      database::import_hands_with_outcome(db, scan.hands, options);
      db.mark_files_imported(scan.new_fingerprints);
      logger().info("Database ready in " + base::fixed(seconds_since(start), 1) + "s");
      box.setValue(box.maximum());
    } catch (...) {
      config::report_unhandled_exception(std::current_exception());
    }
  }
  steps.end("import");
  return out;
}

// The profile database is damaged: it is named, left as it is, and a backup may be restored
// over it from here, since without a database no window opens. Returns only when nothing was
// restored (a restore restarts the program).
void report_damaged_database(const database::DatabaseDamaged& damaged) {
  logger().error("The profile database is damaged and was left as it is: " +
                 std::string(damaged.what()));
  const fs::path profile_dir = damaged.path().parent_path();
  const QString text =
      QStringLiteral("Quillrake can't open your hand database because the file is damaged:\n") +
      q(damaged.path().string()) + QStringLiteral("\n\n(") + q(damaged.damage()) +
      QStringLiteral(
          ")\n\nQuillrake has left the file as it is. You can restore your hands and settings "
          "from a backup file: choose Restore from Backup... and pick a backup archive (.zip), "
          "such as one of the daily backups Quillrake takes before imports. The damaged file is "
          "kept beside the restored one as qv_poker.db.bak.");
  const QString title = QStringLiteral("Restore from Backup");
  const int answer = kit::ask_choice(
      nullptr, kit::BoxIcon::critical, QStringLiteral("Quillrake — Damaged Database"), text,
      {kit::BoxButton::custom(QStringLiteral("Restore from Backup..."), kit::ButtonRole::action),
       kit::BoxButton::custom(QStringLiteral("Quit"), kit::ButtonRole::reject)});
  if (answer != 0) return;
  const fs::path backups =
      _auto_backup_dir().value_or(database::default_auto_backup_dir(profile_dir));
  const QString zip =
      kit::pick_open_file(nullptr, title, {QStringLiteral("Zip Files (*.zip)")},
                          fs::is_directory(backups) ? q(backups.string()) : QString());
  if (zip.isEmpty()) return;
  try {
    database::restore_backup(zip.toStdString(), profile_dir);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    logger().log(config::LogLevel::error, "Restore failed", error);
    QString message;
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      message = q(e.what());
    } catch (...) {
      message = QStringLiteral("unknown error");
    }
    kit::show_critical(nullptr, QStringLiteral("Restore Failed"),
                       QStringLiteral("Couldn't restore the backup:\n") + message);
    return;
  }
  dialogs::restart_app();
}

// Looks for damage before anything writes to the file. A file as the last clean close left it
// gets the header check; any other (after a crash, a copy over it, a restore) has every page
// checked, which on a large file takes a while, so a busy box shows after half a second.
void check_profile_database(const fs::path& path) {
  std::optional<std::string> damage;
  if (database::unchanged_since_clean_close(path)) {
    damage = database::find_database_damage(path, database::DamageCheck::header);
  } else {
    const auto start = Clock::now();
    StartupProgressBox box(QStringLiteral("Quillrake"),
                           QStringLiteral("Checking your hand database..."), 0, 500);
    box.setValue(0);
    auto painted = start;
    damage = database::find_database_damage(path, database::DamageCheck::every_page, [&] {
      if (Clock::now() - painted < std::chrono::milliseconds(50)) return;
      painted = Clock::now();
      kit::process_pending_events();
    });
    box.close();
    logger().info("Checked every page of the profile database in " +
                  base::fixed(seconds_since(start), 1) + "s");
  }
  if (damage) throw database::DatabaseDamaged(path, *damage);
}

// Opens the profile database once it is known to be sound.
std::unique_ptr<database::PokerDatabase> open_profile_database() {
  const fs::path path = DB_PATH();
  check_profile_database(path);
  // The first open after an upgrade fills the stats summary from every stored row; on a large
  // file that takes a while, so a box shows how far it has come.
  std::unique_ptr<StartupProgressBox> summary_box;
  database::OpenOptions options;
  options.hero = config::get_hero_name();
  options.on_summary_progress = [&](long long done, long long total) {
    constexpr int STEPS = 1000;
    if (!summary_box) {
      summary_box = std::make_unique<StartupProgressBox>(
          QStringLiteral("Quillrake"), QStringLiteral("Preparing your statistics (one time)..."),
          STEPS, 500);
    }
    summary_box->advance(total > 0 ? static_cast<int>(done * STEPS / total) : STEPS);
  };
  try {
    return std::make_unique<database::PokerDatabase>(path.string(), options);
  } catch (const database::SqliteError& e) {
    // Damage the quick check cannot see (a page it does not visit) shows when the set-up runs.
    if (database::is_damage_error(e.code())) throw database::DatabaseDamaged(path, e.what());
    throw;
  }
}

}  // namespace

fs::path DB_PATH() { return config::fixed_profile_dir() / "qv_poker.db"; }

void _rebuild_after_restore(database::PokerDatabase& db, const std::string& hero) {
  const long long total = db.hand_count();
  logger().info("Restored hands have no stats yet -- rebuilding for " + std::to_string(total) +
                " hands");
  const auto start = Clock::now();
  StartupProgressBox box(QStringLiteral("Quillrake — Restoring"),
                         QStringLiteral("Rebuilding your stats from ") + grouped(total) +
                             QStringLiteral(" restored hands (one time only — about 15 minutes "
                                            "for 800,000 hands)..."),
                         static_cast<int>(total), 0);
  box.setValue(0);
  full_rebuild(db, hero, box);
  logger().info("Rebuilt stats after restore in " + base::fixed(seconds_since(start), 1) + "s");
}

bool _maybe_rebuild_decision_nodes(database::PokerDatabase& db, const std::string& hero,
                                   long long max_hands) {
  const std::string status = db.decision_nodes_status();
  if (status == "complete") return false;
  const long long total = db.hand_count();
  if (total == 0) return false;

  if (total > max_hands) {
    const bool interrupted = db.rebuild_in_progress();
    const std::string version = std::to_string(core::analysis::NODES_VERSION);
    if (!interrupted) {
      if (config::get_nodes_rebuild_prompted() == version) return false;
      // Marked before the box: it is shown once per node version, whatever the answer.
      config::set_nodes_rebuild_prompted(version);
    }
    QString why;
    if (interrupted) {
      why = QStringLiteral(
          "A previous stats rebuild was interrupted. Its partial results cannot be used; run the "
          "rebuild again to restore complete analysis.");
    } else if (status == "stale") {
      why = QStringLiteral(
          "Quillrake's hand analysis has improved since your hands were last analysed.");
    } else {
      why = QStringLiteral(
          "This version finds leaks by analysing every decision you've made, and your existing "
          "hands haven't been analysed that way yet.");
    }
    const QString text =
        why + QStringLiteral("\n\nRe-analysing your ") + grouped(total) +
        QStringLiteral(" hands takes about ") + grouped(database::rebuild_minutes(total)) +
        QStringLiteral(
            " minutes, once. Until then, Leaks and Focus won't show findings, rather than judge "
            "only part of your history.\n\nYou can also do this later from Tools → Rebuild "
            "Stats Database.");
    const int answer = kit::ask_choice(
        nullptr, kit::BoxIcon::information, QStringLiteral("Analyse your hands"), text,
        {kit::BoxButton::custom(QStringLiteral("Analyse now"), kit::ButtonRole::accept),
         kit::BoxButton::custom(QStringLiteral("Later"), kit::ButtonRole::reject)});
    if (answer != 0) return false;
  }

  logger().info("Decision nodes are " + status + " -- rebuilding " + std::to_string(total) +
                " hands");
  const auto start = Clock::now();
  StartupProgressBox box(QStringLiteral("Quillrake"),
                         QStringLiteral("Analysing your ") + grouped(total) +
                             QStringLiteral(" hands decision by decision (one time only)..."),
                         static_cast<int>(total), 0);
  box.setValue(0);
  full_rebuild(db, hero, box);
  logger().info("Rebuilt decision nodes in " + base::fixed(seconds_since(start), 1) + "s");
  return true;
}

void _prompt_first_run_scan_issues(const std::vector<std::string>& folders, size_t hands,
                                   const ScanProblems& problems,
                                   const std::function<int(QDialog&)>& run_dialog_hook) {
  if (!problems.empty()) {
    const size_t n = count_problems(problems).files();
    const QString success_note = hands > 0 ? QStringLiteral(" It did successfully import ") +
                                                 grouped(static_cast<long long>(hands)) +
                                                 QStringLiteral(" hand(s) from your other files.")
                                           : QString();
    const QString text =
        QStringLiteral("Quillrake found ") + QString::fromStdString(std::to_string(n)) +
        QStringLiteral(" file(s) in your folder(s) but couldn't read ") +
        (n == 1 ? QStringLiteral("it") : QStringLiteral("any of them")) +
        QStringLiteral(" — this usually means the file format isn't fully supported yet.") +
        success_note + QStringLiteral("\n\nFirst error:\n") + q(problems.front().where) +
        QStringLiteral("\n") + q(problems.front().message) +
        QStringLiteral("\n\nReporting this would help get it fixed.");
    const int answer = kit::ask_choice(
        nullptr, kit::BoxIcon::warning, QStringLiteral("Couldn't read some hand-history files"),
        text,
        {kit::BoxButton::custom(QStringLiteral("Report a Bug..."), kit::ButtonRole::action),
         kit::BoxButton::of(kit::StandardButton::ok)});
    if (answer == 0) _open_bug_report_email(failed_files_text(problems));
    return;
  }
  if (hands > 0) return;

  const int answer = kit::ask_choice(
      nullptr, kit::BoxIcon::information, QStringLiteral("No hands found yet"),
      QStringLiteral(
          "Quillrake scanned the folder(s) you chose but didn't find any hand-history files "
          "yet.\n\nIf you haven't played a hand yet, there's nothing to do — new hands are "
          "picked up automatically once you play. If this looks wrong, you can check which "
          "folder(s) Quillrake is watching."),
      {kit::BoxButton::custom(QStringLiteral("Manage Folders..."), kit::ButtonRole::action),
       kit::BoxButton::of(kit::StandardButton::ok)});
  if (answer != 0) return;
  QStringList current;
  for (const std::string& f : folders) current << q(f);
  dialogs::HandHistoryDirsDialog dialog(current, false, nullptr);
  if (run_dialog(run_dialog_hook, dialog) != QDialog::Accepted) return;
  std::vector<std::string> chosen;
  for (const QString& dir : dialog.selected_dirs()) chosen.push_back(dir.toStdString());
  config::set_hand_history_dirs(chosen);
  kit::show_information(nullptr, QStringLiteral("Quillrake"),
                        QStringLiteral("Saved. Quillrake will scan these folders the next time "
                                       "it starts."));
}

int run_startup(const StartupHooks& hooks) {
  AskerScope asker(hooks.asker);
  StepClock steps(hooks);

  // 4. One instance only; the lock is held for the rest of the run.
  if (config::acquire_single_instance_lock() == nullptr) {
    config::get_logger("qv_poker.main").info("Another instance is running; this one exits.");
    kit::show_information(nullptr, QStringLiteral("Quillrake"),
                          QStringLiteral("Quillrake is already running."));
    return 0;
  }
  steps.end("lock");

  // 5. The profile database; without it there is nothing to show.
  std::unique_ptr<database::PokerDatabase> db;
  try {
    db = open_profile_database();
  } catch (const database::DatabaseDamaged& damaged) {
    report_damaged_database(damaged);
    return 1;
  } catch (...) {
    config::report_unhandled_exception(std::current_exception());
    return 1;
  }
  steps.end("open");

  const Prepared prepared = bring_data_up_to_date(*db, hooks, steps);

  // 12. The main window.
  const QString hero = q(prepared.hero.value_or(std::string(core::parsers::DEFAULT_HERO_NAME)));
  int code = 0;
  {
    auto window = prepared.currency ? std::make_unique<AppWindow>(hero, *db, q(*prepared.currency))
                                    : std::make_unique<AppWindow>(hero, *db);
    if (fs::exists(icon_path())) window->setWindowIcon(QIcon(q(icon_path().string())));
    window->show();
    steps.end("window");
    if (hooks.on_window_shown) hooks.on_window_shown(*window);

    // 13. The first run's onboarding.
    if (prepared.first_run) {
      dialogs::GettingStartedDialog welcome(window.get());
      run_dialog(hooks.run_dialog, welcome);
      window->take_tour();
    }

    // 14. What's new since the version last seen; a first launch only records the version.
    const std::optional<std::string> seen = config::get_last_seen_version();
    const std::string running(config::APP_VERSION);
    if (seen != running) {
      if (seen) {
        const std::optional<std::string> entry = dialogs::get_changelog_entry(running);
        if (entry && !entry->empty()) {
          dialogs::WhatsNewDialog notes(q(running), q(*entry), window.get());
          run_dialog(hooks.run_dialog, notes);
        }
      }
      config::set_last_seen_version(running);
    }

    // 15. The usage ping, when this build has it: asked once per profile, then the day's ping,
    // which runs on while the start-up goes on and is dropped with the window.
    if (dialogs::usage_ping_live()) {
      if (!config::get_usage_ping_asked()) {
        dialogs::UsagePingPromptDialog consent(window.get());
        config::set_usage_ping_enabled(run_dialog(hooks.run_dialog, consent) == QDialog::Accepted);
        config::set_usage_ping_asked(true);
      }
      dialogs::send_usage_ping_if_due(window.get());
    }

    // 16. The daily update check, never on a first run.
    if (!prepared.first_run) window->updates->check_daily();
    steps.end("onboarding");

    // 17. The event loop.
    code = hooks.run_event_loop ? hooks.run_event_loop(*window) : QApplication::exec();
  }
  db->close();
  // Unless another program touches the file meanwhile, the next start needs no page check.
  database::record_clean_close(DB_PATH());
  return code;
}

int run_application(int argc, char** argv, const StartupHooks& hooks) {
  StepClock steps(hooks);
  // 1. Logging and the crash handler.
  config::configure_logging();
  config::install_crash_handler();
  config::get_logger("qv_poker.main")
      .info("Starting Quillrake " + std::string(config::APP_VERSION));
  steps.end("logging");
  dialogs::remember_command_line(argc, argv);  // before Qt takes its own options out
  // 2. The taskbar identity (Windows only).
  kit::platform::set_app_user_model_id("Quillrake.App");
  // 3. The Qt application, its style and style sheet, and its icon.
  QApplication app(argc, argv);
  steps.end("application");
  kit::install(app);
  app.setStyleSheet(kit::STYLE);
  if (fs::exists(icon_path())) app.setWindowIcon(QIcon(q(icon_path().string())));
  kit::install_crash_box();
  steps.end("style");
  return run_startup(hooks);
}

}  // namespace quillrake::ui::app
