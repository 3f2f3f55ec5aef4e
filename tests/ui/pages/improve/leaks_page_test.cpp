// The Leaks page against a real temporary database: the engine's look-up and background run with
// the run held, failed or finished through a seam, the views' drawing and the windows they open
// (recorded by a probe started in place of the program), motion off throughout.
#include "ui/pages/improve/leaks_page.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVariantAnimation>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/json_writer.h"
#include "config/data_home.h"
#include "database/database_fixture.h"
#include "database/engine_cache.h"
#include "database/engine_scope.h"
#include "database/engine_store.h"
#include "database/query_lock.h"
#include "leaks_host.h"
#include "test_paths.h"
#include "ui/kit/gate.h"
#include "ui/kit/leak_rows.h"
#include "ui/kit/motion_switch.h"
#include "ui/kit/pill_tabs.h"
#include "ui/kit/theme.h"
#include "ui/pages/improve/leaks_pieces.h"
#include "ui/pages/improve/opportunities_card.h"
#include "ui/pages/improve/overlap_container.h"
#include "ui/web/hand_list_web.h"
#include "ui/web/web_test_env.h"
#include "ui/web/web_window_launch.h"

namespace quillrake::ui::improve {
namespace {

namespace fs = std::filesystem;
using coaching::gto_matchup_leak_finder::GtoMatchupLeakEntry;
using coaching::gto_matchup_leak_finder::GtoMatchupRow;
using coaching::matchup_leak_finder::MatchupLeakEntry;

const QString ANALYSING_FIRST = QStringLiteral(
    "Analysing your decisions... The first run on a large database can take a minute; after "
    "that it opens instantly until new hands arrive.");
const QString UPDATING = QStringLiteral("Updating with your latest hands...");
const QString FAILED = QStringLiteral(
    "The leak engine couldn't finish this time; it will try again on the next refresh.");
const QString CASH_ONLY = QStringLiteral(
    "Biggest Opportunities covers cash games only for now: tournament stack depths change "
    "correct play too much to judge them the same way.");
const QString EXAMPLE_DATA = QStringLiteral(
    "Biggest Opportunities is worked out from your own imported hands, so the example data "
    "doesn't show it.");
const QString NO_MATCH = QStringLiteral(
    "No hands match the current Period / Stakes / Site filter \u2014 try widening it.");

const QString HERO = QString::fromUtf8(core::parsers::DEMO_HERO.data());

// Scopes that all hold every demo hand but differ in signature.
LeaksScope scope_until(int day) {
  // Only the last day differs, 1 to 3 January 2099 for days 1 to 3. That is enough for separate
  // signatures while the same hands stay in scope.
  LeaksScope scope;
  scope.d_from = base::Date{2000, 1, 1};
  scope.d_to = base::Date{2099, 1, day};
  return scope;
}

// Takes in hidden labels too. A null root gives an empty list, so has_text is false and
// count_starting is 0 when the page has no content.
std::vector<QString> label_texts(const QWidget* root) {
  std::vector<QString> out;
  if (root == nullptr) return out;
  for (const QLabel* label : root->findChildren<QLabel*>()) out.push_back(label->text());
  return out;
}

bool has_text(const QWidget* root, const QString& text) {
  for (const QString& t : label_texts(root)) {
    if (t == text) return true;
  }
  return false;
}

int count_starting(const QWidget* root, const QString& prefix) {
  int n = 0;
  for (const QString& t : label_texts(root)) n += t.startsWith(prefix) ? 1 : 0;
  return n;
}

// ---------------------------------------------------------------------------------------------
// The engine.

// What the seam saw of one run.
struct SeamRun {
  // Kept so that a test can ask later whether the page wanted this run to stop.
  database::StopCheck should_stop;
  // Tells runs apart, since the scopes used here differ only in their end date.
  std::optional<base::Date> d_to;
};

// Replaces the page's engine computation with one that notes its start, waits at a gate and then
// ends as outcome_ says. A test can therefore change the page's scope, pause it or write to the
// database while a run is certainly under way, and open the gate when it wants the run to end.
class LeaksEngineTest : public test::DatabaseTest<test::DataHomeTest> {
 protected:
  enum class Outcome { finish, fail, cancel };

  void SetUp() override {
    DatabaseTest::SetUp();
    kit::detail::set_motion_enabled(false);
    // The incomplete_nodes case has the same 120 in its expected message, so the two numbers must
    // change together.
    import_demo(120);
    host_ = std::make_unique<test::LeaksHost>(db_, HERO);
    host_->page()->compute_engine = [this](const std::string& path, const database::Scope& scope,
                                           const database::StopCheck& should_stop) {
      {
        // Protects runs_, which the worker fills while the test reads it. The lock ends before the
        // gate, as holding it there would block runs() and run() in the test.
        const std::lock_guard<std::mutex> hold(mutex_);
        runs_.push_back({should_stop, scope.d_to});
      }
      // outcome_ is read after this point, without a lock, so tests set it before they call
      // refresh.
      gate_.wait();
      switch (outcome_) {
        case Outcome::fail:
          throw std::runtime_error("disk on fire");
        case Outcome::cancel:
          throw database::EngineCancelled();
        case Outcome::finish:
          break;
      }
      // A late run: finishes whatever the stop says, so the result step has to drop it.
      return database::compute_readonly(path, scope);
    };
  }
  void TearDown() override {
    // Opened first, so that a run still held after a failed test can end. The wait then keeps the
    // host alive until no worker is left.
    gate_.open();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page()->has_running_workers(); }, 30000));
    // The host refers to the database of the base fixture, so it has to go before that is torn
    // down.
    host_.reset();
    // No value removes the override, leaving the next test with the normal setting.
    kit::detail::set_motion_enabled(std::nullopt);
    DatabaseTest::TearDown();
  }

  LeaksPage* page() const { return host_->page(); }
  int runs() {
    const std::lock_guard<std::mutex> hold(mutex_);
    return static_cast<int>(runs_.size());
  }
  // Returns a copy, so the caller needs no lock afterwards. at() throws when that run has not
  // started.
  SeamRun run(int i) {
    const std::lock_guard<std::mutex> hold(mutex_);
    return runs_.at(static_cast<size_t>(i));
  }

  void refresh(const LeaksScope& scope) { host_->refresh(scope); }
  // Waits until `n` runs have started and the look-ups behind them have been handled.
  void wait_runs(int n) {
    // Waits for exactly `n`, so one run too many fails here as well. The single worker left after
    // that is the held run itself, which shows that the look-ups have ended.
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs() == n; }, 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return page()->running_worker_count() == 1; }, 30000));
  }
  // Waits until nothing runs any more.
  void wait_idle() {
    // Both are needed: the worker may have ended while the page still has its result to handle,
    // and the flight then counts as active.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !page()->has_running_workers() && !page()->filtered_flight().active(); },
        30000));
  }
  std::string signature(const LeaksScope& scope) {
    // Uses only the hero and the period, which is enough for scopes from scope_until but not for
    // one with a stake or a site.
    return database::signature(
        database::Scope::of(HERO.toStdString()).during(scope.d_from, scope.d_to));
  }
  // A result left by store_stale does not count, since its version is no longer that of the data.
  bool stored_current(const LeaksScope& scope) {
    const std::lock_guard<std::recursive_mutex> hold(database::query_lock());
    return database::cached_result(db_, signature(scope)).current;
  }
  // A result stored for the scope at a version the data has left behind.
  void store_stale(const LeaksScope& scope) {
    coaching::EngineResult old;
    // Seven hands mark the old result, so it can be told from a fresh one worked out over the 120
    // demo hands.
    old.hands = 7;
    const std::lock_guard<std::recursive_mutex> hold(database::query_lock());
    ASSERT_TRUE(database::store_result(db_, signature(scope), "0:0:0:0", old));
  }

  test::Gate gate_;
  Outcome outcome_ = Outcome::finish;
  std::unique_ptr<test::LeaksHost> host_;
  std::mutex mutex_;
  std::vector<SeamRun> runs_;
};

