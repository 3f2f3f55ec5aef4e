// The start-up sequence in this process, on temporary data folders: the second instance, both
// rebuilds and the question before a large one, the first run, and failures that must not keep
// the window from opening.
#include "ui/app/startup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "config/crash_handler.h"
#include "config/data_home.h"
#include "config/logging.h"
#include "config/paths.h"
#include "config/settings.h"
#include "config/single_instance.h"
#include "config/version.h"
#include "core/parsers/demo_hands.h"
#include "database/backup.h"
#include "database/hand_import.h"
#include "database/poker_database.h"
#include "hand_files.h"
#include "progress_boxes.h"
#include "test_paths.h"
#include "ui/app/app_window.h"
#include "ui/app/window_imports.h"
#include "ui/dialogs/changelog.h"
#include "ui/dialogs/hand_history_dirs_dialog.h"
#include "ui/dialogs/hero_setup_dialog.h"
#include "ui/dialogs/restart_app.h"
#include "ui/dialogs/usage_ping.h"
#include "ui/dialogs/whats_new_dialog.h"
#include "ui/kit/async_runner.h"
#include "ui/kit/queued_asker.h"
#include "window_access.h"

namespace quillrake::ui::app {
namespace {

using test::append_hands;
using test::BoxRecorder;
using test::gg_hand_text;
using test::gg_hands;
using test::ShownBox;

namespace fs = std::filesystem;

// Upper bound in milliseconds on the wait for a window's background work; reaching it fails the
// test.
constexpr int LIMIT_MS = 20000;
// The number of hands seed() imports by default. It also appears as a literal 30 in the expected
// texts and log lines below, so the two must change together.
constexpr int SEEDED = 30;

// Runs the whole start-up in the test's own process. A test usually prepares the profile with
// seed(), sql() or set_state(), queues the answers to the message boxes it expects, calls start(),
// and then looks at the boxes, the log, the settings and the database. The database helpers open
// their own connection and close it before they return, so start() doesn't meet one left open by
// the test.
class StartupTest : public test::DataHomeTest {
 protected:
  void SetUp() override {
    // Must come first: the lines after it write below the temporary data home that the base class
    // sets up.
    DataHomeTest::SetUp();
    config::configure_logging();
    detail::forget_prompted_identity_candidates();
    asker = std::make_unique<kit::QueuedAsker>();
    // Counts reported failures instead of showing them. The callback holds `this`, so TearDown has
    // to remove it before the fixture goes away.
    config::set_crash_notifier([this] { ++crashes; });
    hh = home() / "hh";
    fs::create_directories(hh);
  }
  void TearDown() override {
    // The lock belongs to the process, not to a test, so a start() in this test would otherwise
    // leave it held for the next one.
    config::release_held_lock();
    config::set_crash_notifier(nullptr);
    // Together with the next check this makes the queue strict in both directions: a problem noted
    // by the asker fails the test, and so does a queued answer that no box used up.
    EXPECT_TRUE(asker->problems().isEmpty()) << asker->problems().join("; ").toStdString();
    EXPECT_EQ(asker->pending(), 0);
    asker.reset();
    detail::forget_prompted_identity_candidates();
    DataHomeTest::TearDown();
  }

