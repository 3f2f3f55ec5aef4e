/*
 * Checks the percentages of a single player's row and the averages pooled over many rows. A test
 * fills the public counters of a PopulationRow directly, then reads the row's own percentages or
 * passes a map of rows to compute_population_averages. The two levels differ in rounding, two
 * decimals against one, and in the divisor for vpip and pfr: chances in a row, hands in the pool.
 */
#include "core/analysis/population_rows.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace quillrake::core::analysis {
namespace {

// Sets the chances equal to the hands, so the row's percentage and the pooled figure use the same
// divisor.
PopulationRow vpip_row(const std::string& name, long long vpip, long long hands) {
  PopulationRow row(name);
  row.hands = hands;
  row.vpip_pfr_opp = hands;
  row.vpip = vpip;
  return row;
}

TEST(PopulationRow, NewRowHasDefaultCountsAndNoPercentages) {
  PopulationRow row("Villain");
  EXPECT_EQ(row.name, "Villain");
  EXPECT_EQ(row.hands, 0);
  EXPECT_EQ(row.total_profit, 0.0);
  // The counters start at zero, and a zero divisor gives an absent percentage rather than 0.
  EXPECT_EQ(row.vpip_pct(), std::nullopt);
  EXPECT_EQ(row.pfr_pct(), std::nullopt);
  EXPECT_EQ(row.three_bet_pct(), std::nullopt);
  EXPECT_EQ(row.fold_3bet_pct(), std::nullopt);
  EXPECT_EQ(row.wwsf_pct(), std::nullopt);
  EXPECT_EQ(row.wtsd_pct(), std::nullopt);
}

TEST(PopulationRow, PercentagesKeepTwoDecimals) {
  PopulationRow row("V");
  // Hands differ from the chances on purpose: vpip is 1 of 3 chances, 33.33, where 1 of 12 hands
  // would give 8.33.
  row.hands = 12;
  row.vpip_pfr_opp = 3;
  row.vpip = 1;
  row.pfr = 2;
  row.three_bet_opp = 8;
  row.three_bet = 1;  // 12.5 exactly
  row.faced_3bet_opp = 7;
  row.folded_to_3bet = 5;
  row.saw_flop = 6;
  row.won_saw_flop = 1;
  // A zero count over a nonzero divisor, 0 of 6 flops, is a real 0.0 and not absent.
  row.reached_showdown = 0;
  EXPECT_EQ(row.vpip_pct(), 33.33);
  EXPECT_EQ(row.pfr_pct(), 66.67);
  EXPECT_EQ(row.three_bet_pct(), 12.5);
  EXPECT_EQ(row.fold_3bet_pct(), 71.43);
  EXPECT_EQ(row.wwsf_pct(), 16.67);
  EXPECT_EQ(row.wtsd_pct(), 0.0);
}

TEST(PopulationAverages, EmptyRowsGiveAllSixKeysAbsent) {
  // The keys are present even without rows; their values are what is absent.
  PopulationAverages avg = compute_population_averages({});
  ASSERT_EQ(avg.size(), 6u);
  for (const char* key : {"vpip", "pfr", "three_bet", "fold_3bet", "wwsf", "wtsd"}) {
    ASSERT_TRUE(avg.contains(key)) << key;
    EXPECT_EQ(avg.at(key), std::nullopt) << key;
  }
}

TEST(PopulationAverages, PoolsTotalsNotTheMeanOfRows) {
  std::map<std::string, PopulationRow> rows{{"A", vpip_row("A", 30, 100)},
                                            {"B", vpip_row("B", 1, 10)}};
  EXPECT_EQ(rows.at("A").vpip_pct(), 30.0);
  EXPECT_EQ(rows.at("B").vpip_pct(), 10.0);
  // The mean of the two rows would be 20.0; pooling lets the row with more hands weigh more.
  EXPECT_EQ(compute_population_averages(rows).at("vpip"), 28.2);  // 31 of 110
}

TEST(PopulationAverages, HandsWithoutAPreflopChanceStillCountInTheDivisor) {
  PopulationRow walks("W");
  // vpip_pfr_opp stays zero here, so this row has no percentages of its own but still adds 10
  // hands to the pool.
  walks.hands = 10;  // every hand a walk: no vpip/pfr chance
  walks.saw_flop = 0;
  PopulationRow active = vpip_row("A", 5, 10);
  active.pfr = 3;
  active.three_bet_opp = 4;
  active.three_bet = 1;
  active.faced_3bet_opp = 3;
  active.folded_to_3bet = 2;
  active.saw_flop = 6;
  active.won_saw_flop = 2;
  active.reached_showdown = 1;
  EXPECT_EQ(walks.vpip_pct(), std::nullopt);
  EXPECT_EQ(walks.pfr_pct(), std::nullopt);
  EXPECT_EQ(walks.wwsf_pct(), std::nullopt);
  EXPECT_EQ(walks.wtsd_pct(), std::nullopt);

  PopulationAverages avg = compute_population_averages({{"W", walks}, {"A", active}});
  // Dividing by chances instead would give 5 of 10, or 50.0.
  EXPECT_EQ(avg.at("vpip"), 25.0);       // 5 of 20 hands
  EXPECT_EQ(avg.at("pfr"), 15.0);        // 3 of 20
  EXPECT_EQ(avg.at("three_bet"), 25.0);  // 1 of 4
  EXPECT_EQ(avg.at("fold_3bet"), 66.7);  // 2 of 3
  EXPECT_EQ(avg.at("wwsf"), 33.3);       // 2 of 6
  EXPECT_EQ(avg.at("wtsd"), 16.7);       // 1 of 6
}

}  // namespace
}  // namespace quillrake::core::analysis
