/*
 * Tests the update feature from its text helpers up to whole flows: the daily and manual checks,
 * the update prompt, the download with its installer start, and the version manager. The fixture
 * swaps the outside effects (running dialogs, quitting, opening a browser, the closing delay) for
 * hooks that record what was asked of them. A controller test routes responses on the test server,
 * queues answers for message boxes, starts a check, an update or the version manager, and then
 * reads the records. The settings carry state from one check to the next, namely the date of the
 * last answer, the skipped version and the auto-check switch, so the order of steps within a test
 * matters.
 */
#include "ui/dialogs/update_controller.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "base/iso_datetime.h"
#include "config/settings.h"
#include "config/single_instance.h"
#include "config/version.h"
#include "ui/dialogs/update_available_dialog.h"
#include "ui/dialogs/update_progress_dialog.h"
#include "ui/dialogs/update_texts.h"
#include "ui/dialogs/version_manager_dialog.h"
#include "ui/kit/activity.h"
#include "ui/kit/desktop_open.h"
#include "update_fixture.h"

namespace quillrake::ui::dialogs {
namespace {

namespace fs = std::filesystem;
using kit::Answer;
using test::HttpResponse;
using test::pattern_bytes;
using test::sha256_of;

// Upper bound for each wait, in milliseconds. qWaitFor returns as soon as its condition holds, so
// a generous limit costs time only when a test fails.
constexpr int LIMIT_MS = 20000;
// data() hands over no length, so fromUtf8 reads up to a terminating zero and APP_VERSION has to
// be backed by a zero-terminated string. Several expectations below spell the version out as
// 1.0.0-beta.8.1 and must change together with it.
const QString RUNNING = QString::fromUtf8(config::APP_VERSION.data());
// Title of the check's message boxes; box_texts() joins title and text with ": ", which is why the
// expectations append that.
const QString CHECK = QStringLiteral("Check for Updates");

// ---- texts ---------------------------------------------------------------------------------

struct DateCase {
  std::optional<std::string> iso;
  const char* text;
};

// GoogleTest finds this through the parameter's namespace when it prints a case; without it a
// failing case would show up as raw bytes.
void PrintTo(const DateCase& c, std::ostream* os) { *os << c.iso.value_or("(none)"); }

class FmtDateTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(FmtDateTest, DayMonthAndYear) {
  EXPECT_EQ(fmt_date(GetParam().iso), QString::fromUtf8(GetParam().text));
}

// Anything but a real, zero-padded calendar date gives an empty text: 2024 is a leap year and 2026
// is not, so 29 February passes for the first only. A missing digit, a time part, an empty string
// and no value are all turned down the same way.
INSTANTIATE_TEST_SUITE_P(Dates, FmtDateTest,
                         ::testing::Values(DateCase{"2026-03-05", "5 Mar 2026"},
                                           DateCase{"2026-12-31", "31 Dec 2026"},
                                           DateCase{"2024-02-29", "29 Feb 2024"},
                                           DateCase{"2026-02-29", ""}, DateCase{"2026-3-5", ""},
                                           DateCase{"2026-03-05T10:00:00", ""}, DateCase{"", ""},
                                           DateCase{std::nullopt, ""}));

struct SizeCase {
  std::optional<long long> bytes;
  const char* text;
};

// No value prints as -1, which none of the cases uses as a real size.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.bytes.value_or(-1); }

class FmtMbTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(FmtMbTest, MebibytesWithOneDecimal) {
  EXPECT_EQ(fmt_mb(GetParam().bytes), QString::fromUtf8(GetParam().text));
}

// One MB is 1048576 bytes here, so 1572864 gives 1.5. Zero counts as unknown and gives no text,
// while a single byte still shows as 0.0 MB. The 10 GiB case needs more than 32 bits and shows
// that the unit stays MB.
INSTANTIATE_TEST_SUITE_P(Sizes, FmtMbTest,
                         ::testing::Values(SizeCase{419430400, "400.0 MB"},
                                           SizeCase{1572864, "1.5 MB"},
                                           SizeCase{262144, "0.2 MB"},  // 0.25: ties to even
                                           SizeCase{786432, "0.8 MB"},  // 0.75
                                           SizeCase{1, "0.0 MB"},
                                           SizeCase{10737418240, "10240.0 MB"}, SizeCase{0, ""},
                                           SizeCase{std::nullopt, ""}));

TEST(ChangesMarkdown, DemotesLevelThreeHeadingsAndSeparatesSections) {
  // The first body mixes the one line that must change, "### " at the very start of a line, with
  // three that must not: a level two heading, a level four heading and an indented level three.
  const std::vector<ChangelogEntry> entries = {
      {"1.0.2", "2026-03-05", "### Fixed\n- a\n## Kept\n#### Kept too\n  ### not at the start"},
      {"1.0.1", "", ""}};
  // "### Fixed" gains one # so that it sits below the "## 1.0.2" section heading. The second entry
  // has neither date nor body, so its heading is the bare version with no separator dot.
  EXPECT_EQ(changes_markdown(entries),
            QStringLiteral("## 1.0.2  ·  5 Mar 2026\n\n#### Fixed\n- a\n## Kept\n#### Kept too\n"
                           "  ### not at the start\n\n## 1.0.1\n\n"));
  EXPECT_EQ(changes_markdown({}), QString());
}

TEST(UpdateAvailableDialog, NamesTheSizeAndTheSectionsSinceTheRunningVersion) {
  UpdateCheckResult result;
  result.checked = result.update_available = true;
  result.latest_version = "1.0.2";
  result.size = 419430400;
  // The last argument decides whether Skip is offered; with false, as further down, skip_button()
  // is null rather than hidden.
  UpdateAvailableDialog two(result, {{"1.0.2", "", "b"}, {"1.0.1", "", "a"}}, true);
  EXPECT_EQ(two.windowTitle(), QStringLiteral("Update available"));
  EXPECT_EQ(two.size(), QSize(600, 520));
  EXPECT_EQ(two.size_line()->text(),
            QStringLiteral("You have ") + RUNNING + QStringLiteral("  ·  400.0 MB download"));
  // Two entries get the "since" wording, one entry the plain heading. The whole label is upper
  // case, including the letters inside the version.
  EXPECT_EQ(two.section_label()->text(), QStringLiteral("WHAT'S NEW SINCE 1.0.0-BETA.8.1"));
  EXPECT_EQ(two.browser()->document()->toPlainText(), QStringLiteral("1.0.2\nb\n1.0.1\na"));
  ASSERT_NE(two.skip_button(), nullptr);
  EXPECT_EQ(
      two.skip_button()->toolTip(),
      QStringLiteral("Don't remind me about this version. You'll still hear about the next one."));
  EXPECT_EQ(two.later_button()->toolTip(), QStringLiteral("Remind me tomorrow"));
  EXPECT_TRUE(two.update_button()->isDefault());
  // The choice starts as "later", so a dialog closed without pressing a button counts as a
  // postponement and not as a skip.
  EXPECT_EQ(two.choice, QStringLiteral("later"));
  two.show();
  two.skip_button()->click();
  EXPECT_EQ(two.choice, QStringLiteral("skip"));
  EXPECT_EQ(two.result(), int(QDialog::Accepted));

  // Without a size the line drops the separator and the download part altogether.
  result.size.reset();
  UpdateAvailableDialog one(result, {{"1.0.2", "", "b"}}, false);
  EXPECT_EQ(one.size_line()->text(), QStringLiteral("You have ") + RUNNING);
  EXPECT_EQ(one.section_label()->text(), QStringLiteral("WHAT'S NEW"));
  EXPECT_EQ(one.skip_button(), nullptr);
  one.show();
  one.reject();  // Esc or the close button
  EXPECT_EQ(one.choice, QStringLiteral("later"));
}

// ---- the controller ------------------------------------------------------------------------

// What the update prompts showed, and how each was answered.
struct Prompt {
  // Text of the first label in the dialog, which is the full headline ("Quillrake 1.0.1 is
  // available") and not the bare number.
  QString version;
  QString section;
  QString notes;
  // Whether a Skip button was offered, not whether it was chosen.
  bool skip;
};

// Runs the controller with its dialogs, browser, delay and quit replaced by recorders. Tests set
// next_choice or on_dialog before the action, since a dialog is answered while the call that
// opened it is still running.
class ControllerTest : public test::UpdateTest {
 protected:
  void SetUp() override {
    UpdateTest::SetUp();
    // Baseline for the loading strip: tests compare against this count, so activity left by
    // something else does not disturb them.
    begun = kit::activity().count();
    // Stands in for running a dialog modally. Update prompts are recorded and answered without
    // being shown; other dialogs go to on_dialog if a test set it, and otherwise run for real.
    set_dialog_runner([this](QDialog& dialog) {
      if (auto* prompt = qobject_cast<UpdateAvailableDialog*>(&dialog)) {
        prompts.push_back({prompt->findChild<QLabel*>()->text(), prompt->section_label()->text(),
                           prompt->browser()->document()->toPlainText(),
                           prompt->skip_button() != nullptr});
        // The answer travels in choice: the returned code is Accepted even for "later", so the
        // code alone says nothing about what the user picked.
        prompt->choice = next_choice;
        return int(QDialog::Accepted);
      }
      if (on_dialog) return on_dialog(dialog);
      return dialog.exec();
    });
    set_quit_hook([this] { ++quits; });
    kit::set_url_opener([this](const QUrl& url) {
      opened.push_back(url);
      return true;
    });
    // Fires at once, inside the call that asked for the delay, so tests see the requested
    // milliseconds without waiting for them.
    UpdateProgressDialog::set_timer([this](int ms, QObject*, std::function<void()> fire) {
      delays.push_back(ms);
      fire();
    });
  }
  void TearDown() override {
    // These hooks capture the fixture; left in place they would write into a destroyed object
    // during a later test.
    UpdateProgressDialog::set_timer({});
    kit::set_url_opener({});
    // The tests of a failed or refused start end with the lock still held, and the next test could
    // not acquire it without this.
    config::release_held_lock();
    UpdateTest::TearDown();
  }
  // Waits for the main check only; the version manager's check is counted by side_job_count().
  // qWaitFor keeps the event loop turning, which lets results reach the controller.
  void wait_idle(UpdateController& c) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.main_job() == nullptr; }, LIMIT_MS));
  }
  // Whether another process can take the single-instance lock now.
  static bool child_takes_lock() {
    QProcess child;
    // The question is put to a separate process because this one may be the holder. Exit code 0
    // means that the helper got the lock.
    child.start(QStringLiteral(QUILLRAKE_CONFIG_HELPER), {QStringLiteral("try-lock")});
    EXPECT_TRUE(child.waitForFinished(LIMIT_MS));
    return child.exitCode() == 0;
  }
  std::string today() const { return base::format_date(base::now_local().date()); }
  // A published installer of `bytes` bytes and the result that points at it.
  UpdateCheckResult published(const QByteArray& body) {
    server->route("/dl/Quillrake-Setup-1.0.1.exe", HttpResponse::bytes(body));
    UpdateCheckResult r;
    r.checked = r.update_available = true;
    r.latest_version = "1.0.1";
    r.download_url = url("/dl/Quillrake-Setup-1.0.1.exe");
    // Hash and size are taken from the body itself, so the result passes every download check as
    // it stands. Tests that want a failure change one field, or the file afterwards.
    r.sha256 = sha256_of(body);
    r.size = body.size();
    return r;
  }

  QWidget window;
  int begun = 0;
  std::vector<Prompt> prompts;
  QString next_choice = QStringLiteral("later");
  // Gets each dialog that is not an update prompt and returns the code the caller will see as its
  // result. While empty, the dialog's own exec() runs.
  std::function<int(QDialog&)> on_dialog;
  int quits = 0;
  std::vector<QUrl> opened;
  std::vector<int> delays;
};