  fs::path db_file() const { return config::fixed_profile_dir() / "qv_poker.db"; }
  // Every page in the main file and no journal beside it, as after the last connection closed.
  void whole_in_main_file() {
    {
      // The inner block closes this connection before the side files are deleted. Tests that
      // damage the main file need this: pages still waiting in the write-ahead log could otherwise
      // be read in place of the damaged ones.
      database::Connection conn(db_file().string());
      conn.exec_script("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    for (const char* side : {"-wal", "-shm"}) fs::remove(db_file().string() + side);
  }

  // A profile that ran before: hero, currency, folders, the version seen, and `hands` demo
  // hands with all their rows.
  void seed(int hands = SEEDED) {
    // A stored hero is what lets the rebuilds run at start-up; the test without one clears it
    // again.
    config::set_hero_name(std::string(core::parsers::DEMO_HERO));
    config::set_currency_symbol("£");
    config::set_hand_history_dirs({hh.string()});
    // With the running version already recorded, the what's-new dialog stays away and doesn't show
    // up in dialogs_run.
    config::set_last_seen_version(std::string(config::APP_VERSION));
    database::PokerDatabase db(db_file().string());
    database::ImportOptions options;
    // One iteration keeps the import quick; these tests don't look at the EV figures.
    options.ev_iterations = 1;
    options.hero = std::string(core::parsers::DEMO_HERO);
    database::import_hands_with_outcome(db, core::parsers::generate_demo_hands(hands), options);
    db.close();
  }
  // What the script leaves in the file, triggers included, is still in force when start() opens
  // the database.
  void sql(const std::string& script) {
    database::PokerDatabase db(db_file().string());
    db.conn.exec_script(script);
    db.close();
  }
  void set_state(const std::string& key, const std::string& value) {
    database::PokerDatabase db(db_file().string());
    db.set_derived_state(key, value);
    // Committed before the close, so that the next connection sees the value.
    db.conn.commit();
    db.close();
  }
  // The table name is joined into the SQL text, as a table can't be a bound parameter; callers
  // pass literals.
  long long count(const std::string& table) {
    database::PokerDatabase db(db_file().string());
    auto st = db.conn.prepare("SELECT COUNT(*) FROM " + table);
    st.step();
    const long long n = st.column_int64(0);
    db.close();
    return n;
  }
  std::string nodes_status() {
    database::PokerDatabase db(db_file().string());
    const std::string status = db.decision_nodes_status();
    db.close();
    return status;
  }
  // Tells whether the file's fingerprint is stored. Start-up skips files it has already imported,
  // so a failed import must leave this false.
  bool recorded(const fs::path& file) {
    database::PokerDatabase db(db_file().string());
    const bool known = db.get_file_fingerprints().contains(file.string());
    db.close();
    return known;
  }

  // Runs the start-up up to its event loop, which only lets the window's first loads end and
  // closes it.
  int start() {
    // Cleared at each run, so a second start() in one test answers for its own window. The asker,
    // the log and the recorded boxes keep adding up over the runs.
    shown = false;
    if (new_process) config::release_held_lock();  // as a new process would find it
    StartupHooks hooks;
    hooks.asker = asker.get();
    // Lets a test cross the limit with 30 hands by lowering the limit instead of seeding a huge
    // database.
    hooks.auto_nodes_rebuild_max_hands = max_hands;
    // Stands in for running a dialog modally: it notes the class name without its namespaces and
    // returns the result code at once. A test's on_dialog may fill the dialog in first; with none
    // set, the dialog counts as rejected.
    hooks.run_dialog = [this](QDialog& dialog) {
      dialogs_run << QString::fromLatin1(dialog.metaObject()->className()).section("::", -1);
      return on_dialog ? on_dialog(dialog) : int(QDialog::Rejected);
    };
    // The values are copied here, while the window is sure to exist, so that tests can check them
    // after run_startup has returned.
    hooks.on_window_shown = [this](AppWindow& window) {
      shown = true;
      header = WindowTestAccess::of(window).header_hands_lbl->text();
      window_icon = !window.windowIcon().isNull();
    };
    // The background work has to end before the window closes. The 7 is the loop's own status: a
    // test that gets it from start() knows the loop was reached, as a second instance ends with 0
    // and a database that can't be used with 1.
    hooks.run_event_loop = [](AppWindow& window) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return !kit::has_running_async_work(&window); }, LIMIT_MS));
      window.close();
      return 7;
    };
    return run_startup(hooks);
  }

  // A log that doesn't exist yet reads as empty text, so searches in it simply find nothing.
  std::string log_text() const {
    const fs::path log = data() / "qv_poker.log";
    return fs::exists(log) ? quillrake::test::read_file(log) : std::string();
  }
  // The log covers the whole test, so a line written by an earlier start() also counts.
  bool logged(const std::string& line) const { return log_text().find(line) != std::string::npos; }
  // The titles run in the order asked, over all starts of the test so far.
  QStringList titles() const {
    QStringList out;
    for (const kit::Asked& a : asker->asked()) out << a.title();
    return out;
  }

  // The one progress box shown with `text`, which must look like every start-up box: no cancel
  // button, window-modal, no parent window.
  ShownBox box_saying_exactly(const QString& text) const {
    std::vector<ShownBox> found;
    for (const ShownBox& box : boxes.shown)
      if (box.text == text) found.push_back(box);
    // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros can't be used in a function
    // that returns a value. The early return below then keeps found[0] from being read when there
    // is no box.
    EXPECT_EQ(found.size(), 1u) << text.toStdString();
    if (found.empty()) return {};
    EXPECT_TRUE(found[0].window_modal);
    EXPECT_FALSE(found[0].cancel_button);
    EXPECT_EQ(found[0].parent, nullptr);
    return found[0];
  }

  // Filters the application's events for the life of the fixture. Its list isn't cleared between
  // starts, so a box with the same text in two starts would fail box_saying_exactly.
  BoxRecorder boxes;
  std::unique_ptr<kit::QueuedAsker> asker;
  // Returns the dialog's result code, QDialog::Accepted or QDialog::Rejected.
  std::function<int(QDialog&)> on_dialog;
  QStringList dialogs_run;
  long long max_hands = AUTO_NODES_REBUILD_MAX_HANDS;
  // False keeps a lock the test took itself, so that start() runs into it.
  bool new_process = true;
  int crashes = 0;
  bool shown = false;
  bool window_icon = false;  // nothing in these tests gives the application an icon
  QString header;
  // The hand history folder of a seeded profile. It starts empty, so start-up finds new hands
  // there if the test writes some.
  fs::path hh;
};

