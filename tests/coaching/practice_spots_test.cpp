/*
 * Checks how a fold/call/raise mix becomes coaching text and how a player's decisions become
 * practice spots. The first tests feed literal mixes and labels to helpers such as grade,
 * shown_percent and hand_group. The middle ones ask the charts through solver_mix, neighbours and
 * range_context, so several of them pin chart data as well as code. The last ones set a Record of
 * decisions beside a mix, in classify, candidates and matchup_excess.
 */
#include "core/coaching/practice_spots.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "base/errors.h"
#include "core/coaching/gto_action_mix.h"

namespace quillrake::core::coaching {
namespace {

// The arguments keep the fold, call, raise order of a mix, so rec(7, 3, 0) can be read position by
// position against {0.4, 0.5, 0.1}.
Record rec(long long fold, long long call, long long raise) {
  Record r;
  r.fold = fold;
  r.call = call;
  r.raise_ = raise;
  return r;
}

struct GradeCase {
  ActionMix mix;
  const char* fold;
  const char* call;
  const char* raise;
};
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of its
// type; without it a failing case is printed as raw bytes.
void PrintTo(const GradeCase& c, std::ostream* os) {
  *os << c.mix.fold << "/" << c.mix.call << "/" << c.mix.raise;
}
class Grade : public ::testing::TestWithParam<GradeCase> {};

// Each action is graded by its own share, not by its rank, so two actions can both be "main".
TEST_P(Grade, BandsOfEveryAction) {
  const GradeCase& c = GetParam();
  EXPECT_EQ(grade(c.mix, "fold"), c.fold);
  EXPECT_EQ(grade(c.mix, "call"), c.call);
  EXPECT_EQ(grade(c.mix, "raise"), c.raise);
}

// The cases bracket the bands: 0.45 is still "main", 0.30 and 0.15 are "also", 0.10 and 0.05 are
// "occasional", and 0.049 is no longer played.
INSTANTIATE_TEST_SUITE_P(
    Mixes, Grade,
    ::testing::Values(GradeCase{{0.50, 0.45, 0.05}, "main", "main", "occasional"},
                      GradeCase{{0.30, 0.60, 0.10}, "also", "main", "occasional"},
                      GradeCase{{1.0, 0.0, 0.0}, "main", "not_played", "not_played"},
                      GradeCase{{0.48, 0.52, 0.0}, "main", "main", "not_played"},
                      // Shares written with few decimals still reach their band edge.
                      GradeCase{{0.0, 0.85, 0.15}, "not_played", "main", "also"},
                      GradeCase{{0.0, 0.951, 0.049}, "not_played", "main", "not_played"},
                      // An empty mix has no main play.
                      GradeCase{{0.0, 0.0, 0.0}, "not_played", "not_played", "not_played"}));

TEST(Grade, UnknownActionIsNotPlayed) {
  EXPECT_EQ(grade({0.0, 0.0, 0.0}, "check"), "not_played");
  // The names come in fold, call order, not by share: fold at 0.48 precedes call at 0.52.
  EXPECT_EQ(main_actions({0.48, 0.52, 0.0}), (std::vector<std::string>{"fold", "call"}));
  EXPECT_EQ(main_actions({1.0, 0.0, 0.0}), (std::vector<std::string>{"fold"}));
  EXPECT_EQ(band_count("also"), "good");
  EXPECT_EQ(band_count("not_played"), "miss");
  EXPECT_EQ(band_text("occasional"), "played occasionally");
  EXPECT_EQ(action_label("raise"), "3-bet");
}

TEST(ShownPercent, Table) {
  // Shares are rounded to steps of five with halves going up: 0.125 is 2.5 steps and reads "~15%".
  // The ends differ: 0.98 would round to 100 but stays at "~95%", since "100%" starts at 0.995,
  // and 0.04 reads "rarely" while 0.0005 has no text at all.
  const std::vector<std::pair<double, std::string>> cases{
      {0.9951, "100%"}, {0.995, "100%"}, {0.0004, ""},    {0.0005, ""},
      {0.04, "rarely"}, {0.05, "~5%"},   {0.125, "~15%"}, {0.974, "~95%"},
      {0.98, "~95%"},   {0.33, "~35%"},  {0.0, ""},       {0.06, "~5%"}};
  for (const auto& [share, text] : cases) EXPECT_EQ(shown_percent(share), text) << share;
}

// An action is dropped when its text is empty, so a share of 0.04 stays as "rarely". The part
// keeps the exact share beside the rounded text, 0.96 with "~95%".
TEST(MixParts, LeavesOutWhatIsNotShown) {
  EXPECT_EQ(mix_parts({0.7, 0.3, 0.0}),
            (std::vector<MixPart>{{"fold", 0.7, "~70%"}, {"call", 0.3, "~30%"}}));
  EXPECT_EQ(mix_parts({0.96, 0.0, 0.04}),
            (std::vector<MixPart>{{"fold", 0.96, "~95%"}, {"raise", 0.04, "rarely"}}));
}

// An ace decides before the broadway test when suited, so AKs is a suited ace while AKo is an
// offsuit broadway. Ten is the lowest broadway card: JTs counts, K9s does not.
TEST(HandGroup, SixGroups) {
  const std::vector<std::pair<const char*, const char*>> cases{
      {"AA", "pocket pairs"},         {"22", "pocket pairs"},
      {"AKs", "suited aces"},         {"A2s", "suited aces"},
      {"KQs", "suited broadways"},    {"JTs", "suited broadways"},
      {"T9s", "other suited hands"},  {"K9s", "other suited hands"},
      {"AKo", "offsuit broadways"},   {"QTo", "offsuit broadways"},
      {"A9o", "other offsuit hands"}, {"72o", "other offsuit hands"}};
  for (const auto& [hand, group] : cases) EXPECT_EQ(hand_group(hand), group) << hand;
}

TEST(Matchups, TrainableAreTheVerifiedCharts) {
  // The loops try every ordered pair, a seat against itself included, so a matchup that wrongly
  // becomes trainable changes the count.
  int trainable = 0;
  for (std::string_view seat : SEATS) {
    for (std::string_view opener : SEATS) {
      if (matchup_trainable(seat, opener)) ++trainable;
    }
  }
  EXPECT_EQ(trainable, 13);
  EXPECT_TRUE(matchup_trainable("BB", "BTN"));
  EXPECT_FALSE(matchup_trainable("MP", "UTG"));  // 3-bet frequencies only
  EXPECT_FALSE(matchup_trainable("CO", "UTG"));
  EXPECT_FALSE(matchup_trainable("UTG", "MP"));  // no chart
  EXPECT_FALSE(matchup_trainable("SB", "BB"));   // the big blind never opens
  EXPECT_FALSE(matchup_trainable("BB", "BTN/SB"));

  EXPECT_EQ(matchup_label("BB", "BTN"), "BB vs BTN");
  EXPECT_EQ(open_size("CO"), 2.3);
  // A seat that never opens makes open_size throw, while threebet_size gives a result that tests
  // false for such a matchup.
  EXPECT_THROW(open_size("BB"), base::ValueError);
  EXPECT_EQ(spot_key("BB", "BTN"), (HeadsUpKey{"BB", "BTN", 2.5}));
  EXPECT_EQ(threebet_size("BB", "BTN"), 13.0);
  EXPECT_FALSE(threebet_size("SB", "BB"));

  EXPECT_FALSE(solver_mix("MP", "UTG", "AA"));
  const auto t9s = solver_mix("BB", "BTN", "T9s");
  ASSERT_TRUE(t9s);
  EXPECT_DOUBLE_EQ(t9s->raise, 0.605);
  EXPECT_DOUBLE_EQ(t9s->call, 0.395);
  // A weak hand in an answered matchup is a pure fold, which differs from the empty result for a
  // matchup without an answer.
  EXPECT_EQ(solver_mix("BB", "BTN", "72o"), (ActionMix{1.0, 0.0, 0.0}));
}

// Keeps only the labels, so the neighbour tests do not depend on the frequencies in the chart.
std::vector<std::string> hands_of(const std::vector<std::pair<std::string, ActionMix>>& list) {
  std::vector<std::string> out;
  for (const auto& [hand, mix] : list) out.push_back(hand);
  return out;
}

// Neighbours share the high card and the suitedness and differ by one step in the low card; pairs
// step to the next pair. The hand itself is in the list, stronger hands come first, and at the end
// of a row one side is missing, as for AKs and K2o.
TEST(Neighbours, ChartRowAroundTheHand) {
  using V = std::vector<std::string>;
  EXPECT_EQ(hands_of(neighbours("BB", "BTN", "AKs")), (V{"AKs", "AQs"}));
  EXPECT_EQ(hands_of(neighbours("BB", "BTN", "K2o")), (V{"K3o", "K2o"}));
  EXPECT_EQ(hands_of(neighbours("BB", "BTN", "TT")), (V{"JJ", "TT", "99"}));
  EXPECT_EQ(hands_of(neighbours("BB", "BTN", "KJs")), (V{"KQs", "KJs", "KTs"}));
  EXPECT_EQ(hands_of(neighbours("BB", "BTN", "22")), (V{"33", "22"}));
  // No answer, no neighbour; a label outside the notation has no row.
  EXPECT_TRUE(neighbours("MP", "UTG", "KJs").empty());
  EXPECT_TRUE(neighbours("BB", "BTN", "KAs").empty());
  EXPECT_TRUE(neighbours("BB", "BTN", "").empty());
}

// The continue share of a hand as the line shows it, read from the shipped chart.
std::string continue_text(std::string_view seat, std::string_view opener, std::string_view hand) {
  auto mix = gto_action_mix("vs_open", seat, opener, hand);
  EXPECT_TRUE(mix.has_value()) << hand;
  std::string shown = shown_percent(1.0 - mix.value_or(ActionMix{}).fold);
  return std::string(hand) + " " + (shown.empty() ? "never" : shown);
}

TEST(RangeContext, OneLine) {
  // 72o is absent from the chart, so the solver never continues with it.
  EXPECT_EQ(range_context("BB", "BTN", "72o"), "BB vs BTN (2.5bb open): the solver continues " +
                                                   continue_text("BB", "BTN", "73o") +
                                                   " \xC2\xB7 72o never.");
  // The bytes C2 B7 are a middle dot in UTF-8. The space after the escape is needed, because a hex
  // escape swallows any hex digit that follows it.
  EXPECT_EQ(range_context("BTN", "CO", "A4s"),
            "BTN vs CO (2.3bb open): the solver continues " + continue_text("BTN", "CO", "A5s") +
                " \xC2\xB7 " + continue_text("BTN", "CO", "A4s") + " \xC2\xB7 " +
                continue_text("BTN", "CO", "A3s") + ".");
  // The first 27 characters suffice to show that a whole open size is written "3bb", without a
  // decimal.
  EXPECT_EQ(range_context("BB", "SB", "AA").substr(0, 27), "BB vs SB (3bb open): the so");
}

// Actions are listed by falling count, ties in fold, call, 3-bet order, and zero counts are left
// out. An empty record has a fold rate of 0.0 instead of a division by zero.
TEST(Record, TextAndRates) {
  EXPECT_EQ(rec(3, 3, 1).text(), "fold 3, call 3, 3-bet 1");
  EXPECT_EQ(rec(0, 2, 5).text(), "3-bet 5, call 2");
  EXPECT_EQ(rec(1200, 0, 0).text(), "fold 1,200");
  EXPECT_EQ(Record{}.text(), "");
  EXPECT_EQ(Record{}.fold_rate(), 0.0);
  EXPECT_EQ(rec(7, 2, 1).fold_rate(), 0.7);
}

struct ClassifyCase {
  ActionMix mix;
  Record record;
  // The flags stand in the order leak, boundary, control.
  SpotKinds kinds;
};
void PrintTo(const ClassifyCase& c, std::ostream* os) {
  *os << c.mix.fold << "/" << c.mix.call << "/" << c.mix.raise << " with " << c.record.text();
}
class Classify : public ::testing::TestWithParam<ClassifyCase> {};

// A leak needs a fold rate well above the solver's: 7 of 10 against 0.4 is 0.3 over and counts, 3
// of 10 against 0.1 is 0.2 over and does not. A boundary depends on the mix alone, through a
// second action of at least 0.2 in these cases.
TEST_P(Classify, Kinds) {
  EXPECT_EQ(classify(GetParam().mix, GetParam().record), GetParam().kinds);
}

INSTANTIATE_TEST_SUITE_P(
    Spots, Classify,
    ::testing::Values(
        ClassifyCase{{0.4, 0.5, 0.1}, rec(7, 3, 0), {true, true, false}},  // leak and boundary
        ClassifyCase{{0.4, 0.5, 0.1}, {}, {false, true, false}},           // no decisions: no leak
        ClassifyCase{{0.96, 0.0, 0.04}, rec(5, 0, 0), {false, false, true}},  // control only
        ClassifyCase{{0.5, 0.5, 0.0}, rec(10, 0, 0), {false, true, false}},   // solver folds half
        ClassifyCase{{0.1, 0.9, 0.0}, rec(3, 7, 0), {false, false, false}},   // gap 0.2 only
        ClassifyCase{{0.1, 0.7, 0.2}, rec(4, 6, 0), {true, true, false}},     // second action 0.2
        ClassifyCase{{0.0, 1.0, 0.0}, rec(1, 0, 0), {true, false, false}},
        ClassifyCase{{0.85, 0.1, 0.05}, rec(9, 1, 0), {false, false, false}}));

// A filter that is not set admits everything. Matchups are ordered pairs of seat and opener, so BB
// against BTN does not admit BTN against BB.
TEST(Scope, MatchupsAndGroup) {
  const Scope all;
  EXPECT_TRUE(all.contains("BB", "BTN", "72o"));
  const Scope cell{std::vector<std::pair<std::string, std::string>>{{"BB", "BTN"}}, std::nullopt};
  EXPECT_TRUE(cell.contains("BB", "BTN", "72o"));
  EXPECT_FALSE(cell.contains("BTN", "BB", "72o"));
  const Scope group{std::nullopt, "suited aces"};
  EXPECT_TRUE(group.contains("SB", "CO", "A5s"));
  EXPECT_FALSE(group.contains("SB", "CO", "A5o"));
}

TEST(Candidates, OnlyAnswerableSpotsWithDecisionsInOrder) {
  const RecordMap records{
      {{"BB", "BTN", "T9s"}, rec(2, 1, 0)},
      {{"MP", "UTG", "AKs"}, rec(1, 0, 0)},  // untrained matchup
      {{"BB", "BTN", "KJs"}, {}},            // no decision
      {{"SB", "BTN", "A5s"}, rec(0, 0, 3)},
      {{"BB", "CO", "QQ"}, rec(1, 0, 0)},  // rejected by covered
      {{"BTN", "CO", "72o"}, rec(4, 0, 0)},
  };
  // Returning false drops the spot, whatever its hand.
  const CoveredFn covered = [](std::string_view seat, std::string_view opener, std::string_view) {
    return !(seat == "BB" && opener == "CO");
  };
  // Spots keep the order in which the records are listed: SB comes before BTN, which sorting by
  // seat would reverse.
  const auto spots = candidates(records, Scope{}, covered);
  ASSERT_EQ(spots.size(), 3u);
  EXPECT_EQ(spots[0].key(), (SpotKey{"BB", "BTN", "T9s"}));
  EXPECT_EQ(spots[1].key(), (SpotKey{"SB", "BTN", "A5s"}));
  EXPECT_EQ(spots[2].key(), (SpotKey{"BTN", "CO", "72o"}));
  EXPECT_EQ(spots[0].mix, *solver_mix("BB", "BTN", "T9s"));
  EXPECT_EQ(spots[0].record, rec(2, 1, 0));
  // The kind stays empty at this stage; candidates does not fill it in.
  EXPECT_TRUE(spots[0].kind.empty());
  EXPECT_EQ(spots[2].matchup(), "BTN vs CO");
  EXPECT_EQ(spots[2].group(), "other offsuit hands");
  EXPECT_EQ(spots[2].open_bb(), 2.3);
  EXPECT_TRUE(spots[2].threebet_bb());
  EXPECT_EQ(spots[2].key().text(), "BTN|CO|72o");

  const Scope aces{std::nullopt, "suited aces"};
  // AKs is a suited ace too, but its matchup has no answer, so the group filter does not bring it
  // back.
  const auto scoped = candidates(records, aces);
  ASSERT_EQ(scoped.size(), 1u);
  EXPECT_EQ(scoped[0].hand, "A5s");
}

// Excess is the folds made minus the folds the solver expects, summed per matchup. T9s gives 7 -
// 10 * 0.4 = 3 and 72o gives 1 - 2 * 1.0 = -1, so folding too little on one hand offsets the other
// and leaves 2. A matchup with no excess is still listed, with 0.
TEST(MatchupExcess, ExcessFoldsOverTheSolver) {
  std::vector<Spot> spots{
      {"BB", "BTN", "T9s", {0.4, 0.5, 0.1}, "", rec(7, 3, 0)},
      {"SB", "CO", "AA", {0.0, 0.0, 1.0}, "", rec(0, 0, 4)},
      {"BB", "BTN", "72o", {1.0, 0.0, 0.0}, "", rec(1, 1, 0)},
  };
  const auto excess = matchup_excess(spots);
  ASSERT_EQ(excess.size(), 2u);
  EXPECT_EQ(excess[0].first, "BB vs BTN");
  EXPECT_NEAR(excess[0].second, 3.0 - 1.0, 1e-12);
  EXPECT_EQ(excess[1].first, "SB vs CO");
  EXPECT_EQ(excess[1].second, 0.0);
  EXPECT_NEAR(matchup_excess({spots[0]})[0].second, 3.0, 1e-12);
}

}  // namespace
}  // namespace quillrake::core::coaching
