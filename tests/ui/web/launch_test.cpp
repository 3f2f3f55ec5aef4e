/*
 * Covers the two steps of opening a web window as a process of its own: the JSON payload is
 * written to a new file in the temporary folder, then an executable is started with arguments that
 * name this file. The folder is a ScopedTempFolder, so its listing shows exactly what a call left
 * behind. The executable to start is process-wide state, replaced here by a probe that records its
 * arguments or by a path that does not exist.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTest>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "test_paths.h"
#include "ui/web/web_window_launch.h"
#include "web_test_env.h"

namespace quillrake::ui::web {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::ScopedTempFolder;

base::Json sample_payload() {
  return base::Json::parse(R"({"title": "Stats — £ <b>", "n": 3, "rows": [[1, null]]})");
}

TEST(PayloadFile, NewOwnerOnlyFileOfOneAsciiLine) {
  ScopedTempFolder tmp;
  const fs::path path = write_payload_file("hand_list_web", sample_payload());
  EXPECT_EQ(path.parent_path(), tmp.path());
  const std::string name = path.filename().string();
  // With position 0, rfind can match only at the start, so this is a prefix test. The size check
  // after it demands at least one more character between prefix and extension.
  EXPECT_EQ(name.rfind("quillrake_hand_list_web_", 0), 0u) << name;
  EXPECT_GT(name.size(), std::string("quillrake_hand_list_web_.json").size()) << name;
  EXPECT_EQ(name.substr(name.size() - 5), ".json");

  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const std::string text = test::read_file(path);
  EXPECT_EQ(text, R"({"title": "Stats \u2014 \u00a3 <b>", "n": 3, "rows": [[1, null]]})");
  EXPECT_EQ(base::read_json(text), sample_payload());
}

TEST(PayloadFile, TwoLaunchesAtOnceGetTwoFiles) {
  ScopedTempFolder tmp;
  const fs::path a = write_payload_file("gto_range_grid_web", sample_payload());
  const fs::path b = write_payload_file("gto_range_grid_web", sample_payload());
  EXPECT_NE(a, b);
  EXPECT_EQ(tmp.files("quillrake_gto_range_grid_web_").size(), 2u);
}

TEST(PayloadFile, RefusesIdentifiersThatAreNoModuleName) {
  ScopedTempFolder tmp;
  for (const char* bad : {"", "../escape", "Hand", "a b", "x/y"}) {
    EXPECT_THROW(write_payload_file(bad, sample_payload()), std::runtime_error) << bad;
  }
  EXPECT_TRUE(tmp.files().empty());
}

TEST(PayloadFile, UnusableTemporaryFolderThrowsAndWritesNothingElsewhere) {
  ScopedTempFolder work;
  const fs::path cwd = fs::current_path();
  // The working directory becomes the watched folder, so a file written there as a fallback would
  // show up in the listing.
  fs::current_path(work.path());
  {
    ScopedEnv tmp("TMPDIR", (work.path() / "missing").string());
    EXPECT_THROW(write_payload_file("hand_list_web", sample_payload()), std::runtime_error);
  }
  fs::current_path(cwd);
  EXPECT_TRUE(work.files().empty());
}

// Restores the program's own executable after a test replaced it.
struct ExecutableGuard {
  explicit ExecutableGuard(fs::path exe) { set_launch_executable(std::move(exe)); }
  // An empty path selects the running program again; without this the probe would stay in force
  // for later tests.
  ~ExecutableGuard() { set_launch_executable({}); }
};

TEST(Launch, StartsTheExecutableWithFlagIdentifierAndPathOnly) {
  ScopedTempFolder tmp;
  const fs::path out = tmp.path() / "probe_args.txt";
  ScopedEnv probe_out("QUILLRAKE_PROBE_OUT", out.string());
  ExecutableGuard exe(LAUNCH_PROBE);

  launch("hand_replayer_web", sample_payload());

  // The probe renames its output into place, so the file's existence alone means that all
  // arguments are in it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(out); }, 20000));
  const auto payloads = tmp.files("quillrake_hand_replayer_web_");
  ASSERT_EQ(payloads.size(), 1u);
  const fs::path payload = tmp.path() / payloads.front();
  EXPECT_EQ(test::read_file(out), "--webview\nhand_replayer_web\n" + payload.string() + "\n");
  // The probe reads nothing, so the file is still the payload as written.
  EXPECT_EQ(base::read_json(test::read_file(payload)), sample_payload());
}

TEST(Launch, MissingExecutableThrowsAndKeepsThePayload) {
  ScopedTempFolder tmp;
  ExecutableGuard exe(tmp.path() / "no-such-program");
  EXPECT_THROW(launch("hand_list_web", sample_payload()), std::runtime_error);
  // The payload is written before the start is tried, and a failed start leaves it in place.
  EXPECT_EQ(tmp.files("quillrake_hand_list_web_").size(), 1u);
}

TEST(Launch, ByDefaultStartsTheRunningProgram) {
  set_launch_executable({});
  // Both sides are resolved, so a symbolic link in either path makes no difference.
  EXPECT_EQ(fs::canonical(launch_executable()), fs::canonical("/proc/self/exe"));
}

}  // namespace
}  // namespace quillrake::ui::web
