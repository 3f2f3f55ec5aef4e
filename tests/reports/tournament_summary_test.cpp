#include "core/reports/tournament_summary.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/number_text.h"

namespace quillrake::core::reports {

namespace {
std::string text(const std::optional<double>& v) {
  return v ? base::repr_float(*v) : std::string("absent");
}
}  // namespace

// Found by the test framework next to the record it prints.
void PrintTo(const TournamentSummary& s, std::ostream* os) {
  *os << "{total " << s.total_tournaments << ", logged " << s.logged_count << ", unpriced "
      << s.unpriced_count << ", roi " << text(s.roi_pct) << ", itm " << text(s.itm_pct)
      << ", avg finish " << text(s.avg_finish) << ", profit " << text(s.total_profit) << "}";
}

namespace {

// A tournament in `currency` with its buy-in and fee; log() adds a result.
TournamentEntry played(std::optional<double> buy_in, std::optional<double> fee,
                       std::string currency = "$", std::optional<std::string> first = {}) {
  TournamentEntry row;
  row.buy_in = buy_in;
  row.fee = fee;
  row.currency = std::move(currency);
  row.first_played_at = std::move(first);
  return row;
}

TournamentEntry log(TournamentEntry row, double payout, std::optional<int> finish = {},
                    std::optional<std::string> payout_currency = {}) {
  row.payout = payout;
  row.finish_position = finish;
  row.payout_currency = std::move(payout_currency);
  return row;
}

// A test name from a case's `name`: letters and digits kept, the rest "_".
struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& param) const {
    std::string out;
    for (const char* p = param.param.name; *p; ++p)
      out += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return out;
  }
};

struct SummaryCase {
  const char* name;
  std::vector<TournamentEntry> rows;
  const char* page_currency;
  TournamentSummary expected;
};

void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.name; }

TournamentSummary summary(long long total, long long logged, long long unpriced,
                          std::optional<double> roi, std::optional<double> itm,
                          std::optional<double> avg, std::optional<double> profit) {
  return {total, logged, unpriced, roi, itm, avg, profit};
}

class TournamentSummaryCases : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(TournamentSummaryCases, GivesTheHandWorkedFigures) {
  const SummaryCase& c = GetParam();
  EXPECT_EQ(compute_tournament_summary(c.rows, c.page_currency), c.expected);
}

