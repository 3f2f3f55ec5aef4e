#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/app/background_importer.h"

class QApplication;
class QDialog;

namespace quillrake::database {
class PokerDatabase;
}

namespace quillrake::ui::kit {
class Asker;
}

// The desktop start-up: the Qt application, one instance only, the profile database brought up
// to date, the hands that arrived since the last run imported before any window exists, the
// hero set up on the first run, the main window and the onboarding dialogs, then the event loop.
// Logs go to "ui.app_window".
namespace quillrake::ui::app {

class AppWindow;

/// Largest stored-hand count rebuilt without asking when the decision nodes are out of date.
inline constexpr long long AUTO_NODES_REBUILD_MAX_HANDS = 50000;

/// What tests and the start-up benchmark put into the start-up.
struct StartupHooks {
  /// Answers every box, question and picker while the start-up runs (the usual dialogs when
  /// null).
  kit::Asker* asker = nullptr;
  /// Runs each of the start-up's own dialogs (folders, hero, getting started, what's new, the
  /// usage-ping question) and returns its result; exec() when empty.
  std::function<int(QDialog&)> run_dialog;
  /// Called once the main window was first shown.
  std::function<void(AppWindow&)> on_window_shown;
  /// Runs the event loop and returns its exit code; QApplication::exec() when empty.
  std::function<int(AppWindow&)> run_event_loop;
  /// Stored hands rebuilt without asking when the decision nodes are out of date.
  long long auto_nodes_rebuild_max_hands = AUTO_NODES_REBUILD_MAX_HANDS;
  /// Told each step's name and seconds as it ends.
  std::function<void(const std::string& step, double seconds)> on_step;
};

/// The whole desktop start (`main` of the program): logging and the crash handler, the
/// application id, the Qt application with its style, then run_startup. Returns the process's
/// exit code.
int run_application(int argc, char** argv, const StartupHooks& hooks = {});

/// Everything from the single-instance lock to the end of the event loop, on an existing Qt
/// application whose style is set. Returns 0 at once when another instance runs, 1 when the
/// profile database cannot be opened (reported) or is damaged (named and left as it is, with
/// the offer to restore a backup over it, which restarts the program), else the event loop's
/// exit code. A failing rebuild, scan or import is reported and the window opens all the same.
int run_startup(const StartupHooks& hooks = {});

/// The profile database: the active profile's folder as fixed at start, "qv_poker.db".
std::filesystem::path DB_PATH();

}  // namespace quillrake::ui::app
