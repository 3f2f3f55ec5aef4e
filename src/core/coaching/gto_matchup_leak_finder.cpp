/*
 * Finds preflop matchups where the player's fold rate differs from the reference in the direction
 * that the player's own results show to be costly. Rows are grouped by decision type and both
 * seats, graded against the solver mix, filtered by sample size, priced in big blinds per 100
 * hands and sorted by cost. The groups point into the caller's rows, which must stay unchanged
 * during the call, while the returned entries own their texts. A separate tally gives the player's
 * actual action shares per hand for one matchup, without using the reference.
 */
#include "core/coaching/gto_matchup_leak_finder.h"

#include <algorithm>

#include "base/errors.h"
#include "base/rounding.h"
#include "core/analysis/hand_notation.h"
#include "core/coaching/gto_action_mix.h"
#include "core/coaching/matchup_leak_finder.h"

namespace quillrake::core::coaching::gto_matchup_leak_finder {

namespace {

// Points to a row owned by the caller; `solver_fold` is a share from 0 to 1, not a percentage.
struct GradedRow {
  const GtoMatchupRow* row;
  double solver_fold;
};

struct Bucket {
  const GtoMatchupRow* first;  // supplies the bucket's three texts
  std::vector<GradedRow> graded;
};

bool same_bucket(const GtoMatchupRow& a, const GtoMatchupRow& b) {
  return a.decision_type == b.decision_type && a.hero_position == b.hero_position &&
         a.opponent_position == b.opponent_position;
}

// Rows come with two readable cards; one that is not is treated like a hand the reference
// cannot answer.
std::optional<std::string> label_of(const GtoMatchupRow& row) {
  // Only ValueError becomes a missing label; any other exception leaves the function.
  try {
    return analysis::hand_notation(row.hole_card1, row.hole_card2);
  } catch (const base::ValueError&) {
    return std::nullopt;
  }
}

// Means are in big blinds per 100 hands and stay absent for a branch without rows.
struct Branches {
  long long fold_n = 0;
  std::optional<double> fold_mean;
  long long continue_n = 0;
  std::optional<double> continue_mean;
};

Branches _fold_and_continue(const std::vector<GradedRow>& rows) {
  double fold_sum = 0.0;
  double continue_sum = 0.0;
  Branches out;
  for (const GradedRow& g : rows) {
    const GtoMatchupRow& row = *g.row;
    if (!row.big_blind || !(*row.big_blind > 0.0)) continue;
    // Profit and big blind must be in the same unit: losing 50 at a big blind of 100 gives -50 per
    // 100 hands.
    const double result = 100.0 * row.profit / *row.big_blind;
    if (row.action == "fold") {
      ++out.fold_n;
      fold_sum += result;
    } else {
      // Any action text other than exactly "fold" counts as continuing, so calls and raises share
      // one mean.
      ++out.continue_n;
      continue_sum += result;
    }
  }
  if (out.fold_n > 0) out.fold_mean = fold_sum / static_cast<double>(out.fold_n);
  if (out.continue_n > 0) out.continue_mean = continue_sum / static_cast<double>(out.continue_n);
  return out;
}

}  // namespace

std::vector<GtoMatchupLeakEntry> find_gto_matchup_leaks(const std::vector<GtoMatchupRow>& rows,
                                                        std::optional<long long> hero_total_hands,
                                                        long long min_sample) {
  std::vector<GtoMatchupLeakEntry> entries;
  // The hand total is the divisor of the impact, so an absent or non-positive total yields no
  // entries.
  if (!hero_total_hands || *hero_total_hands <= 0) return entries;

  std::vector<Bucket> buckets;
  for (const GtoMatchupRow& row : rows) {
    auto it = std::find_if(buckets.begin(), buckets.end(),
                           [&](const Bucket& b) { return same_bucket(*b.first, row); });
    // Inserting can reallocate the vector, so the iterator is taken again from the result. A
    // bucket opens even if its first row turns out not to be gradable.
    if (it == buckets.end()) it = buckets.insert(buckets.end(), Bucket{&row, {}});
    const std::optional<std::string> label = label_of(row);
    if (!label) continue;
    const std::optional<ActionMix> mix =
        gto_action_mix(row.decision_type, row.hero_position, row.opponent_position, *label);
    if (!mix) continue;
    it->graded.push_back(GradedRow{&row, mix->fold});
  }

  const double total_hands = static_cast<double>(*hero_total_hands);
  for (const Bucket& bucket : buckets) {
    const auto n = static_cast<long long>(bucket.graded.size());
    if (n < min_sample) continue;
    const Branches branches = _fold_and_continue(bucket.graded);
    // Each branch needs its own sample because the price compares their means. With `min_sample`
    // at least 1 this also guarantees that both means exist when they are dereferenced below.
    if (branches.fold_n < min_sample || branches.continue_n < min_sample) continue;

    double solver_fold_sum = 0.0;
    for (const GradedRow& g : bucket.graded) solver_fold_sum += g.solver_fold;
    const double dn = static_cast<double>(n);
    const double hero_fold_pct = 100.0 * static_cast<double>(branches.fold_n) / dn;
    const double gto_fold_pct = 100.0 * solver_fold_sum / dn;
    // Positive when the player folds more than the solver, negative when less. A negative value
    // times a negative edge is positive too, so continuing too often is also reported when
    // continuing did worse than folding.
    const double missing = (hero_fold_pct - gto_fold_pct) / 100.0;
    const double edge = *branches.continue_mean - *branches.fold_mean;
    const double extra_bb = missing * dn * edge / 100.0;
    // With 200 graded rows, 60% folds against 50% and an edge of 30, extra_bb is 0.10 * 200 * 30 /
    // 100 = 6; over 10000 hands the impact is 0.06.
    const double impact = base::round_to(100.0 * extra_bb / total_hands, 2);
    // The test uses the rounded value, so an impact of 0.004 becomes 0 and is dropped.
    if (!(impact > 0.0)) continue;

    std::vector<std::string> leak_hand_ids;
    for (const GradedRow& g : bucket.graded) {
      const bool folded = g.row->action == "fold";
      // Lists hands played against the solver's majority choice, in both directions. At exactly
      // 0.5 a fold is not listed but a continue is.
      if (folded ? g.solver_fold < 0.5 : g.solver_fold >= 0.5)
        leak_hand_ids.push_back(g.row->hand_id);
    }

    const GtoMatchupRow& key = *bucket.first;
    entries.push_back(GtoMatchupLeakEntry{
        key.decision_type, key.hero_position, key.opponent_position,
        matchup_leak_finder::matchup_label(key.decision_type, key.hero_position,
                                           key.opponent_position),
        n, branches.fold_n, branches.continue_n, base::round_to(hero_fold_pct, 1),
        base::round_to(gto_fold_pct, 1), *branches.fold_mean, *branches.continue_mean, impact,
        std::move(leak_hand_ids)});
  }
  // Largest impact first; equal impacts keep the order in which their matchups first appeared in
  // the rows.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const GtoMatchupLeakEntry& a, const GtoMatchupLeakEntry& b) {
                     return a.impact_bb100 > b.impact_bb100;
                   });
  return entries;
}

