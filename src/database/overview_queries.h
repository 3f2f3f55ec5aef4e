#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/iso_datetime.h"
#include "database/poker_database.h"
#include "database/scope.h"

// The hero's results over time: the Overview figures and profit lines, the day-by-stake session
// rows, per-slice trend statistics and the VPIP sequence behind the tilt report. Periods include
// both days; an empty stake or site counts as absent; money in stored units (US dollars).
namespace quillrake::database {

/// Running sums, one element per cash hand of the hero in start-time order. The showdown and
/// non-showdown lines add up to the total line at every point.
struct HeroOverviewGraph {
  std::vector<long long> x;  ///< 1 to n
  std::vector<double> total;
  std::vector<double> showdown;
  std::vector<double> non_showdown;
  std::vector<double> ev;
  std::vector<double> total_bb;
  std::vector<double> showdown_bb;
  std::vector<double> non_showdown_bb;
  std::vector<double> ev_bb;
  std::vector<double> rake;
  std::vector<double> rake_bb;
  bool operator==(const HeroOverviewGraph&) const = default;
};

struct HeroOverviewResult {
  /// "hands" (a whole number), "profit", "rake" (0 when none), "bb100", "ev_bb100" and the
  /// percentages "vpip", "pfr", "three_bet", "fold_3bet", "four_bet", "fold_4bet", "wtsd",
  /// "wwsf", "wsd"; none where there was no opportunity (no hand with a big blind for the rates).
  std::map<std::string, std::optional<double>> values;
  HeroOverviewGraph graph;
};

/// The hero's cash hands at one stakes label on one calendar day.
struct SessionRow {
  std::string day;  ///< "YYYY-MM-DD"
  std::optional<std::string> stakes_label;
  long long hands = 0;
  double profit = 0.0;    ///< 2 decimals
  double bb100 = 0.0;     ///< 2 decimals; 0.0 when no hand had a big blind
  double ev_bb100 = 0.0;  ///< likewise
  double hours = 0.0;     ///< first to last hand start, 2 decimals; 0.0 for one hand
  bool operator==(const SessionRow&) const = default;
};

/// One entry per slice in every list.
struct TrendSeries {
  std::vector<std::string> starts;  ///< slice start days, "YYYY-MM-DD"
  /// Requested stat id -> its value per slice, none without an opportunity or for an id the
  /// stats formula does not compute.
  std::map<std::string, std::vector<std::optional<double>>> values;
  std::vector<long long> hand_counts;
};

/// One hero cash row as stored.
struct VpipSequenceRow {
  std::optional<std::string> played_at;
  std::optional<double> profit;
  std::optional<double> big_blind;
  std::optional<long long> vpip;
  std::optional<long long> vpip_pfr_opp;
  bool operator==(const VpipSequenceRow&) const = default;
};

/// The figures and running profit lines of the scope's cash rows (two statements). `scope` is
/// `Scope::of(hero)` with the period, stake and site; its game type is always "cash" and its
/// position is not used.
HeroOverviewResult hero_overview_query(PokerDatabase& db, const Scope& scope);

/// The scope's cash sessions, newest day first, then stakes label descending (none last). Two
/// stretches at one stake on one day are one row. Game type and position as for the overview.
std::vector<SessionRow> sessions_query(PokerDatabase& db, const Scope& scope);

/// The stats formula once per slice of `interval_days` days from the scope's first day, the last
/// slice cut at its last day; no slice without both days, or when the first is after the last.
/// An interval below 1 counts as 1. Without a game type a slice covers cash and tournament rows
/// together.
TrendSeries pct_trend_query(PokerDatabase& db, const Scope& scope,
                            const std::vector<std::string>& stat_ids, int interval_days = 7);

/// The scope's cash rows in start-time order. Game type and position as for the overview.
std::vector<VpipSequenceRow> hero_vpip_sequence_query(PokerDatabase& db, const Scope& scope);

}  // namespace quillrake::database
