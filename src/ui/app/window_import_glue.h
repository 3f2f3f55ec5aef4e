#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <set>
#include <string>
#include <utility>

#include "ui/app/background_importer.h"
#include "ui/app/live_folder_watcher.h"

class QPushButton;

namespace quillrake::ui::app {

class AppWindow;

/// Wait before the importer is asked again after a scan held back a file still being written,
/// ms: the guard's 5 s and a margin.
inline constexpr int LIVE_RETRY_MS = 8000;

/// The intervals of the window's live import, fixed when a window is built. Tests
/// shorten them; `backend` (when set) makes each window's watching backend.
struct LiveImportTiming {
  int debounce_ms = DEBOUNCE_MS;
  int retry_ms = LIVE_RETRY_MS;
  std::function<WatchBackend*()> make_backend;  ///< QFileSystemWatcher when empty
};

/// Replaces the timing of windows built from now on (an empty record restores the defaults).
void set_live_import_timing(LiveImportTiming timing);

/// The main window's imports: Refresh, the folder manager, picked and dropped files, and the
/// live import with its folder watcher and background importer, together with what they report
/// (the ongoing notices, the indicators, the page refresh). A child of the window, built by its
/// constructor; everything runs on the UI thread. Imports the player starts wait for the
/// background importer to go idle first, so two imports never write at once.
class WindowImportGlue : public QObject {
  Q_OBJECT
 public:
  /// `refresh_button` shows "Checking…", disabled, while a Refresh runs.
  WindowImportGlue(AppWindow& window, QPushButton& refresh_button);
  ~WindowImportGlue() override;

  /// Refresh (the filter bar's button and Ctrl+R).
  void on_refresh_clicked();
  /// File > Manage Hand History Folders... and the banner's "Manage Folders...".
  void on_manage_folders_clicked();
  /// File > Import Hand Files... and the banner's "Import Hand Files...".
  void on_import_files_clicked();
  /// File > Import Hand Folder...
  void on_import_folder_clicked();
  /// Imports exactly the given files, folders and .zip archives and shows the summary. A write
  /// error reaches the caller; no summary is shown then.
  void import_paths(const QStringList& paths);

  /// Watches the configured folders while live refresh is on, nothing while it is off.
  void apply_live_watch_setting();

  /// Holds new background imports and waits (up to 600 s) for a running one.
  void pause_background_importer();
  /// Releases them; a request made meanwhile starts an import.
  void resume_background_importer();
  /// Waits without a limit for a running import and closes the importer's connection.
  void close_background_importer();
  /// After a failed restore closed the importer: a new one on the reopened database.
  void reopen_background_importer();

  /// False when live import could not watch every folder and recent hand file.
  bool watches_everything() const { return _live_watcher->watches_everything(); }
  /// No background import runs and no folder change waits for its quiet time.
  bool idle() const { return !_bg_import->busy() && !_live_watcher->change_pending(); }

 private:
  friend struct WindowTestAccess;  // the tests' way to the watcher and the importer

  BackgroundImporter* make_importer();
  /// The watcher's report: asks the importer for an import unless the window is closing.
  void _on_live_files_changed();
  /// After each background import: the watch again, the retry, the pages, the notices.
  void _on_background_import_finished(int written, const ScanProblems& problems, bool deferred);

  AppWindow& window_;
  QPushButton& refresh_button_;
  LiveFolderWatcher* _live_watcher;
  BackgroundImporter* _bg_import;
  /// (where, message) pairs already reported while the window runs.
  std::set<std::pair<std::string, std::string>> _warned_scan_errors;
  QTimer retry_;
  bool refreshing_ = false;
};

}  // namespace quillrake::ui::app
