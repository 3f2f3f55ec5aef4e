#include "ui/web/web_child.h"

#include <gtest/gtest.h>
#include <sys/time.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "analysis/hand_builder.h"
#include "base/clock.h"
#include "test_paths.h"
#include "ui/web/gto_range_grid_web.h"
#include "ui/web/web_window_launch.h"
#include "web_test_env.h"

namespace quillrake::ui::web {
namespace {

namespace fs = std::filesystem;
using test::CaseName;

TEST(ChromiumSandbox, SwitchedOffOnlyForRoot) {
  {
    test::ScopedEnv clear("QTWEBENGINE_DISABLE_SANDBOX", "");
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    configure_chromium_sandbox(false);
    EXPECT_FALSE(qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"));
    configure_chromium_sandbox(true);
    EXPECT_EQ(qgetenv("QTWEBENGINE_DISABLE_SANDBOX"), "1");
  }
  // The test process itself was prepared by the same rule.
  EXPECT_EQ(qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"), ::geteuid() == 0);
}

// A child started as the program is, on a payload it cannot use.
struct BadPayloadCase {
  std::string name;
  std::string module;
  std::string content;  ///< written to the payload file; empty: no file at all
  bool kept;            ///< whether the payload file is still there afterwards
  std::string logged;   ///< expected "<logger>: <message>" of the ERROR line; empty: no log
};
void PrintTo(const BadPayloadCase& c, std::ostream* os) { *os << c.name; }

class ChildWithBadPayload : public ::testing::TestWithParam<BadPayloadCase> {};

TEST_P(ChildWithBadPayload, FailsWithoutAWindowAndKeepsTheFile) {
  const BadPayloadCase& c = GetParam();
  test::ScopedTempFolder tmp;
  const fs::path payload = tmp.path() / ("quillrake_" + c.module + "_bad.json");
  if (!c.content.empty()) std::ofstream(payload, std::ios::binary) << c.content;

  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_DATA_HOME", QString::fromStdString(tmp.path().string()));
  child.setProcessEnvironment(env);
  child.start(QUILLRAKE_EXECUTABLE,
              {"--webview", QString::fromStdString(c.module), QString::fromStdString(payload)});
  ASSERT_TRUE(child.waitForFinished(60000));
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_NE(child.exitCode(), 0);
  EXPECT_EQ(fs::exists(payload), c.kept);

  const fs::path log = tmp.path() / "ZUVadiz" / "qv_poker.log";
  if (c.logged.empty()) {
    EXPECT_FALSE(fs::exists(log));
    return;
  }
  ASSERT_TRUE(fs::exists(log));
  const std::string text = test::read_file(log);
  const size_t at = text.find(" ERROR    " + c.logged + "\n");
  ASSERT_NE(at, std::string::npos) << text;
  // The failure's type and text follow on the next line.
  const std::string trace = text.substr(text.find('\n', at) + 1);
  EXPECT_FALSE(trace.empty()) << text;
  EXPECT_NE(trace.find(": "), std::string::npos) << trace;
}

INSTANTIATE_TEST_SUITE_P(
    Modules, ChildWithBadPayload,
    ::testing::Values(BadPayloadCase{"hand_list_invalid_json", "hand_list_web", "{\"rows\": [",
                                     true, "ui.hand_list_web: Hand list window failed to open"},
                      BadPayloadCase{"replayer_invalid_json", "hand_replayer_web", "not json", true,
                                     "ui.hand_replayer_web: Hand replayer window failed to open"},
                      BadPayloadCase{"replayer_missing_file", "hand_replayer_web", "", false,
                                     "ui.hand_replayer_web: Hand replayer window failed to open"},
                      BadPayloadCase{"range_grid_logs_nothing", "gto_range_grid_web",
                                     "{\"title\": ", true, ""},
                      BadPayloadCase{"range_grid_payload_of_wrong_type", "gto_range_grid_web",
                                     "[1, 2]", false, ""},
                      BadPayloadCase{"unknown_module", "no_such_web", "{}", true, ""}),
    CaseName{});

// Sets a file's modification time to `seconds` since the epoch.
void set_mtime(const fs::path& path, double seconds) {
  const auto whole = static_cast<time_t>(seconds);
  const struct timeval times[2] = {{whole, 0}, {whole, 0}};
  ASSERT_EQ(::utimes(path.c_str(), times), 0) << path;
}

// Files a killed child left (they hold hand data and names) go at the next start once they are
// a day old; nothing else in the temporary folder is touched.
TEST(StaleWebFiles, OnlyOursOlderThanADayAreDeleted) {
  test::ScopedTempFolder tmp;
  const double now = base::now_seconds();
  const double old = now - STALE_WEB_FILE_SECONDS - 60;
  const auto make = [&](const std::string& name, double mtime) {
    std::ofstream(tmp.path() / name) << "{}";
    set_mtime(tmp.path() / name, mtime);
  };
  make("quillrake_hand_list_web_aB3dE9.json", old);    // a payload never read
  make("quillrake_hand_list_Qx81mZ.html", old);        // a page of a killed child
  make("quillrake_gto_grid_k2LmN0.html", now - 3600);  // an hour old: its child may still run
  make("quillrake_notes.json", old);                   // not a name of ours
  make("quillrake_hand_list_web_aB3dE9.json.bak", old);
  make("other_aB3dE9.html", old);
  fs::create_directory(tmp.path() / "quillrake_hand_list_zzzzzz.html");
  set_mtime(tmp.path() / "quillrake_hand_list_zzzzzz.html", old);
  fs::create_symlink(tmp.path() / "other_aB3dE9.html",
                     tmp.path() / "quillrake_gto_grid_l1nk00.html");

  EXPECT_EQ(remove_stale_web_files(), 2);
  EXPECT_EQ(tmp.files(),
            (std::vector<std::string>{"other_aB3dE9.html", "quillrake_gto_grid_k2LmN0.html",
                                      "quillrake_gto_grid_l1nk00.html",
                                      "quillrake_hand_list_web_aB3dE9.json.bak",
                                      "quillrake_hand_list_zzzzzz.html", "quillrake_notes.json"}));
}

// A child told to end by SIGTERM or SIGINT (a logout, kill, Ctrl+C) removes its page file as a
// closed window does; the page holds hand data and names.
class WebViewChildSignals : public ::testing::TestWithParam<int> {};

TEST_P(WebViewChildSignals, EndTheChildAndRemoveItsPageFile) {
  test::ScopedTempFolder tmp;
  const fs::path payload = write_payload_file(
      gto_range_grid_web::IDENTIFIER,
      base::read_json(test::read_file(test::data_dir() / "web" / "range_grid.json")));
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TMPDIR", QString::fromStdString(tmp.path().string()));
  child.setProcessEnvironment(env);
  child.start(QUILLRAKE_EXECUTABLE,
              {"--webview", "gto_range_grid_web", QString::fromStdString(payload.string())});
  ASSERT_TRUE(child.waitForStarted(60000));
  const std::string prefix(gto_range_grid_web::PAGE_PREFIX);
  ASSERT_TRUE(QTest::qWaitFor([&] { return tmp.files(prefix).size() == 1; }, 60000));
  ASSERT_EQ(::kill(static_cast<pid_t>(child.processId()), GetParam()), 0);
  ASSERT_TRUE(child.waitForFinished(60000));
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
  EXPECT_TRUE(tmp.files(prefix).empty());
  EXPECT_FALSE(fs::exists(payload));
}

INSTANTIATE_TEST_SUITE_P(Signals, WebViewChildSignals, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& p) { return p.param == SIGTERM ? "sigterm" : "sigint"; });

}  // namespace
}  // namespace quillrake::ui::web
