/*
 * Pins how counts of a villain's decisions become reads with a verdict and advice. Preflop rows
 * are compared with solver frequencies, postflop statistics with the Pool or with a ceiling on
 * folding. In both cases small samples and small gaps are dropped, and the remaining reads are
 * sorted by a score that weighs the gap by the sample. The sentence tests pass a fixed mix to the
 * detail functions and so do not depend on the charts, whereas the tests of preflop_reads and
 * gto_spot_frequencies take their expectations from the charts themselves.
 */
#include "core/coaching/villain_reads.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/analysis/hand_notation.h"
#include "core/coaching/gto_action_mix.h"
#include "core/coaching/gto_ranges.h"

namespace quillrake::core::coaching {
namespace {

using villain_reads::PostflopRead;
using villain_reads::PreflopRead;
using villain_reads::StatCounts;
using villain_reads::StatValues;
using villain_reads::VillainSpotRow;
namespace detail = villain_reads::detail;

constexpr const char* VS_OPEN = "vs_open";
// The seats change roles with the decision: under VS_OPEN the first seat defends and the second
// opened, here the first seat opened and the second made the 3-bet.
constexpr const char* VS_3BET = "facing_3bet_after_open";

// The two formatters take different units: pct a fraction from 0 to 1, pc a number that is already
// a percentage. Both round halves to the even digit, so 0.125 gives "12%" and 0.135 gives "14%",
// as 72.5 gives "72%" and 73.5 gives "74%".
TEST(VillainReadNumbers, PreflopAndPostflopFormats) {
  const std::vector<std::pair<double, std::string>> pct{
      {0.125, "12%"}, {0.3, "30%"}, {0.135, "14%"}, {0.0, "0%"}, {1.0, "100%"}, {0.055, "6%"}};
  for (const auto& [x, text] : pct) EXPECT_EQ(detail::pct(x), text) << x;
  // Small values keep one decimal unless it is zero: 0.25 reads "0.2%", while 0.04 and 0.96 round
  // to 0.0 and 1.0 and read "0%" and "1%".
  const std::vector<std::pair<double, std::string>> pc{
      {0.5, "0.5%"}, {0.04, "0%"},  {0.25, "0.2%"}, {0.96, "1%"}, {0.0, "0%"},
      {72.5, "72%"}, {73.5, "74%"}, {99.5, "100%"}, {1.0, "1%"},  {62.0, "62%"}};
  for (const auto& [x, text] : pc) EXPECT_EQ(detail::pc(x), text) << x;
  // A pair has 6 combinations of two suits out of four, a suited hand one per suit, and an offsuit
  // hand 4 * 3 = 12.
  EXPECT_EQ(detail::combos("AA"), 6);
  EXPECT_EQ(detail::combos("AKs"), 4);
  EXPECT_EQ(detail::combos("AKo"), 12);
}

struct SentenceCase {
  const char* decision;
  // The three counts add up to 100 in every case, so each can be read as the percentage in the
  // sentence; the test also expects n to be 100.
  long long folds, calls, raises;
  const char* key;
  const char* verdict;
  // The advice comes in two pieces that are shown one after the other, so rest brings its own
  // leading space or punctuation. Where bold is empty, rest is a whole sentence.
  const char* bold;
  const char* rest;
  const char* also;
};

// Decision and counts together are unique among the cases, so a failure points to its row.
void PrintTo(const SentenceCase& c, std::ostream* os) {
  *os << c.decision << " " << c.folds << "/" << c.calls << "/" << c.raises;
}

class PreflopSentences : public ::testing::TestWithParam<SentenceCase> {};

// The reference mix of every case: fold 50%, call 20%, raise 30%.
constexpr ActionMix SOLVER{0.5, 0.2, 0.3};

TEST_P(PreflopSentences, MatchTheTables) {
  const SentenceCase& c = GetParam();
  const bool vs_open = std::string(c.decision) == VS_OPEN;
  // Under VS_OPEN the villain is the BB facing a BTN open. Under VS_3BET the villain opened from
  // the CO and the reader is the 3-bettor on the BTN, which is why those sentences say "you're in
  // the BTN".
  const VillainSpotRow spot{c.decision, vs_open ? "BB" : "CO", "BTN", c.folds, c.calls, c.raises};
  const auto read = detail::preflop_read_against(spot, SOLVER, {});
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->key, c.key);
  EXPECT_EQ(read->verdict, c.verdict);
  EXPECT_EQ(read->advice.first, c.bold);
  EXPECT_EQ(read->advice.second, c.rest);
  EXPECT_EQ(read->also, c.also);
  EXPECT_EQ(read->n, 100);
  EXPECT_EQ(read->solver, SOLVER);
}

// The widest gap from the solver picks the key and the next one writes the also line. With
// 70/15/15 against 50/20/30 the gaps are +20, -5 and -15, so fold is the key and the 3-bet
// follows. With 62/0/38 they are +12, -20 and +8, so call is the key and fold follows. Each
// decision has one case for every action in both directions.
INSTANTIATE_TEST_SUITE_P(
    VillainReads, PreflopSentences,
    ::testing::Values(
        SentenceCase{VS_OPEN, 70, 15, 15, "fold", "Folds too much to BTN opens",
                     "Open wider from the BTN when they're in the BB",
                     ": they fold 70% where a solver folds 50%.",
                     "Also: they 3-bet 15% where a solver 3-bets 30%."},
        SentenceCase{VS_OPEN, 25, 35, 40, "fold", "Defends too wide vs BTN opens",
                     "Open tighter from the BTN when they're in the BB",
                     ", and value-bet thinner once they call: they continue 75% where a solver "
                     "continues 50%.",
                     "Also: they call 35% where a solver calls 20%."},
        SentenceCase{VS_OPEN, 55, 35, 10, "raise", "Rarely 3-bets vs BTN opens",
                     "Open wider from the BTN when they're in the BB",
                     ", and give their 3-bets credit: they 3-bet 10% where a solver 3-bets 30%.",
                     "Also: they call 35% where a solver calls 20%."},
        SentenceCase{VS_OPEN, 40, 5, 55, "raise", "3-bets too much vs BTN opens",
                     "4-bet and call their 3-bets wider",
                     " when you open the BTN when they're in the BB: they 3-bet 55% where a "
                     "solver 3-bets 30%.",
                     "Also: they call 5% where a solver calls 20%."},
        SentenceCase{VS_OPEN, 40, 45, 15, "call", "Flats too much vs BTN opens",
                     "Bet more postflop",
                     " after opening from the BTN when they're in the BB: they call 45% where a "
                     "solver calls 20%, so their calling range is weak.",
                     "Also: they 3-bet 15% where a solver 3-bets 30%."},
        SentenceCase{VS_OPEN, 62, 0, 38, "call", "Rarely flats vs BTN opens", "",
                     "They call 0% where a solver calls 20%: when they do continue the BTN when "
                     "they're in the BB, it's usually a 3-bet with a strong hand.",
                     "Also: they fold 62% where a solver folds 50%."},
        SentenceCase{VS_3BET, 70, 15, 15, "fold", "Folds to 3-bets too much", "3-bet them lighter",
                     " when they open from the CO and you're in the BTN: they fold 70% where a "
                     "solver folds 50%.",
                     "Also: they 4-bet 15% where a solver 4-bets 30%."},
        SentenceCase{VS_3BET, 25, 35, 40, "fold", "Rarely folds to a 3-bet",
                     "3-bet them for value only",
                     " when they open from the CO and you're in the BTN: they fold just 25% where "
                     "a solver folds 50%.",
                     "Also: they call 35% where a solver calls 20%."},
        SentenceCase{VS_3BET, 55, 35, 10, "raise", "Rarely 4-bets", "Their 4-bets are the nuts",
                     " when they open from the CO and you're in the BTN: they 4-bet 10% where a "
                     "solver 4-bets 30%.",
                     "Also: they call 35% where a solver calls 20%."},
        SentenceCase{VS_3BET, 40, 5, 55, "raise", "4-bets too much",
                     "Call or 5-bet their 4-bets wider",
                     " when they open from the CO and you're in the BTN: they 4-bet 55% where a "
                     "solver 4-bets 30%.",
                     "Also: they call 5% where a solver calls 20%."},
        SentenceCase{VS_3BET, 40, 45, 15, "call", "Calls 3-bets too much", "",
                     "They call 45% of 3-bets where a solver calls 20%.",
                     "Also: they 4-bet 15% where a solver 4-bets 30%."},
        SentenceCase{VS_3BET, 62, 0, 38, "call", "Rarely calls a 3-bet", "",
                     "They call 0% of 3-bets where a solver calls 20%.",
                     "Also: they fold 62% where a solver folds 50%."}));

TEST(PreflopRead, GatesTiesAndTheAlsoLine) {
  // The spot is fixed, so the cases below differ only in the counts and the solver mix.
  const auto read = [](long long f, long long c, long long r, ActionMix solver) {
    return detail::preflop_read_against({VS_OPEN, "BB", "BTN", f, c, r}, solver, {});
  };
  // 29 decisions: no read, however far off.
  EXPECT_FALSE(read(29, 0, 0, {0.0, 0.5, 0.5}));
  // 40 decisions with the largest gap at 0.05 (22 of 40 against 0.5): a read; at 0.049 none.
  const auto at_gap = read(22, 18, 0, {0.5, 0.45, 0.05});
  ASSERT_TRUE(at_gap);
  EXPECT_EQ(at_gap->key, "fold");
  EXPECT_FALSE(at_gap->big());
  EXPECT_FALSE(read(22, 18, 0, {0.501, 0.45, 0.049}));
  // Fold and raise off by the same amount: fold is the key.
  const auto tie = read(30, 10, 0, {0.5, 0.25, 0.25});
  ASSERT_TRUE(tie);
  EXPECT_EQ(tie->key, "fold");
  EXPECT_DOUBLE_EQ(tie->gap, 0.25);
  EXPECT_EQ(tie->also, "Also: they 3-bet 0% where a solver 3-bets 25%.");
  EXPECT_TRUE(tie->big());
  // The score is the gap times the share of 150 decisions that was reached, here 0.25 * 40 / 150,
  // about 0.067.
  EXPECT_DOUBLE_EQ(tie->score(), 0.25 * 40.0 / 150.0);
  // The second difference at 0.05 writes the line, at 0.049 it stays empty.
  EXPECT_EQ(read(18, 22, 0, {0.2, 0.5, 0.0})->also,
            "Also: they call 55% where a solver calls 50%.");
  EXPECT_EQ(read(18, 22, 0, {0.2, 0.501, 0.0})->also, "");
}

TEST(PreflopRead, ScoreTrustsSamplesUpTo150) {
  // Folding 300 of 300 against 0.5 is a gap of 0.5. Without the cap the sample would double it;
  // with the cap the score equals the gap.
  const auto big =
      detail::preflop_read_against({VS_OPEN, "BB", "BTN", 300, 0, 0}, {0.5, 0.25, 0.25}, {});
  ASSERT_TRUE(big);
  EXPECT_DOUBLE_EQ(big->score(), 0.5);
}

/// The first facing-3-bet spot the reference answers, with one hand it opens and 4-bets always.
struct ThreeBetSpot {
  // The unopened hand is a label for which gto_action_mix has no answer in this spot; the opened
  // hand has an answer with a fold share below 0.9.
  std::string opener, three_bettor, opened_hand, unopened_hand;
};

// Searches the charts for a usable spot instead of naming one, so the test using it does not hang
// on particular hands. The result is empty if no pair of seats offers both kinds of hand.
std::optional<ThreeBetSpot> find_three_bet_spot() {
  for (std::string_view opener : CHART_SEATS)
    for (std::string_view three_bettor : CHART_SEATS) {
      if (!villain_reads::gto_spot_frequencies(VS_3BET, opener, three_bettor)) continue;
      ThreeBetSpot spot{std::string(opener), std::string(three_bettor), "", ""};
      for (const auto& row : analysis::grid_layout())
        for (const std::string& label : row) {
          const auto mix = gto_action_mix(VS_3BET, opener, three_bettor, label);
          // The check for an empty field keeps the first match in grid order; later labels do not
          // overwrite it.
          if (!mix && spot.unopened_hand.empty()) spot.unopened_hand = label;
          if (mix && mix->fold < 0.9 && spot.opened_hand.empty()) spot.opened_hand = label;
        }
      // Both hands are needed. If one is missing, the search goes on to the next pair of seats
      // with a fresh spot.
      if (!spot.opened_hand.empty() && !spot.unopened_hand.empty()) return spot;
    }
  return std::nullopt;
}

TEST(PreflopReads, ShownHandsAreMarkedWhereTheReferenceFolds) {
  const auto spot = find_three_bet_spot();
  // The assertion has to come first, because the following lines dereference the optional.
  ASSERT_TRUE(spot.has_value());
  const villain_reads::ShownContinues shown{
      {{VS_3BET, spot->opener, spot->three_bettor}, {spot->unopened_hand, spot->opened_hand}}};
  // With 40 calls and nothing else, the call gap equals the solver's fold and raise shares
  // together, so neither of the other gaps can be wider and the read is about calling.
  const auto reads =
      villain_reads::preflop_reads({{VS_3BET, spot->opener, spot->three_bettor, 0, 40, 0}}, shown);
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0].key, "call");
  // The flag is true for the hand the reference has no answer for and false for the one it
  // continues with.
  EXPECT_EQ(reads[0].shown, (std::vector<villain_reads::ShownHand>{{spot->unopened_hand, true},
                                                                   {spot->opened_hand, false}}));
}

