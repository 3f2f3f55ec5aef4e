// The main window's imports: Refresh, picked and dropped files, and the live import with its
// glue, on a real window over a temporary profile.
#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/number_text.h"
#include "config/logging.h"
#include "config/settings.h"
#include "database/query_lock.h"
#include "hand_files.h"
#include "progress_boxes.h"
#include "ui/app/window_import_glue.h"
#include "ui/app/window_imports.h"
#include "ui/dialogs/hand_history_dirs_dialog.h"
#include "ui/dialogs/settings_dialog.h"
#include "ui/kit/activity.h"
#include "window_fixture.h"

namespace quillrake::ui::app {
namespace {

using test::append_hands;
using test::BoxRecorder;
using test::gg_hand_text;
using test::gg_hands;
using test::LIMIT_MS;
using test::ShownBox;
using test::WindowTest;

namespace fs = std::filesystem;

// Answers like the queued asker and notes what the Refresh button showed at each question.
class ButtonWatchingAsker : public kit::Asker {
 public:
  // Puts itself in front of the current asker and remembers that one for the destructor. The
  // button is held as a reference to the caller's pointer variable, not as a copy, so both that
  // variable and the inner asker must outlive this object.
  ButtonWatchingAsker(kit::QueuedAsker& inner, const QPushButton* const& button)
      : inner_(inner), button_(button) {
    previous_ = kit::set_asker(this);
  }
  ~ButtonWatchingAsker() override { kit::set_asker(previous_); }
  int message(QWidget* parent, const kit::MessageBoxRequest& request) override {
    // The note is taken before the inner asker answers, while the action that asked is still
    // waiting: a disabled button reading Checking… is kept as "Checking… (off)", an enabled one as
    // its bare text.
    if (button_ != nullptr) seen << button_->text() + (button_->isEnabled() ? "" : " (off)");
    return inner_.message(parent, request);
  }
  std::optional<QString> text(QWidget* parent, const kit::TextRequest& request) override {
    return inner_.text(parent, request);
  }
  QStringList files(QWidget* parent, const kit::FileRequest& request) override {
    return inner_.files(parent, request);
  }
  QStringList seen;

 private:
  kit::QueuedAsker& inner_;
  const QPushButton* const& button_;
  kit::Asker* previous_;
};

// A profile with one empty hand-history folder, over a database that already holds 240 hands, so
// the expected totals below are 240 plus what a test writes. Hooks that live outside the window
// are cleared again in TearDown() so that no test inherits them.
class WindowImportsTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // A failed ASSERT in the base SetUp() only returns from that function; without this check the
    // steps below would run on a half-built fixture.
    if (HasFatalFailure()) return;
    config::configure_logging();
    // The names already asked about are kept outside the window, so a "Not now" given in one test
    // would silence the question in the next. They are forgotten both before and after each test.
    detail::forget_prompted_identity_candidates();
    folder = home() / "hh";
    fs::create_directories(folder);
    config::set_hand_history_dirs({folder.string()});
  }
  void TearDown() override {
    set_live_import_timing({});
    set_url_opener({});
    detail::forget_prompted_identity_candidates();
    WindowTest::TearDown();
  }
  // Without a type all hands are counted; "cash" or "tournament" narrows it to that kind. The
  // query lock is held because an import may be using the same database from another thread.
  long long stored(const std::optional<std::string>& type = std::nullopt) {
    std::lock_guard<std::recursive_mutex> hold(database::query_lock());
    return db->hand_count(type);
  }
  // Fingerprints are looked up by the path's text, so a test must ask with the same spelling of
  // the path that the import saw.
  bool recorded(const fs::path& file) {
    std::lock_guard<std::recursive_mutex> hold(database::query_lock());
    return db->get_file_fingerprints().contains(file.string());
  }
  QString header_text(long long cash) const {
    return QStringLiteral("Hero: DemoHero  |  ") + QString::fromStdString(base::grouped_int(cash)) +
           QStringLiteral(" hands loaded");
  }
  void refresh() {
    QTest::mouseClick(parts().refresh_btn, Qt::LeftButton);
    settle();
  }
  const std::vector<std::string> strangers = {"aa11", "bb22"};
  fs::path folder;
};