// Declared ahead because EngineCase holds a pointer to one of its member functions.
class EngineStates;

// One row of the table below: how to drive the page, then what it must show, how many runs it may
// start and whether a current result must be stored.
struct EngineCase {
  const char* name;
  void (EngineStates::*drive)();
  QString message;
  QString status;
  bool result_shown;
  int runs;
  bool stored;  // a current result is stored for scope_until(1)
};

// Lets GoogleTest name the case in its messages instead of printing the bytes of the struct.
void PrintTo(const EngineCase& c, std::ostream* os) { *os << c.name; }

class EngineStates : public LeaksEngineTest, public ::testing::WithParamInterface<EngineCase> {
 public:
  // Marks the decision nodes as out of date. The page must answer with the history message and
  // start no run, and the old result stored here must not appear.
  void drive_incomplete() {
    db_.set_derived_state("decision_nodes_version", "0");
    db_.conn.commit();
    store_stale(scope_until(1));  // the cache is not even looked at
    refresh(scope_until(1));
    wait_idle();
    EXPECT_EQ(page()->engine_message(),
              QString::fromStdString(database::history_message("stale", db_.hand_count())));
  }
  // The old result is shown with the updating note for as long as the run is held. Once the gate
  // opens, the new result takes its place and the note goes.
  void drive_stale_then_stored() {
    store_stale(scope_until(1));
    refresh(scope_until(1));
    wait_runs(1);
    ASSERT_TRUE(page()->engine_result());
    EXPECT_EQ(page()->engine_result()->hands, 7);
    EXPECT_EQ(page()->engine_status(), UPDATING);
    ASSERT_NE(page()->content(), nullptr);
    EXPECT_TRUE(has_text(page()->content(), UPDATING));
    gate_.open();
    wait_idle();
    // More than the seven hands of the old result, so the page has taken over the new one.
    EXPECT_GT(page()->engine_result()->hands, 7);
    EXPECT_FALSE(has_text(page()->content(), UPDATING));
  }
  // Changes to a tournament scope while a cash run is held. The run is told to stop, yet the seam
  // lets it finish, so its late result reaches the page and has to be dropped there.
  void drive_tournament() {
    refresh(scope_until(1));
    wait_runs(1);
    LeaksScope tournament = scope_until(1);
    tournament.session_type = "tournament";
    refresh(tournament);
    EXPECT_TRUE(run(0).should_stop());
    EXPECT_EQ(page()->engine_message(), CASH_ONLY);
    gate_.open();
    wait_idle();
  }
  // Commits a new hand after the run has started and before the gate lets it compute. The table
  // expects that result to be neither shown nor stored, with the first message left in place.
  void drive_import_mid_run() {
    refresh(scope_until(1));
    wait_runs(1);
    {
      const std::lock_guard<std::recursive_mutex> hold(database::query_lock());
      db_.conn.execute("INSERT INTO hands (hand_id, session_type) VALUES ('late', 'cash')");
      db_.conn.commit();
    }
    gate_.open();
    wait_idle();
  }
  // Holds the run for day 2 and then asks for day 3 and day 1. Only the latest request may wait
  // behind a running one, so day 3 never runs and the total is two runs, not three.
  void drive_two_filter_changes() {
    refresh(scope_until(2));
    wait_runs(1);
    refresh(scope_until(3));
    refresh(scope_until(1));
    // Look-ups are answered later, so the test waits until day 1 is the one pending. Opening the
    // gate earlier could let day 3 start.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          const auto& pending = page()->filtered_flight().pending();
          return pending && pending->signature == signature(scope_until(1));
        },
        30000));
    EXPECT_TRUE(run(0).should_stop());
    gate_.open();
    wait_idle();
    EXPECT_EQ(run(1).d_to, scope_until(1).d_to);
  }
  // With an old result on the page a failure stays quiet: that result remains, and both the
  // message and the note end up empty.
  void drive_failure_with_result() {
    store_stale(scope_until(1));
    outcome_ = Outcome::fail;
    refresh(scope_until(1));
    wait_runs(1);
    gate_.open();
    wait_idle();
  }
  // With nothing to fall back on, the failure text has to be drawn in the card and not just kept
  // as the page's message.
  void drive_failure_without_result() {
    outcome_ = Outcome::fail;
    refresh(scope_until(1));
    wait_runs(1);
    gate_.open();
    wait_idle();
    EXPECT_TRUE(has_text(page()->content(), FAILED));
  }
  // A cancelled run is no failure, so the first message stays and the failure text does not
  // appear.
  void drive_cancelled() {
    outcome_ = Outcome::cancel;
    refresh(scope_until(1));
    wait_runs(1);
    gate_.open();
    wait_idle();
  }
  // An in-memory database belongs to its own connection, so a run could not open it by path. The
  // page must explain this with the example-data text and start nothing.
  void drive_in_memory() {
    example_ = std::make_unique<database::PokerDatabase>(":memory:");
    test::import_demo_hands(*example_, 30);
    host_->refresh(*example_, scope_until(1));
    wait_idle();
    EXPECT_TRUE(has_text(page()->content(), EXAMPLE_DATA));
  }

  // A member, because the host goes on pointing at it after the drive function returns. TearDown
  // destroys the host first.
  std::unique_ptr<database::PokerDatabase> example_;
};

// Each drive function leaves the page idle, so these checks see its final state. Storage is judged
// for day 1 whichever scopes were used on the way, and a gate that timed out would mean that a run
// was not really held.
TEST_P(EngineStates, EndWithWhatTheRunAllows) {
  const EngineCase& c = GetParam();
  (this->*c.drive)();
  EXPECT_EQ(page()->engine_message(), c.message);
  EXPECT_EQ(page()->engine_status(), c.status);
  EXPECT_EQ(page()->engine_result().has_value(), c.result_shown);
  EXPECT_EQ(runs(), c.runs);
  EXPECT_EQ(stored_current(scope_until(1)), c.stored);
  EXPECT_FALSE(gate_.timed_out());
}

