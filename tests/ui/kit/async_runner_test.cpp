/*
 * Starts real worker threads through AsyncRunner and checks which callbacks arrive, how the two
 * shared activity counters move, when the query lock is held and what is logged. Gates hold the
 * workers back, so that the test, not the scheduler, decides which one ends first. Results are
 * delivered in the event loop, so a test has to wait with qWaitFor() or wait_for_async_work()
 * before it looks at them. Later tests put runners below a window, or destroy them in mid-work, to
 * check waiting, cancelling and orphaned workers.
 */
#include "ui/kit/async_runner.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUnhandledException>
#include <QWidget>
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/errors.h"
#include "config/crash_handler.h"
#include "config/data_home.h"
#include "config/logging.h"
#include "database/query_lock.h"
#include "test_paths.h"
#include "ui/kit/activity.h"
#include "ui/kit/gate.h"
#include "ui/kit/guarded.h"

namespace quillrake::ui::kit {
namespace {

using test::Gate;

// Upper limit for a wait. qWaitFor() returns as soon as its condition holds, so the full ten
// seconds pass only when a test fails.
constexpr int LIMIT_MS = 10000;

// The smallest widget that can start work. It has to be a QWidget so that it can sit below a
// window and be found from there.
class RunnerWidget : public QWidget, public AsyncRunner {
 public:
  explicit RunnerWidget(QWidget* parent = nullptr) : QWidget(parent) {}
};

// Every test starts and ends with both shared counters at zero and no worker of its own left.
class AsyncRunnerTest : public test::DataHomeTest {
 protected:
  void SetUp() override {
    DataHomeTest::SetUp();
    // Done after the base class has set up, since log_text() reads the log below data().
    config::configure_logging();
    // The counters are shared by all tests of the process, so a leftover would spoil the absolute
    // numbers expected later.
    ASSERT_EQ(activity().count(), 0);
    ASSERT_EQ(analysis_activity().count(), 0);
  }
  void TearDown() override {
    // Waiting also runs the event loop, which handles the ends of the workers, so it must come
    // before the counters are read.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !runner.has_running_workers(); }, LIMIT_MS));
    EXPECT_EQ(activity().count(), 0);
    EXPECT_EQ(analysis_activity().count(), 0);
    // The notifiers set by tests refer to local variables of the test body, which are gone by now.
    config::set_crash_notifier(nullptr);
    DataHomeTest::TearDown();
  }
  std::string log_text() const {
    // A missing file counts as an empty log, so a test for "nothing logged" passes whether or not
    // the file was created.
    const std::filesystem::path log = data() / "qv_poker.log";
    return std::filesystem::exists(log) ? quillrake::test::read_file(log) : std::string();
  }
  bool idle() const { return !runner.has_running_workers(); }

  RunnerWidget runner;
};

TEST_F(AsyncRunnerTest, OnlyTheNewestRequestOfAChannelIsDelivered) {
  // One gate per worker, so that the newer request can be made to end first.
  Gate first_gate, second_gate;
  std::vector<int> delivered;
  std::vector<int> counts;
  QObject::connect(&activity(), &Activity::changed, &runner, [&](int n) { counts.push_back(n); });

  // Without the lock, so that both threads run at once.
  runner.run_async(
      [&] {
        first_gate.wait();
        return 1;
      },
      [&](int value) { delivered.push_back(value); }, {}, "default", false);
  // The same channel as above, so this request supersedes the first one, whose thread nevertheless
  // runs on to its end.
  runner.run_async(
      [&] {
        second_gate.wait();
        return 2;
      },
      [&](int value) { delivered.push_back(value); }, {}, "default", false);
  EXPECT_EQ(activity().count(), 2);  // threads are counted, not channels
  EXPECT_EQ(runner.running_worker_count(), 2);

  second_gate.open();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !delivered.empty(); }, LIMIT_MS));
  EXPECT_EQ(activity().count(), 1);  // the superseded one still runs
  first_gate.open();
  // Once the runner is idle the first result has been dealt with, so its absence from delivered
  // means that it was dropped, not that it is late.
  EXPECT_TRUE(QTest::qWaitFor([&] { return idle(); }, LIMIT_MS));

  EXPECT_EQ(delivered, std::vector<int>({2}));
  // The starts give 1 and 2, the end of the second worker 1, and that of the superseded one 0.
  EXPECT_EQ(counts, std::vector<int>({1, 2, 1, 0}));
  // The order above proves something only if neither gate ran into its time limit.
  EXPECT_FALSE(first_gate.timed_out() || second_gate.timed_out());
}

