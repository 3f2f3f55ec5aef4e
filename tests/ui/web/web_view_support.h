#pragma once

#include <gtest/gtest.h>

#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <functional>
#include <string>
#include <vector>

#include "ui/web/web_window.h"
#include "web_test_env.h"

namespace quillrake::test {

/// Waits in a real event loop until `condition` holds or `timeout_ms` passes; true when it held.
/// QTest::qWaitFor sleeps between its rounds, and an HTML view needs many rounds of messages
/// between its threads to load a page, which that turns into seconds.
bool wait_for(const std::function<bool()>& condition, int timeout_ms = 30000);

/// Base of the suites that need a real HTML view (named WebView*, run under Xvfb). Opens windows
/// on pages and talks to them; every window still open is closed after the test.
class WebViewTest : public ::testing::Test {
 protected:
  void TearDown() override;

  /// Writes `page` to a page file in this test's temporary folder, opens a window on it and
  /// waits until it has loaded and its fonts are ready. Fails the test (and returns null) when
  /// it does not load.
  ui::web::WebWindow* open_page(const std::string& page, ui::web::WebWindowSpec spec = {});
  /// Opens the window as given and waits as open_page() does.
  ui::web::WebWindow* open_window(const ui::web::WebWindowSpec& spec);

  /// The value of a script run in the page (JSON.stringify it for objects); an invalid QVariant
  /// when it did not answer in time.
  QVariant js(ui::web::WebWindow* window, const QString& script);
  /// js() as text.
  std::string js_text(ui::web::WebWindow* window, const QString& script);
  /// Waits until the expression is true in the page.
  bool wait_until(ui::web::WebWindow* window, const QString& expression);

  ScopedTempFolder tmp_;
  std::vector<QPointer<ui::web::WebWindow>> windows_;
};

/// A WebViewTest for windows of web children run in this process: the data folder is a temporary
/// one of its own and no profile folder stays fixed across tests.
class WebViewChildTest : public WebViewTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  QTemporaryDir home_;
  ScopedEnv data_{"XDG_DATA_HOME", home_.path().toStdString()};
};

/// The HTML windows shown now, in the application's order of top-level widgets.
std::vector<ui::web::WebWindow*> shown_web_windows();

/// A page's head with the policy and the scripts every page may load.
std::string page_head(const std::string& extra = "");

/// How fake_timers() behaves.
struct FakeTimers {
  /// The answer of Timers.reducedMotion().
  bool reduced_motion = true;
  /// Animation frames run at once instead of at the view's next frame.
  bool immediate_frames = false;
};

/// A script for WebWindowSpec::test_scripts: a Timers the test drives in place of timers.js's,
/// with a clock that starts at 0. Timers.advance(ms) runs every task that falls due within `ms`
/// in time order (an interval again each period); runTimers() runs every task waiting now,
/// whatever its delay, and returns their delays joined by commas.
QString fake_timers(const FakeTimers& options = {});

}  // namespace quillrake::test