// The values follow the fields of EngineCase. failure_keeps_the_result, for example, expects a
// result on the page but none stored as current, because the one shown is the stale one.
INSTANTIATE_TEST_SUITE_P(
    Table, EngineStates,
    ::testing::Values(EngineCase{"incomplete_nodes", &EngineStates::drive_incomplete,
                                 QString::fromStdString(database::history_message("stale", 120)),
                                 "", false, 0, false},
                      EngineCase{"stale_then_stored", &EngineStates::drive_stale_then_stored, "",
                                 "", true, 1, true},
                      EngineCase{"tournament_stops_and_drops_the_late_result",
                                 &EngineStates::drive_tournament, CASH_ONLY, "", false, 1, false},
                      EngineCase{"import_commits_mid_run", &EngineStates::drive_import_mid_run,
                                 ANALYSING_FIRST, "", false, 1, false},
                      EngineCase{"two_quick_filter_changes",
                                 &EngineStates::drive_two_filter_changes, "", "", true, 2, true},
                      EngineCase{"failure_keeps_the_result",
                                 &EngineStates::drive_failure_with_result, "", "", true, 1, false},
                      EngineCase{"failure_without_a_result",
                                 &EngineStates::drive_failure_without_result, FAILED, "", false, 1,
                                 false},
                      EngineCase{"stopped_run_is_silent", &EngineStates::drive_cancelled,
                                 ANALYSING_FIRST, "", false, 1, false},
                      EngineCase{"in_memory_database", &EngineStates::drive_in_memory, EXAMPLE_DATA,
                                 "", false, 0, false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A pause stops the held run and keeps new scopes from being looked up. Resuming allows look-ups
// again but starts none, while stopping closes the flight, so that a later refresh brings no run.
// The counters check that the Focus side is told at each step.
TEST_F(LeaksEngineTest, PauseHoldsLookUpsAndStopClosesTheFlight) {
  int focus_paused = 0;
  int focus_resumed = 0;
  int focus_stopped = 0;
  int cleared = 0;
  // Takes the place of the fixture's host, and with it goes the seam set in SetUp, so another is
  // installed below. The callbacks are matched by position: stopped, paused, resumed and cleared
  // follow the empty first one.
  host_ = std::make_unique<test::LeaksHost>(db_, HERO, QStringLiteral("\u00a3"),
                                            LeaksPageHost{{},
                                                          [&] { ++focus_stopped; },
                                                          [&] { ++focus_paused; },
                                                          [&] { ++focus_resumed; },
                                                          [&] { ++cleared; }});
  // Unlike the fixture's seam, this one passes the stop check on, so the computation can see that
  // it has been stopped.
  host_->page()->compute_engine = [this](const std::string& path, const database::Scope& scope,
                                         const database::StopCheck& stop) {
    {
      const std::lock_guard<std::mutex> hold(mutex_);
      runs_.push_back({stop, scope.d_to});
    }
    gate_.wait();
    return database::compute_readonly(path, scope, stop);
  };
  refresh(scope_until(1));
  wait_runs(1);
  page()->pause_analysis();
  EXPECT_TRUE(run(0).should_stop());
  EXPECT_EQ(focus_paused, 1);
  refresh(scope_until(2));  // nothing looked up while paused
  // The one worker is the run still held at the gate; a look-up for the second scope would make it
  // two.
  EXPECT_EQ(page()->running_worker_count(), 1);
  gate_.open();
  wait_idle();
  page()->resume_analysis();
  EXPECT_EQ(focus_resumed, 1);
  EXPECT_EQ(cleared, 1);
  EXPECT_EQ(runs(), 1);  // resuming starts nothing by itself
  page()->stop_analysis();
  EXPECT_EQ(focus_stopped, 1);
  EXPECT_TRUE(page()->filtered_flight().closed());
  refresh(scope_until(3));
  wait_idle();
  EXPECT_EQ(runs(), 1);
}

TEST_F(LeaksEngineTest, ALookUpAnsweringAfterAPauseIsShownButStartsNoRun) {
  {
    // The look-up waits for the lock while the pause comes.
    const std::lock_guard<std::recursive_mutex> hold(database::query_lock());
    // refresh() loads on this thread and can take the recursive lock again. The look-up on its
    // worker thread has to wait until the block ends, by which time the page is paused.
    refresh(scope_until(1));
    page()->pause_analysis();
  }
  EXPECT_TRUE(QTest::qWaitFor([&] { return !page()->engine_message().isEmpty(); }, 30000));
  EXPECT_EQ(page()->engine_message(), ANALYSING_FIRST);
  wait_idle();
  // The look-up found no stored result, which would normally lead to a run, but the pause came
  // first.
  EXPECT_EQ(runs(), 0);
  EXPECT_FALSE(page()->filtered_flight().active());
}

// ---------------------------------------------------------------------------------------------
// The pills' overlap.

// The bottom handed over at once, or made in the container and handed over after.
class OverlapContainerTest : public ::testing::TestWithParam<bool> {};

// Uses a top 32 pixels high and an overlap of 16, so the bottom starts halfway down the top. Both
// ways of handing over the bottom must end in the same sizes and positions.
TEST_P(OverlapContainerTest, LaysTheTopOverTheBottomsEdge) {
  const bool made_inside = GetParam();
  auto* top = new QLabel(QStringLiteral("pills"));
  top->setFixedHeight(32);
  const QString words = QStringLiteral("a card whose words wrap when it is narrow enough");
  std::unique_ptr<OverlapContainer> made;
  QLabel* bottom = nullptr;
  if (made_inside) {
    made = std::make_unique<OverlapContainer>(top, 16);
    // Until a bottom is set, the container is sized by the top alone.
    EXPECT_EQ(made->sizeHint(), top->sizeHint());
    EXPECT_FALSE(made->hasHeightForWidth());
    bottom = new QLabel(words, made.get());
  } else {
    bottom = new QLabel(words);
  }
  bottom->setWordWrap(true);
  bottom->hide();  // hidden on purpose before: shown with the container all the same
  if (made_inside) {
    made->set_bottom(bottom);
  } else {
    made = std::make_unique<OverlapContainer>(top, bottom, 16);
  }
  OverlapContainer& box = *made;
  EXPECT_EQ(bottom->parentWidget(), &box);
  // The overlap is counted once: the top adds just the 16 pixels that stay clear of the bottom.
  EXPECT_EQ(box.sizeHint().height(), 32 - 16 + bottom->sizeHint().height());
  EXPECT_EQ(box.minimumSizeHint(), box.sizeHint());
  EXPECT_TRUE(box.hasHeightForWidth());
  // The bottom has the full width, so its wrapped height at 120 is added to the 16 clear pixels.
  EXPECT_EQ(box.heightForWidth(120), 16 + bottom->heightForWidth(120));
  box.resize(300, 100);
  box.show();
  EXPECT_TRUE(top->isVisible());
  EXPECT_TRUE(bottom->isVisible());
  EXPECT_EQ(top->geometry(), QRect(0, 0, 300, 32));
  // Starts at 16 and takes what is left of the 100 pixels, which is 84.
  EXPECT_EQ(bottom->geometry(), QRect(0, 16, 300, 84));
  // The top is painted last, over the bottom.
  EXPECT_EQ(box.children().indexOf(top), box.children().size() - 1);
  // Less than the 16 pixels at which the bottom starts. Its height must stop at 0 and not become
  // -6.
  box.resize(300, 10);
  EXPECT_EQ(bottom->geometry().height(), 0);
}

INSTANTIATE_TEST_SUITE_P(BottomHandedOver, OverlapContainerTest, ::testing::Bool(),
                         [](const auto& test_info) {
                           return std::string(test_info.param ? "made_inside" : "moved_in");
                         });

// Heights kept by a wrapping label match a plain label's at every width, and a change of its
// text or style is measured afresh.
TEST(WrapLabel, KeepsHeightsOnlyWhileNothingTheyDependOnChanges) {
  const QString sheet = QStringLiteral("color:#e6edf3;font-size:12px;font-weight:400;");
  const QString words = QStringLiteral(
      "Each leak is priced using your own actual results when "
      "you continue vs. when you fold in that exact matchup");
  QLabel plain(words);
  plain.setStyleSheet(sheet);
  plain.setWordWrap(true);
  // The label is fully set up before wrapping() gets it, so the checks below show that the name,
  // property, style and word wrap are carried over.
  std::unique_ptr<WrapLabel> kept(wrapping([&] {
    auto* l = new QLabel(words);
    l->setStyleSheet(sheet);
    l->setObjectName(QStringLiteral("lead"));
    l->setProperty("countup", true);
    l->setWordWrap(true);
    return l;
  }()));
  EXPECT_EQ(kept->objectName(), QStringLiteral("lead"));
  EXPECT_TRUE(kept->property("countup").toBool());
  EXPECT_EQ(kept->styleSheet(), sheet);
  ASSERT_TRUE(kept->wordWrap());
  int most = 0;
  // The second round asks for the same widths again, which is when heights kept from the first
  // round can be used.
  for (int round = 0; round < 2; ++round) {
    // Goes through 38 widths, from 40 to 891.
    for (int w = 40; w <= 900; w += 23) {
      EXPECT_EQ(kept->heightForWidth(w), plain.heightForWidth(w)) << "width " << w;
      most = std::max(most, kept->heightForWidth(w));
    }
  }
  // Shows that the text did wrap at some widths; otherwise equal heights would prove little.
  EXPECT_GT(most, kept->heightForWidth(900));  // narrow widths wrapped

  const int at_200 = kept->heightForWidth(200);
  // Each change from here on must make the label forget its kept heights. The doubled text needs
  // more room at the same width, so a height left from before would be too small.
  kept->setText(words + QLatin1Char(' ') + words);
  plain.setText(words + QLatin1Char(' ') + words);
  EXPECT_GT(kept->heightForWidth(200), at_200);
  EXPECT_EQ(kept->heightForWidth(200), plain.heightForWidth(200));
  const QString bigger = QStringLiteral("color:#e6edf3;font-size:20px;font-weight:400;");
  kept->setStyleSheet(bigger);
  plain.setStyleSheet(bigger);
  EXPECT_EQ(kept->heightForWidth(200), plain.heightForWidth(200));
  // Margins change the height without touching text or style, so they have to be noticed as well.
  kept->setContentsMargins(0, 10, 0, 10);
  plain.setContentsMargins(0, 10, 0, 10);
  EXPECT_EQ(kept->heightForWidth(200), plain.heightForWidth(200));
}

// ---------------------------------------------------------------------------------------------
// The Biggest Opportunities card on fixture results.

coaching::Leak finding(const std::string& id, long long level = 2) {
  coaching::Leak leak;
  leak.leak_id = id;
  leak.title = "Finding " + id;
  leak.level = level;
  leak.level_name = "Behavioural pattern";
  leak.confidence = "Medium";
  leak.impact = "Low";
  // Not a word the card has its own wording for; a test below checks that it is shown unchanged.
  leak.trend = "sideways";
  leak.sample = 340;
  leak.frequency_per_1000 = 12.5;
  return leak;
}

// Goes through the card's states: no result yet, a message in place of the list, a note beside the
// list, and a result without opportunities.
TEST(OpportunitiesCard, MessageStatusAndEmptyStates) {
  // With motion on, numbers could still be counting up when the texts are read.
  kit::detail::set_motion_enabled(false);
  const auto none = [](const coaching::Leak&) {};
  // No result yet: the card says it is analysing and leaves out the line with the hand count.
  std::unique_ptr<QFrame> card(build_opportunities_card(std::nullopt, none, none));
  EXPECT_TRUE(has_text(card.get(), QStringLiteral("Analysing your decisions...")));
  EXPECT_EQ(count_starting(card.get(), QStringLiteral("from ")), 0);

  coaching::EngineResult result;
  result.hands = 2935;
  result.decisions = 3998;
  result.opportunities = {finding("a")};
  // A message replaces the list even with a result.
  card.reset(build_opportunities_card(result, none, none, UPDATING, CASH_ONLY));
  EXPECT_TRUE(has_text(card.get(), QStringLiteral("from 2,935 hands and 3,998 of your decisions")));
  EXPECT_TRUE(has_text(card.get(), CASH_ONLY));
  EXPECT_TRUE(has_text(card.get(), UPDATING));
  EXPECT_FALSE(has_text(card.get(), QStringLiteral("Finding a")));
  // A status leaves the list in place.
  card.reset(build_opportunities_card(result, none, none, UPDATING));
  EXPECT_TRUE(has_text(card.get(), QStringLiteral("Finding a")));

  // No opportunities: the refusal, the watch list and the closing paragraph.
  result.opportunities.clear();
  // One more than the card lists: w0 to w5 get a row, and w6 is left out.
  for (int i = 0; i < 7; ++i) result.watching.push_back(finding("w" + std::to_string(i)));
  card.reset(build_opportunities_card(result, none, none));
  EXPECT_EQ(count_starting(card.get(), QStringLiteral("Nothing stands out strongly enough")), 1);
  EXPECT_EQ(card->findChildren<QFrame*>(QStringLiteral("watchRow")).size(), 6);
  EXPECT_EQ(count_starting(card.get(), QStringLiteral("Finding w6")), 0);
  EXPECT_TRUE(has_text(card.get(), QString::fromUtf8(HOW_IT_WORKS)));
  kit::detail::set_motion_enabled(std::nullopt);
}

TEST(OpportunitiesCard, PanelsThreadsAndEvidenceButtons) {
  std::vector<std::string> studied;
  coaching::EngineResult result;
  // The rank is the place in this list, so a is 1, b is 2 and c is 3, whatever their levels.
  result.opportunities = {finding("a", 3), finding("b", 1), finding("c", 2)};
  // Only c gets evidence, so its buttons work while those of a stay off.
  result.opportunities[2].evidence = coaching::Evidence{{"h1", "h2"}, 2, {}, -3.5};
  // "zz" is not among the opportunities. That leaves a alone in this cluster, and one finding is
  // no common thread.
  coaching::Cluster lonely{"t1", "Lonely thread", {"a", "zz"}};
  // Lists c before a, so the card must write #3 ahead of #1 and not sort the ranks.
  coaching::Cluster thread{"t2", "Calling too much", {"c", "a"}};
  result.clusters = {lonely, thread};
  std::unique_ptr<QFrame> card(build_opportunities_card(
      result, [&](const coaching::Leak& l) { studied.push_back(l.leak_id); },
      [](const coaching::Leak&) {}));
  // Ranks in the cluster's own id order; a cluster with one opportunity says nothing.
  EXPECT_TRUE(has_text(card.get(), QStringLiteral("Common thread: Calling too much (#3, #1)")));
  EXPECT_EQ(count_starting(card.get(), QStringLiteral("Common thread: Lonely")), 0);
  const QList<QFrame*> panels = card->findChildren<QFrame*>(QStringLiteral("oppPanel"));
  ASSERT_EQ(panels.size(), 3);
  // Without evidence: both buttons off and "+0 bb" in the summary.
  const auto* study_a = panels[0]->findChild<QPushButton*>(QStringLiteral("studyButton"));
  const auto* view_a = panels[0]->findChild<QPushButton*>(QStringLiteral("viewButton"));
  EXPECT_FALSE(study_a->isEnabled());
  EXPECT_FALSE(view_a->isEnabled());
  EXPECT_EQ(count_starting(panels[0], QStringLiteral("340 spots  \u00b7  12.5 per 1,000 hands  "
                                                     "\u00b7  your result in these spots: +0 bb")),
            1);
  // A trend outside the table shows as it is.
  EXPECT_TRUE(has_text(panels[0], QStringLiteral("sideways")));
  auto* study_c = panels[2]->findChild<QPushButton*>(QStringLiteral("studyButton"));
  EXPECT_TRUE(study_c->isEnabled());
  // The two hands are h1 and h2 from the evidence.
  EXPECT_EQ(study_c->toolTip(),
            QStringLiteral("Study this: 2 representative hands in the replayer, newest first"));
  study_c->click();
  EXPECT_EQ(studied, std::vector<std::string>{"c"});
  // Level colours on the rank numbers: 3 RED, 1 DIM.
  EXPECT_TRUE(panels[0]->styleSheet().contains(QLatin1String(kit::RED)));
  EXPECT_TRUE(panels[1]->styleSheet().contains(QLatin1String(kit::DIM)));
}

// ---------------------------------------------------------------------------------------------
// The page's views, with loads of our own and the launches recorded.

MatchupLeakEntry matchup(const std::string& hero, double hero_fold, double pool_fold, double impact,
                         double fold_bb100 = -20.0, double continue_bb100 = 15.0) {
  MatchupLeakEntry leak;
  leak.decision_type = "vs_open";
  leak.hero_position = hero;
  leak.opponent_position = "BTN";
  leak.label = hero + " vs BTN open";
  leak.n = 400;
  leak.fold_n = 220;
  leak.continue_n = 180;
  leak.hero_fold_pct = hero_fold;
  leak.population_fold_pct = pool_fold;
  leak.impact_bb100 = impact;
  leak.fold_bb100 = fold_bb100;
  leak.continue_bb100 = continue_bb100;
  return leak;
}

// The two hand ids are those of the GTO rows used with it, so a window opened from this leak has
// hands to show.
GtoMatchupLeakEntry gto_leak(double impact) {
  GtoMatchupLeakEntry leak;
  leak.decision_type = "vs_open";
  leak.hero_position = "BB";
  leak.opponent_position = "BTN";
  leak.label = "BB vs BTN open";
  leak.n = 240;
  leak.hero_fold_pct = 62.0;
  leak.gto_fold_pct = 40.0;
  leak.impact_bb100 = impact;
  leak.leak_hand_ids = {"demo-1", "demo-2"};
  return leak;
}

// Sets the program that windows are launched with and clears it in the destructor, so a test that
// ends early does not leave the probe in place for the next one.
struct ExecutableGuard {
  explicit ExecutableGuard(fs::path exe) { web::set_launch_executable(std::move(exe)); }
  ~ExecutableGuard() { web::set_launch_executable({}); }
};

// Tests the drawing of the views with loads made by hand. Windows are not really opened: the probe
// runs in place of the program and writes down the arguments it was given.
class LeaksViewTest : public test::DatabaseTest<test::DataHomeTest> {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    kit::detail::set_motion_enabled(false);
    import_demo(60);
    host_ = std::make_unique<test::LeaksHost>(db_, HERO);
    // Ends any run at once without a result, so that none can arrive and redraw the page in the
    // middle of a test.
    host_->page()->compute_engine = [](const std::string&, const database::Scope&,
                                       const database::StopCheck&) -> database::ReadOnlyResult {
      throw database::EngineCancelled();
    };
  }
  void TearDown() override {
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page()->has_running_workers(); }, 30000));
    host_.reset();
    kit::detail::set_motion_enabled(std::nullopt);
    DatabaseTest::TearDown();
  }
  LeaksPage* page() const { return host_->page(); }

  // Draws a load of our own on the page.
  void render(const LeaksPageArgs& args, GtoRows rows = {}) {
    // Goes straight to the host's render step, so begin_refresh is not called and state such as
    // open explain panels is kept.
    test::LeaksLoad load;
    load.args = args;
    load.gto_rows = std::move(rows);
    host_->render(load);
  }
  // Runs `act` and returns the payload of the window it opened.
  base::Json launched(const std::string& identifier, const std::function<void()>& act) {
    // A new file for each launch, so that the output of an earlier one cannot end the wait. The
    // probe gets the path through its environment, which is why the variable is set before `act`
    // runs.
    const fs::path out = tmp_.path() / ("probe_" + std::to_string(++launches_) + ".txt");
    test::ScopedEnv probe_out("QUILLRAKE_PROBE_OUT", out.string());
    act();
    EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(out); }, 20000));
    if (!fs::exists(out)) return {};
    const std::string args = test::read_file(out);
    // The probe writes one argument per line: the switch, the window's identifier and the path of
    // the payload file. Past the head only the path and its newline are left, and the newline is
    // cut off before the file is read.
    const std::string head = "--webview\n" + identifier + "\n";
    EXPECT_EQ(args.rfind(head, 0), 0u) << args;
    const std::string path = args.substr(head.size());
    return base::read_json(test::read_file(path.substr(0, path.size() - 1)));
  }

  test::ScopedTempFolder tmp_;
  ExecutableGuard exe_{LAUNCH_PROBE};
  int launches_ = 0;
  std::unique_ptr<test::LeaksHost> host_;
};

