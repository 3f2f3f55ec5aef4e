#include "ui/web/web_window_launch.h"

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <mutex>
#include <stdexcept>
#include <string>

namespace quillrake::ui::web {

namespace fs = std::filesystem;

namespace {

std::mutex executable_mutex;
fs::path executable_override;

bool is_module_name(std::string_view identifier) {
  if (identifier.empty()) return false;
  for (char ch : identifier)
    if (!((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_')) return false;
  return true;
}

QString to_qstring(const fs::path& path) { return QString::fromStdString(path.string()); }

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
  file.setAutoRemove(false);
  if (!file.open())
    throw std::runtime_error("cannot create the web window payload file: " +
                             file.errorString().toStdString());
  const fs::path path = file.fileName().toStdString();
  const qint64 size = static_cast<qint64>(text.size());
  if (file.write(text.data(), size) != size || !file.flush())
    throw std::runtime_error("cannot write the web window payload file " + path.string() + ": " +
                             file.errorString().toStdString());
  file.close();
  return path;
}

void launch(std::string_view identifier, const base::Json& payload) {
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
