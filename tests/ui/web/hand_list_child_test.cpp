// The hand-list child as the program runs it: in this process (so the test can drive its page
// through the real host) and as a process of its own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "config/paths.h"
#include "test_paths.h"
#include "ui/kit/queued_asker.h"
#include "ui/web/hand_list_fixtures.h"
#include "ui/web/hand_list_web.h"
#include "ui/web/web_window.h"
#include "ui/web/web_window_launch.h"
#include "web_view_support.h"

namespace quillrake::ui::web::hand_list_web {
namespace {

namespace fs = std::filesystem;
using test::HERO;
using test::ReplayRecorder;
using test::showdown_hand;
using test::StoredHands;

constexpr int WAIT_MS = 30000;

class WebViewHandListChild : public test::WebViewChildTest {
 protected:
  void SetUp() override {
    test::WebViewChildTest::SetUp();
    stored_.store({showdown_hand("h1", "2024-03-01T10:00:00", {"A\u2660", "K\u2666"}),
                   showdown_hand("h2", "2024-03-02T10:00:00", {"A\u2665", "K\u2663"})});
  }
  fs::path write_launch(const std::string& db_path) {
    return write_payload_file(IDENTIFIER, launch_payload(stored_.rows(), db_path, HERO, "<VPIP>",
                                                         "$", std::nullopt, true));
  }

  StoredHands stored_;
};

TEST_F(WebViewHandListChild, ServesReplaysAndExportsAndEndsWithItsWindow) {
  const fs::path payload = write_launch(stored_.path());
  const QString csv = QString::fromStdString((tmp_.path() / "out.csv").string());
  ReplayRecorder recorder;
  kit::QueuedAsker asker;
  asker.queue(kit::Answer::choose(csv));
  bool driven = false;
  QTimer::singleShot(0, [&] {
    struct CloseAll {
      ~CloseAll() {
        for (WebWindow* w : test::shown_web_windows()) w->close();
      }
    } close_all;
    ASSERT_TRUE(QTest::qWaitFor([&] { return test::shown_web_windows().size() == 1; }, WAIT_MS));
    WebWindow* list = test::shown_web_windows().front();
    EXPECT_EQ(list->windowTitle().toStdString(), "<VPIP> \u2014 2 hands");
    EXPECT_EQ(list->size(), QSize(1500, 640));
    ASSERT_TRUE(wait_until(list, "typeof HandListPage === 'object' && api() !== null"));
    EXPECT_FALSE(fs::exists(payload));
    EXPECT_EQ(tmp_.files(std::string(PAGE_PREFIX)).size(), 1u);
    EXPECT_EQ(js(list, "rowEls.length").toInt(), 2);

    // A double-click replays the row's hand through the real host.
    js(list, "rowEls[1].dispatchEvent(new MouseEvent('dblclick', {bubbles: true})); 1");
    EXPECT_TRUE(QTest::qWaitFor([&] { return recorder.replays().size() == 1; }, WAIT_MS));
    EXPECT_EQ(recorder.replays().at(0).hand_ids, (std::vector<std::string>{"h1"}));
    EXPECT_EQ(recorder.replays().at(0).hero, HERO);

    // The export asks over the window, writes the file and the page shows the message.
    js(list, "document.getElementById('export-btn').click(); 1");
    ASSERT_TRUE(wait_until(list, "document.querySelector('.msg-text') !== null"));
    EXPECT_EQ(js(list, "document.querySelector('.msg-text').textContent").toString(),
              "Exported 2 row(s) to:\n" + csv);
    ASSERT_EQ(asker.asked().size(), 1u);
    EXPECT_EQ(asker.asked()[0].parent, list);
    EXPECT_TRUE(fs::exists(csv.toStdString()));
    list->close();
    driven = true;
  });
  EXPECT_EQ(run_from_cli(payload.string()), 0);
  EXPECT_TRUE(driven);
  EXPECT_TRUE(test::shown_web_windows().empty());
  EXPECT_TRUE(tmp_.files(std::string(PAGE_PREFIX)).empty());
}

TEST_F(WebViewHandListChild, OwnProcessOpensAndEndsWithItsWindow) {
  const fs::path report = tmp_.path() / "load_report.txt";
  const fs::path payload = write_launch(stored_.path());
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(LOAD_REPORT_ENV, QString::fromStdString(report.string()));
  env.insert("TMPDIR", QString::fromStdString(tmp_.path().string()));
  child.setProcessEnvironment(env);
  child.start(QUILLRAKE_EXECUTABLE,
              {"--webview", "hand_list_web", QString::fromStdString(payload.string())});
  ASSERT_TRUE(child.waitForFinished(60000));
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
  EXPECT_FALSE(fs::exists(payload));
  EXPECT_TRUE(tmp_.files(std::string(PAGE_PREFIX)).empty());
  const std::string text = test::read_file(report);
  EXPECT_EQ(text.rfind("loaded ", 0), 0u) << text;
  EXPECT_EQ(text.substr(text.size() - 3), " 1\n") << text;
}

TEST_F(WebViewHandListChild, ADatabaseThatCannotBeOpenedIsLoggedAndNoWindowOpens) {
  const fs::path payload = write_launch((tmp_.path() / "gone" / "qv_poker.db").string());
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TMPDIR", QString::fromStdString(tmp_.path().string()));
  child.setProcessEnvironment(env);
  child.start(QUILLRAKE_EXECUTABLE,
              {"--webview", "hand_list_web", QString::fromStdString(payload.string())});
  ASSERT_TRUE(child.waitForFinished(60000));
  EXPECT_NE(child.exitCode(), 0);
  EXPECT_FALSE(fs::exists(payload));  // read and parsed, so deleted
  EXPECT_TRUE(tmp_.files(std::string(PAGE_PREFIX)).empty());
  const std::string log =
      test::read_file(fs::path(home_.path().toStdString()) / "ZUVadiz" / "qv_poker.log");
  EXPECT_NE(log.find(" ERROR    " + std::string(LOGGER) + ": Hand list window failed to open\n"),
            std::string::npos)
      << log;
}

}  // namespace
}  // namespace quillrake::ui::web::hand_list_web
