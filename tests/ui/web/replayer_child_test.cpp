// The replayer child as the program runs it: in this process (so the test can drive its page)
// and as a process of its own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "config/paths.h"
#include "config/settings.h"
#include "replayer_fixtures.h"
#include "test_paths.h"
#include "ui/web/hand_replayer_web.h"
#include "ui/web/web_window.h"
#include "ui/web/web_window_launch.h"
#include "web_view_support.h"

namespace quillrake::ui::web::hand_replayer_web {
namespace {

namespace fs = std::filesystem;
using base::Json;

// Upper limit for a single wait in the driven test; a wait ends as soon as its condition holds.
constexpr int WAIT_MS = 30000;

// Returns the first shown window whose title starts with the prefix, or null. The test relies on
// the null both while a window has yet to appear and to confirm that one has closed.
WebWindow* window_titled(const std::string& prefix) {
  for (WebWindow* w : test::shown_web_windows())
    if (w->windowTitle().toStdString().rfind(prefix, 0) == 0) return w;
  return nullptr;
}

class WebViewReplayerChild : public test::WebViewChildTest {};

TEST_F(WebViewReplayerChild, DetailsOpenAndCloseASettingIsStoredAndTheLoopEndsWithTheLastWindow) {
  const std::vector<models::Hand> hands = {test::replayer_hand("11"), test::replayer_hand("12")};
  // run_from_cli blocks until the last window has closed, so the steps that drive the page are
  // queued first and run from within its loop. They may use these locals by reference because the
  // call returns before the locals go out of scope.
  const fs::path payload = write_payload_file(IDENTIFIER, launch_payload(hands, "Hero", 1));
  // Set in the last step of the callback. A failed ASSERT leaves only the lambda, so this tells
  // the test body whether all steps were reached.
  bool driven = false;
  std::string copied;
  // Runs inside the child's event loop: drives the page; whatever happens, every window is
  // closed at the end so the loop ends.
  QTimer::singleShot(0, [&] {
    // A destructor also runs when an ASSERT returns early; without it the windows would stay open
    // and run_from_cli would not return.
    struct CloseAll {
      ~CloseAll() {
        for (WebWindow* w : test::shown_web_windows()) w->close();
      }
    } close_all;
    WebWindow* replayer = nullptr;
    // qWaitFor keeps processing events, so windows can appear and script replies can arrive while
    // this callback is still running.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (replayer = window_titled("Replayer for")) != nullptr; }, WAIT_MS));
    EXPECT_EQ(replayer->windowTitle().toStdString(),
              "Replayer for PokerStars Hand #12 - £1.00/£2.00 6-max - Texas Hold'em");
    // The page gets its bridge some time after its script has loaded, so api() has to be non-null
    // before a call goes through it.
    ASSERT_TRUE(wait_until(replayer, "typeof replayerState === 'function' && api() !== null"));
    EXPECT_FALSE(fs::exists(payload));
    EXPECT_EQ(tmp_.files(std::string(PAGE_PREFIX)).size(), 1u);

    // A setting through the real host lands in settings.json and comes back as a payload.
    js(replayer,
       "api().set_setting('chips_in_bb', false, 1).then((p) => { "
       "window.answer = p; }); 1");
    // The reply comes through a promise, so the script stores it in a global that the test polls.
    // The start index 1 is the call's third argument coming back.
    EXPECT_TRUE(wait_until(replayer, "window.answer && window.answer.start_index === 1"));
    EXPECT_FALSE(config::get_replayer_chips_in_bb());
    EXPECT_NE(test::read_file(config::settings_path()).find("\"replayer_chips_in_bb\": false"),
              std::string::npos);
    // A bad key fails the call.
    js(replayer, "api().set_setting('nope', 1, 0).catch((e) => { window.failed = e.message; }); 1");
    // Only the catch handler sets this global, so any value in it proves that the call was
    // rejected.
    EXPECT_TRUE(wait_until(replayer, "window.failed !== undefined"));

    // The title follows the hand the page shows.
    js(replayer,
       "document.getElementById('first').click(); "
       "document.getElementById('first').click(); 1");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return replayer->windowTitle().toStdString().find("#11 ") != std::string::npos; },
        WAIT_MS));

