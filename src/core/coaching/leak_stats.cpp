/*
 * Turns lists of hero decisions into rates, gaps, error margins and p-values, measured against
 * pool counts re-weighted to the hero's stakes or against solver rates carried on the rows. Rows
 * are grouped by a dimension key and tallied, the tally's stakes mix is matched to the pool, and
 * the outcome is a CellStat whose comparison fields are either all set or all empty. The
 * split-half and trend checks cut a date-ordered list and run one measurement on both parts, so
 * the list must be oldest first. Grouped and sorted lists point into the caller's rows, and no
 * state survives between calls.
 */
#include "core/coaching/leak_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <unordered_map>

namespace quillrake::core::coaching {

namespace {

using detail::CellStat;
using detail::RowRefs;
using detail::StatFn;

// The first 16 bytes of a text as two big-endian words (zero padded), so most date comparisons
// are two integer comparisons instead of a string compare.
std::pair<uint64_t, uint64_t> prefix_key(const std::string& text) {
  // Byte 0 lands in the top 8 bits of the first word, byte 8 in the top 8 bits of the second. The
  // cast to unsigned char keeps bytes above 127 in the same order a string compare gives them.
  uint64_t words[2] = {0, 0};
  const size_t len = std::min<size_t>(text.size(), 16);
  for (size_t i = 0; i < len; ++i) {
    words[i / 8] |= static_cast<uint64_t>(static_cast<unsigned char>(text[i]))
                    << (56 - 8 * (i % 8));
  }
  return {words[0], words[1]};
}

StatFn default_stats(const PoolCounts* pool, const StatFn& stats) {
  if (stats) return stats;
  // Captures the bare pointer, so the pool counts must outlive the returned function.
  return [pool](const RowRefs& rows) { return detail::cell_stats(rows, pool); };
}

}  // namespace

// Direct standardisation: each usable stake's pool rate counts by the hero's share of decisions
// there. With 60 hero decisions at a stake where the pool does it 30% and 40 where it does it 50%,
// the rate is 0.6 * 0.3 + 0.4 * 0.5 = 0.38.
std::optional<std::pair<double, double>> standardised_pool(const StakesMix& hero_stakes,
                                                           const PoolCounts* pool) {
  long long total = 0;
  for (const auto& [stake, w] : hero_stakes) total += w;
  if (total == 0) return std::nullopt;

  auto pool_of = [pool](const std::string& stake) -> std::pair<long long, long long> {
    if (pool == nullptr) return {0, 0};
    auto it = pool->find(stake);
    return it == pool->end() ? std::pair<long long, long long>{0, 0} : it->second;
  };

  long long covered = 0;
  for (const auto& [stake, w] : hero_stakes) {
    if (pool_of(stake).second >= MIN_POOL_N_PER_STAKE) covered += w;
  }
  if (static_cast<double>(covered) / static_cast<double>(total) < MIN_POOL_COVERAGE) {
    return std::nullopt;
  }

  double rate = 0.0;
  double variance = 0.0;
  for (const auto& [stake, w] : hero_stakes) {
    const auto [k, n] = pool_of(stake);
    if (n < MIN_POOL_N_PER_STAKE) continue;
    const double p = static_cast<double>(k) / static_cast<double>(n);
    // Shares are taken of the covered decisions, not of the total, so the weights still sum to 1
    // when thin stakes are skipped.
    const double weight = static_cast<double>(w) / static_cast<double>(covered);
    rate += weight * p;
    // Variance of a weighted sum of independent proportions, hence the squared weight. Weight 0.5,
    // p 0.4 and n 1000 add 0.25 * 0.24 / 1000 = 0.00006.
    variance += weight * weight * p * (1.0 - p) / static_cast<double>(n);
  }
  return std::pair{rate, variance};
}

std::vector<bool> benjamini_hochberg(const std::vector<double>& p_values, double q) {
  const size_t m = p_values.size();
  std::vector<bool> out(m, false);
  if (m == 0) return out;
  std::vector<size_t> order(m);
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&p_values](size_t a, size_t b) { return p_values[a] < p_values[b]; });
  size_t cutoff = 0;  // largest passing rank, 1-based; 0 for none
  for (size_t rank = 1; rank <= m; ++rank) {
    const double limit = q * static_cast<double>(rank) / static_cast<double>(m);
    // No early exit on a failing rank, because a later one may still pass and carries all lower
    // ranks with it. For p-values 0.06 and 0.08 at q 0.1 the limits are 0.05 and 0.10: rank 1
    // misses its own limit, rank 2 passes, and both are marked true.
    if (p_values[order[rank - 1]] <= limit) cutoff = rank;
  }
  for (size_t rank = 1; rank <= cutoff; ++rank) out[order[rank - 1]] = true;
  return out;
}

