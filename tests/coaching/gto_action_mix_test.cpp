/*
 * Checks gto_action_mix, which turns a decision type, two seats and a hand label into fold, call
 * and raise shares, or into no answer. A table of worked results pins single spots. Two sweeps
 * then walk the keys of THREEBET_SIZES_BB and compare whether a spot is answered with what the
 * range charts and the data quality register predict. The remaining tests cover rounding of the
 * fold share, a first use of the tables by racing threads, and the keys of the mix and its JSON
 * form. The expected shares repeat rows of the charts, so new chart data can fail them without a
 * code change.
 */
#include "core/coaching/gto_action_mix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/analysis/hand_notation.h"
#include "core/coaching/gto_data_quality.h"
#include "core/coaching/gto_ranges.h"

namespace quillrake::core::coaching {
namespace {

std::vector<std::string> all_labels() {
  std::vector<std::string> out;
  for (const auto& row : analysis::grid_layout()) out.insert(out.end(), row.begin(), row.end());
  return out;
}

// Leaves room for binary rounding, since shares such as 0.605 and 0.395 have no exact double, but
// not for a real difference in a chart value.
constexpr double EXACT = 1e-12;

// The fatal assertion returns from this helper only. That keeps the lines below from reading an
// empty optional, while the calling test goes on with its next hand.
void expect_mix(const std::optional<ActionMix>& got, double fold, double call, double raise) {
  ASSERT_TRUE(got.has_value());
  EXPECT_NEAR(got->fold, fold, EXACT);
  EXPECT_NEAR(got->call, call, EXACT);
  EXPECT_NEAR(got->raise, raise, EXACT);
  // A fold of -1e-13 would pass the tolerance above, so the sign is checked on its own.
  EXPECT_GE(got->fold, 0.0);
}

struct MixCase {
  const char* decision;
  const char* position;
  const char* opponent;
  const char* hand;  // nullptr: every label and some non-labels
  // Empty means the look-up must refuse to answer, which is not the same as a mix that folds with
  // share 1.
  std::optional<ActionMix> expected;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to describe the
// parameter in failures. The null check matters because streaming a null const char* is undefined.
void PrintTo(const MixCase& c, std::ostream* os) {
  *os << c.decision << " " << c.position << " vs " << c.opponent << " "
      << (c.hand ? c.hand : "<any hand>");
}

class WorkedResultTest : public ::testing::TestWithParam<MixCase> {};

TEST_P(WorkedResultTest, MatchesTheReference) {
  const MixCase& c = GetParam();
  std::vector<std::string> hands;
  if (c.hand) {
    hands.push_back(c.hand);
  } else {
    // A refused spot must be refused whatever the hand text is, so strings that are no grid label
    // join the sweep.
    hands = all_labels();
    hands.insert(hands.end(), {"", "XYZ", "KAs", "72x"});
  }
  for (const std::string& hand : hands) {
    SCOPED_TRACE(hand);
    const auto got = gto_action_mix(c.decision, c.position, c.opponent, hand);
    if (!c.expected) {
      EXPECT_FALSE(got.has_value());
    } else {
      expect_mix(got, c.expected->fold, c.expected->call, c.expected->raise);
    }
  }
}

const ActionMix FOLDS{1.0, 0.0, 0.0};

// T9s has 3bet 0.605 and call 0.395 in the BB vs BTN chart, so nothing is left for fold; 22 for
// BTN vs CO has call 0.08, which leaves fold 0.92. When facing a 3-bet the first seat is the
// opener and the second the 3-bettor, the reverse of the chart key: SB vs BB reads the chart of BB
// against SB, where A5s has 4bet 0.36 and call 0.64. For AKo there, allin 0.21 and 4bet 0.79 add
// up to raise 1.
INSTANTIATE_TEST_SUITE_P(
    Spots, WorkedResultTest,
    ::testing::Values(
        MixCase{"vs_open", "BB", "BTN", "T9s", ActionMix{0.0, 0.395, 0.605}},
        MixCase{"vs_open", "BB", "BTN", "72o", FOLDS},
        MixCase{"vs_open", "BB", "BTN", "AA", ActionMix{0.0, 0.0, 1.0}},
        MixCase{"vs_open", "BB", "BTN", "77", ActionMix{0.0, 0.93, 0.07}},
        MixCase{"vs_open", "BTN", "CO", "22", ActionMix{0.92, 0.08, 0.0}},
        MixCase{"vs_open", "CO", "UTG", nullptr, std::nullopt},
        MixCase{"vs_open", "MP", "UTG", nullptr, std::nullopt},
        MixCase{"vs_open", "UTG", "MP", nullptr, std::nullopt},
        MixCase{"vs_open", "SB", "BB", nullptr, std::nullopt},
        MixCase{"vs_open", "BB", "BTN/SB", nullptr, std::nullopt},
        MixCase{"vs_open", "BTN", "BTN", nullptr, std::nullopt},
        MixCase{"facing_3bet_after_open", "SB", "BB", "AKo", ActionMix{0.0, 0.0, 1.0}},
        MixCase{"facing_3bet_after_open", "SB", "BB", "A5s", ActionMix{0.0, 0.64, 0.36}},
        MixCase{"facing_3bet_after_open", "UTG", "MP", "A2s", FOLDS},
        MixCase{"facing_3bet_after_open", "UTG", "MP", "65s", std::nullopt},
        MixCase{"facing_3bet_after_open", "CO", "BTN", "KQo", std::nullopt},
        MixCase{"facing_3bet_after_open", "BB", "SB", nullptr, std::nullopt},
        MixCase{"facing_3bet_after_open", "BTN/SB", "BB", nullptr, std::nullopt},
        // squeeze spots and unknown decision types are never graded
        MixCase{"squeeze", "BB", "UTG", nullptr, std::nullopt},
        MixCase{"", "BB", "BTN", nullptr, std::nullopt},
        MixCase{"VS_OPEN", "BB", "BTN", nullptr, std::nullopt}));

// The keys come from the size table rather than from the range charts, so a spot that has a size
// but no chart is swept too and must go unanswered. The static is built on the first call and
// lives to the end of the program, which keeps the returned reference valid.
const std::vector<HeadsUpKey>& heads_up_keys() {
  static const std::vector<HeadsUpKey> keys = [] {
    std::vector<HeadsUpKey> out;
    for (const auto& [key, size] : THREEBET_SIZES_BB()) out.push_back(key);
    return out;
  }();
  return keys;
}

TEST(GtoActionMix, ACoveredVsOpenChartAnswersTheWholeGrid) {
  int covered = 0;
  for (const HeadsUpKey& key : heads_up_keys()) {
    SCOPED_TRACE(key.seat + " vs " + key.opener);
    // A chart alone is not enough. CO vs UTG has one, but the register marks it unsupported
    // because its calls are not recorded, so no answer is expected there.
    const bool answers = THREEBET_RANGES().contains(key) && spot_supported("THREEBET_RANGES", key);
    covered += answers ? 1 : 0;
    for (const std::string& hand : all_labels()) {
      const auto mix = gto_action_mix("vs_open", key.seat, key.opener, hand);
      ASSERT_EQ(mix.has_value(), answers) << hand;
      if (!mix) continue;
      EXPECT_GE(mix->fold, 0.0) << hand;
      EXPECT_GE(mix->call, 0.0) << hand;
      EXPECT_GE(mix->raise, 0.0) << hand;
      EXPECT_NEAR(mix->fold + mix->call + mix->raise, 1.0, 1e-9) << hand;
      // A hand left out of an answered chart is folded with share 1, as 72o is for BB vs BTN. The
      // chart pointer is not null here, because a mix exists only where contains(key) held.
      if (!THREEBET_RANGES().find(key)->find(hand)) {
        EXPECT_EQ(*mix, FOLDS) << hand;
      }
    }
    // a text that is no hand label is an absent hand
    const auto odd = gto_action_mix("vs_open", key.seat, key.opener, "AKx");
    EXPECT_EQ(odd.has_value(), answers);
    if (odd) {
      EXPECT_EQ(*odd, FOLDS);
    }
  }
  // Without this floor the sweep would also pass if no spot were answered at all.
  EXPECT_GE(covered, 2);  // BB vs BTN and BTN vs CO are in every shipped file
}

// Here key.opener answers the 3-bet of key.seat, so the seats are passed in swapped order. Being
// opened decides whether there is an answer, and the 4-bet chart only decides the mix. A2s is
// opened by UTG and missing from the MP/UTG 4-bet chart, so it folds; 65s is in that chart with
// call 1 but UTG does not open it, so it has no answer.
TEST(GtoActionMix, FacingA3BetAnswersOnlyTheOpenersOpeningHandsLessGaps) {
  for (const HeadsUpKey& key : heads_up_keys()) {
    SCOPED_TRACE(key.opener + " 3-bet by " + key.seat);
    const OpenChart* opens = RFI_RANGES().find(key.opener);
    const bool charted = FOURBET_RANGES().contains(key);
    size_t answered = 0;
    for (const std::string& hand : all_labels()) {
      const auto mix = gto_action_mix("facing_3bet_after_open", key.opener, key.seat, hand);
      const double* open = opens ? opens->find(hand) : nullptr;
      const bool expected =
          charted && open && *open > 0.0 && !is_gap("RFI_RANGES", key.opener, hand);
      ASSERT_EQ(mix.has_value(), expected) << hand;
      answered += mix ? 1 : 0;
      if (mix) {
        EXPECT_NEAR(mix->fold + mix->call + mix->raise, 1.0, 1e-9) << hand;
      }
    }
    EXPECT_LE(answered, opens ? opens->size() : 0u);
    // KQo is in none of the five opening charts, so it stays unanswered even against BB's 3-bet of
    // SB, where the 4-bet chart has a row for it.
    EXPECT_FALSE(gto_action_mix("facing_3bet_after_open", key.opener, key.seat, "KQo"));
    EXPECT_FALSE(gto_action_mix("facing_3bet_after_open", key.opener, key.seat, "AKx"));
    if (key.opener == "UTG") {
      EXPECT_FALSE(gto_action_mix("facing_3bet_after_open", "UTG", key.seat, "65s"));
      EXPECT_FALSE(gto_action_mix("facing_3bet_after_open", "UTG", key.seat, "54s"));
    }
  }
}

// These two charts give a 3-bet share without a call share, so the rest cannot be split between
// call and fold. The raise size does not depend on that split and stays available.
TEST(GtoActionMix, TheThreeBetOnlyChartsAnswerNothingButKeepTheirSizes) {
  for (const char* seat : {"MP", "CO"}) {
    const HeadsUpKey key{seat, "UTG", 2.0};
    EXPECT_FALSE(spot_supported("THREEBET_RANGES", key));
    ASSERT_NE(THREEBET_SIZES_BB().find(key), nullptr);
    EXPECT_EQ(*THREEBET_SIZES_BB().find(key), 6.5);
    for (const std::string& hand : all_labels())
      EXPECT_FALSE(gto_action_mix("vs_open", seat, "UTG", hand)) << seat << " " << hand;
  }
}

TEST(GtoActionMix, ACallAndRaiseThatFillTheMixLeaveNoNegativeFold) {
  // T9s 0.605 + 0.395 and K9o 0.525 + 0.475 fill the mix; whatever the rounding, fold is >= 0.
  for (const char* hand : {"T9s", "K9o", "77", "QJs", "AA"}) {
    const auto mix = gto_action_mix("vs_open", "BB", "BTN", hand);
    ASSERT_TRUE(mix) << hand;
    // The lower bound catches a sum that overshoots 1 by rounding, the upper bound a share that
    // got lost on the way.
    EXPECT_GE(mix->fold, 0.0) << hand;
    EXPECT_LT(mix->fold, 1e-12) << hand;
  }
  // TT: allin 0.441 + 4bet 0.559
  const auto tt = gto_action_mix("facing_3bet_after_open", "SB", "BB", "TT");
  // SB's opening chart decides whether TT is answered at all; when it is, raise takes it all.
  if (tt) {
    expect_mix(tt, 0.0, 0.0, 1.0);
  }
}

// Under ctest each test runs in its own process, so this is the tables' first use.
TEST(GtoActionMix, ThreadsThatRaceToTheFirstLookUpSeeTheSameTables) {
  const std::vector<std::string> hands = all_labels();
  // Sized before the threads start, so each thread appends to an element of its own that does not
  // move. Growing the outer vector while they run would leave their captured references dangling.
  std::vector<std::vector<std::optional<ActionMix>>> seen(8);
  std::vector<std::thread> threads;
  for (auto& out : seen)
    threads.emplace_back([&hands, &out] {
      for (const std::string& hand : hands) {
        out.push_back(gto_action_mix("vs_open", "BB", "BTN", hand));
        out.push_back(gto_action_mix("facing_3bet_after_open", "SB", "BB", hand));
      }
    });
  // The joins must come before the results are read, since they make the writes of each thread
  // visible here.
  for (auto& t : threads) t.join();
  for (const auto& out : seen) EXPECT_EQ(out, seen.front());
  EXPECT_EQ(seen.front().size(), 2 * hands.size());
}

TEST(ActionMix, KeysAndJsonForm) {
  ActionMix mix{0.25, 0.5, 0.25};
  *mix.find("call") = 0.75;
  EXPECT_EQ(mix.call, 0.75);
  // allin is an action of the 4-bet charts, not a key of the mix, so the look-up gives null rather
  // than the raise share.
  EXPECT_EQ(mix.find("allin"), nullptr);
  const base::Json json = to_json(ActionMix{1.0, 0.0, 0.0});
  std::vector<std::string> keys;
  for (const auto& [k, v] : json.items()) keys.push_back(k);
  // fold ahead of call shows that the object keeps the order of to_json; an object with sorted
  // keys would put call first.
  EXPECT_EQ(keys, (std::vector<std::string>{"fold", "call", "raise"}));
  EXPECT_EQ(json["fold"].get<double>(), 1.0);
}

}  // namespace
}  // namespace quillrake::core::coaching