TEST_F(WindowImportsTest, RefreshAsksOnceAboutGgPokersHeroAndNotAgainAfterNotNow) {
  open_window();
  const fs::path file = folder / "gg.txt";
  // The thirty hands seat a player called "Hero" while the window's own hero is DemoHero, which is
  // what brings up the identity question.
  append_hands(file, gg_hands(1000, 30, {"Hero", "aa11", "bb22"}));
  const long long before = stored("cash");
  const QPushButton* button = parts().refresh_btn;
  ButtonWatchingAsker watching(*asker, button);
  asker->queue(kit::Answer::press(QStringLiteral("Not now")));
  refresh();
  ASSERT_EQ(asker->asked().size(), 1u);
  EXPECT_EQ(asker->asked().front().title(), QStringLiteral("New player identity detected"));
  // The button says what is going on while the import runs, and comes back after it.
  EXPECT_EQ(watching.seen, QStringList{QStringLiteral("Checking… (off)")});
  EXPECT_EQ(parts().refresh_btn->text(), QStringLiteral("↻ Refresh"));
  EXPECT_TRUE(parts().refresh_btn->isEnabled());
  EXPECT_EQ(stored("cash"), before + 30);
  EXPECT_TRUE(recorded(file));
  EXPECT_EQ(parts().header_hands_lbl->text(), header_text(before + 30));

  // More such hands: the name was asked about already.
  append_hands(folder / "gg2.txt", gg_hands(2000, 30, {"Hero", "aa11", "bb22"}));
  // No answer is queued this time. The hands are new, so the total rises by another thirty while
  // the number of questions has to stay at one.
  refresh();
  EXPECT_EQ(asker->asked().size(), 1u);
  EXPECT_EQ(stored("cash"), before + 60);
}

TEST_F(WindowImportsTest, RefreshWithoutChangesRecordsAndRefreshesNothingButWatchesAgain) {
  append_hands(folder / "a.txt", gg_hands(1000, 3, {"DemoHero", "aa11", "bb22"}));
  open_window();
  BoxRecorder boxes;
  refresh();
  ASSERT_EQ(stored(), 243);
  // The write step's box, over the window: shown first for the day's backup, which it runs
  // before the hands are written.
  const QString writing = QStringLiteral("Building stats database");
  ASSERT_EQ(boxes.saying(QString::fromUtf8(BACKING_UP_TEXT)).size(), 1u);
  ASSERT_EQ(boxes.shown.size(), 1u);
  const ShownBox box = boxes.shown[0];
  EXPECT_EQ(box.title, QStringLiteral("Quillrake"));
  EXPECT_EQ(box.maximum, 0);  // a busy bar while backing up
  EXPECT_EQ(box.parent, window.get());
  EXPECT_TRUE(box.window_modal);
  EXPECT_FALSE(box.cancel_button);
  const auto fingerprints = [&] {
    std::lock_guard<std::recursive_mutex> hold(database::query_lock());
    return db->get_file_fingerprints();
  };
  const auto known = fingerprints();
  int loads = 0;
  QObject scope;  // ends the connection before `loads` goes; the window lives on to TearDown
  // Counts rises of the activity counter only: 0, 1, 2, 1, 0 makes two loads. The variable last
  // belongs to the lambda, which is mutable so that the value carries over from one signal to the
  // next.
  QObject::connect(&kit::activity(), &kit::Activity::changed, &scope,
                   [&, last = kit::activity().count()](int count) mutable {
                     if (count > last) ++loads;
                     last = count;
                   });
  // An empty sub-folder gives the import nothing to read but does give the watcher something new,
  // which tells the two effects of a Refresh apart.
  fs::create_directories(folder / "new_sub");
  refresh();
  EXPECT_EQ(loads, 0);                // no page was asked to load
  EXPECT_EQ(boxes.shown.size(), 1u);  // and nothing was written
  EXPECT_TRUE(boxes.saying(writing).empty());
  EXPECT_EQ(fingerprints(), known);
  EXPECT_TRUE(live_watcher()->watched_paths().contains(
      QString::fromStdString((folder / "new_sub").string())));
}