TEST_F(AsyncRunnerTest, RequestsOnTwoChannelsBothDeliver) {
  Gate gate;
  std::vector<std::string> delivered;
  // Runs without the query lock. The other request takes it, and would be stuck behind this gate
  // if both did.
  runner.run_async(
      [&] {
        gate.wait();
        return std::string("default");
      },
      [&](std::string value) { delivered.push_back(value); }, {}, "default", false);
  runner.run_async([] { return std::string("trend"); },
                   [&](const std::string& value) { delivered.push_back(value); }, {}, "trend");
  EXPECT_TRUE(QTest::qWaitFor([&] { return delivered.size() == 1; }, LIMIT_MS));
  gate.open();
  EXPECT_TRUE(QTest::qWaitFor([&] { return idle(); }, LIMIT_MS));
  EXPECT_EQ(delivered, std::vector<std::string>({"trend", "default"}));
}

TEST_F(AsyncRunnerTest, MoveOnlyAndVoidResultsAreHandedOver) {
  std::unique_ptr<int> received;
  bool void_done = false;
  // A unique_ptr cannot be copied, so this compiles and passes only if the result is moved all the
  // way to the callback.
  runner.run_async([] { return std::make_unique<int>(7); },
                   [&](std::unique_ptr<int> value) { received = std::move(value); });
  // On its own channel, since a second request on the default one would supersede the first and
  // drop its result.
  runner.run_async([] {}, [&] { void_done = true; }, {}, "other");
  EXPECT_TRUE(QTest::qWaitFor([&] { return idle(); }, LIMIT_MS));
  ASSERT_NE(received, nullptr);
  EXPECT_EQ(*received, 7);
  EXPECT_TRUE(void_done);
}

TEST_F(AsyncRunnerTest, AFailureWithoutAnErrorCallbackIsDroppedSilently) {
  bool called = false;
  runner.run_async([]() -> int { throw std::runtime_error("query failed"); },
                   [&](int) { called = true; });
  // A stale failure is dropped too, even with an error callback.
  Gate gate;
  runner.run_async(
      [&]() -> int {
        gate.wait();
        throw std::runtime_error("stale failure");
      },
      [&](int) { called = true; }, [&](const QString&) { called = true; }, "stale");
  runner.run_async([] { return 0; }, [](int) {}, {}, "stale");
  // Opened after the newer request was made, so the failure is already stale when it happens.
  gate.open();
  EXPECT_TRUE(QTest::qWaitFor([&] { return idle(); }, LIMIT_MS));
  EXPECT_FALSE(called);
  // Dropping a failure leaves no trace in the log either.
  EXPECT_EQ(log_text(), "");
}

struct FailureCase {
  const char* name;
  std::function<void()> fail;
  QString message;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// The base fixture is already a GoogleTest Test, so the parameter is added through
// WithParamInterface; TestWithParam would bring in a second Test base.
class FailureTextTest : public AsyncRunnerTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTextTest, TheMessageTextReachesTheErrorCallback) {
  std::vector<QString> errors;
  bool done = false;
  runner.run_async(
      [fail = GetParam().fail] {
        // Each case throws here; the return after it just gives the lambda its int result.
        fail();
        return 1;
      },
      [&](int) { done = true; }, [&](const QString& message) { errors.push_back(message); });
  EXPECT_TRUE(QTest::qWaitFor([&] { return idle(); }, LIMIT_MS));
  EXPECT_FALSE(done);
  // Comparing the whole list also checks that the callback ran exactly once, even for an empty
  // message.
  EXPECT_EQ(errors, std::vector<QString>({GetParam().message}));
  EXPECT_EQ(log_text(), "");
}

