/*
 * Runs the leak engine for one scope by feeding it every family's rows and pool counts, then
 * analysing them, either on a connection the caller gives or on a read-only one opened for the
 * run. The read-only path fixes its snapshot first, may split the scan, and can move the analysis
 * to a second thread so that a stop need not wait for it. Large feeds and abandoned threads go to
 * the background disposer instead of being cleaned up on the calling thread. The remaining
 * functions tell whether the stored nodes allow a run, word the rebuild message and load the hands
 * behind a finding.
 */
#include "database/engine_store.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "base/number_text.h"
#include "base/rounding.h"
#include "database/disposer.h"
#include "database/poker_database.h"

namespace quillrake::database {

namespace coaching = core::coaching;

namespace {

// Evidence lists are short, but stay well under SQLite's parameter limit all the same.
constexpr size_t EVIDENCE_CHUNK = 500;

// Longest pause between two stop checks while the analysis runs; a finished analysis ends the
// pause early.
constexpr auto STOP_POLL = std::chrono::milliseconds(5);

}  // namespace

bool nodes_available(PokerDatabase& db) { return db.decision_nodes_status() == "complete"; }

long long rebuild_minutes(long long hands) {
  // 100,000 hands give about 103.4 seconds, or 1.72 minutes, shown as 2; 1,000 hands round to 0
  // and are raised to 1.
  const double minutes = static_cast<double>(hands) * REBUILD_SECONDS_PER_HAND / 60.0;
  return std::max(1LL, base::round_to_int(minutes));
}

std::string history_message(const std::string& nodes_status, long long hands) {
  const long long minutes = rebuild_minutes(hands);
  const std::string how_long = "about " + std::to_string(minutes) + " minute" +
                               (minutes == 1 ? "" : "s") + " for your " + base::grouped_int(hands) +
                               " hands";
  // Every status other than "stale" gets the second text, so callers check for "complete"
  // beforehand.
  if (nodes_status == "stale") {
    return "Quillrake's hand analysis has improved since your hands were last analysed. Run "
           "Tools \u2192 Rebuild Stats Database once (" +
           how_long +
           ") so leaks and Focus use the corrected analysis. Until then they're not shown, rather "
           "than mixing old and new.";
  }
  return "Quillrake needs to analyse your existing hands decision by decision before it can judge "
         "your whole history. Run Tools \u2192 Rebuild Stats Database once (" +
         how_long +
         "); hands you import after that are analysed automatically. Until then nothing is shown "
         "here, rather than judging only your most recent hands as if they were everything.";
}

coaching::EngineResult run_leak_engine(Connection& conn, const Scope& scope,
                                       const StopCheck& should_stop) {
  const FamiliesFeed feed =
      feed_families(conn, coaching::FAMILIES, scope.player, engine_conditions(scope), should_stop);
  // The analysis takes no stop check, so this is the last point where a stop can end the run.
  check_stop(should_stop);
  return coaching::analyse(feed.rows, feed.pools, feed.hero_hands);
}

namespace {

// The analysis on a thread of its own while this one asks `should_stop`: on a stop the run
// returns at once and the analysis ends by itself, its result unused.
coaching::EngineResult analyse_beside_stop_check(std::shared_ptr<const FamiliesFeed> feed,
                                                 const StopCheck& should_stop) {
  // Owned jointly by both threads, since after a stop the analysis outlives this call and still
  // writes here.
  struct Work {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::optional<coaching::EngineResult> result;
    std::exception_ptr error;
  };
  auto work = std::make_shared<Work>();
  std::jthread thread([work, feed] {
    std::optional<coaching::EngineResult> result;
    std::exception_ptr error;
    // An exception leaving a thread's function would terminate the program, so it is carried over
    // to the waiting thread.
    try {
      result = coaching::analyse(feed->rows, feed->pools, feed->hero_hands);
    } catch (...) {
      error = std::current_exception();
    }
    // Locked only to publish, never during the analysis, so the waiting thread can keep polling.
    std::lock_guard lock(work->mutex);
    work->result = std::move(result);
    work->error = error;
    work->done = true;
    work->finished.notify_all();
  });
  std::unique_lock lock(work->mutex);
  // Testing `done` under the lock covers both a spurious wake-up and an analysis that finished
  // before the first wait. `should_stop` must be set here, as calling an empty one throws.
  while (!work->done) {
    if (should_stop()) {
      // Released so the analysis can still publish its result and end. Moving the thread out
      // matters too: the destructor of a jthread still held here would join it and delay the stop.
      lock.unlock();
      // Joined by the disposer, never here.
      background_disposer().dispose(std::make_shared<std::jthread>(std::move(thread)));
      throw EngineCancelled();
    }
    work->finished.wait_for(lock, STOP_POLL);
  }
  lock.unlock();
  thread.join();
  if (work->error) std::rethrow_exception(work->error);
  return std::move(*work->result);
}

}  // namespace

ReadOnlyResult compute_readonly(const std::string& db_path, const Scope& scope,
                                const StopCheck& should_stop) {
  return with_readonly_connection(db_path, should_stop, [&](Connection& conn) {
    ReadOnlyResult out;
    // Read before the feed: the split scan compares its workers' snapshots with this version, and
    // the result is reported under it.
    out.version = data_version(conn);
    auto feed = std::make_shared<const FamiliesFeed>(
        feed_families_split(db_path, conn, out.version, coaching::FAMILIES, scope.player,
                            engine_conditions(scope), should_stop));
    if (should_stop && should_stop()) {
      background_disposer().dispose(std::move(feed));
      throw EngineCancelled();
    }
    // A large run's analysis takes long enough to be worth leaving when a stop comes.
    out.result = feed->scans > 1 && should_stop
                     ? analyse_beside_stop_check(feed, should_stop)
                     : coaching::analyse(feed->rows, feed->pools, feed->hero_hands);
    background_disposer().dispose(std::move(feed));
    return out;
  });
}

std::vector<models::HandListRow> evidence_rows(Connection& conn, const std::string& hero,
                                               const std::vector<std::string>& hand_ids) {
  std::vector<models::HandListRow> rows;
  if (hand_ids.empty()) return rows;
  // 1,200 ids run as three queries of 500, 500 and 200.
  for (size_t from = 0; from < hand_ids.size(); from += EVIDENCE_CHUNK) {
    const size_t to = std::min(hand_ids.size(), from + EVIDENCE_CHUNK);
    std::string sql =
        "SELECT hand_id, played_at, stakes_label, profit, ev FROM hand_player_stats "
        "WHERE player_name = ? AND hand_id IN (";
    for (size_t i = from; i < to; ++i) sql += i == from ? "?" : ", ?";
    sql += ") ORDER BY played_at DESC";
    Statement st = conn.prepare(sql);
    st.bind(1, hero);
    // Parameter 1 is the hero, so a full chunk binds 501 values.
    int index = 2;
    for (size_t i = from; i < to; ++i) st.bind(index++, hand_ids[i]);
    while (st.step()) {
      models::HandListRow r;
      r.hand_id = st.column_text(0);
      r.played_at = st.column_text(1);
      r.stakes_label = st.column_opt_text(2);
      r.profit = st.column_opt_double(3);
      r.ev = st.column_opt_double(4);
      rows.push_back(std::move(r));
    }
  }
  // Each query orders only its own chunk, so several chunks need one more sort over all rows; a
  // single chunk is already in order.
  if (hand_ids.size() > EVIDENCE_CHUNK) {
    std::stable_sort(rows.begin(), rows.end(),
                     [](const models::HandListRow& a, const models::HandListRow& b) {
                       return a.played_at > b.played_at;
                     });
  }
  return rows;
}

}  // namespace quillrake::database