TEST_F(WindowImportsTest, AFailingFileIsReportedOnceAndAgainWhenItFailsAnotherWay) {
  open_window();
  const fs::path bad = folder / "bad.txt";
  // Builds one valid hand and swaps its time for an impossible one: "25" turns 20:00:00 into
  // 25:00:00. The text being replaced has to be there, since replace() throws at npos. The file is
  // truncated each time, so it never holds more than this one hand and keeps the same size.
  const auto write_bad = [&](const std::string& hour) {
    std::string text = gg_hand_text({"77", {"DemoHero", "aa11"}, false, 0});
    text.replace(text.find("20:00:00"), 8, hour + ":00:00");
    std::ofstream(bad, std::ios::binary | std::ios::trunc) << text;
  };
  write_bad("25");
  asker->queue(kit::Answer::press(QStringLiteral("OK")));
  refresh();
  refresh();
  ASSERT_EQ(asker->asked().size(), 1u);
  EXPECT_EQ(asker->asked().front().title(), QStringLiteral("Couldn't read a hand-history file"));
  EXPECT_NE(asker->asked().front().message.text.indexOf(
                QString::fromStdString(bad.string() + "#RC77\ninvalid date or time: "
                                                      "'2024/03/15 25:00:00'")),
            -1);
  EXPECT_FALSE(recorded(bad));  // scanned again at every Refresh
  write_bad("26");
  asker->queue(kit::Answer::press(QStringLiteral("OK")));
  refresh();
  EXPECT_EQ(asker->asked().size(), 2u);
}

TEST_F(WindowImportsTest, AWriteErrorLeavesTheFileUnrecordedAndGoesToTheCrashHandler) {
  open_window();
  const fs::path file = folder / "a.txt";
  append_hands(file, gg_hands(1000, 2, {"DemoHero", "aa11"}));
  // RAISE(ABORT) makes SQLite fail the insert with this message, so the hands parse well and the
  // error comes from the write step. The disk itself has nothing to do with it.
  db->conn.exec_script(
      "CREATE TRIGGER no_room BEFORE INSERT ON hands BEGIN SELECT RAISE(ABORT, 'disk full'); "
      "END;");
  refresh();
  EXPECT_EQ(crashes, 1);
  EXPECT_EQ(parts().refresh_btn->text(), QStringLiteral("↻ Refresh"));
  EXPECT_TRUE(parts().refresh_btn->isEnabled());
  // Leaving the file unrecorded is what lets a later Refresh pick it up, although nothing in the
  // file changes in between: the next one brings the total to 240 + 2.
  EXPECT_FALSE(recorded(file));
  EXPECT_EQ(stored(), 240);

  db->conn.exec_script("DROP TRIGGER no_room;");
  refresh();
  EXPECT_EQ(stored(), 242);
  EXPECT_TRUE(recorded(file));
}

