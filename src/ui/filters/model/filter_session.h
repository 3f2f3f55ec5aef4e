#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/json_writer.h"
#include "database/filter_facts.h"
#include "database/hand_filter.h"
#include "database/sqlite.h"
#include "ui/filters/model/filter_model.h"

// What the hand-list window's Filters panel asks of the profile database: which of the list's
// hands pass a filter, with the option counts, counts for saved filters, and the options the panel
// offers. Holds a read-only connection of its own for the window's process.
namespace quillrake::ui::filters {

/// The hands of a list that pass a filter, and the option counts of the list under it.
struct FilterRun {
  std::vector<std::string> ids;  ///< in no defined order
  database::FilterOptionCounts counts;
};

/// The panel's options for a list.
struct FilterSessionOptions {
  std::vector<std::string> stakes;  ///< by big blind, ties in the database's order
  std::vector<SiteOption> sites;    ///< (source key, label) by label ignoring case
  long long pot_max = 10;           ///< largest pot rounded up to tens, at least 10
  long long missing = 0;            ///< rows without filter facts
};

/// The big blind of a stakes label: its second number, else its first, else 0 (a number being
/// digits with an optional decimal part).
double stakes_big_blind(std::string_view label);

/// The largest pot (in big blinds, none when no row has one) rounded up to the next multiple of
/// 10, with 10 as the least.
long long pot_range_max(std::optional<double> largest_pot);

/// {"ids": [...], "counts": {...}}, the counts as {key: {option: n}, "played": n}.
base::Json run_json(const FilterRun& run);
base::Json counts_json(const database::FilterOptionCounts& counts);

/// One list's filter session. Its scope (the listed player's stats rows of the list's hands)
/// never changes, so the rows' filter facts are read once; they are read again when the
/// database's stats have been rebuilt. Every call may come from any thread; one lock serialises
/// them over the single connection.
class FilterSession {
 public:
  /// Opens `db_path` read-only (any path: "?", "#" and "%" are encoded) with a 10 s busy
  /// timeout, fills the temporary table `scope` with `hand_ids` (duplicates ignored; a large
  /// list's only once a call needs it) and reads the facts of `subject`'s rows of those hands.
  /// Throws database::SqliteError.
  FilterSession(const std::string& db_path, const std::vector<std::string>& hand_ids,
                std::string subject);

  /// The list's hands passing `spec` (matching_hand_ids) and the option counts
  /// (option_counts). None when a later run() was asked for before this one got the
  /// connection: its answer would be dropped anyway. Throws for a filter the database refuses.
  std::optional<FilterRun> run(const database::HandFilterSpec& spec);

  /// How many of the list's hands pass `spec`.
  long long count(const database::HandFilterSpec& spec);

  /// The stakes, sites, pot maximum and rows without facts of the list.
  FilterSessionOptions options();

  /// Closes the connection; later calls fail.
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
  const database::FilterFacts& facts();
  void own_scope();  // fills conn_'s temp.scope once
  std::vector<database::SqlValue> scope_params() const { return {subject_}; }
  std::string rebuild_generation();
  static void fill_scope(database::Connection& conn, std::vector<std::string>::const_iterator first,
                         std::vector<std::string>::const_iterator last);

  std::mutex mutex_;
  const std::string db_path_;
  database::Connection conn_;
  std::vector<std::string> ids_;  // the list's ids, sorted, each once
  const std::string subject_;
  bool scope_filled_ = false;
  std::unique_ptr<database::FilterFacts> facts_;
  std::string generation_;
  std::atomic<unsigned long long> latest_run_{0};
};

}  // namespace quillrake::ui::filters