TEST_F(StartupTest, ASecondInstanceSaysSoAndOpensNoDatabase) {
  ASSERT_NE(config::acquire_single_instance_lock(), nullptr);  // the first instance
  // Without this, start() would release the lock just taken and would run as the first instance.
  new_process = false;
  asker->queue(kit::Answer::press(QStringLiteral("OK")));
  EXPECT_EQ(start(), 0);
  ASSERT_EQ(asker->asked().size(), 1u);
  EXPECT_EQ(asker->asked()[0].title(), QStringLiteral("Quillrake"));
  EXPECT_EQ(asker->asked()[0].message.text, QStringLiteral("Quillrake is already running."));
  EXPECT_FALSE(fs::exists(db_file()));
  EXPECT_FALSE(shown);
}

TEST_F(StartupTest, ALeanRestoreRebuildsEveryStatsRowBeforeTheScan) {
  seed();
  // Leaves the hands but none of their stats rows, and marks the decision nodes as stale as well.
  // The one stats rebuild must mend both, which is why the node status is expected to be complete
  // afterwards.
  sql("DELETE FROM hand_player_stats; UPDATE derived_state SET value = '2' WHERE key = "
      "'decision_nodes_version';");
  EXPECT_EQ(start(), 7);
  EXPECT_TRUE(asker->asked().empty());  // whatever the node status, no question
  EXPECT_GT(count("hand_player_stats"), 0);
  EXPECT_EQ(nodes_status(), "complete");
  const std::string log = log_text();
  // The log grows in the order things happen, so the smaller offset belongs to the earlier step.
  // Both offsets are checked against npos before they are compared.
  const size_t rebuild = log.find("Restored hands have no stats yet -- rebuilding for 30 hands");
  const size_t scan = log.find("Checking hand history files...");
  ASSERT_NE(rebuild, std::string::npos);
  ASSERT_NE(scan, std::string::npos);
  EXPECT_LT(rebuild, scan);
  EXPECT_TRUE(logged("Rebuilt stats after restore in "));
  EXPECT_TRUE(shown);
  const ShownBox box = box_saying_exactly(QStringLiteral(
      "Rebuilding your stats from 30 restored hands (one time only — about 15 minutes for 800,000 "
      "hands)..."));
  EXPECT_EQ(box.title, QStringLiteral("Quillrake — Restoring"));
  EXPECT_EQ(box.maximum, SEEDED);
}

// One state of the profile and what the node check makes of it. `answer` and `why` belong
// together: both are filled when a box is expected and both are empty when none is. `rebuilds`
// decides the log line, the progress box and the final node status at once.
struct NodeCase {
  const char* name;
  long long max_hands;         // the seeded database holds SEEDED hands
  const char* stored_version;  // "" for none stored
  bool interrupted;
  const char* prompted_before;  // "" for unset
  const char* answer;           // what the box gets; "" when no box is expected
  const char* why;              // how the box begins
  bool rebuilds;
  const char* prompted_after;
};

void PrintTo(const NodeCase& c, std::ostream* os) { *os << c.name; }

class NodeCheck : public StartupTest, public ::testing::WithParamInterface<NodeCase> {};

// Puts the seeded profile into the state of the case, starts once, and then checks the question,
// the rebuild and the version remembered as asked about. The state must be written after seed(),
// whose import stores rows of its own.
TEST_P(NodeCheck, RebuildsAsksOrLeavesAlone) {
  const NodeCase& c = GetParam();
  seed();
  if (*c.stored_version) {
    set_state("decision_nodes_version", c.stored_version);
  } else {
    // Deleting the row makes sure no version is stored, whatever the import in seed() left there.
    sql("DELETE FROM derived_state WHERE key = 'decision_nodes_version';");
  }
  if (c.interrupted) set_state("stats_rebuild_in_progress", "1");
  if (*c.prompted_before) config::set_nodes_rebuild_prompted(std::string(c.prompted_before));
  max_hands = c.max_hands;
  if (*c.answer) asker->queue(kit::Answer::press(QString::fromUtf8(c.answer)));
  start();
  // An ASSERT, since the block below reads the first box and needs it to be there.
  ASSERT_EQ(static_cast<int>(asker->asked().size()), *c.answer ? 1 : 0);
  if (*c.answer) {
    const kit::Asked& box = asker->asked()[0];
    EXPECT_EQ(box.title(), QStringLiteral("Analyse your hands"));
    EXPECT_EQ(box.button_labels(),
              (QStringList{QStringLiteral("Analyse now"), QStringLiteral("Later")}));
    EXPECT_TRUE(box.message.text.startsWith(QString::fromUtf8(c.why)))
        << box.message.text.toStdString();
    EXPECT_TRUE(box.message.text.contains(QStringLiteral(
        "\n\nRe-analysing your 30 hands takes about 1 minutes, once. Until then, Leaks and Focus "
        "won't show findings, rather than judge only part of your history.\n\nYou can also do "
        "this later from Tools → Rebuild Stats Database.")));
  }
  // Compared with the flag instead of just expected, so a rebuild that should not have run fails
  // the case as well.
  EXPECT_EQ(logged("Rebuilt decision nodes in "), c.rebuilds);
  EXPECT_EQ(boxes.saying(QStringLiteral("Analysing")).size(), c.rebuilds ? 1u : 0u);
  if (c.rebuilds) {
    const ShownBox box = box_saying_exactly(
        QStringLiteral("Analysing your 30 hands decision by decision (one time only)..."));
    EXPECT_EQ(box.title, QStringLiteral("Quillrake"));
    EXPECT_EQ(box.maximum, SEEDED);
  }
  EXPECT_EQ(nodes_status() == "complete", c.rebuilds);
  // A rebuild done without a question leaves this unset; both "Later" and "Analyse now" store the
  // current version, 3.
  EXPECT_EQ(config::get_nodes_rebuild_prompted().value_or(""), c.prompted_after);
  EXPECT_TRUE(shown);
}