TEST_F(WindowImportsTest, PickedFilesAreSummarisedAndNeverRecorded) {
  open_window();
  const fs::path picked = home() / "downloads";
  // This comes before the broken zip because it brings the folder into being; an ofstream doesn't
  // create missing folders.
  append_hands(picked / "a.txt", gg_hands(1000, 2, {"DemoHero", "aa11"}));
  std::ofstream(picked / "broken.zip", std::ios::binary) << "not a zip at all";
  asker->queue(kit::Answer::choose(QString::fromStdString(picked.string())));
  asker->queue(kit::Answer::press(QStringLiteral("OK")));
  parts().import_folder_action->trigger();
  settle();
  ASSERT_EQ(asker->asked().size(), 2u);
  EXPECT_EQ(asker->asked()[0].file.kind, kit::FileKind::folder);
  EXPECT_EQ(asker->asked()[0].title(), QStringLiteral("Import Hand Folder"));
  EXPECT_EQ(asker->asked()[1].title(), QStringLiteral("Import Hand Files"));
  // Two results from one folder: a.txt gives the 2 hands and the 1 file, broken.zip the 1 that
  // couldn't be read. One bad file doesn't stop the other from being imported.
  EXPECT_EQ(asker->asked()[1].message.text,
            QStringLiteral("Imported 2 new hands from 1 file.\n\n1 file couldn't be read. The "
                           "details are in the log (Tools > Database & Diagnostics > View Log "
                           "File)."));
  EXPECT_EQ(stored(), 242);

  // The same file again: everything was there already.
  asker->queue(
      kit::Answer::choose(QStringList{QString::fromStdString((picked / "a.txt").string())}));
  asker->queue(kit::Answer::press(QStringLiteral("OK")));
  parts().import_files_action->trigger();
  settle();
  ASSERT_EQ(asker->asked().size(), 4u);
  EXPECT_EQ(asker->asked()[2].file.kind, kit::FileKind::open_files);
  EXPECT_EQ(asker->asked()[2].file.filters,
            (QStringList{QStringLiteral("Hand histories (*.txt *.xml *.zip)"),
                         QStringLiteral("All files (*)")}));
  EXPECT_EQ(asker->asked()[3].message.text,
            QStringLiteral("Imported 0 new hands from 1 file.\n\n2 hands were already in your "
                           "database and were skipped."));
  std::lock_guard<std::recursive_mutex> hold(database::query_lock());
  // No picked file leaves a fingerprint, not even one whose hands were all stored.
  EXPECT_TRUE(db->get_file_fingerprints().empty());
}

TEST_F(WindowImportsTest, AnEmptyFolderSaysNoHandFilesWereFound) {
  open_window();
  fs::create_directories(home() / "empty");
  asker->queue(kit::Answer::press(QStringLiteral("OK")));
  window->import_paths({QString::fromStdString((home() / "empty").string())});
  ASSERT_EQ(asker->asked().size(), 1u);
  EXPECT_EQ(asker->asked()[0].message.text,
            QStringLiteral("No hand history files found there. Quillrake reads .txt and .xml "
                           "hand histories, folders of them, and .zip downloads."));
}

TEST_F(WindowImportsTest, TournamentOnlyImportsKeepThePoolCache) {
  open_window();
  const fs::path picked = home() / "downloads";
  append_hands(picked / "mtt.txt", gg_hands(1000, 3, {"DemoHero", "aa11"}, true));
  append_hands(picked / "cash.txt", gg_hands(2000, 3, {"DemoHero", "aa11"}));
  const int clears = detail::pool_cache_clears();
  asker->queue(kit::Answer::press(QStringLiteral("OK")));
  window->import_paths({QString::fromStdString((picked / "mtt.txt").string())});
  EXPECT_EQ(stored("tournament"), 3);
  // Tournament hands leave the pool cache alone; the cash import below clears it exactly once.
  EXPECT_EQ(detail::pool_cache_clears(), clears);
  asker->queue(kit::Answer::press(QStringLiteral("OK")));
  window->import_paths({QString::fromStdString((picked / "cash.txt").string())});
  EXPECT_EQ(detail::pool_cache_clears(), clears + 1);
}