// The text comes from what() when there is an exception, and is read as UTF-8, so the bytes c3 a9
// arrive as one character. A thrown std::string is its own message, and a type with no text to
// offer, such as the int 42, becomes "unknown error".
INSTANTIATE_TEST_SUITE_P(
    AsyncRunner, FailureTextTest,
    testing::Values(
        FailureCase{"runtime_error", [] { throw std::runtime_error("disk I/O error"); },
                    "disk I/O error"},
        FailureCase{"value_error_utf8",
                    [] { throw base::ValueError("could not convert to a number: '\xc3\xa9'"); },
                    QString::fromUtf8("could not convert to a number: '\xc3\xa9'")},
        FailureCase{"empty_message", [] { throw std::runtime_error(""); }, ""},
        FailureCase{"unhandled_exception_wrapper",
                    [] {
                      // The wrapper carries another exception, and it is the inner one's text that
                      // the caller must see.
                      throw QUnhandledException(
                          std::make_exception_ptr(std::logic_error("inner text")));
                    },
                    "inner text"},
        FailureCase{"thrown_text", [] { throw std::string("plain text"); }, "plain text"},
        FailureCase{"unknown_type", [] { throw 42; }, "unknown error"}),
    [](const testing::TestParamInfo<FailureCase>& param) { return param.param.name; });

TEST_F(AsyncRunnerTest, AfterCancelNothingArrivesButTheMapStillEmpties) {
  Gate gate;
  int callbacks = 0;
  runner.run_async(
      [&] {
        gate.wait();
        return 1;
      },
      [&](int) { ++callbacks; });
  runner.run_async(
      [&]() -> int {
        gate.wait();
        throw std::runtime_error("late failure");
      },
      [&](int) { ++callbacks; }, [&](const QString&) { ++callbacks; }, "trend");
  runner.cancel_async_callbacks();
  // Cancelling takes away the callbacks, not the threads, so both workers are still counted.
  EXPECT_EQ(runner.running_worker_count(), 2);
  gate.open();
  EXPECT_TRUE(QTest::qWaitFor([&] { return idle(); }, LIMIT_MS));
  EXPECT_EQ(callbacks, 0);

  // Requests made afterwards deliver as usual.
  int after = 0;
  runner.run_async([] { return 5; }, [&](int value) { after = value; });
  EXPECT_TRUE(QTest::qWaitFor([&] { return after == 5; }, LIMIT_MS));
}

TEST(ActivityTest, EndAtZeroStaysAtZeroAndStillEmits) {
  Activity counter;
  QSignalSpy spy(&counter, &Activity::changed);
  counter.end();
  counter.begin();
  counter.begin();
  counter.end();
  counter.end();
  counter.end();
  EXPECT_EQ(counter.count(), 0);
  std::vector<int> seen;
  for (const QList<QVariant>& args : spy) seen.push_back(args.at(0).toInt());
  // Six calls give six signals: end 0, begin 1, begin 2, end 1, end 0, end 0. The first and last
  // leave the count unchanged and are still announced.
  EXPECT_EQ(seen, std::vector<int>({0, 1, 2, 1, 0, 0}));
}

TEST_F(AsyncRunnerTest, WhileTheUiThreadHoldsTheLockOnlyLockFreeWorkRuns) {
  // Atomic because the worker thread writes it while the test reads it. The other two flags are
  // set in callbacks on the UI thread, so plain bools will do.
  std::atomic<bool> locking_entered{false};
  bool locking_done = false;
  bool free_done = false;
  {
    // The mutex is recursive, so it keeps out other threads but not the one that holds it here.
    std::unique_lock<std::recursive_mutex> hold(database::query_lock());
    runner.run_async([&] { locking_entered = true; }, [&] { locking_done = true; });
    runner.run_async([] {}, [&] { free_done = true; }, {}, "leak_engine", false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return free_done; }, LIMIT_MS));
    EXPECT_FALSE(locking_entered.load());
    EXPECT_FALSE(locking_done);
    // The locking worker exists and is counted, but it is still waiting for the mutex.
    EXPECT_TRUE(runner.has_running_workers());
  }
  EXPECT_TRUE(QTest::qWaitFor([&] { return locking_done; }, LIMIT_MS));
  EXPECT_TRUE(locking_entered.load());
}

