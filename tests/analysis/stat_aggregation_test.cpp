/*
 * Checks the totals and percentages computed for one player over many hands. Most tests feed the
 * same small set of hands, chosen so that each count can be followed by hand, through a different
 * aggregate: overall, aggression, or the complete keyed list. Others build their own hands for
 * openers by position, floats and hands without a big blind. Percentages and rates are rounded to
 * two decimals, and a rate with no opportunities has no value, which the tests keep apart from a
 * rate of zero.
 */
#include "core/analysis/stat_aggregation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hand_builder.h"

namespace quillrake::core::analysis {
namespace {

using models::Hand;
using test::HandBuilder;

// Returns a fresh builder with the blinds already posted, so every hand chained from it starts at
// UTG's turn. The seats begin at the button and run clockwise to the cutoff.
HandBuilder six_max() {
  return HandBuilder().table({"BTN", "SB", "BB", "UTG", "MP", "CO"}).post_blinds("SB", "BB");
}

/// Three hands of "BTN" (a won steal, a c-bet through to a lost showdown, a limped walk-over)
/// and one hand where "BTN" is not seated.
std::vector<Hand> sample_hands() {
  // BTN's results in big blinds: in the first hand 2.5 goes in, 1.5 comes back and 2.5 is won,
  // +1.5; in the second 3 + 4 is lost, -7; in the third the limp of 1 returns 2.5, +1.5, as the
  // flop bet is uncalled. Many expectations below depend on these amounts and actions, so changing
  // a hand here means recomputing them.
  return {
      six_max()
          .fold("UTG")
          .fold("MP")
          .fold("CO")
          .raise("BTN", 2.5)
          .fold("SB")
          .fold("BB")
          .uncalled("BTN", 1.5)
          .win("BTN", 2.5)
          .build(),
      six_max()
          .fold("UTG")
          .fold("MP")
          .fold("CO")
          .raise("BTN", 3)
          .fold("SB")
          .call("BB", 2)
          .flop({"2♣", "7♦", "9♥"})
          .check("BB")
          .bet("BTN", 4)
          .call("BB", 4)
          .turn("J♠")
          .check("BB")
          .check("BTN")
          .river("K♣")
          .bet("BB", 6)
          .fold("BTN")
          .uncalled("BB", 6)
          .win("BB", 14.5)
          .build(),
      six_max()
          .fold("UTG")
          .fold("MP")
          .fold("CO")
          .call("BTN", 1)
          .fold("SB")
          .check("BB")
          .flop({"2♣", "7♦", "9♥"})
          .check("BB")
          .bet("BTN", 1)
          .fold("BB")
          .uncalled("BTN", 1)
          .win("BTN", 2.5)
          .build(),
      HandBuilder().table({"X", "Y"}).post_blinds("X", "Y").raise("X", 3).fold("Y").build(),
  };
}

TEST(StatAggregation, PlayerAggregateCountsSeatedHands) {
  const Aggregate a = aggregate_player_stats(sample_hands(), "BTN");
  // The fourth hand seats only X and Y, so it adds to no count at all.
  EXPECT_EQ(a.hands, 3);
  EXPECT_EQ(a.vpip_pfr_opp, 3);
  EXPECT_EQ(a.vpip, 3);
  // The limp in the third hand counts for vpip but not for pfr, hence 2 of 3, or 66.67 percent
  // below.
  EXPECT_EQ(a.pfr, 2);
  EXPECT_EQ(a.saw_flop, 2);
  // BTN folds the river in the second hand, and in the third BB folds on the flop, so neither gets
  // to a showdown.
  EXPECT_EQ(a.reached_showdown, 0);
  EXPECT_EQ(a.won_saw_flop, 1);
  EXPECT_EQ(a.bb_hands, 3);
  // +1.5, -7, +1.5 big blinds over three hands.
  EXPECT_DOUBLE_EQ(a.bb_sum, -4.0);
  // -4 over 3 hands, times 100, gives -133.33.
  EXPECT_EQ(a.bb100(), -133.33);
  EXPECT_EQ(a.vpip_pct(), 100.0);
  EXPECT_EQ(a.pfr_pct(), 66.67);
  // Zero showdowns over two flops seen is a real 0.0, but the share of showdowns won has zero as
  // its divisor and so no value.
  EXPECT_EQ(a.wtsd_pct(), 0.0);
  EXPECT_EQ(a.wsd_pct(), std::nullopt);
  EXPECT_EQ(a.wwsf_pct(), 50.0);
}

TEST(StatAggregation, HandsWithoutBigBlindStayOutOfBb100) {
  const std::vector<Hand> hands = {
      HandBuilder().no_big_blind().table({"A", "B"}).bet("A", 1).fold("B").win("A", 1).build()};
  const Aggregate a = aggregate_player_stats(hands, "A");
  EXPECT_EQ(a.hands, 1);
  // The hand still counts as played; only the divisor of bb100 ignores it, and at zero the rate
  // has no value.
  EXPECT_EQ(a.bb_hands, 0);
  EXPECT_EQ(a.bb100(), std::nullopt);
}

TEST(StatAggregation, AggressionTotalLeavesPreflopOut) {
  const auto agg = aggregate_aggression_stats(sample_hands(), "BTN");
  EXPECT_EQ(agg.names(), (std::vector<std::string>{"PREFLOP", "FLOP", "TURN", "RIVER", "TOTAL"}));
  // Two opening raises and one limp. On the flop BTN bets in both hands that get there, and his
  // only river action is a fold.
  EXPECT_EQ(agg.at("PREFLOP"), (AggressionCounts{2, 1, 0}));
  EXPECT_EQ(agg.at("FLOP"), (AggressionCounts{2, 0, 0}));
  EXPECT_EQ(agg.at("RIVER"), (AggressionCounts{0, 0, 1}));
  // Flop plus river: {2, 0, 0} and {0, 0, 1}. Adding preflop would have given {4, 1, 1}.
  EXPECT_EQ(agg.at("TOTAL"), (AggressionCounts{2, 0, 1}));
}

TEST(StatAggregation, VsOpenGroupedByOpenerPosition) {
  const std::vector<Hand> hands = {
      six_max()
          .raise("UTG", 3)
          .fold("MP")
          .fold("CO")
          .raise("BTN", 9)
          .fold("SB")
          .fold("BB")
          .fold("UTG")
          .build(),
      six_max().fold("UTG").fold("MP").raise("CO", 3).fold("BTN").fold("SB").fold("BB").build(),
      six_max().fold("UTG").fold("MP").raise("CO", 3).call("BTN", 3).fold("SB").fold("BB").build(),
      // Seven seats: positions unknown, left out.
      HandBuilder()
          .table({"BTN", "P2", "P3", "P4", "P5", "P6", "P7"})
          .post_blinds("P2", "P3")
          .raise("P4", 3)
          .fold("P5")
          .fold("P6")
          .fold("P7")
          .fold("BTN")
          .build(),
  };
  // Each open that BTN faces is filed under the opener's position. Against UTG he re-raises, one
  // chance and one 3-bet; against CO he folds once and calls once, which gives two chances, 50
  // percent folds and no 3-bet.
  const auto by = aggregate_3bet_and_fold_vs_open_by_position(hands, "BTN");
  // Positions from which nobody opened get no entry, and neither does the seven-seat hand.
  EXPECT_EQ(by.names(), (std::vector<std::string>{"UTG", "CO"}));
  EXPECT_EQ(by.at("UTG").three_bet_opp, 1);
  EXPECT_EQ(by.at("UTG").three_bet_pct(), 100.0);
  EXPECT_EQ(by.at("CO").three_bet_opp, 2);
  EXPECT_EQ(by.at("CO").fold_pct(), 50.0);
  EXPECT_EQ(by.at("CO").three_bet_pct(), 0.0);
}

TEST(StatAggregation, FloatsNeedAPositionFunction) {
  const std::vector<Hand> hands = {six_max()
                                       .fold("UTG")
                                       .fold("MP")
                                       .raise("CO", 3)
                                       .call("BTN", 3)
                                       .fold("SB")
                                       .fold("BB")
                                       .flop({"2♣", "7♦", "9♥"})
                                       .bet("CO", 4)
                                       .call("BTN", 4)
                                       .turn("J♠")
                                       .check("CO")
                                       .bet("BTN", 9)
                                       .fold("CO")
                                       .build()};
  // Whether a call on the flop was made in position can't be told without seat positions, so
  // leaving out the function yields no float chances, although the street itself still counts as
  // reached.
  const StreetAggregate without = aggregate_postflop_stats(hands, "BTN", "TURN");
  EXPECT_EQ(without.float_opp, 0);
  EXPECT_EQ(without.reached, 1);
  const StreetAggregate with = aggregate_postflop_stats(
      hands, "BTN", "TURN", [](const Hand& h) { return models::assign_positions(h); });
  // BTN calls CO's flop bet, CO checks the turn and BTN bets: one chance, taken. The same bet seen
  // from CO's side is a float he folds to, which gives the 100 percent below.
  EXPECT_EQ(with.float_opp, 1);
  EXPECT_EQ(with.float_pct(), 100.0);
  EXPECT_EQ(aggregate_postflop_stats(hands, "CO", "TURN",
                                     [](const Hand& h) { return models::assign_positions(h); })
                .fold_to_float_pct(),
            100.0);
}

TEST(StatAggregation, AllStatsKeysAndValues) {
  // The key list is compared in order as well as content: 21 fixed keys, 13 for each of three
  // streets and 4 probe keys, 64 in all.
  const AllStats all = compute_all_stats(sample_hands(), "BTN");
  std::vector<std::string> keys = {"bb100",
                                   "wtsd",
                                   "wsd",
                                   "wwsf",
                                   "ev_bb100",
                                   "total_af",
                                   "total_afq",
                                   "preflop_af",
                                   "preflop_afq",
                                   "vpip",
                                   "pfr",
                                   "three_bet",
                                   "fold_3bet",
                                   "four_bet",
                                   "fold_4bet",
                                   "squeeze",
                                   "raise_vs_squeeze",
                                   "fold_to_squeeze",
                                   "steal_att",
                                   "steal_success",
                                   "fold_to_steal"};
  for (std::string street : {"flop_", "turn_", "river_"})
    for (const char* stat : {"cbet", "fold_cbet", "xr", "fold_xr", "donk", "fold_donk", "fold_bet",
                             "fold_2bet", "fold_3bet_street", "float", "fold_float", "af", "afq"})
      keys.push_back(street + stat);
  for (const char* k : {"turn_probe", "turn_fold_probe", "river_probe", "river_fold_probe"})
    keys.emplace_back(k);
  EXPECT_EQ(all.stats.names(), keys);

  EXPECT_EQ(all.hands, 3);
  // The lookup gives a pointer to an optional. The star removes only the pointer, so comparing
  // with nullopt tests for a key that is present but has no value.
  EXPECT_EQ(*all.stats.find("bb100"), -133.33);
  EXPECT_EQ(*all.stats.find("ev_bb100"), -133.33);  // no EV function: profit
  EXPECT_EQ(*all.stats.find("steal_att"), 66.67);   // two opens, one limp
  // Of the two opens, only the first took the blinds at once; BB called the second.
  EXPECT_EQ(*all.stats.find("steal_success"), 50.0);
  EXPECT_EQ(*all.stats.find("flop_cbet"), 100.0);  // only the raised hand has a c-bet chance
  // BTN had the chance to bet the turn again and checked, so this is 0.0 and not an absent value.
  EXPECT_EQ(*all.stats.find("turn_cbet"), 0.0);
  EXPECT_EQ(*all.stats.find("river_cbet"), std::nullopt);  // the turn checked through
  // Two postflop bets with no call to divide by. Preflop has two raises over one call, hence 2.0.
  EXPECT_EQ(*all.stats.find("total_af"), std::nullopt);
  EXPECT_EQ(*all.stats.find("preflop_af"), 2.0);
  EXPECT_EQ(*all.stats.find("river_fold_bet"), 100.0);
  // BTN is always first to enter the pot in these hands, so he never faces an open to re-raise.
  EXPECT_EQ(*all.stats.find("three_bet"), std::nullopt);
}

TEST(StatAggregation, EvFunctionReplacesProfitWhereItAnswers) {
  std::vector<std::string> asked;
  // Stands in for an EV calculation: it answers for one hand and declines the rest, which makes
  // those fall back to profit. It also records each request and checks the iteration count that
  // applies when the caller passes none.
  const HandEvFn ev = [&](const Hand& h, std::string_view player, int iterations) {
    EXPECT_EQ(iterations, 50);
    asked.emplace_back(player);
    return h.hand_id == "ev" ? std::optional<double>(5.0) : std::nullopt;
  };
  std::vector<Hand> hands = sample_hands();
  hands[1].hand_id = "ev";  // -7 bb by profit, +5 bb by EV
  const AllStats all = compute_all_stats(hands, "BTN", ev);
  // Three requests for four hands: the function isn't asked about the hand where BTN has no seat.
  EXPECT_EQ(asked.size(), 3u);
  EXPECT_EQ(*all.stats.find("ev_bb100"), 266.67);  // (1.5 + 5 + 1.5) / 3
  EXPECT_EQ(*all.stats.find("bb100"), -133.33);
}

}  // namespace
}  // namespace quillrake::core::analysis
