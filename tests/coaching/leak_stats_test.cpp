/*
 * Pins the leak engine's statistics to numbers worked by hand, from the pool rate and cell tests
 * to trends, solver splits and date order. Tests build rows with add_rows, which places an exact
 * number of hits, and hand them over as RowRefs made by refs_of. RowRefs hold pointers into the
 * row vector, so they must be taken again after rows are added. Where the question is which rows
 * are chosen, a Recorder replaces the statistic and supplies the gaps.
 */
#include "core/coaching/leak_stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>

#include "leak_rows.h"

namespace quillrake::core::coaching {
namespace {

using detail::CellStat;
using detail::RowRefs;
using test::add_rows;
using test::pool_at;
using test::RowSpec;

TEST(StandardisedPool, StakeAndCoverageGates) {
  // One stake: 29 pool decisions are not enough, 30 are.
  EXPECT_FALSE(standardised_pool({{"NL10", 100}}, nullptr));
  const PoolCounts p29 = pool_at(10, 29);
  EXPECT_FALSE(standardised_pool({{"NL10", 100}}, &p29));
  const PoolCounts p30 = pool_at(15, 30);
  ASSERT_TRUE(standardised_pool({{"NL10", 100}}, &p30));
  // The rate is a fraction here, 15/30 = 0.5, while CellStat holds percentages.
  EXPECT_DOUBLE_EQ(standardised_pool({{"NL10", 100}}, &p30)->first, 0.5);

  // 70% of the hero's decisions at usable stakes pass; 69% do not.
  EXPECT_TRUE(standardised_pool({{"NL10", 70}, {"NL25", 30}}, &p30));
  EXPECT_FALSE(standardised_pool({{"NL10", 69}, {"NL25", 31}}, &p30));
  EXPECT_FALSE(standardised_pool({}, &p30));
}

TEST(StandardisedPool, ReweightsToTheHeroMix) {
  const PoolCounts pool{{"A", {30, 100}}, {"B", {10, 100}}, {"C", {1, 5}}};
  const auto mixed = standardised_pool({{"A", 60}, {"B", 40}}, &pool);
  ASSERT_TRUE(mixed);
  EXPECT_NEAR(mixed->first, 0.6 * 0.3 + 0.4 * 0.1, 1e-12);
  // The second value is the variance of the mix, each weight squared times p(1-p)/n: 0.000756 +
  // 0.000144 = 0.0009.
  EXPECT_NEAR(mixed->second, 0.36 * 0.21 / 100 + 0.16 * 0.09 / 100, 1e-15);
  // The unusable stake C is dropped and the weights renormalised over A and B.
  const auto renormalised = standardised_pool({{"A", 45}, {"B", 30}, {"C", 25}}, &pool);
  ASSERT_TRUE(renormalised);
  // A and B cover 75% of the decisions, enough for the 70% gate, and 45/75 = 0.6 and 30/75 = 0.4
  // give the same weights as above.
  EXPECT_NEAR(renormalised->first, 0.6 * 0.3 + 0.4 * 0.1, 1e-12);
}

TEST(CellStats, AgainstThePool) {
  std::vector<HeroRow> rows;
  add_rows(rows, 200, 120, RowSpec{});
  const PoolCounts pool = pool_at(500, 1000);
  const auto s = detail::cell_stats(detail::refs_of(rows), &pool);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->n, 200);
  EXPECT_DOUBLE_EQ(s->hero_rate, 60.0);
  EXPECT_DOUBLE_EQ(*s->rate, 50.0);
  EXPECT_NEAR(*s->gap, 10.0, 1e-9);
  // Hero and pool variances add: 0.0012 + 0.00025 gives an error of about 0.038. The half-width is
  // 1.96 errors in percentage points, about 7.5, and the p-value is two-sided for a gap of about
  // 2.6 errors.
  const double se = std::sqrt(0.6 * 0.4 / 200 + 0.25 / 1000);
  EXPECT_NEAR(*s->ci_half, 196.0 * se, 1e-9);
  EXPECT_NEAR(*s->p_value, std::erfc(0.1 / se / std::sqrt(2.0)), 1e-12);

