/*
 * Checks how engine findings become stored focus tracks, how a track moves between statuses, and
 * how a computed result is published as one unit. The tests go through the same path: seed
 * decisions, sync or publish an engine result, start or stop a focus, then read back the track
 * row, its events and the focus model. They share a fixture that holds a temporary database file
 * and a fixed clock, so timestamps and idle periods are exact. A sync has to come before a start,
 * because it creates the track that the start looks up. The publishing tests open a second
 * connection to the same file to stand in for an importer.
 */
#include "database/focus_store.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/iso_datetime.h"
#include "base/json_writer.h"
#include "database/engine_store.h"
#include "database/poker_database.h"
#include "fixed_clock.h"

namespace quillrake::database {
namespace {

namespace coaching = core::coaching;

const std::string HERO = "Hero";

// A CO open-raising finding: family rfi, dimension position, cell CO.
coaching::Leak rfi_leak(const std::string& cell, double hero_rate = 40.0) {
  // The cell goes into both the id and the tag, so two cells give two tracks. The rate does not
  // affect the key: a CO leak at 40.0 and one at 45.0 meet on the same key in the hero rename
  // test.
  coaching::Leak leak;
  leak.leak_id = "rfi:position=" + cell;
  leak.family = "rfi";
  leak.direction = "high";
  leak.level = 2;
  leak.confidence = "Medium";
  leak.sample = 300;
  leak.hero_rate = hero_rate;
  leak.pool_rate = 25.0;
  leak.frequency_per_1000 = 120.0;
  leak.priority = 10.0;
  leak.street = "PREFLOP";
  leak.tags = {"loose_preflop_" + cell};
  return leak;
}

coaching::EngineResult result_of(std::vector<coaching::Leak> found,
                                 std::vector<coaching::Leak> watching = {}) {
  coaching::EngineResult r;
  r.hands = 1000;
  r.opportunities = std::move(found);
  r.watching = std::move(watching);
  return r;
}

// Goes through the program's own question so that tests need not spell out a key. Its shape shows
// in the unknown key used further down, "rfi:position=XX:high@00000000".
std::string key_of(const coaching::Leak& leak) { return question_for_leak(leak).key(); }

// The parse result is dereferenced unchecked, so the text must be a valid ISO date and time.
base::DateTime at(const std::string& text) { return *base::parse_iso(text); }

// Gives each test a new database file and a clock standing at noon on 2024-03-01. Statuses that
// would take long to reach are set by direct SQL in the tests.
class FocusStoreTest : public ::testing::Test {
 protected:
  FocusStoreTest() : db_(path()) {}

  std::string path() const {
    return (std::filesystem::path(dir_.path().toStdString()) / "f.db").string();
  }
  void set_clock(const std::string& text) { clock_.set(text); }

  // One hero preflop decision in a new cash hand.
  void add_node(const std::string& played_at, const std::string& position, bool hit,
                const std::string& player = HERO) {
    // The counter is raised before use, giving H1, H2 and so on, so hand ids stay unique however
    // many calls a test makes.
    const std::string id = "H" + std::to_string(++hands_);
    db_.conn.execute("INSERT INTO hands (hand_id, played_at, session_type) VALUES (?, ?, 'cash')",
                     id, played_at);
    // A hit is stored as action R and a miss as F; the baseline checks count R rows as k and both
    // kinds as n. Session type, street and pf_type are fixed so that the decision falls under the
    // rfi finding.
    db_.conn.execute(
        "INSERT INTO decision_nodes (hand_id, node_order, player_name, played_at, stakes_label, "
        "session_type, street, position, action, pf_type) VALUES (?, 0, ?, ?, '$0.50/$1', "
        "'cash', 'PREFLOP', ?, ?, 'rfi')",
        id, player, played_at, position, hit ? "R" : "F");
    // Committing here leaves no insert pending when a store function or a second connection uses
    // the file next.
    db_.conn.commit();
  }
  // Spaces the decisions one second apart from 10:00:00, and makes the first `hits` of them hits.
  // Index 75 becomes T10:01:15, and 50 nodes end at T10:00:49. The count must stay within 3600,
  // since the minutes do not carry into the hour.
  void add_nodes(int count, const std::string& day, const std::string& position, int hits) {
    for (int i = 0; i < count; ++i) {
      add_node(day + "T10:" + (i / 60 < 10 ? "0" : "") + std::to_string(i / 60) + ":" +
                   (i % 60 < 10 ? "0" : "") + std::to_string(i % 60),
               position, i < hits);
    }
  }
  // Reads the first column of the first row without checking that there is one, which suits COUNT
  // queries because they return a row even for an empty table.
  long long count(const std::string& sql) {
    Statement st = db_.conn.prepare(sql);
    st.step();
    return st.column_int64(0);
  }
  // Dereferences the lookup, so the key must already have a track under HERO. Tests about a
  // missing track read the events instead.
  StoredTrack row(const std::string& key) { return *track_row(db_.conn, HERO, key); }
  std::string status(const std::string& key) { return row(key).status.value_or(""); }
  std::string derived_state_marker() {
    // An absent marker reads as empty text. A present one joins hero and version with a bar, as in
    // "Hero|v4".
    return db_.derived_state("improvement_synced_version").value_or("");
  }