TEST_F(ControllerTest, AQuietCheckOfflineShowsNothingAndStoresNoDate) {
  UpdateSite s = site();
  s.manifest_url = "https://localhost:1/downloads/latest.json";  // nothing listens there
  set_update_site_for_testing(s);
  UpdateController controller(&window);
  controller.check_daily();
  EXPECT_EQ(kit::activity().count(), begun);  // a quiet check shows no loading strip
  wait_idle(controller);
  EXPECT_TRUE(asker->asked().empty());
  EXPECT_TRUE(prompts.empty());
  // A check without an answer must not use up the day: with no date stored, the next daily check
  // tries again.
  EXPECT_EQ(config::get_last_update_check_date(), std::nullopt);
  EXPECT_TRUE(logged("Update check failed: "));
}

TEST_F(ControllerTest, TheBuiltInSiteIsTheWebDomainWhichNeverResolves) {
  // Removes the site set up for testing, so that update_site() falls back to the built-in one.
  set_update_site_for_testing(std::nullopt);
  const UpdateSite built_in = update_site();
  EXPECT_EQ(built_in.web_domain, "quillrake.invalid");
  EXPECT_EQ(built_in.allowed_hosts,
            (std::vector<std::string>{"quillrake.invalid", "www.quillrake.invalid"}));
  EXPECT_EQ(built_in.manifest_url, "https://quillrake.invalid/downloads/latest.json");
  EXPECT_TRUE(built_in.ca_certificates.isEmpty());  // the system's CAs
  // The .invalid top-level domain is reserved and never resolves, so this check ends as
  // unreachable whether or not the machine is online.
  UpdateController controller(&window);
  asker->queue(Answer::press(QStringLiteral("OK")));
  controller.check_now();
  wait_idle(controller);
  EXPECT_EQ(box_texts(),
            QStringList{CHECK + QStringLiteral(": Couldn't reach the Quillrake website to check "
                                               "for updates. Check your connection and try "
                                               "again.")});
}