  // Uncovered: a hero rate but nothing to test.
  const PoolCounts thin = pool_at(10, 29);
  const auto untested = detail::cell_stats(detail::refs_of(rows), &thin);
  ASSERT_TRUE(untested);
  EXPECT_DOUBLE_EQ(untested->hero_rate, 60.0);
  EXPECT_FALSE(untested->rate || untested->gap || untested->ci_half || untested->p_value);
  EXPECT_FALSE(detail::cell_stats(RowRefs{}, &pool));
}

TEST(CellStats, ZeroStandardError) {
  std::vector<HeroRow> rows;
  add_rows(rows, 150, 0, RowSpec{});
  const PoolCounts never = pool_at(0, 500);
  const auto same = detail::cell_stats(detail::refs_of(rows), &never);
  // Rates of 0% on both sides have no variance, so gap over error would be 0/0. The p-value is set
  // by the gap instead: 1 when there is none, 0 when the rates differ, as against the 500/500 pool
  // below.
  EXPECT_DOUBLE_EQ(*same->ci_half, 0.0);
  EXPECT_DOUBLE_EQ(*same->gap, 0.0);
  EXPECT_DOUBLE_EQ(*same->p_value, 1.0);
  const PoolCounts always = pool_at(500, 500);
  EXPECT_DOUBLE_EQ(*detail::cell_stats(detail::refs_of(rows), &always)->p_value, 0.0);
}

TEST(CellVsSolver, CoverageAndVarianceFloor) {
  std::vector<HeroRow> rows;
  add_rows(rows, 79, 40, RowSpec{.solver_rate = 0.25});
  add_rows(rows, 21, 21, RowSpec{});
  EXPECT_FALSE(detail::cell_vs_solver(detail::refs_of(rows)));

  rows.clear();
  add_rows(rows, 80, 40, RowSpec{.solver_rate = 0.25});
  add_rows(rows, 20, 20, RowSpec{});
  const auto s = detail::cell_vs_solver(detail::refs_of(rows));
  ASSERT_TRUE(s);
  EXPECT_DOUBLE_EQ(s->hero_rate, 60.0);  // over all 100 rows, the uncovered included
  EXPECT_DOUBLE_EQ(*s->rate, 25.0);
  EXPECT_NEAR(*s->gap, 35.0, 1e-9);
  // Only the hero's variance enters, 0.6 * 0.4 / 100, because the solver rate is taken as exact;
  // the half-width is about 9.6 points.
  EXPECT_NEAR(*s->ci_half, 196.0 * std::sqrt(0.24 / 100), 1e-9);

  rows.clear();
  add_rows(rows, 150, 0, RowSpec{.solver_rate = 0.1});
  const auto never = detail::cell_vs_solver(detail::refs_of(rows));
  ASSERT_TRUE(never);
  // With no hits, p(1-p) is 0, so a floor of 0.000001 takes its place. The error stays above zero
  // and the 10-point gap gives a tiny but finite p-value.
  EXPECT_NEAR(*never->ci_half, 196.0 * std::sqrt(0.000001 / 150), 1e-12);
  EXPECT_TRUE(std::isfinite(*never->p_value));
  EXPECT_LT(*never->p_value, 1e-10);
  EXPECT_FALSE(detail::cell_vs_solver({}));
}

TEST(BenjaminiHochberg, StepUp) {
  // With four values the limits by rank are 0.0025, 0.005, 0.0075 and 0.01. Only the third value,
  // 0.0074, meets its own limit, and it carries the two smaller ones with it. The shuffled call
  // below shows that flags follow input order.
  EXPECT_EQ(benjamini_hochberg({0.004, 0.006, 0.0074, 0.2}),
            (std::vector<bool>{true, true, true, false}));
  EXPECT_EQ(benjamini_hochberg({0.2, 0.0074, 0.004, 0.006}),
            (std::vector<bool>{false, true, true, true}));
  // The first rank misses its own limit (0.005) but survives under the second's cut-off.
  EXPECT_EQ(benjamini_hochberg({0.0095, 0.009}), (std::vector<bool>{true, true}));
  EXPECT_EQ(benjamini_hochberg({0.02, 0.5}), (std::vector<bool>{false, false}));
  EXPECT_TRUE(benjamini_hochberg({}).empty());
}

// A statistic that records the rows it is asked about and answers with queued gaps.
struct Recorder {
  std::vector<RowRefs> calls;
  std::deque<std::pair<double, double>> answers;  // (gap, half-width)
  detail::StatFn fn() {
    // The lambda holds a pointer to this Recorder, which must therefore outlive it. Once answers
    // runs out the gap stays unset, as for a cell that could not be tested.
    return [this](const RowRefs& rows) -> std::optional<CellStat> {
      calls.push_back(rows);
      CellStat s;
      s.n = static_cast<long long>(rows.size());
      if (!answers.empty()) {
        s.gap = answers.front().first;
        s.ci_half = answers.front().second;
        s.rate = 0.0;
        answers.pop_front();
      }
      return s;
    };
  }
};

TEST(HalvesAgree, SplitsByDate) {
  std::vector<HeroRow> rows;
  add_rows(rows, 201, 0, RowSpec{});
  test::dates_in_order(rows);
  std::swap(rows[0].played_at, rows[200].played_at);  // the first row is now the latest
  rows[5].played_at.clear();                          // undated rows come first

  Recorder rec;
  // A gap of exactly 2.5 points still counts. With 201 rows the odd one goes to the later half,
  // and the front and back checks prove the order came from the dates, not from the list.
  rec.answers = {{2.5, 1.0}, {3.0, 1.0}};
  EXPECT_TRUE(detail::halves_agree(detail::refs_of(rows), nullptr, +1, rec.fn()));
  ASSERT_EQ(rec.calls.size(), 2u);
  EXPECT_EQ(rec.calls[0].size(), 100u);
  EXPECT_EQ(rec.calls[1].size(), 101u);
  EXPECT_EQ(rec.calls[0].front(), &rows[5]);
  EXPECT_EQ(rec.calls[1].back(), &rows[0]);

  // Each entry breaks one condition: the early half falls short, the late half falls short, both
  // gaps point against the sign, or there is nothing to compare.
  const std::vector<std::pair<std::deque<std::pair<double, double>>, int>> disagreeing = {
      {{{2.4, 1.0}, {9.0, 1.0}}, +1},
      {{{9.0, 1.0}, {2.49, 1.0}}, +1},
      {{{3.0, 1.0}, {3.0, 1.0}}, -1},
      {{}, +1},  // no gaps at all
  };
  for (const auto& [answers, sign] : disagreeing) {
    Recorder r;
    r.answers = answers;
    EXPECT_FALSE(detail::halves_agree(detail::refs_of(rows), nullptr, sign, r.fn()));
  }
  EXPECT_FALSE(detail::halves_agree({}, nullptr, +1));
}

TEST(Trend, RecentFifth) {
  std::vector<HeroRow> rows;
  add_rows(rows, 499, 0, RowSpec{});
  test::dates_in_order(rows);
  Recorder few;
  few.answers = {{0.0, 1.0}, {9.0, 1.0}};
  EXPECT_EQ(detail::trend_of(detail::refs_of(rows), nullptr, +1, few.fn()),
            "not enough recent hands");
  EXPECT_TRUE(few.calls.empty());

  add_rows(rows, 1, 0, RowSpec{});
  // The added row has no date yet, and growing the vector may move the rows, so dates and refs are
  // both made again.
  test::dates_in_order(rows);
  Recorder rec;
  rec.answers = {{0.0, 1.0}, {0.0, 1.0}};
  EXPECT_EQ(detail::trend_of(detail::refs_of(rows), nullptr, +1, rec.fn()), "stable");
  ASSERT_EQ(rec.calls.size(), 2u);
  EXPECT_EQ(rec.calls[0].size(), 400u);
  EXPECT_EQ(rec.calls[1].size(), 100u);
  EXPECT_EQ(rec.calls[1].front(), &rows[400]);

  struct Case {
    double early, early_half, recent, recent_half;
    int sign;
    const char* want;
  };
  // Gaps are read in the direction of sign, so -2 to -6 with sign -1 acts like 2 to 6. An early
  // gap under 2.5 with a recent one above it is "new", even for a change of 2.6. Otherwise the
  // change must exceed the larger of 3 points and the combined half-widths: 10 to 6.9 improves,
  // but 10 to 5 with half-widths of 4 stays within 5.66.
  const Case cases[] = {
      {2.4, 1.0, 5.0, 1.0, +1, "new"},
      {2.5, 1.0, 9.0, 1.0, +1, "worsening"},  // not "new": judged by the noise threshold
      {2.5, 1.0, 5.4, 1.0, +1, "stable"},     // within the 3-point floor
      {10.0, 1.0, 6.9, 1.0, +1, "improving"},
      {10.0, 4.0, 5.0, 4.0, +1, "stable"},  // noise sqrt(32) beats the 3-point floor
      {-2.0, 1.0, -6.0, 1.0, -1, "new"},
      {-10.0, 1.0, -2.0, 1.0, -1, "improving"},
  };
  for (const Case& c : cases) {
    Recorder r;
    r.answers = {{c.early, c.early_half}, {c.recent, c.recent_half}};
    EXPECT_EQ(detail::trend_of(detail::refs_of(rows), nullptr, c.sign, r.fn()), c.want)
        << c.early << " -> " << c.recent;
  }
  Recorder none;
  EXPECT_EQ(detail::trend_of(detail::refs_of(rows), nullptr, +1, none.fn()),
            "not enough recent hands");
}

TEST(MdfCeiling, MeanOfBetOverPotPlusBet) {
  std::vector<HeroRow> pot_sized;
  add_rows(pot_sized, 10, 5, RowSpec{.facing_frac = 1.0});
  // For a bet of f pots the ceiling is f / (1 + f): 1/2 for a pot-sized bet, 0.5/1.5 for half pot.
  EXPECT_NEAR(*detail::mdf_ceiling(detail::refs_of(pot_sized)), 50.0, 1e-12);

  std::vector<HeroRow> half;
  add_rows(half, 10, 5, RowSpec{.facing_frac = 0.5});
  EXPECT_NEAR(*detail::mdf_ceiling(detail::refs_of(half)), 100.0 / 3.0, 1e-9);

  // Averaged per decision: one pot bet and one half-pot bet give (50 + 33.3) / 2.
  std::vector<HeroRow> mixed;
  add_rows(mixed, 1, 0, RowSpec{.facing_frac = 1.0});
  add_rows(mixed, 1, 0, RowSpec{.facing_frac = 0.5});
  EXPECT_NEAR(*detail::mdf_ceiling(detail::refs_of(mixed)), (50.0 + 100.0 / 3.0) / 2.0, 1e-9);

  std::vector<HeroRow> sparse;
  add_rows(sparse, 7, 0, RowSpec{.facing_frac = 1.0});
  add_rows(sparse, 2, 0, RowSpec{.facing_frac = 0.0});  // zero sizes do not count
  add_rows(sparse, 1, 0, RowSpec{});
  // Only 7 of the 10 rows have a usable size, too few to speak for the group, so there is no
  // ceiling at all.
  EXPECT_FALSE(detail::mdf_ceiling(detail::refs_of(sparse)));
  EXPECT_FALSE(detail::mdf_ceiling({}));
}

TEST(BenchmarkVerdict, StrictMargin) {
  const Family& solver = FAMILY_BY_ID.at("fold_vs_open");
  const Family& mdf = FAMILY_BY_ID.at("fold_flop_cbet");
  // The hero must pass the benchmark by more than 3 points in the leak's own direction; exactly 3
  // still disagrees. A family not judged by the solver gives "none" even when a benchmark is
  // passed.
  EXPECT_EQ(detail::benchmark_verdict(solver, 53.0, 50.0, "high"), "disagrees");
  EXPECT_EQ(detail::benchmark_verdict(solver, 53.01, 50.0, "high"), "agrees");
  EXPECT_EQ(detail::benchmark_verdict(solver, 40.0, 50.0, "high"), "disagrees");
  EXPECT_EQ(detail::benchmark_verdict(solver, 47.0, 50.0, "low"), "disagrees");
  EXPECT_EQ(detail::benchmark_verdict(solver, 46.9, 50.0, "low"), "agrees");
  EXPECT_EQ(detail::benchmark_verdict(solver, 90.0, std::nullopt, "high"), "none");
  EXPECT_EQ(detail::benchmark_verdict(mdf, 90.0, 10.0, "high"), "none");
  EXPECT_TRUE(detail::is_solver(FAMILY_BY_ID.at("fold_vs_3bet")));
  EXPECT_FALSE(detail::is_solver(mdf));
  EXPECT_FALSE(detail::is_solver(FAMILY_BY_ID.at("rfi")));
}

TEST(SolverCovered, EightyPercent) {
  std::vector<HeroRow> rows;
  add_rows(rows, 4, 0, RowSpec{.solver_rate = 0.5});
  add_rows(rows, 1, 0, RowSpec{});
  const auto covered = detail::solver_covered(detail::refs_of(rows));
  ASSERT_TRUE(covered);
  // 4 of 5 rows is exactly 80%, and only the covered rows come back. One more bare row makes it 4
  // of 6, which fails.
  EXPECT_EQ(covered->size(), 4u);
  add_rows(rows, 1, 0, RowSpec{});
  EXPECT_FALSE(detail::solver_covered(detail::refs_of(rows)));
  std::vector<HeroRow> bare;
  add_rows(bare, 3, 0, RowSpec{});
  EXPECT_FALSE(detail::solver_covered(detail::refs_of(bare)));
}

TEST(SolverCells, SplitsOtherDimensionsSharpestFirst) {
  const Family& family = FAMILY_BY_ID.at("fold_vs_open");
  auto cells = [](const char* hands) {
    return std::vector<std::pair<std::string, std::optional<std::string>>>{
        {"matchup", "BB vs BTN"}, {"open_size", "2.5x opens"}, {"hands", hands}};
  };
  std::vector<HeroRow> rows;
  add_rows(rows, 300, 180, RowSpec{.cells = cells("suited aces"), .solver_rate = 0.3});
  add_rows(rows, 200, 60, RowSpec{.cells = cells("pocket pairs"), .solver_rate = 0.3});
  add_rows(rows, 99, 99, RowSpec{.cells = cells("other suited hands"), .solver_rate = 0.0});
  Cell headline;
  headline.dim = "matchup";
  headline.key = "BB vs BTN";
  // Every row shares the headline's matchup, so splitting on it would only repeat the headline.
  // For open_size the hero hits 339 of 599, 56.6%, against a solver mean of 150/599, 25.0%.
  const auto split = detail::solver_cells(family, headline, detail::refs_of(rows), +1);
  // open_size holds every row (gap above 20 points over 599 rows); suited aces holds 300 rows
  // at +30; pocket pairs has no gap and the 99-row group is too small.
  ASSERT_EQ(split.size(), 2u);
  EXPECT_EQ(split[0].dim, "open_size");
  EXPECT_EQ(split[1].key, "suited aces");
  for (const Cell& c : split) {
    EXPECT_TRUE(c.significant);
    EXPECT_EQ(c.vs, "solver");
    EXPECT_NE(c.dim, "matchup");
  }
  EXPECT_NEAR(split[1].hero_rate, 60.0, 1e-9);
  EXPECT_NEAR(*split[1].pool_rate, 30.0, 1e-9);
  // In the low direction nothing is sharp.
  EXPECT_TRUE(detail::solver_cells(family, headline, detail::refs_of(rows), -1).empty());
}

TEST(Wilson, Interval) {
  const WilsonInterval none = wilson(0, 0);
  // No trials must give zeros, not a division by zero.
  EXPECT_EQ(none.rate + none.low + none.high, 0.0);
  const WilsonInterval half = wilson(50, 100);
  EXPECT_DOUBLE_EQ(half.rate, 50.0);
  EXPECT_NEAR(half.low, 40.383, 1e-3);
  EXPECT_NEAR(half.high, 59.617, 1e-3);
}

}  // namespace
}  // namespace quillrake::core::coaching