TEST_F(AsyncRunnerTest, ALockingWorkerHoldsTheLockForItsWholeWorkAndReleasesItOnFailure) {
  Gate gate;
  std::atomic<bool> entered{false};
  QString failure;
  runner.run_async(
      [&]() -> int {
        entered = true;
        gate.wait();
        throw std::runtime_error("broken");
      },
      [](int) {}, [&](const QString& message) { failure = message; });
  // Once entered is set the work has begun, so the lock must be held by then. Without this wait
  // the next check could come too early.
  ASSERT_TRUE(QTest::qWaitFor([&] { return entered.load(); }, LIMIT_MS));
  // Tried from another thread than the owner's, so it has to fail even though the mutex is
  // recursive.
  EXPECT_FALSE(database::query_lock().try_lock());
  gate.open();
  EXPECT_TRUE(QTest::qWaitFor([&] { return failure == "broken"; }, LIMIT_MS));
  ASSERT_TRUE(database::query_lock().try_lock());
  // Undoes the successful try_lock() above; otherwise this thread would keep later workers out.
  database::query_lock().unlock();
}

struct KeyCase {
  const char* key;
  // Whether the key moves the analysis counter and writes log lines; other keys move the general
  // counter and log nothing.
  bool analysis;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.key; }

class ChannelCounterTest : public AsyncRunnerTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(ChannelCounterTest, AnalysesMoveTheirOwnCounterAndAreLogged) {
  const KeyCase& c = GetParam();
  Gate gate;
  bool done = false;
  // The gate keeps the work running while the counters are read.
  runner.run_async([&] { gate.wait(); }, [&] { done = true; }, {}, c.key, false);
  EXPECT_EQ(analysis_activity().count(), c.analysis ? 1 : 0);
  EXPECT_EQ(activity().count(), c.analysis ? 0 : 1);
  gate.open();
  EXPECT_TRUE(QTest::qWaitFor([&] { return done && idle(); }, LIMIT_MS));

  const std::string log = log_text();
  if (!c.analysis) {
    EXPECT_EQ(log, "");
    return;
  }
  const std::string key = c.key;
  // active counts the analysis that is just starting, hence 1 and not 0.
  const std::string start = "INFO     ui.async_worker: analysis start key=" + key + " active=1\n";
  const size_t start_at = log.find(start);
  ASSERT_NE(start_at, std::string::npos) << log;
  const std::string finish = "INFO     ui.async_worker: analysis finish key=" + key + " seconds=";
  const size_t finish_at = log.find(finish);
  ASSERT_NE(finish_at, std::string::npos) << log;
  EXPECT_LT(start_at, finish_at);
  // "seconds=" then one decimal, then the counter after the end.
  const std::string tail = log.substr(finish_at + finish.size());
  const size_t dot = tail.find('.');
  ASSERT_NE(dot, std::string::npos) << log;
  // For a tail such as "0.3 remaining=0\n" the dot is at 1, so the text from 3 on must be the
  // rest. This checks for exactly one decimal and also that nothing follows in the log.
  EXPECT_EQ(tail.substr(dot + 2), " remaining=0\n") << log;
  // The cast is needed because isdigit() is undefined for negative char values.
  for (size_t i = 0; i < dot; ++i) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(tail[i])));
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(tail[dot + 1])));
}

// "focus" and "leak_cache" share their beginnings with analysis keys, so these rows show that the
// whole key decides.
INSTANTIATE_TEST_SUITE_P(AsyncRunner, ChannelCounterTest,
                         testing::Values(KeyCase{"focus_engine", true},
                                         KeyCase{"leak_engine", true},
                                         KeyCase{"training_prep", true}, KeyCase{"default", false},
                                         KeyCase{"focus", false}, KeyCase{"leak_cache", false}),
                         [](const testing::TestParamInfo<KeyCase>& param) {
                           return std::string(param.param.key);
                         });

