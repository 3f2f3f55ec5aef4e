/*
 * Checks how coaching findings are put into words and backed with hands: a cell of rates becomes a
 * phrase, some cells become hotspots, and matching hands are picked as evidence. The evidence
 * tests add their rows first, then stamp dates in row order, because newest-first picking rests on
 * those dates. Texts are compared whole, so a change in rounding, digit grouping or punctuation
 * fails here.
 */
#include "core/coaching/leak_texts.h"

#include <gtest/gtest.h>

#include "leak_rows.h"

namespace quillrake::core::coaching {
namespace {

using detail::RowRefs;
using test::add_rows;
using test::RowSpec;

// Fills a cell that counts as significant, so a test that wants it ignored has to clear the flag.
// The gap follows from the rates, 50 - 40 = 10 with the defaults; with no comparison rate it keeps
// its initial value. When vs is "solver", pool holds the solver's rate.
Cell cell_of(std::string dim, std::string key, long long n = 100, double hero = 50.0,
             std::optional<double> pool = 40.0, std::string vs = "pool") {
  Cell c;
  c.dim = std::move(dim);
  c.key = std::move(key);
  c.n = n;
  c.hero_rate = hero;
  c.pool_rate = pool;
  if (pool) c.gap = hero - *pool;
  c.ci_half = 2.0;
  c.p_value = 0.0001;
  c.significant = true;
  c.vs = std::move(vs);
  return c;
}

// The wording depends on the family as well as the dimension: "the board pairs" turns into "when
// the board pairs" for river_barrel, but passes through bare for flop_cbet, which has no card
// dimension.
TEST(LeakTexts, WhereAndTitle) {
  struct Case {
    const char* family;
    const char* dim;
    const char* key;
    const char* where;
  };
  const Case cases[] = {
      {"flop_cbet", "all", "all", "across the board"},
      {"flop_cbet", "board", "A-high dry", "on A-high dry flops"},
      {"flop_cbet", "board_pos", "A-high dry, in position", "on A-high dry, in position flops"},
      {"flop_cbet", "pos", "in position", "in position"},
      {"rfi", "position", "CO", "from the CO"},
      {"fold_vs_open", "matchup", "BB vs CO", "BB vs CO"},
      {"fold_vs_open", "hands", "suited aces", "suited aces"},
      {"river_barrel", "card", "the board pairs", "when the board pairs"},
      {"turn_barrel", "prev_size", "about 1/2 pot", "after a flop bet of about 1/2 pot"},
      {"fold_flop_cbet", "size", "about pot", "facing about pot"},
      {"fold_river_bet", "pot", "3-bet pots", "in 3-bet pots"},
      {"flop_cbet", "card", "the board pairs", "the board pairs"},  // not a dimension of it
  };
  for (const Case& c : cases) {
    const Cell cell = cell_of(c.dim, c.key);
    EXPECT_EQ(detail::where_text(FAMILY_BY_ID.at(c.family), &cell), c.where) << c.key;
  }
  EXPECT_EQ(detail::where_text(FAMILY_BY_ID.at("rfi"), nullptr), "across the board");

  const Family& cbet = FAMILY_BY_ID.at("flop_cbet");
  EXPECT_EQ(detail::title_of(cbet, "high", "on A-high dry flops"),
            "Flop c-bet: c-bets more often on A-high dry flops");
  // A title drops "across the board", so a finding without a narrower place ends at the verb.
  EXPECT_EQ(detail::title_of(cbet, "low", "across the board"), "Flop c-bet: c-bets less often");
}

TEST(LeakTexts, CellPhrases) {
  const Family& open = FAMILY_BY_ID.at("fold_vs_open");
  EXPECT_EQ(detail::cell_phrase(open, cell_of("hands", "suited aces", 212, 41.0, 63.0, "solver")),
            "with suited aces: 41% vs 63% for the solver (212 spots)");
  // Whole-number rounding is half to even; counts are grouped.
  EXPECT_EQ(
      detail::cell_phrase(FAMILY_BY_ID.at("rfi"), cell_of("position", "CO", 1234, 22.5, 23.5)),
      "from the CO: 22% vs 24% for your games (1,234 spots)");
}

// Cells that lean the same way as the finding compete by gap, one winner per dimension, and two
// hand groups follow. Paired (+15) wins the board, then come size (+14) and position (+8); suited
// aces stand after these despite their +30.
TEST(LeakTexts, PoolHotspotsOnePerDimensionThenHandGroups) {
  const Family& family = FAMILY_BY_ID.at("fold_flop_cbet");
  const Cell headline = cell_of("board", "A-high dry", 400, 70.0, 50.0);
  const std::vector<Cell> cells = {
      cell_of("all", "all", 2000, 52.0, 50.0),  // gap too small to be sharp, but significant
      headline,
      cell_of("board", "paired", 300, 65.0, 50.0),
      cell_of("board", "monotone", 300, 60.0, 50.0),
      cell_of("size", "about pot", 300, 64.0, 50.0),
      cell_of("pos", "in position", 500, 58.0, 50.0),
      cell_of("pos", "out of position", 500, 40.0, 50.0),  // wrong direction
      cell_of("hands", "suited aces", 200, 80.0, 50.0, "solver"),
      cell_of("hands", "pocket pairs", 200, 75.0, 50.0, "solver"),
      cell_of("hands", "other suited hands", 200, 70.0, 50.0, "solver"),
  };
  std::vector<Cell> with_quiet = cells;
  // Index 3 is the monotone cell, which may no longer be picked once it isn't significant.
  with_quiet[3].significant = false;
  const auto spots = detail::pool_hotspots(family, headline, with_quiet, +1);
  ASSERT_EQ(spots.size(), 5u);
  EXPECT_EQ(spots[0], "on paired flops: 65% vs 50% for your games (300 spots)");
  EXPECT_EQ(spots[1], "facing about pot: 64% vs 50% for your games (300 spots)");
  EXPECT_EQ(spots[2], "in position: 58% vs 50% for your games (500 spots)");
  EXPECT_EQ(spots[3], "with suited aces: 80% vs 50% for the solver (200 spots)");
  EXPECT_EQ(spots[4], "with pocket pairs: 75% vs 50% for the solver (200 spots)");
  // The limit of 1 applies to the pool spots alone: one of those plus two hand groups makes 3.
  EXPECT_EQ(detail::pool_hotspots(family, headline, cells, +1, 1).size(), 3u);

  // The same shape against the solver: 2x opens (+20) beat 3x opens (+19) for the one open_size
  // place, then the two widest hand groups follow. Offsuit broadways are cut at +24, although that
  // gap is larger than the one for 2x opens.
  const auto solver =
      detail::solver_hotspots(FAMILY_BY_ID.at("fold_vs_open"),
                              {cell_of("hands", "suited aces", 200, 80.0, 50.0, "solver"),
                               cell_of("open_size", "2x opens", 300, 70.0, 50.0, "solver"),
                               cell_of("open_size", "3x opens", 300, 69.0, 50.0, "solver"),
                               cell_of("hands", "pocket pairs", 200, 75.0, 50.0, "solver"),
                               cell_of("hands", "offsuit broadways", 200, 74.0, 50.0, "solver")});
  ASSERT_EQ(solver.size(), 3u);
  EXPECT_EQ(solver[0], "2x opens: 70% vs 50% for the solver (300 spots)");
  EXPECT_EQ(solver[1], "with suited aces: 80% vs 50% for the solver (200 spots)");
  EXPECT_EQ(solver[2], "with pocket pairs: 75% vs 50% for the solver (200 spots)");
}

// Matching hands are dealt in turn from one queue per stakes level, so a large level can't crowd
// out a small one. Ids follow row order: h0 to h29 are NL10, h30 to h39 NL25 and h40 to h89 NL50.
TEST(LeakEvidence, SpreadsAcrossStakesNewestFirst) {
  std::vector<HeroRow> rows;
  add_rows(rows, 30, 30, RowSpec{.stakes = "NL10", .profit_bb = 1.25});
  add_rows(rows, 10, 10, RowSpec{.stakes = "NL25", .profit_bb = -2.0});
  add_rows(rows, 50, 0, RowSpec{.stakes = "NL50", .profit_bb = 100.0});  // not matching
  test::dates_in_order(rows);
  const Evidence ev = detail::pick_evidence(detail::refs_of(rows), true);
  // The totals cover all 40 matching hands, not just the 25 picked.
  EXPECT_EQ(ev.total_matching, 40);
  EXPECT_DOUBLE_EQ(ev.result_bb, 17.5);  // 30 x 1.25 - 10 x 2
  ASSERT_EQ(ev.hand_ids.size(), 25u);
  // Longest queue first, newest first within it, alternating until NL25 runs out.
  EXPECT_EQ(ev.hand_ids[0], "h29");
  EXPECT_EQ(ev.hand_ids[1], "h39");
  EXPECT_EQ(ev.hand_ids[2], "h28");
  // The tenth and last NL25 hand lands at index 19; NL10 then fills the last five places, h19 down
  // to h15.
  EXPECT_EQ(ev.hand_ids[19], "h30");
  EXPECT_EQ(ev.hand_ids[20], "h19");
  EXPECT_EQ(ev.hand_ids[24], "h15");
  int nl25 = 0;
  for (const std::string& id : ev.hand_ids) nl25 += std::stoi(id.substr(1)) >= 30 ? 1 : 0;
  EXPECT_EQ(nl25, 10);

  // False reverses the match, so the 50 NL50 rows count instead.
  const Evidence low = detail::pick_evidence(detail::refs_of(rows), false, 3);
  EXPECT_EQ(low.total_matching, 50);
  EXPECT_EQ(low.hand_ids, (std::vector<std::string>{"h89", "h88", "h87"}));
}

// With the last argument set, strong disagreements with the solver go first, largest first, and
// the rest stay newest first. For a "high" finding the disagreement is 1 minus the solver rate: h3
// (0.90) and h0 (0.70) lead, while h1 at 0.69 falls short and keeps its place by date.
TEST(LeakEvidence, SolverFirstAndBoards) {
  std::vector<HeroRow> rows;
  add_rows(rows, 1, 1, RowSpec{.solver_rate = 0.30, .board_class = "paired"});  // oldest, 0.70
  add_rows(rows, 1, 1, RowSpec{.solver_rate = 0.31, .board_class = "A-high dry"});
  add_rows(rows, 1, 1, RowSpec{.board_class = "A-high dry"});  // no solver rate: 0
  add_rows(rows, 1, 1, RowSpec{.solver_rate = 0.10, .board_class = "monotone"});  // 0.90
  add_rows(rows, 1, 1, RowSpec{.board_class = "low connected"});
  add_rows(rows, 1, 1, RowSpec{.board_class = "K-high wet"});
  add_rows(rows, 1, 1, RowSpec{});
  test::dates_in_order(rows);
  const Evidence plain = detail::pick_evidence(detail::refs_of(rows), true);
  EXPECT_EQ(plain.hand_ids, (std::vector<std::string>{"h6", "h5", "h4", "h3", "h2", "h1", "h0"}));
  const Evidence first = detail::pick_evidence(detail::refs_of(rows), true, 25, true);
  EXPECT_EQ(first.hand_ids, (std::vector<std::string>{"h3", "h0", "h6", "h5", "h4", "h2", "h1"}));
  // Four most frequent classes, ties in order of first appearance among the taken rows.
  ASSERT_EQ(first.boards.size(), 4u);
  // The hands were taken in the order monotone (h3), paired (h0), K-high wet (h5), low connected
  // (h4), so low connected is the one cut at four. h6 was given no class and adds none.
  EXPECT_EQ(first.boards[0], (std::pair<std::string, long long>{"A-high dry", 2}));
  EXPECT_EQ(first.boards[1].first, "monotone");
  EXPECT_EQ(first.boards[2].first, "paired");
  EXPECT_EQ(first.boards[3].first, "K-high wet");

  // For a "low" finding the disagreement is the solver rate itself.
  std::vector<HeroRow> folds;
  add_rows(folds, 1, 0, RowSpec{.solver_rate = 0.7});
  add_rows(folds, 1, 0, RowSpec{.solver_rate = 0.2});
  test::dates_in_order(folds);
  EXPECT_EQ(detail::pick_evidence(detail::refs_of(folds), false, 25, true).hand_ids,
            (std::vector<std::string>{"h0", "h1"}));
}

// Percentages print whole and the gap with one decimal, ties going to the even digit: 62.5 gives
// 62, 7.5 gives 8 and 4.25 gives 4.2. These values are exact in binary, so they are true ties.
TEST(LeakTexts, Sentences) {
  const Family& open = FAMILY_BY_ID.at("fold_vs_open");
  EXPECT_EQ(detail::what_vs_solver_text(open, "BB vs BTN", 62.5, 1200, 1300, 47.4),
            "You fold 62% of the time BB vs BTN with the hands the solver data covers (1,200 of "
            "1,300 spots); the solver folds 47% with those same hands.");
  EXPECT_EQ(detail::what_vs_pool_text(FAMILY_BY_ID.at("flop_cbet"), "across the board", 70.4, 55.6),
            "You c-bet 70% of the time in this spot; players in your games c-bet 56%.");
  EXPECT_EQ(detail::why_priority_text(12.5, 7.5, 4.25),
            "Comes up 12 times per 1,000 hands, with an average pot of 8 bb, and your gap is at "
            "least 4.2 points after allowing for sample size.");
  EXPECT_EQ(detail::closer_note_text(open, "BB vs BTN", "Solver"),
            "Folding against an open BB vs BTN: you differ from the pool, but you're closer to "
            "the solver than the pool is -- not flagged.");
}

// The text is joined from parts. A frequency limit adds the closing sentence, with 33.3 shown as
// 33%, and passing false puts a lead before it: NO_THEORY for fold_flop_cbet, the family's own
// caveat for rfi. With neither part the result is empty.
TEST(LeakTexts, Caveats) {
  const Family& cbet = FAMILY_BY_ID.at("fold_flop_cbet");
  const std::string mdf_tail =
      "For context, Minimum Defense Frequency allows folding at most 33% against these bet sizes "
      "before any two cards can bet profitably; that's a limit, not a target.";
  EXPECT_EQ(detail::caveat_text(FAMILY_BY_ID.at("threebet"), true, std::nullopt), "");
  EXPECT_EQ(detail::caveat_text(cbet, true, 33.3), mdf_tail);
  EXPECT_EQ(detail::caveat_text(cbet, false, 33.3), detail::NO_THEORY + " " + mdf_tail);
  EXPECT_EQ(detail::caveat_text(FAMILY_BY_ID.at("rfi"), false, std::nullopt),
            FAMILY_BY_ID.at("rfi").caveat);
}

}  // namespace
}  // namespace quillrake::core::coaching
