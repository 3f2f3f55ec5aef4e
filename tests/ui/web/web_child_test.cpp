#include "ui/web/web_child.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "analysis/hand_builder.h"
#include "test_paths.h"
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

}  // namespace
}  // namespace quillrake::ui::web