TEST(PreflopReads, OnlyAnsweredSpotsWithEnoughDecisionsBestScoreFirst) {
  std::vector<VillainSpotRow> spots{
      {VS_OPEN, "MP", "UTG", 100, 0, 0},     // a chart the reference does not support
      {VS_OPEN, "BTN/SB", "BB", 100, 0, 0},  // never answered
      {VS_OPEN, "BB", "BTN", 0, 29, 0},      // too few decisions
  };
  EXPECT_TRUE(villain_reads::preflop_reads(spots).empty());

  // Several answered spots, each far from the reference: reads come out sorted by score.
  for (std::string_view seat : CHART_SEATS)
    for (std::string_view opener : CHART_SEATS)
      if (villain_reads::gto_spot_frequencies(VS_OPEN, seat, opener))
        spots.push_back({VS_OPEN, std::string(seat), std::string(opener), 0, 0, 60});
  // These 200 calls count in full because the sample weight stops at 150, while the 60 raises
  // above weigh 60 / 150 = 0.4. The scores therefore differ by sample as well as by gap.
  for (std::string_view opener : CHART_SEATS)
    for (std::string_view bettor : CHART_SEATS)
      if (villain_reads::gto_spot_frequencies(VS_3BET, opener, bettor))
        spots.push_back({VS_3BET, std::string(opener), std::string(bettor), 0, 200, 0});
  const auto reads = villain_reads::preflop_reads(spots);
  // The three rows from the start of the test still give nothing, and every row added since must
  // give a read.
  ASSERT_EQ(reads.size(), spots.size() - 3);
  // Equal scores are allowed, so the order among ties is left open here.
  for (size_t i = 1; i < reads.size(); ++i) EXPECT_GE(reads[i - 1].score(), reads[i].score());
}