// Figures worked out by hand; £ is 1.3524 dollars, € 1.1603.
INSTANTIATE_TEST_SUITE_P(
    Reports, TournamentSummaryCases,
    ::testing::Values(
        SummaryCase{"no tournaments", {}, "$", summary(0, 0, 0, {}, {}, {}, {})},
        SummaryCase{"played but none logged",
                    {played(10, 1), played(5, 0.5), played(std::nullopt, std::nullopt)},
                    "$",
                    summary(3, 0, 0, {}, {}, {}, {})},
        // Three logged of four: cost 33, paid 25 + 0 + 60 = 85, profit 52; ROI 157.6%; ITM 2
        // of 3; places 1, 5 and 2 average 2.7.
        SummaryCase{"three of four logged",
                    {log(played(10, 1), 25, 1), log(played(10, 1), 0, 5), played(10, 1),
                     log(played(10, 1), 60, 2)},
                    "$",
                    summary(4, 3, 0, 157.6, 66.7, 2.7, 52.0)},
        SummaryCase{"logged freerolls: no ROI, ITM and profit computed",
                    {log(played(0, 0), 12.5, 3), log(played(0, std::nullopt), 0, 40)},
                    "$",
                    summary(2, 2, 0, {}, 50.0, 21.5, 12.5)},
        SummaryCase{"a bust counts as logged, not in the money",
                    {log(played(20, 2), 0, 118)},
                    "$",
                    summary(1, 1, 0, -100.0, 0.0, 118.0, -22.0)},
        SummaryCase{"no finishing places: no average finish",
                    {log(played(10, 0), 30), log(played(10, 0), 0)},
                    "$",
                    summary(2, 2, 0, 50.0, 50.0, {}, 10.0)},
        SummaryCase{"results summing to exactly 0",
                    {log(played(10, 0), 20), log(played(10, 0), 0)},
                    "$",
                    summary(2, 2, 0, 0.0, 50.0, {}, 0.0)},
        // Each amount in its own currency, converted into pounds before adding: a $10 + $1 bust
        // costs 11 / 1.3524 = £8.1337; with a £5 + £0.50 tournament paying £20 the cost is
        // £13.6337 and the profit £6.3663: ROI 46.7%.
        SummaryCase{"a dollar tournament in a pound page",
                    {log(played(10, 1, "$"), 0, 9), log(played(5, 0.5, "\u00a3"), 20, 1)},
                    "\u00a3",
                    summary(2, 2, 0, 46.7, 50.0, 5.0, 6.37)},
        // A $10 tournament whose result was logged as £20 (the page's symbol at the time): the
        // payout is $27.048, the profit $17.048, ROI 170.5%.
        SummaryCase{"a payout logged in another currency",
                    {log(played(10, 0, "$"), 20, 2, "\u00a3")},
                    "$",
                    summary(1, 1, 0, 170.5, 100.0, 2.0, 17.05)},
        // A £10 tournament paying £25, in a dollar page: cost $13.524, paid $33.81.
        SummaryCase{"a pound tournament in a dollar page",
                    {log(played(10, 0, "\u00a3"), 25)},
                    "$",
                    summary(1, 1, 0, 150.0, 100.0, {}, 20.29)},
        // The two without a buy-in are logged and count for ITM and the average finish, but not
        // for cost or profit: cost 11, paid 0, ROI -100%.
        SummaryCase{"tournaments without a buy-in are left out of ROI and profit",
                    {log(played(std::nullopt, std::nullopt), 500, 1), log(played(10, 1), 0, 30),
                     log(played(std::nullopt, 1), 0, 20), played(std::nullopt, std::nullopt)},
                    "$",
                    summary(4, 3, 2, -100.0, 33.3, 17.0, -11.0)},
        SummaryCase{"only tournaments without a buy-in: no ROI, no profit",
                    {log(played(std::nullopt, std::nullopt), 500, 1)},
                    "$",
                    summary(1, 1, 1, {}, 100.0, 1.0, {})}),
    CaseName());

TEST(TournamentSummary, AHairBelowZeroReadsAsZero) {
  // 0.3 - (0.1 + 0.2) is -5.6e-17: rounded, it must not come out as -0.00.
  const auto s = compute_tournament_summary({log(played(0.1, 0.2), 0.3)}, "$");
  ASSERT_TRUE(s.total_profit && s.roi_pct);
  EXPECT_EQ(*s.total_profit, 0.0);
  EXPECT_FALSE(std::signbit(*s.total_profit));
  EXPECT_FALSE(std::signbit(*s.roi_pct));
  const auto g = compute_tournament_graph({log(played(0.1, 0.2), 0.3)}, "$");
  ASSERT_EQ(g.profit.size(), 1u);
  EXPECT_FALSE(std::signbit(g.profit[0]));
}

struct GraphCase {
  const char* name;
  std::vector<TournamentEntry> rows;
  const char* page_currency;
  TournamentGraph expected;
};

void PrintTo(const GraphCase& c, std::ostream* os) { *os << c.name; }

class TournamentGraphCases : public ::testing::TestWithParam<GraphCase> {};

