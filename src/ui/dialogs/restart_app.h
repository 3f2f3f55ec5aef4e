#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The one way the program restarts: a profile switch, a new identity, a restored backup and the
// Demo profile all take effect in a fresh process, since the database, the hero and the currency
// are fixed for the life of one.
namespace quillrake::ui::dialogs {

/// Keeps the command line as the program was started with it. Call from main before the Qt
/// application exists: Qt takes its own options (-platform, -style...) out of argv.
void remember_command_line(int argc, const char* const* argv);

/// The arguments a restart passes on: those remembered, else the Qt application's own.
QStringList restart_arguments();

/// Stands in for starting the new process and exiting, so tests can see a restart.
using RestartHook = std::function<void(const QString& program, const QStringList& arguments)>;

/// Sets (or, with an empty function, clears) the hook.
void set_restart_hook(RestartHook hook);

/// Releases the single-instance lock, starts this executable again with the remembered
/// arguments without waiting for it, and ends this process at once with status 0. Returns only
/// when a hook is set, after calling it.
void restart_app();

}  // namespace quillrake::ui::dialogs
