/*
 * Checks the menu actions that back up, restore, verify, rebuild or replace a database, from a
 * real window. A test queues its answers first, then trigger() finds the entry by its text and
 * runs it; the boxes asked, the crash and restart counts and the database tell how it went.
 * count_rows() reads the file through a connection of its own, so it also works once the window
 * has closed its database. DemoTest deals with a Demo profile beside the window's own;
 * ActiveDemoTest runs the window on that profile, so the files being replaced are the ones it has
 * open.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "base/json_writer.h"
#include "base/number_text.h"
#include "config/profiles.h"
#include "database/query_lock.h"
#include "database/sqlite.h"
#include "test_paths.h"
#include "ui/app/demo_data.h"
#include "ui/pages/stats/stats_tab.h"
#include "ui/placeholders/page_scope.h"
#include "window_fixture.h"

namespace quillrake::ui::app {
namespace {

using test::WindowTest;

namespace fs = std::filesystem;
using kit::Answer;

// Triggers a menu entry as the player does, so a failure takes the menu's own way to the crash
// handler.
void trigger(AppWindow& window, const QString& text) {
  // Only the direct entries of each top-level menu are searched, by their exact text, and the
  // first match runs. Each action in the menu bar has to own a menu. Without a match the failure
  // is recorded, but the calling test goes on.
  for (QAction* top : window.menuBar()->actions()) {
    for (QAction* entry : top->menu()->actions()) {
      if (entry->text() == text) {
        entry->trigger();
        return;
      }
    }
  }
  ADD_FAILURE() << "no menu entry " << text.toStdString();
}

// Runs a query whose first row has a number in its first column, such as a COUNT, which gives a
// row even for an empty table. The connection is separate from the window's and read-only, so a
// check can't alter the data it looks at.
long long count_rows(const fs::path& db, const std::string& sql) {
  database::Connection::Options options;
  options.read_only = true;
  database::Connection conn(db.string(), options);
  database::Statement st = conn.prepare(sql);
  st.step();
  return st.column_int64(0);
}

bool no_progress_box_shown(const AppWindow& window) {
  // Visibility is what counts: a box that has been closed may still exist as a hidden child of the
  // window.
  for (const QProgressDialog* box : window.findChildren<QProgressDialog*>()) {
    if (box->isVisible()) return false;
  }
  return true;
}

using WindowToolsTest = WindowTest;

TEST_F(WindowToolsTest, BackupReportsTheManifestsHandCount) {
  open_window();
  const QString zip = QString::fromStdString((home() / "mine.zip").string());
  // Answers are used in the order they are queued: the file picker takes the path, the result box
  // the OK. The boxes appear while the action runs, so the queue has to be filled before
  // trigger().
  asker->queue(Answer::choose(zip)).queue(Answer::press("OK"));
  trigger(*window, "Backup My Data...");
  ASSERT_EQ(asker->asked().size(), 2u);
  const kit::Asked& picked = asker->asked()[0];
  EXPECT_EQ(picked.title(), "Backup My Data");
  EXPECT_EQ(picked.file.kind, kit::FileKind::save_file);
  EXPECT_EQ(picked.file.start, "Quillrake Backup 2026-01-20.zip");
  EXPECT_EQ(picked.file.filters, QStringList{"Zip Files (*.zip)"});
  // box_texts() gives the message boxes alone, as title and text joined by a colon. The picker
  // isn't among them, so box 0 here is question 1 in asked().
  EXPECT_EQ(box_texts(),
            QStringList{"Backup Complete: 240 hands and your settings were backed up to:\n" + zip +
                        "\n\nKeep a copy somewhere other than this computer (a USB drive, "
                        "OneDrive...) so it survives a dead hard drive."});
  EXPECT_TRUE(fs::exists(zip.toStdString()));
  EXPECT_EQ(crashes, 0);
}

TEST_F(WindowToolsTest, BackupThatCannotWriteSaysWhy) {
  open_window();
  const QString zip = QString::fromStdString((home() / "no such folder" / "x.zip").string());
  asker->queue(Answer::choose(zip)).queue(Answer::press("OK"));
  trigger(*window, "Backup My Data...");
  ASSERT_EQ(box_texts().size(), 1);
  EXPECT_TRUE(box_texts()[0].startsWith("Backup Failed: Couldn't create the backup:\n"))
      << box_texts()[0].toStdString();
  EXPECT_EQ(asker->asked()[1].message.icon, kit::BoxIcon::warning);
}

TEST_F(WindowToolsTest, NoBackupFileChosenEndsTheAction) {
  open_window();
  asker->queue(Answer::close());
  trigger(*window, "Backup My Data...");
  EXPECT_EQ(asker->asked().size(), 1u);
}

TEST_F(WindowToolsTest, ADamagedRestoreSaysSoAndTheWindowKeepsWorking) {
  open_window();
  const fs::path zip = home() / "damaged.zip";
  // The first four bytes are those of a zip entry, the rest is plain text: a look at the start
  // alone would take the file for an archive, but reading it fails.
  std::ofstream(zip) << "PK\x03\x04 this is not a zip archive";
  asker->queue(Answer::choose(QString::fromStdString(zip.string())))
      .queue(Answer::press("Yes"))
      .queue(Answer::press("OK"));
  trigger(*window, "Restore from Backup...");
  const QStringList shown = box_texts();
  ASSERT_EQ(shown.size(), 2);
  EXPECT_EQ(asker->asked()[1].default_label(), "No");
  EXPECT_EQ(asker->asked()[1].message.icon, kit::BoxIcon::warning);
  EXPECT_TRUE(shown[1].startsWith("Restore Failed: Couldn't restore the backup:\n"))
      << shown[1].toStdString();
  EXPECT_EQ(asker->asked()[2].message.icon, kit::BoxIcon::critical);
  EXPECT_TRUE(restarts.empty());
  // The same database object is open again: the next refresh counts every hand.
  window->apply_filters();
  settle();
  // A read through the window's own database; one left closed by the failed restore would give no
  // count here.
  EXPECT_EQ(overview_hands(), hands_line(hands_until({2026, 1, 20})));
  EXPECT_EQ(parts().header_hands_lbl->text(), "Hero: DemoHero  |  240 hands loaded");
}

TEST_F(WindowToolsTest, RestoreNeedsAYes) {
  open_window();
  // Closing the confirmation counts as a no. The picked file doesn't even exist, and no failure
  // box follows, so the restore never began.
  asker->queue(Answer::choose(QString::fromStdString((home() / "any.zip").string())))
      .queue(Answer::close());
  trigger(*window, "Restore from Backup...");
  EXPECT_EQ(asker->asked().size(), 2u);
  EXPECT_TRUE(db->conn.is_open());
}

TEST_F(WindowToolsTest, AGoodRestoreRestarts) {
  open_window();
  const fs::path zip = home() / "good.zip";
  // The backup is made by the window itself, so the restore reads what Backup My Data really
  // writes.
  asker->queue(Answer::choose(QString::fromStdString(zip.string()))).queue(Answer::press("OK"));
  trigger(*window, "Backup My Data...");
  asker->queue(Answer::choose(QString::fromStdString(zip.string()))).queue(Answer::press("Yes"));
  trigger(*window, "Restore from Backup...");
  EXPECT_EQ(restarts.size(), 1u);
  EXPECT_EQ(count_rows(db_path(), "SELECT COUNT(*) FROM hands"), 240);
}

TEST_F(WindowToolsTest, HealthCheckPassesOrListsTheIssues) {
  open_window();
  const long long rows = count_rows(db_path(), "SELECT COUNT(*) FROM hand_player_stats");
  asker->queue(Answer::press("OK"));
  trigger(*window, "Verify Database Health...");
  ASSERT_EQ(box_texts().size(), 1);
  EXPECT_EQ(box_texts()[0], "Database Health: Everything checks out — 240 hands, " +
                                QString::fromStdString(base::grouped_int(rows)) +
                                " stat rows, integrity check passed.");
  {
    std::lock_guard<std::recursive_mutex> guard(database::query_lock());
    // Takes away the statistics of one hand but leaves the hand, so the two tables no longer
    // agree. The commit makes the change visible to the check whichever connection it uses.
    db->conn.exec_script("DELETE FROM hand_player_stats WHERE hand_id = 'demo-7'");
    db->conn.commit();
  }
  asker->queue(Answer::press("OK"));
  trigger(*window, "Verify Database Health...");
  ASSERT_EQ(box_texts().size(), 2);
  EXPECT_TRUE(box_texts()[1].startsWith("Database Health: Found some issues:\n\n• "))
      << box_texts()[1].toStdString();
  EXPECT_EQ(asker->asked()[1].message.icon, kit::BoxIcon::warning);
}

TEST_F(WindowToolsTest, HealthCheckRunsBehindItsBusyBoxWithTheLockHeldByItsWorker) {
  open_window();
  // Another thread holds the query lock: the check waits for it off the UI thread, which
  // meanwhile shows the busy box and keeps answering.
  std::mutex gate;
  std::condition_variable changed;
  bool holding = false;
  bool release = false;
  // Takes the query lock first and only then reports holding. While it waits on the condition, the
  // gate mutex is released but the query lock stays held, so the UI thread can set release and the
  // check still can't go on before that.
  std::thread holder([&] {
    std::lock_guard<std::recursive_mutex> guard(database::query_lock());
    std::unique_lock lock(gate);
    holding = true;
    changed.notify_all();
    // Let go in the end anyway, so a check that waits for the lock on the UI thread fails the
    // test instead of hanging it.
    changed.wait_for(lock, std::chrono::seconds(30), [&] { return release; });
  });
  {
    std::unique_lock lock(gate);
    // Without this wait the check might get the query lock before the holder does, and finish with
    // no need to wait.
    changed.wait(lock, [&] { return holding; });
  }
  QString seen;
  // Fires from the event loop that runs while the check is waiting. It looks for the busy box for
  // up to 20 s, less than the holder's 30 s, and lets the holder go only after that, so the box is
  // seen while the check is truly blocked.
  QTimer::singleShot(0, window.get(), [&] {
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          for (const QProgressDialog* box : window->findChildren<QProgressDialog*>()) {
            if (box->isVisible()) seen = box->windowTitle() + ": " + box->labelText();
          }
          return !seen.isEmpty();
        },
        20000));
    std::lock_guard lock(gate);
    release = true;
    changed.notify_all();
  });
  asker->queue(Answer::press("OK"));
  trigger(*window, "Verify Database Health...");
  holder.join();
  EXPECT_EQ(seen, "Database Health: Checking your database...");
  ASSERT_EQ(box_texts().size(), 1);
  EXPECT_TRUE(box_texts()[0].startsWith("Database Health: Everything checks out"))
      << box_texts()[0].toStdString();
  EXPECT_TRUE(no_progress_box_shown(*window));
}

TEST_F(WindowToolsTest, RebuildRecomputesEveryHandAndRefreshes) {
  open_window();
  asker->queue(Answer::press("Yes")).queue(Answer::press("OK"));
  trigger(*window, "Rebuild Stats Database...");
  EXPECT_EQ(box_texts().back(), "Rebuild Complete: Rebuilt stats for 240 hands.");
  EXPECT_TRUE(no_progress_box_shown(*window));
  EXPECT_FALSE(parts().tab_stats->analysis_paused());
  EXPECT_EQ(crashes, 0);
  settle();
  EXPECT_EQ(overview_hands(), hands_line(hands_until({2026, 1, 20})));
}

TEST_F(WindowToolsTest, ARebuildThatFailsStillResumesAndClosesItsBox) {
  open_window();
  {
    std::lock_guard<std::recursive_mutex> guard(database::query_lock());
    // Lets the rebuild begin and then fail when it writes, as the trigger aborts each new row in
    // hand_player_stats.
    db->conn.exec_script(
        "CREATE TRIGGER refuse_stats BEFORE INSERT ON hand_player_stats "
        "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
    db->conn.commit();
  }
  // A mark left by an earlier pause proves the failing path resumes.
  parts().tab_stats->pause_analysis();
  asker->queue(Answer::press("Yes"));
  trigger(*window, "Rebuild Stats Database...");
  EXPECT_EQ(crashes, 1);
  EXPECT_FALSE(parts().tab_stats->analysis_paused());
  EXPECT_TRUE(no_progress_box_shown(*window));
  EXPECT_EQ(box_texts().size(), 1);  // the question only: no "Rebuild Complete"
}

// Without a username the rebuild would drop the hero-only sites' rows, so it does not run, and
// the window says so instead of reporting a rebuild of 0 hands.
TEST_F(WindowToolsTest, ARebuildWithoutAHeroSaysNothingWasRebuilt) {
  // Built by hand in place of open_window() because the first argument, the hero's name, has to be
  // empty.
  window = std::make_unique<AppWindow>(QString(), *db, QStringLiteral("£"));
  settle();
  auto stats_rows = [&] {
    std::lock_guard<std::recursive_mutex> guard(database::query_lock());
    database::Statement st = db->conn.prepare("SELECT COUNT(*) FROM hand_player_stats");
    st.step();
    return st.column_int64(0);
  };
  const long long before = stats_rows();
  // Guards the comparison at the end: with no rows to begin with, an unchanged count would prove
  // nothing.
  ASSERT_GT(before, 0);
  asker->queue(Answer::press("Yes")).queue(Answer::press("OK"));
  trigger(*window, "Rebuild Stats Database...");
  ASSERT_EQ(box_texts().size(), 2);
  EXPECT_EQ(box_texts()[1],
            QStringLiteral("Rebuild Stats Database: Nothing was rebuilt: Quillrake doesn't know "
                           "your poker username yet. Set it in File → Settings, then run the "
                           "rebuild again."));
  EXPECT_EQ(stats_rows(), before);
  EXPECT_TRUE(no_progress_box_shown(*window));
  EXPECT_FALSE(parts().tab_stats->analysis_paused());
  EXPECT_EQ(crashes, 0);
}

TEST_F(WindowToolsTest, RebuildNeedsAYes) {
  open_window();
  asker->queue(Answer::press("No"));
  trigger(*window, "Rebuild Stats Database...");
  EXPECT_EQ(asker->asked().size(), 1u);
  EXPECT_TRUE(no_progress_box_shown(*window));
}

TEST_F(WindowToolsTest, AboutNamesTheVersion) {
  open_window();
  asker->queue(Answer::press("OK"));
  trigger(*window, "About Quillrake...");
  ASSERT_EQ(asker->asked().size(), 1u);
  const kit::MessageBoxRequest& box = asker->asked()[0].message;
  EXPECT_EQ(asker->asked()[0].title(), "About Quillrake");
  EXPECT_EQ(box.icon, kit::BoxIcon::about);
  EXPECT_TRUE(box.rich_text);
  EXPECT_EQ(box.text,
            "<h3>Quillrake</h3><p>Version 1.0.0-beta.8.1</p><p>A personal poker-stats "
            "tracker and hand-history analyzer.</p>");
}

// The Demo profile's folder, made by a first Load Demo Data or by hand.
class DemoTest : public WindowTest {
 protected:
  fs::path demo_dir(const std::string& id) const { return data() / "profiles" / id; }
  // Returns the keys in the order the parsed JSON lists them. The caller compares them with a
  // vector, so a changed order fails just as a missing key does.
  std::vector<std::string> settings_keys(const std::string& id) const {
    const base::Json j =
        base::read_json(quillrake::test::read_file(demo_dir(id) / "settings.json"));
    std::vector<std::string> keys;
    for (const auto& item : j.items()) keys.push_back(item.key());
    return keys;
  }
};

TEST_F(DemoTest, NoSwitchesToTheExistingDemoUnchangedAndRestarts) {
  const std::string id = config::create_profile("Demo");
  fs::create_directories(demo_dir(id));
  // One key only, where a generated Demo has eight, so any rewrite shows up when the text is
  // compared below.
  std::ofstream(demo_dir(id) / "settings.json") << "{\"hero_name\": \"Kept\"}";
  open_window();
  asker->queue(Answer::press("No")).queue(Answer::press("OK"));
  trigger(*window, "Load Demo Data...");
  EXPECT_EQ(box_texts(),
            (QStringList{"Load Demo Data: A Demo profile already exists. Regenerate it with fresh "
                         "sample data (replacing what's there), or just switch to it as-is?\n\n"
                         "Yes = regenerate, No = switch without changing it.",
                         "Load Demo Data: Quillrake needs to restart to switch to the Demo "
                         "profile."}));
  EXPECT_EQ(asker->asked()[0].button_labels(), (QStringList{"Yes", "No", "Cancel"}));
  EXPECT_EQ(quillrake::test::read_file(demo_dir(id) / "settings.json"),
            "{\"hero_name\": \"Kept\"}");
  EXPECT_FALSE(fs::exists(demo_dir(id) / "qv_poker.db"));
  EXPECT_EQ(config::get_active_profile_id(), id);
  EXPECT_EQ(restarts.size(), 1u);
}

TEST_F(DemoTest, CancelOrNoChangesNothing) {
  open_window();
  // Without a Demo profile the question is a plain Continue?, so No ends the action. Once the
  // profile exists the same word would switch to it, which is why the second round presses Cancel.
  asker->queue(Answer::press("No"));
  trigger(*window, "Load Demo Data...");
  EXPECT_EQ(config::list_profiles().size(), 1u);
  config::create_profile("Demo");
  asker->queue(Answer::press("Cancel"));
  trigger(*window, "Load Demo Data...");
  EXPECT_EQ(config::get_active_profile_id(), "default");
  EXPECT_TRUE(restarts.empty());
}

TEST_F(DemoTest, YesOverStaleLogFilesGivesExactlyTheDemo) {
  const std::string id = config::create_profile("Demo");
  // An older Demo database whose last commits live only in its log: a log left beside a new
  // file would be replayed into it.
  {
    const fs::path old_db = demo_dir(id) / "qv_poker.db";
    database::PokerDatabase old(old_db.string());
    auto foreign = core::parsers::generate_demo_hands(5, 99);
    for (auto& h : foreign) h.hand_id = "stale-" + h.hand_id;
    database::ImportOptions options;
    options.ev_iterations = 1;
    options.hero = std::string(core::parsers::DEMO_HERO);
    {
      // A reader keeps the engine from folding the log back into the file.
      database::Connection reader(old_db.string());
      // BEGIN alone takes no snapshot in SQLite; the SELECT after it starts the read transaction
      // that holds the log in place.
      reader.exec_script("BEGIN; SELECT COUNT(*) FROM hands;");
      database::import_hands_with_outcome(old, foreign, options);
      // Copied while both connections are open: closing the last one folds the log into the
      // database and removes both files.
      fs::copy_file(old_db.string() + "-wal", home() / "stale-wal");
      fs::copy_file(old_db.string() + "-shm", home() / "stale-shm");
      reader.exec_script("COMMIT");
    }
    old.close();
    // Puts the saved log and its index back beside the closed database, much as a crash would
    // leave them.
    fs::copy_file(home() / "stale-wal", old_db.string() + "-wal",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(home() / "stale-shm", old_db.string() + "-shm",
                  fs::copy_options::overwrite_existing);
  }
  ASSERT_GT(fs::file_size(demo_dir(id) / "qv_poker.db-wal"), 0u);
  open_window();
  asker->queue(Answer::press("Yes")).queue(Answer::press("OK"));
  trigger(*window, "Load Demo Data...");
  EXPECT_EQ(crashes, 0);
  EXPECT_EQ(settings_keys(id),
            (std::vector<std::string>{
                "hero_aliases", "hero_name", "currency_symbol", "position_table_stat_ids",
                "overall_stat_ids", "trend_stat_ids", "trend_interval_days", "hand_history_dirs"}));
  EXPECT_EQ(quillrake::test::read_file(demo_dir(id) / "settings.json"), demo_settings_text());
  const fs::path new_db = demo_dir(id) / "qv_poker.db";
  EXPECT_EQ(count_rows(new_db, "SELECT COUNT(*) FROM hands"), 3000);
  EXPECT_EQ(count_rows(new_db, "SELECT COUNT(*) FROM hands WHERE hand_id LIKE 'stale-%'"), 0);
  EXPECT_EQ(count_rows(new_db,
                       "SELECT COUNT(DISTINCT player_name) FROM hand_player_stats "
                       "WHERE player_name = 'DemoHero'"),
            1);
  EXPECT_EQ(config::get_active_profile_id(), id);
  EXPECT_EQ(restarts.size(), 1u);
  // The running window's own database was never touched.
  EXPECT_TRUE(db->conn.is_open());
}

TEST_F(DemoTest, FirstLoadCreatesTheProfile) {
  open_window();
  asker->queue(Answer::press("Yes")).queue(Answer::press("OK"));
  trigger(*window, "Load Demo Data...");
  // The id is chosen while the profile is created, so it has to be looked up. The ASSERT protects
  // the uses of *id that follow.
  const std::optional<std::string> id = find_demo_profile();
  ASSERT_TRUE(id);
  EXPECT_EQ(box_texts()[0],
            "Load Demo Data: This creates a new \"Demo\" profile with synthetic hand histories, "
            "so you can try Quillrake without needing your own data. It won't affect your real "
            "profile. Continue?");
  EXPECT_EQ(count_rows(demo_dir(*id) / "qv_poker.db", "SELECT COUNT(*) FROM hands"), 3000);
  EXPECT_EQ(config::get_active_profile_id(), *id);
  EXPECT_EQ(restarts.size(), 1u);
}

// The window runs on the Demo profile itself.
class ActiveDemoTest : public DemoTest {
 protected:
  // Has to run before the fixture first asks for db_path(), which is built from id_. The fixed
  // profile directory is reset last, once the new profile is active, so that it isn't carried over
  // from the old one.
  void prepare_profile() override {
    id_ = config::create_profile("Demo");
    config::set_active_profile(id_);
    config::detail::reset_fixed_profile_dir();
  }
  fs::path db_path() const override { return demo_dir(id_) / "qv_poker.db"; }
  std::string id_;
};

TEST_F(ActiveDemoTest, RegeneratingTheOpenDemoLetsItsFilesGoFirst) {
  open_window();
  EXPECT_EQ(window->windowTitle(), "Quillrake — Demo");
  asker->queue(Answer::press("Yes")).queue(Answer::press("OK"));
  trigger(*window, "Load Demo Data...");
  EXPECT_EQ(crashes, 0);
  // Closed before its files were deleted, and left closed for the restart.
  EXPECT_FALSE(db->conn.is_open());
  EXPECT_EQ(count_rows(db_path(), "SELECT COUNT(*) FROM hands"), 3000);
  EXPECT_EQ(restarts.size(), 1u);
}

namespace {
class ReaderWidget : public QWidget, public kit::AsyncRunner {
 public:
  using QWidget::QWidget;
};
}  // namespace

TEST_F(ActiveDemoTest, APageStillReadingTheDatabaseFinishesBeforeItIsClosed) {
  open_window();
  settle();
  // A page's worker, started before the load, reads the database only once the UI thread has
  // handled a later event: a window closing its database at once fails that read.
  auto* page = new ReaderWidget(window.get());
  std::atomic<bool> go{false};
  long long counted = -1;
  QString failure;
  // The first lambda runs on the worker and spins until go is set; the next two bring its result
  // or its error back into the locals. An empty failure and a counted that has left -1 show that
  // the read went through.
  page->run_async(
      [&] {
        while (!go) std::this_thread::yield();
        return db->hand_count();
      },
      [&](long long n) { counted = n; }, [&](const QString& message) { failure = message; },
      QStringLiteral("default"), false);
  // The timer fires only when events are handled, so the load must keep handling them while it
  // waits for the page. Blocking the UI thread instead would leave the worker spinning and the
  // wait without end.
  QTimer::singleShot(0, window.get(), [&] { go = true; });
  asker->queue(Answer::press("Yes")).queue(Answer::press("OK"));
  trigger(*window, "Load Demo Data...");
  EXPECT_EQ(failure, QString());
  // 240 is the old database's count: the read ended before the 3000 new hands took its place.
  EXPECT_EQ(counted, 240);
  EXPECT_EQ(crashes, 0);
  EXPECT_FALSE(db->conn.is_open());
  EXPECT_EQ(count_rows(db_path(), "SELECT COUNT(*) FROM hands"), 3000);
}

TEST_F(ActiveDemoTest, ARegenerationThatFailsReopensTheWindowsDatabase) {
  open_window();
  // The new settings file cannot be written: its temporary name is taken by a folder.
  fs::create_directories(demo_dir(id_) / "settings.json.tmp" / "blocked");
  asker->queue(Answer::press("Yes"));
  trigger(*window, "Load Demo Data...");
  EXPECT_EQ(crashes, 1);
  // A successful load leaves the database closed for the restart. After a failure no restart
  // follows, so the window must have its database back to go on working.
  EXPECT_TRUE(db->conn.is_open());
  EXPECT_TRUE(restarts.empty());
  EXPECT_EQ(box_texts().size(), 1);  // the question only
  window->apply_filters();
  settle();
  // The dash is what the overview shows without a count; anything else means the refresh could
  // read the database.
  EXPECT_NE(overview_hands(), QStringLiteral("Hands: —")) << overview_hands().toStdString();
}

}  // namespace
}  // namespace quillrake::ui::app
