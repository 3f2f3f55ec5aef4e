// The folder watcher and the background importer on their own, with fake steps and a fake
// file-watching backend where the real one cannot show the fault.
#include <gtest/gtest.h>
#include <utime.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "config/data_home.h"
#include "config/logging.h"
#include "database/poker_database.h"
#include "fixed_clock.h"
#include "test_paths.h"
#include "ui/app/background_importer.h"
#include "ui/app/live_folder_watcher.h"
#include "ui/kit/gate.h"

namespace quillrake::ui::app {
namespace {

namespace fs = std::filesystem;
using test::Gate;

// Upper bound for each wait on the event loop. qWaitFor returns as soon as its condition holds, so
// the full 20 seconds are spent only when a test fails.
constexpr int LIMIT_MS = 20000;

// Appends, creating the file when missing, so a second call makes an existing file grow. The
// temporary stream closes at the end of the statement, which puts the text in the file before the
// function returns.
void touch(const fs::path& path, const std::string& text = "x") {
  std::ofstream(path, std::ios::app) << text;
}

// Sets a file's modification time to `seconds` since the epoch.
void set_mtime(const fs::path& path, double seconds) {
  // utime takes whole seconds, so a fraction is cut off. The assertion below leaves only this
  // helper, and the calling test runs on after a failure.
  utimbuf times{};
  times.actime = static_cast<time_t>(seconds);
  times.modtime = static_cast<time_t>(seconds);
  ASSERT_EQ(::utime(path.c_str(), &times), 0);
}

// Gives an empty string while no log file exists, so a search in it simply finds nothing.
std::string log_text(const fs::path& data) {
  const fs::path log = data / "qv_poker.log";
  return fs::exists(log) ? quillrake::test::read_file(log) : std::string();
}

// A backend that changes when the test says so and refuses the paths it is told to.
class FakeBackend : public WatchBackend {
 public:
  // Returns the refused paths, from which the watcher learns what it is not watching. Accepted
  // paths are appended in call order and without a duplicate check, so tests can compare both the
  // order and the number of adds.
  QStringList add_paths(const QStringList& paths) override {
    QStringList refused;
    for (const QString& p : paths) {
      if (refuse.contains(p)) {
        refused << p;
      } else {
        added << p;
      }
    }
    return refused;
  }
  // Records each path it is asked to remove, even one that was never added, so an empty `removed`
  // proves that no removal was requested.
  void remove_paths(const QStringList& paths) override {
    for (const QString& p : paths) added.removeAll(p);
    removed += paths;
  }
  void poke() { Q_EMIT path_changed(); }

  QStringList refuse;
  QStringList added;
  QStringList removed;
};

class WatcherTest : public test::DataHomeTest {
 protected:
  void SetUp() override {
    DataHomeTest::SetUp();
    config::configure_logging();
    root = home() / "hh";
    fs::create_directories(root);
  }
  QString text(const fs::path& p) const { return QString::fromStdString(p.string()); }

  // The fixed "now" of the tests that depend on file age. File times are set relative to it, and
  // the clock is moved to it before the watcher runs.
  static constexpr double NOW = 1'800'000'000.0;
  fs::path root;
};

TEST_F(WatcherTest, ABurstOfChangesIsReportedOnceAfterTheQuietTime) {
  auto* backend = new FakeBackend();
  constexpr int QUIET_MS = 300;
  LiveFolderWatcher watcher(nullptr, QUIET_MS, backend);
  QSignalSpy changed(&watcher, &LiveFolderWatcher::changed);
  QElapsedTimer clock;
  clock.start();
  qint64 last_poke = 0;
  int pokes = 0;
  // Ten changes, each well inside the quiet time of the one before.
  QTimer stimulus;
  stimulus.setInterval(30);
  // The pokes come at about 30, 60 ... 300 ms. A quiet time that restarts with each one reports
  // near 600 ms. One that ran from the first poke would report near 330 ms, only 30 ms after the
  // last, and fail the gap check below.
  QObject::connect(&stimulus, &QTimer::timeout, [&] {
    backend->poke();
    last_poke = clock.elapsed();
    if (++pokes == 10) stimulus.stop();
  });
  stimulus.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return changed.count() >= 1; }, LIMIT_MS));
  const qint64 reported = clock.elapsed();
  EXPECT_EQ(pokes, 10);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_GE(reported - last_poke, QUIET_MS);
  EXPECT_FALSE(watcher.change_pending());  // nothing else is on its way
}