TEST_F(ControllerTest, AManualCheckOfflineSaysSoAndShowsTheLoadingStripMeanwhile) {
  UpdateSite s = site();
  s.manifest_url = "https://localhost:1/downloads/latest.json";
  set_update_site_for_testing(s);
  UpdateController controller(&window);
  asker->queue(Answer::press(QStringLiteral("OK")));
  controller.check_now();
  // Read before the event loop runs again: the strip has to be up as soon as check_now() returns.
  EXPECT_EQ(kit::activity().count(), begun + 1);
  wait_idle(controller);
  EXPECT_EQ(kit::activity().count(), begun);
  EXPECT_EQ(box_texts(),
            QStringList{CHECK + QStringLiteral(": Couldn't reach the Quillrake website to check "
                                               "for updates. Check your connection and try "
                                               "again.")});
  EXPECT_EQ(config::get_last_update_check_date(), std::nullopt);
}

TEST_F(ControllerTest, AManualCheckDuringAQuietOneJoinsItAndReportsOnce) {
  // Holds back the server's answer until the test opens it, which keeps the quiet check in flight.
  // It is atomic so that it can be read on a thread other than the one that sets it.
  std::atomic<bool> open{false};
  HttpResponse gated = HttpResponse::bytes(R"({"version": "1.0.0-beta.8.1"})");
  gated.ready = [&open] { return open.load(); };
  server->route("/downloads/latest.json", gated);
  UpdateController controller(&window);
  controller.check_daily();
  // Waits until the request has arrived, so the manual checks below certainly meet a running check
  // and cannot start the first one themselves.
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return server->count("/downloads/latest.json") == 1; }, LIMIT_MS));
  controller.check_now();
  controller.check_now();
  // Two manual calls raise the count by one only: the first turns the quiet check into a visible
  // one, the second adds nothing.
  EXPECT_EQ(kit::activity().count(), begun + 1);
  asker->queue(Answer::press(QStringLiteral("OK")));
  open = true;
  wait_idle(controller);
  EXPECT_EQ(kit::activity().count(), begun);
  EXPECT_EQ(box_texts(), QStringList{CHECK + QStringLiteral(": You're on the latest version (") +
                                     RUNNING + QStringLiteral(").")});
  // A single request served all three calls.
  EXPECT_EQ(server->count("/downloads/latest.json"), 1);
  EXPECT_EQ(config::get_last_update_check_date(), today());
}

