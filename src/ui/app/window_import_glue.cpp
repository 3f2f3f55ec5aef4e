/*
 * Routes the window's import actions and the folder watcher's reports to the scan and write
 * functions, and brings the results back to the pages. A folder change becomes a request to the
 * background importer, whose callbacks parse, prepare and write the hands on a database object of
 * their own; its finished signal then returns here. Imports the player starts use the window's
 * database instead and first wait for the importer. Both ways share the set of problems already
 * reported, so a notice shown by one is not repeated by the other.
 */
#include "ui/app/window_import_glue.h"

#include <QCoreApplication>
#include <QPushButton>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "config/settings.h"
#include "database/poker_database.h"
#include "ui/app/app_window.h"
#include "ui/app/window_imports.h"
#include "ui/dialogs/hand_history_dirs_dialog.h"
#include "ui/kit/asker.h"
#include "ui/kit/guarded.h"
#include "ui/kit/progress_box.h"

namespace quillrake::ui::app {

namespace {

// How long an import the player starts waits for the background importer, s.
constexpr double IMPORT_WAIT_S = 600.0;

// A window copies these values while it is built, so a later change leaves existing windows as
// they are.
LiveImportTiming& timing() {
  static LiveImportTiming current;
  return current;
}

QString refresh_text() { return QStringLiteral("↻ Refresh"); }

std::vector<std::string> to_strings(const QStringList& list) {
  std::vector<std::string> out;
  for (const QString& s : list) out.push_back(s.toStdString());
  return out;
}

QStringList to_qstrings(const std::vector<std::string>& list) {
  QStringList out;
  for (const std::string& s : list) out << QString::fromStdString(s);
  return out;
}

}  // namespace

void set_live_import_timing(LiveImportTiming t) { timing() = std::move(t); }

WindowImportGlue::WindowImportGlue(AppWindow& window, QPushButton& refresh_button)
    : QObject(&window), window_(window), refresh_button_(refresh_button) {
  _live_watcher = new LiveFolderWatcher(this, timing().debounce_ms,
                                        timing().make_backend ? timing().make_backend() : nullptr);
  connect(_live_watcher, &LiveFolderWatcher::changed, this,
          kit::guarded([this] { _on_live_files_changed(); }));
  _bg_import = make_importer();

  // Each start of a single-shot timer begins the wait anew, so several deferred imports in a row
  // lead to one request.
  retry_.setSingleShot(true);
  retry_.setTimerType(Qt::PreciseTimer);  // a coarse timer may come back before the guard ends
  retry_.setInterval(timing().retry_ms);
  connect(&retry_, &QTimer::timeout, this, kit::guarded([this] {
    if (!window_.is_closing()) _bg_import->request();
  }));
}

// The importer is a child object and is deleted only after this object's own members are gone. Its
// callbacks capture this object, so it is closed here, while they can still be used.
WindowImportGlue::~WindowImportGlue() {
  retry_.stop();
  if (!_bg_import->closed()) _bg_import->close();
}

// Path and hero are copied into the callbacks when the importer is made. A change of either in the
// window reaches background imports only through a new importer.
BackgroundImporter* WindowImportGlue::make_importer() {
  const std::string path = window_.db.db_path();
  const std::string hero = window_.hero.toStdString();
  auto* importer = new BackgroundImporter(
      [path] { return std::make_unique<database::PokerDatabase>(path); },
      [](database::PokerDatabase& db) { return parse_live(db, base::now_seconds()); },
      [this, hero](std::vector<models::Hand>& hands) { prepare_new_hands(hands, hero, &window_); },
      [hero](database::PokerDatabase& db, const std::vector<models::Hand>& hands,
             const std::vector<core::parsers::FileFingerprint>& fingerprints) {
        return write_new_hands(db, hands, fingerprints, hero);
      },
      this);
  // The connection goes away with the importer that sends the signal, so each new importer has to
  // be connected here again.
  connect(importer, &BackgroundImporter::finished, this,
          kit::guarded([this](int written, const ScanProblems& problems, bool deferred) {
            _on_background_import_finished(written, problems, deferred);
          }));
  return importer;
}

void WindowImportGlue::on_refresh_clicked() {
  if (refreshing_) return;  // Ctrl+R from inside a progress box of the running one
  // Set before events are processed below, because a second click or Ctrl+R can arrive right
  // there.
  refreshing_ = true;
  refresh_button_.setEnabled(false);
  refresh_button_.setText(QStringLiteral("Checking…"));
  kit::process_pending_events();  // the button shows it before the wait
  std::pair<long long, ScanProblems> result;
  std::exception_ptr failure;
  try {
    _bg_import->wait_idle(IMPORT_WAIT_S);
    result = import_new_hands(&window_, window_.db, window_.hero.toStdString());
  } catch (...) {
    // The exception is kept until the button and the flag are back to normal; otherwise a failed
    // Refresh would leave the button disabled and block later ones.
    failure = std::current_exception();
  }
  refresh_button_.setEnabled(true);
  refresh_button_.setText(refresh_text());
  refreshing_ = false;
  // After a failure the pages, the watch and the notices stay untouched, and the caller gets the
  // original exception.
  if (failure) std::rethrow_exception(failure);

  window_.update_folder_warning();
  window_.update_no_hands_banner();
  if (result.first > 0) window_.apply_filters();
  apply_live_watch_setting();
  // Comes last because it may open a question box, and by then the pages already show the new
  // hands.
  notify_ongoing_scan_errors(result.second, _warned_scan_errors, &window_);
}

void WindowImportGlue::on_manage_folders_clicked() {
  dialogs::HandHistoryDirsDialog dialog(to_qstrings(config::get_hand_history_dirs()), false,
                                        &window_);
  // Cancel changes nothing. After an accepted dialog, the Refresh both imports from the new
  // folders and sets the watch to them.
  if (dialog.exec() != QDialog::Accepted) return;
  config::set_hand_history_dirs(to_strings(dialog.selected_dirs()));
  on_refresh_clicked();
}

void WindowImportGlue::on_import_files_clicked() {
  const QStringList paths = kit::pick_open_files(
      &window_, QStringLiteral("Import Hand Files"),
      {QStringLiteral("Hand histories (*.txt *.xml *.zip)"), QStringLiteral("All files (*)")});
  if (!paths.isEmpty()) import_paths(paths);
}

void WindowImportGlue::on_import_folder_clicked() {
  const QString folder = kit::pick_folder(&window_, QStringLiteral("Import Hand Folder"));
  if (!folder.isEmpty()) import_paths({folder});
}

// With 120 hands read and 100 written, the summary reports the other 20 as already in the
// database. The summary also appears when nothing was written, unlike the page updates.
void WindowImportGlue::import_paths(const QStringList& paths) {
  _bg_import->wait_idle(IMPORT_WAIT_S);
  const PickedImport read =
      import_picked_paths(&window_, window_.db, window_.hero.toStdString(), to_strings(paths));
  if (read.written > 0) {
    window_.update_folder_warning();
    window_.update_no_hands_banner();
    window_.apply_filters();
  }
  kit::show_information(
      &window_, QStringLiteral("Import Hand Files"),
      import_summary(read.files_read, read.written, read.hands_read - read.written, read.problems));
}

void WindowImportGlue::apply_live_watch_setting() {
  if (config::get_live_auto_refresh_enabled()) {
    _live_watcher->watch(config::get_hand_history_dirs());
  } else {
    // An empty list takes the place of the folders watched so far.
    _live_watcher->watch({});
  }
  window_.update_folder_warning();
}

void WindowImportGlue::_on_live_files_changed() {
  if (window_.is_closing()) return;
  _bg_import->request();
}

void WindowImportGlue::_on_background_import_finished(int written, const ScanProblems& problems,
                                                      bool deferred) {
  if (window_.is_closing()) return;
  // The retry counts from the end of the import, not from the end of the walk below.
  if (deferred) retry_.start();
  apply_live_watch_setting();
  if (written > 0) {
    const auto& outcome = _bg_import->last_outcome();
    // write_new_hands leaves the pool cache alone, so it is cleared here before the pages reload.
    // It stays only when an outcome is known and says that no cash hand was inserted.
    if (!outcome || outcome->cash_inserted > 0) clear_pool_cache();
    window_.update_folder_warning();
    window_.update_no_hands_banner();
    window_.apply_filters();
  }
  notify_ongoing_scan_errors(problems, _warned_scan_errors, &window_);
}

void WindowImportGlue::pause_background_importer() {
  // Pausing comes first; the other way round, a new import could start between the end of the wait
  // and the pause.
  _bg_import->pause();
  _bg_import->wait_idle(IMPORT_WAIT_S);
}

void WindowImportGlue::resume_background_importer() { _bg_import->resume(); }

void WindowImportGlue::close_background_importer() {
  // A pending retry would otherwise send a request to a closed importer.
  retry_.stop();
  _bg_import->close();
}

void WindowImportGlue::reopen_background_importer() {
  if (!_bg_import->closed()) _bg_import->close();
  // Deleted at once rather than later, so callbacks of the old importer cannot run beside the new
  // one.
  delete _bg_import;
  _bg_import = make_importer();
}

}  // namespace quillrake::ui::app