// The number of renders shows whether a click drew anything. The chosen view must also outlast a
// load that has no hands and therefore draws no pills.
TEST_F(LeaksViewTest, PillsSwitchViewsAndANoMatchLoadDrawsNoPills) {
  LeaksPageArgs args;
  args.hand_count = 60;
  render(args);
  const int drawn = page()->render_count();
  auto* pills = page()->findChild<kit::PillTabs*>();
  ASSERT_NE(pills, nullptr);
  // The current pill does nothing.
  pills->button(QStringLiteral("Biggest Opportunities"))->click();
  EXPECT_EQ(page()->render_count(), drawn);
  pills->button(QStringLiteral("Leaks by Position"))->click();
  EXPECT_EQ(page()->render_count(), drawn + 1);
  EXPECT_EQ(page()->view(), QStringLiteral("Leaks by Position"));
  EXPECT_TRUE(
      has_text(page()->content(), QStringLiteral("No leak found with enough hands to trust yet.")));

  // No hand in scope while the database holds some: the line alone.
  args.hand_count = 0;
  render(args);
  EXPECT_EQ(page()->content(), nullptr);
  EXPECT_TRUE(has_text(page(), NO_MATCH));
  // Replaced widgets are deleted later through the event queue. Sending those events now keeps
  // findChild from finding the old pills.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(page()->findChild<kit::PillTabs*>(), nullptr);
  // The view survives.
  args.hand_count = 60;
  render(args);
  EXPECT_EQ(page()->view(), QStringLiteral("Leaks by Position"));
}

