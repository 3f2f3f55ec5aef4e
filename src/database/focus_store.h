#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/iso_datetime.h"
#include "core/coaching/action_mix.h"
#include "core/coaching/focus_questions.h"
#include "core/coaching/focus_tracks.h"
#include "core/coaching/leak_records.h"
#include "database/engine_store.h"
#include "database/sql_value.h"
#include "database/sqlite.h"

/// Focus tracks in the hand database: each finding of the canonical engine run becomes a row of
/// `leak_tracks`; work on it is measured against a before-snapshot with the condition texts frozen
/// on the row, and every status change or checkpoint is appended to `leak_events` once.
/// Every function uses the shared connection and expects the caller to hold `query_lock()`.
namespace quillrake::database {

class PokerDatabase;

inline constexpr int MISSED_RUNS_TO_DEMOTE = 2;

/// `start_focus` with MAX_FOCUS tracks already working or improving.
class FocusFull : public std::runtime_error {
 public:
  FocusFull() : std::runtime_error("FocusFull") {}
};

/// A key that has no track.
class FocusKeyError : public std::out_of_range {
 public:
  explicit FocusKeyError(const std::string& key) : std::out_of_range(key) {}
};

/// One stored `leak_tracks` row, field by column. A cell whose stored type does not fit the
/// field (a restored or edited file) reads as absent; an integer field also takes a real cell
/// (truncated) and a real field an integer one.
struct StoredTrack {
  std::string key;  ///< empty when the cell holds no text
  std::optional<std::string> hero;
  std::optional<std::string> family;
  std::optional<std::string> dim;
  std::optional<std::string> cell_key;
  std::optional<std::string> direction;
  std::optional<std::string> street;
  std::optional<std::string> scope_sql;
  std::optional<std::string> base_sql;
  std::optional<std::string> cell_sql;
  std::optional<std::string> target_sql;
  std::optional<std::string> measure;
  std::optional<std::string> leak_json;
  std::optional<std::string> status;
  std::optional<std::string> status_since;
  std::optional<std::string> first_found_at;
  std::optional<long long> level;
  std::optional<long long> missed_runs;
  std::optional<long long> cycle;
  std::optional<std::string> focus_started_at;
  std::optional<std::string> baseline_from;
  std::optional<std::string> baseline_to;
  std::optional<long long> baseline_k;
  std::optional<long long> baseline_n;
  std::optional<std::string> stake_mix;
  std::optional<std::string> target_source;
  std::optional<double> target_value;
  std::optional<double> target_lo;
  std::optional<double> target_hi;
  std::optional<long long> required_n;
  std::optional<std::string> engine_version;
  std::optional<long long> checkpoints_done;
  std::optional<std::string> last_verdict;
  std::optional<std::string> resolved_at;
  std::optional<long long> resolved_at_n;
  std::optional<long long> resolved_k;
  std::optional<long long> monitor_done;
  std::optional<long long> possible_return;
  std::optional<std::string> paused_from;
  std::optional<long long> resolved_acknowledged;
  std::optional<std::string> deliberate_at;
  std::optional<std::string> deliberate_note;
  std::optional<std::string> coverage;
  std::optional<std::string> returned_at;
  friend bool operator==(const StoredTrack&, const StoredTrack&) = default;
};

/// One stored `leak_events` row, read by the same rules as StoredTrack.
struct StoredEvent {
  std::optional<long long> id;
  std::string key;
  std::optional<long long> cycle;
  std::optional<std::string> at;
  std::optional<std::string> kind;
  std::optional<std::string> status;
  std::optional<std::string> verdict;
  std::optional<long long> k;
  std::optional<long long> n;
  std::optional<double> rate;
  std::optional<std::string> at_played;
  std::optional<std::string> detail;
  std::optional<std::string> hero;
  friend bool operator==(const StoredEvent&, const StoredEvent&) = default;
};

/// The newest checkpoint of a cycle.
struct CheckpointSummary {
  std::optional<long long> k;
  std::optional<long long> n;
  std::optional<double> rate;
  std::optional<std::string> verdict;
  std::optional<std::string> at;
};

/// Progress of a track since its before-snapshot.
struct TrackProgress {
  long long k = 0;
  long long n = 0;
  std::optional<double> rate;  ///< percent, 1 decimal; absent while n is 0
  long long next_at = 0;       ///< opportunity count of the next checkpoint
  long long remaining = 0;     ///< next_at - n, at least 0
  std::optional<CheckpointSummary> last_checkpoint;
  std::optional<std::string> last_seen;  ///< played_at of the newest opportunity
};

/// One `leak_tracks` row with what the page needs beside it.
struct TrackRow {
  StoredTrack stored;
  std::optional<core::coaching::Leak> leak;
  std::optional<TrackProgress> progress;  ///< working, improving and paused tracks
  /// False when the stored condition texts are not the ones this program builds for the
  /// track's family, dimension and cell (a restored or edited file): such a track is never
  /// measured and its texts never reach SQL.
  bool measurable = true;

