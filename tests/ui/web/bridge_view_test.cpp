/*
 * Runs the bridge script in a real web page against a BridgeHost whose methods echo, fail, wait
 * for one another or touch the window. Each test with a host opens the page, waits until api() is
 * no longer null and starts calls whose promises leave their outcome in window variables, which
 * the test then polls. The last test opens the same scripts without a host.
 */
#include <gtest/gtest.h>

#include <QThread>
#include <QWebEnginePage>
#include <chrono>
#include <future>
#include <stdexcept>

#include "ui/web/bridge_host.h"
#include "web_view_support.h"

namespace quillrake::ui::web {
namespace {

using test::page_head;

// A page on the real bridge script, talking to a host with a few methods.
class WebViewBridge : public test::WebViewTest {
 protected:
  WebViewBridge() {
    host_ = new BridgeHost();
    host_->add_method("echo", [](const base::Json& args) { return args; });
    host_->add_method("fail", [](const base::Json&) -> base::Json {
      throw std::runtime_error("boom <b> & \"x\"");
    });
    // `slow` answers only after the page has seen the answer to `fast` and said so.
    host_->add_method("slow", [this](const base::Json&) {
      // The wait is bounded so that a page that never calls `release` cannot hold this worker for
      // good.
      released_.wait_for(std::chrono::seconds(30));
      return base::Json("S");
    });
    host_->add_method("fast", [](const base::Json&) { return base::Json("F"); });
    host_->add_method("release", [this](const base::Json&) {
      // A promise can be set only once, so a test may call `release` a single time.
      release_.set_value();
      return base::Json();
    });
    host_->add_method("set_title", [this](const base::Json& args) {
      const std::string title = args.at(0).get<std::string>();
      // on_ui_thread hands back the function's result and so waits for it, which lets the lambda
      // take the local title by reference.
      host_->on_ui_thread([&] { host_->window()->setWindowTitle(QString::fromStdString(title)); });
      // Despite its name, this is true when the method's own body runs off the host's thread.
      on_ui_thread_ = QThread::currentThread() != host_->thread();
      return base::Json();
    });
  }
  // The host goes before the fixture's members do, because its methods use the promise and the
  // future.
  ~WebViewBridge() override { delete host_; }

  WebWindow* open_bridge_page() {
    WebWindowSpec spec;
    spec.bridge = host_;
    // Before any page script: the ready event may come before the page's own scripts run.
    spec.test_scripts = {R"(
      window.readyEvents = 0;
      window.apiAtReady = 'not yet';
      window.addEventListener('bridgeready', () => {
        window.readyEvents++;
        window.apiAtReady = typeof api() === 'object' && api() !== null ? 'object' : String(api());
      });)"};
    // The channel library is loaded ahead of the bridge script that builds on it; `results`
    // collects the answers in order of arrival.
    return open_page(page_head(R"(<script src="quillrake:/qtwebchannel/qwebchannel.js"></script>)"
                               R"(<script src="quillrake:/web/bridge.js"></script>)") +
                         R"(<body><script>
                              window.results = [];
                            </script></body></html>)",
                     spec);
  }

  BridgeHost* host_;
  std::promise<void> release_;
  // Must stay below release_: members are initialised in declaration order, and get_future() may
  // be called once per promise.
  std::shared_future<void> released_ = release_.get_future().share();
  bool on_ui_thread_ = false;
};

TEST_F(WebViewBridge, ApiAppearsOnceReadyWithOnlyTheListedMethods) {
  WebWindow* w = open_bridge_page();
  ASSERT_TRUE(wait_until(w, "api() !== null"));
  EXPECT_EQ(js_text(w, "window.apiAtReady"), "object");
  // The keys follow the sorted name list, so set_title stands before slow though it was added
  // last.
  EXPECT_EQ(js_text(w, "Object.keys(api()).join(',')"), "echo,fail,fast,release,set_title,slow");
  // A web channel exposes this QObject slot on the raw endpoint; the api object must not pass it
  // on.
  EXPECT_EQ(js_text(w, "typeof api().deleteLater"), "undefined");
  EXPECT_EQ(js_text(w, "typeof api()._private"), "undefined");
  // onBridgeReady after the fact runs at once.
  EXPECT_TRUE(js(w, "let now = false; onBridgeReady(() => { now = true; }); now").toBool());
  // Still one: the late onBridgeReady above ran its callback without a second event.
  EXPECT_EQ(js(w, "window.readyEvents").toInt(), 1);
}

TEST_F(WebViewBridge, OverlappingCallsAnsweredInReverseOrderBothResolve) {
  WebWindow* w = open_bridge_page();
  ASSERT_TRUE(wait_until(w, "api() !== null"));
  // slow is sent first. If the host ran one call at a time, slow would sit out its 30 seconds and
  // come first in `results`; the order fast, slow needs both to be running together.
  js(w, R"(
    api().slow().then((v) => results.push('slow:' + v));
    api().fast().then((v) => { results.push('fast:' + v); return api().release(); });
  )");
  ASSERT_TRUE(wait_until(w, "results.length === 2"));
  EXPECT_EQ(js_text(w, "results.join(',')"), "fast:F,slow:S");
}

TEST_F(WebViewBridge, ArgumentsAndResultsTravelAsJson) {
  WebWindow* w = open_bridge_page();
  ASSERT_TRUE(wait_until(w, "api() !== null"));
  // Four separate arguments reach the host as one list, which `echo` returns whole. The closing
  // script tag inside a string must survive both directions.
  js(w, R"(api().echo(1, 'a<b</script>', {k: null, s: '♠'}, [true]).then(
              (v) => { window.echoed = JSON.stringify(v); });)");
  ASSERT_TRUE(wait_until(w, "window.echoed !== undefined"));
  EXPECT_EQ(js_text(w, "window.echoed"), R"([1,"a<b</script>",{"k":null,"s":"♠"},[true]])");
}

TEST_F(WebViewBridge, AnExceptionRejectsWithItsText) {
  WebWindow* w = open_bridge_page();
  ASSERT_TRUE(wait_until(w, "api() !== null"));
  js(w, R"(api().fail().then(() => { window.outcome = 'resolved'; },
                             (e) => { window.outcome = 'rejected:' + e.message; });)");
  ASSERT_TRUE(wait_until(w, "window.outcome !== undefined"));
  EXPECT_EQ(js_text(w, "window.outcome"), "rejected:boom <b> & \"x\"");
}

TEST_F(WebViewBridge, TitleWorkRunsOnTheUiThreadAndShowsLiterally) {
  WebWindow* w = open_bridge_page();
  ASSERT_TRUE(wait_until(w, "api() !== null"));
  js(w, R"(api().set_title('<b> & "x"').then(() => { window.titled = true; });)");
  ASSERT_TRUE(wait_until(w, "window.titled === true"));
  // The method ran on a worker, so the title can have changed only through on_ui_thread.
  EXPECT_TRUE(on_ui_thread_);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("<b> & \"x\""));
}

TEST_F(WebViewBridge, PageWithoutHostHasNoApi) {
  WebWindow* w =
      open_page(page_head(R"(<script src="quillrake:/qtwebchannel/qwebchannel.js"></script>)"
                          R"(<script src="quillrake:/web/bridge.js"></script>)") +
                "<body></body></html>");
  // String() turns the null into text that differs from an empty result.
  EXPECT_EQ(js_text(w, "String(api())"), "null");
}

}  // namespace
}  // namespace quillrake::ui::web