  // Every write is stamped with the program's clock.
  test::FixedClock clock_{"2024-03-01T12:00:00"};
  // Must be declared before db_: the constructor calls path(), which reads this directory.
  // Destruction runs in reverse, so the database closes before its directory is removed.
  QTemporaryDir dir_;
  PokerDatabase db_;
  int hands_ = 0;
};

// Compares the text character for character, so even a rewording that selects the same rows fails
// here. The COALESCE matters because in SQL a null compared with <> gives null, which would drop
// decisions that have no raiser position.
TEST_F(FocusStoreTest, CanonicalScopeTextIsFixed) {
  EXPECT_EQ(canonical_scope_sql(),
            "session_type = 'cash' AND position <> 'BTN/SB' AND "
            "COALESCE(pf_raiser_pos, '') <> 'BTN/SB'");
}

TEST_F(FocusStoreTest, SyncCountsEachVersionOnceAndDemotesAfterTwoMissedRuns) {
  const auto a = rfi_leak("CO");
  const auto b = rfi_leak("BTN");
  // The first sync creates both tracks at cycle 0, each with one event whose detail records the
  // rate, sample and confidence of the leak.
  sync_engine_result(db_.conn, HERO, result_of({a, b}), "v1");
  EXPECT_EQ(status(key_of(b)), "found");
  EXPECT_EQ(row(key_of(b)).cycle, 0);
  const auto first = events_for(db_.conn, HERO, key_of(b));
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].detail, "{\"hero_rate\": 40.0, \"sample\": 300, \"confidence\": \"Medium\"}");

  // The same version again, however often, counts once.
  sync_engine_result(db_.conn, HERO, result_of({a}), "v2");
  // Repeats v2 on purpose. Had the sync counted calls instead of versions, missed_runs would be 2
  // here and the track would already be demoted.
  sync_engine_result(db_.conn, HERO, result_of({a}), "v2");
  EXPECT_EQ(row(key_of(b)).missed_runs, 1);
  EXPECT_EQ(status(key_of(b)), "found");

  // The second distinct version without b takes its misses from 1 to 2, which demotes it.
  sync_engine_result(db_.conn, HERO, result_of({a}), "v3");
  EXPECT_EQ(status(key_of(b)), "watching");
  auto events = events_for(db_.conn, HERO, key_of(b));
  // Two events after three versions: the finding and the demotion. The first miss raised the
  // counter without logging anything.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].detail, "{\"why\": \"not found in the last 2 analyses\"}");
  EXPECT_EQ(row(key_of(a)).missed_runs, 0);

  // One reappearance is enough to restore the status and reset the miss counter to 0; it need not
  // be found twice.
  sync_engine_result(db_.conn, HERO, result_of({a, b}), "v4");
  EXPECT_EQ(status(key_of(b)), "found");
  EXPECT_EQ(row(key_of(b)).missed_runs, 0);
  EXPECT_EQ(derived_state_marker(), HERO + "|v4");
}

TEST_F(FocusStoreTest, WatchListOnlyDemotesFindingsThatAreNotPrescriptive) {
  auto a = rfi_leak("CO");
  sync_engine_result(db_.conn, HERO, result_of({a}), "v1");
  // Here the finding moves to the watch list instead of vanishing. While the leak keeps its
  // default prescriptive value, this leaves the track found.
  sync_engine_result(db_.conn, HERO, result_of({}, {a}), "v2");
  EXPECT_EQ(status(key_of(a)), "found");
  a.prescriptive = false;
  sync_engine_result(db_.conn, HERO, result_of({}, {a}), "v3");
  EXPECT_EQ(status(key_of(a)), "watching");
}

