// A stand-in program for the restart test. Each run appends one JSON line to the file named by
// QUILLRAKE_RESTART_LOG: its run number, whether it took the single-instance lock, its process
// id and its arguments as received. The first run then restarts itself; later runs just exit.
#include <unistd.h>

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>

#include "config/single_instance.h"
#include "ui/dialogs/restart_app.h"

int main(int argc, char** argv) {
  namespace dialogs = quillrake::ui::dialogs;
  QJsonArray received;
  for (int i = 1; i < argc; ++i) received.append(QString::fromLocal8Bit(argv[i]));
  dialogs::remember_command_line(argc, argv);
  // Takes -platform and its value out of argv, as the real program's application does.
  QGuiApplication app(argc, argv);

  const char* log_path = std::getenv("QUILLRAKE_RESTART_LOG");
  if (log_path == nullptr) return 2;
  QFile log(QString::fromLocal8Bit(log_path));
  int earlier = 0;
  if (log.open(QIODevice::ReadOnly)) {
    earlier = static_cast<int>(log.readAll().count('\n'));
    log.close();
  }
  const bool locked = quillrake::config::acquire_single_instance_lock() != nullptr;
  QJsonArray left;
  for (const QString& a : QCoreApplication::arguments().mid(1)) left.append(a);
  QJsonObject line{{"run", earlier + 1},
                   {"lock", locked},
                   {"pid", static_cast<qint64>(::getpid())},
                   {"args", received},
                   {"qt_args", left}};
  if (!log.open(QIODevice::Append)) return 3;
  log.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
  log.close();
  if (earlier == 0) dialogs::restart_app();
  return 0;
}