TEST_F(WatcherTest, TheDefaultQuietTimeIsFourSeconds) {
  LiveFolderWatcher watcher;
  EXPECT_EQ(watcher.debounce_ms(), 4000);
  EXPECT_EQ(DEBOUNCE_MS, 4000);
}

TEST_F(WatcherTest, WatchesFoldersByPathThenRecentHandFilesNewestFirst) {
  fs::create_directories(root / "b" / "deep");
  fs::create_directories(root / "a");
  const fs::path older = root / "a" / "older.TXT";
  const fs::path newer = root / "b" / "deep" / "newer.xml";
  const fs::path stale = root / "stale.txt";
  const fs::path other = root / "notes.csv";
  // The four files cover the filter: an upper-case extension still counts, a nested .xml counts, a
  // .txt eight days old is too old, and a .csv is no hand file however recent.
  for (const auto& p : {older, newer, stale, other}) touch(p);
  set_mtime(older, NOW - 3600);
  set_mtime(newer, NOW - 60);
  set_mtime(stale, NOW - 8 * 86400.0);  // beyond the week
  set_mtime(other, NOW - 60);

  auto* backend = new FakeBackend();
  test::FixedClock clock("2000-01-01T00:00:00");
  clock.set_seconds(NOW);
  LiveFolderWatcher watcher(nullptr, DEBOUNCE_MS, backend);
  // The missing root is skipped and is not counted as unwatched: watches_everything() stays true
  // below.
  watcher.watch({(home() / "missing").string(), root.string()});
  // Folders come first, sorted by path, so that "b" is followed by "b/deep". Then come the files
  // by age: the one from 60 seconds ago before the one from an hour ago.
  const QStringList expected = {text(root),       text(root / "a"),
                                text(root / "b"), text(root / "b" / "deep"),
                                text(newer),      text(older)};
  EXPECT_EQ(watcher.watched_paths(), expected);
  EXPECT_EQ(backend->added, expected);
  EXPECT_TRUE(watcher.watches_everything());

  // Watching the same again touches no watch; no roots leave nothing watched.
  watcher.watch({root.string()});
  // The fake would list a path twice if it were added again, so an unchanged list shows that the
  // second call added nothing.
  EXPECT_EQ(backend->added, expected);
  EXPECT_TRUE(backend->removed.isEmpty());
  watcher.watch({});
  EXPECT_TRUE(backend->added.isEmpty());
  EXPECT_TRUE(watcher.watched_paths().isEmpty());
  EXPECT_EQ(backend->removed.size(), expected.size());
}

TEST_F(WatcherTest, TheFileCapKeepsTheNewestAndSaysNotEverythingIsWatched) {
  const int files = WATCH_FILE_CAP + 2;
  for (int i = 0; i < files; ++i) {
    const fs::path p = root / ("t" + std::to_string(i) + ".txt");
    touch(p);
    // With two files over the cap, t0 and t1 are the oldest and should be the ones dropped, while
    // t2 is the oldest one kept.
    set_mtime(p, NOW - 1000 + i);  // higher numbers are newer
  }
  auto* backend = new FakeBackend();
  test::FixedClock clock("2000-01-01T00:00:00");
  clock.set_seconds(NOW);
  LiveFolderWatcher watcher(nullptr, DEBOUNCE_MS, backend);
  watcher.watch({root.string()});
  // The one extra entry is the root folder, which does not count towards the file cap. It takes
  // index 0, so the newest file is at index 1.
  ASSERT_EQ(backend->added.size(), 1 + WATCH_FILE_CAP);
  EXPECT_EQ(backend->added[1], text(root / ("t" + std::to_string(files - 1) + ".txt")));
  EXPECT_FALSE(backend->added.contains(text(root / "t0.txt")));
  EXPECT_FALSE(backend->added.contains(text(root / "t1.txt")));
  EXPECT_TRUE(backend->added.contains(text(root / "t2.txt")));
  EXPECT_FALSE(watcher.watches_everything());
  // The message names the first path left out. Files are ranked newest first, so that is t1 and
  // not t0.
  EXPECT_NE(log_text(data()).find(
                "Live import can't watch 2 path(s) (first: " + (root / "t1.txt").string() + ")"),
            std::string::npos);

  // Below the cap again, everything is watched.
  fs::remove(root / "t0.txt");
  fs::remove(root / "t1.txt");
  watcher.watch({root.string()});
  EXPECT_TRUE(watcher.watches_everything());
}

