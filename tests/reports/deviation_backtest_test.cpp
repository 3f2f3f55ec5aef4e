#include "core/reports/deviation_backtest.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/comma_locale.h"
#include "base/number_text.h"

namespace quillrake::core::reports {

namespace {
std::string text(const std::optional<BacktestGroup>& g) {
  if (!g) return "absent";
  return "{" + std::to_string(g->hands) + " hands, bb100 " +
         (g->bb100 ? base::repr_float(*g->bb100) : std::string("absent")) + "}";
}
}  // namespace

// Found by the test framework next to the records it prints.
void PrintTo(const DeviationBacktest& r, std::ostream* os) {
  *os << "{baseline " << base::repr_float(r.baseline_stat) << ", high " << text(r.high) << ", low "
      << text(r.low) << ", normal " << text(r.normal) << "}";
}

void PrintTo(const BacktestLine& l, std::ostream* os) {
  *os << "{" << l.lead << " | " << l.bb100.text << " tone " << static_cast<int>(l.bb100.tone)
      << " | " << l.hands << "}";
}

namespace {

using Series = std::vector<std::optional<double>>;

struct CalcCase {
  const char* name;
  Series rates;
  std::vector<long long> hands;
  Series bb100;
  std::optional<DeviationBacktest> expected;
};

void PrintTo(const CalcCase& c, std::ostream* os) { *os << c.name; }

DeviationBacktest result(double baseline, std::optional<BacktestGroup> high,
                         std::optional<BacktestGroup> low, std::optional<BacktestGroup> normal) {
  return {baseline, high, low, normal, DEVIATION_POINTS, MIN_BUCKET_HANDS};
}

class BacktestCalculation : public ::testing::TestWithParam<CalcCase> {};

TEST_P(BacktestCalculation, GroupsTheBucketsAroundTheBaseline) {
  const CalcCase& c = GetParam();
  EXPECT_EQ(backtest_stat_deviation(c.rates, c.hands, c.bb100), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    DeviationBacktest, BacktestCalculation,
    ::testing::Values(
        // (20 x 40 + 30 x 50) / 90 = 25.56: 20 is 5.56 below, 30 only 4.44 above; the 29-hand
        // bucket at 60 takes no part (it would pull the baseline to 33.9 and be high).
        CalcCase{"29 hands take no part",
                 {20.0, 60.0, 30.0},
                 {40, 29, 50},
                 {10.0, 99.0, -2.5},
                 result(25.6, std::nullopt, BacktestGroup{40, 10.0}, BacktestGroup{50, -2.5})},
        // Baseline 25 exactly: 30 is +5.0 (high), 20 is -5.0 (low).
        CalcCase{
            "exactly five points",
            {25.0, 30.0, 20.0},
            {30, 30, 30},
            {1.0, 2.0, 3.0},
            result(25.0, BacktestGroup{30, 2.0}, BacktestGroup{30, 3.0}, BacktestGroup{30, 1.0})},
        // Baseline 24.96 unrounded: 29.99 is 5.03 above it (high), though only 4.99 above the
        // 25.0 shown.
        CalcCase{"the unrounded baseline decides",
                 {19.93, 29.99},
                 {30, 30},
                 {1.0, 2.0},
                 result(25.0, BacktestGroup{30, 2.0}, BacktestGroup{30, 1.0}, std::nullopt)},
        CalcCase{"one bucket of 30 hands", {20.0, 40.0}, {30, 29}, {1.0, 2.0}, std::nullopt},
        CalcCase{"no buckets", {}, {}, {}, std::nullopt},
        CalcCase{"a bucket without a rate takes no part",
                 {20.0, std::nullopt, 30.0},
                 {30, 500, 30},
                 {1.0, 2.0, 3.0},
                 result(25.0, BacktestGroup{30, 3.0}, BacktestGroup{30, 1.0}, std::nullopt)},
        // Baseline 5080 / 220 = 23.09. Normal: 190 hands, bb/100 (10 x 30 + 40 x 60) / 90 = 30.0
        // (the 100-hand bucket has none, but its hands count).
        CalcCase{"bb100 weighted by hands over the buckets that have one",
                 {24.0, 26.0, 25.0, 10.0},
                 {30, 60, 100, 30},
                 {10.0, 40.0, std::nullopt, 5.0},
                 result(23.1, std::nullopt, BacktestGroup{30, 5.0}, BacktestGroup{190, 30.0})},
        CalcCase{
            "a group without any bb100",
            {20.0, 30.0},
            {40, 40},
            {std::nullopt, 2.0},
            result(25.0, BacktestGroup{40, 2.0}, BacktestGroup{40, std::nullopt}, std::nullopt)},
        CalcCase{"lists read to the shortest",
                 {20.0, 30.0, 90.0},
                 {30, 30},
                 {1.0, 2.0, 3.0},
                 result(25.0, BacktestGroup{30, 2.0}, BacktestGroup{30, 1.0}, std::nullopt)}));

TEST(DeviationBacktest, TheThresholdsCanBeGiven) {
  // Baseline 25: with 3 points 28 is high; with 20-hand buckets the 20-hand one takes part.
  const auto r = backtest_stat_deviation({22.0, 28.0}, {20, 20}, {1.0, 2.0}, 3.0, 20);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->high, (BacktestGroup{20, 2.0}));
  EXPECT_EQ(r->low, (BacktestGroup{20, 1.0}));
  EXPECT_EQ(r->deviation_points, 3.0);
  EXPECT_EQ(r->min_bucket_hands, 20);
  EXPECT_FALSE(backtest_stat_deviation({22.0, 28.0}, {20, 20}, {1.0, 2.0}));
}

struct ImpactCase {
  const char* name;
  DeviationBacktest result;
  double impact;
};

void PrintTo(const ImpactCase& c, std::ostream* os) { *os << c.name; }

class BacktestImpact : public ::testing::TestWithParam<ImpactCase> {};

TEST_P(BacktestImpact, IsTheLargestGapTimesHands) {
  EXPECT_DOUBLE_EQ(backtest_impact(GetParam().result), GetParam().impact);
}

INSTANTIATE_TEST_SUITE_P(
    DeviationBacktest, BacktestImpact,
    ::testing::Values(
        // |10.0 - -2.5| x 40.
        ImpactCase{"low against normal",
                   result(25.6, std::nullopt, BacktestGroup{40, 10.0}, BacktestGroup{50, -2.5}),
                   500.0},
        // High |2 - 0| x 30 = 60 beats low |1 - 0| x 30 = 30.
        ImpactCase{
            "the larger of high and low",
            result(25.0, BacktestGroup{30, 2.0}, BacktestGroup{30, 1.0}, BacktestGroup{30, 0.0}),
            60.0},
        ImpactCase{"a group without bb100 adds nothing",
                   result(25.0, BacktestGroup{30, std::nullopt}, BacktestGroup{30, 1.0},
                          BacktestGroup{30, 0.0}),
                   30.0},
        ImpactCase{"no normal group",
                   result(25.0, BacktestGroup{30, 9.0}, BacktestGroup{30, -9.0}, std::nullopt),
                   0.0},
        ImpactCase{
            "normal without bb100",
            result(25.0, BacktestGroup{30, 9.0}, std::nullopt, BacktestGroup{30, std::nullopt}),
            0.0}));

// Four 30-hand buckets with bb/100 0, 10, 20 and 40. Three rates alike and one 12 points off
// put that one bucket 9 points from the mean and the others 3: the odd one is high (or low),
// the rest normal. Its impact is |its bb/100 - the others' mean| x 30: odd bucket 3 gives
// |40 - 10| x 30 = 900, bucket 0 |0 - 23.33| x 30 = 699.9, bucket 1 |10 - 20| x 30 = 300,
// bucket 2 |20 - 16.67| x 30 = 99.9.
Series odd_one(int bucket, double offset) {
  Series rates(4, 20.0);
  rates[static_cast<size_t>(bucket)] = 20.0 + offset;
  return rates;
}

const std::vector<long long> HANDS{30, 30, 30, 30};

std::map<std::string, Series> trend(std::map<std::string, Series> stats) {
  stats["bb100"] = {0.0, 10.0, 20.0, 40.0};
  return stats;
}

std::vector<std::string> ids(const std::vector<BacktestCard>& cards) {
  std::vector<std::string> out;
  for (const BacktestCard& card : cards) out.push_back(card.stat_id);
  return out;
}

TEST(DeviationBacktest, SixQualifyingStatisticsGiveTheFourOfLargestImpact) {
  const auto values = trend({{"a", odd_one(2, 12)},
                             {"b", odd_one(3, 12)},
                             {"c", odd_one(1, 12)},
                             {"d", odd_one(0, 12)},
                             {"e", odd_one(3, -12)},
                             {"f", odd_one(1, -12)}});
  const auto cards = top_backtest_cards({"a", "b", "c", "d", "e", "f"}, values, HANDS);
  // b and e tie at 900 and c and f at 300: each pair keeps the selection's order, f is cut.
  EXPECT_EQ(ids(cards), (std::vector<std::string>{"b", "e", "d", "c"}));
  ASSERT_EQ(cards.size(), 4u);
  EXPECT_DOUBLE_EQ(cards[0].impact, 900.0);
  EXPECT_TRUE(cards[0].result.high);
  EXPECT_TRUE(cards[1].result.low);
  EXPECT_NEAR(cards[2].impact, 699.9, 1e-9);
  EXPECT_EQ(ids(top_backtest_cards({"a", "b", "c", "d", "e", "f"}, values, HANDS, 10)).size(), 6u);
}

TEST(DeviationBacktest, CardsLeaveOutStatisticsWithoutAHighOrLowPeriod) {
  const auto values = trend({
      {"split", {15.0, 25.0, 15.0, 25.0}},  // mean 20: every bucket high or low, no normal
      {"odd", odd_one(2, 12)},
      {"steady", {20.0, 21.0, 22.0, 23.0}},                        // all within 5 points
      {"thin", {20.0, std::nullopt, std::nullopt, std::nullopt}},  // one bucket takes part
  });
  // No normal group: impact 0, after every statistic with a positive one, whatever its place.
  const auto cards =
      top_backtest_cards({"split", "steady", "odd", "thin", "unknown"}, values, HANDS);
  EXPECT_EQ(ids(cards), (std::vector<std::string>{"odd", "split"}));
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[1].impact, 0.0);
  EXPECT_TRUE(top_backtest_cards({}, values, HANDS).empty());
  EXPECT_TRUE(top_backtest_cards({"steady", "thin"}, values, HANDS).empty());
}

TEST(DeviationBacktest, WithoutABb100SeriesEveryGroupReadsADash) {
  const auto cards = top_backtest_cards({"odd"}, {{"odd", odd_one(0, 12)}}, HANDS);
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].impact, 0.0);
  for (const BacktestLine& line : backtest_lines(cards[0]))
    EXPECT_EQ(line.bb100, (ToneText{"—", Tone::dim})) << line.lead;
}