// Openings of the question, one for each reason to ask: an older version is stored, the
// in-progress flag was left set, or no version is stored at all.
constexpr const char* STALE = "Quillrake's hand analysis has improved since your hands were last";
constexpr const char* INTERRUPTED = "A previous stats rebuild was interrupted.";
constexpr const char* NEVER = "This version finds leaks by analysing every decision you've made";

// The limit itself is still inside: 30 hands against 30 rebuild silently, and 30 against 29 ask.
// An earlier answer silences the question if it was given for version 3, but not if it was for
// version 2, and it doesn't count after an interrupted rebuild, even with version 3 stored.
INSTANTIATE_TEST_SUITE_P(
    Cases, NodeCheck,
    ::testing::Values(NodeCase{"at_the_limit_rebuilds_without_asking", SEEDED, "2", false, "", "",
                               "", true, ""},
                      NodeCase{"one_more_asks_and_later_leaves_them", SEEDED - 1, "2", false, "",
                               "Later", STALE, false, "3"},
                      NodeCase{"asked_for_this_version_stays_silent", SEEDED - 1, "2", false, "3",
                               "", "", false, "3"},
                      NodeCase{"asked_for_an_older_version_asks_again", SEEDED - 1, "2", false, "2",
                               "Analyse now", STALE, true, "3"},
                      NodeCase{"an_interrupted_rebuild_asks_whatever_was_asked", SEEDED - 1, "3",
                               true, "3", "Later", INTERRUPTED, false, "3"},
                      NodeCase{"never_analysed_nodes", SEEDED - 1, "", false, "", "Analyse now",
                               NEVER, true, "3"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(StartupTest, LaterIsNotAskedAgainButAnInterruptedRebuildAsksAtEveryStart) {
  seed();
  set_state("decision_nodes_version", "2");
  max_hands = SEEDED - 1;
  // One answer for two starts: the second start must not ask, which the single title below
  // confirms.
  asker->queue(kit::Answer::press(QStringLiteral("Later")));
  start();
  start();
  EXPECT_EQ(titles(), QStringList{QStringLiteral("Analyse your hands")});

  // The version already asked about stays stored; the flag alone brings the question back.
  set_state("stats_rebuild_in_progress", "1");
  asker->queue(kit::Answer::close());  // closing the box is not "Analyse now"
  asker->queue(kit::Answer::press(QStringLiteral("Later")));
  start();
  start();
  // One question from the first two starts and one from each of the last two make three.
  EXPECT_EQ(asker->asked().size(), 3u);
  EXPECT_EQ(nodes_status(), "missing");
}

TEST_F(StartupTest, WithoutAStoredHeroBothRebuildsWaitForALaterStart) {
  seed();
  // The hands stay in the database, but with no hero there is nobody to compute stats for.
  config::set_hero_name(std::nullopt);
  sql("DELETE FROM hand_player_stats;");
  max_hands = 1;                                           // would ask, if anything were asked
  asker->queue(kit::Answer::press(QStringLiteral("OK")));  // the first run's "No hands found yet"
  start();
  EXPECT_EQ(titles(), QStringList{QStringLiteral("No hands found yet")});
  EXPECT_EQ(count("hand_player_stats"), 0);
  // Nothing was asked, so nothing may be remembered as asked; otherwise a later start would keep
  // quiet about the nodes.
  EXPECT_FALSE(config::get_nodes_rebuild_prompted().has_value());
  EXPECT_TRUE(logged("No hero name is stored yet; the stats rebuild waits for the next start"));

  // The next start knows the hero (the first run stored one) and rebuilds.
  start();
  // The stats rows were deleted, so this start takes the path of a restored profile, which
  // rebuilds without a question even though the limit is still 1.
  EXPECT_GT(count("hand_player_stats"), 0);
}

TEST_F(StartupTest, AFirstRunWithoutHandsKeepsTheWizardsFoldersAndStoresHero) {
  const fs::path found = home() / "found_by_the_wizard";
  fs::create_directories(found);
  on_dialog = [&](QDialog& dialog) {
    // Adds a folder to the list as if the wizard had found it. The dialog is then cancelled, and
    // the folder must be stored all the same.
    if (auto* wizard = qobject_cast<dialogs::HandHistoryDirsDialog*>(&dialog)) {
      EXPECT_TRUE(wizard->first_run());
      wizard->list()->addItem(QString::fromStdString(found.string()));
    }
    return int(QDialog::Rejected);  // cancelled
  };
  asker->queue(kit::Answer::press(QStringLiteral("OK")));
  EXPECT_EQ(start(), 7);
  EXPECT_EQ(config::get_hand_history_dirs(), (config::StringList{found.string()}));
  ASSERT_EQ(asker->asked().size(), 1u);
  EXPECT_EQ(asker->asked()[0].title(), QStringLiteral("No hands found yet"));
  EXPECT_EQ(asker->asked()[0].button_labels(),
            (QStringList{QStringLiteral("Manage Folders..."), QStringLiteral("OK")}));
  // With no hands to detect a player from, the name falls back to "Hero" and the currency to "$".
  // Storing them is what lets the rebuilds run at the next start.
  EXPECT_EQ(config::get_hero_name(), "Hero");
  EXPECT_EQ(config::get_currency_symbol(), "$");
  EXPECT_TRUE(logged("Detected hero: Hero, currency: $"));
  // The first run's onboarding; a first launch records the version without what's new.
  EXPECT_EQ(dialogs_run, (QStringList{QStringLiteral("HandHistoryDirsDialog"),
                                      QStringLiteral("GettingStartedDialog")}));
  EXPECT_EQ(config::get_last_seen_version(), std::string(config::APP_VERSION));
  EXPECT_EQ(header, QStringLiteral("Hero: Hero  |  0 hands loaded"));

  // The next start is not a first run.
  dialogs_run.clear();
  start();
  EXPECT_TRUE(dialogs_run.isEmpty());
  // The count covers both starts, so it staying at 1 means the second asked nothing.
  EXPECT_EQ(asker->asked().size(), 1u);
}

TEST_F(StartupTest, ALiveUsagePingAsksOncePerProfileAndClosingCountsAsNo) {
  seed();
  dialogs::UsagePingSite site;
  site.live = true;
  site.url = "https://localhost:9/ping";  // nothing listens: the ping fails quietly
  site.hosts = {"localhost"};
  // The override outlasts a single start(), and TearDown doesn't undo it; the call with nullopt
  // further down does.
  dialogs::set_usage_ping_site_for_testing(site);
  // Accepting this dialog means yes to the ping; other dialogs are turned away.
  on_dialog = [](QDialog& dialog) {
    return qobject_cast<dialogs::UsagePingPromptDialog*>(&dialog) ? int(QDialog::Accepted)
                                                                  : int(QDialog::Rejected);
  };
  EXPECT_EQ(start(), 7);
  EXPECT_EQ(dialogs_run, QStringList{QStringLiteral("UsagePingPromptDialog")});
  EXPECT_TRUE(config::get_usage_ping_enabled());
  EXPECT_TRUE(config::get_usage_ping_asked());
  // The time is stored for a ping that got through, and this one had no listener.
  EXPECT_FALSE(config::get_usage_ping_last_sent_at().has_value());

  dialogs_run.clear();
  start();
  EXPECT_TRUE(dialogs_run.isEmpty());  // asked once per profile
  EXPECT_TRUE(config::get_usage_ping_enabled());

  // Brings the question back while the ping is still enabled from the first answer, so the check
  // below shows that closing the box turns it off.
  config::set_usage_ping_asked(false);
  on_dialog = {};  // closed without an answer
  start();
  EXPECT_EQ(dialogs_run, QStringList{QStringLiteral("UsagePingPromptDialog")});
  EXPECT_FALSE(config::get_usage_ping_enabled());
  EXPECT_TRUE(config::get_usage_ping_asked());
  dialogs::set_usage_ping_site_for_testing(std::nullopt);

  // This build has no ping: nothing is asked, whatever the settings hold.
  config::set_usage_ping_asked(false);
  // The list is emptied so that the check sees this start alone.
  dialogs_run.clear();
  start();
  EXPECT_TRUE(dialogs_run.isEmpty());
  EXPECT_FALSE(config::get_usage_ping_asked());
}

TEST_F(StartupTest, ManageFoldersAfterNoHandsSavesTheFoldersForTheNextStart) {
  config::set_hand_history_dirs({hh.string()});
  const fs::path other = home() / "other";
  fs::create_directories(other);
  // Two hands that a scan of this folder would import, so the count of 0 at the end proves that
  // the folder was stored but not read.
  append_hands(other / "a.txt", gg_hands(1000, 2, {"Me", "aa11"}));
  on_dialog = [&](QDialog& dialog) {
    if (auto* folders = qobject_cast<dialogs::HandHistoryDirsDialog*>(&dialog)) {
      EXPECT_FALSE(folders->first_run());
      EXPECT_EQ(folders->selected_dirs(), QStringList{QString::fromStdString(hh.string())});
      folders->list()->addItem(QString::fromStdString(other.string()));
      return int(QDialog::Accepted);
    }
    return int(QDialog::Rejected);
  };
  // The answers are used in order: the first goes to the "No hands found yet" box, the second to
  // the note that the folders were saved.
  asker->queue(kit::Answer::press(QStringLiteral("Manage Folders...")));
  asker->queue(kit::Answer::press(QStringLiteral("OK")));
  start();
  EXPECT_EQ(titles(),
            (QStringList{QStringLiteral("No hands found yet"), QStringLiteral("Quillrake")}));
  EXPECT_EQ(asker->asked()[1].message.text,
            QStringLiteral("Saved. Quillrake will scan these folders the next time it starts."));
  EXPECT_EQ(config::get_hand_history_dirs(), (config::StringList{hh.string(), other.string()}));
  EXPECT_EQ(count("hands"), 0);  // not scanned again in this run
}

TEST_F(StartupTest, AFirstRunWithHandsConfirmsTheDetectedHeroAndImports) {
  config::set_hand_history_dirs({hh.string()});
  const fs::path good = hh / "good.txt";
  append_hands(good, gg_hands(1000, 2, {"Me", "aa11"}));
  // Two hands of one file fail: one file.
  std::string broken = gg_hand_text({"77", {"Me", "aa11"}, false, 0});
  // Hour 25 can't be parsed, while the rest of the hand stays well formed. If the helper's text
  // lost its "20:00:00", find would give npos and replace would throw, so the test can't pass with
  // an unbroken hand.
  broken.replace(broken.find("20:00:00"), 8, "25:00:00");
  std::string broken_too = gg_hand_text({"78", {"Me", "aa11"}, false, 0});
  broken_too.replace(broken_too.find("20:00:00"), 8, "26:00:00");
  // The temporary stream closes at the end of the statement, so the file is complete before
  // start() reads it.
  std::ofstream(hh / "bad.txt") << broken << "\n\n" << broken_too;
  on_dialog = [&](QDialog& dialog) {
    if (auto* setup = qobject_cast<dialogs::HeroSetupDialog*>(&dialog)) {
      EXPECT_EQ(setup->selected_hero(), QStringLiteral("Me"));
      EXPECT_EQ(setup->selected_currency(), QStringLiteral("$"));
    }
    return int(QDialog::Rejected);  // closed: the detected values stand
  };
  asker->queue(kit::Answer::press(QStringLiteral("OK")));
  start();
  ASSERT_EQ(asker->asked().size(), 1u);
  EXPECT_EQ(asker->asked()[0].title(), QStringLiteral("Couldn't read some hand-history files"));
  // The message counts files and the log line below counts errors, so the two broken hands show up
  // as 1 file here and as 2 errors there. The hand quoted is the first to fail, 77.
  EXPECT_EQ(asker->asked()[0].message.text,
            QString::fromStdString(
                "Quillrake found 1 file(s) in your folder(s) but couldn't read it — this usually "
                "means the file format isn't fully supported yet. It did successfully import 2 "
                "hand(s) from your other files.\n\nFirst error:\n" +
                (hh / "bad.txt").string() +
                "#RC77\ninvalid date or time: '2024/03/15 25:00:00'\n\nReporting this would help "
                "get it fixed."));
  EXPECT_TRUE(dialogs_run.contains(QStringLiteral("HeroSetupDialog")));
  EXPECT_EQ(config::get_hero_name(), "Me");
  EXPECT_EQ(config::get_currency_symbol(), "$");
  EXPECT_EQ(count("hands"), 2);
  // The file that was read in full has its fingerprint stored, so a later start can skip it.
  EXPECT_TRUE(recorded(good));
  EXPECT_TRUE(
      logged("Parsed 2 new/changed file(s), skipped 0 already-imported file(s) — 2 new "
             "hand(s) found (2 errors)"));
  EXPECT_TRUE(logged("Building stats database (2 new hands)..."));
  EXPECT_TRUE(logged("Database ready in "));
  EXPECT_EQ(header, QStringLiteral("Hero: Me  |  2 hands loaded"));
  EXPECT_TRUE(window_icon);  // the chip icon of the resource folder
  const ShownBox box = box_saying_exactly(QStringLiteral(
      "Building stats database — 2 new hand(s) (one-time per batch; instant next launch)..."));
  EXPECT_EQ(box.title, QStringLiteral("Quillrake — Setting up"));
  // The bar counts hands, not files: one good file with two hands gives 2.
  EXPECT_EQ(box.maximum, 2);
}

TEST_F(StartupTest, AFailingImportIsReportedRecordsNothingAndTheWindowOpens) {
  seed();
  const fs::path file = hh / "a.txt";
  append_hands(file, gg_hands(1000, 2, {"DemoHero", "aa11"}));
  // The trigger stays in the database file and makes the start-up's inserts into hands fail, as a
  // full disk would. It is created after seed(), whose own inserts have to succeed.
  sql("CREATE TRIGGER no_room BEFORE INSERT ON hands BEGIN SELECT RAISE(ABORT, 'disk full'); "
      "END;");
  EXPECT_EQ(start(), 7);
  EXPECT_EQ(crashes, 1);
  EXPECT_TRUE(shown);
  // With no fingerprint stored, the file still counts as new, so its hands aren't lost to later
  // starts.
  EXPECT_FALSE(recorded(file));
  EXPECT_EQ(count("hands"), SEEDED);
  EXPECT_TRUE(logged("Unhandled exception"));
}

TEST_F(StartupTest, AFailingRebuildIsReportedAndTheWindowOpens) {
  seed();
  // The rows are deleted to make a rebuild necessary, and the trigger then makes that rebuild
  // fail.
  sql("DELETE FROM hand_player_stats; CREATE TRIGGER no_room BEFORE INSERT ON hand_player_stats "
      "BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
  EXPECT_EQ(start(), 7);
  EXPECT_EQ(crashes, 1);
  EXPECT_TRUE(shown);
}

TEST_F(StartupTest, ADatabaseThatCannotBeOpenedEndsTheStartWithStatusOne) {
  // SQLite can't open a folder as a database. Unlike a damaged file, this goes through the crash
  // notifier and gets no box of its own.
  fs::create_directories(db_file());  // a folder where the file should be
  EXPECT_EQ(start(), 1);
  EXPECT_EQ(crashes, 1);
  EXPECT_FALSE(shown);
}

// A damaged profile database is named, with the way back through a backup, and left byte for
// byte as it was: no window opens on it and nothing writes to it.
struct DamageCase {
  std::string name;
  // Edits the bytes of the database file in place and may shorten them.
  std::function<void(std::string& bytes)> damage;
};
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class DamagedDatabase : public StartupTest, public ::testing::WithParamInterface<DamageCase> {
 protected:
  // The seeded file with the case's damage; returns its bytes.
  std::string damage_file() {
    // The order matters: the profile is written, its pages are gathered in the main file, and then
    // the bytes are read, so the damage falls on a file that is complete by itself.
    seed();
    whole_in_main_file();
    std::string bytes = quillrake::test::read_file(db_file());
    GetParam().damage(bytes);
    // Binary mode keeps the bytes unconverted, and truncation drops the old tail, without which
    // the shortened cases would not be short.
    std::ofstream(db_file(), std::ios::binary | std::ios::trunc) << bytes;
    return bytes;
  }
};

// Compares the file with the bytes that damage_file() wrote, so even a harmless write during the
// check, such as a journal folded in, would fail the test.
TEST_P(DamagedDatabase, IsNamedAndLeftUntouched) {
  const std::string bytes = damage_file();
  asker->queue(kit::Answer::press(QStringLiteral("Quit")));
  EXPECT_EQ(start(), 1);
  EXPECT_FALSE(shown);
  EXPECT_EQ(crashes, 0);  // not the box of an unexpected problem
  ASSERT_EQ(asker->asked().size(), 1u);
  const kit::Asked& box = asker->asked()[0];
  EXPECT_EQ(box.title(), QStringLiteral("Quillrake — Damaged Database"));
  EXPECT_EQ(box.message.icon, kit::BoxIcon::critical);
  EXPECT_EQ(box.button_labels(),
            (QStringList{QStringLiteral("Restore from Backup..."), QStringLiteral("Quit")}));
  const QString text = box.message.text;
  // The expected text stops at the opening bracket because the detail inside it depends on the
  // kind of damage.
  EXPECT_TRUE(text.startsWith(
      QStringLiteral("Quillrake can't open your hand database because the file is damaged:\n") +
      QString::fromStdString(db_file().string()) + QStringLiteral("\n\n(")))
      << text.toStdString();
  EXPECT_TRUE(
      text.contains(QStringLiteral("Quillrake has left the file as it is. You can restore "
                                   "your hands and settings from a backup file")))
      << text.toStdString();
  EXPECT_EQ(quillrake::test::read_file(db_file()), bytes);
  EXPECT_FALSE(fs::exists(fs::path(db_file().string() + "-wal")));
  EXPECT_TRUE(
      logged("The profile database is damaged and was left as it is: " + db_file().string()));
}

// The cases differ in where the damage shows: a file shorter than it should be, pages spoiled
// behind an intact beginning, and a lost signature in the first 16 bytes, by which SQLite knows
// its files.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedDatabase,
    ::testing::Values(DamageCase{"cut_1000_bytes_short",
                                 [](std::string& b) { b.resize(b.size() - 1000); }},
                      DamageCase{"cut_to_a_tenth", [](std::string& b) { b.resize(b.size() / 10); }},
                      DamageCase{"pages_overwritten",
                                 [](std::string& b) {
                                   // Covers bytes 12288 to 32767, or up to the end of a smaller
                                   // file. The beginning, with SQLite's header, stays intact, so
                                   // the damage shows when pages are read. The values are the low
                                   // byte of i * 31: 0 at 12288, then 31, 62 and so on.
                                   for (size_t i = 4096 * 3; i < 4096 * 8 && i < b.size(); ++i)
                                     b[i] = static_cast<char>(i * 31);
                                 }},
                      DamageCase{"header_overwritten",
                                 [](std::string& b) { b.replace(0, 16, "Not a database!!"); }}),
    [](const auto& p) { return p.param.name; });

// Every page is checked unless the file is as the last clean close left it; a file changed
// since (damaged, here) has them checked again.
TEST_F(StartupTest, PagesAreCheckedAfterAnythingButTheProgramsOwnCleanClose) {
  seed();
  const std::string checked = "Checked every page of the profile database in ";
  // Reads the log again at each call and counts the line over the starts so far, so the numbers
  // expected below are running totals.
  const auto checks = [&] {
    const std::string log = log_text();
    size_t n = 0;
    for (size_t at = log.find(checked); at != std::string::npos; at = log.find(checked, at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(start(), 7);
  EXPECT_EQ(checks(), 1u);
  // The mark of a clean close. The next start finds the file unchanged since then and skips the
  // check, so the total stays at 1.
  EXPECT_TRUE(fs::exists(db_file().string() + ".closed"));
  EXPECT_EQ(start(), 7);
  EXPECT_EQ(checks(), 1u);

  whole_in_main_file();
  std::string bytes = quillrake::test::read_file(db_file());
  // The same range as in the damage cases, which the seeded file has to be long enough to hold.
  // Writing it back leaves a file that no longer fits the mark.
  for (size_t i = 4096 * 3; i < 4096 * 8; ++i) bytes[i] = static_cast<char>(i * 31);
  std::ofstream(db_file(), std::ios::binary | std::ios::trunc) << bytes;
  asker->queue(kit::Answer::press(QStringLiteral("Quit")));
  EXPECT_EQ(start(), 1);
  EXPECT_EQ(checks(), 2u);
  EXPECT_EQ(titles(), QStringList{QStringLiteral("Quillrake — Damaged Database")});
}

TEST_F(StartupTest, ADamagedDatabaseCanBeReplacedFromABackupRightThere) {
  seed();
  const fs::path zip = home() / "saved.zip";
  // Taken while the database is still whole; the damage comes afterwards, so the backup holds the
  // 30 hands.
  database::create_lean_backup(db_file(), db_file().parent_path(), zip);
  whole_in_main_file();
  std::string bytes = quillrake::test::read_file(db_file());
  bytes.resize(bytes.size() - 1000);
  std::ofstream(db_file(), std::ios::binary | std::ios::trunc) << bytes;

  int restarts = 0;
  // Takes the place of a real restart and counts it. The hook refers to a local variable, so it is
  // cleared before the test ends.
  dialogs::set_restart_hook([&](const QString&, const QStringList&) { ++restarts; });
  // Two answers for one path: the button in the damage box, then the file picked as the backup.
  asker->queue(kit::Answer::press(QStringLiteral("Restore from Backup...")));
  asker->queue(kit::Answer::choose(QString::fromStdString(zip.string())));
  // The status is 1 even though the restore worked: this run ends without a window and leaves the
  // restored database to the restarted program.
  EXPECT_EQ(start(), 1);
  dialogs::set_restart_hook({});
  EXPECT_EQ(restarts, 1);
  EXPECT_FALSE(shown);
  // The damaged file isn't thrown away; it is kept under .bak with its bytes unchanged.
  EXPECT_EQ(quillrake::test::read_file(fs::path(db_file().string() + ".bak")), bytes);
  EXPECT_EQ(count("hands"), SEEDED);
}

TEST_F(StartupTest, AnUpgradeShowsTheRunningVersionsNotesOnceAndRecordsTheVersion) {
  seed();
  config::set_last_seen_version(std::string("0.9.0"));
  const std::optional<std::string> notes =
      dialogs::get_changelog_entry(std::string(config::APP_VERSION));
  // Checked before `notes` is read through below, and a section without text would leave nothing
  // to look for.
  ASSERT_TRUE(notes && !notes->empty());  // CHANGELOG.md has a section for the running version
  QString notes_shown;
  on_dialog = [&](QDialog& dialog) {
    if (auto* whats_new = qobject_cast<dialogs::WhatsNewDialog*>(&dialog)) {
      // The text is copied out here, as the dialog may not outlive start().
      notes_shown = whats_new->browser()->document()->toMarkdown();
    }
    return int(QDialog::Accepted);
  };
  start();
  EXPECT_EQ(dialogs_run, QStringList{QStringLiteral("WhatsNewDialog")});
  // Without a line break find gives npos, and substr then takes the whole entry.
  const std::string first_line = notes->substr(0, notes->find('\n'));
  // The notes have been through the browser's document and back to Markdown, so heading marks may
  // differ; they are removed and the words alone compared.
  EXPECT_TRUE(notes_shown.contains(QString::fromStdString(first_line).remove('#').trimmed()))
      << notes_shown.toStdString();
  EXPECT_EQ(config::get_last_seen_version(), std::string(config::APP_VERSION));

  dialogs_run.clear();
  start();
  // The first start recorded the running version, so the second has no upgrade to announce.
  EXPECT_TRUE(dialogs_run.isEmpty());
}

}  // namespace
}  // namespace quillrake::ui::app
