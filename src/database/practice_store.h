#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/iso_datetime.h"
#include "base/json_writer.h"
#include "core/coaching/action_mix.h"
#include "core/coaching/leak_records.h"
#include "core/coaching/practice_spots.h"
#include "database/engine_store.h"
#include "database/focus_store.h"
#include "database/sqlite.h"

/// What practice needs from the database: the hero's real decisions in the solver's own setup,
/// counted per drill spot and cached in derived state against the data and chart versions; which
/// findings can be drilled and over which spots; and the practice sessions with their answers,
/// which belong to the player and survive every rebuild.
namespace quillrake::database {

inline constexpr std::string_view TRAINABLE_FAMILY = "fold_vs_open";
/// Track statuses whose finding may be practised.
inline constexpr std::array<std::string_view, 4> TRAINABLE_STATUS{"found", "working", "improving",
                                                                  "paused"};
/// Hand ids kept per spot, newest first.
inline constexpr int RECORD_HAND_IDS = 25;
/// Prefix of the hero's cache row in derived_state; the hero's name follows.
inline constexpr std::string_view TRAINING_RECORDS_KEY_PREFIX = "training_records|";

/// Spot key text ("BB|BTN|AJo") -> the hero's eligible decisions there. Only spots with at least
/// one decision appear.
using TrainingRecordMap = std::map<std::string, core::coaching::Record>;

/// What a finished preparation hands back for storing.
struct PreparedRecords {
  std::string version;  ///< data version of the snapshot read
  std::string chart;    ///< chart version the records were checked against
  TrainingRecordMap records;
};

/// Whether one finding can be practised, and over which spots.
struct Trainability {
  bool ok = false;
  std::string reason;
  std::optional<core::coaching::Scope> scope;  ///< set only when `ok`
  bool show = true;  ///< false: the page shows no practice line for the finding at all
};

/// Totals of a track's finished sessions.
struct PracticeSummary {
  long long sessions = 0;
  long long decisions = 0;
  std::string last_at;  ///< newest finish time
  long long last_good = 0;
  long long last_n = 0;
  std::optional<long long> prev_good;  ///< absent with a single finished session
};

/// Twelve lower-case hex digits fingerprinting every source-verified vs-open chart (key, content,
/// check date). Computed once.
const std::string& chart_version();

/// The hero's eligible vs-open decisions on `conn`, per spot. Four reads, whatever the size.
TrainingRecordMap compute_records(Connection& conn, const std::string& hero);

/// True when the hero's decision was taken in the solver's setup: six dealt in, one plain raise
/// and no call before the hero, an open within RECORD_OPEN_TOLERANCE_BB of the reference size
/// and an effective stack within RECORD_EFF_BB. `stacks` maps a player to the stored stack (a
/// null stack is an entry that counts 0); `preflop_actions` are (player, action text) in order.
bool record_context_ok(std::string_view hero, long long players_dealt,
                       const std::vector<std::pair<std::string, std::string>>& preflop_actions,
                       const std::map<std::string, std::optional<double>>& stacks,
                       std::optional<double> big_blind, std::string_view opener_seat,
                       std::optional<double> open_size_bb);

/// The records prepared on a read-only connection of its own (one snapshot for the version and
/// every read), for a worker thread without the query lock. Absent when `should_stop` interrupted
/// a read; other errors pass to the caller. A stop after the last read interrupts nothing: check
/// the flag again before storing.
std::optional<PreparedRecords> compute_records_readonly(const std::string& db_path,
                                                        const std::string& hero,
                                                        const StopCheck& should_stop = {});

/// The records as the JSON object stored in the cache: key -> [fold, call, raise, last, ids].
base::Json records_to_json(const TrainingRecordMap& records);
/// Reads `records_to_json`'s form; throws base::ValueError or nlohmann's error on other content.
TrainingRecordMap records_from_stored_json(const base::Json& value);

/// The records keyed by spot, in key order; a key that is not three "|"-separated parts is left
/// out.
core::coaching::RecordMap records_from_json(const TrainingRecordMap& records);

/// Hand class -> the hero's own shares of fold, call and 3-bet in one matchup, over the spots
/// with at least one decision.
std::map<std::string, core::coaching::ActionMix> actual_mix(const TrainingRecordMap& records,
                                                            std::string_view seat,
                                                            std::string_view opener);

/// The cached records of `hero`, or absent when there is no row, it cannot be read, or it was
/// stamped with another data version (read on `conn`) or chart version.
std::optional<TrainingRecordMap> cached_records(Connection& conn, const std::string& hero);

/// Replaces the hero's cache row and commits; a database error is rolled back and swallowed
/// (the next load prepares the records again).
void store_records(Connection& conn, const std::string& hero, const std::string& version,
                   const std::string& chart, const TrainingRecordMap& records);

/// Whether `finding` can be drilled for a track in `track_status` (absent: no track).
Trainability finding_trainability(const std::optional<core::coaching::Leak>& finding,
                                  const std::optional<std::string>& track_status);
/// The same for a track row (nullptr: no track).
Trainability finding_trainability(const std::optional<core::coaching::Leak>& finding,
                                  const TrackRow* track);

/// The drill candidates of a scope; with a frozen coverage only the spots inside it.
std::vector<core::coaching::Spot> pool_for(
    const std::optional<core::coaching::CoverageSets>& coverage, const core::coaching::Scope& scope,
    const TrainingRecordMap& records);
/// The same over the track's own frozen coverage, so practice draws from the population the
/// finding was measured on. Throws when the stored coverage text is unreadable.
std::vector<core::coaching::Spot> pool_for(const TrackRow& track,
                                           const core::coaching::Scope& scope,
                                           const TrainingRecordMap& records);

/// Every answer of every session of the track, by answer time then sequence number.
std::vector<core::coaching::PastAnswer> history(Connection& conn, const std::string& track_key);

/// Opens a session and commits; returns its id. `now` defaults to the local time.
long long start_session(Connection& conn, const std::string& track_key,
                        std::optional<long long> track_cycle, long long planned_n,
                        const std::optional<std::string>& now = std::nullopt);
/// The same for a track row: its key and cycle (null when the row has none).
long long start_session(Connection& conn, const TrackRow& track, long long planned_n,
                        const std::optional<std::string>& now = std::nullopt);

/// Stores (or replaces) answer `seq` of the session, recounts the session's answers and commits.
/// Throws base::ValueError for a spot whose opener never opens.
void record_answer(Connection& conn, long long session_id, long long seq,
                   const core::coaching::Spot& spot, const std::string& chosen,
                   const std::string& grade, const std::optional<std::string>& now = std::nullopt);

/// Marks the session finished now and commits.
void finish_session(Connection& conn, long long session_id,
                    const std::optional<std::string>& now = std::nullopt);

/// Totals of the track's finished sessions; absent before the first one finishes.
std::optional<PracticeSummary> practice_summary(Connection& conn, const std::string& track_key);
/// practice_summary of each key (a key given twice appears once).
std::map<std::string, std::optional<PracticeSummary>> practice_summaries(
    Connection& conn, const std::vector<std::string>& track_keys);

/// "today", "yesterday", "N days ago" for the calendar days from `time` (its first 19
/// characters) to `today` (default: the local date); empty for an absent, empty or unreadable
/// time.
std::string ago(const std::optional<std::string>& time,
                const std::optional<base::Date>& today = std::nullopt);

}  // namespace quillrake::database