  std::string key() const { return stored.key; }
  std::string status() const { return stored.status.value_or(""); }
};

/// A resolved or returned track with the rate and count of its newest checkpoint this cycle.
struct HistoryEntry {
  TrackRow track;
  std::optional<double> final_rate;
  std::optional<long long> final_n;
};

/// Everything the Focus page draws.
struct FocusModel {
  std::vector<TrackRow> active;
  std::vector<TrackRow> paused;
  std::vector<HistoryEntry> just_resolved;
  std::vector<TrackRow> returned;
  std::vector<core::coaching::Suggestion> suggestions;
  std::vector<TrackRow> found_other;
  std::vector<TrackRow> deliberate;
  std::vector<TrackRow> watching;
  std::vector<HistoryEntry> history;  ///< newest resolution first, unresolved last
  std::map<std::string, TrackRow, std::less<>> found_by_key;
  double hands_per_week = 0.0;

  /// MAX_FOCUS minus the active tracks, at least 0.
  int slots_free() const;
};

/// 'incomplete' (decision nodes not analysed: `nodes_status` and `hand_count` are set), or
/// 'ready' / 'stale' with the cached canonical result (absent when none) and the model.
struct FocusState {
  std::string state;
  std::string nodes_status;
  long long hand_count = 0;
  std::optional<core::coaching::EngineResult> result;
  std::optional<FocusModel> model;
};

/// (hits, opportunities, first played_at, last played_at, stakes label or "?" -> opportunities).
struct BaselineCounts {
  long long k = 0;
  long long n = 0;
  std::optional<std::string> first;
  std::optional<std::string> last;
  std::map<std::string, long long> stake_mix;
};

/// "session_type = 'cash' AND position <> 'BTN/SB' AND COALESCE(pf_raiser_pos, '') <> 'BTN/SB'".
std::string canonical_scope_sql();

/// The stored finding; absent for an absent or empty text. Throws on text that does not read
/// back into a Leak.
std::optional<core::coaching::Leak> leak_from_json(const std::optional<std::string>& text);

/// The frozen question of `leak` over the canonical scope unless `scope_sql` is given. Throws
/// base::ValueError for a family or dimension this program does not have.
core::coaching::Question question_for_leak(const core::coaching::Leak& leak,
                                           const std::optional<std::string>& scope_sql = {});

/// True when the row's street and scope, base, cell and target texts equal those this program
/// regenerates from the row's family, dimension and cell key over the canonical scope. Only
/// such a condition set is ever run.
bool conditions_match(const StoredTrack& row);

/// Records the findings of a canonical result once per (hero, version).
void sync_engine_result(Connection& conn, const std::string& hero,
                        const core::coaching::EngineResult& result, const std::string& version,
                        bool commit = true);

/// The before-snapshot of a track: its decisions with played_at up to and including `end`,
/// only those inside `coverage` when given. Throws base::ValueError for a track whose
/// conditions do not match.
BaselineCounts baseline_counts(Connection& conn, const StoredTrack& row, const std::string& hero,
                               const std::string& end,
                               const std::optional<core::coaching::CoverageSets>& coverage = {});

/// (played_at, hit) of the track's decisions played after its `baseline_to`, oldest first
/// (then hand and node order); empty without a snapshot. Throws base::ValueError for a track
/// whose conditions do not match.
std::vector<core::coaching::Opportunity> opportunities_since(Connection& conn,
                                                             const StoredTrack& row,
                                                             const std::string& hero);

/// played_at of the hero's newest decision on any street.
std::optional<std::string> latest_decision(Connection& conn, const std::string& hero);

/// The hero's working and improving tracks.
long long active_count(Connection& conn, const std::string& hero);

/// Starts a new cycle of work on a found or returned track and commits; any other track comes
/// back unchanged. Throws FocusKeyError, FocusFull, or base::ValueError with the message the
/// page shows after "Couldn't start: ".
StoredTrack start_focus(Connection& conn, const std::string& hero, const std::string& key);

/// A working, improving or paused track of the hero goes back to 'found'; others are left alone.
void stop_focus(Connection& conn, const std::string& hero, const std::string& key);
/// Marks the hero's finding deliberate with the trimmed note (null when blank).
void set_deliberate(Connection& conn, const std::string& hero, const std::string& key,
                    const std::optional<std::string>& note = {});
void clear_deliberate(Connection& conn, const std::string& hero, const std::string& key);
void acknowledge_resolved(Connection& conn, const std::string& hero, const std::string& key);

/// Moves the hero's working, improving, resolved and paused tracks over their new opportunities
/// as of `today` (the clock when absent); answers the keys whose status changed.
std::vector<std::string> update_progress(Connection& conn, const std::string& hero,
                                         const std::optional<base::DateTime>& today = {},
                                         bool commit = true);

/// Stores a canonical result with every track change it causes in one BEGIN IMMEDIATE
/// transaction. Absent, with nothing written, when the data version moved from `version`, a
/// stop was asked, or SQLite failed (logged).
std::optional<FocusModel> publish_focus_result(PokerDatabase& db, const std::string& hero,
                                               const std::string& signature,
                                               const std::string& version,
                                               const core::coaching::EngineResult& result,
                                               const std::function<bool()>& should_stop = {});

/// The cached canonical result, recorded when current, and the model, in one BEGIN IMMEDIATE
/// transaction. Errors roll back and reach the caller.
FocusState load_focus_state(PokerDatabase& db, const std::string& hero,
                            const std::string& signature);

/// The hero's hands in the 28 days up to their newest hand, divided by 4; 0 without hands.
double hands_per_week(Connection& conn, const std::string& hero);

/// The hero's tracks in first_found_at order.
std::vector<StoredTrack> tracks(Connection& conn, const std::string& hero);
/// The events of the hero's track `key`, in id order.
std::vector<StoredEvent> events_for(Connection& conn, const std::string& hero,
                                    const std::string& key);

/// Progress of a track since its snapshot. Throws base::ValueError for a track whose conditions
/// do not match.
TrackProgress progress_of(Connection& conn, const StoredTrack& row, const std::string& hero);

FocusModel focus_model(Connection& conn, const std::string& hero,
                       const std::optional<core::coaching::EngineResult>& result);

/// Hole class -> shares of fold, call and raise among the hero's decisions in the finding's
/// situation; classes never met there are absent.
std::map<std::string, core::coaching::ActionMix> actual_mix(Connection& conn,
                                                            const std::string& hero,
                                                            const core::coaching::Leak& leak);

/// The hero's track of question `key`, or nothing. Tracks are kept per (key, hero): after the
/// hero's name changes the new name starts with no tracks and the old name's stay as they were.
std::optional<StoredTrack> track_row(Connection& conn, const std::string& hero,
                                     const std::string& key);

/// The frozen coverage of a track, or nothing when it has none. Throws when the text does not
/// read as an object of texts.
std::optional<core::coaching::CoverageSets> track_coverage(const StoredTrack& row);

}  // namespace quillrake::database
