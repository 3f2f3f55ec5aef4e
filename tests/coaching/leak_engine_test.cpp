/*
 * Feeds hand-made hero decisions and pool counts to analyse() and pins which differences become
 * findings, how they are ranked and worded, and how a result is stored. A test builds rows with
 * add_rows, as a number of decisions and how many of them hit the target action, and gives the
 * listed cells a pool through pools_for. Where a finding is expected, a family's finished rows
 * pass through test::spread_dates before analyse() sees them. The result is then read from its two
 * lists of findings, its notes and its clusters. The last test takes the same path on into JSON
 * and back.
 */
#include "core/coaching/leak_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "base/json_writer.h"
#include "base/number_text.h"
#include "core/coaching/leak_texts.h"
#include "leak_rows.h"
#include "test_paths.h"

namespace quillrake::core::coaching {
namespace {

using test::add_rows;
using test::pool_at;
using test::RowSpec;

using Keys = std::vector<std::pair<std::string, std::optional<std::string>>>;

// The same pool counts for the whole family and for every listed cell.
CellPools pools_for(const PoolCounts& pool,
                    const std::vector<std::pair<std::string, std::string>>& cells,
                    bool whole = true) {
  // Keys are (dimension, value) pairs, with "all", "all" standing for the whole family. Passing
  // whole = false leaves that key out, so the family as a whole has no pool to compare with;
  // LeakHiddenByTheAverage relies on this to test 2 cells instead of 3.
  CellPools out;
  if (whole) out[{"all", "all"}] = pool;
  for (const auto& c : cells) out[c] = pool;
  return out;
}

// Looks through the opportunities and then the watch list, so a test needn't know where the engine
// placed a finding. The pointer refers into `r` and is valid only while that result lives
// unchanged; an id in neither list gives null.
const Leak* find_leak(const EngineResult& r, const std::string& id) {
  // Going over addresses avoids copying the two lists; a pointer into a copy would dangle after
  // the return.
  for (const auto* list : {&r.opportunities, &r.watching}) {
    for (const Leak& l : *list) {
      if (l.leak_id == id) return &l;
    }
  }
  return nullptr;
}

// The A-high cell's excess, 15 points x 800 rows = 12,000, equals the family's, 6 x 2000 = 12,000.
// The board cell therefore replaces the whole family in the id, the title and the wording.
TEST(LeakEngine, ConcentratedCellBecomesTheHeadline) {
  // Pool 50% everywhere. Whole family 56% (+6); A-high dry flops carry all of the excess at 65%.
  std::vector<HeroRow> rows;
  // Both positions get the same numbers, so the position split shows 56% on either side ((260 +
  // 300) / 1000) and explains nothing; only the board separates the rates.
  for (const char* pos : {"in position", "out of position"}) {
    add_rows(rows, 400, 260,
             RowSpec{.cells = {{"board", "A-high dry"},
                               {"pos", pos},
                               {"board_pos", std::string("A-high dry, ") + pos}},
                     .board_class = "A-high dry"});
    add_rows(rows, 600, 300,
             RowSpec{.cells = {{"board", "low connected"},
                               {"pos", pos},
                               {"board_pos", std::string("low connected, ") + pos}},
                     .board_class = "low connected"});
  }
  test::spread_dates(rows);
  const PoolCounts pool = pool_at(5000, 10000);
  // Nine cells have a pool and at least 400 rows: the whole family, 2 boards, 2 positions and 4
  // combinations. That is the tested_cells value expected below, so an entry added or dropped here
  // changes it.
  const CellPools pools = pools_for(pool, {{"board", "A-high dry"},
                                           {"board", "low connected"},
                                           {"pos", "in position"},
                                           {"pos", "out of position"},
                                           {"board_pos", "A-high dry, in position"},
                                           {"board_pos", "A-high dry, out of position"},
                                           {"board_pos", "low connected, in position"},
                                           {"board_pos", "low connected, out of position"}});

  const EngineResult r = analyse({{"flop_cbet", rows}}, {{"flop_cbet", pools}}, 10000);
  EXPECT_EQ(r.decisions, 2000);
  EXPECT_EQ(r.tested_cells, 9);
  ASSERT_EQ(r.watching.size(), 1u);  // a flop finding without the solver is not prescriptive
  EXPECT_TRUE(r.opportunities.empty());
  const Leak& l = r.watching[0];
  // An id reads family:dimension=value, which makes the whole family flop_cbet:all=all.
  EXPECT_EQ(l.leak_id, "flop_cbet:board=A-high dry");
  EXPECT_EQ(l.title, "Flop c-bet: c-bets more often on A-high dry flops");
  EXPECT_EQ(l.where, "on A-high dry flops");
  EXPECT_EQ(l.what,
            "You c-bet 65% of the time on A-high dry flops; players in your games c-bet 50%.");
  EXPECT_EQ(l.direction, "high");
  EXPECT_FALSE(l.hidden_by_average);
  EXPECT_EQ(l.level, 2);
  EXPECT_EQ(l.level_name, "Behavioural pattern");
  EXPECT_EQ(l.sample, 800);
  EXPECT_EQ(l.total_opportunities, 800);
  EXPECT_DOUBLE_EQ(l.hero_rate, 65.0);
  EXPECT_DOUBLE_EQ(l.pool_rate, 50.0);
  EXPECT_DOUBLE_EQ(l.gap_pp, 15.0);
  EXPECT_DOUBLE_EQ(l.overall_rate, 56.0);
  EXPECT_EQ(l.overall_pool_rate, 50.0);
  EXPECT_EQ(l.pool_hero_rate, 65.0);
  // Counts the cell's own spots: 800 / 10000 x 1000 = 80. The family's 2000 decisions would give
  // 200.
  EXPECT_DOUBLE_EQ(l.frequency_per_1000, 80.0);
  EXPECT_FALSE(l.prescriptive);
  EXPECT_EQ(l.comparison, "pool");
  EXPECT_EQ(l.caveat, detail::NO_THEORY);
  EXPECT_FALSE(l.benchmark_rate || l.benchmark_name || l.mdf_rate);
  EXPECT_EQ(l.tags, (std::vector<std::string>{"aggressive_postflop"}));
  EXPECT_EQ(l.study, FAMILY_BY_ID.at("flop_cbet").study_high);
  EXPECT_EQ(l.street, "FLOP");
  ASSERT_TRUE(l.evidence);
  // All 520 A-high c-bets (2 x 260) count as matching, but the board tally adds up to 25, the same
  // length the list of hand ids has in the solver coverage test.
  EXPECT_EQ(l.evidence->total_matching, 520);
  EXPECT_EQ(l.evidence->boards,
            (std::vector<std::pair<std::string, long long>>{{"A-high dry", 25}}));
  // The whole family is the largest other significant cell (|gap| x n).
  ASSERT_EQ(l.other_cells.size(), 4u);
  EXPECT_EQ(l.other_cells[0].dim, "all");
  // The whole-family entry leads the list by size and still carries a share of 0.0, so the order
  // can't be read from share_of_excess.
  EXPECT_DOUBLE_EQ(l.other_cells[0].share_of_excess, 0.0);
  ASSERT_FALSE(l.hotspots.empty());
  EXPECT_EQ(l.hotspots[0],
            "on A-high dry, in position flops: 65% vs 50% for your games (400 spots)");
  EXPECT_LE(l.hotspots.size(), 3u);
}

TEST(LeakEngine, ConcentrationNeedsOneAndAHalfTimesTheFamilyGap) {
  // Whole family +6 points over 2000 rows; the board cell carries its share at +10 or +8.9.
  struct Case {
    int cell_rows, cell_hits, other_hits;
    const char* headline;
  };
  // Both cases keep the family at 56%: 432 + 688 and 589 + 531 are each 1120 hits in 2000. The
  // second cell holds the larger share of the excess, 8.9 x 1000 / 12,000 = 74% against 60%, and
  // still loses the headline because 8.9 is under 9 points. Share alone doesn't decide.
  const Case cases[] = {
      {720, 432, 688, "flop_cbet:board=A-high dry"},  // +10 points, 60% of the excess
      {1000, 589, 531, "flop_cbet:all=all"},          // +8.9 points is short of 1.5 x 6
  };
  const PoolCounts pool = pool_at(5000, 10000);
  for (const Case& c : cases) {
    std::vector<HeroRow> rows;
    add_rows(rows, c.cell_rows, c.cell_hits, RowSpec{.cells = {{"board", "A-high dry"}}});
    // The rest of the rows and hits go to the paired cell, so a new case must keep cell_hits +
    // other_hits at 1120 for the 56% check to hold.
    add_rows(rows, 2000 - c.cell_rows, c.other_hits, RowSpec{.cells = {{"board", "paired"}}});
    test::spread_dates(rows);
    const EngineResult r = analyse(
        {{"flop_cbet", rows}},
        {{"flop_cbet", pools_for(pool, {{"board", "A-high dry"}, {"board", "paired"}})}}, 10000);
    ASSERT_EQ(r.watching.size(), 1u) << c.headline;
    EXPECT_EQ(r.watching[0].leak_id, c.headline);
    EXPECT_FALSE(r.watching[0].hidden_by_average);
    EXPECT_DOUBLE_EQ(r.watching[0].overall_rate, 56.0);
  }
}

TEST(LeakEngine, LeakHiddenByTheAverage) {
  // 64% on A-high dry and 40% on low connected flops average to 52%: no whole-family gap. The
  // pool does not cover the whole family, so that cell is not even tested.
  std::vector<HeroRow> rows;
  add_rows(rows, 600, 384, RowSpec{.cells = {{"board", "A-high dry"}}, .facing_frac = 0.5});
  add_rows(rows, 600, 240, RowSpec{.cells = {{"board", "low connected"}}, .facing_frac = 0.5});
  test::spread_dates(rows);
  const PoolCounts pool = pool_at(5000, 10000);
  const EngineResult r =
      analyse({{"fold_flop_cbet", rows}},
              {{"fold_flop_cbet",
                pools_for(pool, {{"board", "A-high dry"}, {"board", "low connected"}}, false)}},
              10000);
  EXPECT_EQ(r.tested_cells, 2);
  ASSERT_EQ(r.watching.size(), 1u);
  const Leak& l = r.watching[0];
  // With 600 rows in each cell, the one with the larger gap heads the finding: +14 points on
  // A-high dry against -10 on low connected.
  EXPECT_EQ(l.leak_id, "fold_flop_cbet:board=A-high dry");
  EXPECT_TRUE(l.hidden_by_average);
  EXPECT_DOUBLE_EQ(l.overall_rate, 52.0);
  // Without a pool for the whole family this stays empty rather than zero, while hero's own 52% is
  // still reported.
  EXPECT_FALSE(l.overall_pool_rate);
  // The rows face half-pot bets (facing_frac 0.5), which gives 0.5 / 1.5 = 33.3%. The field keeps
  // one decimal and the caveat rounds to 33%. It is context only: the caveat still opens with
  // NO_THEORY.
  EXPECT_EQ(l.mdf_rate, 33.3);
  EXPECT_EQ(l.caveat,
            detail::NO_THEORY +
                " For context, Minimum Defense Frequency allows folding at most 33% against these "
                "bet sizes before any two cards can bet profitably; that's a limit, not a target.");
  // The low-connected cell is significant the other way: an other cell but no hotspot.
  ASSERT_EQ(l.other_cells.size(), 1u);
  EXPECT_EQ(l.other_cells[0].key, "low connected");
  EXPECT_TRUE(l.hotspots.empty());
}

// Hero raises 240 times in 1200 spots, 20%, against 10% for the pool and 8% for the solver. The
// gap is taken from the solver (12 points) and not from the pool (10), though the pool rate is
// still reported.
TEST(LeakEngine, SolverBackedFinding) {
  std::vector<HeroRow> rows;
  add_rows(
      rows, 600, 180,
      RowSpec{.cells = {{"matchup", "BB vs BTN"}, {"hands", "suited aces"}}, .solver_rate = 0.08});
  add_rows(rows, 600, 60,
           RowSpec{.cells = {{"matchup", "BB vs BTN"}, {"hands", "other offsuit hands"}},
                   .solver_rate = 0.08});
  test::spread_dates(rows);
  // Only the whole family and the matchup get pool counts. The two hand groups are tested all the
  // same, against the solver, which is why 4 cells are counted and not 2.
  const PoolCounts pool = pool_at(1000, 10000);
  const EngineResult r = analyse(
      {{"threebet", rows}}, {{"threebet", pools_for(pool, {{"matchup", "BB vs BTN"}})}}, 20000);
  EXPECT_EQ(r.tested_cells, 4);  // whole family, the matchup and two hand groups
  ASSERT_EQ(r.opportunities.size(), 1u);
  const Leak& l = r.opportunities[0];
  // Suited aces run 22 points over the solver and hold 22 x 600 of the 12 x 1200 excess, or 92%,
  // yet the headline stays on the whole family. The hand group shows up as an other cell and a
  // hotspot instead.
  EXPECT_EQ(l.leak_id, "threebet:all=all");
  EXPECT_EQ(l.level, 3);
  EXPECT_EQ(l.comparison, "solver");
  EXPECT_EQ(l.confidence, "High");
  EXPECT_TRUE(l.prescriptive);
  EXPECT_EQ(l.benchmark_name, "Solver");
  EXPECT_EQ(l.benchmark_rate, 8.0);
  EXPECT_DOUBLE_EQ(l.hero_rate, 20.0);
  EXPECT_DOUBLE_EQ(l.pool_rate, 10.0);
  EXPECT_DOUBLE_EQ(l.gap_pp, 12.0);
  EXPECT_EQ(l.caveat, "");
  EXPECT_EQ(l.what,
            "You 3-bet 20% of the time in this spot with the hands the solver data covers (1,200 "
            "of 1,200 spots); the solver 3-bets 8% with those same hands.");
  // Lower end of a 95% interval around hero's rate, in percentage points: the margin is 196 x
  // sqrt(0.16 / 1200) = 2.26, which leaves 9.74. Only hero's sample enters; the solver's 8% is
  // taken as exact.
  const double lower = 12.0 - 196.0 * std::sqrt(0.2 * 0.8 / 1200);
  EXPECT_NEAR(l.gap_low_pp, std::round(lower * 10) / 10, 1e-9);
  // The 60 is spots per 1,000 hands, 1200 / 20000 x 1000. With the unrounded bound this gives 6 x
  // 9.74 x 0.6 = 35.05, over the 20 that impact "High" needs. Building on the bound and not on the
  // 12-point gap lowers the rank of small samples. The tolerance leaves room for a value rounded
  // to two decimals.
  EXPECT_NEAR(l.priority, 60.0 / 10.0 * lower * 0.6, 0.006);
  EXPECT_EQ(l.impact, "High");
  EXPECT_EQ(l.why_priority,
            "Comes up 60 times per 1,000 hands, with an average pot of 6 bb, and your gap is at "
            "least " +
                base::fixed(lower, 1) + " points after allowing for sample size.");
  EXPECT_EQ(l.hotspots,
            (std::vector<std::string>{"BB vs BTN: 20% vs 8% for the solver (1,200 spots)",
                                      "with suited aces: 30% vs 8% for the solver (600 spots)"}));
  ASSERT_EQ(l.other_cells.size(), 2u);
  EXPECT_EQ(l.other_cells[0].key, "suited aces");
  EXPECT_EQ(l.other_cells[0].vs, "solver");
}

// Hero folds 70%, 15 points more than the pool's 55%, but is 2 points from the solver's 68% while
// the pool is 13 away. The difference ends as a note and a closer_to_theory entry.
TEST(LeakEngine, CloserToTheoryIsNotAFinding) {
  std::vector<HeroRow> rows;
  add_rows(rows, 1000, 700, RowSpec{.cells = {{"matchup", "BB vs BTN"}}, .solver_rate = 0.68});
  test::spread_dates(rows);
  const PoolCounts pool = pool_at(5500, 10000);
  const EngineResult r =
      analyse({{"fold_vs_open", rows}},
              {{"fold_vs_open", pools_for(pool, {{"matchup", "BB vs BTN"}})}}, 10000);
  EXPECT_TRUE(r.opportunities.empty());
  EXPECT_TRUE(r.watching.empty());
  EXPECT_EQ(r.notes, (std::vector<std::string>{
                         "Folding against an open across the board: you differ from the pool, "
                         "but you're closer to the solver than the pool is -- not flagged."}));
  // The matchup cell has the same 1000 rows and the same rates as the family, yet the result holds
  // one entry, not two.
  ASSERT_EQ(r.closer_to_theory.size(), 1u);
  EXPECT_EQ(r.closer_to_theory[0],
            (CloserToTheory{"fold_vs_open", "Folding against an open", "across the board", 1000,
                            70.0, 55.0, 68.0, "Solver"}));
}

TEST(LeakEngine, UnderEightyPercentSolverCoverageFallsBackToThePool) {
  std::vector<HeroRow> rows;
  // 790 of 1000 rows carry a solver rate: 79%, just short of the limit. Both groups fold 70% (553
  // / 790 and 147 / 210), so the fallback changes what hero is measured against and not hero's
  // rate.
  add_rows(rows, 790, 553,
           RowSpec{.cells = {{"matchup", "CO open vs BTN 3-bet"}}, .solver_rate = 0.2});
  add_rows(rows, 210, 147, RowSpec{.cells = {{"matchup", "CO open vs BTN 3-bet"}}});
  test::spread_dates(rows);
  const PoolCounts pool = pool_at(5000, 10000);
  const EngineResult r =
      analyse({{"fold_vs_3bet", rows}},
              {{"fold_vs_3bet", pools_for(pool, {{"matchup", "CO open vs BTN 3-bet"}})}}, 10000);
  ASSERT_EQ(r.opportunities.size(), 1u);
  const Leak& l = r.opportunities[0];
  EXPECT_EQ(l.comparison, "pool");
  EXPECT_EQ(l.level, 2);
  EXPECT_FALSE(l.benchmark_rate);
  EXPECT_EQ(l.caveat, detail::NO_THEORY);
  EXPECT_TRUE(l.prescriptive);  // preflop
  // Solver-first evidence: every shown hand is one the solver would rather not fold.
  ASSERT_TRUE(l.evidence);
  ASSERT_EQ(l.evidence->hand_ids.size(), 25u);
  // An id is one character followed by the row's number. The rows with a solver rate were added
  // first, so a number under 790 means the hand has one; adding the two groups in the other order
  // would break this check.
  for (const std::string& id : l.evidence->hand_ids) EXPECT_LT(std::stoi(id.substr(1)), 790) << id;
  // The total takes in folds with and without a solver rate, 553 + 147, while the shown hands come
  // only from the first kind.
  EXPECT_EQ(l.evidence->total_matching, 700);
}

TEST(LeakEngine, RankingCutAndClusters) {
  // Six families that always qualify (preflop, consistent, large) with falling priorities, one
  // that never does (rfi needs a benchmark), and a solver finding with a negative lower bound.
  std::vector<Family> families;
  FamiliesRows rows;
  FamiliesPool pools;
  const PoolCounts pool = pool_at(1000, 10000);
  for (int i = 1; i <= 6; ++i) {
    // A copy keeps the tags and dimensions of squeeze and changes only the id. Each copy thus gets
    // its own rows, pool and leak id, while all six share the tag their cluster forms on.
    Family f = FAMILY_BY_ID.at("squeeze");
    f.id = "squeeze_" + std::to_string(i);
    families.push_back(f);
    // Rates fall from 38% to 28% against a 10% pool over 1000 rows each, so the gap alone sets the
    // order of priorities.
    add_rows(rows[f.id], 1000, 400 - 20 * i, RowSpec{.cells = {{"position", "BB"}}});
    test::spread_dates(rows[f.id]);
    pools[f.id] = pools_for(pool, {{"position", "BB"}});
  }
  families.push_back(FAMILY_BY_ID.at("rfi"));
  add_rows(rows["rfi"], 1000, 400, RowSpec{.cells = {{"position", "CO"}}});
  test::spread_dates(rows["rfi"]);
  pools["rfi"] = pools_for(pool, {{"position", "CO"}});

  // Hero 41% over 300 rows against a 37% solver: agrees, but the gap is inside its noise.
  families.push_back(FAMILY_BY_ID.at("threebet"));
  // 123 / 300 is 4 points over the solver, with a margin of 196 x sqrt(0.41 x 0.59 / 300) = 5.6
  // points. The bound is about -1.6, and it turns the priority negative.
  add_rows(rows["threebet"], 300, 123,
           RowSpec{.cells = {{"matchup", "BB vs BTN"}}, .solver_rate = 0.37});
  test::spread_dates(rows["threebet"]);
  pools["threebet"] = pools_for(pool_at(2000, 10000), {{"matchup", "BB vs BTN"}});

  add_rows(rows["turn_probe"], 199, 199, RowSpec{});  // too few: counted, never analysed

  const EngineResult r = analyse(rows, pools, 50000, families);
  // The sum covers each list in `rows`, turn_probe's 199 included, although `families` has no
  // entry for it.
  EXPECT_EQ(r.decisions, 6 * 1000 + 1000 + 300 + 199);
  // The list stops at five. squeeze_6 qualifies as well and moves to the watch list instead of
  // being dropped.
  ASSERT_EQ(r.opportunities.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(r.opportunities[static_cast<size_t>(i)].leak_id,
              "squeeze_" + std::to_string(i + 1) + ":all=all");
  }
  ASSERT_EQ(r.watching.size(), 3u);
  EXPECT_EQ(r.watching[0].leak_id, "rfi:all=all");
  EXPECT_EQ(r.watching[1].leak_id, "squeeze_6:all=all");
  EXPECT_EQ(r.watching[2].leak_id, "threebet:all=all");
  EXPECT_LT(r.watching[2].priority, 0.0);
  EXPECT_LT(r.watching[2].gap_low_pp, 0.0);
  EXPECT_EQ(r.watching[2].impact, "Low");
  EXPECT_EQ(r.watching[2].level, 3);
  for (size_t i = 1; i < r.opportunities.size(); ++i) {
    EXPECT_GE(r.opportunities[i - 1].priority, r.opportunities[i].priority);
  }

  // The sixth qualifying finding still joins its cluster; rfi never does.
  ASSERT_EQ(r.clusters.size(), 1u);
  EXPECT_EQ(r.clusters[0].tag, "aggressive_preflop");
  EXPECT_EQ(r.clusters[0].title, "Over-aggressive preflop");
  // Joining doesn't depend on being an opportunity: squeeze_6 and threebet are both on the watch
  // list, the latter with a negative priority.
  EXPECT_EQ(r.clusters[0].leak_ids,
            (std::vector<std::string>{"squeeze_1:all=all", "squeeze_2:all=all", "squeeze_3:all=all",
                                      "squeeze_4:all=all", "squeeze_5:all=all", "squeeze_6:all=all",
                                      "threebet:all=all"}));
}

// Each gate is checked just below and at its limit: a family needs 200 rows and a cell 100. Dates
// aren't spread, as only the counts are read.
TEST(LeakEngine, FamilyAndCellSizeGates) {
  const PoolCounts pool = pool_at(1000, 10000);
  std::vector<HeroRow> small;
  add_rows(small, 199, 199, RowSpec{.cells = {{"position", "BB"}}});
  EXPECT_EQ(
      analyse({{"squeeze", small}}, {{"squeeze", pools_for(pool, {{"position", "BB"}})}}, 1000)
          .tested_cells,
      0);

  std::vector<HeroRow> rows;
  add_rows(rows, 100, 50, RowSpec{.cells = {{"position", "BB"}}});
  add_rows(rows, 99, 50, RowSpec{.cells = {{"position", "SB"}}});
  // A row without a position falls in no position cell but counts for the family, and it lifts the
  // total from 199 to the 200 required.
  add_rows(rows, 1, 0, RowSpec{.cells = {{"position", std::nullopt}}});
  const EngineResult r =
      analyse({{"squeeze", rows}},
              {{"squeeze", pools_for(pool, {{"position", "BB"}, {"position", "SB"}})}}, 1000);
  EXPECT_EQ(r.tested_cells, 2);  // the whole family and BB; SB has 99 decisions
  EXPECT_EQ(r.decisions, 200);
}

// Frequency is per hand played, so 0 hands has no defined rate. Frequency and priority must come
// out as 0.0, while the 20-point gap (30% against 10%) is still reported as a finding.
TEST(LeakEngine, NoHandsMeansNoPriority) {
  std::vector<HeroRow> rows;
  add_rows(rows, 1000, 300, RowSpec{.cells = {{"position", "BB"}}});
  test::spread_dates(rows);
  const EngineResult r = analyse(
      {{"squeeze", rows}}, {{"squeeze", pools_for(pool_at(1000, 10000), {{"position", "BB"}})}}, 0);
  ASSERT_EQ(r.opportunities.size() + r.watching.size(), 1u);
  const Leak& l = r.opportunities.empty() ? r.watching[0] : r.opportunities[0];
  EXPECT_EQ(l.priority, 0.0);
  EXPECT_EQ(l.impact, "Low");
  EXPECT_EQ(l.frequency_per_1000, 0.0);
  EXPECT_EQ(r.hands, 0);
  EXPECT_TRUE(find_leak(r, "squeeze:all=all"));
}

// One run over four families that between them fill every part of a result: a solver-backed
// opportunity, a pool-compared one sharing its theme (a cluster), a concentrated flop finding on
// the watch list and a difference the solver does not back. Stored text, byte for byte.
TEST(LeakEngine, GoldenStoredResult) {
  FamiliesRows rows;
  FamiliesPool pools;
  add_rows(rows["threebet"], 300, 90,
           RowSpec{.cells = {{"matchup", "BB vs BTN"}, {"hands", "suited aces"}},
                   .pot_bb = 7.5,
                   .solver_rate = 0.08,
                   .profit_bb = -1.5});
  add_rows(rows["threebet"], 300, 30,
           RowSpec{.cells = {{"matchup", "BB vs BTN"}, {"hands", "other offsuit hands"}},
                   .stakes = "NL25",
                   .pot_bb = 7.5,
                   .solver_rate = 0.08,
                   .profit_bb = 2.0});
  pools["threebet"] = pools_for(pool_at(1000, 10000), {{"matchup", "BB vs BTN"}});
  // Half of the threebet rows are at NL25, so the pool needs counts for those stakes too. They
  // must be added after the pools_for assignment above, which would replace them.
  pools["threebet"][{"all", "all"}]["NL25"] = {1000, 10000};
  pools["threebet"][{"matchup", "BB vs BTN"}]["NL25"] = {1000, 10000};

  add_rows(rows["squeeze"], 400, 120, RowSpec{.cells = {{"position", "SB"}}, .pot_bb = 8.0});
  pools["squeeze"] = pools_for(pool_at(1000, 10000), {{"position", "SB"}});

  // 70% and 50% average to 60%, 10 points over the pool. A-high dry holds the whole excess (20 x
  // 300 = 10 x 600) at twice the family's gap, past the 1.5 limit, so the finding settles on that
  // cell.
  add_rows(rows["flop_cbet"], 300, 210,
           RowSpec{.cells = {{"board", "A-high dry"}}, .board_class = "A-high dry"});
  add_rows(rows["flop_cbet"], 300, 150,
           RowSpec{.cells = {{"board", "paired"}}, .board_class = "paired"});
  pools["flop_cbet"] =
      pools_for(pool_at(5000, 10000), {{"board", "A-high dry"}, {"board", "paired"}});

  // 70% is 1 point from the solver and 15 from the pool, which is the closer-to-theory case.
  add_rows(rows["fold_vs_open"], 300, 210,
           RowSpec{.cells = {{"matchup", "BB vs CO"}}, .solver_rate = 0.69});
  pools["fold_vs_open"] = pools_for(pool_at(5500, 10000), {{"matchup", "BB vs CO"}});

  for (auto& [id, list] : rows) test::spread_dates(list);
  const std::string text =
      base::write_json(result_to_dict(analyse(rows, pools, 12345)), base::JSON_DATABASE);

  const auto golden = quillrake::test::data_dir() / "coaching" / "leak_engine_result.json";
  // A missing golden file fails the test but leaves the new text beside it as .actual, to be
  // inspected before it is adopted. That text ends in a newline, which is why trailing newlines
  // are stripped from the stored one before comparing.
  if (!std::filesystem::exists(golden)) {
    std::ofstream(golden.string() + ".actual") << text << "\n";
    FAIL() << "no golden file; wrote " << golden.string() << ".actual";
  }
  std::string want = quillrake::test::read_file(golden);
  while (!want.empty() && want.back() == '\n') want.pop_back();
  EXPECT_EQ(text, want);
  // And it reads back to the same result.
  EXPECT_EQ(base::write_json(result_to_dict(result_from_dict(base::read_json(text))),
                             base::JSON_DATABASE),
            text);
}

}  // namespace
}  // namespace quillrake::core::coaching