// Recomputes the weighted average for every pair of seats and compares it with the library,
// including the pairs for which there is no answer.
TEST(SpotFrequencies, WeighHandsByCombosAndTheOpenersFrequency) {
  int answered = 0;
  for (const char* decision : {VS_OPEN, VS_3BET})
    for (std::string_view seat : CHART_SEATS)
      for (std::string_view opp : CHART_SEATS) {
        const auto got = villain_reads::gto_spot_frequencies(decision, seat, opp);
        // The same sums written out directly.
        double weights = 0.0;
        // The loop only adds to these sums, so it relies on a default ActionMix starting at zero.
        ActionMix sums;
        // The chart is that of the acting seat, which in a facing-3-bet spot is the seat that
        // opened. The pointer is null if the seat has no opening chart.
        const OpenChart* opens = RFI_RANGES().find(std::string(seat));
        for (const auto& row : analysis::grid_layout())
          for (const std::string& label : row) {
            const auto mix = gto_action_mix(decision, seat, opp, label);
            if (!mix) continue;
            // A label of two characters is a pair, so label[2] is read only when a third character
            // exists.
            const double combos = label.size() == 2 ? 6 : label[2] == 's' ? 4 : 12;
            const double* open = opens ? opens->find(label) : nullptr;
            // Facing an open, any hand can be held and counts with all its combinations. Facing a
            // 3-bet, only opened hands can be held, so an offsuit hand opened half the time counts
            // 12 * 0.5 = 6, and a hand missing from the chart counts 0.
            const double w =
                std::string(decision) == VS_OPEN ? combos : combos * (open ? *open : 0.0);
            if (w <= 0) continue;
            weights += w;
            sums.fold += w * mix->fold;
            sums.call += w * mix->call;
            sums.raise += w * mix->raise;
          }
        SCOPED_TRACE(std::string(decision) + " " + std::string(seat) + " " + std::string(opp));
        // Only positive weights were added, so an exact zero means that no hand counted. The
        // library must then return nothing, and the division below must be skipped.
        if (weights == 0.0) {
          EXPECT_FALSE(got.has_value());
          continue;
        }
        ++answered;
        ASSERT_TRUE(got.has_value());
        EXPECT_NEAR(got->fold, sums.fold / weights, 1e-12);
        EXPECT_NEAR(got->call, sums.call / weights, 1e-12);
        EXPECT_NEAR(got->raise, sums.raise / weights, 1e-12);
        EXPECT_NEAR(got->fold + got->call + got->raise, 1.0, 1e-9);
      }
  // Without this check the test would also pass if every spot came back without an answer.
  EXPECT_GT(answered, 0);
  // A combined seat label and an unknown decision both give an empty result.
  EXPECT_FALSE(villain_reads::gto_spot_frequencies(VS_OPEN, "BTN/SB", "BB"));
  EXPECT_FALSE(villain_reads::gto_spot_frequencies("squeeze", "BB", "BTN"));
}

