/*
 * Opens real web windows for tests, waits for them in an event loop and reads values back from
 * their pages. The waits all go through wait_for(), which keeps events flowing while the test
 * blocks. open_page() writes the page file and hands over to open_window(), which records the
 * window in windows_ for TearDown() to close. js() turns the asynchronous script call into a
 * blocking one, and js_text() and wait_until() rest on it.
 */
#include "web_view_support.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>
#include <memory>
#include <utility>

#include "config/paths.h"
#include "ui/web/page_template.h"

namespace quillrake::test {

namespace {
constexpr int WAIT_MS = 30000;
}

bool wait_for(const std::function<bool()>& condition, int timeout_ms) {
  QDeadlineTimer deadline(timeout_ms);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    // A short real loop: it sleeps only until the next event, where qWaitFor sleeps 10 ms.
    QEventLoop loop;
    // Without this timer, a loop with nothing to quit it would never return to test the condition.
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
    // Windows closed outside any event loop are deleted only here, outside the loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

void WebViewTest::TearDown() {
  for (const auto& window : windows_)
    if (window != nullptr) window->close();
  // The QPointers turn null only when their windows are destroyed, so this waits for the deletion
  // itself, not just for the closing.
  EXPECT_TRUE(wait_for(
      [&] {
        for (const auto& window : windows_)
          if (window != nullptr) return false;
        return true;
      },
      WAIT_MS));
}

ui::web::WebWindow* WebViewTest::open_window(const ui::web::WebWindowSpec& spec) {
  ui::web::WebWindowSpec full = spec;
  if (full.size.isEmpty()) full.size = QSize(800, 600);
  ui::web::WebWindow* window = ui::web::open_web_window(full);
  // Recorded before the wait, so that TearDown() also closes a window whose page failed to load.
  windows_.emplace_back(window);
  bool loaded = false;
  bool ok = false;
  QObject::connect(window, &ui::web::WebWindow::page_loaded, window, [&](bool result) {
    loaded = true;
    ok = result;
  });
  EXPECT_TRUE(wait_for([&] { return loaded; }, WAIT_MS));
  EXPECT_TRUE(ok);
  // EXPECT_TRUE does not leave the function; js() answers the null returned here with an invalid
  // QVariant.
  if (!loaded || !ok) return nullptr;
  // Text measured or painted before the web fonts arrive would use a fallback face.
  EXPECT_TRUE(wait_until(window, "document.fonts.status === 'loaded'"));
  return window;
}

ui::web::WebWindow* WebViewTest::open_page(const std::string& page, ui::web::WebWindowSpec spec) {
  spec.page_file = ui::web::write_page_file("quillrake_test_", page);
  return open_window(spec);
}

QVariant WebViewTest::js(ui::web::WebWindow* window, const QString& script) {
  if (window == nullptr) return {};
  // Shared with the callback, which may come after a timed-out wait has returned.
  auto answer = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
  window->page()->runJavaScript(script, [answer](const QVariant& value) {
    answer->second = value;
    answer->first = true;
  });
  EXPECT_TRUE(wait_for([&] { return answer->first; }, WAIT_MS)) << script.toStdString();
  return answer->second;
}

std::string WebViewTest::js_text(ui::web::WebWindow* window, const QString& script) {
  return js(window, script).toString().toStdString();
}

bool WebViewTest::wait_until(ui::web::WebWindow* window, const QString& expression) {
  // Boolean() applies the script's own idea of truth: the text '0' is true there, but false to
  // QVariant::toBool(). Each js() call may itself wait up to WAIT_MS, so this can last nearly
  // twice as long.
  return wait_for([&] { return js(window, "Boolean(" + expression + ")").toBool(); }, WAIT_MS);
}

void WebViewChildTest::SetUp() {
  ASSERT_TRUE(home_.isValid());
  config::detail::reset_fixed_profile_dir();
}

void WebViewChildTest::TearDown() {
  config::detail::reset_fixed_profile_dir();
  WebViewTest::TearDown();
}

std::vector<ui::web::WebWindow*> shown_web_windows() {
  std::vector<ui::web::WebWindow*> out;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* web = qobject_cast<ui::web::WebWindow*>(w); web != nullptr && web->isVisible())
      out.push_back(web);
  return out;
}

// advance() looks for the earliest due task anew after each run, so a task added by a callback
// runs too if it falls within the span; on a tie the one added first goes first. An interval of
// 100 and a timeout of 250 under advance(300) run at 100, 200, 250 and 300. runAll() works from a
// snapshot in the order added and leaves the clock alone, so tasks its callbacks add wait for the
// next call.
QString fake_timers(const FakeTimers& options) {
  return QStringLiteral(R"JS(
window.Timers = (() => {
  let now = 0, nextId = 1;
  const tasks = new Map();
  const add = (fn, ms, every) => {
    const id = nextId++;
    tasks.set(id, {fn, ms: ms || 0, at: now + (ms || 0), every});
    return id;
  };
  return {
    setTimeout: (fn, ms) => add(fn, ms, 0),
    clearTimeout: (id) => tasks.delete(id),
    setInterval: (fn, ms) => add(fn, ms, ms),
    clearInterval: (id) => tasks.delete(id),
    requestAnimationFrame: %2,
    cancelAnimationFrame: %3,
    now: () => now,
    reducedMotion: () => %1,
    advance(ms) {
      const end = now + ms;
      for (;;) {
        let due = null;
        for (const [id, t] of tasks) if (t.at <= end && (!due || t.at < due[1].at)) due = [id, t];
        if (!due) break;
        now = due[1].at;
        if (due[1].every) due[1].at += due[1].every; else tasks.delete(due[0]);
        due[1].fn();
      }
      now = end;
    },
    runAll() {
      const due = Array.from(tasks.entries());
      for (const [id, t] of due) if (!t.every) tasks.delete(id);
      for (const [, t] of due) t.fn();
      return due.map(([, t]) => t.ms).join(',');
    },
  };
})();
window.runTimers = () => Timers.runAll();
)JS")
      .arg(options.reduced_motion ? QStringLiteral("true") : QStringLiteral("false"),
           options.immediate_frames ? QStringLiteral("(fn) => { fn(0); return 0; }")
                                    : QStringLiteral("(fn) => window.requestAnimationFrame(fn)"),
           options.immediate_frames ? QStringLiteral("() => {}")
                                    : QStringLiteral("(id) => window.cancelAnimationFrame(id)"));
}

std::string page_head(const std::string& extra) {
  // The policy comes ahead of the links and of extra because a policy in a meta element governs
  // only what follows it. The caller adds the body and closes the document.
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
         std::string(ui::web::PAGE_CSP) +
         "\">"
         "<link rel=\"stylesheet\" href=\"quillrake:/web/palette.css\">"
         "<link rel=\"stylesheet\" href=\"quillrake:/web/common.css\">" +
         extra + "</head>";
}

}  // namespace quillrake::test