TEST_F(ControllerTest, TheDailyCheckRunsOncePerDayAndOnlyWhenSwitchedOn) {
  manifest(R"({"version": "1.0.0-beta.8.1"})");
  fs::create_directories(update_dir());
  // Stands for an installer left behind by an earlier update.
  std::ofstream(update_dir() / "Quillrake-Setup-1.0.0.exe") << "old";
  UpdateController controller(&window);

  config::set_auto_update_check(false);
  controller.check_daily();
  EXPECT_EQ(controller.main_job(), nullptr);
  // Leftover downloads go even with the check switched off.
  EXPECT_FALSE(fs::exists(update_dir() / "Quillrake-Setup-1.0.0.exe"));

  config::set_auto_update_check(true);
  // With today's date stored, the check ends before a job or a request is made.
  config::set_last_update_check_date(today());
  controller.check_daily();
  EXPECT_EQ(controller.main_job(), nullptr);
  EXPECT_TRUE(server->requests().empty());

  // Any day other than today makes the check due again.
  config::set_last_update_check_date(std::string("2000-01-01"));
  controller.check_daily();
  wait_idle(controller);
  EXPECT_EQ(server->count("/downloads/latest.json"), 1);
  EXPECT_EQ(config::get_last_update_check_date(), today());
  EXPECT_TRUE(asker->asked().empty());  // up to date, quietly
}

TEST_F(ControllerTest, ASkippedVersionSilencesQuietChecksUntilANewerOne) {
  manifest(R"({"version": "1.0.1", "notes": "Faster imports."})");
  UpdateController controller(&window);
  next_choice = QStringLiteral("skip");
  controller.check_daily();
  wait_idle(controller);
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].version, QStringLiteral("Quillrake 1.0.1 is available"));
  EXPECT_TRUE(prompts[0].skip);
  // No feed: one section headed by the published version, the manifest's notes below.
  EXPECT_EQ(prompts[0].section, QStringLiteral("WHAT'S NEW"));
  EXPECT_EQ(prompts[0].notes, QStringLiteral("1.0.1\nFaster imports."));
  EXPECT_EQ(config::get_skipped_update_version(), std::string("1.0.1"));

  // Clears the date so that the daily check runs again on the same day; otherwise it would stay
  // silent for that reason and the skip would go untested.
  config::set_last_update_check_date(std::nullopt);
  controller.check_daily();
  wait_idle(controller);
  EXPECT_EQ(prompts.size(), 1u);
  EXPECT_EQ(config::get_last_update_check_date(), today());  // it did get an answer

  next_choice = QStringLiteral("later");
  controller.check_now();
  wait_idle(controller);
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_FALSE(prompts[1].skip);  // a manual check prompts, without Skip
  // Answering "later" to a manual check leaves the earlier skip in force.
  EXPECT_EQ(config::get_skipped_update_version(), std::string("1.0.1"));

  // The skip covers 1.0.1 alone, so a quiet check prompts again for 1.0.2.
  manifest(R"({"version": "1.0.2"})");
  config::set_last_update_check_date(std::nullopt);
  controller.check_daily();
  wait_idle(controller);
  ASSERT_EQ(prompts.size(), 3u);
  EXPECT_EQ(prompts[2].version, QStringLiteral("Quillrake 1.0.2 is available"));
}

