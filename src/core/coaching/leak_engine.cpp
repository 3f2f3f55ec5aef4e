/*
 * Finds where a player's decision rates stray from a pool or solver reference and ranks the
 * results. analyse builds cells for each large enough family, makes one false-discovery cut across
 * all of them, lets choose_headline pick at most one cell per family, and has judge turn it into a
 * finding or a closer-to-theory entry. The findings are then sorted, clustered by tag and divided
 * into opportunities and a watch list. The order is binding: choose_headline and judge depend on
 * the `significant` flags, which are only set after the cells of all families exist. Rows are
 * passed around as pointers, so the caller's input must stay alive during the run.
 */
#include "core/coaching/leak_engine.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "base/rounding.h"
#include "core/coaching/leak_texts.h"

namespace quillrake::core::coaching {

namespace {

using detail::CellStat;
using detail::RowRefs;

// The rows stay beside their cell because judge measures the headline again on them, for solver
// coverage, halves, trend and evidence.
struct CellWork {
  Cell cell;
  RowRefs rows;
};

// One analysed family: its rows and its cells, the whole-family cell first.
struct FamilyWork {
  // Both pointers refer to analyse's arguments and own nothing; `pools` is null for a family
  // without pool data.
  const Family* family = nullptr;
  const CellPools* pools = nullptr;
  RowRefs rows;
  std::vector<CellWork> cells;
};

// Carries needs_benchmark along because qualifies sees only the finding, not the family it came
// from.
struct Finding {
  Leak leak;
  bool needs_benchmark = false;
};

// A family without pools and a pool without this cell both give nullptr, so later code has one
// case of "no pool data" to handle.
const PoolCounts* pool_for(const CellPools* pools, const std::string& dim, const std::string& key) {
  if (pools == nullptr) return nullptr;
  auto it = pools->find({dim, key});
  return it == pools->end() ? nullptr : &it->second;
}

double round1(double x) { return base::round_to(x, 1); }

// An absent rate stays absent and does not turn into a 0 that would read as a measured value.
std::optional<double> round1(const std::optional<double>& x) {
  if (!x) return std::nullopt;
  return base::round_to(*x, 1);
}

// Weighs the gap by the square root of the sample, much as a test statistic grows: 10 points over
// 400 decisions score 200, 6 points over 900 score 180.
double sharpness(const Cell& c) {
  return std::fabs(c.gap.value_or(0.0)) * std::sqrt(static_cast<double>(c.n));
}

FamilyWork build_cells(const Family& family, const std::vector<HeroRow>& rows,
                       const CellPools* pools) {
  FamilyWork w;
  w.family = &family;
  w.pools = pools;
  w.rows = detail::refs_of(rows);
  const auto whole = detail::cell_stats(w.rows, pool_for(pools, "all", "all"));
  // Must be pushed first, since choose_headline and judge read cells[0] as the whole family. It is
  // kept even without a reference rate, unlike the cells below.
  w.cells.push_back({detail::make_cell("all", "all", *whole, "pool"), w.rows});
  for (const Dim& dim : family.dims) {
    for (detail::Group& group : detail::group_rows(w.rows, dim.id)) {
      // Small groups are dropped before testing, so they neither add to the number of tests in the
      // false-discovery cut nor count in the excess shares.
      if (group.rows.size() < static_cast<size_t>(MIN_CELL_N)) continue;
      // Solver-only dimensions are measured against the solver on the group's own rows; the others
      // compare the group's tally with the matching pool cell.
      const std::optional<CellStat> stat =
          dim.solver_only ? detail::cell_vs_solver(group.rows)
                          : detail::cell_stats(group.tally, pool_for(pools, dim.id, group.key));
      if (!stat || !stat->rate) continue;
      w.cells.push_back(
          {detail::make_cell(dim.id, group.key, *stat, dim.solver_only ? "solver" : "pool"),
           std::move(group.rows)});
    }
  }
  return w;
}

// Index of the headline cell, or none for a family without a finding.
std::optional<size_t> choose_headline(FamilyWork& w, bool& hidden_by_average) {
  Cell& whole = w.cells[0].cell;
  // With a significant whole, the question is whether one cell accounts for most of it; otherwise
  // the search below looks for a cell that the average conceals.
  if (whole.significant) {
    hidden_by_average = false;
    // Multiplying gaps by the sign makes the comparisons below work alike for rates that are too
    // high and too low.
    const double sign = *whole.gap > 0.0 ? 1.0 : -1.0;
    std::optional<size_t> best;
    double best_score = 0.0;
    for (const Dim& dim : w.family->dims) {
      if (dim.solver_only) continue;
      double excess = 0.0;
      for (size_t i = 1; i < w.cells.size(); ++i) {
        const Cell& c = w.cells[i].cell;
        // Sums gap times sample in the family's direction, with opposite cells counting 0. For a
        // family at +10, cells of +20 over 300, +2 over 500 and -5 over 200 give 6000 + 1000 + 0 =
        // 7000.
        if (c.dim == dim.id) excess += std::max(0.0, sign * *c.gap) * static_cast<double>(c.n);
      }
      // No cell of this dimension leans the family's way, so there is nothing to share out and the
      // division below would be by zero.
      if (excess <= 0.0) continue;
      for (size_t i = 1; i < w.cells.size(); ++i) {
        Cell& c = w.cells[i].cell;
        if (c.dim != dim.id) continue;
        // Stored on the cell itself, so it also appears where the cell is later copied. In the
        // example above the first cell holds 6000 / 7000, about 0.86.
        c.share_of_excess = std::max(0.0, sign * *c.gap) * static_cast<double>(c.n) / excess;
        // A cell must be significant, hold enough of the excess and be at least half as large
        // again as the family's gap: +20 against +10 passes since 20 reaches 15, +14 does not.
        const bool candidate = c.significant && c.share_of_excess >= CONCENTRATION_SHARE &&
                               sign * *c.gap >= 1.5 * sign * *whole.gap;
        if (!candidate) continue;
        const double score = c.share_of_excess * std::fabs(*c.gap);
        if (!best || score > best_score) {
          best = i;
          best_score = score;
        }
      }
    }
    // Without a concentrated cell the headline is index 0, the family as a whole.
    return best ? *best : size_t{0};
  }

  hidden_by_average = true;
  std::optional<size_t> best;
  for (size_t i = 1; i < w.cells.size(); ++i) {
    const Cell& c = w.cells[i].cell;
    // Solver cells cannot become a headline here, just as solver-only dimensions are skipped in
    // the branch above.
    if (c.vs != "pool" || !c.significant) continue;
    if (!best || sharpness(c) > sharpness(w.cells[*best].cell)) best = i;
  }
  return best;
}

// Consistency is required for anything above "Low". A consistent 1500 decisions whose lower bound
// is under the floor still give "Medium", while 299 give "Low" whatever the bound.
std::string confidence_of(bool consistent, long long n, double lower_bound) {
  if (consistent && n >= 1000 && lower_bound >= EFFECT_FLOOR_PP) return "High";
  if (consistent && n >= 300) return "Medium";
  return "Low";
}

double level_weight(long long level) {
  if (level == 3) return 1.0;
  if (level == 2) return 0.6;
  return 0.3;
}

double confidence_weight(const std::string& confidence) {
  if (confidence == "High") return 1.0;
  if (confidence == "Medium") return 0.7;
  return 0.4;
}

// Judges one family's headline and builds its finding, or its closer-to-theory entry.
std::optional<Finding> judge(const FamilyWork& w, size_t headline_idx, bool hidden,
                             long long hero_hands, EngineResult& result) {
  const Family& family = *w.family;
  const Cell& headline = w.cells[headline_idx].cell;
  const Cell& whole = w.cells[0].cell;
  // The headline is always a significant cell, and analyse sets that flag only after reading the
  // gap and ci_half, so both hold values here.
  const std::string direction = *headline.gap > 0.0 ? "high" : "low";
  const int sign = direction == "high" ? 1 : -1;
  const RowRefs& cell_rows = w.cells[headline_idx].rows;
  const PoolCounts* cell_pool = pool_for(w.pools, headline.dim, headline.key);
  const std::string where = detail::where_text(family, &headline);

  std::optional<RowRefs> covered;
  std::optional<CellStat> vs_solver;
  std::string verdict = "none";
  if (detail::is_solver(family)) {
    // Only the rows the solver answers are compared with it. Without such rows, or for a family
    // that is not solver-based, the verdict stays "none" and the pool comparison is used.
    covered = detail::solver_covered(cell_rows);
    if (covered) {
      vs_solver = detail::cell_vs_solver(*covered);
      verdict = detail::benchmark_verdict(family, vs_solver->hero_rate, vs_solver->rate, direction);
    }
  }
  std::optional<double> mdf;
  if (family.benchmark == "mdf") mdf = detail::mdf_ceiling(cell_rows);

  // The family then produces no leak, only a note and a closer-to-theory entry. `covered` and
  // `vs_solver` are set here because the verdict leaves "none" only after both are filled.
  if (verdict == "disagrees") {
    result.notes.push_back(detail::closer_note_text(family, where, "Solver"));
    result.closer_to_theory.push_back(
        CloserToTheory{family.id, family.title, where, static_cast<long long>(covered->size()),
                       round1(vs_solver->hero_rate), round1(headline.pool_rate.value_or(0.0)),
                       round1(*vs_solver->rate), "Solver"});
    return std::nullopt;
  }

  const bool agrees = verdict == "agrees";
  // From here on sample size, frequency, pot, trend and evidence describe the solver-covered rows
  // when the solver agrees, and the full headline cell otherwise.
  const RowRefs& sample = agrees ? *covered : cell_rows;
  // Halves and trend both order the sample by date: order it once for both.
  const RowRefs dated = detail::by_date(sample);
  long long n = 0;
  double hero_rate = 0.0;
  double gap = 0.0;
  double lower_bound = 0.0;
  bool consistent = false;
  std::string trend;
  long long level = 1;
  std::vector<std::string> hotspots;
  std::vector<Cell> other_cells;
  if (agrees) {
    n = vs_solver->n;
    hero_rate = vs_solver->hero_rate;
    gap = *vs_solver->gap;
    const detail::StatFn measure = [](const RowRefs& rows) { return detail::cell_vs_solver(rows); };
    consistent = detail::halves_agree_ordered(dated, nullptr, sign, measure);
    trend = detail::trend_ordered(dated, nullptr, sign, measure);
    level = 3;
    // Not floored: a solver-backed gap smaller than its noise ranks below zero.
    lower_bound = std::fabs(gap) - *vs_solver->ci_half;
    std::vector<Cell> split = detail::solver_cells(family, headline, sample, sign);
    // Taken from the full split, before it is cut to four cells.
    hotspots = detail::solver_hotspots(family, split);
    if (split.size() > 4) split.resize(4);
    other_cells = std::move(split);
  } else {
    n = headline.n;
    hero_rate = headline.hero_rate;
    gap = *headline.gap;
    consistent = detail::halves_agree_ordered(dated, cell_pool, sign);
    trend = detail::trend_ordered(dated, cell_pool, sign);
    level = consistent ? 2 : 1;
    // A significant headline has already cleared LOWER_BOUND_FLOOR_PP with this same difference in
    // analyse.
    lower_bound = std::fabs(gap) - *headline.ci_half;
    std::vector<Cell> all_cells;
    all_cells.reserve(w.cells.size());
    for (const CellWork& c : w.cells) all_cells.push_back(c.cell);
    hotspots = detail::pool_hotspots(family, headline, all_cells, sign);
    for (size_t i = 0; i < w.cells.size(); ++i) {
      // When the headline is a narrower cell, a significant whole-family cell may be listed here
      // as well.
      if (i != headline_idx && w.cells[i].cell.significant) other_cells.push_back(w.cells[i].cell);
    }
    auto weight = [](const Cell& c) {
      return std::fabs(c.gap.value_or(0.0)) * static_cast<double>(c.n);
    };
    std::stable_sort(other_cells.begin(), other_cells.end(),
                     [&weight](const Cell& a, const Cell& b) { return weight(a) > weight(b); });
    if (other_cells.size() > 4) other_cells.resize(4);
  }

  const std::string confidence = confidence_of(consistent, n, lower_bound);
  // Without solver backing, only preflop families give advice to act on; qualifies keeps the rest
  // out of the opportunities.
  const bool prescriptive = level == 3 || family.street == "PREFLOP";
  // 150 rows in 20000 hands give 7.5 per 1000. With no hands the frequency is 0, which also makes
  // the priority 0.
  const double frequency =
      hero_hands > 0 ? 1000.0 * static_cast<double>(sample.size()) / static_cast<double>(hero_hands)
                     : 0.0;
  double pot = 0.0;
  if (!sample.empty()) {
    for (const HeroRow* r : sample) pot += r->pot_bb;
    pot /= static_cast<double>(sample.size());
  }
  // The average pot in units of 10 big blinds, held between 0.5 and 3: a pot of 4 gives 0.5, 10
  // gives 1 and 45 gives 3.
  const double pot_weight = std::min(3.0, std::max(0.5, pot / 10.0));
  // For 7.5 spots per 1000 hands, a lower bound of 4, a 10 big blind pot, level 2 and "Medium"
  // this is 0.75 * 4 * 1 * 0.6 * 0.7 = 1.26.
  const double priority = base::round_to(frequency / 10.0 * lower_bound * pot_weight *
                                             level_weight(level) * confidence_weight(confidence),
                                         2);

  Finding out;
  out.needs_benchmark = family.needs_benchmark;
  Leak& l = out.leak;
  l.leak_id = family.id + ":" + headline.dim + "=" + headline.key;
  l.family = family.id;
  l.title = detail::title_of(family, direction, where);
  l.what = agrees
               ? detail::what_vs_solver_text(
                     family, where, vs_solver->hero_rate, static_cast<long long>(covered->size()),
                     static_cast<long long>(cell_rows.size()), *vs_solver->rate)
               : detail::what_vs_pool_text(family, where, headline.hero_rate,
                                           headline.pool_rate.value_or(0.0));
  l.where = where;
  l.direction = direction;
  l.level = level;
  l.level_name = LEVEL_NAMES.at(static_cast<int>(level));
  l.confidence = confidence;
  l.sample = n;
  l.frequency_per_1000 = round1(frequency);
  l.hero_rate = round1(hero_rate);
  l.pool_rate = round1(headline.pool_rate.value_or(0.0));
  l.gap_pp = round1(gap);
  l.gap_low_pp = round1(lower_bound);
  if (agrees) {
    l.benchmark_rate = round1(*vs_solver->rate);
    l.benchmark_name = "Solver";
  }
  l.priority = priority;
  // Holds the place until analyse replaces it with the label for the final priority.
  l.impact = "Low";
  l.why_priority = detail::why_priority_text(frequency, pot, lower_bound);
  l.trend = trend;
  l.hidden_by_average = hidden;
  l.overall_rate = round1(whole.hero_rate);
  l.overall_pool_rate = round1(whole.pool_rate);
  l.other_cells = std::move(other_cells);
  l.tags = direction == "high" ? family.tags_high : family.tags_low;
  l.study = direction == "high" ? family.study_high : family.study_low;
  l.evidence = detail::pick_evidence(dated, direction == "high", 25, detail::is_solver(family));
  l.street = family.street;
  l.hotspots = std::move(hotspots);
  l.caveat = detail::caveat_text(family, verdict != "none", mdf);
  l.comparison = agrees ? "solver" : "pool";
  // Counts the full headline cell, so it can exceed `sample` when only some of its rows are
  // covered by the solver.
  l.total_opportunities = static_cast<long long>(cell_rows.size());
  l.pool_hero_rate = round1(headline.hero_rate);
  l.prescriptive = prescriptive;
  l.mdf_rate = round1(mdf);
  return out;
}

// Decides who may be an opportunity or join a cluster. A family that needs a benchmark passes only
// at level 3, that is, when the solver agreed.
bool qualifies(const Finding& f) {
  const Leak& l = f.leak;
  return (l.confidence == "High" || l.confidence == "Medium") && l.prescriptive &&
         !(f.needs_benchmark && l.level < 3);
}

}  // namespace

EngineResult analyse(const FamiliesRows& families_rows, const FamiliesPool& families_pool,
                     long long hero_hands, const std::vector<Family>& families) {
  EngineResult result;
  result.hands = hero_hands;
  for (const auto& [id, rows] : families_rows) {
    // Counts every row handed in, including families too small to analyse or absent from
    // `families`.
    result.decisions += static_cast<long long>(rows.size());
  }

  // Cells of every family large enough to analyse.
  std::vector<FamilyWork> works;
  for (const Family& family : families) {
    auto rows_it = families_rows.find(family.id);
    if (rows_it == families_rows.end() ||
        rows_it->second.size() < static_cast<size_t>(MIN_FAMILY_N)) {
      continue;
    }
    auto pool_it = families_pool.find(family.id);
    const CellPools* pools = pool_it == families_pool.end() ? nullptr : &pool_it->second;
    works.push_back(build_cells(family, rows_it->second, pools));
  }

  // One false-discovery cut over every tested cell of every family.
  std::vector<std::pair<size_t, size_t>> tested;
  std::vector<double> p_values;
  for (size_t f = 0; f < works.size(); ++f) {
    for (size_t c = 0; c < works[f].cells.size(); ++c) {
      const Cell& cell = works[f].cells[c].cell;
      if (!cell.p_value) continue;
      // Index pairs run parallel to p_values, so survives[i] can be led back to its cell.
      tested.emplace_back(f, c);
      p_values.push_back(*cell.p_value);
    }
  }
  result.tested_cells = static_cast<long long>(tested.size());
  const std::vector<bool> survives = benjamini_hochberg(p_values, FDR_Q);
  for (size_t i = 0; i < tested.size(); ++i) {
    Cell& cell = works[tested[i].first].cells[tested[i].second].cell;
    const double size = std::fabs(*cell.gap);
    // Surviving the cut is not enough: the gap must also be large, and stay large after its margin
    // is taken off. A gap of 8 with a ci_half of 3 has to clear the second floor with 5.
    cell.significant =
        survives[i] && size >= EFFECT_FLOOR_PP && size - *cell.ci_half >= LOWER_BOUND_FLOOR_PP;
  }

  std::vector<Finding> findings;
  for (FamilyWork& w : works) {
    bool hidden = false;
    const std::optional<size_t> headline = choose_headline(w, hidden);
    if (!headline) continue;
    // An empty result can still have left a note and a closer-to-theory entry in `result`.
    if (auto finding = judge(w, *headline, hidden, hero_hands, result)) {
      findings.push_back(std::move(*finding));
    }
  }

  // Highest priority first; equal priorities keep family order.
  std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
    return a.leak.priority > b.leak.priority;
  });
  for (Finding& f : findings) f.leak.impact = impact_label(f.leak.priority);

  // A vector and not a map, so tags appear in order of their highest-priority leak and the ids
  // under each tag follow priority too.
  std::vector<std::pair<std::string, std::vector<std::string>>> by_tag;
  for (const Finding& f : findings) {
    if (!qualifies(f)) continue;
    for (const std::string& tag : f.leak.tags) {
      auto it = std::find_if(by_tag.begin(), by_tag.end(),
                             [&tag](const auto& entry) { return entry.first == tag; });
      if (it == by_tag.end()) {
        by_tag.emplace_back(tag, std::vector<std::string>{f.leak.leak_id});
      } else {
        it->second.push_back(f.leak.leak_id);
      }
    }
  }
  for (auto& [tag, ids] : by_tag) {
    // A tag carried by a single qualifying leak shows no pattern and is dropped.
    if (ids.size() >= 2) result.clusters.push_back(Cluster{tag, cluster_title(tag), ids});
  }
  std::stable_sort(
      result.clusters.begin(), result.clusters.end(),
      [](const Cluster& a, const Cluster& b) { return a.leak_ids.size() > b.leak_ids.size(); });

  int shown = 0;
  // Must come after clustering, because the leaks are moved out here. Findings that do not qualify
  // use up no slot, and qualifying ones beyond TOP_N go to the watch list, so a cluster can name
  // leaks from there.
  for (Finding& f : findings) {
    if (shown < TOP_N && qualifies(f)) {
      result.opportunities.push_back(std::move(f.leak));
      ++shown;
    } else {
      result.watching.push_back(std::move(f.leak));
    }
  }
  return result;
}

}  // namespace quillrake::core::coaching