TEST_F(WindowImportsTest, LocalFilesDroppedOnTheWindowAreImported) {
  open_window();
  append_hands(home() / "drop" / "a.txt", gg_hands(1000, 2, {"DemoHero", "aa11"}));
  QMimeData web;
  web.setUrls({QUrl(QStringLiteral("https://example.org/a.txt"))});
  QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
  // sendEvent() delivers the event at once and in place, so isAccepted() can be read right after
  // it. A web link alone is refused.
  QCoreApplication::sendEvent(window.get(), &refused);
  EXPECT_FALSE(refused.isAccepted());

  QMimeData local;
  // One local entry is enough for the drag to be accepted. The link beside it is passed over: the
  // summary counts 1 file.
  local.setUrls({QUrl(QStringLiteral("https://example.org/x")),
                 QUrl::fromLocalFile(QString::fromStdString((home() / "drop").string()))});
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &local, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  asker->queue(kit::Answer::press(QStringLiteral("OK")));
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &local, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window.get(), &drop);
  EXPECT_EQ(stored(), 242);
  ASSERT_EQ(asker->asked().size(), 1u);
  EXPECT_TRUE(asker->asked()[0].message.text.startsWith(
      QStringLiteral("Imported 2 new hands from 1 file.")));
}

TEST_F(WindowImportsTest, ManagedFoldersAreSavedAndRefreshed) {
  open_window();
  const fs::path added = home() / "more";
  append_hands(added / "a.txt", gg_hands(1000, 2, {"DemoHero", "aa11"}));
  bool seen = false;
  // Queued before the action is triggered, because the dialog is modal and trigger() doesn't
  // return until it closes: the timer fires inside the dialog's own event loop. If no such dialog
  // is on top, seen stays false and the check below fails.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<dialogs::HandHistoryDirsDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    seen = !dialog->first_run() && dialog->parent() == window.get();
    dialog->list()->addItem(QString::fromStdString(added.string()));
    dialog->accept();
  });
  parts().manage_folders_action->trigger();
  settle();
  EXPECT_TRUE(seen);
  EXPECT_EQ(config::get_hand_history_dirs(), (config::StringList{folder.string(), added.string()}));
  EXPECT_EQ(stored(), 242);  // the Refresh that follows read the new folder
  EXPECT_TRUE(recorded(added / "a.txt"));
}

TEST_F(WindowImportsTest, CtrlRRefreshesAndTheBannerButtonsOpenTheirImports) {
  open_window();
  append_hands(folder / "a.txt", gg_hands(1000, 2, {"DemoHero", "aa11"}));
  // Emitting the signal skips the key press, which would depend on the test window having the
  // keyboard focus.
  Q_EMIT parts().refresh_shortcut->activated();
  settle();
  EXPECT_EQ(stored(), 242);
  asker->queue(kit::Answer::close());
  QTest::mouseClick(parts().banner_import_btn, Qt::LeftButton);
  ASSERT_EQ(asker->asked().size(), 1u);
  EXPECT_EQ(asker->asked()[0].title(), QStringLiteral("Import Hand Files"));
  EXPECT_EQ(asker->asked()[0].file.kind, kit::FileKind::open_files);
  bool managed = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<dialogs::HandHistoryDirsDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    managed = !dialog->first_run() && dialog->parent() == window.get();
    dialog->reject();
  });
  QTest::mouseClick(parts().banner_manage_btn, Qt::LeftButton);
  EXPECT_TRUE(managed);
}

TEST_F(WindowImportsTest, TheHelpMenusReportOpensTheMailWithoutExtraText) {
  std::vector<QUrl> opened;
  set_url_opener([&](const QUrl& url) {
    opened.push_back(url);
    return true;
  });
  open_window();
  parts().report_bug_action->trigger();
  ASSERT_EQ(opened.size(), 1u);
  // The link is compared in its encoded form with what bug_report_mail_link() gives when called
  // without arguments, so any text the action added would show.
  EXPECT_EQ(QString::fromLatin1(opened[0].toEncoded()), bug_report_mail_link());
}

// --- live import ----------------------------------------------------------------------------

