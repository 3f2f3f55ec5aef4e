/*
 * Watches hand-history folders and recent hand files and reports a burst of changes as one signal.
 * A backend event restarts the single-shot timer, and only its timeout emits changed. Calling
 * watch walks the roots, works out the wanted paths and passes the backend just the difference
 * from held_, the paths it has accepted so far. It leaves the timer alone, so a pending report
 * survives the call.
 */
#include "ui/app/live_folder_watcher.h"

#include <QFileSystemWatcher>
#include <QSet>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "base/clock.h"
#include "config/logging.h"

namespace quillrake::ui::app {

namespace {

namespace fs = std::filesystem;

const config::Logger& logger() { return config::get_logger("ui.live_folder_watcher"); }

// The ending is compared in lower case, so "HAND.TXT" counts too. The lambda takes unsigned char
// because std::tolower is undefined for negative values other than EOF.
bool is_watched_suffix(const fs::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".txt" || ext == ".xml";
}

// Seconds since the epoch; a stat of its own (a directory listing carries no times).
double mtime_seconds(const fs::directory_entry& entry, std::error_code& ec) {
  // When the time can't be read, ec is set and the number returned means nothing; the caller must
  // test ec before using it.
  const auto stamp = entry.last_write_time(ec);
#if defined(_WIN32)
  const auto system = std::chrono::clock_cast<std::chrono::system_clock>(stamp);
#else
  const auto system = std::chrono::file_clock::to_sys(stamp);
#endif
  return std::chrono::duration<double>(system.time_since_epoch()).count();
}

struct RecentFile {
  std::string path;
  double mtime;
};

QString path_text(const fs::path& path) { return QString::fromStdString(path.string()); }

}  // namespace

QtWatchBackend::QtWatchBackend(QObject* parent)
    : WatchBackend(parent), watcher_(new QFileSystemWatcher(this)) {
  connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &WatchBackend::path_changed);
  connect(watcher_, &QFileSystemWatcher::fileChanged, this, &WatchBackend::path_changed);
}

QStringList QtWatchBackend::add_paths(const QStringList& paths) {
  // Qt logs a warning for an empty list, which is an ordinary case here when nothing new is
  // wanted.
  if (paths.isEmpty()) return {};
  return watcher_->addPaths(paths);
}

void QtWatchBackend::remove_paths(const QStringList& paths) {
  if (!paths.isEmpty()) watcher_->removePaths(paths);
}

LiveFolderWatcher::LiveFolderWatcher(QObject* parent, int debounce_ms, WatchBackend* backend)
    : QObject(parent), backend_(backend != nullptr ? backend : new QtWatchBackend()) {
  // Ownership is taken here for a backend passed in as well as for the default one, so the caller
  // must not delete it.
  backend_->setParent(this);
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);  // a coarse timer may end the quiet time early
  timer_.setInterval(debounce_ms);
  // Every change starts the quiet time again, so a burst is reported once.
  connect(backend_, &WatchBackend::path_changed, this, [this] { timer_.start(); });
  connect(&timer_, &QTimer::timeout, this, &LiveFolderWatcher::changed);
}

void LiveFolderWatcher::watch(const std::vector<std::string>& root_dirs) {
  QStringList folders;
  std::vector<RecentFile> recent;
  const double oldest = base::now_seconds() - WATCH_RECENT_DAYS * 86400.0;
  for (const std::string& root_text : root_dirs) {
    const fs::path root(root_text);
    std::error_code ec;
    if (!fs::is_directory(root, ec)) continue;
    folders << path_text(root);
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
    // A failed step sets ec and ends the walk of this root only; what was found before it is kept.
    for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
      const fs::directory_entry& entry = *it;
      // Kept apart from ec, so that one entry whose type can't be read doesn't stop the walk.
      std::error_code kind_ec;
      if (entry.is_symlink(kind_ec) && entry.is_directory(kind_ec)) {
        it.disable_recursion_pending();  // a link to a folder could loop back
        continue;
      }
      if (entry.is_directory(kind_ec)) {
        folders << path_text(entry.path());
      } else if (entry.is_regular_file(kind_ec) && is_watched_suffix(entry.path())) {
        std::error_code time_ec;
        const double mtime = mtime_seconds(entry, time_ec);
        if (!time_ec && mtime >= oldest) recent.push_back({entry.path().string(), mtime});
      }
    }
  }
  folders.sort();
  folders.removeDuplicates();
  std::sort(recent.begin(), recent.end(), [](const RecentFile& a, const RecentFile& b) {
    // Newest first decides which files survive the cap. The path breaks ties, so files with equal
    // times come out in the same order on each run.
    return a.mtime != b.mtime ? a.mtime > b.mtime : a.path < b.path;
  });
  QStringList files;
  QStringList left_out;
  std::unordered_set<std::string> seen;  // nested roots list a file twice
  for (const RecentFile& f : recent) {
    // Repeats are dropped before the cap is applied, so they use up none of it. If a file's time
    // changed between two walks, the newer entry comes first and is the one kept.
    if (!seen.insert(f.path).second) continue;
    (files.size() < WATCH_FILE_CAP ? files : left_out) << QString::fromStdString(f.path);
  }

  // Only what changed is given to the backend: dropping and adding back a watch would lose the
  // events the system queued for it and not yet delivered.
  watched_ = folders + files;
  const QSet<QString> wanted(watched_.begin(), watched_.end());
  QStringList gone;
  // Paths are collected first and removed from held_ afterwards, because the set must not change
  // while it is being iterated.
  for (const QString& p : held_) {
    if (!wanted.contains(p)) gone << p;
  }
  gone.sort();
  backend_->remove_paths(gone);
  for (const QString& p : gone) held_.remove(p);
  const auto fresh = [this](const QStringList& paths) {
    QStringList out;
    for (const QString& p : paths) {
      if (!held_.contains(p)) out << p;
    }
    return out;
  };
  const QStringList new_folders = fresh(folders);
  const QStringList new_files = fresh(files);
  // Folders are offered before files: if the system runs out of watches, the folders, which reveal
  // new files, have had the first claim.
  QStringList refused = backend_->add_paths(new_folders);
  refused += backend_->add_paths(new_files);
  const QSet<QString> refused_set(refused.begin(), refused.end());
  for (const QString& p : new_folders + new_files) {
    // A refused path stays out of held_, so the next watch call offers it again.
    if (!refused_set.contains(p)) held_.insert(p);
  }
  // Files over the cap count as unwatched too: with 1200 recent files, 1000 are wanted, 200 land
  // here and complete_ turns false.
  refused += left_out;
  complete_ = refused.isEmpty();
  if (!complete_) {
    logger().warning("Live import can't watch " + std::to_string(refused.size()) +
                     " path(s) (first: " + refused.first().toStdString() +
                     "); new hands there are read by Refresh and at start-up");
  }
}

}  // namespace quillrake::ui::app