    // Two Hand Details windows at once; the replayer stays usable.
    js(replayer, "api().show_details(0); api().show_details(1); 1");
    // Three windows are the replayer and the two details windows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return test::shown_web_windows().size() == 3; }, WAIT_MS));
    WebWindow* details = window_titled("Hand Details — #11");
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->size(), QSize(640, 620));
    // The raw text is filled in by script, so the checks wait until the field holds something.
    ASSERT_TRUE(wait_until(details,
                           "typeof api === 'function' && api() !== null && "
                           "document.getElementById('raw').value.length > 0"));
    EXPECT_EQ(js(details, "document.getElementById('header').textContent").toString().toStdString(),
              "Table  ·  £1/£2  ·  2024-03-05 21:07  ·  Hand #11");
    js(details, "document.getElementById('copy').click(); 1");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QGuiApplication::clipboard()->text().toStdString() == *hands[0].raw_text; },
        WAIT_MS));
    js(details, "document.getElementById('close').click(); 1");
    EXPECT_TRUE(QTest::qWaitFor([&] { return test::shown_web_windows().size() == 2; }, WAIT_MS));
    // Closing one details window must leave the replayer and the details of hand 12 open, which
    // the count of 2 confirms.
    EXPECT_EQ(window_titled("Hand Details — #11"), nullptr);

    // The child ends only with its last window.
    replayer->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return test::shown_web_windows().size() == 1; }, WAIT_MS));
    EXPECT_NE(window_titled("Hand Details — #12"), nullptr);
    // One details window is still open here. When the callback returns, close_all closes it, and
    // that ends the loop.
    driven = true;
  });
  EXPECT_EQ(run_from_cli(payload.string()), 0);
  EXPECT_TRUE(driven);
  EXPECT_TRUE(test::shown_web_windows().empty());
  // One page file was there while the replayer was open, so an empty listing now shows that it was
  // removed when the loop ended.
  EXPECT_TRUE(tmp_.files(std::string(PAGE_PREFIX)).empty());
}

TEST_F(WebViewReplayerChild, OwnProcessOpensAndEndsWithItsWindow) {
  const fs::path report = tmp_.path() / "load_report.txt";
  const std::vector<models::Hand> hands = {test::replayer_hand("5")};
  const fs::path payload = write_payload_file(IDENTIFIER, launch_payload(hands, "Hero", 0));
  QProcess child;
  // The child inherits this process's environment and gets two changes: the report path, which
  // makes it end after loading because its page cannot be driven from here, and TMPDIR, which puts
  // its page file into the watched folder.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(LOAD_REPORT_ENV, QString::fromStdString(report.string()));
  env.insert("TMPDIR", QString::fromStdString(tmp_.path().string()));
  child.setProcessEnvironment(env);
  child.start(QUILLRAKE_EXECUTABLE,
              {"--webview", "hand_replayer_web", QString::fromStdString(payload.string())});
  // The checks below need a finished child, so a timeout has to stop the test here.
  ASSERT_TRUE(child.waitForFinished(60000));
  // The exit code means something only after a normal exit, so a crash is ruled out first.
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
  EXPECT_FALSE(fs::exists(payload));
  EXPECT_TRUE(tmp_.files(std::string(PAGE_PREFIX)).empty());
  const std::string text = test::read_file(report);
  EXPECT_EQ(text.rfind("loaded ", 0), 0u) << text;
  EXPECT_EQ(text.substr(text.size() - 3), " 1\n") << text;
}

}  // namespace
}  // namespace quillrake::ui::web::hand_replayer_web