TEST_F(ControllerTest, ThePromptShowsTheFeedsNewerEntriesNewestFirst) {
  // The feed is deliberately out of order and includes the installed version, which has to be left
  // out of the prompt.
  server->route("/feed.json", HttpResponse::bytes(R"({"versions": [
      {"version": "1.0.1", "date": "2026-03-05", "body": "### Fixed\n- one"},
      {"version": "1.0.0-beta.8.1", "body": "installed"},
      {"version": "1.0.2", "body": "two"}]})"));
  // The raw string ends just after the opening quote of the address, and the last piece closes
  // that quote and the object.
  manifest(QByteArray::fromStdString(
      R"({"version": "1.0.2", "notes": "unused", "changelog_url": ")" + url("/feed.json") + "\"}"));
  UpdateController controller(&window);
  controller.check_now();
  wait_idle(controller);
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].section, QStringLiteral("WHAT'S NEW SINCE 1.0.0-BETA.8.1"));
  // Sorted newest first, with the feed taking the place of the manifest's notes. Plain text drops
  // the Markdown marks, so "### Fixed" and "- one" read as "Fixed" and "one".
  EXPECT_EQ(prompts[0].notes, QStringLiteral("1.0.2\ntwo\n1.0.1  ·  5 Mar 2026\nFixed\none"));
  EXPECT_TRUE(asker->asked().empty());
}

TEST_F(ControllerTest, UpdateNowInACopyThatCannotReplaceItselfOpensTheBrowser) {
  const UpdateCheckResult result = published(pattern_bytes(10));
  // Self-installing has not been forced on here, so the address goes to the browser and nothing is
  // fetched.
  start_update(result, &window);
  EXPECT_EQ(opened, std::vector<QUrl>{QUrl(QString::fromStdString(*result.download_url))});
  EXPECT_TRUE(server->requests().empty());

  UpdateCheckResult off_site = result;
  off_site.download_url = "https://example.com/Setup.exe";
  asker->queue(Answer::press(QStringLiteral("OK")));
  start_update(off_site, &window);
  // Still the one address from before: a link to a foreign host is refused ahead of the browser
  // too, not just ahead of a download.
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_EQ(box_texts(), QStringList{QStringLiteral(
                             "Update: The update link doesn't point at the Quillrake website, so "
                             "it wasn't downloaded.")});
}

TEST_F(ControllerTest, AVerifiedDownloadStartsTheInstallerThenFreesTheLockAndQuits) {
  ASSERT_NE(config::acquire_single_instance_lock(), nullptr);
  // Shows that the lock really is held at first, which gives the opposite result at the end its
  // meaning.
  EXPECT_FALSE(child_takes_lock());
  force_self_install_for_testing(true);
  const UpdateCheckResult result = published(pattern_bytes(300000));
  start_update(result, &window);
  const QString path =
      QString::fromStdString((update_dir() / "Quillrake-Setup-1.0.1.exe").string());
  ASSERT_EQ(launches.size(), 1u);
  // The installer's path comes first, then its switches, and the log goes next to the download.
  // The list is compared as a whole, so a changed order fails too.
  EXPECT_EQ(
      launches[0],
      (QStringList{path, "/SILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/CLOSEAPPLICATIONS",
                   "/LOG=" + QString::fromStdString((update_dir() / "install.log").string())}));
  EXPECT_EQ(delays, std::vector<int>{1200});
  EXPECT_EQ(quits, 1);
  // The quit hook only counts, so this process is still alive; the helper gets the lock because it
  // was released explicitly, not because its holder ended.
  EXPECT_TRUE(child_takes_lock());
  EXPECT_TRUE(logged("Installer started for 1.0.1; quitting"));
}

