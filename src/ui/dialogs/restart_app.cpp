/*
 * Replaces the running process with a fresh copy of the same program. main hands over the command
 * line early, and restart_app later combines it with the path of the running executable. The
 * remembered line and the test hook live in function-local statics, created on first use.
 */
#include "ui/dialogs/restart_app.h"

#include <QCoreApplication>
#include <QProcess>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "config/logging.h"
#include "config/single_instance.h"

namespace quillrake::ui::dialogs {

namespace {

struct CommandLine {
  QString program;
  QStringList arguments;
};

std::optional<CommandLine>& remembered() {
  static std::optional<CommandLine> line;
  return line;
}

RestartHook& hook() {
  static RestartHook h;
  return h;
}

QString program_path() {
  // The running image itself, so a relaunch never depends on the working folder or PATH.
  if (QCoreApplication::instance() != nullptr) return QCoreApplication::applicationFilePath();
  if (remembered()) return remembered()->program;
  return QStringLiteral("/proc/self/exe");
}

}  // namespace

void remember_command_line(int argc, const char* const* argv) {
  CommandLine line;
  if (argc > 0) line.program = QString::fromLocal8Bit(argv[0]);
  for (int i = 1; i < argc; ++i) line.arguments << QString::fromLocal8Bit(argv[i]);
  remembered() = std::move(line);
}

QStringList restart_arguments() {
  if (remembered()) return remembered()->arguments;
  // Qt's list starts with the program's own name, which must not be passed on as an argument.
  QStringList args = QCoreApplication::arguments();
  if (!args.isEmpty()) args.removeFirst();
  return args;
}

void set_restart_hook(RestartHook h) { hook() = std::move(h); }

void restart_app() {
  // Released before the start, or the new process could find the lock still held by this one.
  config::release_held_lock();
  const QString program = program_path();
  const QStringList arguments = restart_arguments();
  if (hook()) {
    hook()(program, arguments);
    return;
  }
  if (!QProcess::startDetached(program, arguments)) {
    config::get_logger("ui.restart_app").error("Restart failed: could not start the program again");
  }
  // At once: no event loop, no window teardown; files are written as they change.
  std::fflush(nullptr);
  // Runs no static destructors or exit handlers and need not flush stdio, hence the fflush before
  // it.
  std::_Exit(0);
}

}  // namespace quillrake::ui::dialogs