TEST_F(FocusStoreTest, StartFocusSnapshotsAndIsIdempotentForWorkingTracks) {
  add_nodes(200, "2024-02-01", "CO", 80);
  // All 50 of these are hits, so counting them by mistake would turn 80 of 200 into 130 of 250.
  // They still move the end of the baseline, which is taken over all positions.
  add_nodes(50, "2024-02-02", "MP", 50);  // another cell: not counted
  const auto a = rfi_leak("CO");
  sync_engine_result(db_.conn, HERO, result_of({a}), "v1");

  const StoredTrack started = start_focus(db_.conn, HERO, key_of(a));
  EXPECT_EQ(started.status, "working");
  EXPECT_EQ(started.cycle, 1);
  // The before-snapshot covers the CO decisions: 80 hits in 200, which is the rate of 40.0 stored
  // with the focus event.
  EXPECT_EQ(started.baseline_k, 80);
  EXPECT_EQ(started.baseline_n, 200);
  EXPECT_EQ(started.baseline_from, "2024-02-01T10:00:00");
  EXPECT_EQ(started.baseline_to, "2024-02-02T10:00:49");  // newest of any cell
  // The mix counts decisions per stakes label within the cell, so the 50 MP decisions at the same
  // stakes do not show up in it.
  EXPECT_EQ(started.stake_mix, "{\"$0.50/$1\": 200}");
  // The start time comes from the program's clock, while the baseline bounds come from when the
  // hands were played.
  EXPECT_EQ(started.focus_started_at, "2024-03-01T12:00:00");
  EXPECT_EQ(started.target_source, "pool");
  auto events = events_for(db_.conn, HERO, key_of(a));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].kind, "focus");
  EXPECT_EQ(events[1].rate, 40.0);

  // Already working: unchanged, no event.
  EXPECT_EQ(start_focus(db_.conn, HERO, key_of(a)), started);
  EXPECT_EQ(events_for(db_.conn, HERO, key_of(a)).size(), 2u);
  // A key without a track is refused with its own error type, so a caller can tell it from a full
  // focus list.
  EXPECT_THROW(start_focus(db_.conn, HERO, "rfi:position=XX:high@00000000"), FocusKeyError);
}

TEST_F(FocusStoreTest, FocusFullCountsWorkingAndImprovingButNotPaused) {
  add_nodes(20, "2024-02-01", "CO", 5);
  std::vector<coaching::Leak> leaks;
  for (const char* cell : {"CO", "UTG", "MP", "BTN", "SB"}) leaks.push_back(rfi_leak(cell));
  sync_engine_result(db_.conn, HERO, result_of(leaks), "v1");
  // Statuses are written directly, because the limit depends on what the rows say and not on how
  // they got there. With one working and one improving, two of the three slots are taken.
  db_.conn.execute("UPDATE leak_tracks SET status = 'working' WHERE key = ?", key_of(leaks[1]));
  db_.conn.execute("UPDATE leak_tracks SET status = 'improving' WHERE key = ?", key_of(leaks[2]));
  db_.conn.execute("UPDATE leak_tracks SET status = 'paused' WHERE key = ?", key_of(leaks[3]));
  db_.conn.commit();
  // Takes the third and last slot. If the paused track held a slot as well, this start would
  // already be refused.
  start_focus(db_.conn, HERO, key_of(leaks[0]));
  // The event count is taken before the refused start, so that a log entry written ahead of the
  // check would show up.
  const auto before = count("SELECT COUNT(*) FROM leak_events");
  EXPECT_THROW(start_focus(db_.conn, HERO, key_of(leaks[4])), FocusFull);
  EXPECT_EQ(count("SELECT COUNT(*) FROM leak_events"), before);
  EXPECT_EQ(status(key_of(leaks[4])), "found");
}