TEST_F(ControllerTest, AFailingStartKeepsTheLockAndTheProgramRunning) {
  ASSERT_NE(config::acquire_single_instance_lock(), nullptr);
  force_self_install_for_testing(true);
  // Makes the launch fail with this text. The attempt is still recorded, hence one entry in
  // launches below.
  launch_error = "The system cannot find the file specified.";
  asker->queue(Answer::press(QStringLiteral("OK")));
  start_update(published(pattern_bytes(5000)), &window);
  EXPECT_EQ(launches.size(), 1u);
  // The system's message is quoted with its own full stop, which explains the ".)." in the middle
  // of the text.
  EXPECT_EQ(box_texts(),
            QStringList{QStringLiteral("Update: The update downloaded but couldn't be started (The "
                                       "system cannot find the file specified.). Download it from "
                                       "quillrake.invalid instead.")});
  EXPECT_EQ(quits, 0);
  EXPECT_FALSE(child_takes_lock());
  EXPECT_TRUE(logged("Couldn't start the installer"));
}

TEST_F(ControllerTest, AnInstallerChangedAfterItsDownloadIsNotStarted) {
  ASSERT_NE(config::acquire_single_instance_lock(), nullptr);
  force_self_install_for_testing(true);
  // Runs the real download first and appends to the file only after the dialog has accepted it.
  // The dialog's own check has passed by then, so only a second check right before the start can
  // notice that 5000 bytes became 5008.
  on_dialog = [this](QDialog& dialog) {
    const int code = dialog.exec();
    if (auto* download = qobject_cast<UpdateProgressDialog*>(&dialog);
        download && download->installer_path) {
      std::ofstream(download->installer_path->toStdString(), std::ios::app) << "tampered";
    }
    return code;
  };
  asker->queue(Answer::press(QStringLiteral("OK")));
  start_update(published(pattern_bytes(5000)), &window);
  EXPECT_TRUE(launches.empty());
  EXPECT_EQ(box_texts(),
            QStringList{QStringLiteral("Update: The downloaded file didn't match its published "
                                       "checksum, so it wasn't installed. Please try again, or "
                                       "download it from quillrake.invalid.")});
  EXPECT_EQ(quits, 0);
  EXPECT_FALSE(child_takes_lock());
}

// ---- the download dialog -------------------------------------------------------------------

TEST_F(ControllerTest, TheDownloadDialogShowsProgressAndAcceptsOnceChecked) {
  // Exactly 3 MiB, or 3145728 bytes, so the total reads 3.0 MB.
  const UpdateCheckResult result = published(pattern_bytes(3 * 1048576));
  std::vector<int> delays_seen;
  // Replaces the fixture's timer, which would fire at once and close the dialog before its final
  // state could be looked at.
  UpdateProgressDialog::set_timer([&](int ms, QObject*, std::function<void()>) {
    delays_seen.push_back(ms);  // held: the dialog stays in its checked state
  });
  // The download belongs to construction: neither show() nor exec() is called, and the waits below
  // drive it.
  UpdateProgressDialog dialog(result, &window);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Updating Quillrake"));
  EXPECT_EQ(dialog.title_label()->text(), QStringLiteral("Downloading Quillrake 1.0.1"));
  EXPECT_EQ(dialog.status_label()->text(), QStringLiteral("Starting…"));
  EXPECT_EQ(dialog.bar()->maximum(), 0);  // busy until a total is known
  QStringList statuses;                   // as each chunk left them
  // Qt calls slots in the order of their connection, so this one reads the label after a slot
  // connected in the dialog's constructor has updated it.
  QObject::connect(dialog.findChild<DownloadJob*>(), &DownloadJob::progress, &dialog,
                   [&] { statuses << dialog.status_label()->text(); });
  EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.running(); }, LIMIT_MS));
  // A second wait, because the end of the download and the setting of the path need not fall in
  // the same turn of the event loop.
  EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.installer_path.has_value(); }, LIMIT_MS));
  ASSERT_FALSE(statuses.isEmpty());
  // 65536 / 1048576 is 0.0625, which rounds to 0.1.
  EXPECT_EQ(statuses.front(), QStringLiteral("0.1 MB of 3.0 MB"));  // 64 KiB of 3 MiB
  EXPECT_EQ(dialog.title_label()->text(), QStringLiteral("Installing the update"));
  EXPECT_EQ(dialog.status_label()->text(),
            QStringLiteral("Download checked. Quillrake will close and reopen by itself in a "
                           "moment."));
  // The bar counts in thousandths of the total and not in bytes; a maximum of 0 is Qt's way to
  // show it as busy.
  EXPECT_EQ(dialog.bar()->maximum(), 1000);
  EXPECT_EQ(dialog.bar()->value(), 1000);
  EXPECT_FALSE(dialog.cancel_button()->isEnabled());
  EXPECT_EQ(delays_seen, std::vector<int>{1200});
  EXPECT_EQ(dialog.result(), 0);  // not yet accepted
}

