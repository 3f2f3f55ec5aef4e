#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_writer.h"
#include "database/hand_filter.h"
#include "database/hand_list_filter.h"
#include "ui/filters/model/filter_model.h"

// What the hand-list window's Filters panel asks of the profile database: which of the list's
// hands pass a filter, with the option counts, counts for saved filters, and the options the panel
// offers. The database side (its read-only connections, the list's scope table and the SQL) is
// database::HandListFilter; this adds the panel's forms.
namespace quillrake::ui::filters {

/// The hands of a list that pass a filter, and the option counts of the list under it.
using FilterRun = database::FilterRun;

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

/// One list's filter session for the panel. Every call may come from any thread.
class FilterSession {
 public:
  /// As database::HandListFilter: opens `db_path` read-only and reads the facts of `subject`'s
  /// rows of `hand_ids`. Throws database::SqliteError.
  FilterSession(const std::string& db_path, const std::vector<std::string>& hand_ids,
                std::string subject)
      : list_(db_path, hand_ids, std::move(subject)) {}

  /// database::HandListFilter::run.
  std::optional<FilterRun> run(const database::HandFilterSpec& spec) { return list_.run(spec); }

  /// How many of the list's hands pass `spec`.
  long long count(const database::HandFilterSpec& spec) { return list_.count(spec); }

  /// The stakes, sites, pot maximum and rows without facts of the list, as the panel offers them.
  FilterSessionOptions options();

  /// Closes the connection; later calls fail.
  void close() { list_.close(); }

 private:
  database::HandListFilter list_;
};

}  // namespace quillrake::ui::filters
