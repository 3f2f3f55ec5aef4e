/*
 * Compares the hero's bb/100 between buckets where a statistic ran high, low or near its own
 * hand-weighted average. backtest_query_ids names the series to fetch; top_backtest_cards takes
 * those series, tests each statistic with backtest_stat_deviation, ranks the results by
 * backtest_impact and cuts the list, and backtest_lines words a finished card. The series run in
 * parallel: index i has to mean the same bucket in the statistic, the hand counts and bb/100.
 */
#include "core/reports/deviation_backtest.h"

#include <algorithm>
#include <cmath>

#include "base/number_text.h"
#include "base/rounding.h"
#include "core/analysis/stat_registry.h"

namespace quillrake::core::reports {

namespace {

// Adds up one group's buckets as they are met.
struct GroupSums {
  // Two hand totals are kept because a bucket without bb/100 counts towards the group's size but
  // must not dilute its average. Buckets of 100 hands at 5.0, 300 at 1.0 and 50 with none give 450
  // hands and (500 + 300) / 400 = 2.0.
  long long hands = 0;
  // Tells a group that got no bucket from one whose buckets hold zero hands, possible when the
  // minimum is 0.
  bool any = false;
  double bb100_weighted = 0.0;
  long long bb100_hands = 0;

  void add(long long bucket_hands, const std::optional<double>& bb100) {
    any = true;
    hands += bucket_hands;
    if (!bb100) return;
    bb100_weighted += *bb100 * static_cast<double>(bucket_hands);
    bb100_hands += bucket_hands;
  }

  std::optional<BacktestGroup> summary() const {
    if (!any) return std::nullopt;
    BacktestGroup group{hands, std::nullopt};
    // Without this check a group whose buckets all lack bb/100 would divide by zero.
    if (bb100_hands > 0)
      group.bb100 = base::round_to(bb100_weighted / static_cast<double>(bb100_hands), 2);
    return group;
  }
};

const std::vector<std::optional<double>>& series_of(
    const std::map<std::string, std::vector<std::optional<double>>>& values,
    const std::string& id) {
  // Static, so the reference returned for an unknown id stays valid. An empty series leads to no
  // result, and the statistic gets no card.
  static const std::vector<std::optional<double>> NONE;
  const auto it = values.find(id);
  return it == values.end() ? NONE : it->second;
}

BacktestLine line_of(std::string lead, const BacktestGroup& group) {
  ToneText bb100{"—", Tone::dim};
  if (group.bb100)
    bb100 = {base::signed_fixed(*group.bb100, 1), *group.bb100 >= 0 ? Tone::green : Tone::red};
  return {std::move(lead), std::move(bb100), "(" + base::grouped_int(group.hands) + " hands)"};
}

}  // namespace

std::optional<DeviationBacktest> backtest_stat_deviation(
    const std::vector<std::optional<double>>& stat_values,
    const std::vector<long long>& hand_counts,
    const std::vector<std::optional<double>>& bb100_values, double deviation_points,
    long long min_bucket_hands) {
  const std::size_t n = std::min({stat_values.size(), hand_counts.size(), bb100_values.size()});
  std::vector<std::size_t> taking_part;
  double weighted = 0.0;
  long long hands = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // A missing bb/100 does not exclude a bucket here; it still shapes the baseline and the hand
    // totals.
    if (hand_counts[i] < min_bucket_hands || !stat_values[i]) continue;
    taking_part.push_back(i);
    weighted += *stat_values[i] * static_cast<double>(hand_counts[i]);
    hands += hand_counts[i];
  }
  // A single bucket would be its own baseline and could never deviate.
  if (taking_part.size() < 2) return std::nullopt;
  // Rates of 20 over 100 hands and 30 over 300 give 11000 / 400 = 27.5. With a deviation of 5 the
  // first bucket, 7.5 below, is low and the second, 2.5 above, is normal.
  const double baseline = weighted / static_cast<double>(hands);
  GroupSums high;
  GroupSums low;
  GroupSums normal;
  // Grouping needs a second pass, because the baseline is known only once every bucket has been
  // summed.
  for (std::size_t i : taking_part) {
    const double difference = *stat_values[i] - baseline;
    GroupSums& group = difference >= deviation_points    ? high
                       : difference <= -deviation_points ? low
                                                         : normal;
    group.add(hand_counts[i], bb100_values[i]);
  }
  // Rounding the baseline waits until here so that it cannot push a bucket across a group
  // boundary.
  return DeviationBacktest{base::round_to(baseline, 1),
                           high.summary(),
                           low.summary(),
                           normal.summary(),
                           deviation_points,
                           min_bucket_hands};
}