// Takes a graphics effect on the content as the sign of an entry fade. The first real drawing and
// a change of view have one; a refresh and a change of category do not.
TEST_F(LeaksViewTest, EntryAnimationsPlayOnTheFirstDrawingAndAfterASwitchOnly) {
  kit::detail::set_motion_enabled(true);
  LeaksPageArgs args;
  // A load without hands in scope draws the line only and keeps the first drawing's fade.
  render(args);
  EXPECT_EQ(page()->content(), nullptr);
  args.hand_count = 60;
  render(args);
  EXPECT_NE(page()->content()->graphicsEffect(), nullptr);
  render(args);  // a refresh's drawing
  EXPECT_EQ(page()->content()->graphicsEffect(), nullptr);
  page()->on_leak_category_changed(QStringLiteral("Showdown"));
  EXPECT_EQ(page()->content()->graphicsEffect(), nullptr);
  page()->on_leaks_view_changed(QStringLiteral("Your Leaks"));
  EXPECT_NE(page()->content()->graphicsEffect(), nullptr);
  // Choosing the view already shown is no switch, so it must not give the next drawing a fade.
  page()->on_leaks_view_changed(QStringLiteral("Your Leaks"));  // the current pill
  render(args);
  EXPECT_EQ(page()->content()->graphicsEffect(), nullptr);
  kit::detail::set_motion_enabled(false);
}