TEST_F(AsyncRunnerTest, TheActiveCountOfAnAnalysisCountsTheOthersStillRunning) {
  Gate gate;
  runner.run_async([&] { gate.wait(); }, [] {}, {}, "leak_engine", false);
  runner.run_async([&] { gate.wait(); }, [] {}, {}, "focus_engine", false);
  // Both workers wait at this one gate, so either may end first. That is why the remaining counts
  // are searched for without a key.
  gate.open();
  EXPECT_TRUE(QTest::qWaitFor([&] { return idle(); }, LIMIT_MS));
  const std::string log = log_text();
  EXPECT_NE(log.find("analysis start key=leak_engine active=1\n"), std::string::npos) << log;
  EXPECT_NE(log.find("analysis start key=focus_engine active=2\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" remaining=1\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" remaining=0\n"), std::string::npos) << log;
}

TEST_F(AsyncRunnerTest, AThrowingCallbackGoesToTheCrashHandler) {
  int notified = 0;
  config::set_crash_notifier([&] { ++notified; });
  runner.run_async([] { return 1; }, [](int) { throw std::runtime_error("callback broke"); });
  // The exception from the work is an ordinary failure and goes to the error callback; the one
  // thrown by that callback is what reaches the crash handler.
  runner.run_async([]() -> int { throw std::runtime_error("work broke"); }, [](int) {},
                   [](const QString&) { throw std::logic_error("error callback broke"); }, "other");
  // Waiting for idle as well shows that a throwing callback does not keep its worker from being
  // removed.
  EXPECT_TRUE(QTest::qWaitFor([&] { return notified == 2 && idle(); }, LIMIT_MS));
  const std::string log = log_text();
  EXPECT_NE(log.find("std::runtime_error: callback broke"), std::string::npos) << log;
  EXPECT_NE(log.find("std::logic_error: error callback broke"), std::string::npos) << log;
}

TEST_F(AsyncRunnerTest, AGuardedSlotThatThrowsGoesToTheCrashHandlerAndTheEmitterCarriesOn) {
  int notified = 0;
  config::set_crash_notifier([&] { ++notified; });
  Activity counter;
  std::vector<int> seen;
  QObject::connect(&counter, &Activity::changed, &counter, guarded([&](int n) {
    seen.push_back(n);
    // Thrown for the first signal only, so the second one shows that the connection still works
    // afterwards.
    if (n == 1) throw std::runtime_error("slot broke");
  }));
  counter.begin();  // would throw out of the emit without the guard
  counter.begin();
  EXPECT_EQ(seen, std::vector<int>({1, 2}));
  EXPECT_EQ(notified, 1);

  // A slot taking fewer arguments than the signal carries.
  QPushButton button;
  // clicked carries a bool which this lambda does not take, so guarded() has to drop it.
  QObject::connect(&button, &QPushButton::clicked, guarded([] { throw std::logic_error("x"); }));
  button.click();
  EXPECT_EQ(notified, 2);
  EXPECT_NE(log_text().find("Unhandled exception\nstd::runtime_error: slot broke"),
            std::string::npos)
      << log_text();
}

TEST_F(AsyncRunnerTest, TheWaitLoopRunsEventsUntilEveryRunnerBelowTheWindowIsIdle) {
  QWidget window;
  auto* page = new RunnerWidget(&window);
  // The plain QWidget in between means that looking at direct children alone would miss this
  // runner.
  auto* panel = new RunnerWidget(new QWidget(page));  // a grandchild
  EXPECT_FALSE(has_running_async_work(&window));

  Gate gate;
  bool page_done = false;
  bool panel_done = false;
  page->run_async([&] { gate.wait(); }, [&] { page_done = true; });
  panel->run_async([&] { gate.wait(); }, [&] { panel_done = true; });
  EXPECT_TRUE(has_running_async_work(&window));
  // The widget passed in counts too, not just those below it.
  EXPECT_TRUE(has_running_async_work(panel));
  EXPECT_FALSE(has_running_async_work(&runner));

  // The gate opens from the event loop that the wait itself runs.
  QTimer::singleShot(0, &window, [&] { gate.open(); });
  wait_for_async_work(&window);
  EXPECT_FALSE(has_running_async_work(&window));
  // The callbacks have run by the time the wait returns, not just the workers.
  EXPECT_TRUE(page_done);
  EXPECT_TRUE(panel_done);
  EXPECT_EQ(activity().count(), 0);
}