// Expects k within 0..n; outside it the square root can go negative. Unlike a plain normal
// interval it keeps a width at the extremes: 0 hits in 10 give a rate of 0 with ends at 0 and
// about 27.8.
WilsonInterval wilson(long long k, long long n, double z) {
  if (n <= 0) return {};
  const double nn = static_cast<double>(n);
  const double p = static_cast<double>(k) / nn;
  const double z2 = z * z;
  const double denom = 1.0 + z2 / nn;
  const double centre = (p + z2 / (2.0 * nn)) / denom;
  const double half = z * std::sqrt(p * (1.0 - p) / nn + z2 / (4.0 * nn * nn)) / denom;
  return {100.0 * p, 100.0 * (centre - half), 100.0 * (centre + half)};
}

namespace detail {

RowRefs by_date(const RowRefs& rows, bool newest_first) {
  struct Keyed {
    std::pair<uint64_t, uint64_t> key;
    const HeroRow* row;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(rows.size());
  for (const HeroRow* r : rows) keyed.push_back({prefix_key(r->played_at), r});
  auto earlier = [](const Keyed& a, const Keyed& b) {
    // Equal keys only mean that the first 16 bytes agree, so the full texts decide after that.
    if (a.key != b.key) return a.key < b.key;
    return a.row->played_at < b.row->played_at;
  };
  // Swapping the arguments, rather than negating the result, leaves equal dates equivalent, which
  // the stable sort needs to keep their input order.
  auto later = [&earlier](const Keyed& a, const Keyed& b) { return earlier(b, a); };
  // The run hands over rows it has already ordered; spare it a second sort.
  if (newest_first) {
    if (std::is_sorted(keyed.begin(), keyed.end(), earlier)) {
      // Oldest first already: reverse, then restore the order within runs of equal dates.
      std::reverse(keyed.begin(), keyed.end());
      // Reversing also flipped rows of equal date. Rows A (day 1), B and C (day 2) become C, B, A,
      // and turning the run C, B round gives B, C, A, the same as a stable descending sort.
      for (auto run = keyed.begin(); run != keyed.end();) {
        auto end = std::find_if(run, keyed.end(), [&](const Keyed& k) { return earlier(k, *run); });
        std::reverse(run, end);
        run = end;
      }
    } else if (!std::is_sorted(keyed.begin(), keyed.end(), later)) {
      std::stable_sort(keyed.begin(), keyed.end(), later);
    }
  } else if (!std::is_sorted(keyed.begin(), keyed.end(), earlier)) {
    std::stable_sort(keyed.begin(), keyed.end(), earlier);
  }
  RowRefs out;
  out.reserve(rows.size());
  for (const Keyed& k : keyed) out.push_back(k.row);
  return out;
}

// erfc(|z| / sqrt 2) is the normal probability beyond |z| in both tails; z of 1.96 gives about
// 0.05.
double p_two_sided(double z) { return std::erfc(std::fabs(z) / std::sqrt(2.0)); }

// Keeps one entry per stake in order of first appearance. The linear search suits a short list of
// stakes.
void Tally::add(const HeroRow& row) {
  ++n;
  k += row.hit ? 1 : 0;
  // Rows of one stake tend to come together, so the stake added last is tried first.
  if (!stakes.empty() && HeroRow::same_text(stakes.back().first, row.stakes)) {
    ++stakes.back().second;
    return;
  }
  for (auto& entry : stakes) {
    if (HeroRow::same_text(entry.first, row.stakes)) {
      ++entry.second;
      return;
    }
  }
  stakes.emplace_back(row.stakes, 1);
}

std::optional<CellStat> cell_stats(const RowRefs& rows, const PoolCounts* pool) {
  Tally tally;
  for (const HeroRow* r : rows) tally.add(*r);
  return cell_stats(tally, pool);
}

// Without a usable pool rate only n and the hero rate are filled in, so callers must test the gap
// before reading it. Example: 200 hits in 400 against an exact pool rate of 0.4 give se 0.025, a
// gap of 10 points, a half-width of 4.9 and z of 4.
std::optional<CellStat> cell_stats(const Tally& tally, const PoolCounts* pool) {
  if (tally.n == 0) return std::nullopt;
  const long long n = tally.n;
  const double h = static_cast<double>(tally.k) / static_cast<double>(n);

  CellStat out;
  out.n = n;
  out.hero_rate = 100.0 * h;
  const auto pooled = standardised_pool(tally.stakes, pool);
  if (!pooled) return out;

  const auto [rate, variance] = *pooled;
  const double se = std::sqrt(h * (1.0 - h) / static_cast<double>(n) + variance);
  const double gap = h - rate;
  double p = 0.0;
  // Both sides can be all-or-nothing, which leaves no spread to divide by: any gap then counts as
  // certain and no gap as no evidence.
  if (se == 0.0) {
    p = gap != 0.0 ? 0.0 : 1.0;
  } else {
    p = p_two_sided(gap / se);
  }
  out.rate = 100.0 * rate;
  out.gap = 100.0 * gap;
  out.ci_half = 196.0 * se;
  out.p_value = p;
  return out;
}

// The hero's rate covers all rows while the solver's is averaged over the rated ones. The solver
// rate is taken as exact, so only the hero's sampling error enters se.
std::optional<CellStat> cell_vs_solver(const RowRefs& rows) {
  const size_t n = rows.size();
  if (n == 0) return std::nullopt;
  size_t rated = 0;
  double rate_sum = 0.0;
  long long hits = 0;
  for (const HeroRow* r : rows) {
    hits += r->hit ? 1 : 0;
    if (r->solver_rate) {
      ++rated;
      rate_sum += *r->solver_rate;
    }
  }
  // Eight rated rows of ten are just enough. Since n is at least 1 here, passing also means at
  // least one rated row, so the average below never divides by zero.
  if (static_cast<double>(rated) < 0.8 * static_cast<double>(n)) return std::nullopt;

  const double nn = static_cast<double>(n);
  const double h = static_cast<double>(hits) / nn;
  const double bench = rate_sum / static_cast<double>(rated);
  // The floor keeps se above zero for a hero who always or never does the action.
  const double se = std::sqrt(std::max(h * (1.0 - h), 0.000001) / nn);
  CellStat out;
  out.n = static_cast<long long>(n);
  out.hero_rate = 100.0 * h;
  out.rate = 100.0 * bench;
  out.gap = 100.0 * (h - bench);
  out.ci_half = 196.0 * se;
  out.p_value = p_two_sided((h - bench) / se);
  return out;
}

bool halves_agree(const RowRefs& rows, const PoolCounts* pool, int sign, const StatFn& stats) {
  return halves_agree_ordered(by_date(rows), pool, sign, stats);
}

// `sign` is 1 or -1 and makes a gap in the leak direction positive. With an odd count the later
// half gets the extra row, so 5 rows split into 2 and 3. A half without a comparison counts as no
// agreement.
bool halves_agree_ordered(const RowRefs& ordered, const PoolCounts* pool, int sign,
                          const StatFn& stats) {
  const StatFn measure = default_stats(pool, stats);
  const auto mid = static_cast<std::ptrdiff_t>(ordered.size() / 2);
  const RowRefs early(ordered.begin(), ordered.begin() + mid);
  const RowRefs late(ordered.begin() + mid, ordered.end());
  const auto a = measure(early);
  const auto b = measure(late);
  if (!a || !b || !a->gap || !b->gap) return false;
  return sign * *a->gap >= CONSISTENCY_FLOOR_PP && sign * *b->gap >= CONSISTENCY_FLOOR_PP;
}

std::string trend_of(const RowRefs& rows, const PoolCounts* pool, int sign, const StatFn& stats) {
  return trend_ordered(by_date(rows), pool, sign, stats);
}

std::string trend_ordered(const RowRefs& ordered, const PoolCounts* pool, int sign,
                          const StatFn& stats) {
  static const std::string NOT_ENOUGH = "not enough recent hands";
  // The newest fifth, rounded down, is set against everything before it; 1,004 rows give 200
  // recent ones.
  const size_t recent = ordered.size() / 5;
  if (recent < static_cast<size_t>(MIN_CELL_N)) return NOT_ENOUGH;
  const StatFn measure = default_stats(pool, stats);
  const auto cut = static_cast<std::ptrdiff_t>(ordered.size() - recent);
  const auto early = measure(RowRefs(ordered.begin(), ordered.begin() + cut));
  const auto late = measure(RowRefs(ordered.begin() + cut, ordered.end()));
  if (!early || !late || !early->gap || !late->gap) return NOT_ENOUGH;

  const double e = sign * *early->gap;
  const double r = sign * *late->gap;
  const double early_half = early->ci_half.value_or(0.0);
  const double late_half = late->ci_half.value_or(0.0);
  // The half-widths of two separate samples combine as a root of squares: 3 and 4 points make 5.
  // An earlier gap of 10 then reads as improving at 4 and as stable at 6.
  const double noise = std::sqrt(early_half * early_half + late_half * late_half);
  const double threshold = std::max(noise, 3.0);
  // Tested first, since a leak that has just appeared would often satisfy the worsening test too.
  if (e < EFFECT_FLOOR_PP / 2.0 && r >= EFFECT_FLOOR_PP) return "new";
  if (r < e - threshold) return "improving";
  if (r > e + threshold) return "worsening";
  return "stable";
}

// Averages each bet's own ceiling b / (1 + b) instead of using the average bet size. A half-pot
// bet gives 1/3 and a pot-sized bet 1/2, together about 41.7%.
std::optional<double> mdf_ceiling(const RowRefs& rows) {
  size_t count = 0;
  double sum = 0.0;
  for (const HeroRow* r : rows) {
    if (r->facing_frac && *r->facing_frac > 0.0) {
      ++count;
      sum += *r->facing_frac / (1.0 + *r->facing_frac);
    }
  }
  if (count == 0 || static_cast<double>(count) < 0.8 * static_cast<double>(rows.size())) {
    return std::nullopt;
  }
  return 100.0 * sum / static_cast<double>(count);
}

bool is_solver(const Family& family) {
  return family.benchmark && family.benchmark->starts_with("solver");
}

std::optional<RowRefs> solver_covered(const RowRefs& rows) {
  RowRefs covered;
  for (const HeroRow* r : rows) {
    if (r->solver_rate) covered.push_back(r);
  }
  // The emptiness test is needed for an empty input, where 0 < 0 would let it through.
  if (covered.empty() ||
      static_cast<double>(covered.size()) < 0.8 * static_cast<double>(rows.size())) {
    return std::nullopt;
  }
  return covered;
}

// A difference of exactly the margin still disagrees, and any direction other than "high" is
// treated as low.
std::string benchmark_verdict(const Family& family, double hero_rate, std::optional<double> bench,
                              std::string_view direction) {
  if (!bench || !is_solver(family)) return "none";
  if (direction == "high") return hero_rate > *bench + BENCHMARK_MARGIN_PP ? "agrees" : "disagrees";
  return hero_rate < *bench - BENCHMARK_MARGIN_PP ? "agrees" : "disagrees";
}

std::vector<Cell> solver_cells(const Family& family, const Cell& headline, const RowRefs& covered,
                               int sign) {
  std::vector<Cell> kept;
  for (const Dim& dim : family.dims) {
    if (dim.id == headline.dim) continue;
    for (const Group& group : group_rows(covered, dim.id)) {
      if (group.rows.size() < static_cast<size_t>(MIN_CELL_N)) continue;
      const auto stat = cell_vs_solver(group.rows);
      if (!stat) continue;
      const double directed = sign * *stat->gap;
      // The gap must be large enough in the leak direction, and so must the lower end of its
      // interval: 12 points with a half-width of 5 is judged at 7. The dereferences hold because
      // `cell_vs_solver` fills every field whenever it returns a value.
      if (directed >= EFFECT_FLOOR_PP && directed - *stat->ci_half >= LOWER_BOUND_FLOOR_PP &&
          *stat->p_value <= FDR_Q) {
        Cell cell = make_cell(dim.id, group.key, *stat, "solver");
        cell.significant = true;
        kept.push_back(std::move(cell));
      }
    }
  }
  auto sharpness = [](const Cell& c) {
    // Weighs size against sample: 10 points over 400 rows score 200 and come before 15 points over
    // 100 rows, which score 150.
    return std::fabs(*c.gap) * std::sqrt(static_cast<double>(c.n));
  };
  std::stable_sort(kept.begin(), kept.end(), [&sharpness](const Cell& a, const Cell& b) {
    return sharpness(a) > sharpness(b);
  });
  return kept;
}

std::vector<Group> group_rows(const RowRefs& rows, std::string_view dim) {
  std::vector<Group> groups;
  // The views point at key text inside the rows, not at Group::key, whose text can move when the
  // vector of groups grows.
  std::unordered_map<std::string_view, size_t> index;
  for (const HeroRow* r : rows) {
    const std::string* key = r->cell(dim);
    if (key == nullptr) continue;
    // The size before the push is the index the new group will get, so the two steps must stay in
    // this order.
    auto [it, fresh] = index.try_emplace(*key, groups.size());
    if (fresh) groups.push_back(Group{*key, {}, {}});
    Group& g = groups[it->second];
    g.rows.push_back(r);
    g.tally.add(*r);
  }
  return groups;
}

RowRefs refs_of(const std::vector<HeroRow>& rows) {
  RowRefs out;
  out.reserve(rows.size());
  // Must iterate by reference, as the stored addresses are those of the caller's elements; they go
  // stale if that vector reallocates.
  for (const HeroRow& r : rows) out.push_back(&r);
  return out;
}

// `significant` and `share_of_excess` keep their defaults, so a caller that has tested the cell
// sets them afterwards.
Cell make_cell(std::string dim, std::string key, const CellStat& stat, std::string vs) {
  Cell c;
  c.dim = std::move(dim);
  c.key = std::move(key);
  c.n = stat.n;
  c.hero_rate = stat.hero_rate;
  c.pool_rate = stat.rate;
  c.gap = stat.gap;
  c.ci_half = stat.ci_half;
  c.p_value = stat.p_value;
  c.vs = std::move(vs);
  return c;
}

}  // namespace detail

}  // namespace quillrake::core::coaching