TEST_F(WatcherTest, ARefusedWatchIsLoggedOnceAndSaysNotEverythingIsWatched) {
  fs::create_directories(root / "sub");
  touch(root / "a.txt");
  touch(root / "b.txt");
  set_mtime(root / "a.txt", NOW - 10);
  set_mtime(root / "b.txt", NOW - 20);
  auto* backend = new FakeBackend();
  // One folder and one file are refused, to show that both kinds land in the same count. Folders
  // are added before files, so the folder is the one named in the log.
  backend->refuse = {text(root / "sub"), text(root / "b.txt")};
  test::FixedClock clock("2000-01-01T00:00:00");
  clock.set_seconds(NOW);
  LiveFolderWatcher watcher(nullptr, DEBOUNCE_MS, backend);
  watcher.watch({root.string()});
  EXPECT_FALSE(watcher.watches_everything());
  EXPECT_EQ(backend->added, (QStringList{text(root), text(root / "a.txt")}));
  const std::string log = log_text(data());
  const std::string line =
      "Live import can't watch 2 path(s) (first: " + (root / "sub").string() + ")";
  ASSERT_NE(log.find(line), std::string::npos);
  // The second search starts one character past the first match, so it finds only a repeated line.
  EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos);  // one line per watch
}

TEST_F(WatcherTest, AChangeJustBeforeTheWatchIsAppliedAgainIsStillReported) {
  // The window applies the watch after every import; a hand written meanwhile must not be lost.
  const fs::path file = root / "session.txt";
  touch(file);
  LiveFolderWatcher watcher(nullptr, 50);
  QSignalSpy changed(&watcher, &LiveFolderWatcher::changed);
  watcher.watch({root.string()});
  // No event loop runs between this append and the next watch(), so the system's notice is still
  // unread. If that call dropped the watch and set it anew, the notice could be lost and the hand
  // left unimported until another change.
  touch(file, "a hand");
  watcher.watch({root.string()});  // before the event loop has read the change
  EXPECT_TRUE(QTest::qWaitFor([&] { return changed.count() == 1; }, LIMIT_MS));
}

TEST_F(WatcherTest, TheSystemWatcherReportsAnAppendAndANewFolder) {
  const fs::path file = root / "session.txt";
  touch(file);
  LiveFolderWatcher watcher(nullptr, 50);
  QSignalSpy changed(&watcher, &LiveFolderWatcher::changed);
  watcher.watch({root.string()});
  ASSERT_TRUE(watcher.watches_everything());
  touch(file, "more");
  // The first report must arrive before the folder is made. Otherwise both changes could fall into
  // one quiet time and be reported as a single change, and the count would never reach 2.
  ASSERT_TRUE(QTest::qWaitFor([&] { return changed.count() == 1; }, LIMIT_MS));
  fs::create_directories(root / "new_folder");
  EXPECT_TRUE(QTest::qWaitFor([&] { return changed.count() == 2; }, LIMIT_MS));
}

// --- the importer ---------------------------------------------------------------------------

models::Hand hand(const std::string& id) {
  models::Hand h;
  h.hand_id = id;
  return h;
}