// Three priced matchup leaks: the second is wider but cheaper; the third's worse branch costs
// -4.9, the first's -5.0.
LeaksPageArgs three_matchups() {
  LeaksPageArgs args;
  args.hand_count = 60;
  // The numbers are the hero's fold rate, the pool's, the impact, and the results of folding and
  // of continuing. The gaps are 5, 20 and 10 points, while the impacts fall from 0.8 to 0.2, so
  // the widest gap is not the dearest leak.
  args.matchup_leaks = {matchup("BB", 55.0, 50.0, 0.8, -5.0, 15.0), matchup("SB", 70.0, 50.0, 0.4),
                        matchup("CO", 60.0, 50.0, 0.2, -4.9, 10.0)};
  return args;
}

// The page as it shows in its scroll page, once every layout has settled.
QImage shown(test::LeaksHost& host) {
  // Old widgets have to be gone before the layouts settle, and events are processed twice because
  // laying out one widget can ask for another pass.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  return host.scroll()->grab().toImage();
}

// Views already built are kept hidden and shown again on a switch back, and a new load throws them
// away. The QPointer tells the two apart: it still points to the widget after the switch and is
// null after the load.
TEST_F(LeaksViewTest, ASwitchBackShowsTheBuiltViewAndTheNextDrawingBuildsItAgain) {
  render(three_matchups());
  page()->on_leaks_view_changed(QStringLiteral("Leaks by Matchup"));
  const QPointer<QWidget> matchup = page()->content();
  ASSERT_NE(matchup, nullptr);
  const int drawn = page()->render_count();
  page()->on_leaks_view_changed(QStringLiteral("Your Leaks"));
  EXPECT_TRUE(matchup->isHidden());
  page()->on_leaks_view_changed(QStringLiteral("Leaks by Matchup"));
  EXPECT_EQ(page()->content(), matchup.data());
  EXPECT_FALSE(matchup->isHidden());
  // Both switches count as renders, although the second only showed a view that was already built.
  EXPECT_EQ(page()->render_count(), drawn + 2);
  // Only the shown view takes room under the pills.
  auto* stack = qobject_cast<OverlapContainer*>(matchup->parentWidget());
  ASSERT_NE(stack, nullptr);
  EXPECT_EQ(stack->bottom(), matchup.data());

  render(three_matchups());  // a refresh's drawing
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(matchup.isNull());
  EXPECT_TRUE(has_text(page()->content(), QStringLiteral("Priced in bb/100")));
}

// Compares pictures: a view changed while hidden and then shown again must match, pixel for pixel,
// one built anew with the same panels open.
TEST_F(LeaksViewTest, AViewShownAgainLooksAsAFreshDrawingOfIt) {
  // A fixed window size, so that the two pictures can be compared.
  host_->scroll()->resize(1000, 800);
  host_->scroll()->show();
  const LeaksPageArgs args = three_matchups();
  render(args);
  page()->on_leaks_view_changed(QStringLiteral("Leaks by Matchup"));
  page()->on_matchup_info_toggled(1);
  (void)shown(*host_);
  page()->on_leaks_view_changed(QStringLiteral("Leaks by Position"));
  (void)shown(*host_);
  // An explain panel shut while its view is hidden redraws its card there.
  page()->on_matchup_info_toggled(1);
  page()->on_matchup_info_toggled(2);
  page()->on_leaks_view_changed(QStringLiteral("Leaks by Matchup"));
  const QImage again = shown(*host_);
  EXPECT_EQ(page()->matchup_expanded(), std::set<int>{2});
  render(args);  // the same view and panels, every widget new
  const QImage fresh = shown(*host_);
  ASSERT_EQ(again.size(), fresh.size());
  EXPECT_TRUE(again == fresh);
  // Makes sure the scroll page took its height from the long view, and not merely from the window
  // of 800 pixels.
  EXPECT_GT(host_->scroll()->widget()->height(), 800);  // the view, taller than the window
}

// When the look-up answers while another view is on screen, the hidden opportunities view is out
// of date. It has to be built again on the next switch and must then carry the engine's message.
TEST_F(LeaksViewTest, AnEngineResultDrawsTheOpportunitiesViewAgainWhenItNextShows) {
  render(three_matchups());
  const QPointer<QWidget> opportunities = page()->content();
  page()->on_leaks_view_changed(QStringLiteral("Leaks by Matchup"));
  page()->refresh_engine();  // the look-up answers with a note while another view shows
  EXPECT_TRUE(QTest::qWaitFor([&] { return !page()->has_running_workers(); }, 30000));
  ASSERT_FALSE(page()->engine_message().isEmpty());
  page()->on_leaks_view_changed(QStringLiteral("Biggest Opportunities"));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(opportunities.isNull());
  ASSERT_NE(page()->content(), nullptr);
  EXPECT_TRUE(has_text(page()->content(), page()->engine_message()));
}

