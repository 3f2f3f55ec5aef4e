#pragma once

#include <QSize>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_writer.h"

// The child side of a web window (`<exe> --webview <module> <payload>`), the steps every window
// module shares: logging, reading and deleting the payload, the page file, the Qt application
// and the HTML view's event loop, and the page file's removal once the loop has ended.
namespace quillrake::ui::web {

class BridgeHost;

/// What a window module builds from its payload.
struct ChildWindow {
  /// The page text (UTF-8 HTML), written to the page file.
  std::string page;
  QString title;
  /// The view's size: Qt sizes the client area, so no allowance for a frame.
  QSize size;
  std::optional<QSize> minimum_size;
  /// The page's bridge host, made on the UI thread (the application exists by then); null for
  /// a page without one.
  BridgeHost* bridge = nullptr;
};

/// One window module's part of the child steps.
struct WebChildModule {
  /// Start of the page file's name: "quillrake_gto_grid_".
  std::string_view page_prefix;
  /// The module's logger ("ui.hand_replayer_web"). Empty: the child sets up no logging
  /// and logs nothing, not even its failure.
  std::string_view logger;
  /// Logged at ERROR with the failure's trace when any step fails.
  std::string_view failure_message;
  /// Whether the windows carry the program icon (assets/app_icon_chip.ico under the resource
  /// folder) when that file exists.
  bool icon = false;
  /// Builds the first window from the parsed payload; may throw.
  std::function<ChildWindow(const base::Json& payload)> build;
};

/// Runs the child: logging first (when the module has a logger); then, inside one error guard,
/// reads the payload file as UTF-8 JSON and deletes it (a file that cannot be read or parsed
/// stays), deletes stale files of killed children (remove_stale_web_files), builds the page,
/// writes it to a new page file, opens the window and runs the event loop until the child's
/// windows are closed or SIGTERM or SIGINT arrives, and deletes the page file after the loop (an
/// error before the loop leaves it). A failure is logged (see WebChildModule) and rethrown.
/// Returns 0 once the loop has ended. Creates the Qt application unless one exists (tests).
int run_web_child(const WebChildModule& module, const std::filesystem::path& payload_path);

/// Chromium cannot sandbox its helpers in a process running as root, so exactly then the
/// sandbox is switched off (QTWEBENGINE_DISABLE_SANDBOX=1); otherwise nothing is set. Must run
/// before the first HTML view starts. `effective_root` defaults to this process's euid.
void configure_chromium_sandbox(std::optional<bool> effective_root = std::nullopt);

/// Prepares Qt for HTML views (shared contexts, the sandbox rule); call before the QApplication
/// exists.
void prepare_web_engine();

}  // namespace quillrake::ui::web