TEST_F(FocusStoreTest, StartFocusFailuresNameTheReasonAndWriteNothing) {
  const auto a = rfi_leak("CO");
  sync_engine_result(db_.conn, HERO, result_of({a}), "v1");
  // Returns the error text, or "started" if nothing was thrown, so that an unexpected success
  // fails the comparison with a readable value.
  auto message = [&] {
    try {
      start_focus(db_.conn, HERO, key_of(a));
    } catch (const base::ValueError& e) {
      return std::string(e.what());
    }
    return std::string("started");
  };
  EXPECT_EQ(message(), "no decisions to take a before-snapshot from");
  // Now decisions exist but none in the CO cell. The reason changes, which shows that the two
  // empty cases are told apart: nothing stored at all, and nothing in this situation.
  add_nodes(5, "2024-02-01", "MP", 2);
  EXPECT_EQ(message(), "no opportunities in this situation to compare against");
  EXPECT_EQ(status(key_of(a)), "found");
  EXPECT_EQ(events_for(db_.conn, HERO, key_of(a)).size(), 1u);
}

TEST_F(FocusStoreTest, IdleTrackPausesAfterSixtyDaysAndResumesOnANewOpportunity) {
  add_nodes(200, "2024-02-01", "CO", 80);
  const auto a = rfi_leak("CO");
  sync_engine_result(db_.conn, HERO, result_of({a}), "v1");
  start_focus(db_.conn, HERO, key_of(a));

  // Passes the moment explicitly, while the calls below leave it out and use the clock. From March
  // 1 to April 29 is 59 days, one short of the limit, so no key is reported as changed.
  EXPECT_TRUE(update_progress(db_.conn, HERO, at("2024-04-29T12:00:00")).empty());  // 59 days
  set_clock("2024-04-30T12:00:00");
  // Day 60 is enough to pause. The returned list names the tracks whose status changed.
  EXPECT_EQ(update_progress(db_.conn, HERO), std::vector<std::string>{key_of(a)});
  EXPECT_EQ(status(key_of(a)), "paused");
  // The earlier status is kept on the row so that a resume can go back to it.
  EXPECT_EQ(row(key_of(a)).paused_from, "working");
  EXPECT_EQ(row(key_of(a)).status_since, "2024-04-30T12:00:00");
  const auto events = events_for(db_.conn, HERO, key_of(a));
  EXPECT_EQ(events.back().cycle, 1);

  // Played the evening before the pause but stored after it, as with a late import. It still wakes
  // the track, so the play time need not follow the moment of pausing.
  add_node("2024-04-29T20:00:00", "CO", true);
  set_clock("2024-05-01T12:00:00");
  EXPECT_EQ(update_progress(db_.conn, HERO), std::vector<std::string>{key_of(a)});
  EXPECT_EQ(status(key_of(a)), "working");
  const TrackProgress progress = progress_of(db_.conn, row(key_of(a)), HERO);
  // Progress counts from the baseline onwards: the 200 snapshot decisions are left out, and the
  // single new hit gives 1 of 1, or 100.0.
  EXPECT_EQ(progress.n, 1);
  EXPECT_EQ(progress.k, 1);
  EXPECT_EQ(progress.rate, 100.0);
  EXPECT_EQ(progress.last_seen, "2024-04-29T20:00:00");
  // The distance to the next checkpoint is its target count minus the decisions so far, here 1.
  EXPECT_EQ(progress.remaining, progress.next_at - 1);

  // Stopping a paused track clears what it would have resumed to.
  set_clock("2024-08-01T12:00:00");
  // More than 90 days have passed since the last opportunity, so the track pauses a second time.
  update_progress(db_.conn, HERO);
  ASSERT_EQ(status(key_of(a)), "paused");
  stop_focus(db_.conn, HERO, key_of(a));
  EXPECT_EQ(status(key_of(a)), "found");
  EXPECT_FALSE(row(key_of(a)).paused_from);
}