// Eight threads ask for the same spots at the same time, unknown decisions included, and each
// answer is compared with a later call from the main thread.
TEST(SpotFrequencies, MemoIsSafeFromSeveralThreads) {
  std::vector<std::tuple<std::string, std::string, std::string>> spots;
  for (const char* decision : {VS_OPEN, VS_3BET, "other"})
    for (std::string_view seat : CHART_SEATS)
      for (std::string_view opp : CHART_SEATS)
        spots.emplace_back(decision, std::string(seat), std::string(opp) + "");
  // Each thread walks the spots from a different start so first computations collide.
  std::vector<std::vector<std::optional<ActionMix>>> results(8);
  std::vector<std::thread> threads;
  // The index t is captured by value, because the loop moves on while the earlier threads still
  // use it.
  for (size_t t = 0; t < results.size(); ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < spots.size(); ++i) {
          const auto& [d, s, o] = spots[(i + t * 7) % spots.size()];
          const auto mix = villain_reads::gto_spot_frequencies(d, s, o);
          // Only the first round is recorded, one result per spot; the later rounds repeat the
          // calls while other threads may still be at work.
          if (round == 0) results[t].push_back(mix);
        }
    });
  // All threads must have finished before their results are read.
  for (auto& th : threads) th.join();
  for (size_t t = 0; t < results.size(); ++t)
    for (size_t i = 0; i < spots.size(); ++i) {
      // This is the index formula of the threads again; it maps result i back to its spot, so the
      // two must change together.
      const auto& [d, s, o] = spots[(i + t * 7) % spots.size()];
      EXPECT_EQ(results[t][i], villain_reads::gto_spot_frequencies(d, s, o));
    }
}

