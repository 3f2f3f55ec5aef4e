/*
 * Exercises the log file from the format of a single line up to roll-over, console fallback and
 * crash reports. The fixture gives each test a fresh data folder and configures logging there; the
 * tests then write through get_logger or report_unhandled_exception and read the resulting files
 * back. Expected texts start at offset 24, just past the timestamp and its space. The last test
 * runs the helper program, because an uncaught exception ends the process it happens in.
 */
#include "config/logging.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "config/crash_handler.h"
#include "data_home.h"
#include "test_paths.h"

namespace quillrake::config {
namespace {

using quillrake::test::DataHomeTest;

namespace fs = std::filesystem;
using quillrake::test::read_file;

class LoggingTest : public DataHomeTest {
 protected:
  // The base class must redirect the data folder first, or logging would be configured with the
  // folder that was set before the test.
  void SetUp() override {
    DataHomeTest::SetUp();
    configure_logging();
  }
  // A notifier may capture a test's local variables by reference, so it has to be dropped before
  // it can outlive them.
  void TearDown() override {
    set_crash_notifier(nullptr);
    DataHomeTest::TearDown();
  }
  fs::path log() const { return data() / "qv_poker.log"; }
  fs::path rotated(int n) const { return data() / ("qv_poker.log." + std::to_string(n)); }
  void append_to_log(uintmax_t bytes, char fill) {
    std::ofstream(log(), std::ios::binary | std::ios::app) << std::string(bytes, fill);
  }
};

// "YYYY-MM-DD HH:MM:SS,mmm" then the rest of the line.
void expect_timestamp(const std::string& line) {
  ASSERT_GE(line.size(), 24u) << line;
  const std::string digits = "0123456789";
  // These are the digit positions; the separators between them, and the space at 23, are compared
  // as one string below.
  for (size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u, 11u, 12u, 14u, 15u, 17u, 18u, 20u, 21u, 22u}) {
    EXPECT_NE(digits.find(line[i]), std::string::npos) << line;
  }
  EXPECT_EQ(line.substr(4, 1) + line.substr(7, 1) + line.substr(10, 1) + line.substr(13, 1) +
                line.substr(16, 1) + line.substr(19, 1) + line.substr(23, 1),
            "-- ::, ");
}

TEST_F(LoggingTest, LineFormatPadsTheLevelToEight) {
  const Logger& logger = get_logger("config.logging_test");
  EXPECT_EQ(&logger, &get_logger("config.logging_test"));
  logger.debug("dropped below the INFO threshold");
  logger.info("one");
  logger.warning("two");
  logger.error("three");
  logger.critical("four \xc3\xa9");
  std::string text = read_file(log());
  std::vector<std::string> lines;
  // Only pieces that end in a line break are collected, so a record without one would make the
  // count below fall short.
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  ASSERT_EQ(lines.size(), 4u) << text;
  // The level is padded to eight characters and followed by one space: INFO gets five spaces in
  // all, CRITICAL just one.
  const char* tails[] = {"INFO     config.logging_test: one", "WARNING  config.logging_test: two",
                         "ERROR    config.logging_test: three",
                         "CRITICAL config.logging_test: four \xc3\xa9"};
  for (size_t i = 0; i < 4; ++i) {
    expect_timestamp(lines[i]);
    EXPECT_EQ(lines[i].substr(24), tails[i]);
  }
}

TEST_F(LoggingTest, ExceptionTraceFollowsOnTheNextLineAndConsoleGetsTheMessageOnly) {
  testing::internal::CaptureStdout();
  try {
    throw std::runtime_error("disk on fire");
  } catch (...) {
    get_logger("database.hand_import").exception("Import failed");
  }
  const std::string console = testing::internal::GetCapturedStdout();
  // The console text has no timestamp, level or logger name, but it does include the line with the
  // exception's type and message.
  EXPECT_EQ(console, "Import failed\nstd::runtime_error: disk on fire\n");
  const std::string text = read_file(log());
  EXPECT_EQ(text.substr(24),
            "ERROR    database.hand_import: Import failed\nstd::runtime_error: disk on fire\n");
}

TEST_F(LoggingTest, RollsOverBeforeARecordThatWouldReachTheLimit) {
  get_logger("t").info("first");  // opens the file
  fs::resize_file(log(), 0);
  // The record takes 137 bytes: 24 for the timestamp and its space, 9 for the level, 3 for "t: ",
  // 100 for the message and 1 for the line break. With 50 bytes left it can't fit, so the old file
  // moves to .1 unchanged and the record starts a new one.
  append_to_log(LOG_MAX_BYTES - 50, 'a');
  get_logger("t").info(std::string(100, 'x'));
  EXPECT_EQ(fs::file_size(rotated(1)), LOG_MAX_BYTES - 50);
  EXPECT_NE(read_file(log()).find(std::string(100, 'x') + "\n"), std::string::npos);
  EXPECT_LT(fs::file_size(log()), 200u);

  // A record written into an empty file never rolls it, whatever its length.
  fs::remove(rotated(1));
  fs::resize_file(log(), 0);
  get_logger("t").info(std::string(LOG_MAX_BYTES + 10, 'y'));
  EXPECT_FALSE(fs::exists(rotated(1)));
  EXPECT_GT(fs::file_size(log()), LOG_MAX_BYTES);

  // Just below the limit with its line break: no roll-over.
  fs::resize_file(log(), 0);
  const std::string line = format_log_line(LogLevel::info, "t", "z") + "\n";
  // Leaves room for the record and one spare byte, so the file ends at LOG_MAX_BYTES - 1. One more
  // byte would reach the limit and roll the file.
  append_to_log(LOG_MAX_BYTES - line.size() - 1, 'b');
  get_logger("t").info("z");
  EXPECT_FALSE(fs::exists(rotated(1)));
  EXPECT_EQ(fs::file_size(log()), LOG_MAX_BYTES - 1);
}

TEST_F(LoggingTest, KeepsExactlyThreeOldFiles) {
  get_logger("t").info("start");
  // Each round fills the current file with its own digit, and the next record pushes that file to
  // .1. After round 4 the numbered files end in 4, 3 and 2, and the one from round 1 is gone.
  for (char round : {'1', '2', '3', '4'}) {
    append_to_log(LOG_MAX_BYTES, round);
    get_logger("t").info(std::string("after ") + round);
  }
  EXPECT_TRUE(fs::exists(log()));
  EXPECT_FALSE(fs::exists(data() / "qv_poker.log.4"));
  EXPECT_EQ(read_file(rotated(1)).back(), '4');
  EXPECT_EQ(read_file(rotated(2)).back(), '3');
  EXPECT_EQ(read_file(rotated(3)).back(), '2');
  EXPECT_NE(read_file(log()).find("after 4"), std::string::npos);
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(data())) ++files;
  EXPECT_EQ(files, 4u);
}

