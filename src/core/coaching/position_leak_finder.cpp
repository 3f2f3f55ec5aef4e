/*
 * Compares the hero with the pool position by position and statistic by statistic, over the fixed
 * list of judged ids. One path scores the present deviations and sorts them; another compares two
 * periods and keeps the single best shrinkage. Both go through the same lookups, where a missing
 * rate means the pair is skipped rather than read as 0. Thinning the list per statistic is a
 * separate step that trusts the order it is given.
 */
#include "core/coaching/position_leak_finder.h"

#include <algorithm>
#include <cmath>

#include "base/rounding.h"

namespace quillrake::core::coaching::leak_finder {

namespace {

const PositionStats* find_position(const PositionBreakdown& breakdown, std::string_view position) {
  for (const auto& [label, stats] : breakdown)
    if (label == position) return &stats;
  return nullptr;
}

}  // namespace

// An absent id and a stored nullopt come out the same, so callers need one check. The map's
// transparent comparator lets the string_view be looked up without building a string.
std::optional<double> PositionStats::rate(std::string_view stat_id) const {
  const auto it = values.find(stat_id);
  return it == values.end() ? std::nullopt : it->second;
}

long long PositionStats::opportunities_of(std::string_view stat_id) const {
  const auto it = opportunities.find(stat_id);
  return it == opportunities.end() ? 0 : it->second;
}

std::string stat_label(std::string_view stat_id) {
  for (const auto& [id, label] : STAT_LABELS)
    if (id == stat_id) return std::string(label);
  return std::string(stat_id);
}

// Built once on first use and shared afterwards, so the returned reference stays valid. Each id in
// LEAK_STAT_IDS sits in exactly one category; a newly judged statistic needs a place here too.
const std::vector<LeakCategory>& LEAK_CATEGORIES() {
  static const std::vector<LeakCategory> categories{
      {"Preflop Opens", {"steal_att"}},     {"4-Bet", {"four_bet", "fold_4bet"}},
      {"Steal Defense", {"fold_to_steal"}}, {"Postflop", {"flop_fold_cbet"}},
      {"Showdown", {"wtsd", "wsd"}},
  };
  return categories;
}

// Scores weigh size by frequency: 5 points over 400 opportunities score 2000 and rank above 30
// points over 40, which score 1200. The sign is lost in the score and remains in the two rates. A
// deviation of 0 still yields an entry, at the bottom.
std::vector<LeakEntry> find_leaks(const PositionBreakdown& hero_by_position,
                                  const PositionBreakdown& population_by_position,
                                  long long min_sample) {
  std::vector<LeakEntry> entries;
  for (const auto& [position, hero] : hero_by_position) {
    const PositionStats* pool = find_position(population_by_position, position);
    if (!pool) continue;
    for (std::string_view stat_id : LEAK_STAT_IDS) {
      const std::optional<double> hero_rate = hero.rate(stat_id);
      const std::optional<double> pool_rate = pool->rate(stat_id);
      const long long sample = hero.opportunities_of(stat_id);
      if (!hero_rate || !pool_rate || sample < min_sample) continue;
      // A moderate deviation in a constant spot outranks a large one in a rare spot.
      const double score =
          base::round_to(std::abs(*hero_rate - *pool_rate) * static_cast<double>(sample), 1);
      entries.push_back(LeakEntry{position, std::string(stat_id), stat_label(stat_id), *hero_rate,
                                  *pool_rate, sample, score});
    }
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const LeakEntry& a, const LeakEntry& b) { return a.score > b.score; });
  return entries;
}

std::optional<ImprovementEntry> find_biggest_improvement(
    const PositionBreakdown& current_by_position, const PositionBreakdown& previous_by_position,
    const PositionBreakdown& current_population_by_position,
    const PositionBreakdown& previous_population_by_position, long long min_sample) {
  std::optional<ImprovementEntry> best;
  for (const auto& [position, current] : current_by_position) {
    const PositionStats* previous = find_position(previous_by_position, position);
    const PositionStats* current_pool = find_position(current_population_by_position, position);
    const PositionStats* previous_pool = find_position(previous_population_by_position, position);
    // All four sides must know the position, since each period is measured against its own pool.
    if (!previous || !current_pool || !previous_pool) continue;
    for (std::string_view stat_id : LEAK_STAT_IDS) {
      const std::optional<double> now = current.rate(stat_id);
      const std::optional<double> before = previous->rate(stat_id);
      const std::optional<double> pool_now = current_pool->rate(stat_id);
      const std::optional<double> pool_before = previous_pool->rate(stat_id);
      if (!now || !before || !pool_now || !pool_before) continue;
      if (current.opportunities_of(stat_id) < min_sample ||
          previous->opportunities_of(stat_id) < min_sample)
        continue;
      // Distances are compared, not rates: 60 against a pool of 50, then 47 against 51, is 10 - 4
      // = 6 points gained, although the hero crossed to the other side.
      const double improvement =
          base::round_to(std::abs(*before - *pool_before) - std::abs(*now - *pool_now), 2);
      if (!(improvement > 0.0)) continue;
      // Only a strictly larger gain replaces the best, so on a tie the earlier position, then the
      // earlier statistic, stays.
      if (best && !(improvement > best->improvement)) continue;
      best = ImprovementEntry{position,  std::string(stat_id), stat_label(stat_id), *now, *before,
                              *pool_now, improvement};
    }
  }
  return best;
}

// Entries are taken first come, first kept, so the list should already be sorted by score for the
// strongest ones to survive. A limit of 0 keeps nothing.
std::vector<LeakEntry> diversify_leaks(const std::vector<LeakEntry>& entries, int max_per_stat) {
  std::vector<LeakEntry> kept;
  std::map<std::string, int, std::less<>> counts;
  for (const LeakEntry& entry : entries) {
    int& count = counts[entry.stat_id];
    if (count >= max_per_stat) continue;
    ++count;
    kept.push_back(entry);
  }
  return kept;
}

}  // namespace quillrake::core::coaching::leak_finder