// Of five rows only the first two count. The summary averages the villain and the solver over the
// same rows with the same weights, so the two rates can be compared.
TEST(PreflopSummary, WeighsVsOpenSpotsByDecisions) {
  const ActionMix vs_btn{0.5, 0.2, 0.3};
  const ActionMix vs_co{0.6, 0.2, 0.2};
  // The lookup goes by opponent alone. BB against CO therefore has a reference and falls out only
  // through its 29 decisions.
  const auto solver = [&](const VillainSpotRow& spot) -> std::optional<ActionMix> {
    if (spot.opponent_position == "BTN") return vs_btn;
    if (spot.opponent_position == "CO") return vs_co;
    return std::nullopt;
  };
  const std::vector<VillainSpotRow> spots{
      {VS_OPEN, "BB", "BTN", 53, 27, 20},  // folds 0.53: 0.03 above
      {VS_OPEN, "SB", "CO", 31, 9, 10},    // folds 0.62: 0.02 above
      {VS_3BET, "BTN", "BB", 90, 5, 5},    // not facing an open
      {VS_OPEN, "BB", "UTG", 80, 10, 10},  // no reference
      {VS_OPEN, "BB", "CO", 29, 0, 0},     // too few
  };
  const auto summary = detail::preflop_summary_with(spots, solver);
  ASSERT_TRUE(summary.has_value());
  ASSERT_EQ(summary->spots.size(), 2u);
  // The decisions are 53 + 27 + 20 = 100 and 31 + 9 + 10 = 50.
  EXPECT_EQ(summary->decisions, 150);
  // Folding 0.03 above the solver is enough for this list, 0.02 is not; the second spot stays in
  // spots only.
  ASSERT_EQ(summary->fold_more.size(), 1u);
  EXPECT_EQ(summary->fold_more[0].row.opponent_position, "BTN");
  EXPECT_NEAR(summary->three_bet, 30.0 / 150.0, 1e-12);
  // The solver's 3-bet rate is weighted by the villain's decisions: 100 * 0.3 + 50 * 0.2 = 40 of
  // 150, about 0.267, against the villain's 30 of 150.
  EXPECT_NEAR(summary->solver_three_bet, (100 * 0.3 + 50 * 0.2) / 150.0, 1e-12);
  EXPECT_DOUBLE_EQ(summary->spots[1].fold, 0.62);

  // The three rejected rows on their own give no summary at all, not one filled with zeros.
  EXPECT_FALSE(detail::preflop_summary_with({spots[2], spots[3], spots[4]}, solver));
  EXPECT_FALSE(villain_reads::preflop_summary({{VS_3BET, "SB", "BB", 100, 0, 0}}));
}

