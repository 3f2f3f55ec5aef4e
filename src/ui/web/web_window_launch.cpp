/*
 * Starts a web window as a detached child process and hands it its data through a file in the
 * temporary folder. launch() finds the executable, has write_payload_file() store the JSON, then
 * passes the file's path as the child's last argument. A separate sweep, remove_stale_web_files(),
 * looks in the same folder for old files and recognises them by name and owner. The name the
 * writer builds must therefore stay one that is_web_file_name() accepts, or left-over files are
 * never removed.
 */
#include "ui/web/web_window_launch.h"

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <cctype>
#include <mutex>
#include <stdexcept>
#include <string>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "base/clock.h"

namespace quillrake::ui::web {

namespace fs = std::filesystem;

namespace {

// Guards executable_override, which a launch on one thread may read while another thread sets it.
std::mutex executable_mutex;
// Empty means no override, and launch_executable() then looks up the running program.
fs::path executable_override;

// The identifier becomes part of a file name, so path separators and dots must not get through:
// "stats_2" passes, while "Stats", "a/b" and the empty string fail.
bool is_module_name(std::string_view identifier) {
  if (identifier.empty()) return false;
  for (char ch : identifier)
    if (!((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_')) return false;
  return true;
}

QString to_qstring(const fs::path& path) { return QString::fromStdString(path.string()); }

// "quillrake_", a lower-case name ending in "_", the six letters and digits the temporary-file
// service puts in, and ".json" (payload) or ".html" (page).
bool is_web_file_name(std::string_view name) {
  constexpr std::string_view PREFIX = "quillrake_";
  constexpr size_t RANDOM = 6;
  if (!name.starts_with(PREFIX) || !(name.ends_with(".json") || name.ends_with(".html")))
    return false;
  // The 5 is the length of ".json" and of ".html". "quillrake_stats_Ab12Cd.json" has 27
  // characters, so the stem is the 12 of "stats_Ab12Cd", split below into "stats_" and "Ab12Cd".
  // Prefix and ending cannot overlap, so the subtraction never wraps.
  const std::string_view stem = name.substr(PREFIX.size(), name.size() - PREFIX.size() - 5);
  if (stem.size() < RANDOM + 1) return false;
  const std::string_view label = stem.substr(0, stem.size() - RANDOM);
  const std::string_view random = stem.substr(stem.size() - RANDOM);
  if (!label.ends_with('_') || !is_module_name(label)) return false;
  // The cast matters: std::isalnum is undefined for a negative char, as bytes above 127 can be.
  for (char ch : random)
    if (!std::isalnum(static_cast<unsigned char>(ch))) return false;
  return true;
}

}  // namespace

fs::path temp_folder() {
  const QString path = QDir::tempPath();
  // Qt answers with an empty path for a TMPDIR that is no folder.
  if (path.isEmpty() || !QDir::isAbsolutePath(path))
    throw std::runtime_error("the temporary folder is unusable: " +
                             qEnvironmentVariable("TMPDIR").toStdString());
  return path.toStdString();
}

fs::path launch_executable() {
  {
    std::lock_guard lock(executable_mutex);
    if (!executable_override.empty()) return executable_override;
  }
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) throw std::runtime_error("cannot find the program's own executable: " + ec.message());
  return self;
}

void set_launch_executable(fs::path exe) {
  std::lock_guard lock(executable_mutex);
  executable_override = std::move(exe);
}

fs::path write_payload_file(std::string_view identifier, const base::Json& payload) {
  if (!is_module_name(identifier))
    throw std::runtime_error("not a web window identifier: " + std::string(identifier));
  const std::string text = base::write_json(payload, base::JSON_DATABASE);
  // QTemporaryFile creates the name exclusively with owner-only permissions.
  QTemporaryFile file(
      QDir(to_qstring(temp_folder()))
          .filePath(
              QStringLiteral("quillrake_%1_XXXXXX.json")
                  .arg(QString::fromUtf8(identifier.data(), static_cast<int>(identifier.size())))));
  // Otherwise the destructor would delete the file on return, before the child could read it.
  file.setAutoRemove(false);
  if (!file.open())
    throw std::runtime_error("cannot create the web window payload file: " +
                             file.errorString().toStdString());
  // The real name exists only after open() has replaced the XXXXXX.
  const fs::path path = file.fileName().toStdString();
  const qint64 size = static_cast<qint64>(text.size());
  // Flushing is part of the check because buffered bytes may fail only on their way to the disk.
  if (file.write(text.data(), size) != size || !file.flush())
    throw std::runtime_error("cannot write the web window payload file " + path.string() + ": " +
                             file.errorString().toStdString());
  file.close();
  return path;
}

int remove_stale_web_files() noexcept {
  int removed = 0;
  try {
    const fs::path folder = temp_folder();
    const double cutoff = base::now_seconds() - STALE_WEB_FILE_SECONDS;
    std::error_code ec;
    // The error-code forms keep iteration from throwing; a folder that cannot be opened or a
    // failed step ends the sweep with the count so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (!is_web_file_name(name)) continue;
#if !defined(_WIN32)
      struct stat st {};
      // lstat looks at the entry itself, so a link is refused as not regular even when its target
      // would qualify.
      if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        continue;
      const double mtime =
          static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) * 1e-9;
      // With the clock at 100000 the cutoff is 13600: a file stamped 13600 stays and one stamped
      // 13599 goes.
      if (mtime >= cutoff) continue;
#else
      continue;  // no owner to check: left alone
#endif
      std::error_code gone;
      // False when the file has vanished meanwhile, so the count holds just what this call
      // deleted.
      if (fs::remove(it->path(), gone)) ++removed;
    }
  } catch (...) {
    // No usable temporary folder: nothing of ours can be in it.
  }
  return removed;
}

void launch(std::string_view identifier, const base::Json& payload) {
  // Resolved before the payload is written, so that a failure here leaves no file behind.
  const fs::path exe = launch_executable();
  const fs::path path = write_payload_file(identifier, payload);
  const QStringList args = {
      QString::fromUtf8(CLI_FLAG.data(), static_cast<int>(CLI_FLAG.size())),
      QString::fromUtf8(identifier.data(), static_cast<int>(identifier.size())), to_qstring(path)};
  if (!QProcess::startDetached(to_qstring(exe), args))
    throw std::runtime_error("cannot start the web window " + std::string(identifier) + " with " +
                             exe.string());
}

}  // namespace quillrake::ui::web
