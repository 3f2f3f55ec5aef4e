#include "core/analysis/hand_evaluator.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/digest.h"
#include "base/errors.h"
#include "core/analysis/equity.h"
#include "hand_builder.h"

namespace quillrake::core::analysis {
namespace {

using Cards = std::vector<models::DisplayCard>;

struct RankCase {
  std::string name;
  Cards cards;
  HandRank expected;
};
void PrintTo(const RankCase& c, std::ostream* os) { *os << c.name; }

class RankTuples : public ::testing::TestWithParam<RankCase> {};

TEST_P(RankTuples, BestHandAndFastEvaluatorAgreeOnTheTuple) {
  const RankCase& c = GetParam();
  const HandRank got = best_hand_rank(c.cards);
  EXPECT_EQ(to_string(got), to_string(c.expected));
  if (c.cards.size() == 5) {
    EXPECT_EQ(to_string(rank_5(c.cards)), to_string(c.expected));
  }
  std::vector<int> ids;
  for (const auto& card : c.cards) ids.push_back(card_id(card));
  EXPECT_EQ(to_string(rank_of_value(evaluate_ids(ids))), to_string(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    EachCategory, RankTuples,
    ::testing::Values(RankCase{"royal_flush", {"T♠", "J♠", "Q♠", "K♠", "A♠"}, {8, 14}},
                      RankCase{"steel_wheel", {"A♦", "2♦", "3♦", "4♦", "5♦"}, {8, 5}},
                      RankCase{"quads", {"9♣", "9♦", "9♥", "9♠", "K♣"}, {7, 9, 13}},
                      RankCase{"full_house", {"K♣", "K♦", "K♥", "7♠", "7♣"}, {6, 13, 7}},
                      RankCase{"flush", {"2♥", "9♥", "J♥", "4♥", "K♥"}, {5, 13, 11, 9, 4, 2}},
                      RankCase{"straight", {"6♣", "7♦", "8♥", "9♠", "T♣"}, {4, 10}},
                      RankCase{"wheel", {"A♠", "2♦", "3♣", "4♥", "5♠"}, {4, 5}},
                      RankCase{"trips", {"Q♣", "Q♦", "Q♥", "3♠", "8♣"}, {3, 12, 8, 3}},
                      RankCase{"two_pair", {"9♣", "9♦", "5♥", "5♠", "A♣"}, {2, 9, 5, 14}},
                      RankCase{"one_pair", {"4♣", "4♦", "K♥", "2♠", "9♣"}, {1, 4, 13, 9, 2}},
                      RankCase{"high_card", {"3♣", "7♦", "K♥", "2♠", "9♣"}, {0, 13, 9, 7, 3, 2}},
                      RankCase{"seven_cards_two_trips_make_full_house",
                               {"8♣", "8♦", "8♥", "4♠", "4♣", "4♦", "A♣"},
                               {6, 8, 4}},
                      RankCase{"seven_cards_three_pairs_kicker_from_third_pair",
                               {"K♣", "K♦", "9♥", "9♠", "7♣", "7♦", "2♣"},
                               {2, 13, 9, 7}},
                      RankCase{"six_cards_flush_beats_straight",
                               {"5♥", "6♥", "7♥", "8♥", "9♣", "Q♥"},
                               {5, 12, 8, 7, 6, 5}},
                      RankCase{"seven_cards_six_high_straight_over_wheel",
                               {"A♣", "2♦", "3♥", "4♠", "5♣", "6♦", "K♥"},
                               {4, 6}}),
    test::CaseName{});

TEST(HandRank, WheelLosesToSixHighStraightAndOrderFollowsCategories) {
  EXPECT_LT(rank_5(Cards{"A♠", "2♦", "3♣", "4♥", "5♠"}),
            rank_5(Cards{"2♠", "3♦", "4♣", "5♥", "6♠"}));
  EXPECT_LT(rank_5(Cards{"A♠", "K♦", "Q♣", "J♥", "9♠"}),
            rank_5(Cards{"2♠", "2♦", "3♣", "4♥", "5♦"}));
  EXPECT_THROW(rank_5(Cards{"A♠", "K♦", "Q♣", "J♥"}), base::ValueError);
  EXPECT_THROW(best_hand_rank(Cards{"A♠", "K♦", "Q♣", "J♥"}), base::ValueError);
  EXPECT_THROW(rank_5(Cards{"A♠", "K♦", "Q♣", "J♥", "1♠"}), base::ValueError);
}

TEST(HandEvaluator, CardIdsFollowTheDeckOrder) {
  EXPECT_EQ(full_deck()[0], "2♣");
  EXPECT_EQ(full_deck()[5], "3♦");
  EXPECT_EQ(full_deck()[51], "A♠");
  for (int id = 0; id < DECK_SIZE; ++id) EXPECT_EQ(card_id(card_text(id)), id);
  EXPECT_EQ(card_id("Ah"), -1);
  EXPECT_EQ(card_id("10♥"), -1);
  EXPECT_EQ(card_id(""), -1);
}

// Every rank multiset of five to seven cards once, suited so that no flush can form, then
// every flush mask, checks each entry of every table against the subset ranking.
TEST(HandEvaluator, EveryTableEntryMatchesTheSubsetRanking) {
  int checked = 0;
  for (int total = 5; total <= 7; ++total) {
    std::vector<int> counts(13, 0);
    auto rec = [&](auto&& self, int rank, int left) -> void {
      if (rank == 13) {
        if (left != 0) return;
        std::vector<int> ids;
        int next_suit = 0;
        for (int r = 0; r < 13; ++r)
          for (int k = 0; k < counts[static_cast<size_t>(r)]; ++k)
            ids.push_back(r * 4 + (next_suit++ % 4));  // round-robin: at most two of a suit
        ASSERT_EQ(rank_of_value(evaluate_ids(ids)), best_hand_rank_ids(ids)) << ids.size();
        if (ids.size() == 7) {
          ASSERT_EQ(evaluate_7(ids.data()), evaluate_ids(ids));  // the seven-card table
        }
        ++checked;
        return;
      }
      for (int k = 0; k <= std::min(4, left); ++k) {
        counts[static_cast<size_t>(rank)] = k;
        self(self, rank + 1, left - k);
      }
      counts[static_cast<size_t>(rank)] = 0;
    };
    rec(rec, 0, total);
  }
  EXPECT_EQ(checked, 6175 + 18395 + 49205);
  for (unsigned mask = 0; mask < 8192; ++mask) {
    const int bits = std::popcount(mask);
    if (bits < 5 || bits > 7) continue;
    std::vector<int> ids;
    for (int r = 0; r < 13; ++r)
      if (mask & (1U << r)) ids.push_back(r * 4 + 2);
    ASSERT_EQ(rank_of_value(evaluate_ids(ids)), best_hand_rank_ids(ids)) << mask;
  }
}

// Random seven-card hands mix flushes with pairs and straights. 300,000 keeps this near two
// seconds in a Debug build; the sweep above already covers every table entry.
TEST(HandEvaluator, RandomSevenCardHandsMatchTheSubsetRanking) {
  std::mt19937_64 gen(20240611);
  int ids[7];
  for (int n = 0; n < 300000; ++n) {
    std::uint64_t used = 0;
    for (int i = 0; i < 7;) {
      const int c = static_cast<int>(gen() % 52);
      if (used & (1ULL << c)) continue;
      used |= 1ULL << c;
      ids[i++] = c;
    }
    const HandRank slow = best_hand_rank_ids(ids);
    const HandValue fast = evaluate_7(ids);
    ASSERT_EQ(rank_of_value(fast), slow) << to_string(slow);
  }
}

// Enumerations keep partial keys and add a card at a time, and the equity loop adds a shared
// runout to each holding's key: every way of building a key must give the strength of the
// card ids. Half the hands come from two suits only, so the flush paths of both are covered.
TEST(HandEvaluator, KeysBuiltInPiecesMatchTheCardIdPath) {
  std::mt19937_64 gen(77);
  int flushes = 0;
  for (int n = 0; n < 20000; ++n) {
    const int count = 5 + n % 3;
    const int suits = n % 2 == 0 ? 4 : 2;
    std::vector<int> ids;
    std::uint64_t used = 0;
    while (static_cast<int>(ids.size()) < count) {
      const int c = static_cast<int>(gen() % 13) * 4 + static_cast<int>(gen() % suits);
      if (used & (1ULL << c)) continue;
      used |= 1ULL << c;
      ids.push_back(c);
    }
    const HandValue by_ids = evaluate_ids(ids);
    ASSERT_EQ(rank_of_value(by_ids), best_hand_rank_ids(ids));
    if (rank_of_value(by_ids).category() == 5 || rank_of_value(by_ids).category() == 8) ++flushes;

    EvalKey backwards;
    for (size_t i = ids.size(); i-- > 0;) backwards += card_key(ids[i]);
    ASSERT_EQ(evaluate(backwards), by_ids);
    // Two cards on their own, the rest as a second partial key.
    EvalKey hole = EvalKey{} + card_key(ids[0]) + card_key(ids[1]);
    EvalKey rest;
    rest.sums = 0;  // a partial key without the bias, as a runout is added in the equity loop
    for (size_t i = 2; i < ids.size(); ++i) rest += card_key(ids[i]);
    ASSERT_EQ(evaluate(hole + rest), by_ids);
    if (count == 7) {
      ASSERT_EQ(evaluate_7(hole + rest), by_ids);
      ASSERT_EQ(evaluate_7(ids.data()), by_ids);
    }
  }
  EXPECT_GT(flushes, 2000);
}

TEST(HandEvaluator, ValuesAreDenseAndOrderedLikeTuples) {
  for (HandValue v = 1; v < HAND_VALUE_COUNT; ++v)
    ASSERT_LT(rank_of_value(v), rank_of_value(v + 1)) << v;
  EXPECT_EQ(to_string(rank_of_value(HAND_VALUE_COUNT)), "(8, 14)");
  EXPECT_EQ(to_string(rank_of_value(1)), "(0, 7, 5, 4, 3, 2)");
}

// --- equity -----------------------------------------------------------------------------------

TEST(HandEquity, AcesAgainstKingsPreflopIsAboutFourToOne) {
  const auto [a, b] = hand_equity(Cards{"A♠", "A♥"}, Cards{"K♦", "K♣"}, Cards{}, 20000, 7);
  EXPECT_NEAR(a, 0.82, 0.015);
  EXPECT_DOUBLE_EQ(a + b, 1.0);
}

TEST(HandEquity, CompleteBoardIsExact) {
  // The board plays: a royal flush on the board ties every holding.
  EXPECT_EQ(
      hand_equity(Cards{"2♣", "3♦"}, Cards{"7♥", "8♦"}, Cards{"A♠", "K♠", "Q♠", "J♠", "T♠"}, 1),
      std::make_pair(0.5, 0.5));
  EXPECT_EQ(
      hand_equity(Cards{"A♣", "A♦"}, Cards{"K♥", "Q♦"}, Cards{"2♠", "7♠", "9♦", "J♣", "4♥"}, 1),
      std::make_pair(1.0, 0.0));
  EXPECT_EQ(
      hand_equity(Cards{"K♥", "Q♦"}, Cards{"A♣", "A♦"}, Cards{"2♠", "7♠", "9♦", "J♣", "4♥"}, 1),
      std::make_pair(0.0, 1.0));
}

TEST(HandEquity, SeededFromTheCardsAndReproducible) {
  const Cards a{"A♠", "K♠"};
  const Cards b{"Q♦", "Q♣"};
  const Cards flop{"2♠", "7♠", "9♦"};
  const auto first = hand_equity(a, b, flop, 500);
  EXPECT_EQ(first, hand_equity(a, b, flop, 500));
  EXPECT_EQ(first, hand_equity(a, b, flop, 500, equity_seed(a, b, flop)));
  // The seed is the FNV-1a hash of the sorted texts joined by commas.
  EXPECT_EQ(equity_seed(a, b, flop), base::fnv1a_64("2♠,7♠,9♦,A♠,K♠,Q♣,Q♦"));
  // Swapping the holdings swaps the answer: same seed, same runouts.
  const auto swapped = hand_equity(b, a, flop, 500);
  EXPECT_EQ(swapped.first, first.second);
  EXPECT_DOUBLE_EQ(first.first + first.second, 1.0);
}

TEST(HandEquity, TurnIsSampledEvenWithOneCardToCome) {
  // 44 river cards: exact equity is 8/44 for the flush draw, a multiple of 1/44.
  const Cards a{"A♥", "K♥"};
  const Cards b{"Q♣", "Q♦"};
  const Cards turn{"2♥", "7♥", "9♠", "J♣"};
  const auto [eq, _] = hand_equity(a, b, turn, 3, 1);
  EXPECT_TRUE(eq == 0.0 || eq == 1.0 / 3 || eq == 2.0 / 3 || eq == 1.0) << eq;
  EXPECT_NEAR(hand_equity(a, b, turn, 20000, 1).first, 15.0 / 44,
              0.02);  // 9 hearts, 3 aces, 3 kings
}

// Stored EV depends on these exact draws, so they are pinned: recorded from the sampler as it
// was first written. Every number of cards to come is here, a run that crosses the generator's
// 312-word regeneration three times, and the largest seed.
struct PinnedEquity {
  std::string name;
  Cards a;
  Cards b;
  Cards board;
  int iterations;
  std::uint64_t seed;
  double equity_a;
};
void PrintTo(const PinnedEquity& c, std::ostream* os) { *os << c.name; }

class PinnedEquities : public ::testing::TestWithParam<PinnedEquity> {};

TEST_P(PinnedEquities, SameCardsAndSeedGiveTheRecordedResult) {
  const PinnedEquity& c = GetParam();
  const auto [a, b] = hand_equity(c.a, c.b, c.board, c.iterations, c.seed);
  EXPECT_EQ(a, c.equity_a);
  EXPECT_DOUBLE_EQ(b, 1.0 - c.equity_a);
  const auto [b_first, a_second] = hand_equity(c.b, c.a, c.board, c.iterations, c.seed);
  EXPECT_EQ(a_second, a);
  EXPECT_EQ(b_first, b);
}

INSTANTIATE_TEST_SUITE_P(
    FixedSeeds, PinnedEquities,
    ::testing::Values(
        PinnedEquity{"aces_kings_preflop", {"A♠", "A♥"}, {"K♦", "K♣"}, {}, 500, 1, 0.774},
        PinnedEquity{"crosses_twister_blocks", {"A♠", "A♥"}, {"K♦", "K♣"}, {}, 1000, 2, 0.8215},
        PinnedEquity{"largest_seed",
                     {"7♥", "8♥"},
                     {"A♣", "K♦"},
                     {},
                     777,
                     0xFFFFFFFFFFFFFFFFULL,
                     0.42535392535392536},
        PinnedEquity{
            "one_board_card", {"Q♠", "J♠"}, {"T♦", "T♣"}, {"2♠"}, 400, 5, 0.50249999999999995},
        PinnedEquity{"two_board_cards", {"9♦", "9♣"}, {"A♦", "5♦"}, {"3♦", "K♠"}, 400, 6, 0.6675},
        PinnedEquity{"flop_flush_draw",
                     {"A♥", "K♥"},
                     {"Q♣", "Q♦"},
                     {"2♥", "7♥", "9♠"},
                     700,
                     3,
                     0.56428571428571428},
        PinnedEquity{"turn_one_to_come",
                     {"A♥", "K♥"},
                     {"Q♣", "Q♦"},
                     {"2♥", "7♥", "9♠", "J♣"},
                     300,
                     4,
                     0.29666666666666669}),
    test::CaseName{});

TEST(HandEquity, SeedTakenFromTheCardsIsPinnedToo) {
  EXPECT_EQ(hand_equity(Cards{"A♠", "K♠"}, Cards{"Q♦", "Q♣"}, Cards{"2♠", "7♠", "9♦"}, 500).first,
            0.548);
}

TEST(HandEquity, RefusesBadInput) {
  EXPECT_THROW(hand_equity(Cards{"A♠", "A♥"}, Cards{"A♠", "K♣"}, Cards{}, 10), base::ValueError);
  EXPECT_THROW(hand_equity(Cards{"A♠", "A♥"}, Cards{"K♦", "K♣"}, Cards{}, 0), base::ValueError);
  EXPECT_THROW(hand_equity(Cards{"A♠"}, Cards{"K♦", "K♣"}, Cards{}, 10), base::ValueError);
  EXPECT_THROW(hand_equity(Cards{"Ax", "A♥"}, Cards{"K♦", "K♣"}, Cards{}, 10), base::ValueError);
}

// --- all-in EV --------------------------------------------------------------------------------

using test::HandBuilder;

HandBuilder heads_up_all_in_preflop() {
  return HandBuilder()
      .table({"BTN", "SB", "BB"})
      .hole("SB", {"A♠", "A♥"})
      .hole("BB", {"K♦", "K♣"})
      .post_blinds("SB", "BB")
      .fold("BTN")
      .raise("SB", 100)
      .call("BB", 99);
}

TEST(AllInEv, HeadsUpPreflopAllIn) {
  const models::Hand h = heads_up_all_in_preflop().deal({"2♣", "7♦", "9♥", "J♠", "3♣"}).build();
  const auto ev = compute_hand_ev(h, "SB", 500);
  ASSERT_TRUE(ev.has_value());
  const double eq = hand_equity(Cards{"A♠", "A♥"}, Cards{"K♦", "K♣"}, Cards{}, 500).first;
  EXPECT_DOUBLE_EQ(*ev, eq * 200 - 100);
  const auto other = compute_hand_ev(h, "BB", 500);
  ASSERT_TRUE(other.has_value());
  EXPECT_NEAR(*ev + *other, 0.0, 1e-9);
  EXPECT_FALSE(compute_hand_ev(h, "BTN", 500).has_value());
}

TEST(AllInEv, FolderMoneyCountsAndTurnAllInQualifies) {
  const models::Hand h = HandBuilder()
                             .table({"BTN", "SB", "BB"})
                             .hole("BTN", {"A♠", "K♠"})
                             .hole("BB", {"Q♦", "Q♣"})
                             .post_blinds("SB", "BB")
                             .raise("BTN", 3)
                             .call("SB", 2.5)
                             .call("BB", 2)
                             .flop({"2♠", "7♠", "9♦"})
                             .bet("SB", 4)
                             .fold("SB")  // a later fold still makes SB a folder
                             .street("TURN")
                             .deal({"J♣"})
                             .bet("BB", 50)
                             .call("BTN", 50)
                             .deal({"4♥"})
                             .build();
  const auto ev = compute_hand_ev(h, "BTN", 500);
  ASSERT_TRUE(ev.has_value());
  // SB's 3 preflop and 4 on the flop count in the pot of 3 + 3 + 7 + 50 + 50 = 113.
  const double eq =
      hand_equity(Cards{"A♠", "K♠"}, Cards{"Q♦", "Q♣"}, Cards{"2♠", "7♠", "9♦", "J♣"}, 500).first;
  EXPECT_DOUBLE_EQ(*ev, eq * 113 - 53);
}

// The second contestant's EV reuses the first one's equity; calls in any order, with other
// boards, iteration counts and holdings between them, must give what a fresh equity gives.
TEST(AllInEv, EachCallMatchesAFreshEquity) {
  const models::Hand preflop =
      heads_up_all_in_preflop().deal({"2♣", "7♦", "9♥", "J♠", "3♣"}).build();
  const models::Hand flop = heads_up_all_in_preflop().flop({"2♣", "7♦", "9♥"}).check("SB").build();
  models::Hand other_cards = preflop;
  other_cards.players[1].hole_cards = {"A♦", "A♣"};
  const Cards aces{"A♠", "A♥"};
  const Cards kings{"K♦", "K♣"};
  struct Call {
    const models::Hand* hand;
    std::string player;
    int iterations;
    Cards self;
    Cards other;
    Cards board;
  };
  const std::vector<Call> calls = {
      {&preflop, "SB", 300, aces, kings, {}}, {&preflop, "BB", 300, kings, aces, {}},
      {&preflop, "BB", 301, kings, aces, {}}, {&flop, "SB", 301, aces, kings, {"2♣", "7♦", "9♥"}},
      {&preflop, "SB", 301, aces, kings, {}}, {&other_cards, "BB", 301, kings, {"A♦", "A♣"}, {}},
      {&preflop, "BB", 301, kings, aces, {}},
  };
  for (const Call& c : calls) {
    const auto ev = compute_hand_ev(*c.hand, c.player, c.iterations);
    ASSERT_TRUE(ev.has_value());
    const double eq = hand_equity(c.self, c.other, c.board, c.iterations).first;
    EXPECT_EQ(*ev, eq * 200 - 100) << c.player << " " << c.iterations;
  }
}

// A seat that never appears in the log sat the hand out: the two players who got it in on the
// flop are the contestants, and the EV is the one of the same hand without that seat.
TEST(AllInEv, SittingOutSeatIsNoContestant) {
  auto build = [](bool with_sitting_out_seat) {
    HandBuilder b;
    if (with_sitting_out_seat) {
      b.table({"BTN", "SB", "BB", "CO"});
    } else {
      b.table({"BTN", "SB", "BB"});
    }
    return b.hole("SB", {"A♠", "K♠"})
        .hole("BB", {"Q♦", "Q♣"})
        .post_blinds("SB", "BB")
        .fold("BTN")
        .raise("SB", 3)
        .call("BB", 2)
        .flop({"2♠", "7♠", "9♦"})
        .bet("SB", 4)
        .raise("BB", 97)
        .call("SB", 93)
        .deal({"J♣", "4♥"})
        .build();
  };
  const models::Hand with_seat = build(true);
  const models::Hand without_seat = build(false);
  const double eq =
      hand_equity(Cards{"A♠", "K♠"}, Cards{"Q♦", "Q♣"}, Cards{"2♠", "7♠", "9♦"}, 500).first;
  for (const char* player : {"SB", "BB"}) {
    const auto ev = compute_hand_ev(with_seat, player, 500);
    ASSERT_TRUE(ev.has_value()) << player;
    EXPECT_EQ(ev, compute_hand_ev(without_seat, player, 500)) << player;
  }
  // Both put in 100; the pot is 200.
  EXPECT_DOUBLE_EQ(*compute_hand_ev(with_seat, "SB", 500), eq * 200 - 100);
  EXPECT_FALSE(compute_hand_ev(with_seat, "CO", 500).has_value());
}

TEST(AllInEv, UnqualifiedHandsHaveNone) {
  // Last action on the river.
  models::Hand river =
      heads_up_all_in_preflop().flop({"2♣", "7♦", "9♥"}).turn("J♠").river("3♣").check("SB").build();
  EXPECT_FALSE(compute_hand_ev(river, "SB", 100).has_value());
  // A contestant's cards unknown.
  models::Hand unknown = heads_up_all_in_preflop().build();
  unknown.players[2].hole_cards.clear();
  EXPECT_FALSE(compute_hand_ev(unknown, "SB", 100).has_value());
  // Three contestants.
  models::Hand three = HandBuilder()
                           .table({"BTN", "SB", "BB"})
                           .hole("BTN", {"2♣", "2♦"})
                           .hole("SB", {"A♠", "A♥"})
                           .hole("BB", {"K♦", "K♣"})
                           .post_blinds("SB", "BB")
                           .raise("BTN", 100)
                           .call("SB", 99.5)
                           .call("BB", 99)
                           .build();
  EXPECT_FALSE(compute_hand_ev(three, "SB", 100).has_value());
  // Repeated cards: none instead of a failed import.
  models::Hand repeated = heads_up_all_in_preflop().build();
  repeated.players[2].hole_cards = {"A♠", "K♣"};
  EXPECT_FALSE(compute_hand_ev(repeated, "SB", 100).has_value());
}

}  // namespace
}  // namespace quillrake::core::analysis
