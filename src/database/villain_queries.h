#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/iso_datetime.h"
#include "core/coaching/population_exploit_finder.h"
#include "database/poker_database.h"
#include "database/scope.h"

// Queries that read more than the per-row sums: a villain's running results with the hero's
// own result against them (each pot split between players from the raw actions), the hero's
// tournaments joined with the results logged by hand, and the pool's river lines.
namespace quillrake::database {

/// Running totals, one element per matching stats row in start-time order. Money in stored
/// units (US dollars for cash hands); the `_bb` lines in big blinds.
struct VillainGraph {
  std::vector<long long> x;  ///< 1 to n
  std::vector<double> total;
  std::vector<double> showdown;
  std::vector<double> non_showdown;
  std::vector<double> ev;
  std::vector<double> hero;  ///< the hero's result against the rows' players
  std::vector<double> total_bb;
  std::vector<double> showdown_bb;
  std::vector<double> non_showdown_bb;
  std::vector<double> ev_bb;
  std::vector<double> hero_bb;
  bool operator==(const VillainGraph&) const = default;
};

struct VillainGraphResult {
  VillainGraph graph;
  double villain_total = 0.0;  ///< the villain's summed profit; 0.0 without rows
  double hero_total = 0.0;     ///< the hero's summed pairwise result against them; 0.0 without rows
};

/// The cash hands of `scope`'s player (`Scope::of(villain)`) or group (`Scope::group_of`) in its
/// period, at every stake and site (its stake, site, game type and position are not used). A hand
/// with two members of a group gives two points, the hero's result against each added once. An
/// empty group gives empty lines and totals of 0.0 without touching the database.
VillainGraphResult villain_graph_query(PokerDatabase& db, const std::string& hero,
                                       const Scope& scope);
/// The same for a group: `scope` is `Scope::group_of(names)`.
VillainGraphResult villain_group_graph_query(PokerDatabase& db, const std::string& hero,
                                             const Scope& scope);
/// The file `conn` reads; empty for a database in memory or a temporary one, which no other
/// connection can open.
std::string database_file(Connection& conn);

/// villain_graph_query on `conn`, a connection of the caller's own to the database file
/// `db_path` (database_file's answer), so the graph can be read beside the caller's other
/// queries.
VillainGraphResult villain_graph_query(Connection& conn, const std::string& db_path,
                                       const std::string& hero, const Scope& scope);

namespace detail {

/// How a graph reads its hands' actions and seats: in `parts` slices side by side, each on a
/// read-only connection of its own, once there are `parallel_from` hands (and the database is a
/// file whose connection holds no transaction); else all on the caller's connection.
struct GraphParts {
  static constexpr unsigned MOST = 4;
  unsigned parts = 1;
  std::size_t parallel_from = 2000;
  /// One part per core, at most MOST.
  static GraphParts standard();
};

/// villain_graph_query with the reads split as `split` says; the lines are the same however
/// they are split.
VillainGraphResult villain_graph_in_parts(PokerDatabase& db, const std::string& hero,
                                          const Scope& scope, const GraphParts& split);
VillainGraphResult villain_graph_in_parts(Connection& conn, const std::string& db_path,
                                          const std::string& hero, const Scope& scope,
                                          const GraphParts& split);

}  // namespace detail

/// One tournament of the hero's. Buy-in and fee as printed in the hand histories, in
/// `native_currency` (absent when no hands row carries them); the result fields absent when none
/// is logged, the payout in the currency logged with it.
struct TournamentRow {
  std::string tournament_id;
  std::optional<std::string> source;
  std::optional<double> buy_in;
  std::optional<double> fee;
  long long hand_count = 0;
  std::optional<std::string> first_played_at;
  std::optional<std::string> last_played_at;
  std::optional<int> finish_position;
  std::optional<int> field_size;
  std::optional<double> payout;
  std::optional<std::string> currency;
  /// The tournament's own currency symbol, in which its buy-in and fee are printed (the hands'
  /// printed currency); absent when no hands row carries the tournament.
  std::optional<std::string> native_currency;
  bool operator==(const TournamentRow&) const = default;
};

/// The tournaments of a `Scope::of(hero)` scope (period and site), the one last played first (a
/// tournament without a start time last). Rows without a tournament id belong to no tournament and
/// are left out.
std::vector<TournamentRow> tournament_list_query(PokerDatabase& db, const Scope& scope);

/// Counts per (position, role, line, size bucket) of the pool's river lines in the scope's period,
/// stake and site (both days included), ordered by that key. Null counts are 0, a null mean 0.0.
core::coaching::population_exploit_finder::ExploitGroupCounts population_exploit_groups_query(
    PokerDatabase& db, const Scope& scope);

/// One called river line of the pool.
struct ExploitHandRow {
  std::string hand_id;
  std::string player_name;  ///< the river bettor
  std::optional<std::string> played_at;
  std::optional<std::string> stakes_label;
  bool called = false;
  std::optional<std::string> held;  ///< "bluff", "marginal", "value" or unknown
  bool operator==(const ExploitHandRow&) const = default;
};

/// The called lines of one (position, role, line) over every size bucket in the scope's period,
/// stake and site, newest first.
std::vector<ExploitHandRow> hands_for_population_exploit_query(PokerDatabase& db,
                                                               const Scope& scope,
                                                               const std::string& position,
                                                               const std::string& role,
                                                               const std::string& line);

}  // namespace quillrake::database
