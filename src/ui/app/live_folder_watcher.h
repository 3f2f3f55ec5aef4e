#pragma once

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

class QFileSystemWatcher;

namespace quillrake::ui::app {

/// Quiet time after the last change before the watcher reports, ms.
inline constexpr int DEBOUNCE_MS = 4000;
/// Hand files modified within this many days are watched; older ones are left to Refresh.
inline constexpr int WATCH_RECENT_DAYS = 7;
/// Most hand files watched at once: every watch costs one of the system's limited file watches.
inline constexpr int WATCH_FILE_CAP = 1000;

/// The operating system's file watching as the watcher uses it. Tests put a fake here that
/// refuses paths the way an exhausted watch limit does.
class WatchBackend : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  /// Starts watching `paths` and returns those that could not be watched.
  virtual QStringList add_paths(const QStringList& paths) = 0;
  /// Stops watching `paths`.
  virtual void remove_paths(const QStringList& paths) = 0;

 Q_SIGNALS:
  /// A watched folder's entries or a watched file changed.
  void path_changed();
};

/// QFileSystemWatcher behind the WatchBackend seam.
class QtWatchBackend : public WatchBackend {
  Q_OBJECT
 public:
  explicit QtWatchBackend(QObject* parent = nullptr);
  QStringList add_paths(const QStringList& paths) override;
  void remove_paths(const QStringList& paths) override;

 private:
  QFileSystemWatcher* watcher_;
};

/// Watches the hand-history folders and says when they have been quiet for the debounce time
/// after a change, however many changes came before. Every folder below the roots is watched
/// (a new file or sub-folder changes its parent), and of the ".txt" and ".xml" files only the
/// WATCH_FILE_CAP newest modified within WATCH_RECENT_DAYS (a poker client appends to the files
/// of the current session): watching every file of a long history would exhaust the system's
/// watches. Files and folders that appear later are seen once `watch` runs again.
class LiveFolderWatcher : public QObject {
  Q_OBJECT
 public:
  /// `backend` (taken over; QFileSystemWatcher when null) is a seam for tests. "Recent" is
  /// measured on the program clock.
  explicit LiveFolderWatcher(QObject* parent = nullptr, int debounce_ms = DEBOUNCE_MS,
                             WatchBackend* backend = nullptr);

  /// Replaces the whole watched set with the existing folders among `root_dirs` and what lies
  /// below them; missing roots are skipped, an empty list watches nothing. A path watched
  /// before and still wanted keeps its watch, so a change that came just before this call is
  /// still reported. Logs one warning when some paths could not be watched or the file cap
  /// left some out.
  void watch(const std::vector<std::string>& root_dirs);

  /// False when the last `watch` could not watch every folder and recent hand file: the system
  /// refused some, or more than WATCH_FILE_CAP were recent. Changes there reach the database
  /// only through Refresh and the next start.
  bool watches_everything() const { return complete_; }
  /// What the last `watch` wanted watched, folders first (by path text), then files (newest
  /// first).
  const QStringList& watched_paths() const { return watched_; }
  int debounce_ms() const { return timer_.interval(); }
  /// A change came and the quiet time has not yet run out.
  bool change_pending() const { return timer_.isActive(); }

 Q_SIGNALS:
  /// The watched folders have been quiet for the debounce time after a change.
  void changed();

 private:
  WatchBackend* backend_;
  QTimer timer_;
  QStringList watched_;
  QSet<QString> held_;  // what the backend watches now
  bool complete_ = true;
};

}  // namespace quillrake::ui::app