TEST_F(FocusStoreTest, RestartingAReturnedTrackOpensCycleTwo) {
  add_nodes(200, "2024-02-01", "CO", 80);
  const auto a = rfi_leak("CO");
  sync_engine_result(db_.conn, HERO, result_of({a}), "v1");
  start_focus(db_.conn, HERO, key_of(a));
  // The letter R is a marker, not a date. Finding it again after the restart proves that the new
  // cycle leaves returned_at alone.
  db_.conn.execute("UPDATE leak_tracks SET status = 'returned', returned_at = 'R' WHERE key = ?",
                   key_of(a));
  db_.conn.commit();
  // One more CO decision, later than the first baseline, so the second snapshot must be taken
  // anew: 201 decisions, ending at this hand.
  add_node("2024-02-10T09:00:00", "CO", true);
  const StoredTrack again = start_focus(db_.conn, HERO, key_of(a));
  EXPECT_EQ(again.cycle, 2);
  EXPECT_EQ(again.baseline_to, "2024-02-10T09:00:00");
  EXPECT_EQ(again.baseline_n, 201);
  EXPECT_EQ(again.returned_at, "R");
  std::vector<long long> cycles;
  // The direct status change logged nothing, which leaves one event for the finding and one for
  // each start: cycles 0, 1 and 2.
  for (const auto& e : events_for(db_.conn, HERO, key_of(a))) cycles.push_back(*e.cycle);
  EXPECT_EQ(cycles, (std::vector<long long>{0, 1, 2}));
}

// After the hero's name changes, the new name gets its own tracks from a clean start; the old
// name's tracks and their history stay exactly as they were.
TEST_F(FocusStoreTest, AFindingOfAnEarlierHeroNameIsTrackedAfreshForTheNewName) {
  add_nodes(200, "2024-02-01", "CO", 80);
  const auto a = rfi_leak("CO");
  const std::string key = key_of(a);
  sync_engine_result(db_.conn, "OldName", result_of({a}), "v1");
  // Plants a checkpoint under the old name with the same key and cycle that the new name's track
  // will reach. A lookup that ignored the hero would pick it up further down.
  db_.conn.execute(
      "INSERT INTO leak_events (key, hero, cycle, at, kind, k, n, rate) "
      "VALUES (?, 'OldName', 1, '2024-02-20T00:00:00', 'checkpoint', 5, 50, 10.0)",
      key);
  db_.conn.execute("UPDATE leak_tracks SET status = 'working', cycle = 1 WHERE hero = 'OldName'");
  db_.conn.commit();
  const StoredTrack old_before = *track_row(db_.conn, "OldName", key);
  const auto old_events = events_for(db_.conn, "OldName", key);
  ASSERT_EQ(old_events.size(), 2u);

  // Uses v1 again, as the old name did. It still counts, because a version is remembered together
  // with the hero it was synced for.
  sync_engine_result(db_.conn, HERO, result_of({rfi_leak("CO", 45.0)}), "v1");
  // Both rows carry the same key, so a track is identified by hero and key together.
  EXPECT_EQ(count("SELECT COUNT(*) FROM leak_tracks"), 2);
  EXPECT_EQ(status(key), "found");
  EXPECT_EQ(row(key).cycle, 0);
  EXPECT_EQ(leak_from_json(row(key).leak_json)->hero_rate, 45.0);
  EXPECT_EQ(*track_row(db_.conn, "OldName", key), old_before);
  EXPECT_EQ(events_for(db_.conn, "OldName", key), old_events);
  const auto own_events = events_for(db_.conn, HERO, key);
  ASSERT_EQ(own_events.size(), 1u);
  EXPECT_EQ(own_events[0].status, "found");

  // The finding shows for the new name, and work on it counts its own cycle and checkpoints.
  const FocusModel model = focus_model(db_.conn, HERO, result_of({a}));
  // Adds the two lists because the test does not care whether the finding is suggested or listed
  // beside the suggestions, as long as it appears once.
  EXPECT_EQ(model.suggestions.size() + model.found_other.size(), 1u);
  EXPECT_TRUE(model.active.empty());
  const StoredTrack started = start_focus(db_.conn, HERO, key);
  EXPECT_EQ(started.cycle, 1);
  // Both tracks are now at cycle 1 under one key, so an empty result here means that the planted
  // checkpoint was matched by hero as well.
  EXPECT_FALSE(progress_of(db_.conn, started, HERO).last_checkpoint.has_value());
  // The old name's track is working too, yet it takes no slot from the new name.
  EXPECT_EQ(active_count(db_.conn, HERO), 1);
  EXPECT_EQ(track_row(db_.conn, "OldName", key)->status, "working");
  // A lifecycle write on the new name's track leaves the old one alone.
  stop_focus(db_.conn, HERO, key);
  EXPECT_EQ(status(key), "found");
  EXPECT_EQ(track_row(db_.conn, "OldName", key)->status, "working");
}

