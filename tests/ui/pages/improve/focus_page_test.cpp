/*
 * Checks when FocusPage starts, delays, stops and publishes its two kinds of background work, the
 * engine run and the preparation of practice records. Tests drive time themselves by setting now_
 * and calling timer_->fire(), and a held run goes on when it is released or stopped. compute()
 * sets a target version and starts the timer; firing it hands that version to the flight. Work
 * counts only for the database version it was made for, so calling add_hand() in mid-run is how a
 * test makes it outdated.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include "database/engine_cache.h"
#include "database/focus_store.h"
#include "database/practice_store.h"
#include "focus_fixture.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/queued_asker.h"
#include "ui/pages/improve/card_kit/leak_card.h"
#include "ui/pages/improve/training_panel.h"

namespace quillrake::ui::improve::test {
namespace {

namespace coaching = core::coaching;

const QString FAILURE = QStringLiteral(
    "Quillrake couldn't finish analysing this time; it will try again on the next refresh.");

// --- Scheduling -------------------------------------------------------------------------------

using FocusScheduling = FocusPageTest;

TEST_F(FocusScheduling, ABurstRunsOnceTenSecondsAfterItsLastRequest) {
  FocusPage& page = make_page();
  for (double t : {0.0, 4.0, 8.0}) {
    now_ = t;
    // Each request moves the start to ten seconds after itself, so the three give 10, 14 and 18.
    // The interval is in milliseconds, the clock in seconds.
    page.compute();
    EXPECT_DOUBLE_EQ(now_ + timer_->interval / 1000.0, t + 10.0) << t;
  }
  EXPECT_EQ(page.analysis_target(), version());
  EXPECT_EQ(engine_.started_count(), 0);
  now_ = 18;
  timer_->fire();
  // Firing empties the target, and the version turns up as the flight's active one instead.
  EXPECT_FALSE(page.analysis_target());
  ASSERT_TRUE(QTest::qWaitFor([&] { return engine_.started_count() == 1; }, 5000));
  EXPECT_EQ(page.flight().active(), version());
}

TEST_F(FocusScheduling, ChangesThatKeepComingRunAtTheLatestAMinuteAfterTheFirst) {
  FocusPage& page = make_page();
  for (int t = 0; t <= 55; t += 5) {
    now_ = t;
    page.compute();
    // Up to t = 50 the wait is the full ten seconds; at t = 55 the limit of 60 cuts it to five.
    EXPECT_DOUBLE_EQ(now_ + timer_->interval / 1000.0, std::min(t + 10.0, 60.0)) << t;
  }
}

TEST_F(FocusScheduling, APublishedVersionIsNotRunAgain) {
  engine_result_.hands = 10;
  FocusPage& page = make_page();
  load();  // no cached result: stale, so it asks for a run
  ASSERT_TRUE(timer_->active);
  timer_->fire();
  engine_.release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return page.flight().completed() == version(); }, 10000));
  settle();
  EXPECT_TRUE(database::cached_result(*db_, canonical_signature(HERO)).current);
  const int starts = timer_->starts;
  page.compute();
  EXPECT_EQ(timer_->starts, starts);
  EXPECT_FALSE(page.analysis_target());
  // The publication drew the list: an engine result without findings.
  EXPECT_TRUE(texts(&page).contains(QStringLiteral("IMPROVEMENT HISTORY")));
}

TEST_F(FocusScheduling, ANewerVersionStopsTheRunSilentlyAndRunsAfterIt) {
  FocusPage& page = make_page();
  page.compute();
  timer_->fire();
  ASSERT_TRUE(QTest::qWaitFor([&] { return engine_.started_count() == 1; }, 5000));
  const std::string first = version();
  add_hand();
  page.compute();
  timer_->fire();
  // The new version waits as pending while the old run is still ending; the second run starts
  // after that.
  EXPECT_EQ(page.flight().pending(), version());
  ASSERT_TRUE(QTest::qWaitFor([&] { return engine_.started_count() == 2; }, 5000));
  EXPECT_EQ(engine_.stopped_count(), 1);
  EXPECT_EQ(page.flight().active(), version());
  EXPECT_NE(first, version());
  EXPECT_FALSE(texts(&page).contains(FAILURE));
}

TEST_F(FocusScheduling, ANewerSnapshotPublishesNothingAndAsksAgainTenSecondsLater) {
  FocusPage& page = make_page();
  // The snapshot reports another version than the one asked for, so the result must be neither
  // published nor cached.
  snapshot_version_ = "not the requested one";
  now_ = 100;
  page.compute();
  timer_->fire();
  engine_.release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page.flight().active(); }, 10000));
  settle();
  EXPECT_FALSE(page.flight().completed());
  EXPECT_FALSE(database::cached_result(*db_, canonical_signature(HERO)).result);
  EXPECT_TRUE(timer_->active);
  EXPECT_EQ(timer_->interval, 10000);
  EXPECT_EQ(page.analysis_target(), version());
}

TEST_F(FocusScheduling, PauseStopsTheRunAndIgnoresRequestsUntilResumed) {
  FocusPage& page = make_page();
  page.compute();
  timer_->fire();
  ASSERT_TRUE(QTest::qWaitFor([&] { return engine_.started_count() == 1; }, 5000));
  page.pause_analysis();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page.flight().active(); }, 5000));
  EXPECT_EQ(engine_.stopped_count(), 1);
  const int starts = timer_->starts;
  page.compute();
  EXPECT_EQ(timer_->starts, starts);
  page.resume_analysis();
  EXPECT_EQ(timer_->starts, starts);  // resuming alone runs nothing
  page.compute();
  EXPECT_EQ(timer_->starts, starts + 1);
  EXPECT_FALSE(texts(&page).contains(FAILURE));
}

TEST_F(FocusScheduling, StopEndsAnalysesForGood) {
  FocusPage& page = make_page();
  page.compute();
  page.stop_analysis();
  EXPECT_FALSE(timer_->active);
  // Fired by hand after the stop, as a timeout already on its way might be. Neither this nor a new
  // request may start a run.
  timer_->fire();
  page.compute();
  EXPECT_FALSE(timer_->active);
  EXPECT_TRUE(page.flight().closed());
  settle();
  EXPECT_EQ(engine_.started_count(), 0);
}

TEST_F(FocusScheduling, AnEngineFailureShowsTheFailureLineAndALaterLoadTheList) {
  engine_error_ = "disk I/O error";
  FocusPage& page = make_page();
  page.compute();
  timer_->fire();
  ASSERT_TRUE(QTest::qWaitFor([&] { return texts(&page).contains(FAILURE); }, 5000));
  settle();
  EXPECT_FALSE(page.flight().active());
  EXPECT_FALSE(timer_->active);  // an engine error is not retried by itself
  // Stored under the current version, so the next load finds a usable result and the list replaces
  // the failure line.
  database::store_result(*db_, canonical_signature(HERO), version(), {});
  load();
  EXPECT_FALSE(texts(&page).contains(FAILURE));
  EXPECT_EQ(page.findChildren<kit::EmptyState*>().size(), 1u);
}

// --- Preparation ------------------------------------------------------------------------------

class FocusPreparation : public FocusPageTest {
 protected:
  void SetUp() override {
    FocusPageTest::SetUp();
    // Keeps each preparation waiting until release(), which lets a test act while one is in
    // progress.
    prep_.hold = true;
  }
};

TEST_F(FocusPreparation, AReadyLoadWithoutRecordsPreparesOnceAndAnEngineRequestStopsIt) {
  // A current engine result makes the load ready, and a ready load without records is what starts
  // a preparation.
  database::store_result(*db_, canonical_signature(HERO), version(), {});
  FocusPage& page = make_page();
  load();
  EXPECT_TRUE(page.preparing());
  ASSERT_TRUE(QTest::qWaitFor([&] { return prep_.started_count() == 1; }, 5000));
  load();  // a second ready load starts no second preparation
  EXPECT_EQ(prep_.started_count(), 1);
  // An engine request comes first: the preparation is told to stop and leaves no records behind.
  page.compute();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page.preparing(); }, 5000));
  EXPECT_EQ(prep_.stopped_count(), 1);
  EXPECT_FALSE(page.records());
}

TEST_F(FocusPreparation, RecordsAreStoredOnlyWhileTheirVersionHolds) {
  prepared_ = fold_records(20);
  database::store_result(*db_, canonical_signature(HERO), version(), {});
  FocusPage& page = make_page();
  load();
  ASSERT_TRUE(QTest::qWaitFor([&] { return prep_.started_count() == 1; }, 5000));
  add_hand();  // the data moves while the records are prepared
  prep_.release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page.preparing(); }, 5000));
  EXPECT_FALSE(page.records());
  EXPECT_FALSE(database::cached_records(db_->conn, HERO));

  // The added hand made the first stored result outdated, so one is stored for the new version
  // before the load can be ready again.
  database::store_result(*db_, canonical_signature(HERO), version(), {});
  load();
  ASSERT_TRUE(QTest::qWaitFor([&] { return prep_.started_count() == 2; }, 5000));
  prep_.release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return page.records().has_value(); }, 5000));
  EXPECT_EQ(page.records()->size(), prepared_.size());
  EXPECT_TRUE(database::cached_records(db_->conn, HERO));
  load();  // current cached records: no preparation
  EXPECT_FALSE(page.preparing());
  EXPECT_EQ(prep_.started_count(), 2);
}

TEST_F(FocusPreparation, TheHostReloadsFromThePagesOwnDatabase) {
  database::store_result(*db_, canonical_signature(HERO), version(), {});
  FocusPage& page = make_page();
  // The fixture gives up the page before the host gets it, so the two don't both delete it.
  page_.release();
  FocusHost host(&page);
  QTemporaryDir other_dir;
  database::PokerDatabase example((other_dir.path() + "/example.db").toStdString());
  // Taken before the refresh, because the load is applied later, while events are processed. A
  // result on the page afterwards must come from db_, as none was stored in the example database.
  const int before = page.loads_applied();
  host.refresh(example);  // the tour's example database: only its version is looked at
  ASSERT_TRUE(QTest::qWaitFor([&] { return page.loads_applied() > before; }, 5000));
  EXPECT_TRUE(page.model());
  EXPECT_TRUE(page.result());
  page.stop_analysis();
  // A preparation may still be held at this point. It has to be let go before the wait, and the
  // wait must end before the host and the example database leave scope.
  prep_.release();
  kit::wait_for_async_work(&host);
}

}  // namespace
}  // namespace quillrake::ui::improve::test
