#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/iso_datetime.h"
#include "database/poker_database.h"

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

/// The hero's cash figures and running profit lines (two statements).
HeroOverviewResult hero_overview_query(PokerDatabase& db, const std::string& hero,
                                       const base::Date& d_from, const base::Date& d_to,
                                       const std::optional<std::string>& stake = std::nullopt,
                                       const std::optional<std::string>& site = std::nullopt);

/// The hero's cash sessions, newest day first, then stakes label descending (none last).
/// Two stretches at one stake on one day are one row.
std::vector<SessionRow> sessions_query(PokerDatabase& db, const std::string& hero,
                                       const base::Date& d_from, const base::Date& d_to,
                                       const std::optional<std::string>& stake = std::nullopt,
                                       const std::optional<std::string>& site = std::nullopt);

/// The stats formula once per slice of `interval_days` days from d_from, the last slice cut at
/// d_to; d_from after d_to gives no slice. An interval below 1 counts as 1. Without a game type a
/// slice covers cash and tournament rows together.
TrendSeries pct_trend_query(PokerDatabase& db, const std::string& hero, const base::Date& d_from,
                            const base::Date& d_to, const std::vector<std::string>& stat_ids,
                            const std::optional<std::string>& stake = std::nullopt,
                            const std::optional<std::string>& site = std::nullopt,
                            int interval_days = 7,
                            const std::optional<std::string>& session_type = std::nullopt);

/// The hero's cash rows of the period in start-time order.
std::vector<VpipSequenceRow> hero_vpip_sequence_query(
    PokerDatabase& db, const std::string& hero, const base::Date& d_from, const base::Date& d_to,
    const std::optional<std::string>& stake = std::nullopt,
    const std::optional<std::string>& site = std::nullopt);

}  // namespace quillrake::database