// Fake steps that count their calls; a parse can be held at a gate.
struct Steps {
  // Atomic because these steps run in the background while the test reads the counts. `prepares`
  // can be a plain int, since that step runs on the UI thread, where the test reads it too.
  std::atomic<int> opens{0};
  std::atomic<int> parses{0};
  std::atomic<int> writes{0};
  int prepares = 0;
  std::shared_ptr<Gate> parse_gate;  // when set, the next parse waits for it
  // Guards parse_gate, which the test sets on its own thread and the parse step takes away on the
  // importer's.
  std::mutex gate_mutex;
  std::function<LiveScan()> scan = [] {
    LiveScan s;
    s.hands = {hand("h1"), hand("h2")};
    s.problems = {{"/x.txt", "bad"}};
    s.fingerprints = {{"/a.txt", 1.0, 10}};
    return s;
  };
  // The currency serves as a marker: hands leave the scan without "$", so finding it in
  // written_currencies shows that prepare ran before the write and on the same hands.
  std::function<void(std::vector<models::Hand>&)> prepare = [](std::vector<models::Hand>& hs) {
    for (auto& h : hs) h.currency = "$";
  };
  std::function<database::ImportOutcome(const std::vector<models::Hand>&)> write =
      [](const std::vector<models::Hand>& hs) {
        database::ImportOutcome out;
        out.inserted = static_cast<long long>(hs.size());
        out.cash_inserted = 1;
        return out;
      };
  // The currencies pile up over all imports of a test, while the fingerprints are replaced by
  // those of the latest write.
  std::vector<std::string> written_currencies;
  std::vector<core::parsers::FileFingerprint> written_fingerprints;
};

class ImporterTest : public test::DataHomeTest {
 protected:
  void SetUp() override {
    DataHomeTest::SetUp();
    config::configure_logging();
    db_file = (home() / "own.db").string();
    // The importer is given four steps: open the database, parse, prepare and write. Each wrapper
    // counts its call and then goes through `steps`, so a test can swap a function there after the
    // importer is built. The wrappers capture the fixture, which therefore has to outlive the
    // importer.
    importer = std::make_unique<BackgroundImporter>(
        [this] {
          ++steps.opens;
          return std::make_unique<database::PokerDatabase>(db_file);
        },
        [this](database::PokerDatabase&) {
          std::shared_ptr<Gate> gate;
          {
            std::lock_guard<std::mutex> hold(steps.gate_mutex);
            // Taking the gate out means it holds one parse only, and the next runs freely. The
            // lock ends with this block, before the wait, so hold_next_parse() is not blocked
            // while a parse is held.
            gate = std::exchange(steps.parse_gate, nullptr);
          }
          // Counted before the wait, so a test that sees the count rise knows the parse has begun
          // and is held at its gate.
          ++steps.parses;
          if (gate) gate->wait();
          return steps.scan();
        },
        [this](std::vector<models::Hand>& hs) {
          ++steps.prepares;
          steps.prepare(hs);
        },
        [this](database::PokerDatabase&, const std::vector<models::Hand>& hs,
               const std::vector<core::parsers::FileFingerprint>& fps) {
          ++steps.writes;
          for (const auto& h : hs) steps.written_currencies.push_back(h.currency);
          steps.written_fingerprints = fps;
          return steps.write(hs);
        });
    spy = std::make_unique<QSignalSpy>(importer.get(), &BackgroundImporter::finished);
  }
  void TearDown() override {
    // The order matters: the spy goes while the importer it listens to still exists, and the
    // importer goes before the base class takes down the home that holds its database file.
    spy.reset();
    importer.reset();
    DataHomeTest::TearDown();
  }
  // The caller must open the returned gate to let the parse go on. Ownership is shared, so the
  // gate lives until both the test and the parse step are done with it.
  std::shared_ptr<Gate> hold_next_parse() {
    auto gate = std::make_shared<Gate>();
    std::lock_guard<std::mutex> hold(steps.gate_mutex);
    steps.parse_gate = gate;
    return gate;
  }
  // Needs both conditions: with a request pending, a finished signal is followed by another
  // import, so the count alone does not mean that the importer is at rest. The wait also runs the
  // event loop the importer depends on.
  bool finished_times(int n) {
    return QTest::qWaitFor([&] { return spy->count() >= n && !importer->busy(); }, LIMIT_MS);
  }
  // The finished signal carries three arguments, read here by position: the number of hands
  // written, the scan's problems and the deferred flag.
  int written_at(int i) const { return spy->at(i).at(0).toInt(); }
  ScanProblems problems_at(int i) const { return spy->at(i).at(1).value<ScanProblems>(); }
  bool deferred_at(int i) const { return spy->at(i).at(2).toBool(); }