/// Values, chances and Pool for one statistic.
struct Post {
  StatValues values;
  StatCounts counts;
  StatValues pool;
  // All figures except the count n are percentages from 0 to 100. The ceiling on folding travels
  // in values under the id with "_mdf" appended, and that key exists only when a ceiling is given.
  // Returning the object lets calls be chained.
  Post& add(const std::string& id, std::optional<double> them, long long n, std::optional<double> p,
            std::optional<double> mdf = std::nullopt) {
    values[id] = them;
    counts[id] = n;
    pool[id] = p;
    if (mdf) values[id + "_mdf"] = mdf;
    return *this;
  }
  // The reads are returned by value, so a chain may start from a temporary Post that ends with the
  // statement.
  std::vector<PostflopRead> reads() const {
    return villain_reads::postflop_reads(values, counts, pool);
  }
};

TEST(PostflopReads, SentencesAgainstThePool) {
  // The fold statistic comes first because its score is higher: 14 points at full weight, against
  // 11.75 * 60 / 150 = 4.7 for the probe.
  const auto reads =
      Post{}.add("flop_fold_cbet", 62.0, 200, 48.0).add("turn_probe", 0.5, 60, 12.25).reads();
  ASSERT_EQ(reads.size(), 2u);
  const PostflopRead& fold = reads[0];
  EXPECT_EQ(fold.stat_id, "flop_fold_cbet");
  EXPECT_EQ(fold.street, "Flop");
  EXPECT_EQ(fold.name, "Fold to a c-bet");
  EXPECT_EQ(fold.kind, "fold");
  EXPECT_EQ(fold.verdict, "Folds too much");
  EXPECT_TRUE(fold.high);
  EXPECT_DOUBLE_EQ(fold.gap, 14.0);
  // Gaps are in percentage points here; 14 is not big, while 15 is in the next test.
  EXPECT_FALSE(fold.big());
  EXPECT_EQ(fold.advice.first, "C-bet the flop more often when you raised preflop.");
  EXPECT_EQ(fold.advice.second, " They fold 62% to flop c-bets, where the Pool folds 48%.");

  const PostflopRead& probe = reads[1];
  EXPECT_EQ(probe.verdict, "Less than the Pool");
  EXPECT_FALSE(probe.high);
  EXPECT_FALSE(probe.mdf.has_value());
  EXPECT_EQ(probe.advice.first, "Check back the flop more, because they rarely lead the turn.");
  // Both number formats meet in this sentence: 0.5 keeps its decimal, 12.25 is cut to "12%".
  EXPECT_EQ(probe.advice.second,
            " They lead 0.5% of turns after the raiser checks the flop back, where the Pool "
            "leads 12%.");
}

