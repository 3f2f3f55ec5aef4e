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
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "config/paths.h"
#include "core/display/hand_list_rows.h"
#include "core/parsers/demo_hands.h"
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
using test::HeldBatches;
using test::HERO;
using test::ReplayRecorder;
using test::showdown_hand;
using test::StoredHands;

constexpr int WAIT_MS = 30000;

// Closes every web window when it goes, so the child's event loop ends however a test ends.
struct CloseAllWindows {
  ~CloseAllWindows() {
    for (WebWindow* w : test::shown_web_windows()) w->close();
  }
};

// The child's one window once it shows; null when none shows in time.
WebWindow* the_one_window() {
  if (!QTest::qWaitFor([] { return test::shown_web_windows().size() == 1; }, WAIT_MS))
    return nullptr;
  return test::shown_web_windows().front();
}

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
    const CloseAllWindows close_all;
    WebWindow* list = the_one_window();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->windowTitle().toStdString(), "<VPIP> \u2014 2 hands");
    EXPECT_EQ(list->size(), QSize(1500, 640));
    ASSERT_TRUE(wait_until(list,
                           "typeof HandListPage === 'object' && api() !== null && "
                           "HandListPage.complete()"));
    EXPECT_FALSE(fs::exists(payload));
    EXPECT_EQ(tmp_.files(std::string(PAGE_PREFIX)).size(), 1u);
    EXPECT_EQ(js(list, "HandListPage.loaded()").toInt(), 2);
    EXPECT_TRUE(js(list, "document.getElementById('loading').hidden").toBool());

    // A double-click replays the row's hand through the real host.
    js(list,
       "HandListPage.rowElement(1).dispatchEvent(new MouseEvent('dblclick', {bubbles: true})); "
       "1");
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

TEST_F(WebViewHandListChild, AListHeldInTheMiddleAnswersMeanwhileAndSortsOnceAllAreIn) {
  const std::string hero(core::parsers::DEMO_HERO);
  StoredHands stored;
  stored.store(core::parsers::generate_demo_hands(1300, 9), hero);
  const auto rows = stored.rows(hero);
  ASSERT_EQ(rows.size(), 1300u);
  // A damaged hand in a batch that comes after the hold, and one gone from the database.
  const auto ordered = core::display::sort_rows(rows);
  stored.damage("UPDATE hands SET board = '[\"A' WHERE hand_id = ?", ordered[777].hand_id);
  stored.forget(ordered[1100].hand_id);
  const fs::path payload = write_payload_file(
      IDENTIFIER, launch_payload(rows, stored.path(), hero, "VPIP", "$", std::nullopt, true));
  HeldBatches held(500);
  bool driven = false;
  QTimer::singleShot(0, [&] {
    const CloseAllWindows close_all;
    WebWindow* list = the_one_window();
    ASSERT_NE(list, nullptr);
    // The newest rows show while the rest are held, under the loading line.
    ASSERT_TRUE(
        wait_until(list, "typeof HandListPage === 'object' && HandListPage.loaded() === 500"));
    EXPECT_FALSE(js(list, "HandListPage.complete()").toBool());
    EXPECT_FALSE(js(list, "document.getElementById('loading').hidden").toBool());
    EXPECT_EQ(js(list, "document.getElementById('loading').textContent").toString(),
              QStringLiteral("Loading 1300 hands\u2026"));
    EXPECT_EQ(js(list, "HandListPage.rowId(0)").toString().toStdString(), ordered[0].hand_id);
    EXPECT_EQ(js(list, "HandListPage.cellText(3, 5)").toString().isEmpty(), false);

    // A scroll brings the rows it reaches.
    js(list, "HandListPage.frame.scrollTop = 42 + 400 * 30; 1");
    EXPECT_TRUE(wait_until(list, "HandListPage.rowElement(400) !== null"));

    // The Filters panel answers: the 3-bet pots among the rows in so far show alone.
    ASSERT_TRUE(wait_until(
        list, "typeof FilterPanelPage === 'object' && FilterPanelPage.counts() !== null"));
    js(list,
       "[...document.querySelectorAll('.fp-group')].find((g) => { const l = "
       "g.querySelector('.fp-glabel'); return l && l.textContent === 'Pot type'; })"
       ".querySelectorAll('.fp-chip').forEach((c) => { if (c.querySelector('.fp-lbl')"
       ".textContent === '3-bet') c.click(); }); 1");
    ASSERT_TRUE(wait_until(list, "HandListPage.shownOrder().length < 500"));
    EXPECT_GT(js(list, "HandListPage.shownOrder().length").toInt(), 0);

    // A sort asked meanwhile waits with its note, the rows still in their first order.
    js(list, "document.querySelector('#head .h[data-col=\"3\"]').click(); 1");
    EXPECT_EQ(js(list, "HandListPage.waiting().join(' ')").toString(), QStringLiteral("sort"));
    EXPECT_TRUE(
        js(list, "document.getElementById('loading').textContent.includes('sorting')").toBool());
    EXPECT_EQ(js(list, "HandListPage.state().order.slice(0, 3).join(' ')").toString(),
              QStringLiteral("0 1 2"));
    EXPECT_GT(held.waiting(), 0);
    // So does the grid: no popup over part of the list.
    js(list, "document.getElementById('range-btn').click(); 1");
    EXPECT_EQ(js(list, "HandListPage.waiting().join(' ')").toString(), QStringLiteral("sort grid"));
    EXPECT_EQ(js(list, "document.querySelectorAll('#range-pop').length").toInt(), 0);

    // Once every row is in, the sort covers all of them, the grid opens over every row shown
    // and the filter covers the new rows too.
    held.release();
    ASSERT_TRUE(wait_until(list, "HandListPage.complete() && HandListPage.waiting().length === 0"));
    EXPECT_TRUE(js(list, "document.getElementById('loading').hidden").toBool());
    EXPECT_EQ(js(list, "HandListPage.state().order.length").toInt(), 1300);
    EXPECT_TRUE(js(list,
                   "JSON.stringify(HandListPage.state().order) === "
                   "JSON.stringify(Array.from(HandListPage.sortedOrder(3, 1)))")
                    .toBool());
    EXPECT_EQ(js(list, "HandListPage.state().sortCol").toInt(), 3);
    EXPECT_EQ(js(list, "HandListPage.shownOrder().length").toLongLong(),
              js(list, "FilterPanelPage.shown()").toLongLong());
    EXPECT_EQ(js(list, "document.querySelectorAll('#range-pop').length").toInt(), 1);
    EXPECT_TRUE(js(list,
                   "document.querySelector('.range-caveat').textContent.includes(' of ' + "
                   "HandListPage.shownOrder().length + ' hand(s)')")
                    .toBool());
    // The damaged and the missing hands show as unavailable rows, in their places.
    for (int index : {777, 1100}) {
      const QString at = QString::number(index);
      EXPECT_EQ(js(list, "HandListPage.rowId(" + at + ")").toString().toStdString(),
                ordered[static_cast<size_t>(index)].hand_id);
      EXPECT_EQ(js(list, "HandListPage.cellText(" + at + ", 0)").toString(),
                QStringLiteral("(hand data unavailable)"));
      EXPECT_TRUE(js(list, "HandListPage.cellText(" + at + ", 1) === null").toBool());
    }
    list->close();
    driven = true;
  });
  EXPECT_EQ(run_from_cli(payload.string()), 0);
  EXPECT_TRUE(driven);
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
