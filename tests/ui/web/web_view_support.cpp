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
  windows_.emplace_back(window);
  bool loaded = false;
  bool ok = false;
  QObject::connect(window, &ui::web::WebWindow::page_loaded, window, [&](bool result) {
    loaded = true;
    ok = result;
  });
  EXPECT_TRUE(wait_for([&] { return loaded; }, WAIT_MS));
  EXPECT_TRUE(ok);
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

std::string page_head(const std::string& extra) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
         std::string(ui::web::PAGE_CSP) +
         "\">"
         "<link rel=\"stylesheet\" href=\"quillrake:/web/common.css\">" +
         extra + "</head>";
}

}  // namespace quillrake::test