double backtest_impact(const DeviationBacktest& result) {
  double impact = 0.0;
  if (!result.normal || !result.normal->bb100) return impact;
  // The larger product wins; the two are not summed. With normal at 4.0, a high group at 6.5 over
  // 200 hands scores 500 and a low group at 1.0 over 100 hands scores 300, so the impact is 500.
  for (const std::optional<BacktestGroup>& group : {result.high, result.low}) {
    if (!group || !group->bb100) continue;
    impact = std::max(impact, std::abs(*group->bb100 - *result.normal->bb100) *
                                  static_cast<double>(group->hands));
  }
  return impact;
}

std::vector<std::string> backtest_query_ids(const std::vector<std::string>& stat_ids) {
  std::vector<std::string> ids;
  for (const std::string& id : stat_ids)
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  // top_backtest_cards looks bb/100 up under this id.
  if (std::find(ids.begin(), ids.end(), "bb100") == ids.end()) ids.emplace_back("bb100");
  return ids;
}

std::vector<BacktestCard> top_backtest_cards(
    const std::vector<std::string>& stat_ids,
    const std::map<std::string, std::vector<std::optional<double>>>& values,
    const std::vector<long long>& hand_counts, std::size_t limit) {
  // Without a bb/100 series every group still counts its hands.
  const auto found = values.find("bb100");
  // It needs one empty entry per bucket: the backtest reads only to the shortest list, so a
  // zero-length one would leave no cards at all.
  const std::vector<std::optional<double>> no_bb100(hand_counts.size());
  const std::vector<std::optional<double>>& bb100 =
      found == values.end() ? no_bb100 : found->second;
  std::vector<BacktestCard> cards;
  for (const std::string& id : stat_ids) {
    std::optional<DeviationBacktest> result =
        backtest_stat_deviation(series_of(values, id), hand_counts, bb100);
    if (!result || (!result->high && !result->low)) continue;
    // Computed before the result is moved into the card.
    const double impact = backtest_impact(*result);
    cards.push_back(BacktestCard{id, std::move(*result), impact});
  }
  std::stable_sort(cards.begin(), cards.end(), [](const BacktestCard& a, const BacktestCard& b) {
    return a.impact > b.impact;
  });
  // Cutting after the sort keeps the cards with the largest impact.
  if (cards.size() > limit) cards.resize(limit);
  return cards;
}

std::string backtest_card_title(std::string_view stat_id) {
  const analysis::StatEntry* entry = analysis::STAT_REGISTRY_BY_ID.find(stat_id);
  return std::string(entry ? entry->label : stat_id);
}

std::vector<BacktestLine> backtest_lines(const BacktestCard& card) {
  const std::string label = backtest_card_title(card.stat_id);
  // The high and low lines quote this one rounded baseline, though the groups were split on the
  // unrounded one.
  const std::string baseline = base::fixed(card.result.baseline_stat, 1) + "% avg";
  std::vector<BacktestLine> lines;
  if (card.result.high) lines.push_back(line_of(label + " above " + baseline, *card.result.high));
  if (card.result.normal) lines.push_back(line_of("Normal periods", *card.result.normal));
  if (card.result.low) lines.push_back(line_of(label + " below " + baseline, *card.result.low));
  return lines;
}

}  // namespace quillrake::core::reports
