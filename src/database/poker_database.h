#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/parsers/fingerprint_store.h"
#include "database/sqlite.h"

namespace quillrake::database {

using core::parsers::FileFingerprint;

/// A logged tournament result; every value may be absent.
struct TournamentResult {
  std::optional<int> finish_position;
  std::optional<int> field_size;
  std::optional<double> payout;
  std::optional<std::string> currency;
  bool operator==(const TournamentResult&) const = default;
};

/// What an open does beyond bringing the schema up to date.
struct OpenOptions {
  /// The profile's hero, whose rows the stats summary keeps apart (stats_summary.h).
  std::optional<std::string> hero;
  /// (done, total) while the stats summary is filled from the stored rows: at the first open of a
  /// file made before the summary existed, or after another program wrote stats rows, which on a
  /// large file takes a while. Called on the opening thread.
  std::function<void(long long, long long)> on_summary_progress;
};

/// Owner of one profile database file and its connection. Brings the schema up to date at every
/// open. The connection may be used from any thread; callers serialise through `query_lock()`.
class PokerDatabase : public core::parsers::FingerprintStore {
 public:
  /// Opens (creating the folder and the file as needed) and runs the schema set-up.
  /// ":memory:" gives a private database that lives as long as the object.
  explicit PokerDatabase(std::string db_path, OpenOptions options = {});
  PokerDatabase(const PokerDatabase&) = delete;
  PokerDatabase& operator=(const PokerDatabase&) = delete;

  /// "missing" while a rebuild mark is stored or no node version is, "complete" when the stored
  /// version is the current one, else "stale".
  std::string decision_nodes_status();
  /// A full rebuild started and never reached its last commit.
  bool rebuild_in_progress();
  /// Closes the connection under the query lock.
  void close();
  /// Opens the connection on the same path again after `close` (a restore that failed), with
  /// the constructor's set-up, so every holder of this object keeps a working reference. Takes
  /// the query lock.
  void reopen();

  std::unordered_set<std::string> existing_hand_ids();
  /// Rows of `hands`; with a non-empty session type, only those of that type.
  long long hand_count(const std::optional<std::string>& session_type = std::nullopt);

  /// Path -> (mtime, size) of every imported file, read in one statement.
  core::parsers::KnownFingerprints get_file_fingerprints() override;
  /// Inserts or replaces one row per fingerprint, then commits.
  void mark_files_imported(const std::vector<FileFingerprint>& fingerprints) override;

  void set_tournament_result(const std::string& tournament_id,
                             const std::optional<int>& finish_position,
                             const std::optional<int>& field_size,
                             const std::optional<double>& payout,
                             const std::optional<std::string>& currency = std::nullopt);
  std::map<std::string, TournamentResult> get_tournament_results();
  void delete_tournament_result(const std::string& tournament_id);

  void log_study_completion(const std::string& stat_id, const std::string& position);
  /// (stat_id, position, completed_at) of the completions of the last `days` days, newest first.
  std::vector<std::tuple<std::string, std::string, std::string>> get_recent_study_completions(
      int days = 7);
  /// The distinct days ("YYYY-MM-DD") with a completion, oldest first.
  std::vector<std::string> get_study_completion_dates();

  const std::string& db_path() const { return db_path_; }
  Connection conn;

  /// The stored derived-state value, or nothing.
  std::optional<std::string> derived_state(const std::string& key);
  /// Inserts or replaces a derived-state value without committing.
  void set_derived_state(const std::string& key, const std::string& value);

 private:
  void open();
  void set_up_schema();
  void migrate();
  void rekey_leak_tracks();

  std::string db_path_;
  OpenOptions options_;
};

/// The schema script run at every open.
std::string_view schema_sql();

}  // namespace quillrake::database