// A window whose live import waits 100 ms for quiet and retries after 600 ms, on a clock the
// test moves.
class LiveWindowTest : public WindowImportsTest {
 protected:
  void SetUp() override {
    WindowImportsTest::SetUp();
    LiveImportTiming t;
    t.debounce_ms = 100;
    t.retry_ms = 600;
    // Copies make_backend as it is now, which is still empty. A test that assigns the field later
    // has to call set_live_import_timing() again before it opens its window.
    t.make_backend = make_backend;
    set_live_import_timing(t);
    // The clock is real time plus offset, in seconds. With an offset of 10 a file written just now
    // looks 10 s old, past the 5 s during which its last hand is held back.
    base::set_clock_for_testing([this] {
      const auto now = std::chrono::system_clock::now().time_since_epoch();
      return std::chrono::duration<double>(now).count() + offset.load();
    });
  }
  void TearDown() override {
    WindowImportsTest::TearDown();  // the closing window may still read the clock
    base::set_clock_for_testing({});
  }
  void open_live_window() {
    open_window();
    finished = std::make_unique<QSignalSpy>(importer(), &BackgroundImporter::finished);
  }
  bool imports_done(int n) {
    // n counts from the opening of the window, not from the last call, so a second wait passes 2.
    // The busy check matters as well: a finished signal can be followed by another import that
    // still changes the database. Returns false when LIMIT_MS runs out.
    return QTest::qWaitFor([&] { return finished->count() >= n && !importer()->busy(); }, LIMIT_MS);
  }
  // Seconds added to the clock. Atomic because the clock may be read on another thread while a
  // test moves it.
  std::atomic<double> offset{0.0};
  std::function<WatchBackend*()> make_backend;
  std::unique_ptr<QSignalSpy> finished;
};

TEST_F(LiveWindowTest, AFileStillBeingWrittenGetsItsLastHandAndItsRecordOnTheRetry) {
  open_live_window();
  const fs::path file = folder / "session.txt";
  append_hands(file, gg_hands(1000, 3, {"DemoHero", "aa11", "bb22"}));
  ASSERT_TRUE(imports_done(1));
  // The first scan met a file written less than 5 s before: its last hand waits.
  EXPECT_EQ(stored(), 242);
  EXPECT_FALSE(recorded(file));
  EXPECT_TRUE(finished->at(0).at(2).toBool());
  EXPECT_TRUE(asker->asked().empty());  // no box for a live import
  offset = 10.0;                        // the client has finished writing
  // The file isn't touched again, so it is the 600 ms retry that brings this second import; it
  // adds the held hand, 242 + 1.
  ASSERT_TRUE(imports_done(2));
  EXPECT_EQ(stored(), 243);
  EXPECT_TRUE(recorded(file));
  EXPECT_EQ(parts().header_hands_lbl->text(), header_text(243));
  EXPECT_FALSE(finished->at(1).at(2).toBool());
}

TEST_F(LiveWindowTest, ANewSubFolderIsImportedAndThenWatched) {
  offset = 10.0;
  open_live_window();
  const fs::path sub = folder / "2024" / "march";
  // Two folder levels appear at once, though only their parent was watched until now; both the new
  // folder and the file in it have to join the watched paths.
  append_hands(sub / "t.txt", gg_hands(1000, 2, {"DemoHero", "aa11"}));
  ASSERT_TRUE(imports_done(1));
  EXPECT_EQ(stored(), 242);
  const QStringList watched = live_watcher()->watched_paths();
  EXPECT_TRUE(watched.contains(QString::fromStdString(sub.string())));
  EXPECT_TRUE(watched.contains(QString::fromStdString((sub / "t.txt").string())));
  // Its file is now watched itself: an append is seen.
  append_hands(sub / "t.txt", gg_hands(2000, 1, {"DemoHero", "aa11"}));
  ASSERT_TRUE(imports_done(2));
  EXPECT_EQ(stored(), 243);
}

