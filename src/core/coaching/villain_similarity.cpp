/*
 * Ranks other players by how close their percentages are to one target's. Both public overloads
 * pass their rows to a single template, which finds the target, scores each remaining candidate,
 * sorts and cuts to the limit. Nothing is kept between calls.
 */
#include "core/coaching/villain_similarity.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/rounding.h"

namespace quillrake::core::coaching::villain_similarity {

namespace {

/// Points of similarity lost per point of weighted mean difference.
constexpr double DEVIATION_TO_SIMILARITY_SCALE = 2.0;

// Works for the vector of pairs and the map alike, because iterating either yields a name and a
// row.
template <class Rows>
std::vector<SimilarPlayer> similar(std::string_view target_name, const Rows& all_rows, int limit,
                                   long long min_hands) {
  const analysis::PopulationRow* target = nullptr;
  for (const auto& [name, row] : all_rows)
    if (name == target_name) {
      target = &row;
      break;
    }
  std::vector<SimilarPlayer> found;
  if (!target) return found;

  for (const auto& [name, row] : all_rows) {
    if (name == target_name || row.hands < min_hands) continue;
    double difference_sum = 0.0;
    double weight_total = 0.0;
    for (const Dimension& dim : DIMENSION_WEIGHTS) {
      const std::optional<double> mine = (target->*dim.percent)();
      const std::optional<double> theirs = (row.*dim.percent)();
      // A side without the percentage leaves the dimension out, not counted as no difference.
      if (!mine || !theirs) continue;
      difference_sum += dim.weight * std::abs(*mine - *theirs);
      // Only compared dimensions add weight, so missing ones don't shift the mean. Differences of
      // 6 at weight 1.5 and 2 at weight 0.5 give (9 + 1) / 2 = 5, a similarity of 90.
      weight_total += dim.weight;
    }
    if (weight_total == 0.0) continue;
    const double mean = difference_sum / weight_total;
    // The floor at 0 takes effect from a mean difference of 50 points.
    const double similarity =
        base::round_to(std::max(0.0, 100.0 - DEVIATION_TO_SIMILARITY_SCALE * mean), 1);
    found.push_back(SimilarPlayer{name, similarity, row.hands});
  }
  std::stable_sort(found.begin(), found.end(), [](const SimilarPlayer& a, const SimilarPlayer& b) {
    return a.similarity > b.similarity;
  });
  // A negative limit yields an empty list; cast directly it would become a huge size.
  if (found.size() > static_cast<size_t>(std::max(limit, 0)))
    found.resize(static_cast<size_t>(std::max(limit, 0)));
  return found;
}

}  // namespace

std::vector<SimilarPlayer> find_similar_villains(std::string_view target_name,
                                                 const PopulationRows& all_rows, int limit,
                                                 long long min_hands) {
  return similar(target_name, all_rows, limit, min_hands);
}

std::vector<SimilarPlayer> find_similar_villains(
    std::string_view target_name, const std::map<std::string, analysis::PopulationRow>& all_rows,
    int limit, long long min_hands) {
  return similar(target_name, all_rows, limit, min_hands);
}

}  // namespace quillrake::core::coaching::villain_similarity