TEST_F(FocusStoreTest, DeliberateMarksKeepTheNoteAndLogAMissingKeyUnderCycleZero) {
  const auto a = rfi_leak("CO");
  sync_engine_result(db_.conn, HERO, result_of({a}), "v1");
  // The row stores the note trimmed, while the event keeps the text as it was entered, spaces
  // included.
  set_deliberate(db_.conn, HERO, key_of(a), std::string("  on purpose "));
  EXPECT_EQ(row(key_of(a)).deliberate_note, "on purpose");
  EXPECT_EQ(events_for(db_.conn, HERO, key_of(a)).back().detail, "{\"note\": \"  on purpose \"}");
  ASSERT_EQ(focus_model(db_.conn, HERO, result_of({a})).deliberate.size(), 1u);
  // A note of nothing but spaces is stored as no note at all, replacing the earlier one.
  set_deliberate(db_.conn, HERO, key_of(a), std::string("   "));
  EXPECT_FALSE(row(key_of(a)).deliberate_note);
  clear_deliberate(db_.conn, HERO, key_of(a));
  EXPECT_FALSE(row(key_of(a)).deliberate_at);
  EXPECT_EQ(status(key_of(a)), "found");

  // No track has this key. The mark is still logged, under cycle 0 with an empty note, and
  // creating the event does not depend on a row.
  set_deliberate(db_.conn, HERO, "missing");
  const auto events = events_for(db_.conn, HERO, "missing");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].cycle, 0);
  EXPECT_EQ(events[0].detail, "{\"note\": \"\"}");
}

TEST_F(FocusStoreTest, HistoryListsTheNewestResolutionFirst) {
  std::vector<coaching::Leak> leaks;
  for (const char* cell : {"CO", "UTG", "MP", "BTN"}) leaks.push_back(rfi_leak(cell));
  sync_engine_result(db_.conn, HERO, result_of(leaks), "v1");
  // Matched to the leaks by index. Dates are out of order and one is null, so neither insertion
  // order nor key order could pass for the expected sorting.
  const std::vector<std::pair<std::string, std::optional<std::string>>> outcomes{
      {"resolved", "2024-01-05T10:00:00"},
      {"returned", std::nullopt},
      {"resolved", "2024-02-05T10:00:00"},
      {"resolved", "2023-12-05T10:00:00"}};
  for (size_t i = 0; i < leaks.size(); ++i) {
    db_.conn.execute("UPDATE leak_tracks SET status = ?, resolved_at = ? WHERE key = ?",
                     outcomes[i].first, outcomes[i].second, key_of(leaks[i]));
  }
  // An acknowledged resolution leaves just_resolved, so three resolved tracks give two there, but
  // it keeps its place in the history.
  db_.conn.execute("UPDATE leak_tracks SET resolved_acknowledged = 1 WHERE key = ?",
                   key_of(leaks[0]));
  db_.conn.commit();
  // Built without an engine result, so the history has to come from the stored tracks. The order
  // is February, January, December of the year before, then the track without a date.
  const FocusModel model = focus_model(db_.conn, HERO, std::nullopt);
  std::vector<std::string> order;
  for (const auto& entry : model.history) order.push_back(entry.track.key());
  EXPECT_EQ(order, (std::vector<std::string>{key_of(leaks[2]), key_of(leaks[0]), key_of(leaks[3]),
                                             key_of(leaks[1])}));
  EXPECT_EQ(model.just_resolved.size(), 2u);
  EXPECT_EQ(model.returned.size(), 1u);
}

TEST_F(FocusStoreTest, ModelSuggestsListedFindingsAndShowsTheRest) {
  add_nodes(10, "2024-02-01", "CO", 5);
  const auto a = rfi_leak("CO");
  const auto w = rfi_leak("UTG");
  sync_engine_result(db_.conn, HERO, result_of({a}, {w}), "v1");
  const FocusModel model = focus_model(db_.conn, HERO, result_of({a}, {w}));
  ASSERT_EQ(model.suggestions.size(), 1u);
  EXPECT_EQ(model.suggestions[0].key, key_of(a));
  EXPECT_TRUE(model.found_other.empty());
  EXPECT_EQ(model.found_by_key.count(key_of(a)), 1u);
  ASSERT_EQ(model.watching.size(), 1u);
  // Findings and watched leaks take no slot, so all three are free until a focus starts.
  EXPECT_EQ(model.slots_free(), 3);
}

