#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_writer.h"
#include "database/sql_value.h"
#include "database/sqlite.h"

// The hand-list filters. One filter (a JSON object of active keys) is turned into conditions over
// the per-player stats row `s` (and the preflop actor rows for the villain keys) by one builder, so
// a hand list and a statistics table under the same filter never disagree.
namespace quillrake::database {

/// A JSON object of up to 22 filter keys; keys outside the known set are ignored.
using HandFilterSpec = base::Json;

/// A WHERE fragment with its bound parameters, in placeholder order.
struct SqlFragment {
  std::string text;
  std::vector<SqlValue> params;
};

/// Per-option counts of stats rows: `options` maps a filter key to option value -> rows, and
/// `played` is the number of rows that meet the played condition. Each key's counts are taken
/// with every other key of the filter applied and the key itself left out.
struct FilterOptionCounts {
  std::map<std::string, std::map<std::string, long long>> options;
  long long played = 0;
};

/// The keys of `spec` that survive the "no filter" cleaning, in the filter's order.
std::vector<std::string> active_keys(const HandFilterSpec& spec);

/// One key's condition over `s` with its parameters, or nothing when the key adds nothing (a key
/// outside the table, an unrecognised `street`/`ipoop` text, a range with no end, a `flop_line`,
/// `result` or `days` list with no recognised value). The villain keys are not handled here.
/// Throws base::ValueError for a `flop_players` value that is not a whole number.
std::optional<SqlFragment> clause_for(std::string_view key, const base::Json& value);

/// The conditions of the filter's active keys, in the filter's order, each preceded by " AND ",
/// with the villain condition last; empty text when the filter sets nothing. `skip` leaves one key
/// out (for `vpos`/`vact` only that half of the villain condition).
SqlFragment filter_sql(const HandFilterSpec& spec,
                       const std::optional<std::string>& skip = std::nullopt);

/// `hand_id` of every stats row meeting the scope (a condition over `s`) and the filter, in no
/// defined order. Parameters are the scope's, then the filter's.
std::vector<std::string> matching_hand_ids(Connection& conn, const std::string& scope_sql,
                                           const std::vector<SqlValue>& scope_params,
                                           const HandFilterSpec& spec);

/// How many rows of the scope each filter option would leave (one query per counted key).
FilterOptionCounts option_counts(Connection& conn, const std::string& scope_sql,
                                 const std::vector<SqlValue>& scope_params,
                                 const HandFilterSpec& spec);

/// Stats rows of the scope stored before the filter facts existed (`pf_role` null).
long long facts_missing(Connection& conn, const std::string& scope_sql,
                        const std::vector<SqlValue>& scope_params);

}  // namespace quillrake::database
