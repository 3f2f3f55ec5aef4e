#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "database/filter_facts.h"
#include "database/hand_filter.h"
#include "database/sql_value.h"
#include "database/sqlite.h"

// Filtering one hand list: which of the list's hands pass a filter, with the option counts of
// the list under it, over read-only connections of its own. The list's rows are named by a
// temporary table of its hand ids, and their filter facts are read once.
namespace quillrake::database {

/// The hands of a list that pass a filter, and the option counts of the list under it.
struct FilterRun {
  std::vector<std::string> ids;  ///< in no defined order
  FilterOptionCounts counts;
};

/// What the list's rows hold for a filter's options.
struct HandListOptions {
  std::vector<std::string> stakes;    ///< distinct stakes labels, in the database's order
  std::vector<std::string> sources;   ///< distinct site keys, in the database's order
  std::optional<double> largest_pot;  ///< the largest pot in big blinds; none without one
  long long missing = 0;              ///< rows without filter facts
};

/// One list's filter. Its scope (the subject's stats rows of the list's hands) never changes, so
/// the rows' filter facts are read once; they are read again when the database's stats have
/// been rebuilt. Every call may come from any thread; one lock serialises them over the single
/// connection.
class HandListFilter {
 public:
  /// Opens `db_path` read-only (Connection::open_read_only, BUSY_TIMEOUT_MS), fills the
  /// temporary table `scope` with `hand_ids` (duplicates ignored; a large list's only once a
  /// call needs it) and reads the facts of `subject`'s rows of those hands. Throws SqliteError.
  HandListFilter(const std::string& db_path, const std::vector<std::string>& hand_ids,
                 std::string subject);

  /// The list's hands passing `spec` (matching_hand_ids) and the option counts
  /// (option_counts). None when a later run() was asked for before this one got the
  /// connection: its answer would be dropped anyway. Throws for a filter the database refuses.
  std::optional<FilterRun> run(const HandFilterSpec& spec);

  /// How many of the list's hands pass `spec`.
  long long count(const HandFilterSpec& spec);

  /// The stakes, sites, largest pot and rows without facts of the list.
  HandListOptions options();

  /// Closes the connection; later calls fail with std::runtime_error.
  void close();

  /// The condition naming the scope over `s`, with the subject as its one parameter.
  static constexpr const char* SCOPE_SQL =
      "s.player_name = ? AND s.hand_id IN (SELECT hand_id FROM temp.scope)";
  static constexpr int BUSY_TIMEOUT_MS = 10000;
  /// Lists from this many hands are read in slices side by side, in at most MAX_PARTS, while at
  /// most SIDE_PARTS connections read the actor table (a much quicker read).
  static constexpr std::size_t PARALLEL_FROM = 40000;
  static constexpr std::size_t MAX_PARTS = 8;
  static constexpr std::size_t SIDE_PARTS = 4;

 private:
  const FilterFacts& facts();
  void own_scope();  // fills conn_'s temp.scope once
  std::vector<SqlValue> scope_params() const { return {subject_}; }
  std::string rebuild_generation();
  static void fill_scope(Connection& conn, std::vector<std::string>::const_iterator first,
                         std::vector<std::string>::const_iterator last);

  std::mutex mutex_;
  const std::string db_path_;
  Connection conn_;
  std::vector<std::string> ids_;  // the list's ids, sorted, each once
  const std::string subject_;
  bool scope_filled_ = false;
  std::unique_ptr<FilterFacts> facts_;
  std::string generation_;
  std::atomic<unsigned long long> latest_run_{0};
};

}  // namespace quillrake::database
