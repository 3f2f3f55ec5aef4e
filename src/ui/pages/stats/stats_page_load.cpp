/*
 * Gathers all the numbers of one Stats load in a single call that touches no widget, so it can run
 * away from the interface thread. A StatsScope is turned into one database scope for the hero and
 * one for the pool, the queries fill a StatsPageLoad, and the leak finders then work on that
 * result alone.
 */
#include "ui/pages/stats/stats_page_load.h"

#include "database/population_queries.h"
#include "database/stats_queries.h"

namespace quillrake::ui::stats {

database::Scope StatsScope::rows_of(const std::string& player) const {
  return database::Scope::of(player)
      .during(d_from, d_to)
      .at_stake(stake)
      .on_site(site)
      .of_type(session_type);
}

// Must apply the same filters as rows_of, or the hero would be compared with a pool from other
// days, stakes or sites.
database::Scope StatsScope::pool_of(const std::string& hero) const {
  return database::Scope::pool_of(hero)
      .during(d_from, d_to)
      .at_stake(stake)
      .on_site(site)
      .of_type(session_type);
}

StatsPageLoad load_stats_page(database::PokerDatabase& db, const std::string& hero,
                              const StatsScope& scope) {
  StatsPageLoad load;
  const database::Scope own = scope.rows_of(hero);
  load.stats = database::villain_stats_query(db, own);
  load.hero_by_position = database::position_breakdown_query(db, own);
  load.pool_by_position = database::population_by_position_query(db, scope.pool_of(hero));
  // An absent game type also differs from "tournament", so a load over all types includes the
  // matchup queries.
  if (scope.session_type != "tournament") {
    // The matchup lines hold cash hands alone: no game type is passed.
    const database::Scope lines = own.of_type(std::nullopt);
    load.matchups.first = database::hero_matchup_breakdown_query(db, lines);
    load.matchups.second =
        database::population_matchup_breakdown_query(db, scope.pool_of(hero).of_type(std::nullopt));
    load.gto_rows = database::gto_matchup_rows_query(db, lines);
    load.gto_ungraded = database::ungraded_matchup_lines_count(db, lines);
  }
  // Comes last because the finders read the members filled above.
  load.findings = find_stats_leaks(load);
  return load;
}

LeakFindings find_stats_leaks(const StatsPageLoad& load) {
  LeakFindings out;
  const long long hands = load.stats.hand_count;
  // Without hands the three lists stay empty and no finder is handed a count of zero.
  if (hands <= 0) return out;
  out.cross_leaks =
      coaching::leak_finder::find_leaks(database::leak_breakdown(load.hero_by_position),
                                        database::leak_breakdown(load.pool_by_position));
  out.matchup_leaks = coaching::matchup_leak_finder::find_matchup_leaks(
      load.matchups.first, load.matchups.second, hands);
  out.gto_leaks = coaching::gto_matchup_leak_finder::find_gto_matchup_leaks(load.gto_rows, hands);
  return out;
}

}  // namespace quillrake::ui::stats