  std::string db_file;
  Steps steps;
  std::unique_ptr<BackgroundImporter> importer;
  std::unique_ptr<QSignalSpy> spy;
};

TEST_F(ImporterTest, AnImportParsesPreparesOnTheUiThreadAndWritesThroughItsOwnConnection) {
  EXPECT_EQ(importer->state(), BackgroundImporter::State::idle);
  importer->request();
  // Checked before the event loop has run, so request() itself must move the state to parsing.
  EXPECT_TRUE(importer->busy());
  EXPECT_EQ(importer->state(), BackgroundImporter::State::parsing);
  ASSERT_TRUE(finished_times(1));
  EXPECT_EQ(written_at(0), 2);
  EXPECT_EQ(problems_at(0), (ScanProblems{{"/x.txt", "bad"}}));
  EXPECT_FALSE(deferred_at(0));
  EXPECT_EQ(steps.prepares, 1);
  // What the UI thread prepared is what was written, with the scan's fingerprints.
  EXPECT_EQ(steps.written_currencies, (std::vector<std::string>{"$", "$"}));
  EXPECT_EQ(steps.written_fingerprints,
            (std::vector<core::parsers::FileFingerprint>{{"/a.txt", 1.0, 10}}));
  ASSERT_TRUE(importer->last_outcome().has_value());
  EXPECT_EQ(importer->last_outcome()->inserted, 2);
  EXPECT_TRUE(importer->has_database());

  // The own connection is opened once and kept.
  importer->request();
  ASSERT_TRUE(finished_times(2));
  EXPECT_EQ(steps.opens.load(), 1);
  importer->close();
  EXPECT_FALSE(importer->has_database());
}

TEST_F(ImporterTest, ItsStateFollowsTheStepsAndARequestWhileWritingWaits) {
  // The gates stop the importer inside its two background steps, so each state can be read while
  // it lasts instead of by lucky timing.
  auto parse_gate = hold_next_parse();
  auto write_gate = std::make_shared<Gate>();
  std::optional<BackgroundImporter::State> while_preparing;
  // Preparing starts and ends within one turn of the UI thread, so the test cannot see it from
  // outside. The step records the state itself.
  steps.prepare = [&](std::vector<models::Hand>&) { while_preparing = importer->state(); };
  steps.write = [write_gate](const std::vector<models::Hand>& hs) {
    write_gate->wait();
    database::ImportOutcome out;
    out.inserted = static_cast<long long>(hs.size());
    return out;
  };
  importer->request();
  EXPECT_EQ(importer->state(), BackgroundImporter::State::parsing);
  parse_gate->open();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return importer->state() == BackgroundImporter::State::writing; }, LIMIT_MS));
  EXPECT_EQ(while_preparing, BackgroundImporter::State::preparing);
  EXPECT_TRUE(importer->busy());
  EXPECT_EQ(spy->count(), 0);  // nothing is reported before the write ends
  // A request during the write is only remembered. The parse count stays at 1 until the gate opens
  // and the first import has finished.
  importer->request();
  EXPECT_TRUE(importer->pending());
  EXPECT_EQ(steps.parses.load(), 1);
  write_gate->open();
  ASSERT_TRUE(finished_times(2));
  EXPECT_EQ(written_at(0), 2);
  EXPECT_EQ(steps.parses.load(), 2);
  EXPECT_EQ(importer->state(), BackgroundImporter::State::idle);
  EXPECT_FALSE(importer->pending());
  // A gate that gave up waiting would have let the write end by itself, and the checks made while
  // it was held would prove nothing.
  EXPECT_FALSE(write_gate->timed_out());
}

