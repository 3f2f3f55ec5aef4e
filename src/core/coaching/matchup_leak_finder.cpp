/*
 * Prices matchups in two passes over the same pipeline. Hero and pool breakdowns are first
 * regrouped by opponent group, then each hero matchup is looked up in the pool's, both are reduced
 * to fold against continue, and the gap in fold rate is turned into big blinds through the hero's
 * own results. The pool supplies nothing but its fold rate; its bb/100 plays no part in the price.
 * Lookups are linear scans over vectors, which keeps the first-seen order that ties in the final
 * sort fall back on.
 */
#include "core/coaching/matchup_leak_finder.h"

#include <algorithm>

#include "base/rounding.h"

namespace quillrake::core::coaching::matchup_leak_finder {

namespace {

/// Sums of one pooled action: count, and bb/100 x count over the parts that know their bb/100.
struct Pooled {
  long long count = 0;
  double weighted = 0.0;
  bool any_known = false;
};

// The pool's mean weighs every count, an unknown bb/100 adding 0; a pool in which no part knows
// its bb/100 stays unknown rather than claiming 0.
std::optional<double> pooled_mean(const Pooled& p) {
  if (p.count == 0 || !p.any_known) return std::nullopt;
  return p.weighted / static_cast<double>(p.count);
}

// The count grows even when the bb/100 is unknown, so such a part pulls the mean towards 0: 10
// hands at +50 and 10 unknown give 500 / 20 = 25.
void add_to(Pooled& p, const ActionResult& r) {
  p.count += r.count;
  if (r.bb100) {
    p.weighted += *r.bb100 * static_cast<double>(r.count);
    p.any_known = true;
  }
}

// Keys are rewritten to the opponent's group and equal actions summed, so UTG and MP rows of one
// hero seat and decision type end as one "UTG/MP" matchup with one entry per action. Both sides
// must pass through here, or their keys would not match.
MatchupBreakdown _pool_opponent_groups(const MatchupBreakdown& matchups) {
  std::vector<std::pair<MatchupKey, std::vector<std::pair<std::string, Pooled>>>> pooled;
  for (const auto& [key, actions] : matchups) {
    const MatchupKey group{key.decision_type, key.hero_position,
                           opponent_group(key.opponent_position)};
    auto it = std::find_if(pooled.begin(), pooled.end(),
                           [&](const auto& entry) { return entry.first == group; });
    // Inserting can move the vector's storage, so the iterator is taken anew from the insert.
    if (it == pooled.end()) it = pooled.insert(pooled.end(), {group, {}});
    for (const auto& [action, result] : actions) {
      auto& sums = it->second;
      auto at = std::find_if(sums.begin(), sums.end(), [&wanted = action](const auto& entry) {
        return entry.first == wanted;
      });
      if (at == sums.end()) at = sums.insert(sums.end(), {action, Pooled{}});
      add_to(at->second, result);
    }
  }
  MatchupBreakdown out;
  out.reserve(pooled.size());
  for (const auto& [key, sums] : pooled) {
    MatchupActions actions;
    for (const auto& [action, p] : sums) actions.push_back({action, {p.count, pooled_mean(p)}});
    out.push_back({key, std::move(actions)});
  }
  return out;
}

struct FoldAndContinue {
  long long fold_n = 0;
  std::optional<double> fold_bb100;
  long long continue_n = 0;
  std::optional<double> continue_bb100;
};

// The fold is assigned, not added, which relies on the pooling having left a single "fold" entry.
// Calls and raises share one weighted mean; other actions count towards neither side.
FoldAndContinue _fold_and_continue(const MatchupActions& actions) {
  FoldAndContinue out;
  Pooled cont;
  for (const auto& [action, result] : actions) {
    if (action == "fold") {
      out.fold_n = result.count;
      out.fold_bb100 = result.bb100;
    } else if (action == "call" || action == "raise") {
      add_to(cont, result);
    }
  }
  out.continue_n = cont.count;
  out.continue_bb100 = pooled_mean(cont);
  return out;
}

// The result points into the breakdown, which must outlive it.
const MatchupActions* find_matchup(const MatchupBreakdown& breakdown, const MatchupKey& key) {
  for (const auto& [k, actions] : breakdown)
    if (k == key) return &actions;
  return nullptr;
}

}  // namespace

// Group labels are not themselves seats in the table, so a label passed in again comes back
// unchanged.
std::string opponent_group(std::string_view seat) {
  for (const auto& [s, group] : OPPONENT_POSITION_GROUPS)
    if (s == seat) return std::string(group);
  return std::string(seat);
}

std::string matchup_label(std::string_view decision_type, std::string_view hero_position,
                          std::string_view opponent_position) {
  const std::string hero(hero_position);
  const std::string opp(opponent_position);
  if (decision_type == "vs_open") return hero + " vs " + opp + " open";
  if (decision_type == "facing_3bet_after_open") return hero + " open vs " + opp + " 3-bet";
  return hero + " vs " + opp;
}

std::vector<MatchupLeakEntry> find_matchup_leaks(const MatchupBreakdown& hero_matchups,
                                                 const MatchupBreakdown& population_matchups,
                                                 std::optional<long long> hero_total_hands,
                                                 long long min_sample) {
  std::vector<MatchupLeakEntry> entries;
  // The hand total is the divisor of the impact, so nothing can be priced without it.
  if (!hero_total_hands || *hero_total_hands <= 0) return entries;
  const MatchupBreakdown hero = _pool_opponent_groups(hero_matchups);
  const MatchupBreakdown pool = _pool_opponent_groups(population_matchups);
  const double total_hands = static_cast<double>(*hero_total_hands);

  for (const auto& [key, actions] : hero) {
    const MatchupActions* pool_actions = find_matchup(pool, key);
    if (!pool_actions) continue;
    const FoldAndContinue mine = _fold_and_continue(actions);
    const long long n = mine.fold_n + mine.continue_n;
    // A known continue bb/100 implies at least one continue, so n is above 0 for the divisions
    // below even when min_sample is 0.
    if (n < min_sample || !mine.fold_bb100 || !mine.continue_bb100) continue;
    const FoldAndContinue theirs = _fold_and_continue(*pool_actions);
    const long long pool_n = theirs.fold_n + theirs.continue_n;
    if (pool_n == 0) continue;

    const double hero_fold_pct = 100.0 * static_cast<double>(mine.fold_n) / static_cast<double>(n);
    const double pool_fold_pct =
        100.0 * static_cast<double>(theirs.fold_n) / static_cast<double>(pool_n);
    // Suppose the hero folds 60 of 100 against a pool rate of 50%, at -100 when folding and -20
    // when continuing. The share is 0.10, the edge 80, the extra 0.10 x 100 x 80 / 100 = 8 bb, and
    // over 10,000 hands the impact is 0.08. Folding too little with a negative edge also gives a
    // positive product.
    const double missing_share = (hero_fold_pct - pool_fold_pct) / 100.0;
    const double edge = *mine.continue_bb100 - *mine.fold_bb100;
    const double extra_bb = missing_share * static_cast<double>(n) * edge / 100.0;
    const double impact = base::round_to(100.0 * extra_bb / total_hands, 2);
    // The test follows the rounding, so an impact of 0.004 becomes 0 and is dropped.
    if (!(impact > 0.0)) continue;

    entries.push_back(MatchupLeakEntry{
        key.decision_type, key.hero_position, key.opponent_position,
        matchup_label(key.decision_type, key.hero_position, key.opponent_position), n, mine.fold_n,
        mine.continue_n, base::round_to(hero_fold_pct, 1), base::round_to(pool_fold_pct, 1),
        *mine.fold_bb100, *mine.continue_bb100, impact});
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const MatchupLeakEntry& a, const MatchupLeakEntry& b) {
                     return a.impact_bb100 > b.impact_bb100;
                   });
  return entries;
}

}  // namespace quillrake::core::coaching::matchup_leak_finder