// At 70 the villain folds 15 points above the ceiling of 55, so the gap is 15 and not the 5 points
// to the Pool, which would be too small for a read. The advice then names the ceiling first and
// the Pool in brackets.
TEST(PostflopReads, AFoldRateFarAboveTheCeilingIsJudgedAgainstIt) {
  const auto over = Post{}.add("river_fold_cbet", 70.0, 150, 65.0, 55.0).reads();
  ASSERT_EQ(over.size(), 1u);
  EXPECT_DOUBLE_EQ(over[0].gap, 15.0);
  EXPECT_TRUE(over[0].high);
  EXPECT_TRUE(over[0].big());
  EXPECT_EQ(over[0].mdf, 55.0);
  EXPECT_EQ(over[0].verdict, "Folds too much");
  EXPECT_EQ(over[0].advice.first, "Barrel the river more.");
  EXPECT_EQ(over[0].advice.second,
            " They fold 70% to river c-bets, where the bet sizes they faced only justify folding "
            "55% (the Pool folds 65%).");
  // At 150 chances the weight is 1, so score and gap are equal.
  EXPECT_DOUBLE_EQ(over[0].score(), 15.0);

  // 64 is within 10 points of the ceiling: judged against the Pool, a gap of 1.
  EXPECT_TRUE(Post{}.add("river_fold_cbet", 64.0, 150, 65.0, 55.0).reads().empty());
  // Below the Pool but far above the ceiling still reads as folding too much.
  const auto low = Post{}.add("flop_fold_xr", 40.0, 100, 60.0, 20.0).reads();
  ASSERT_EQ(low.size(), 1u);
  EXPECT_TRUE(low[0].high);
  EXPECT_DOUBLE_EQ(low[0].gap, 20.0);
  EXPECT_EQ(low[0].verdict, "Folds too much");
}

TEST(PostflopReads, GatesAndOrder) {
  // A read needs at least 30 chances and a gap of 8 points, and a missing villain or Pool value
  // gives none. The score is the gap times chances / 150, capped at 1: 8 * 30 / 150 = 1.6, and 20
  // * 75 / 150 = 10.
  const auto reads = Post{}
                         .add("flop_cbet", 78.0, 30, 70.0)  // gap 8 at 30: score 1.6
                         .add("turn_cbet", 50.0, 29, 10.0)  // too few chances
                         .add("flop_xr", 20.0, 100, 12.1)   // gap 7.9: no read
                         .add("flop_float", std::nullopt, 100, 10.0)
                         .add("turn_probe", 40.0, 100, std::nullopt)
                         .add("river_probe", 30.0, 150, 20.0)     // score 10
                         .add("flop_donk", 20.0, 300, 10.0)       // score 10, later
                         .add("turn_fold_probe", 30.0, 75, 50.0)  // score 10
                         .reads();
  std::vector<std::string> ids;
  for (const auto& r : reads) ids.push_back(r.stat_id);
  // Three reads share the score 10, so this also fixes the order among ties, which is not
  // alphabetical.
  EXPECT_EQ(ids,
            (std::vector<std::string>{"river_probe", "flop_donk", "turn_fold_probe", "flop_cbet"}));
  EXPECT_NEAR(reads.back().score(), 1.6, 1e-12);
  // The gap counts by size in both directions: 20 points below the Pool rank like 10 points above
  // it at twice the weight, and only the verdict tells them apart.
  EXPECT_EQ(reads[2].verdict, "Rarely folds");
  EXPECT_EQ(reads[2].advice.second, " They fold 30% to turn leads, where the Pool folds 50%.");
  // Adding or removing a postflop statistic means updating this count.
  EXPECT_EQ(villain_reads::POSTFLOP().size(), 14u);
}

}  // namespace
}  // namespace quillrake::core::coaching
