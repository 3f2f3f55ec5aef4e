/*
 * Checks the monthly report from its figures to the texts on screen. Two hand-made months, March
 * and February, go through report_of into build_monthly_report, and the tests read the headline
 * figures, the biggest leak and the biggest improvement from the result, both as numbers and as
 * coloured text. Tests for missing data copy a month and spoil one part of it, so that only that
 * part can explain the changed outcome. The number formats are tested apart from the report, on
 * single HeadlineStat values run through case tables.
 */
#include "core/reports/monthly_report.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/comma_locale.h"

namespace quillrake::core::reports {

// Found by the test framework next to the types it prints.
void PrintTo(const ToneText& t, std::ostream* os) {
  *os << "\"" << t.text << "\" tone " << static_cast<int>(t.tone);
}

namespace {

namespace lf = coaching::leak_finder;

// One position's rates and opportunities, each given as (stat id, rate, opportunities).
struct Stat {
  const char* id;
  double rate;
  long long opportunities;
};

// Files each rate and its opportunity count under the same id in two separate maps, so neither can
// be present without the other. An id given twice keeps its last entry.
std::pair<std::string, lf::PositionStats> position(const char* label, std::vector<Stat> stats) {
  lf::PositionStats out;
  for (const Stat& s : stats) {
    out.values[s.id] = s.rate;
    out.opportunities[s.id] = s.opportunities;
  }
  return {label, out};
}

// Finds a headline figure by its key. The reference points into the report, so the report has to
// outlive it.
const HeadlineStat& stat(const MonthlyReport& r, const char* key) {
  for (const HeadlineStat& s : r.headline)
    if (s.key == key) return s;
  // A missing key fails the test by exception, as there is no element to refer to.
  throw std::out_of_range(key);
}

// March 2026 against February 2026, worked out by hand below.
//   Hero BB Fold to Steal 72.4 over 152 vs pool 61.0: score 11.4 x 152 = 1732.8.
//   Hero BTN Steal Attempt 45.0 over 100 vs pool 40.0: score 500.0.
//   Hero SB W$SD 99.0 over 19 vs pool 0.0 would score 1881.0 but is under 20 opportunities.
//   February: BB Fold to Steal 80.0 (40) vs 60.0, a gap of 20.0 now 11.4: improved by 8.6;
//   BTN Steal Attempt 50.0 (30) vs 40.0, a gap of 10.0 now 5.0: improved by 5.0.
struct Month {
  // A figure may be missing from the overview or be present without a value; the tests expect the
  // same text for both.
  OverviewValues overview;
  lf::PositionBreakdown hero;
  lf::PositionBreakdown pool;
};

// The pool has 900 opportunities everywhere, so only the hero's counts can fall short of the limit
// of 20. The SB entry has 19, one too few, and would otherwise win with 1881.0.
Month march() {
  return {{{"hands", 1234.0},
           {"profit", 1234.5},
           {"bb100", 3.5},
           {"vpip", 24.5},
           {"pfr", 18.0},
           {"wtsd", 27.0},
           {"wsd", 52.0}},
          {position("BB", {{"fold_to_steal", 72.4, 152}}),
           position("BTN", {{"steal_att", 45.0, 100}}), position("SB", {{"wsd", 99.0, 19}})},
          {position("BB", {{"fold_to_steal", 61.0, 900}}),
           position("BTN", {{"steal_att", 40.0, 900}}), position("SB", {{"wsd", 0.0, 900}})}};
}

// The pool's BB rate is 60.0 here and 61.0 in March, which shows that each month is measured
// against its own pool: 20.0 - 11.4 = 8.6. Using March's pool for both would give 19.0 - 11.4 =
// 7.6.
Month february() {
  return {
      {{"hands", 1000.0},
       {"profit", -12.0},
       {"bb100", 4.75},
       {"vpip", 26.0},
       {"pfr", 17.0},
       {"wtsd", 27.0},
       {"wsd", 50.0}},
      {position("BB", {{"fold_to_steal", 80.0, 40}}), position("BTN", {{"steal_att", 50.0, 30}})},
      {position("BB", {{"fold_to_steal", 60.0, 900}}),
       position("BTN", {{"steal_att", 40.0, 900}})}};
}

// Builds the report for March 2026. Without a month before, the previous overview is absent and
// both previous breakdowns are empty. Hero and pool share one type, so the compiler would not
// notice a swap: the order is hero now, hero before, pool now, pool before.
MonthlyReport report_of(const Month& now, const std::optional<Month>& before) {
  // Static and const like the months' breakdowns, so the conditionals below yield a reference and
  // copy nothing.
  static const lf::PositionBreakdown NONE;
  return build_monthly_report(2026, 3, now.overview,
                              before ? std::optional(before->overview) : std::nullopt, now.hero,
                              before ? before->hero : NONE, now.pool, before ? before->pool : NONE);
}

TEST(MonthlyReport, HeadlineKeepsTheTableOrderWithBothMonths) {
  const MonthlyReport r = report_of(march(), february());
  ASSERT_EQ(r.headline.size(), HEADLINE_STATS.size());
  // Both arrays follow the order of HEADLINE_STATS and have to grow with it, because the loop runs
  // over the whole headline.
  const char* keys[] = {"hands", "profit", "bb100", "vpip", "pfr", "wtsd", "wsd"};
  const char* labels[] = {"Hands", "Profit", "BB/100", "VPIP", "PFR", "WTSD", "W$SD"};
  for (size_t i = 0; i < r.headline.size(); ++i) {
    EXPECT_EQ(r.headline[i].key, keys[i]);
    EXPECT_EQ(r.headline[i].label, labels[i]);
  }
  EXPECT_EQ(stat(r, "hands").value, 1234.0);
  EXPECT_EQ(stat(r, "hands").previous_value, 1000.0);
  EXPECT_EQ(stat(r, "hands").delta(), 234.0);
  // The change is the value minus the previous one, so a loss before adds to it: 1234.5 - (-12.0)
  // = 1246.5.
  EXPECT_EQ(stat(r, "profit").delta(), 1246.5);
  EXPECT_EQ(stat(r, "bb100").delta(), -1.25);
  EXPECT_EQ(stat(r, "wtsd").delta(), 0.0);
  EXPECT_TRUE(r.has_previous_month_data);
  EXPECT_TRUE(has_hands(r));
}

TEST(MonthlyReport, BiggestLeakAndImprovementNeedTwentyOpportunities) {
  const MonthlyReport r = report_of(march(), february());
  ASSERT_TRUE(r.biggest_leak);
  EXPECT_EQ(r.biggest_leak->position, "BB");
  // Compared without a tolerance, so the score must equal the literal exactly; a trace of binary
  // error left from 72.4 - 61.0 would fail here.
  EXPECT_EQ(r.biggest_leak->score, 1732.8);
  EXPECT_EQ(leak_text(r), (ToneText{"Fold to Steal from BB: 72.4% vs 61.0% population average "
                                    "(152 hands)",
                                    Tone::text}));
  ASSERT_TRUE(r.biggest_improvement);
  // BB wins with 8.6 points over the 5.0 of BTN. Opportunities play no part in this figure, unlike
  // in the leak's score.
  EXPECT_EQ(r.biggest_improvement->improvement, 8.6);
  EXPECT_EQ(
      improvement_text(r),
      (ToneText{"Fold to Steal from BB: 80.0% → 72.4% (population average is 61.0%)", Tone::text}));
}

TEST(MonthlyReport, AFirstTrackedMonthComparesHandsAndProfitWithZero) {
  const base::ReportingCurrency dollars("$");
  // The empty month before reads 0 hands and 0 profit, every rate absent.
  const Month empty{{{"hands", 0.0}, {"profit", 0.0}, {"bb100", std::nullopt}}, {}, {}};
  const MonthlyReport r = report_of(march(), empty);
  // Zero hands before count as no previous month, although an overview was passed.
  EXPECT_FALSE(r.has_previous_month_data);
  EXPECT_FALSE(r.biggest_improvement);
  EXPECT_EQ(headline_delta_text(stat(r, "hands"), dollars), (ToneText{"▲ 1,234.00", Tone::green}));
  EXPECT_EQ(headline_delta_text(stat(r, "profit"), dollars), (ToneText{"▲ 1,234.50", Tone::green}));
  // bb100 is present without a value and the other rates are not in the map at all; all of them
  // must read as a dash.
  for (const char* key : {"bb100", "vpip", "pfr", "wtsd", "wsd"})
    EXPECT_EQ(headline_delta_text(stat(r, key), dollars), (ToneText{"—", Tone::dim})) << key;
  EXPECT_EQ(improvement_text(r),
            (ToneText{"Needs a previous month with enough hands to compare against.", Tone::dim}));
  // Without any previous overview every change is absent.
  const MonthlyReport none = report_of(march(), std::nullopt);
  // Unlike the month of zeros above, an absent overview gives even the hand count nothing to be
  // compared with.
  EXPECT_FALSE(none.has_previous_month_data);
  EXPECT_EQ(headline_delta_text(stat(none, "hands"), dollars), (ToneText{"—", Tone::dim}));
  EXPECT_EQ(improvement_text(none).text, improvement_text(r).text);
}

TEST(MonthlyReport, AMonthBeforeOfTournamentsOnlyHasNothingToCompare) {
  // Its breakdowns cover both game types and would give an improvement; its cash overview has
  // no hands.
  Month before = february();
  // Only the overview is replaced. The breakdowns would still give the improvement of 8.6, so it
  // is the hand count that must hold it back.
  before.overview = {{"hands", 0.0}, {"profit", 0.0}};
  const MonthlyReport r = report_of(march(), before);
  EXPECT_FALSE(r.has_previous_month_data);
  EXPECT_FALSE(r.biggest_improvement);
  EXPECT_EQ(improvement_text(r).text,
            "Needs a previous month with enough hands to compare against.");
  // The leak needs the current month alone.
  EXPECT_TRUE(r.biggest_leak);
}

TEST(MonthlyReport, ImprovementIsSoughtOnlyWithBothPreviousBreakdowns) {
  Month before = february();
  // The 1,000 hands in the overview stay, so a previous month exists and the text must say that
  // nothing moved closer, not that a month is missing.
  before.pool.clear();
  const MonthlyReport r = report_of(march(), before);
  EXPECT_TRUE(r.has_previous_month_data);
  EXPECT_FALSE(r.biggest_improvement);
  EXPECT_EQ(improvement_text(r),
            (ToneText{"Nothing moved closer to the population average this month — steady, or "
                      "worth a look at the Leaks card above.",
                      Tone::dim}));
}

TEST(MonthlyReport, TooFewOpportunitiesEverywhereGiveNoLeak) {
  Month thin = march();
  // Edits the counts in place to one below the limit and leaves the rates alone. February keeps
  // its 40 and 30, so March's counts alone rule out an improvement.
  for (auto& [label, stats] : thin.hero)
    for (auto& [id, n] : stats.opportunities) n = 19;
  const MonthlyReport r = report_of(thin, february());
  // Whether there are hands is read from the overview, not from the opportunities.
  EXPECT_TRUE(has_hands(r));
  EXPECT_FALSE(r.biggest_leak);
  EXPECT_EQ(leak_text(r),
            (ToneText{"Not enough hands this month to find a reliable leak yet.", Tone::dim}));
  // Nor an improvement: the hero needs 20 in both months.
  EXPECT_FALSE(r.biggest_improvement);
}

TEST(MonthlyReport, AMonthWithoutCashHandsShowsOnlyTheNoHandsLine) {
  // The breakdowns stay filled, so only the overview can make the month count as empty.
  Month idle = march();
  idle.overview = {{"hands", 0.0}, {"profit", 0.0}};
  EXPECT_FALSE(has_hands(report_of(idle, february())));
  idle.overview.clear();  // a missing hand count reads as none
  const MonthlyReport r = report_of(idle, february());
  EXPECT_FALSE(has_hands(r));
  EXPECT_EQ(no_hands_text(r), "No hands played in March 2026.");
}

struct ValueCase {
  const char* name;
  const char* currency;  // the reporting currency; stored amounts are US dollars
  HeadlineSuffix suffix;
  std::optional<double> value;
  ToneText expected;
};

// The suite below passes no name generator, so GoogleTest numbers its tests and this prints the
// readable name; that is why the names may contain spaces.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class HeadlineValueText : public ::testing::TestWithParam<ValueCase> {};

TEST_P(HeadlineValueText, WritesEachSuffixAndItsColour) {
  const ValueCase& c = GetParam();
  test::CommaLocale german;  // the texts never take the desktop's decimal comma
  HeadlineStat s;
  s.suffix = c.suffix;
  s.value = c.value;
  EXPECT_EQ(headline_value_text(s, base::ReportingCurrency(c.currency)), c.expected);
}

// Money has its sign after the currency symbol, and zero counts as a gain: "$+0.00" in green. An
// absent amount of money reads as zero, while an absent percentage or plain number reads as a
// dash. 24.45 lies just below the tie in binary and so gives 24.4%.
INSTANTIATE_TEST_SUITE_P(
    MonthlyReport, HeadlineValueText,
    ::testing::Values(
        ValueCase{"money won", "$", HeadlineSuffix::money, 1234.5, {"$+1,234.50", Tone::green}},
        ValueCase{"money lost", "$", HeadlineSuffix::money, -12.0, {"$-12.00", Tone::red}},
        ValueCase{"money nothing", "$", HeadlineSuffix::money, 0.0, {"$+0.00", Tone::green}},
        ValueCase{"money absent reads 0",
                  "$",
                  HeadlineSuffix::money,
                  std::nullopt,
                  {"$+0.00", Tone::green}},
        // $1,352.40 stored is £1,000.00 at the import's rate of 1.3524.
        ValueCase{
            "pounds from dollars", "£", HeadlineSuffix::money, 1352.4, {"£+1,000.00", Tone::green}},
        ValueCase{"pounds lost", "£", HeadlineSuffix::money, -13.524, {"£-10.00", Tone::red}},
        ValueCase{"percent", "£", HeadlineSuffix::percent, 24.45, {"24.4%", Tone::text}},
        ValueCase{"percent absent", "£", HeadlineSuffix::percent, std::nullopt, {"—", Tone::text}},
        ValueCase{"hand count", "£", HeadlineSuffix::none, 1234.0, {"1,234.00", Tone::text}},
        ValueCase{"bb100 negative", "£", HeadlineSuffix::none, -3.456, {"-3.46", Tone::text}},
        ValueCase{"plain absent", "£", HeadlineSuffix::none, std::nullopt, {"—", Tone::text}}));

struct DeltaCase {
  const char* name;
  std::optional<double> value;
  std::optional<double> previous;
  // Absent means that neither direction is good news, so a change keeps the plain text colour.
  std::optional<bool> higher_is_better;
  ToneText expected;
};

void PrintTo(const DeltaCase& c, std::ostream* os) { *os << c.name; }

class HeadlineDeltaText : public ::testing::TestWithParam<DeltaCase> {};

TEST_P(HeadlineDeltaText, ShowsTheSizeAndWhetherItIsGoodNews) {
  const DeltaCase& c = GetParam();
  test::CommaLocale german;
  HeadlineStat s;
  s.value = c.value;
  s.previous_value = c.previous;
  s.higher_is_better = c.higher_is_better;
  EXPECT_EQ(headline_delta_text(s, base::ReportingCurrency("$")), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    MonthlyReport, HeadlineDeltaText,
    ::testing::Values(
        DeltaCase{"equal", 27.0, 27.0, true, {"no change", Tone::dim}},
        // 0.004 rounds to 0.00: no change either.
        DeltaCase{"a hair apart", 27.004, 27.0, true, {"no change", Tone::dim}},
        DeltaCase{"vpip up is neutral", 26.0, 24.5, std::nullopt, {"▲ 1.50", Tone::text}},
        DeltaCase{"vpip down is neutral", 24.5, 26.0, std::nullopt, {"▼ 1.50", Tone::text}},
        DeltaCase{"bb100 down is red", 3.5, 4.75, true, {"▼ 1.25", Tone::red}},
        DeltaCase{"bb100 up is green", 4.75, 3.5, true, {"▲ 1.25", Tone::green}},
        DeltaCase{"lower better, down", 10.0, 12.0, false, {"▼ 2.00", Tone::green}},
        DeltaCase{"lower better, up", 12.0, 10.0, false, {"▲ 2.00", Tone::red}},
        DeltaCase{"grouped size", -12.0, 1234.5, true, {"▼ 1,246.50", Tone::red}},
        // 0.125 is exact in binary: the tie goes to the even 0.12.
        DeltaCase{"ties to even", 0.125, 0.0, true, {"▲ 0.12", Tone::green}},
        DeltaCase{"no previous", 27.0, std::nullopt, true, {"—", Tone::dim}},
        DeltaCase{"no current", std::nullopt, 27.0, true, {"—", Tone::dim}}));

// The difference is converted like the amounts: 1,352.40 / 1.3524 = 1,000.00. A money change has
// no currency symbol, unlike a money value.
TEST(MonthlyReport, AMoneyChangeIsShownInTheReportingCurrency) {
  // Stored $2,704.80 against $1,352.40 is £2,000.00 against £1,000.00; the hand count stays.
  HeadlineStat profit;
  profit.suffix = HeadlineSuffix::money;
  profit.value = 2704.8;
  profit.previous_value = 1352.4;
  profit.higher_is_better = true;
  EXPECT_EQ(headline_delta_text(profit, base::ReportingCurrency("£")),
            (ToneText{"▲ 1,000.00", Tone::green}));
  // The same stored numbers with only the suffix changed, which shows that the suffix alone
  // decides on conversion.
  HeadlineStat hands = profit;
  hands.suffix = HeadlineSuffix::none;
  EXPECT_EQ(headline_delta_text(hands, base::ReportingCurrency("£")),
            (ToneText{"▲ 1,352.40", Tone::green}));
}

TEST(MonthlyReport, MonthTitlesAreEnglishOnAGermanDesktop) {
  test::CommaLocale german;
  // Without the locale the checks below could pass without testing anything, so a missing one must
  // fail the test.
  ASSERT_TRUE(german.active()) << "the de_DE.UTF-8 locale is not installed";
  EXPECT_EQ(month_title(2024, 3), "March 2024");
  EXPECT_EQ(month_title(2026, 12), "December 2026");
  // Everything but the year and month is empty, so the text can take its date only from these two
  // arguments.
  const MonthlyReport r = build_monthly_report(2027, 1, {}, std::nullopt, {}, {}, {}, {});
  EXPECT_EQ(no_hands_text(r), "No hands played in January 2027.");
}

}  // namespace
}  // namespace quillrake::core::reports