TEST_F(ControllerTest, AFailedDownloadIsShownThenTheDialogCloses) {
  UpdateCheckResult result = published(pattern_bytes(1000));
  // One byte less than the body. The hash still fits, so the size limit alone has to stop the
  // download.
  result.size = 999;
  asker->queue(Answer::press(QStringLiteral("OK")));
  UpdateProgressDialog dialog(result, &window);
  EXPECT_EQ(dialog.exec(), int(QDialog::Rejected));
  EXPECT_EQ(box_texts(),
            QStringList{QStringLiteral("Update: The download was bigger than expected, so it was "
                                       "stopped.")});
  EXPECT_FALSE(dialog.installer_path);
}

TEST_F(ControllerTest, EscapeWhileDownloadingCancelsQuietly) {
  HttpResponse stalled = HttpResponse::bytes(pattern_bytes(500000));
  // The server stops after 100000 of the 500000 bytes, so the download cannot finish before it is
  // cancelled.
  stalled.stall_after = 100000;
  server->route("/dl/slow.exe", stalled);
  UpdateCheckResult result;
  result.latest_version = "1.0.1";
  result.download_url = url("/dl/slow.exe");
  // Has the length of a real SHA-256 in hex but is never compared, since the body never arrives in
  // full.
  result.sha256 = std::string(64, 'a');
  result.size = 500000;
  UpdateProgressDialog dialog(result, &window);
  // Queued before exec() and run inside its event loop, which is the only time the dialog is both
  // open and downloading.
  QTimer::singleShot(0, &dialog, [&] {
    // The maximum leaves 0 once a total is known, so this waits until data has really begun to
    // flow.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.bar()->maximum() == 1000; }, LIMIT_MS));
    dialog.reject();                  // what Esc and the close button do
    EXPECT_TRUE(dialog.isVisible());  // it stays until the download has stopped
    EXPECT_EQ(dialog.status_label()->text(), QStringLiteral("Cancelling…"));
    EXPECT_FALSE(dialog.cancel_button()->isEnabled());
  });
  EXPECT_EQ(dialog.exec(), int(QDialog::Rejected));
  EXPECT_TRUE(asker->asked().empty());
  // Cancelling removes the partial file as well.
  EXPECT_FALSE(fs::exists(update_dir() / "Quillrake-Setup-1.0.1.exe.part"));
}

// ---- the version manager -------------------------------------------------------------------

TEST_F(ControllerTest, OfflineTheVersionManagerListsTheInstalledVersionAndSaysItCouldntCheck) {
  UpdateSite s = site();
  s.manifest_url = "https://localhost:1/downloads/latest.json";
  set_update_site_for_testing(s);
  UpdateController controller(&window);
  // Set on the last line of the checks. It stays false if the dialog never opened, or if a fatal
  // assertion left the lambda early.
  bool ran = false;
  // Kept apart from on_dialog because the ASSERT macros return without a value and so do not
  // compile in a function that returns int.
  const auto look = [&](VersionManagerDialog& versions) {
    EXPECT_EQ(versions.windowTitle(), QStringLiteral("Quillrake versions"));
    EXPECT_EQ(versions.latest_label()->text(), QStringLiteral("Latest version:  checking…"));
    EXPECT_EQ(versions.update_button()->text(), QStringLiteral("Checking for updates…"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller.side_job_count() == 0; }, LIMIT_MS));
    // Delivers events still queued when the job count reached zero, so the dialog has the outcome
    // before its labels are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(versions.latest_label()->text(),
              QStringLiteral("Latest version:  couldn't check -- are you online?"));
    EXPECT_EQ(versions.update_button()->text(), QStringLiteral("Couldn't check for updates"));
    EXPECT_FALSE(versions.update_button()->isEnabled());
    ASSERT_FALSE(versions.entries().empty());
    const int row = versions.list()->currentRow();
    // Guards the cast below: with nothing selected the row is -1, which would turn into a huge
    // index.
    ASSERT_GE(row, 0);
    EXPECT_EQ(versions.entries()[static_cast<size_t>(row)].version, config::APP_VERSION);
    auto* shown =
        qobject_cast<VersionRow*>(versions.list()->itemWidget(versions.list()->item(row)));
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(shown->pill(), nullptr);
    EXPECT_EQ(shown->pill()->text(), QStringLiteral("INSTALLED"));
    EXPECT_EQ(
        versions.changelog_link()->text().contains(QStringLiteral("quillrake.invalid/changelog")),
        true);
    ran = true;
  };
  on_dialog = [&](QDialog& dialog) {
    // The reference cast throws if some other dialog turns up, instead of going on with a wrong
    // type.
    look(dynamic_cast<VersionManagerDialog&>(dialog));
    return int(QDialog::Accepted);
  };
  controller.show_versions();
  EXPECT_TRUE(ran);
  EXPECT_EQ(config::get_last_update_check_date(), std::nullopt);
}