TEST_F(ImporterTest, ChangesDuringAnImportStartExactlyOneMoreAfterItsFinishedSignal) {
  auto gate = hold_next_parse();
  importer->request();
  // Waits until the parse has really started, so the three requests below surely fall into a
  // running import. They merge into one pending request, giving two parses in all and not four.
  ASSERT_TRUE(QTest::qWaitFor([&] { return steps.parses.load() == 1; }, LIMIT_MS));
  importer->request();
  importer->request();
  importer->request();
  EXPECT_TRUE(importer->pending());
  // The second import starts from the first one's finished signal, not before it.
  int parses_when_finished = -1;
  QObject scope;  // the importer outlives this body
  QObject::connect(importer.get(), &BackgroundImporter::finished, &scope, [&] {
    // Only the first finished signal is recorded, and -1 means none has been seen yet. A value of
    // 2 would mean that the second parse began before the first import was reported.
    if (parses_when_finished < 0) parses_when_finished = steps.parses.load();
  });
  gate->open();
  ASSERT_TRUE(finished_times(2));
  EXPECT_EQ(parses_when_finished, 1);
  EXPECT_EQ(steps.parses.load(), 2);
  EXPECT_FALSE(importer->pending());
  EXPECT_FALSE(gate->timed_out());
}

TEST_F(ImporterTest, APausedImporterKeepsOneRequestUntilResumed) {
  importer->pause();
  importer->request();
  importer->request();
  EXPECT_FALSE(importer->busy());
  EXPECT_TRUE(importer->pending());
  // resume() starts the held import at once and clears the pending mark. The two requests made
  // while paused give one parse.
  importer->resume();
  EXPECT_TRUE(importer->busy());
  EXPECT_FALSE(importer->pending());
  ASSERT_TRUE(finished_times(1));
  EXPECT_EQ(steps.parses.load(), 1);

  // Resuming without a pending request starts nothing.
  importer->pause();
  importer->resume();
  EXPECT_FALSE(importer->busy());
}

TEST_F(ImporterTest, APauseLetsTheRunningImportEndAndHoldsTheNextOne) {
  auto gate = hold_next_parse();
  importer->request();
  // Pausing does not cut short the import that is already running. It only keeps the next request
  // from starting.
  importer->pause();
  importer->request();
  gate->open();
  ASSERT_TRUE(finished_times(1));
  EXPECT_EQ(written_at(0), 2);  // the running import was written
  EXPECT_TRUE(importer->pending());
  EXPECT_FALSE(importer->busy());
  importer->resume();
  ASSERT_TRUE(finished_times(2));
  EXPECT_EQ(steps.parses.load(), 2);
}

TEST_F(ImporterTest, AScanWithoutHandsFinishesWithItsProblemsAndWritesNothing) {
  // With no hands the import ends right after the scan. The problems and the deferred flag still
  // reach the finished signal, and no outcome is stored because no write took place.
  steps.scan = [] {
    LiveScan s;
    s.problems = {{"/y.txt", "unreadable"}};
    s.deferred = true;
    return s;
  };
  importer->request();
  ASSERT_TRUE(finished_times(1));
  EXPECT_EQ(written_at(0), 0);
  EXPECT_EQ(problems_at(0), (ScanProblems{{"/y.txt", "unreadable"}}));
  EXPECT_TRUE(deferred_at(0));
  EXPECT_EQ(steps.prepares, 0);
  EXPECT_EQ(steps.writes.load(), 0);
  EXPECT_FALSE(importer->last_outcome().has_value());
}