TEST_F(LiveWindowTest, SwitchedOffLiveRefreshWatchesNothing) {
  open_live_window();
  EXPECT_FALSE(live_watcher()->watched_paths().isEmpty());
  config::set_live_auto_refresh_enabled(false);
  window->imports().apply_live_watch_setting();
  EXPECT_TRUE(live_watcher()->watched_paths().isEmpty());
  // Switched on again, it takes effect when Settings closes, whatever its answer.
  config::set_live_auto_refresh_enabled(true);
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<dialogs::SettingsDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    seen = true;
    // Still nothing while the dialog is open, though the setting is already on. The dialog is then
    // rejected to show that even a cancelled Settings applies it.
    EXPECT_TRUE(live_watcher()->watched_paths().isEmpty());
    dialog->reject();
  });
  window->open_settings();
  EXPECT_TRUE(seen);
  EXPECT_FALSE(live_watcher()->watched_paths().isEmpty());
}

TEST_F(LiveWindowTest, ARebuildWaitsForARunningImportAndImportsAChangeMadeMeanwhileAfter) {
  offset = 10.0;
  open_live_window();
  append_hands(folder / "a.txt", gg_hands(1000, 4, {"DemoHero", "aa11"}));
  bool second_change_made = false;
  QStringList titles_at_second_finish;
  // A later import (the watcher sees b.txt) may finish while TearDown closes the window: the
  // connection ends with this body, before the locals it writes to.
  QObject scope;
  // The first finished signal arrives while the rebuild waits for that import. It writes b.txt and
  // asks for a further import, which the pause holds back. The second one notes the box titles so
  // far, to tell whether the rebuild had ended by then.
  QObject::connect(importer(), &BackgroundImporter::finished, &scope, [&] {
    if (!second_change_made) {
      // The rebuild is waiting: a change now must wait for it.
      second_change_made = true;
      EXPECT_TRUE(importer()->paused());
      append_hands(folder / "b.txt", gg_hands(2000, 2, {"DemoHero", "aa11"}));
      importer()->request();
    } else {
      for (const auto& a : asker->asked()) titles_at_second_finish << a.title();
    }
  });
  importer()->request();
  ASSERT_TRUE(importer()->busy());
  asker->queue(kit::Answer::press(kit::StandardButton::yes));
  asker->queue(kit::Answer::press(QStringLiteral("OK")));
  window->rebuild_stats_database();
  // The rebuild covered the hands of the import it waited for.
  ASSERT_EQ(asker->asked().size(), 2u);
  // 240 + 4: the hands of a.txt are in, the two of b.txt aren't yet. They bring the total to 246
  // after the rebuild.
  EXPECT_EQ(asker->asked()[1].message.text, QStringLiteral("Rebuilt stats for 244 hands."));
  ASSERT_TRUE(imports_done(2));
  EXPECT_EQ(stored(), 246);
  EXPECT_TRUE(titles_at_second_finish.contains(QStringLiteral("Rebuild Complete")));
}

TEST_F(LiveWindowTest, ClosingWaitsForARunningImportThatThenChangesNothingOnScreen) {
  offset = 10.0;
  open_live_window();
  append_hands(folder / "a.txt", gg_hands(1000, 4, {"DemoHero", "aa11"}));
  std::ofstream(folder / "broken.txt") << "Poker Hand #RC9: garbage\n*** SUMMARY ***\n";
  const QString shown = parts().header_hands_lbl->text();
  importer()->request();
  ASSERT_TRUE(importer()->busy());
  window->close();
  EXPECT_FALSE(importer()->busy());
  EXPECT_EQ(finished->count(), 1);
  EXPECT_EQ(stored(), 244);  // written all the same
  // Neither the header nor a notice about the broken file.
  EXPECT_EQ(parts().header_hands_lbl->text(), shown);
  EXPECT_TRUE(asker->asked().empty());
  EXPECT_FALSE(kit::has_running_async_work(window.get()));
}

