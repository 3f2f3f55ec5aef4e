/*
 * Drives the Focus page the way a user does and checks both what it draws and what the database
 * holds afterwards. FocusActions covers changes to tracked leaks: its tests seed tracks, draw the
 * page, click, wait for the reload and read the track row back. FocusSessions hands the page a
 * ready-made load instead and runs practice on it, from the plan through the stored answers to the
 * summary. Write failures are provoked with SQLite triggers that abort a statement, so the error
 * text and the state left behind can be checked.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

#include "core/coaching/practice_plan.h"
#include "database/focus_store.h"
#include "database/practice_store.h"
#include "fixed_clock.h"
#include "focus_fixture.h"
#include "ui/kit/queued_asker.h"
#include "ui/pages/improve/card_kit/compact_card.h"
#include "ui/pages/improve/card_kit/css_button.h"
#include "ui/pages/improve/card_kit/leak_card.h"
#include "ui/pages/improve/training_panel.h"

namespace quillrake::ui::improve::test {
namespace {

namespace coaching = core::coaching;
using database::FocusModel;
using database::TrackRow;

// Visibility is judged relative to `root`, so a button is found even when the page itself was not
// put on screen. Hidden buttons with the same text are passed over, and null means that no visible
// one matches exactly.
card_kit::CssButton* button(QWidget* root, const QString& label) {
  for (auto* b : root->findChildren<card_kit::CssButton*>())
    if (b->text() == label && b->isVisibleTo(root)) return b;
  return nullptr;
}

class FocusActions : public FocusPageTest {
 protected:
  // Records arriving would draw the list again and use up the notice.
  void SetUp() override {
    FocusPageTest::SetUp();
    prep_.hold = true;
  }
  // One hero open-raise decision in a new cash hand.
  void add_nodes(int count, const std::string& position, int hits) {
    // One hold of the query lock covers the inserts and the commit, so other code that takes this
    // lock cannot run between them.
    std::lock_guard lock(database::query_lock());
    for (int i = 0; i < count; ++i) {
      // The number runs on from call to call, which keeps hand ids unique across positions: four
      // calls with 20 hands give N1 to N80.
      const std::string id = "N" + std::to_string(++nodes_);
      char at[32];
      // Spreads the hands one second apart by the running number. Number 75 becomes 10:01:15, as
      // 75 / 60 is 1 and 75 % 60 is 15.
      std::snprintf(at, sizeof at, "2024-02-01T10:%02d:%02d", nodes_ / 60 % 60, nodes_ % 60);
      db_->conn.execute(
          "INSERT INTO hands (hand_id, played_at, session_type) VALUES (?, ?, 'cash')", id,
          std::string(at));
      // The first `hits` hands get action R and the others F, so 20 hands with 8 hits give a raise
      // rate of 40 percent.
      db_->conn.execute(
          "INSERT INTO decision_nodes (hand_id, node_order, player_name, played_at, "
          "stakes_label, session_type, street, position, action, pf_type) VALUES (?, 0, ?, ?, "
          "'$0.50/$1', 'cash', 'PREFLOP', ?, ?, 'rfi')",
          id, HERO, std::string(at), position, i < hits ? "R" : "F");
    }
    db_->conn.commit();
  }
  long long count(const std::string& sql) {
    std::lock_guard lock(database::query_lock());
    database::Statement st = db_->conn.prepare(sql);
    st.step();
    return st.column_int64(0);
  }
  /// Waits for the reload an action ends with.
  void wait_reload(int before) {
    // Read `before` ahead of the click: if it already counted the reload, the wait would run into
    // its timeout. The assertion leaves only this helper, so after a timeout the test is marked
    // failed but still runs on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page_->loads_applied() > before; }, 10000));
  }

  quillrake::test::FixedClock clock_{"2024-03-01T12:00:00"};
  int nodes_ = 0;
};

// Reaches the limit of three areas behind the page's back. The page loads with two working areas
// and one free slot, then a third is started directly in the database before the link is clicked.
// The page's own model is out of date at that moment, so the refusal has to come from what is
// stored.
TEST_F(FocusActions, WorkOnThisWhenThreeAreasBecameActiveSaysSoAndOpensTheCard) {
  for (const char* cell : {"CO", "UTG", "MP", "BTN"}) add_nodes(20, cell, 8);
  // Gives the four leaks their tracks. BTN is never started here, which is why its row must still
  // read "found" at the end.
  sync_engine_result(db_->conn, HERO, result_of({rfi("CO"), rfi("UTG"), rfi("MP"), rfi("BTN")}),
                     "v1");
  database::start_focus(db_->conn, HERO, key_of(rfi("CO")));
  database::start_focus(db_->conn, HERO, key_of(rfi("UTG")));
  // Stored under the hero's canonical signature at the present version, so that load() has a
  // result to draw from.
  database::store_result(*db_, canonical_signature(HERO), version(),
                         result_of({rfi("CO"), rfi("UTG"), rfi("MP"), rfi("BTN")}));
  FocusPage& page = make_page();
  load();
  ASSERT_EQ(page.model()->slots_free(), 1);
  ASSERT_TRUE(click_link(&page, QStringLiteral("Everything Quillrake found")))
      << texts(&page).toStdString();
  database::start_focus(db_->conn, HERO, key_of(rfi("MP")));  // meanwhile, elsewhere

  const QString btn = QString::fromStdString(coaching::short_title(rfi("BTN")));
  card_kit::CompactCard* card = nullptr;
  // The card is picked by its title and the click is kept inside it, because other cards may carry
  // a link with the same words.
  for (auto* c : page.findChildren<card_kit::CompactCard*>())
    if (texts(c).contains(btn)) card = c;
  ASSERT_NE(card, nullptr);
  const int before = page.loads_applied();
  ASSERT_TRUE(click_link(card, QStringLiteral("Work on this")));
  wait_reload(before);
  EXPECT_TRUE(texts(&page).contains(QStringLiteral(
      "You're already working on three areas. Resolve or stop one before adding another.")));
  EXPECT_TRUE(page.expanded().contains(key_of(rfi("BTN"))));
  EXPECT_EQ(database::track_row(db_->conn, HERO, key_of(rfi("BTN")))->status, "found");
}

// Answers the same prompt twice, first by closing it and then with OK on an empty text. The page
// is drawn from a load built by hand, but its button writes to the real database, so the leak is
// synced to a track first.
TEST_F(FocusActions, TheDeliberatePromptStoresOnOkEvenEmptyAndNothingOnCancel) {
  const coaching::Leak leak = rfi("MP");
  sync_engine_result(db_->conn, HERO, result_of({leak}), "v1");
  FocusModel model;
  coaching::Suggestion s;
  s.leak = leak;
  // This key ties the suggestion on the page to the track row made by the sync; the checks below
  // read the row through it.
  s.key = key_of(leak);
  model.suggestions.push_back(s);
  FocusPageLoad shown;
  shown.state = "ready";
  shown.result = result_of({leak});
  shown.model = model;
  // An empty map is not the same as no map: without one the page takes practice to be still in
  // preparation.
  shown.records = database::TrainingRecordMap{};
  FocusPage& page = make_page();
  page.on_loaded(shown);
  ASSERT_TRUE(click_link(&page, QStringLiteral("1 · ")));  // the title opens the full card
  ASSERT_EQ(page.findChildren<card_kit::LeakCard*>().size(), 1u);

  kit::QueuedAsker asker;
  // Queued before the click, since the prompt is asked and answered while click() runs.
  asker.queue(kit::Answer::close());
  ASSERT_NE(button(&page, QStringLiteral("This is deliberate…")), nullptr);
  button(&page, QStringLiteral("This is deliberate…"))->click();
  ASSERT_EQ(asker.asked().size(), 1u);
  EXPECT_EQ(asker.asked()[0].prompt.title, QStringLiteral("This is deliberate"));
  EXPECT_EQ(asker.asked()[0].prompt.label,
            QStringLiteral("Optional: why you play it this way (e.g. \"NL25 pool under-bluffs this "
                           "river line\").\nQuillrake stops suggesting it but keeps tracking it "
                           "quietly. You can undo this."));
  // Settles before the row is read, so that a write wrongly started by closing the prompt would
  // show up.
  settle();
  EXPECT_FALSE(database::track_row(db_->conn, HERO, s.key)->deliberate_at);

  // An empty text still counts as an answer: the time is stored, while the note stays unset
  // instead of becoming an empty string.
  asker.queue(kit::Answer::enter(QString()));
  const int before = page.loads_applied();
  button(&page, QStringLiteral("This is deliberate…"))->click();
  wait_reload(before);
  const auto stored = database::track_row(db_->conn, HERO, s.key);
  EXPECT_TRUE(stored->deliberate_at);
  EXPECT_FALSE(stored->deliberate_note);
  EXPECT_TRUE(asker.problems().isEmpty());
}

// Makes only the undo fail and follows the error to the page. The list must load again with the
// database's message on it, and the leak must still be marked deliberate.
TEST_F(FocusActions, AFailedChangeIsShownAndTheListReloads) {
  const coaching::Leak leak = rfi("CO");
  sync_engine_result(db_->conn, HERO, result_of({leak}), "v1");
  database::set_deliberate(db_->conn, HERO, key_of(leak), std::string("on purpose"));
  // The condition matches just an update that clears deliberate_at, so other updates of the table
  // go through. RAISE(ABORT) undoes the statement and passes its text on as the error message.
  db_->conn.execute(
      "CREATE TRIGGER keep_deliberate BEFORE UPDATE ON leak_tracks WHEN OLD.deliberate_at IS NOT "
      "NULL AND NEW.deliberate_at IS NULL BEGIN SELECT RAISE(ABORT, 'undo is blocked'); END");
  db_->conn.commit();
  database::store_result(*db_, canonical_signature(HERO), version(), result_of({leak}));
  FocusPage& page = make_page();
  load();
  ASSERT_TRUE(click_link(&page, QStringLiteral("Everything Quillrake found (1)")))
      << texts(&page).toStdString();
  const int before = page.loads_applied();
  ASSERT_TRUE(click_link(&page, QStringLiteral("Undo")));
  wait_reload(before);
  const QString all = texts(&page);
  EXPECT_TRUE(all.contains(QStringLiteral("Couldn't save that change: ")));
  EXPECT_TRUE(all.contains(QStringLiteral("undo is blocked")));
  EXPECT_TRUE(database::track_row(db_->conn, HERO, key_of(leak))->deliberate_at);
}

// --- Practice sessions ------------------------------------------------------------------------

class FocusSessions : public FocusPageTest {
 protected:
  /// A page showing one working BB vs BTN track with records of `leak_spots` leak spots.
  FocusPage& page_with(int leak_spots) {
    track_ = TrackRow{};
    coaching::Leak leak = fold_leak();
    // Changed before key_of() runs, so that the track is stored under the key of the leak as the
    // page sees it.
    leak.leak_id = "fold_vs_open:all=all";
    leak.where = "";
    track_.stored.key = key_of(leak);
    track_.stored.status = "working";
    // A session started from this track is expected to be stored with this cycle number.
    track_.stored.cycle = 1;
    track_.leak = leak;
    track_.progress = database::TrackProgress{0, 0, {}, 1200, 1200, {}, {}};
    FocusModel model;
    model.active.push_back(track_);
    FocusPageLoad load;
    load.state = "ready";
    load.result = result_of({leak});
    load.model = model;
    load.records = fold_records(leak_spots);
    FocusPage& page = make_page();
    page.on_loaded(load);
    return page;
  }
  // Reads the first column of the first row, so the query has to return one. Queries for a plain
  // column, such as planned_n, also count on the table holding a single session.
  long long count(const std::string& sql) {
    std::lock_guard lock(database::query_lock());
    database::Statement st = db_->conn.prepare(sql);
    st.step();
    return st.column_int64(0);
  }
  TrackRow track_;
  quillrake::test::FixedClock clock_{"2024-03-01T12:00:00"};
};

// Checks both sides of the limit: 19 leak spots are refused with the reason in words, 20 are
// enough for the link to appear.
TEST_F(FocusSessions, TwentyLeakSpotsAreNeeded) {
  FocusPage& nineteen = page_with(19);
  auto info = nineteen.training_info(track_.leak, &track_);
  ASSERT_TRUE(info);
  EXPECT_FALSE(info->ok);
  EXPECT_EQ(info->reason, QStringLiteral("Not enough of your own decisions in these spots to "
                                         "build a useful session yet (19 of the 20 needed)."));
  // Called directly, without a link to click. train() has to refuse by itself and put the same
  // reason on the page.
  nineteen.train(track_.key());
  EXPECT_FALSE(nineteen.panel());
  EXPECT_TRUE(texts(&nineteen).contains(QStringLiteral("(19 of the 20 needed)")));

  FocusPage& twenty = page_with(20);
  info = twenty.training_info(track_.leak, &track_);
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->ok);
  EXPECT_TRUE(texts(&twenty).contains(QStringLiteral("Train this leak")));
}

// The first load has 30 leak spots, enough to practise. The second comes without records, and the
// page must then say that it is preparing instead of judging the number of spots.
TEST_F(FocusSessions, WhilePreparingTheTrainLinkWaits) {
  FocusPage& page = page_with(30);
  FocusPageLoad load;
  load.state = "stale";
  load.result = result_of({fold_leak()});
  load.model = FocusModel{};
  load.model->active.push_back(track_);
  page.on_loaded(load);  // records absent
  const auto info = page.training_info(track_.leak, &track_);
  ASSERT_TRUE(info);
  EXPECT_FALSE(info->ok);
  EXPECT_EQ(info->reason, QStringLiteral("Preparing practice from your hands..."));
  EXPECT_FALSE(texts(&page).contains(QStringLiteral("Train this leak")));
}

// The clock stands still, so both train() calls fall into the same second and must plan the same
// spots. Planning alone writes no session row.
TEST_F(FocusSessions, OneSecondPlansOneSession) {
  FocusPage& page = page_with(40);
  page.train(track_.key());
  ASSERT_TRUE(page.panel()) << texts(&page).toStdString();
  // A copy, because the second train() may replace the panel that holds the list.
  const std::vector<coaching::Spot> first = page.panel()->spots();
  EXPECT_EQ(first.size(), static_cast<size_t>(coaching::SESSION_SIZE));
  EXPECT_TRUE(
      texts(&page).startsWith(QStringLiteral("FOCUS · PRACTICE\nTRAIN THIS LEAK\n"
                                             "Defending against opens\n")));
  page.train(track_.key());
  EXPECT_EQ(page.panel()->spots(), first);
  EXPECT_EQ(count("SELECT COUNT(*) FROM training_sessions"), 0);
}

TEST_F(FocusSessions, NotNowStoresNothing) {
  FocusPage& page = page_with(40);
  page.train(track_.key());
  ASSERT_TRUE(page.panel());
  ASSERT_NE(button(page.panel(), QStringLiteral("Not now")), nullptr);
  button(page.panel(), QStringLiteral("Not now"))->click();
  EXPECT_FALSE(page.panel());
  settle();
  EXPECT_EQ(count("SELECT COUNT(*) FROM training_sessions"), 0);
}

// Follows a full session through the database. start() writes the session row, each choose() adds
// its answer at once, and finished_at stays empty until next() has been called after the twelfth
// answer.
TEST_F(FocusSessions, ASessionIsStoredAnswerByAnswerAndFinished) {
  FocusPage& page = page_with(40);
  std::vector<coaching::Leak> hands;
  page.train(track_.key());
  TrainingPanel* panel = page.panel();
  ASSERT_TRUE(panel);
  panel->start();
  EXPECT_EQ(count("SELECT planned_n FROM training_sessions"), 12);
  EXPECT_EQ(count("SELECT track_cycle FROM training_sessions"), 1);
  for (int i = 0; i < 12; ++i) {
    panel->choose("fold");
    EXPECT_EQ(count("SELECT COUNT(*) FROM training_answers"), i + 1);
    // Done once, on the first answer: the two buttons ask the fixture to open a hand list and a
    // grid, which it collects in hands_ and grids_.
    if (i == 0) {
      // The spot's own hands and its matchup's grid.
      button(panel, QStringLiteral("Your 2 hands"))->click();
      ASSERT_EQ(hands_.size(), 1u);
      EXPECT_EQ(hands_[0].family, "fold_vs_open");
      EXPECT_EQ(hands_[0].evidence->hand_ids.size(), 2u);
      const coaching::Spot& asked = panel->spots()[0];
      EXPECT_EQ(hands_[0].title, asked.hand + " · " + asked.matchup());
      button(panel, QStringLiteral("See the full range"))->click();
      ASSERT_EQ(grids_.size(), 1u);
      EXPECT_EQ(grids_[0].first.where, asked.matchup());
      // Every decision of the pool in the asked matchup.
      long long decisions = 0;
      // Record keys read seat, opener and hand with bars between them. For BB against BTN the
      // prefix is "BB|BTN|", and cutting its seven characters leaves the hand. Hands without a
      // solver mix are left out of the expected sample.
      const std::string prefix = asked.seat + "|" + asked.opener + "|";
      for (const auto& [key, record] : fold_records(40))
        if (key.starts_with(prefix) &&
            coaching::solver_mix(asked.seat, asked.opener, key.substr(prefix.size())))
          decisions += record.n();
      EXPECT_EQ(grids_[0].first.sample, decisions);
      EXPECT_FALSE(grids_[0].second.empty());
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM training_sessions WHERE finished_at IS NOT NULL"), 0);
    panel->next();
  }
  EXPECT_EQ(panel->state(), "summary");
  EXPECT_EQ(count("SELECT COUNT(*) FROM training_sessions WHERE finished_at IS NOT NULL"), 1);
  const auto summary = database::practice_summary(db_->conn, track_.key());
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->sessions, 1);
  EXPECT_EQ(summary->decisions, 12);
  EXPECT_TRUE(texts(panel).contains(
      QStringLiteral("Next check after about 1,200 more spots in real games.")));
}

// The trigger refuses the session row, so start() fails. The page drops the panel at once, but the
// object lives until its deletion is processed, and an answer given in that gap must not be
// written.
TEST_F(FocusSessions, AFailedStartEndsThePanelAndNothingIsRecordedWithoutASession) {
  db_->conn.execute(
      "CREATE TRIGGER no_sessions BEFORE INSERT ON training_sessions BEGIN SELECT RAISE(ABORT, "
      "'disk is full'); END");
  db_->conn.commit();
  FocusPage& page = page_with(40);
  page.train(track_.key());
  // QPointer turns null when the panel is deleted, which lets the test use it only while it exists
  // and then wait for its end.
  QPointer<TrainingPanel> panel = page.panel();
  ASSERT_TRUE(panel);
  panel->start();
  EXPECT_FALSE(page.panel());
  EXPECT_TRUE(texts(&page).contains(QStringLiteral("Couldn't start practice: ")));
  EXPECT_TRUE(texts(&page).contains(QStringLiteral("disk is full")));
  if (panel) panel->choose("fold");  // the dropped panel, before it is deleted
  EXPECT_EQ(count("SELECT COUNT(*) FROM training_answers"), 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return panel.isNull(); }, 5000));
}

// Here the session row is written and the first answer is refused. The panel goes, the page shows
// why, and the session stays without a finishing time.
TEST_F(FocusSessions, AFailedAnswerEndsTheSession) {
  db_->conn.execute(
      "CREATE TRIGGER no_answers BEFORE INSERT ON training_answers BEGIN SELECT RAISE(ABORT, "
      "'disk is full'); END");
  db_->conn.commit();
  FocusPage& page = page_with(40);
  page.train(track_.key());
  ASSERT_TRUE(page.panel());
  page.panel()->start();
  page.panel()->choose("call");
  EXPECT_FALSE(page.panel());
  EXPECT_TRUE(texts(&page).contains(QStringLiteral("Couldn't save this practice session: ")));
  EXPECT_EQ(count("SELECT COUNT(*) FROM training_sessions WHERE finished_at IS NOT NULL"), 0);
}

// During practice an ordinary load is kept back, but an engine failure takes the panel's place.
// The load after that must bring the list back.
TEST_F(FocusSessions, AnEngineFailureReplacesThePanelAndTheNextLoadDrawsTheList) {
  engine_error_ = "database disk image is malformed";
  FocusPage& page = page_with(40);
  page.train(track_.key());
  ASSERT_TRUE(page.panel());
  // Made from the page's own model and records, so the same load can be delivered twice: once
  // during practice and once after the failure.
  FocusPageLoad kept;
  kept.state = "ready";
  kept.result = result_of({track_.leak.value()});
  kept.model = page.model();
  kept.records = page.records();
  page.on_loaded(kept);  // kept while practising, not drawn
  EXPECT_TRUE(page.panel());
  // The test fires the timer by hand, so the run does not depend on real time passing.
  page.compute();
  timer_->fire();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page.panel(); }, 5000));
  EXPECT_EQ(texts(&page), QStringLiteral("Quillrake couldn't finish analysing this time; it will "
                                         "try again on the next refresh."));
  page.on_loaded(kept);
  EXPECT_TRUE(texts(&page).startsWith(QStringLiteral("FOCUS · ALL YOUR CASH HANDS\n1 · ")));
}

}  // namespace
}  // namespace quillrake::ui::improve::test