// The fault mend: condition texts on a row are run only when they are the program's own.
struct TamperCase {
  // One changed cell of a track row. The column is joined into the SQL text, since a column name
  // cannot be bound as a parameter; the value is bound.
  const char* name;
  const char* column;
  const char* value;
};
// GoogleTest finds this by argument type and prints the case name instead of the raw bytes of the
// struct.
void PrintTo(const TamperCase& c, std::ostream* os) { *os << c.name; }

class TamperedConditionsTest : public FocusStoreTest,
                               public ::testing::WithParamInterface<TamperCase> {};

TEST_P(TamperedConditionsTest, AreNeverRun) {
  add_nodes(200, "2024-02-01", "CO", 80);
  const auto a = rfi_leak("CO");
  sync_engine_result(db_.conn, HERO, result_of({a}), "v1");
  start_focus(db_.conn, HERO, key_of(a));
  // Confirms that the untouched row matches, so the mismatch below comes from the one changed
  // column.
  ASSERT_TRUE(conditions_match(row(key_of(a))));
  db_.conn.execute(
      std::string("UPDATE leak_tracks SET ") + GetParam().column + " = ? WHERE key = ?",
      GetParam().value, key_of(a));
  db_.conn.commit();
  const StoredTrack tampered = row(key_of(a));
  EXPECT_FALSE(conditions_match(tampered));

  // A run of the text would fail on the unknown function; nothing runs it.
  set_clock("2024-06-01T12:00:00");
  // The clock is 92 days past the start, when an intact track would pause for idleness. A row
  // whose conditions do not match is passed over instead, so nothing is reported and it stays
  // working.
  EXPECT_TRUE(update_progress(db_.conn, HERO).empty());
  EXPECT_EQ(status(key_of(a)), "working");
  EXPECT_THROW(opportunities_since(db_.conn, tampered, HERO), base::ValueError);
  const FocusModel model = focus_model(db_.conn, HERO, std::nullopt);
  // The track stays visible in the model but has no progress, so one such row does not keep the
  // model from being built.
  ASSERT_EQ(model.active.size(), 1u);
  EXPECT_FALSE(model.active[0].measurable);
  EXPECT_FALSE(model.active[0].progress);

  // Stopping needs no measurement and so still works. Starting again needs a snapshot from the
  // conditions, and is refused before the status changes.
  stop_focus(db_.conn, HERO, key_of(a));
  EXPECT_THROW(start_focus(db_.conn, HERO, key_of(a)), base::ValueError);
  EXPECT_EQ(status(key_of(a)), "found");
}