// One row per way an import can fail. A failed parse or write reports no problems and keeps its
// message. A failed prepare still passes on the one problem the scan found and keeps no message.
struct FailureCase {
  // Also becomes the suffix of the test's name, so it may hold only letters, digits and
  // underscores.
  const char* name;
  const char* step;  // "parse", "prepare" or "write"
  bool empty_message;
  int expected_problems;  // problems that still reach the finished signal
  const char* logged;
  const char* reported;  // the message the importer keeps; empty when none is kept
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its raw
// bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class ImporterFailure : public ImporterTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ImporterFailure, EndsTheImportWithNothingWrittenAndLogsIt) {
  const FailureCase& c = GetParam();
  const std::string step = c.step;
  // An exception with an empty text is thrown as a different type, because the importer is then
  // expected to report the type's name, "std::logic_error", in place of the message.
  const auto fail = [&c] {
    if (c.empty_message) throw std::logic_error("");
    throw std::runtime_error("disk on fire");
  };
  if (step == "parse") {
    // The old function is copied before steps.scan is replaced; calling steps.scan from inside the
    // new one would make it call itself. fail() throws every time, so the return below it only
    // satisfies the lambda's type.
    auto scan = steps.scan;
    steps.scan = [fail, scan]() -> LiveScan {
      fail();
      return scan();
    };
  } else if (step == "prepare") {
    steps.prepare = [fail](std::vector<models::Hand>&) { fail(); };
  } else {
    steps.write = [fail](const std::vector<models::Hand>&) -> database::ImportOutcome {
      fail();
      return {};
    };
  }
  importer->request();
  ASSERT_TRUE(finished_times(1));
  EXPECT_EQ(written_at(0), 0);
  EXPECT_EQ(static_cast<int>(problems_at(0).size()), c.expected_problems);
  EXPECT_FALSE(importer->last_outcome().has_value());
  EXPECT_EQ(importer->last_error().toStdString(), c.reported);
  EXPECT_NE(log_text(data()).find(c.logged), std::string::npos);
  EXPECT_EQ(importer->state(), BackgroundImporter::State::idle);

  // The importer takes the next request as usual.
  steps.scan = [] { return LiveScan{}; };
  importer->request();
  EXPECT_TRUE(finished_times(2));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ImporterFailure,
    ::testing::Values(
        FailureCase{"parse", "parse", false, 0, "Background import failed", "disk on fire"},
        FailureCase{"parse_without_message", "parse", true, 0, "Background import failed",
                    "std::logic_error"},
        FailureCase{"write", "write", false, 0, "Background import failed", "disk on fire"},
        FailureCase{"prepare", "prepare", false, 1, "Preparing new hands failed", ""}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ImporterTest, WaitIdleReturnsAtOnceWhenIdleAndAtTheTimeOutOtherwise) {
  QElapsedTimer clock;
  clock.start();
  EXPECT_TRUE(importer->wait_idle());
  EXPECT_LT(clock.elapsed(), 1000);

  auto gate = hold_next_parse();
  importer->request();
  clock.restart();
  // The limit is given in seconds: 0.2 is the 200 ms checked below. A time-out leaves the import
  // running, and it can be waited for again.
  EXPECT_FALSE(importer->wait_idle(0.2));
  EXPECT_GE(clock.elapsed(), 200);
  EXPECT_TRUE(importer->busy());
  gate->open();
  EXPECT_TRUE(importer->wait_idle());
  // The test runs no event loop of its own here, so wait_idle() must have delivered the finished
  // signal before it returned.
  EXPECT_EQ(spy->count(), 1);
}

TEST_F(ImporterTest, CloseWaitsForTheRunningImportAndTakesNoMore) {
  auto gate = hold_next_parse();
  importer->request();
  // This timer fires only when the event loop runs, so the gate opens only if close() keeps
  // handling events while it waits. A close() that simply blocked the UI thread would leave the
  // parse held.
  QTimer::singleShot(0, [&] { gate->open(); });
  importer->close();
  EXPECT_FALSE(importer->busy());
  EXPECT_EQ(spy->count(), 1);
  EXPECT_EQ(written_at(0), 2);
  EXPECT_FALSE(importer->has_database());
  EXPECT_TRUE(importer->closed());

  // Closed for good: a request or a resume starts nothing.
  importer->request();
  // After close() a resume leaves the importer paused, and the request before it is not carried
  // out: the parse count stays at 1.
  importer->resume();
  EXPECT_FALSE(importer->busy());
  EXPECT_TRUE(importer->paused());
  EXPECT_EQ(steps.parses.load(), 1);
}

}  // namespace
}  // namespace quillrake::ui::app