// Labels come out in order of first appearance, and unreadable cards are left out.
std::vector<std::pair<std::string, ActionMix>> actual_action_mix_grid(
    const std::vector<GtoMatchupRow>& rows, std::string_view decision_type,
    std::string_view hero_position, std::string_view opponent_position) {
  std::vector<std::pair<std::string, ActionMix>> counts;
  for (const GtoMatchupRow& row : rows) {
    if (row.decision_type != decision_type || row.hero_position != hero_position ||
        row.opponent_position != opponent_position)
      continue;
    const std::optional<std::string> label = label_of(row);
    if (!label) continue;
    auto it = std::find_if(counts.begin(), counts.end(),
                           [&](const auto& entry) { return entry.first == *label; });
    if (it == counts.end()) it = counts.insert(counts.end(), {*label, ActionMix{}});
    // The mix serves as a counter here; an action it has no field for adds nothing, though its
    // label is already entered.
    if (double* count = it->second.find(row.action)) *count += 1.0;
  }
  std::vector<std::pair<std::string, ActionMix>> grid;
  for (auto& [label, mix] : counts) {
    const double total = mix.fold + mix.call + mix.raise;
    // A label seen only with unknown actions has nothing to share out.
    if (!(total > 0.0)) continue;
    // Counts become shares of the known actions: 1 fold, 2 calls and 1 raise give 0.25, 0.5 and
    // 0.25.
    grid.push_back({label, ActionMix{mix.fold / total, mix.call / total, mix.raise / total}});
  }
  return grid;
}

}  // namespace quillrake::core::coaching::gto_matchup_leak_finder