// The first four values call a function that SQLite does not know, so running any of them would
// raise an error. The last two are names that match no family or dimension. The case names become
// part of the test names and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Columns, TamperedConditionsTest,
    ::testing::Values(TamperCase{"scope", "scope_sql", "1 OR no_such_function()"},
                      TamperCase{"base", "base_sql", "no_such_function()"},
                      TamperCase{"cell", "cell_sql", "(position) = 'CO' OR no_such_function()"},
                      TamperCase{"target", "target_sql", "no_such_function()"},
                      TamperCase{"family", "family", "no_such_family"},
                      TamperCase{"dimension", "dim", "no_such_dim"}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

class FocusPublishTest : public FocusStoreTest {
 protected:
  // The qualifier is needed because this member hides the free function of the same name.
  std::string signature() { return database::signature(Scope::of(HERO)); }
  // Adds up the rows in the four places a publication writes, so a single number shows whether
  // anything was left behind.
  long long written() {
    return count(
        "SELECT (SELECT COUNT(*) FROM leak_engine_cache) + "
        "(SELECT COUNT(*) FROM leak_tracks) + (SELECT COUNT(*) FROM leak_events) + "
        "(SELECT COUNT(*) FROM derived_state WHERE key = 'improvement_synced_version')");
  }
};

TEST_F(FocusPublishTest, PublishesOnceAndLoadingTheSameResultCountsItOnce) {
  add_nodes(20, "2024-02-01", "CO", 5);
  const auto a = rfi_leak("CO");
  const auto b = rfi_leak("BTN");
  const auto published =
      publish_focus_result(db_, HERO, signature(), data_version(db_.conn), result_of({a, b}));
  ASSERT_TRUE(published);
  ASSERT_EQ(published->suggestions.size(), 1u);  // one per family
  EXPECT_EQ(published->found_other.size(), 1u);

  // A later result without b, cached by a publish, then loaded twice.
  add_node("2024-02-03T10:00:00", "CO", false);
  // The added decision changed the data, so the version is read again. Reusing the earlier one
  // would have the publication refused.
  ASSERT_TRUE(publish_focus_result(db_, HERO, signature(), data_version(db_.conn), result_of({a})));
  EXPECT_EQ(row(key_of(b)).missed_runs, 1);
  for (int i = 0; i < 2; ++i) {
    const FocusState state = load_focus_state(db_, HERO, signature());
    EXPECT_EQ(state.state, "ready");
    ASSERT_TRUE(state.result);
    EXPECT_EQ(state.result->opportunities.size(), 1u);
  }
  // Still 1 after two loads: the publish had already synced this version, so loading the cached
  // result does not count b as missed again.
  EXPECT_EQ(row(key_of(b)).missed_runs, 1);
  EXPECT_FALSE(db_.conn.in_transaction());

  add_node("2024-02-04T10:00:00", "CO", false);
  EXPECT_EQ(load_focus_state(db_, HERO, signature()).state, "stale");
}

TEST_F(FocusPublishTest, StaleVersionOrStopLeavesNoTrace) {
  const auto a = rfi_leak("CO");
  // Read before the import below, as a long computation would do, so that it is out of date by the
  // time of publishing.
  const std::string version = data_version(db_.conn);

  // Another connection commits an import after the result was computed.
  {
    Connection other(path());
    other.execute(
        "INSERT INTO hands (hand_id, played_at, session_type) VALUES ('X', "
        "'2024-02-01T00:00:00', 'cash')");
    other.commit();
  }
  EXPECT_FALSE(publish_focus_result(db_, HERO, signature(), version, result_of({a})));
  EXPECT_EQ(written(), 0);

  // A stop asked at the last check, after every write, rolls everything back.
  int calls = 0;
  // The callback answers false at the first check and true at the second. Exactly two calls are
  // expected, so adding or removing a check in the publication means revisiting this number.
  EXPECT_FALSE(publish_focus_result(db_, HERO, signature(), data_version(db_.conn), result_of({a}),
                                    [&] { return ++calls == 2; }));
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(written(), 0);
  EXPECT_FALSE(db_.conn.in_transaction());
}

TEST_F(FocusPublishTest, NoImportCommitsWhilePublishingAndABusyFileAnswersAbsent) {
  const auto a = rfi_leak("CO");
  Connection::Options quick;
  // With no waiting time, the second connection fails at once. Otherwise the callback would wait
  // inside the publication for a lock that the publication itself holds.
  quick.busy_timeout_ms = 0;
  Connection other(path(), quick);

  bool blocked = false;
  // Passed as the stop callback, which makes it run in the middle of the publication. It returns
  // false so that publishing goes on, and rolls back so that the second connection is not left in
  // a transaction.
  auto try_import = [&] {
    try {
      other.execute(
          "INSERT INTO hands (hand_id, played_at, session_type) VALUES ('Y', "
          "'2024-02-01T00:00:00', 'cash')");
      other.commit();
    } catch (const SqliteError&) {
      blocked = true;
      other.rollback();
    }
    return false;
  };
  ASSERT_TRUE(publish_focus_result(db_, HERO, signature(), data_version(db_.conn), result_of({a}),
                                   try_import));
  EXPECT_TRUE(blocked);
  EXPECT_EQ(count("SELECT COUNT(*) FROM hands"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM leak_engine_cache"), 1);

  // The importer holds the write reservation: the publication gives up and writes nothing.
  sqlite3_busy_timeout(db_.conn.raw(), 0);
  // Takes the write lock without changing a row. Reading stays possible, which is how written()
  // can be called while the lock is held.
  other.exec_script("BEGIN IMMEDIATE");
  const long long before = written();
  // The result has a second finding, so a publication that went through would add a track and an
  // event and change the count.
  EXPECT_FALSE(publish_focus_result(db_, HERO, signature(), data_version(db_.conn),
                                    result_of({a, rfi_leak("BTN")})));
  other.rollback();
  EXPECT_EQ(written(), before);
  EXPECT_FALSE(db_.conn.in_transaction());
}

}  // namespace
}  // namespace quillrake::database