TEST_F(LoggingTest, UnusableLogFolderFallsBackToTheConsoleAndSaysSoWhenItWorksAgain) {
  // A plain file where the data root's folder should be: nothing can be created below it.
  const fs::path blocker = home() / "blocker";
  std::ofstream(blocker) << "in the way";
  // The new path runs through a plain file, so creating the folder fails until the blocker is
  // removed below.
  setenv("XDG_DATA_HOME", (blocker / "share").c_str(), 1);
  testing::internal::CaptureStderr();
  configure_logging();
  get_logger("t").warning("while broken");
  const std::string console = testing::internal::GetCapturedStderr();
  EXPECT_NE(console.find("WARNING  t: while broken"), std::string::npos) << console;

  fs::remove(blocker);
  // No second configure_logging call is needed: this record itself creates the folder and file,
  // and the notice about the failed writes goes in ahead of it.
  get_logger("t").info("working again");
  const std::string text = read_file(blocker / "share" / "ZUVadiz" / "qv_poker.log");
  const size_t notice = text.find("WARNING  config.logging: The log file could not be written");
  const size_t record = text.find("INFO     t: working again");
  EXPECT_NE(notice, std::string::npos) << text;
  EXPECT_NE(record, std::string::npos) << text;
  EXPECT_LT(notice, record);
  get_logger("t").info("later");
  // Said once, not at every record after the repair.
  EXPECT_EQ(
      read_file(blocker / "share" / "ZUVadiz" / "qv_poker.log").find("config.logging", record),
      std::string::npos);
}

TEST_F(LoggingTest, CrashReportLogsThenNotifiesAndSwallowsNotifierFailures) {
  int shown = 0;
  set_crash_notifier([&] {
    ++shown;
    // The exception must not leave report_unhandled_exception, or the test would end here instead
    // of reaching the checks.
    throw std::runtime_error("no screen");
  });
  report_unhandled_exception(std::make_exception_ptr(std::logic_error("kaboom")));
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(read_file(log()).substr(24),
            "CRITICAL qv_poker.crash: Unhandled exception\nstd::logic_error: kaboom\n");
  EXPECT_EQ(crash_message_text(),
            "Quillrake ran into an unexpected problem and needs to close.\n\nDetails were saved "
            "to:\n" +
                log().string() +
                "\n\nIf this keeps happening, please include that file when asking for help.");
}

TEST_F(LoggingTest, ExceptionEscapingMainIsLoggedByTheTerminateHandler) {
  QProcess helper;
  // The child process inherits XDG_DATA_HOME, so its crash record lands in this test's log file.
  helper.start(QStringLiteral(QUILLRAKE_CONFIG_HELPER), {QStringLiteral("crash")});
  ASSERT_TRUE(helper.waitForFinished(20000));
  EXPECT_EQ(helper.exitStatus(), QProcess::CrashExit);
  const std::string text = read_file(log());
  EXPECT_NE(text.find("CRITICAL qv_poker.crash: Unhandled exception\nstd::runtime_error: boom in "
                      "helper\n"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace quillrake::config
