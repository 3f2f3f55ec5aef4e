#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <QWebEngineView>
#include <filesystem>
#include <optional>

// One web window of a child process: an HTML view shown as a top-level window on a page file or
// an HTML text, with the page's bridge host published on its web channel.
namespace quillrake::ui::web {

class BridgeHost;

/// The colour every web window shows before its page paints.
inline constexpr const char* WEB_WINDOW_BACKGROUND = "#0d1117";

/// Environment variable of tests and benchmarks only: when it names a file, each window appends
/// "loaded <milliseconds since the epoch> <1|0>" to it once its page has loaded and then closes.
inline constexpr const char* LOAD_REPORT_ENV = "QUILLRAKE_TEST_LOAD_REPORT";
/// Environment variable of developer tools only: when it names a PNG file, the first window
/// saves a picture of itself there shortly after its page has loaded.
inline constexpr const char* SCREENSHOT_ENV = "QUILLRAKE_TEST_SCREENSHOT";

struct WebWindowSpec {
  QString title;
  /// The view's size: Qt sizes the client area, so no allowance for a frame.
  QSize size;
  std::optional<QSize> minimum_size;
  /// The page to load, or empty to show `page_html`.
  std::filesystem::path page_file;
  /// A page given as text (small pages only); its resources resolve against quillrake:/web/,
  /// whose scheme the page may then load from (a qrc: page may not).
  QString page_html;
  /// Published on the page's web channel; not owned. Null: the page has no bridge.
  BridgeHost* bridge = nullptr;
  /// Tests only: scripts run at document creation, before any script of the page.
  QStringList test_scripts;
};

class WebWindow : public QWebEngineView {
  Q_OBJECT

 public:
  explicit WebWindow(const WebWindowSpec& spec, QWidget* parent = nullptr);

  BridgeHost* bridge() const { return bridge_; }

 Q_SIGNALS:
  /// The page has finished loading (`ok` false when it failed).
  void page_loaded(bool ok);

 private:
  void on_load_finished(bool ok);

  BridgeHost* bridge_;
  bool reported_ = false;
};

/// Creates and shows a window that deletes itself when closed, and hands it to its bridge
/// host. UI thread only; from a bridge method go through BridgeHost::on_ui_thread().
WebWindow* open_web_window(const WebWindowSpec& spec);

}  // namespace quillrake::ui::web
