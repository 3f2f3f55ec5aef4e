// The Leaks page's sentences: the figures of a finding, the headline and why card of the priced
// matchup leaks, the caveat told in bb/100 rather than money, and the rows of the position and
// solver views. Expected texts are written out by hand from the leak's fields.
#include "ui/pages/improve/leaks_texts.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace quillrake::ui::improve::leaks_texts {
namespace {

using coaching::matchup_leak_finder::MatchupLeakEntry;

// Builds a leak whose decision, positions and hand counts are fixed, so that each test passes in
// just the rates and prices it is about. The label is free text and is not kept in step with the
// positions: a leak labelled CO against BTN still holds BB and CO/BTN. By default continuing is
// the better branch, at 15 against -20 bb/100.
MatchupLeakEntry matchup(std::string label, double hero_fold, double pool_fold, double impact,
                         double fold_bb100 = -20.0, double continue_bb100 = 15.0) {
  MatchupLeakEntry leak;
  leak.decision_type = "vs_open";
  leak.hero_position = "BB";
  leak.opponent_position = "CO/BTN";
  leak.label = std::move(label);
  // The two branch counts add up to the total, 700 + 534 = 1,234. Expected texts further down
  // quote all three, so they have to change together.
  leak.n = 1234;
  leak.fold_n = 700;
  leak.continue_n = 534;
  leak.hero_fold_pct = hero_fold;
  leak.population_fold_pct = pool_fold;
  leak.impact_bb100 = impact;
  leak.fold_bb100 = fold_bb100;
  leak.continue_bb100 = continue_bb100;
  return leak;
}

TEST(OpportunityTexts, SummaryLineCountsAndSignsTheResult) {
  coaching::Leak leak;
  leak.sample = 1340;
  leak.total_opportunities = 25000;
  leak.frequency_per_1000 = 12.5;
  // No evidence: the result is +0, with its sign.
  EXPECT_EQ(summary_line(leak),
            "1,340 spots  \u00b7  12.5 per 1,000 hands  \u00b7  your result in these spots: +0 bb "
            "(context only)");
  // With the solver comparison the count is worded as a part of all opportunities, so the 25,000
  // appears here but not in the text above, although it was already set there.
  leak.comparison = "solver";
  leak.evidence = coaching::Evidence{};
  leak.evidence->result_bb = -1234.5;  // ties to even: -1234
  // A whole rate loses its decimal, 40.0 becoming 40, while 12.5 above keeps its own.
  leak.frequency_per_1000 = 40.0;
  EXPECT_EQ(summary_line(leak),
            "1,340 solver-covered spots of 25,000  \u00b7  40 per 1,000 hands  \u00b7  your result "
            "in these spots: -1,234 bb (context only)");
}

TEST(OpportunityTexts, SolverAndAverageLinesOnlyWithTheirRates) {
  coaching::Leak leak;
  leak.comparison = "solver";
  leak.pool_rate = 30.5;  // ties to even: 30
  leak.total_opportunities = 4100;
  // One rate is not enough: the sentence compares two figures, so it stays empty until the
  // player's own rate is set as well.
  EXPECT_EQ(solver_pool_line(leak), "");
  leak.pool_hero_rate = 24.51;
  EXPECT_EQ(solver_pool_line(leak),
            "Players in your games: 30%, against your 25% over all 4,100 spots.");
  // Both rates are still set, so the empty result comes from the comparison alone.
  leak.comparison = "pool";
  EXPECT_EQ(solver_pool_line(leak), "");

  leak.hidden_by_average = true;
  leak.overall_rate = 24.0;
  // The flag and the player's rate yield nothing without the pool's overall rate. Once that is
  // set, both are quoted as whole percents, 25.2 as 25.
  EXPECT_EQ(hidden_by_average_line(leak), "");
  leak.overall_pool_rate = 25.2;
  EXPECT_EQ(hidden_by_average_line(leak),
            "Your overall number here looks normal (24% vs 25%) -- the difference only shows up "
            "in this situation.");
}

TEST(OpportunityTexts, WatchLineAndTrendsAndThreads) {
  coaching::Leak leak;
  leak.title = "Folding to river bets";
  leak.level_name = "Behavioural pattern";
  leak.confidence = "Medium";
  leak.sample = 2500;
  // Level and confidence are stored with a capital but land in the middle of the line, so they are
  // expected in lower case; the title keeps its capital.
  EXPECT_EQ(watch_line(leak),
            "Folding to river bets  \u00b7  behavioural pattern, medium confidence, 2,500 spots");
  EXPECT_EQ(trend_text("worsening"), "Getting worse");
  EXPECT_EQ(trend_text("not enough recent hands"), "Too few recent hands to trend");
  // A trend value that has no wording of its own comes back unchanged.
  EXPECT_EQ(trend_text("sideways"), "sideways");

  // Ranks follow the cluster's own id order, not rank order; ids outside the list are skipped.
  std::vector<coaching::Leak> top(3);
  top[0].leak_id = "a";
  top[1].leak_id = "b";
  top[2].leak_id = "c";
  coaching::Cluster cluster{"overcalling", "Calling too much", {"c", "x", "a"}};
  // In the list c is third and a is first, while x is absent, which gives 3 and then 1.
  EXPECT_EQ(cluster_ranks(cluster, top), (std::vector<int>{3, 1}));
  EXPECT_EQ(common_thread(cluster.title, {3, 1}), "Common thread: Calling too much (#3, #1)");
}

// ---- The headline and the why card ----------------------------------------------------------

struct HeadlineCase {
  // Becomes the last part of the test's name through the lambda at the end of the suite, so it
  // must be unique there and hold only letters, digits and underscores.
  const char* name;
  std::vector<MatchupLeakEntry> leaks;
  std::string headline;
  bool why;
};
// GoogleTest finds this function through the argument's namespace, so it has to stay beside the
// struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const HeadlineCase& c, std::ostream* os) { *os << c.name; }

class MatchupHeadline : public ::testing::TestWithParam<HeadlineCase> {};

// Ending and card are checked on the same list because their conditions differ: the ending needs a
// leak with a wider gap than the first one, and the card also needs that leak to be the cheaper of
// the two.
TEST_P(MatchupHeadline, EndingAndWhyCard) {
  const HeadlineCase& c = GetParam();
  EXPECT_EQ(matchup_headline(c.leaks), c.headline);
  EXPECT_EQ(shows_why_card(c.leaks), c.why);
}

// A gap is the distance between hero and pool fold rates, whatever its sign. In the second case
// 70.0 - 65.0 = 5.0 beats 52.0 - 50.3 = 1.7, and the prices add up to 0.75 + 0.45 = 1.20. In the
// third, 45 against 50 is as wide as 55 against 50.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatchupHeadline,
    ::testing::Values(
        HeadlineCase{"one_leak",
                     {matchup("BB vs CO/BTN open", 60.0, 50.0, 0.84)},
                     "1 priced leak cost you about 0.8 bb/100, combined.",
                     false},
        HeadlineCase{"wider_second_and_cheaper",
                     {matchup("BB vs CO/BTN open", 52.0, 50.3, 0.75),
                      matchup("SB vs CO/BTN open", 70.0, 65.0, 0.45)},
                     "2 priced leaks cost you about 1.2 bb/100, combined \u2014 and it's not the "
                     "one with the biggest-looking gap.",
                     true},
        // Just as wide as the top one: not wider, so neither ending nor card.
        HeadlineCase{"second_as_wide",
                     {matchup("BB vs CO/BTN open", 55.0, 50.0, 0.75),
                      matchup("SB vs CO/BTN open", 45.0, 50.0, 0.45)},
                     "2 priced leaks cost you about 1.2 bb/100, combined.",
                     false},
        // Wider at the same price: the ending shows, the card does not.
        HeadlineCase{"wider_at_the_same_impact",
                     {matchup("BB vs CO/BTN open", 52.0, 50.0, 0.5),
                      matchup("SB vs CO/BTN open", 60.0, 50.0, 0.5)},
                     "2 priced leaks cost you about 1.0 bb/100, combined \u2014 and it's not the "
                     "one with the biggest-looking gap.",
                     false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(MatchupWhyCard, TitleRatioFootAndFills) {
  const MatchupLeakEntry top = matchup("BB vs CO/BTN open", 52.0, 50.3, 0.75);
  const MatchupLeakEntry widest = matchup("SB vs CO/BTN open", 70.0, 65.0, 0.45);
  // These helpers take the wider leak first and the higher priced one second; swapping them would
  // turn the sentence round.
  EXPECT_EQ(why_title(widest, top), "Why a 5.0pp gap is worth less than a 1.7pp one");
  // The ratio is taken from the prices, not the gaps: 0.75 / 0.45 = 1.67, shown as 1.7.
  EXPECT_NE(why_ratio_text(widest, top).find("one is worth 1.7x more than the other"),
            std::string::npos);
  // Searching backwards from position 0 can match only at the start, so this checks the opening
  // words and leaves the rest of the text free. The price 0.75 is an exact tie and goes to the
  // even 0.8.
  EXPECT_EQ(
      why_foot(widest, top)
          .rfind("SB vs CO/BTN open has the bigger raw percentage-point gap (5.0pp vs 1.7pp), but "
                 "BB vs CO/BTN open is priced at 0.8 bb/100 against only 0.5 bb/100 for the "
                 "bigger-looking gap",
                 0),
      0u);
  // 1.7 / 5.0 x 95 = 32.3: never below 40 of 100; the wider one fills 95.
  EXPECT_EQ(why_fill(1.7, 5.0), 40);
  // The size of the gap counts and not its sign, so folding 5 points too rarely fills as much as
  // folding 5 points too often.
  EXPECT_EQ(why_fill(-5.0, 5.0), 95);
  // 2.5 / 5 x 95 = 47.5 rounds to the even 48; 4.5 / 5 x 95 = 85.5 to 86.
  EXPECT_EQ(why_fill(2.5, 5.0), 48);
  EXPECT_EQ(why_fill(4.5, 5.0), 86);
}

// The second box looks for the largest distance between the two branches, which need not belong to
// the most expensive leak. Here BB has 5 - (-10) = 15 and CO has 8 - (-12.5) = 20.5, so CO is
// chosen and folding is its better side.
TEST(MatchupHeadline, BoxesTakeTheWidestEdgeAndItsDirection) {
  std::vector<MatchupLeakEntry> leaks = {
      matchup("BB vs CO/BTN open", 60.0, 50.0, 0.5, -10.0, 5.0),
      matchup("CO open vs BTN 3-bet", 40.0, 50.0, 0.3, 8.0, -12.5)};
  const auto boxes = headline_boxes(leaks, 12345);
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].value, "0.8");
  EXPECT_EQ(boxes[0].caption, "bb/100 across 2 priced leaks");
  EXPECT_EQ(boxes[1].value, "+20.5");
  EXPECT_EQ(boxes[1].caption, "bb/100 you gain by folding, CO open vs BTN 3-bet");
  EXPECT_EQ(boxes[2].value, "2");
  EXPECT_EQ(boxes[2].caption, "leaks found this period");
  EXPECT_EQ(boxes[3].value, "12,345");
  // Down to one leak, the caption has to switch to the singular.
  leaks.pop_back();
  EXPECT_EQ(headline_boxes(leaks, 1)[2].caption, "leak found this period");
}

// ---- A ranked card ----------------------------------------------------------------------------

struct CaveatCase {
  const char* name;
  double fold_bb100;
  double continue_bb100;
  bool caveat;
  std::string worse;
};
void PrintTo(const CaveatCase& c, std::ostream* os) { *os << c.name; }

class MatchupCaveat : public ::testing::TestWithParam<CaveatCase> {};

// The caveat looks at the worse branch only, and shows when that branch is less than 5 bb/100 away
// from zero. The badge and the section are checked in every case, even where the caveat does not
// show, because their wording depends on the name of the worse branch and not on its figure.
TEST_P(MatchupCaveat, ShowsBelowFiveAndNeverAsMoney) {
  const CaveatCase& c = GetParam();
  const MatchupLeakEntry leak =
      matchup("BB vs CO/BTN open", 60.0, 50.0, 0.5, c.fold_bb100, c.continue_bb100);
  EXPECT_EQ(shows_caveat(leak), c.caveat);
  EXPECT_EQ(worse_branch_name(leak), c.worse);
  const std::string lower = c.worse == "Folding" ? "folding" : "continuing";
  EXPECT_EQ(caveat_badge(leak),
            "\u26a0 " + lower + " here already costs ~0 bb/100 \u2014 see note");
  const std::string section = caveat_text(c.worse);
  EXPECT_EQ(section.rfind(c.worse +
                              " here already costs you roughly 0 bb/100, close to "
                              "break-even by definition \u2014 so \"beats " +
                              lower + "\" is a lower bar",
                          0),
            0u);
  // The figure is a rate in bb/100, so no currency sign may appear anywhere in the section.
  EXPECT_EQ(section.find('$'), std::string::npos);
}

// The limit is strict: -4.9 shows the caveat and -5.0 does not. The third case has two winning
// branches, where continuing at 4.9 is worse than folding at 9.0. On equal branches folding is
// named as the worse one.
INSTANTIATE_TEST_SUITE_P(
    Branches, MatchupCaveat,
    ::testing::Values(CaveatCase{"fold_at_minus_4_9", -4.9, 12.0, true, "Folding"},
                      CaveatCase{"fold_at_minus_5_0", -5.0, 12.0, false, "Folding"},
                      CaveatCase{"continue_at_4_9", 9.0, 4.9, true, "Continuing"},
                      CaveatCase{"equal_branches_fold", -30.0, -30.0, false, "Folding"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(MatchupCard, TitleFollowsTheDirectionAndEscapesTheLabel) {
  MatchupLeakEntry leak = matchup("BB vs <CO> open", 60.0, 50.0, 0.5);
  // The title is rich text, so angle brackets in a label must be escaped or they would be read as
  // a tag. Folding 60% against the pool's 50% gives the folding wording.
  EXPECT_EQ(card_title_html(leak),
            "Folding too often facing an open (<span style=\"color:#56d364\">BB vs &lt;CO&gt; "
            "open</span>)");
  // The hero folds less than the pool and folding pays more.
  leak = matchup("CO open vs BTN 3-bet", 40.0, 55.0, 0.5, 2.0, -8.0);
  // The decision type selects the phrase for the situation; the label is shown but not read for
  // it.
  leak.decision_type = "facing_3bet_after_open";
  EXPECT_EQ(card_title_html(leak),
            "Continuing too often opening and facing a 3-bet (<span style=\"color:#56d364\">CO "
            "open vs BTN 3-bet</span>)");
  // The margin is 2.0 - (-8.0) = 10.0. It has no plus sign when folding wins, unlike the
  // continuing text in the next test.
  EXPECT_EQ(beats_badge(leak), "\u2713 Folding beats continuing by 10.0 bb/100");
  // The seats come from the position fields that the helper fixed, which is why BB and CO/BTN
  // appear although the label says CO and BTN.
  EXPECT_EQ(situation_text(leak), "opening BB and facing a 3-bet specifically from the CO/BTN");
  // The worth text credits the hands folded at the folding rate: 15 points of 1,234 is 185.1.
  EXPECT_EQ(worth_text(leak).rfind("This estimate credits the ~185 additional hands you'd fold at "
                                   "your own existing +2.0 bb/100 rate \u2014",
                                   0),
            0u);
  EXPECT_NE(misses_text(leak).find("you're just continuing too much."), std::string::npos);
}

TEST(MatchupCard, BadgesMetricsAndValueModel) {
  const MatchupLeakEntry leak = matchup("BB vs CO/BTN open", 61.25, 50.0, 0.845, -20.0, 13.45);
  // The sum 13.45 + 20 is stored just above 33.45 and so rounds up to 33.5, although 13.45 alone
  // rounds down to 13.4 below.
  EXPECT_EQ(beats_badge(leak), "\u2713 Continuing beats folding by +33.5 bb/100");
  EXPECT_EQ(definitive_badge(leak), "DEFINITIVE \u00b7 1,234 hands");
  EXPECT_EQ(share_caption(leak), "BB vs CO/BTN open \u2014 priced at 0.8 bb/100");
  const auto metrics = metric_boxes(leak);
  // The price is stored as a positive cost and shown here as a loss, hence the minus sign.
  EXPECT_EQ(metrics[0].value, "-0.8");
  EXPECT_EQ(metrics[1].value, "+13.4");  // 13.45 is just below the half
  EXPECT_EQ(metrics[1].caption, "bb/100 when you continue (n=534)");
  EXPECT_EQ(metrics[2].caption, "bb/100 when you fold (n=700)");
  const auto cells = value_cells(leak);
  // The first two cells mirror each other: the same 0.8 is a loss today and a gain once the fold
  // rate reaches the pool's.
  EXPECT_EQ(cells[0].value, "-0.8 bb/100");
  EXPECT_EQ(cells[1].label, "Fold rate \u2192 pool's 50.0%");
  EXPECT_EQ(cells[1].value, "+0.8 bb/100");
  EXPECT_EQ(happening_text(leak),
            "You fold 61.2% of the time facing an open specifically from the CO/BTN while in the "
            "BB; the pool folds 50.0%. Over 1,234 hands this period, that's a well-sampled gap.");
}

// ---- Position and solver rows -----------------------------------------------------------------

TEST(PositionAndGtoRows, Wording) {
  coaching::leak_finder::LeakEntry cross{"BB", "fold_to_steal", "Fold to Steal", 49.7, 49.7, 1234,
                                         0};
  // No difference reads as 0.0 points lower.
  EXPECT_EQ(cross_leak_title(cross),
            "Fold to Steal from BB \u2014 0.0 points lower than the population");
  // The difference is 61.9 - 49.7 = 12.2, and its sign picks the word higher.
  cross.hero_rate = 61.9;
  EXPECT_EQ(cross_leak_title(cross),
            "Fold to Steal from BB \u2014 12.2 points higher than the population");
  EXPECT_EQ(cross_leak_detail(cross), "You 61.9%  \u00b7  Population 49.7%  \u00b7  1,234 hands");

  coaching::gto_matchup_leak_finder::GtoMatchupLeakEntry gto;
  gto.label = "BB vs BTN open";
  gto.hero_fold_pct = 62.5;  // ties to even: 62
  gto.gto_fold_pct = 40.0;
  gto.impact_bb100 = 1.0;
  gto.n = 2400;
  EXPECT_EQ(gto_title(gto), "BB vs BTN open \u2014 you fold 62% vs GTO's 40%");
  // The price keeps two decimals here, while the population cards above show one.
  EXPECT_EQ(gto_advice(gto), "Priced at 1.00 bb/100 \u00b7 2,400 hands this period");
}

}  // namespace
}  // namespace quillrake::ui::improve::leaks_texts