// Leaves a view while its numbers are still counting and comes back. The new count must aim at the
// real values, not at the half-counted text the labels held at that moment.
TEST_F(LeaksViewTest, NumbersOfAViewShownAgainMidCountEndOnTheirOwnText) {
  const LeaksPageArgs args = three_matchups();
  render(args);
  page()->on_leaks_view_changed(QStringLiteral("Leaks by Matchup"));
  // Collects the texts of the labels marked for counting, in a fixed order, so that two moments
  // can be compared.
  const auto counted = [&] {
    QStringList texts;
    for (QLabel* label : page()->content()->findChildren<QLabel*>())
      if (label->property("countup").toBool()) texts << label->text();
    return texts;
  };
  // Taken with motion off, so these are the final texts.
  const QStringList expected = counted();
  ASSERT_FALSE(expected.isEmpty());

  kit::detail::set_motion_enabled(true);
  page()->on_leaks_view_changed(QStringLiteral("Your Leaks"));
  page()->on_leaks_view_changed(QStringLiteral("Leaks by Matchup"));  // counting from 0
  EXPECT_NE(counted(), expected);
  page()->on_leaks_view_changed(QStringLiteral("Your Leaks"));
  page()->on_leaks_view_changed(QStringLiteral("Leaks by Matchup"));  // again, mid-count
  int running = 0;
  for (QVariantAnimation* animation : page()->content()->findChildren<QVariantAnimation*>()) {
    if (animation->state() != QAbstractAnimation::Running) continue;
    ++running;
    // Jumps to the end instead of waiting for the animation to play out.
    animation->setCurrentTime(animation->totalDuration());
  }
  // Without a running animation the last comparison would pass without testing a count.
  EXPECT_GT(running, 0);
  EXPECT_EQ(counted(), expected);
  kit::detail::set_motion_enabled(false);
}

// Covers how long explain panels stay open and which cards get the caveat about a folding branch
// that costs almost nothing.
TEST_F(LeaksViewTest, ExplainPanelsStayOpenUntilRefreshAndCaveatFollowsTheWorseBranch) {
  const LeaksPageArgs args = three_matchups();
  render(args);
  page()->on_leaks_view_changed(QStringLiteral("Leaks by Matchup"));
  QWidget* content = page()->content();
  // The impacts 0.8, 0.4 and 0.2 add up to 1.4.
  EXPECT_TRUE(has_text(content, QStringLiteral("3 priced leaks cost you about 1.4 bb/100, combined "
                                               "\u2014 and it's not the one with the "
                                               "biggest-looking gap.")));
  // The second leak folds 70 against 50, a gap of 20 points, and the first 55 against 50, a gap of
  // 5, yet the first has twice the impact.
  EXPECT_TRUE(has_text(content, QStringLiteral("Why a 20.0pp gap is worth less than a 5.0pp one")));
  const QList<QFrame*> cards = content->findChildren<QFrame*>(QStringLiteral("matchupCard"));
  ASSERT_EQ(cards.size(), 3);
  // The two cards sit on either side of the caveat's limit: a worse branch of -5.0 gets none, one
  // of -4.9 does.
  EXPECT_EQ(count_starting(cards[0], QStringLiteral("\u26a0")), 0);
  EXPECT_TRUE(
      has_text(cards[2], QStringLiteral("\u26a0 folding here already costs ~0 bb/100 \u2014 "
                                        "see note")));

  page()->on_matchup_info_toggled(0);
  page()->on_matchup_info_toggled(2);
  EXPECT_EQ(page()->matchup_expanded(), (std::set<int>{0, 2}));
  ASSERT_EQ(page()->explain_panels().size(), 2u);
  EXPECT_EQ(count_starting(page()->explain_panels().at(2), QStringLiteral("WHY THE CAVEAT")), 1);
  EXPECT_EQ(count_starting(page()->explain_panels().at(0), QStringLiteral("WHY THE CAVEAT")), 0);
  page()->on_matchup_info_toggled(0);
  EXPECT_EQ(page()->matchup_expanded(), std::set<int>{2});
  EXPECT_EQ(page()->explain_panels().size(), 1u);
  // Other views and engine updates keep them; a refresh drops them.
  page()->on_leaks_view_changed(QStringLiteral("Your Leaks"));
  page()->on_leaks_view_changed(QStringLiteral("Leaks by Matchup"));
  EXPECT_EQ(page()->explain_panels().size(), 1u);
  // This call is what closes the panels; drawing the same load again without it would keep them.
  page()->begin_refresh(db_, HERO, QStringLiteral("\u00a3"), LeaksScope{});
  render(args);
  EXPECT_TRUE(page()->matchup_expanded().empty());
  EXPECT_TRUE(page()->explain_panels().empty());
}

