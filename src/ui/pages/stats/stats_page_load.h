#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/iso_datetime.h"
#include "core/coaching/gto_matchup_leak_finder.h"
#include "core/coaching/matchup_leak_finder.h"
#include "core/coaching/position_leak_finder.h"
#include "database/poker_database.h"
#include "database/scope.h"
#include "database/stats_formula.h"

// One load of the Stats container: what its sub-pages are drawn from, and the scope it covers.
namespace quillrake::ui::stats {

namespace coaching = core::coaching;

/// The filter bar's scope as the container keeps it: both days included, a stakes label, a site
/// key and a game type ("cash" or "tournament"), each absent for all.
struct StatsScope {
  std::optional<base::Date> d_from;
  std::optional<base::Date> d_to;
  std::optional<std::string> stake;
  std::optional<std::string> site;
  std::optional<std::string> session_type;

  /// `player`'s rows in this scope.
  database::Scope rows_of(const std::string& player) const;
  /// Everyone's rows but `hero`'s, in this scope.
  database::Scope pool_of(const std::string& hero) const;
  bool operator==(const StatsScope&) const = default;
};

/// The three finders' results over one load, as the Leaks page takes them.
struct LeakFindings {
  std::vector<coaching::leak_finder::LeakEntry> cross_leaks;
  std::vector<coaching::matchup_leak_finder::MatchupLeakEntry> matchup_leaks;
  std::vector<coaching::gto_matchup_leak_finder::GtoMatchupLeakEntry> gto_leaks;
  bool operator==(const LeakFindings&) const = default;
};

/// The result of one load, in the order its queries run.
struct StatsPageLoad {
  /// The hero's statistics in scope.
  database::StatsQueryResult stats;
  /// The hero's per position ("BTN/SB" under "SB").
  database::PositionBreakdown hero_by_position;
  /// The pool's per position: every player but the hero.
  database::PositionBreakdown pool_by_position;
  /// The hero's and the pool's matchup lines; both empty for tournaments.
  std::pair<coaching::matchup_leak_finder::MatchupBreakdown,
            coaching::matchup_leak_finder::MatchupBreakdown>
      matchups;
  /// The hero's matchup decisions with both hole cards known; empty for tournaments.
  std::vector<coaching::gto_matchup_leak_finder::GtoMatchupRow> gto_rows;
  /// The hero's matchup lines in scope without hole cards; 0 for tournaments.
  long long gto_ungraded = 0;
  /// The finders over the members above, worked out on the load's worker: nothing found when
  /// the hero has no hands in scope (the finders then do not run).
  LeakFindings findings;
};

/// The six queries of a load in their order (three for tournaments: matchup lines are cash
/// hands' alone), all of them without a game type. The caller holds the query lock.
StatsPageLoad load_stats_page(database::PokerDatabase& db, const std::string& hero,
                              const StatsScope& scope);

/// The three finders over a load's members (nothing when `hand_count` is 0): the cross leaks
/// by position against the pool, the priced matchup leaks and the leaks against the solver.
LeakFindings find_stats_leaks(const StatsPageLoad& load);

}  // namespace quillrake::ui::stats