TEST_P(TournamentGraphCases, WalksTheLoggedTournamentsInOrderOfPlay) {
  const GraphCase& c = GetParam();
  const TournamentGraph g = compute_tournament_graph(c.rows, c.page_currency);
  EXPECT_EQ(g.x, c.expected.x) << c.name;
  EXPECT_EQ(g.profit, c.expected.profit) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Reports, TournamentGraphCases,
    ::testing::Values(
        GraphCase{"nothing logged", {played(10, 1, "$", "2026-03-01T10:00:00")}, "$", {}},
        // Given latest first, walked oldest first; the one without a start goes first; the
        // unlogged one is neither a point nor a lost buy-in.
        GraphCase{"oldest first",
                  {log(played(10, 1, "$", "2026-03-03T10:00:00"), 0),
                   played(50, 5, "$", "2026-03-02T10:00:00"),
                   log(played(5, 0, "$", "2026-03-01T10:00:00"), 30), log(played(2, 0, "$"), 0)},
                  "$",
                  {{1, 2, 3}, {-2.0, 23.0, 12.0}}},
        GraphCase{"results summing to exactly 0 end at 0",
                  {log(played(10, 0, "$", "2026-03-01T10:00:00"), 20),
                   log(played(10, 0, "$", "2026-03-02T10:00:00"), 0)},
                  "$",
                  {{1, 2}, {10.0, 0.0}}},
        // The running sum is carried unrounded: 0.333 + 0.333 + 0.333 reads 0.33, 0.67, 1.0
        // (not 0.33, 0.66, 0.99).
        GraphCase{"the running sum carried unrounded",
                  {log(played(0, 0, "$", "2026-03-01"), 1.0 / 3),
                   log(played(0, 0, "$", "2026-03-02"), 1.0 / 3),
                   log(played(0, 0, "$", "2026-03-03"), 1.0 / 3)},
                  "$",
                  {{1, 2, 3}, {0.33, 0.67, 1.0}}},
        // A $11 bust in a pound page drops £8.13 (11 / 1.3524 = 8.1337).
        GraphCase{"converted into the page's currency",
                  {log(played(10, 1, "$", "2026-03-01"), 0),
                   log(played(5, 0.5, "\u00a3", "2026-03-02"), 20)},
                  "\u00a3",
                  {{1, 2}, {-8.13, 6.37}}},
        GraphCase{"a tournament without a buy-in is not plotted",
                  {log(played(std::nullopt, std::nullopt, "$", "2026-03-01"), 500),
                   log(played(10, 0, "$", "2026-03-02"), 0)},
                  "$",
                  {{1}, {-10.0}}}),
    CaseName());

struct RoiCase {
  const char* name;
  TournamentEntry row;
  std::optional<double> expected;
};

void PrintTo(const RoiCase& c, std::ostream* os) { *os << c.name; }

class TournamentRoiCases : public ::testing::TestWithParam<RoiCase> {};

TEST_P(TournamentRoiCases, ReturnsOnBuyInAndFee) {
  const RoiCase& c = GetParam();
  const std::optional<double> roi = tournament_roi_pct(c.row);
  ASSERT_EQ(roi.has_value(), c.expected.has_value());
  if (c.expected) {
    EXPECT_NEAR(*roi, *c.expected, 1e-9);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Reports, TournamentRoiCases,
    ::testing::Values(RoiCase{"not logged", played(10, 1), std::nullopt},
                      RoiCase{"cashed", log(played(10, 0), 25), 150.0},
                      RoiCase{"bust", log(played(10, 1), 0), -100.0},
                      RoiCase{"freeroll", log(played(0, 0), 40), std::nullopt},
                      RoiCase{"unknown buy-in", log(played(std::nullopt, 1), 40), std::nullopt},
                      // £20 logged for a $10 tournament is $27.048: +170.48%.
                      RoiCase{"payout in another currency",
                              log(played(10, 0, "$"), 20, 1, "\u00a3"), 170.48},
                      RoiCase{"pounds throughout", log(played(10, 0, "\u00a3"), 20), 100.0}),
    CaseName());

TEST(ConvertAmount, UsesTheRateTableAndLeavesSameCurrencyAlone) {
  EXPECT_EQ(convert_amount(10.0, "\u00a3", "\u00a3"), 10.0);
  EXPECT_DOUBLE_EQ(convert_amount(10.0, "\u00a3", "$"), 13.524);
  EXPECT_DOUBLE_EQ(convert_amount(13.524, "$", "\u00a3"), 10.0);
  EXPECT_DOUBLE_EQ(convert_amount(11.603, "$", "\u20ac"), 10.0);
  // An empty symbol and one the table does not know count as dollars.
  EXPECT_EQ(convert_amount(7.5, "", "$"), 7.5);
  EXPECT_EQ(convert_amount(7.5, "\u20ae", "$"), 7.5);
}

}  // namespace
}  // namespace quillrake::core::reports