// Compares the widgets of the view's layout before and after a toggle. Only the toggled card may
// be a new widget, in the same place; the others must be the very same objects.
TEST_F(LeaksViewTest, AnExplainToggleRedrawsItsCardAloneInItsPlace) {
  render(three_matchups());
  page()->on_leaks_view_changed(QStringLiteral("Leaks by Matchup"));
  QWidget* section = page()->content();
  const int drawn = page()->render_count();
  // Skips layout items without a widget, such as spacing, so the indexes count widgets only.
  const auto items = [&] {
    std::vector<QWidget*> out;
    for (int i = 0; i < section->layout()->count(); ++i)
      if (QWidget* w = section->layout()->itemAt(i)->widget()) out.push_back(w);
    return out;
  };
  const std::vector<QWidget*> before = items();
  // Returns the number of widgets when no card matches, which the assertion below treats as not
  // found.
  const auto card_at = [&](const std::vector<QWidget*>& widgets, const QString& seat) {
    for (size_t i = 0; i < widgets.size(); ++i)
      if (widgets[i]->objectName() == QStringLiteral("matchupCard") && has_text(widgets[i], seat))
        return i;
    return widgets.size();
  };
  const size_t sb = card_at(before, QStringLiteral("SB"));
  ASSERT_LT(sb, before.size());

  // Opens the panel on the first pass and shuts it on the second, with the same checks for both.
  for (bool open : {true, false}) {
    const std::vector<QWidget*> was = items();
    page()->on_matchup_info_toggled(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const std::vector<QWidget*> now = items();
    ASSERT_EQ(now.size(), was.size());
    for (size_t i = 0; i < now.size(); ++i) {
      if (i == sb) {
        EXPECT_NE(now[i], was[i]);
      } else {
        EXPECT_EQ(now[i], was[i]) << "item " << i << (open ? " on opening" : " on shutting");
      }
    }
    EXPECT_TRUE(has_text(now[sb], QStringLiteral("SB")));
    EXPECT_EQ(count_starting(now[sb], QStringLiteral("WHAT'S ACTUALLY HAPPENING")), open ? 1 : 0);
    EXPECT_EQ(page()->explain_panels().size(), open ? 1u : 0u);
    // Panels are kept under the index of their leak, so 1 is the SB card. While open, the panel
    // must sit inside the new card and not in the one just replaced.
    const auto panel = page()->explain_panels().find(1);
    EXPECT_EQ(panel != page()->explain_panels().end() && now[sb]->isAncestorOf(panel->second),
              open);
    EXPECT_TRUE(now[sb]->isVisibleTo(page()));
  }
  EXPECT_EQ(page()->content(), section);
  // Redrawing one card does not count as a render of the view.
  EXPECT_EQ(page()->render_count(), drawn);
}

TEST_F(LeaksViewTest, GtoRowsEdgesHintsAndTheirWindows) {
  LeaksPageArgs args;
  args.hand_count = 60;
  // The two sides of the colour limit: an impact of 1.0 gets the red edge, 0.99 the orange one.
  args.gto_leaks = {gto_leak(1.0), gto_leak(0.99)};
  args.gto_ungraded = 3;
  // Both hands are an ace and a king of different suits, so the grid gathers them under AKo, which
  // the payload is checked for.
  GtoRows rows = {{"demo-1", "vs_open", "BB", "BTN", "fold", -1.0, 0.5, "Ah", "Kd"},
                  {"demo-2", "vs_open", "BB", "BTN", "call", 2.0, 0.5, "Ah", "Kc"}};
  render(args, rows);
  page()->on_leaks_view_changed(QStringLiteral("Leaks vs GTO"));
  QWidget* content = page()->content();
  const QList<kit::HoverRow*> hover = content->findChildren<kit::HoverRow*>();
  ASSERT_EQ(hover.size(), 2);
  EXPECT_TRUE(
      hover[0]->styleSheet().contains(QStringLiteral("3px solid ") + QLatin1String(kit::RED)));
  EXPECT_TRUE(
      hover[1]->styleSheet().contains(QStringLiteral("3px solid ") + QLatin1String(kit::ORANGE)));
  // The hint right under the header, in ORANGE.
  auto* card = qobject_cast<QFrame*>(content);
  ASSERT_NE(card, nullptr);
  // Item 0 of the card's layout is the header, so the hint has to be item 1.
  auto* hint = qobject_cast<QLabel*>(card->layout()->itemAt(1)->widget());
  ASSERT_NE(hint, nullptr);
  EXPECT_TRUE(
      hint->text().startsWith(QStringLiteral("Only hands imported since your last update")));
  EXPECT_TRUE(hint->styleSheet().contains(QLatin1String(kit::ORANGE)));

  const base::Json list = launched("hand_list_web", [&] { Q_EMIT hover[0]->clicked(); });
  EXPECT_EQ(list.at("stat_label"), "BB vs BTN open vs GTO");

  // A refresh empties the page's rows; the button on screen keeps its drawing's.
  auto* grid = hover[0]->findChild<QPushButton*>();
  ASSERT_NE(grid, nullptr);
  // Clears the page's own rows while the old drawing is still on screen. The grid button must work
  // from the rows it was drawn with, or its window would open empty.
  page()->begin_refresh(db_, HERO, QStringLiteral("\u00a3"), LeaksScope{});
  EXPECT_TRUE(page()->gto_rows().empty());
  const base::Json payload = launched("gto_range_grid_web", [&] { grid->click(); });
  EXPECT_EQ(payload.at("title"), "BB vs BTN open");
  // The number of spots comes from the leak, not from the two rows.
  EXPECT_EQ(payload.at("n_hands"), 240);
  EXPECT_TRUE(payload.at("actual_mix").contains("AKo"));
  EXPECT_FALSE(payload.at("gto_mix").empty());

  // No leaks but ungraded lines: the orange rebuild text alone; none at all: the dim text.
  args.gto_leaks.clear();
  render(args);
  EXPECT_EQ(
      count_starting(page()->content(), QStringLiteral("Your older hands haven't been graded")), 1);
  args.gto_ungraded = 0;
  render(args);
  EXPECT_EQ(count_starting(page()->content(), QStringLiteral("No priced leak vs the GTO solve")),
            1);
}

// Opens a window from each kind of source and reads the payload to check its title, and where it
// matters its rows.
TEST_F(LeaksViewTest, HandListsAndGridsAreTitledByWhatOpensThem) {
  LeaksPageArgs args;
  args.hand_count = 60;
  args.matchup_leaks = {matchup("BB", 60.0, 50.0, 0.8)};
  render(args);

  // Its fields give the position, the stat's id and label, the hero's and the pool's values, and
  // the sample.
  coaching::leak_finder::LeakEntry cross{"SB", "fold_to_steal", "Fold to Steal", 70.0, 50.0, 40, 0};
  base::Json list = launched("hand_list_web", [&] { page()->on_cross_leak_clicked(cross); });
  EXPECT_EQ(list.at("stat_label"), "Fold to Steal \u2014 SB");
  EXPECT_EQ(list.at("currency"), "\u00a3");
  list = launched("hand_list_web", [&] { page()->on_leak_clicked("vpip_high", "Too loose"); });
  EXPECT_EQ(list.at("stat_label"), "Too loose");
  list = launched("hand_list_web", [&] { page()->on_matchup_leak_clicked(args.matchup_leaks[0]); });
  EXPECT_EQ(list.at("stat_label"), "BB vs BTN open");

  // A finding without evidence lists no hands; with evidence its stored hands, titled by it.
  coaching::Leak leak = finding("a");
  list = launched("hand_list_web", [&] { page()->on_opportunity_view(leak); });
  EXPECT_TRUE(web::hand_list_web::rows_from_launch(list.at("rows")).empty());
  EXPECT_EQ(list.at("stat_label"), "Finding a");
  // "gone" is not in the database, so the list holds two of the three hands.
  leak.evidence = coaching::Evidence{{"gone", "demo-3", "demo-5"}, 3, {}, 0.0};
  list = launched("hand_list_web", [&] { page()->on_opportunity_view(leak); });
  EXPECT_EQ(web::hand_list_web::rows_from_launch(list.at("rows")).size(), 2u);
  const base::Json replay =
      launched("hand_replayer_web", [&] { page()->on_opportunity_study(leak); });
  EXPECT_FALSE(replay.empty());

  // A Focus grid request: "{seat} vs {opener} open"; no " vs " leaves no opener and no solver mix.
  coaching::Leak request;
  // The text is split at " vs " into the seat and the opener, which together pick the solver's
  // mix.
  request.where = "BB vs BTN";
  request.sample = 31;
  base::Json grid = launched("gto_range_grid_web", [&] { page()->open_focus_grid(request, {}); });
  EXPECT_EQ(grid.at("title"), "BB vs BTN open");
  EXPECT_EQ(grid.at("n_hands"), 31);
  EXPECT_FALSE(grid.at("gto_mix").empty());
  request.where = "BB";
  grid = launched("gto_range_grid_web", [&] { page()->open_focus_grid(request, {}); });
  EXPECT_TRUE(grid.at("gto_mix").empty());
}

// A study whose only hand is missing must not start the replayer, while the hand list still opens
// and shows no rows.
TEST_F(LeaksViewTest, StudyWithOnlyMissingHandsOpensNothing) {
  coaching::Leak leak = finding("a");
  leak.evidence = coaching::Evidence{{"gone"}, 1, {}, 0.0};
  // Has its own file, which must not exist at the end. launched() sets another path for its own
  // window while it runs.
  const fs::path out = tmp_.path() / "probe_none.txt";
  test::ScopedEnv probe_out("QUILLRAKE_PROBE_OUT", out.string());
  page()->on_opportunity_study(leak);
  // A launch that did happen writes before the next one: open a list to have something to wait on.
  const base::Json list = launched("hand_list_web", [&] { page()->on_opportunity_view(leak); });
  EXPECT_TRUE(web::hand_list_web::rows_from_launch(list.at("rows")).empty());
  EXPECT_FALSE(fs::exists(out));
}

}  // namespace
}  // namespace quillrake::ui::improve