TEST(DeviationBacktest, QueryIdsEndWithBb100Once) {
  using Ids = std::vector<std::string>;
  EXPECT_EQ(backtest_query_ids({"vpip", "pfr", "three_bet"}),
            (Ids{"vpip", "pfr", "three_bet", "bb100"}));
  EXPECT_EQ(backtest_query_ids({"bb100", "vpip"}), (Ids{"bb100", "vpip"}));
  EXPECT_EQ(backtest_query_ids({"vpip", "vpip"}), (Ids{"vpip", "bb100"}));
  EXPECT_EQ(backtest_query_ids({}), (Ids{"bb100"}));
}

TEST(DeviationBacktest, CardLinesRunHighNormalLow) {
  test::CommaLocale german;  // the texts never take the desktop's decimal comma
  const BacktestCard card{"vpip",
                          result(25.45, BacktestGroup{1234, 0.0}, BacktestGroup{40, -3.44},
                                 BacktestGroup{50, std::nullopt}),
                          0.0};
  // 25.45 is a hair below the tie in binary: 25.4.
  EXPECT_EQ(backtest_lines(card),
            (std::vector<BacktestLine>{
                {"VPIP above 25.4% avg", {"+0.0", Tone::green}, "(1,234 hands)"},
                {"Normal periods", {"—", Tone::dim}, "(50 hands)"},
                {"VPIP below 25.4% avg", {"-3.4", Tone::red}, "(40 hands)"},
            }));
  EXPECT_EQ(backtest_card_title("vpip"), "VPIP");
  EXPECT_EQ(backtest_card_title("no_such_stat"), "no_such_stat");
  const BacktestCard unknown{"no_such_stat",
                             result(25.0, std::nullopt, BacktestGroup{30, 1.0}, std::nullopt), 0};
  ASSERT_EQ(backtest_lines(unknown).size(), 1u);
  EXPECT_EQ(backtest_lines(unknown)[0].lead, "no_such_stat below 25.0% avg");
}

}  // namespace
}  // namespace quillrake::core::reports