TEST_F(AsyncRunnerTest, TheWaitLoopAlsoWaitsForAWorkerWhoseRunnerIsGone) {
  // A dialog closed mid-load: its worker no longer sits below the window, but may still read
  // the database the caller is about to close.
  QWidget window;
  auto* dialog = new RunnerWidget(&window);
  Gate gate;
  std::atomic<bool> ended{false};
  dialog->run_async(
      [&] {
        gate.wait();
        ended = true;
      },
      [] {}, {}, "default", false);
  // The worker is still held at its gate here, so it loses its runner in the middle of its work.
  delete dialog;
  EXPECT_FALSE(has_running_async_work(&window));
  EXPECT_EQ(orphaned_async_workers(), 1);
  QTimer::singleShot(0, &window, [&] { gate.open(); });
  wait_for_async_work(&window);
  // Set by the worker itself, so it shows that the wait lasted until the work was over.
  EXPECT_TRUE(ended);
  EXPECT_EQ(orphaned_async_workers(), 0);
  EXPECT_EQ(activity().count(), 0);
}

TEST_F(AsyncRunnerTest, CancellingATreeReachesEveryRunnerBelowIt) {
  QWidget window;
  auto* page = new RunnerWidget(&window);
  auto* panel = new RunnerWidget(new QWidget(page));
  Gate gate;
  int callbacks = 0;
  page->run_async([&] { gate.wait(); }, [&] { ++callbacks; });
  panel->run_async([&] { gate.wait(); }, [&] { ++callbacks; });
  runner.run_async([&] { gate.wait(); }, [&] { ++callbacks; });  // not below the window
  cancel_async_callbacks_within(&window);
  gate.open();
  wait_for_async_work(&window);
  // The fixture's runner is not below the window, so it needs its own wait before the callbacks
  // are counted.
  EXPECT_TRUE(QTest::qWaitFor([&] { return idle(); }, LIMIT_MS));
  // The one callback that ran belongs to the runner outside the cancelled tree.
  EXPECT_EQ(callbacks, 1);
}

TEST_F(AsyncRunnerTest, ARunnerDestroyedMidWorkDeliversNothingAndStillEndsItsCount) {
  Gate gate;
  bool called = false;
  auto doomed = std::make_unique<RunnerWidget>();
  doomed->run_async([&] { gate.wait(); }, [&] { called = true; }, {}, "default", false);
  // An analysis key, so the two held workers cover both counters. Neither takes the query lock,
  // which lets the quick request below get through.
  doomed->run_async([&] { gate.wait(); }, [&] { called = true; }, {}, "training_prep", false);
  // One of them is already over when the runner goes.
  bool quick_done = false;
  doomed->run_async([] {}, [&] { quick_done = true; }, {}, "quick");
  // The count falls from 3 to 2 once the quick worker has ended.
  EXPECT_TRUE(QTest::qWaitFor([&] { return doomed->running_worker_count() == 2; }, LIMIT_MS));
  EXPECT_TRUE(quick_done);
  EXPECT_EQ(activity().count(), 1);
  EXPECT_EQ(analysis_activity().count(), 1);
  doomed.reset();
  // Two and not three, because the quick worker ended before its runner did.
  EXPECT_EQ(orphaned_async_workers(), 2);
  gate.open();
  // No runner is left to ask, so the test waits on the shared counters instead.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return activity().count() == 0 && analysis_activity().count() == 0; }, LIMIT_MS));
  EXPECT_EQ(orphaned_async_workers(), 0);
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace quillrake::ui::kit