TEST_F(ControllerTest, TheFeedReplacesTheListAndTheNewestRowIsSelected) {
  server->route("/feed.json", HttpResponse::bytes(R"({"versions": [
      {"version": "1.0", "body": "first"}, {"version": "1.0.1", "date": "2026-03-05"},
      {"version": "1.0.0", "body": "second"}]})"));
  manifest(QByteArray::fromStdString(R"({"version": "1.0.1", "url": "https://localhost/dl/S.exe",
      "changelog_url": ")" + url("/feed.json") +
                                     "\"}"));
  UpdateController controller(&window);
  on_dialog = [&](QDialog& dialog) {
    auto& versions = dynamic_cast<VersionManagerDialog&>(dialog);
    // exec() is never called here; this wait turns the event loop until the check's result has
    // reached the dialog.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return versions.latest_label()->text() == QStringLiteral("Latest version:  1.0.1"); },
        LIMIT_MS));
    std::vector<std::string> listed;
    QStringList pills;
    for (int i = 0; i < versions.list()->count(); ++i) {
      listed.push_back(versions.entries()[static_cast<size_t>(i)].version);
      auto* row = qobject_cast<VersionRow*>(versions.list()->itemWidget(versions.list()->item(i)));
      // A row without a pill adds an empty string, so the positions keep matching the listed
      // versions.
      pills << (row && row->pill() ? row->pill()->text() : QString());
    }
    // Newest first; 1.0 and 1.0.0 share a key and keep the feed's order; the running version
    // is added since the feed lacks it.
    EXPECT_EQ(listed, (std::vector<std::string>{"1.0.1", "1.0", "1.0.0", "1.0.0-beta.8.1"}));
    // The running version is a pre-release of 1.0.0 and sorts below it, so even 1.0 and 1.0.0
    // count as new.
    EXPECT_EQ(pills, (QStringList{"NEW", "NEW", "NEW", "INSTALLED"}));
    EXPECT_EQ(versions.list()->currentRow(), 0);
    // The feed gives this version no body, so a stock sentence takes its place.
    EXPECT_EQ(versions.changes()->document()->toPlainText(),
              QStringLiteral("1.0.1\nNo notes for this version."));
    versions.list()->setCurrentRow(1);
    EXPECT_EQ(versions.changes()->document()->toPlainText(), QStringLiteral("1.0\nfirst"));
    EXPECT_EQ(versions.update_button()->text(), QStringLiteral("Update to 1.0.1"));
    EXPECT_TRUE(versions.update_button()->isEnabled());
    EXPECT_EQ(config::get_last_update_check_date(), today());
    // The click ends the dialog, and its result goes back through the runner; the controller then
    // starts the update after show_versions() has its answer.
    versions.update_button()->click();
    return versions.result();
  };
  controller.show_versions();
  // A copy that cannot replace itself opens the installer's address.
  EXPECT_EQ(opened, std::vector<QUrl>{QUrl(QStringLiteral("https://localhost/dl/S.exe"))});
}

TEST_F(ControllerTest, ClosingTheVersionManagerBeforeTheAnswerLeavesNoTrace) {
  std::atomic<bool> open{false};
  HttpResponse gated = HttpResponse::bytes(R"({"version": "1.0.1"})");
  gated.ready = [&open] { return open.load(); };
  server->route("/downloads/latest.json", gated);
  UpdateController controller(&window);
  on_dialog = [&](QDialog& dialog) {
    auto& versions = dynamic_cast<VersionManagerDialog&>(dialog);
    versions.auto_check()->setChecked(false);  // stored at once
    // Closed while the answer is still held back; only then is the gate opened, so the result
    // arrives at a dialog that is already finished.
    versions.close_button()->click();
    open = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller.side_job_count() == 0; }, LIMIT_MS));
    QCoreApplication::processEvents();
    // The late answer must leave the closed dialog untouched, both its label and its stored
    // result.
    EXPECT_EQ(versions.latest_label()->text(), QStringLiteral("Latest version:  checking…"));
    EXPECT_FALSE(versions.check_result().has_value());
    return versions.result();
  };
  controller.show_versions();
  EXPECT_EQ(server->count("/downloads/latest.json"), 1);
  // The server did answer, but since nobody saw the result the day does not count as checked. The
  // switch, by contrast, keeps its new value.
  EXPECT_EQ(config::get_last_update_check_date(), std::nullopt);
  EXPECT_FALSE(config::get_auto_update_check());
}

}  // namespace
}  // namespace quillrake::ui::dialogs