TEST_F(LiveWindowTest, AfterAFailedRestoreANewImporterTakesOver) {
  open_live_window();
  const fs::path broken = home() / "broken.zip";
  std::ofstream(broken, std::ios::binary) << "not a backup";
  // A QPointer turns null when its object is deleted, so the check further down proves the old
  // importer is gone without touching it.
  QPointer<BackgroundImporter> before = importer();
  asker->queue(kit::Answer::choose(QString::fromStdString(broken.string())));
  asker->queue(kit::Answer::press(kit::StandardButton::yes));
  asker->queue(kit::Answer::press(QStringLiteral("OK")));
  window->restore_from_backup();
  ASSERT_EQ(asker->asked().size(), 3u);
  EXPECT_EQ(asker->asked()[2].title(), QStringLiteral("Restore Failed"));
  // The closed importer is gone; the one in its place takes imports.
  EXPECT_TRUE(before.isNull());
  BackgroundImporter* after = importer();
  ASSERT_NE(after, nullptr);
  EXPECT_FALSE(after->closed());
  offset = 10.0;
  // The fixture's spy listens to the old importer, so imports_done() is of no use here and a new
  // spy is needed.
  QSignalSpy done(after, &BackgroundImporter::finished);
  append_hands(folder / "a.txt", gg_hands(1000, 2, {"DemoHero", "aa11"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() == 1 && !after->busy(); }, LIMIT_MS));
  EXPECT_EQ(stored(), 242);
}

// A backend that takes nothing: the system's watch limit is exhausted.
class RefusingBackend : public WatchBackend {
 public:
  // The return value lists the paths that couldn't be watched; handing back the whole list refuses
  // every one.
  QStringList add_paths(const QStringList& paths) override { return paths; }
  void remove_paths(const QStringList&) override {}
};

TEST_F(LiveWindowTest, ARefusedWatchShowsTheWarningWhileNoFolderIsMissing) {
  make_backend = [] { return new RefusingBackend(); };
  LiveImportTiming t;
  t.make_backend = make_backend;
  // SetUp() has already passed on an empty make_backend, so the timing is set once more, before
  // the window opens. The debounce and retry times go back to their defaults, which this test
  // doesn't rely on.
  set_live_import_timing(t);
  open_live_window();
  EXPECT_FALSE(parts().folder_warning_lbl->isHidden());
  EXPECT_EQ(parts().folder_warning_lbl->text(),
            QStringLiteral("⚠ Live import can't watch every folder"));
  EXPECT_EQ(parts().folder_warning_lbl->toolTip(),
            QStringLiteral("New hands there are still read by ↻ Refresh and at start-up"));
  // A missing folder says so instead.
  config::set_hand_history_dirs({folder.string(), (home() / "gone").string()});
  // Both conditions hold now, a refused watch and a missing folder, and the missing folder wins:
  // it is the one the player can fix.
  window->imports().apply_live_watch_setting();
  EXPECT_EQ(parts().folder_warning_lbl->text(),
            QStringLiteral("⚠ 1 hand-history folder not found"));
  EXPECT_EQ(parts().folder_warning_lbl->toolTip(),
            QStringLiteral("File > Manage Hand History Folders to fix this"));
}

TEST_F(LiveWindowTest, MoreRecentFilesThanTheCapShowTheWarning) {
  // The <= makes cap + 1 files, one too many. Taking one away later brings the count exactly to
  // the cap, where the warning goes.
  for (int i = 0; i <= WATCH_FILE_CAP; ++i) {
    std::ofstream(folder / ("f" + std::to_string(i) + ".txt")) << "x";
  }
  open_live_window();
  EXPECT_EQ(parts().folder_warning_lbl->text(),
            QStringLiteral("⚠ Live import can't watch every folder"));
  EXPECT_FALSE(parts().folder_warning_lbl->isHidden());
  fs::remove(folder / "f0.txt");
  window->imports().apply_live_watch_setting();
  EXPECT_TRUE(parts().folder_warning_lbl->isHidden());
}

}  // namespace
}  // namespace quillrake::ui::app