namespace quillrake::core::coaching {
namespace {

// Ordering by date is stable in both directions whatever order the rows arrive in (already
// ordered, reversed or mixed), with long dates that tie on their first 16 bytes.
TEST(ByDate, StableInBothDirections) {
  std::vector<HeroRow> rows;
  add_rows(rows, 60, 0, RowSpec{});
  for (size_t i = 0; i < rows.size(); ++i) {
    // The minute and second digits repeat every 12 rows, so many rows tie on the full date and
    // others differ only after byte 16.
    rows[i].played_at = "2024-03-01T10:0" + std::to_string(i % 4) + ":0" + std::to_string(i % 3);
  }
  rows[7].played_at.clear();
  rows[8].played_at = "2024-03-01T10:00:00.5";
  const RowRefs mixed = detail::refs_of(rows);
  for (bool newest_first : {false, true}) {
    auto reference = [newest_first](RowRefs refs) {
      std::stable_sort(
          refs.begin(), refs.end(), [newest_first](const HeroRow* a, const HeroRow* b) {
            return newest_first ? a->played_at > b->played_at : a->played_at < b->played_at;
          });
      return refs;
    };
    RowRefs ascending = reference(mixed);
    // In the newest-first round reference would sort downwards, so by_date's default order
    // supplies the ascending input.
    if (newest_first) ascending = detail::by_date(mixed);
    // Reversing also flips tied rows, so a sort that merely turned a reversed list around would
    // fail the pointer comparison below.
    RowRefs reversed(ascending.rbegin(), ascending.rend());
    for (const RowRefs& input : {mixed, ascending, reversed}) {
      EXPECT_EQ(detail::by_date(input, newest_first), reference(input)) << newest_first;
    }
  }
}

}  // namespace
}  // namespace quillrake::core::coaching
