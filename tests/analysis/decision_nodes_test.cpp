/*
 * Checks the walk that turns a hand's action log into one node per decision, holding what the
 * player faced, the line so far and how the hand ended for that player. Several tests share
 * worked_example() and pick nodes by index, so adding or moving an action there shifts the indexes
 * they use. Ratios are compared exactly, which makes their rounding part of what is tested: 5 /
 * 9.5 must come out as 0.526. Later tests build their own hands for all-ins, walks, refused tables
 * and a seat that sits out.
 */
#include "core/analysis/decision_nodes.h"

#include <gtest/gtest.h>

#include "core/analysis/chip_accounting.h"
#include "hand_builder.h"

namespace quillrake::core::analysis {
namespace {

using models::DecisionNode;
using test::HandBuilder;

// Blinds 0.5/1: UTG folds, MP raises to 3, CO calls, BTN and SB fold, BB calls; on the flop BB
// checks, MP bets 5, CO folds, BB calls.
models::Hand worked_example() {
  // Posting a blind is no decision, so the ten nodes are UTG, MP, CO, BTN, SB, BB at 0 to 5 before
  // the flop and BB, MP, CO, BB at 6 to 9 on it. BB is the one player whose cards are given, which
  // decides where a strength can appear.
  return HandBuilder()
      .table({"BTN", "SB", "BB", "UTG", "MP", "CO"})
      .hole("BB", {"A♠", "K♠"})
      .post_blinds("SB", "BB")
      .fold("UTG")
      .raise("MP", 3)
      .call("CO", 3)
      .fold("BTN")
      .fold("SB")
      .call("BB", 2)
      .flop({"K♦", "7♣", "2♥"})
      .check("BB")
      .bet("MP", 5)
      .fold("CO")
      .call("BB", 5)
      .build();
}

TEST(DecisionNodes, WorkedExamplePreflop) {
  const auto nodes = extract_nodes(worked_example());
  ASSERT_EQ(nodes.size(), 10u);
  // `order` counts from zero without gaps when no player filter is given.
  for (size_t i = 0; i < nodes.size(); ++i) EXPECT_EQ(nodes[i].order, static_cast<int>(i));

  const DecisionNode& utg = nodes[0];
  EXPECT_EQ(utg.player, "UTG");
  EXPECT_EQ(utg.action, "F");
  // The type describes the spot and not the choice: UTG folds, but nobody had opened yet.
  EXPECT_EQ(preflop_node_type(utg), "rfi");

  const DecisionNode& mp = nodes[1];
  EXPECT_EQ(mp.action, "R");
  EXPECT_EQ(preflop_node_type(mp), "rfi");
  // Raised to 3 over the big blind of 1.
  EXPECT_EQ(mp.raise_mult, 3.0);
  EXPECT_FALSE(mp.size_frac.has_value());
  // The big blind alone does not count as a bet being faced.
  EXPECT_EQ(mp.facing, "none");

  const DecisionNode& co = nodes[2];
  EXPECT_EQ(preflop_node_type(co), "vs_open");
  EXPECT_EQ(co.facing, "bet");
  EXPECT_EQ(co.pf_raiser_pos, "MP");
  EXPECT_EQ(co.open_size_bb, 3.0);
  // Not the price over the pot, which would be 3 / 4.5 = 0.67. The value equals the lift from 1 to
  // 3 over the pot once the 1 is called: 2 / 2.5.
  EXPECT_EQ(co.facing_frac, 0.8);
  // The pot before CO acts: blinds of 0.5 and 1 plus MP's 3, without CO's own call.
  EXPECT_EQ(co.pot_bb, 4.5);

  // One raise and one caller are in front of these three, and the folds in between do not change
  // the spot.
  for (size_t i : {3u, 4u, 5u}) EXPECT_EQ(preflop_node_type(nodes[i]), "squeeze_spot") << i;
  EXPECT_EQ(nodes[5].player, "BB");
  // Known only from the end of the hand, yet already set on a preflop node. Pot type and position,
  // by contrast, stay empty before the flop.
  EXPECT_TRUE(nodes[5].showdown);
  EXPECT_EQ(nodes[5].hole, "AKs");
  EXPECT_FALSE(nodes[5].pot_type.has_value());
  EXPECT_FALSE(nodes[5].is_ip.has_value());
}

TEST(DecisionNodes, WorkedExampleFlop) {
  const auto nodes = extract_nodes(worked_example());
  ASSERT_EQ(nodes.size(), 10u);
  const DecisionNode& bb_check = nodes[6];
  EXPECT_EQ(bb_check.street, "FLOP");
  EXPECT_EQ(bb_check.action, "X");
  // Three players with 3 each, plus the 0.5 SB left behind.
  EXPECT_EQ(bb_check.pot_bb, 9.5);
  EXPECT_EQ(bb_check.is_ip, false);
  EXPECT_EQ(bb_check.prev_aggressor, "other");
  // The player's own action on the street before: BB called the raise.
  EXPECT_EQ(bb_check.prior_line, "C");
  EXPECT_EQ(bb_check.pot_type, "srp");
  EXPECT_EQ(bb_check.board_class, "K-high dry");
  EXPECT_EQ(bb_check.flop_high, "K");
  // The king in hand pairs the highest board card.
  EXPECT_EQ(bb_check.strength, "top");
  EXPECT_FALSE(bb_check.new_card.has_value());
  EXPECT_FALSE(preflop_node_type(bb_check).has_value());

  const DecisionNode& mp_bet = nodes[7];
  EXPECT_EQ(mp_bet.size_frac, 0.526);
  EXPECT_TRUE(mp_bet.pf_aggressor);
  EXPECT_EQ(mp_bet.prev_aggressor, "self");
  EXPECT_EQ(mp_bet.is_ip, false);  // CO is still live behind
  // MP's hole cards were never given, so there is nothing to rate.
  EXPECT_FALSE(mp_bet.strength.has_value());

  const DecisionNode& co_fold = nodes[8];
  EXPECT_EQ(co_fold.facing, "bet");
  EXPECT_EQ(co_fold.facing_frac, 0.526);
  // CO sits behind both BB and MP and so acts last, even though the decision is a fold.
  EXPECT_EQ(co_fold.is_ip, true);

  const DecisionNode& bb_call = nodes[9];
  // Holds just BB's own check; MP's bet and CO's fold in between are not part of it. That fold is
  // what brings the live count down to two.
  EXPECT_EQ(bb_call.street_line, "X");
  EXPECT_EQ(bb_call.n_live, 2);
  EXPECT_EQ(bb_call.action, "C");
}

TEST(DecisionNodes, ProfitAndStackRatios) {
  models::Hand h = worked_example();
  // The whole pot: 9.5 from before the flop plus 5 from each of MP and BB.
  h.winnings.add("BB", 19.5);
  const auto nodes = extract_nodes(h);
  // Profit belongs to the hand and not to the decision, so each node of a player carries the same
  // figure. BB put in 1 + 2 + 5 = 8 and won 19.5, hence 11.5; MP put in 3 + 5 and won nothing.
  for (const DecisionNode& n : nodes) {
    if (n.player == "BB") {
      EXPECT_EQ(n.profit_bb, 11.5);
    }
    if (n.player == "MP") {
      EXPECT_EQ(n.profit_bb, -8.0);
    }
    if (n.player == "SB") {
      EXPECT_EQ(n.profit_bb, -0.5);
    }
  }
  // MP raised with 100 behind into 1.5: (100 - 0) / 1.5.
  EXPECT_EQ(nodes[1].spr, 66.67);
  // The flop check: BB has 97 left over a pot of 9.5.
  EXPECT_EQ(nodes[6].spr, 10.21);
}

// A missing stack removes the ratio from that player's nodes alone; the others keep theirs
// although MP is still in the hand.
TEST(DecisionNodes, UnknownStackLeavesSprAbsent) {
  models::Hand h = worked_example();
  for (auto& p : h.players)
    if (p.name == "MP") p.stack.reset();
  const auto nodes = extract_nodes(h);
  for (const DecisionNode& n : nodes) {
    if (n.player == "MP") {
      EXPECT_FALSE(n.spr.has_value()) << n.street;
    } else if (n.pot_bb > 0) {
      EXPECT_TRUE(n.spr.has_value()) << n.player;
    }
  }
}

TEST(DecisionNodes, PlayerSetKeepsWalkOrder) {
  // The set filters what is returned, not what is walked, so `order` keeps each node's place among
  // all ten.
  const auto nodes = extract_nodes(worked_example(), std::set<std::string, std::less<>>{"BB"});
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_EQ(nodes[0].order, 5);
  EXPECT_EQ(nodes[1].order, 6);
  EXPECT_EQ(nodes[2].order, 9);
}

TEST(DecisionNodes, AllInLettersAndRunOutBoard) {
  // An all-in amount adds to what the player already has in. SB's 20 on top of 0.5 stands at 20.5
  // against a bet of 1, and BB's 30 on top of 1 stands at 31, so both lift the bet.
  const models::Hand h = HandBuilder()
                             .table({"BTN", "SB", "BB"})
                             .post_blinds("SB", "BB")
                             .allin("BTN", 0.5)  // for less than the bet: a call
                             .allin("SB", 20)    // lifts the bet: a raise
                             .allin("BB", 30)
                             .allin("BTN", 10)
                             .deal({"2♣", "7♦", "9♥", "J♠", "3♣"})
                             .build();
  const auto nodes = extract_nodes(h);
  ASSERT_EQ(nodes.size(), 4u);
  EXPECT_EQ(nodes[0].action, "C");
  EXPECT_EQ(nodes[1].action, "R");
  EXPECT_EQ(nodes[2].action, "R");
  // The five cards dealt afterwards create no nodes, because nobody decides anything on those
  // streets.
  for (const auto& n : nodes) {
    EXPECT_TRUE(n.all_in);
    EXPECT_EQ(n.street, "PREFLOP");
  }
  // A bet-less street's raising all-in is a bet.
  const models::Hand flop = HandBuilder()
                                .table({"BTN", "SB", "BB"})
                                .post_blinds("SB", "BB")
                                .fold("BTN")
                                .call("SB", 0.5)
                                .check("BB")
                                .flop({"2♣", "7♦", "9♥"})
                                .allin("SB", 10)
                                .fold("BB")
                                .build();
  const auto fn = extract_nodes(flop);
  // Three preflop decisions come first, so indexes 3 and 4 are SB's all-in and BB's fold on the
  // flop.
  ASSERT_EQ(fn.size(), 5u);
  EXPECT_EQ(fn[3].action, "B");
  // 10 into a pot of 2, which is 1 from each blind.
  EXPECT_EQ(fn[3].size_frac, 5.0);
  EXPECT_EQ(fn[3].prior_line, "C");
  EXPECT_EQ(fn[3].pot_type, "limped");
  // BB checked its option before the flop where SB had called, which is why the two prior lines
  // differ.
  EXPECT_EQ(fn[4].prior_line, "X");
  // SB's 10 was never matched: it goes back, so SB only loses nothing beyond the 1 preflop.
  EXPECT_EQ(fn[3].profit_bb, -1.0);
}

TEST(DecisionNodes, WalkAndUnmatchedRaise) {
  const models::Hand walk = HandBuilder()
                                .table({"BTN", "SB", "BB", "UTG"})
                                .post_blinds("SB", "BB")
                                .fold("UTG")
                                .fold("BTN")
                                .fold("SB")
                                .build();
  const auto nodes = extract_nodes(walk);
  ASSERT_EQ(nodes.size(), 3u);
  // BB wins without having to act and so gets no node, while the three folds each face an unopened
  // pot.
  for (const auto& n : nodes) {
    EXPECT_EQ(preflop_node_type(n), "rfi");
    EXPECT_NE(n.player, "BB");
  }
  // A last raise nobody called and no return line gave back counts only its matched part.
  models::Hand h = HandBuilder()
                       .table({"BTN", "SB", "BB"})
                       .post_blinds("SB", "BB")
                       .raise("BTN", 3)
                       .fold("SB")
                       .raise("BB", 9)
                       .fold("BTN")
                       .build();
  // Only matched chips are in this pot: 3 from BTN, 3 of BB's 9, and SB's 0.5.
  h.winnings.add("BB", 6.5);
  for (const auto& n : extract_nodes(h))
    if (n.player == "BB") {
      EXPECT_EQ(n.profit_bb, 3.5);
    }  // 6.5 collected, 3 matched
}

// A hand that cannot be walked gives an empty list and no exception. The three reasons tested are
// a big blind of zero, a button on a seat nobody holds, and seven players where six are still
// accepted.
TEST(DecisionNodes, RefusedHands) {
  models::Hand no_bb = worked_example();
  no_bb.big_blind = 0.0;
  EXPECT_TRUE(extract_nodes(no_bb).empty());
  models::Hand empty_button = worked_example();
  empty_button.button_seat = 9;
  EXPECT_TRUE(extract_nodes(empty_button).empty());
  const models::Hand seven = HandBuilder()
                                 .table({"A", "B", "C", "D", "E", "F", "G"})
                                 .post_blinds("B", "C")
                                 .fold("D")
                                 .build();
  EXPECT_TRUE(extract_nodes(seven).empty());
}

// Four seats, CO sitting out (seated, never in the log): BTN folds, SB and BB see a heads-up
// flop and get it all in there. Without CO's seat the other three keep their labels.
HandBuilder heads_up_flop_beside(bool with_sitting_out_seat) {
  HandBuilder b;
  if (with_sitting_out_seat) {
    b.table({"BTN", "SB", "BB", "CO"});
  } else {
    b.table({"BTN", "SB", "BB"});
  }
  // Both players end with 100 in: 3 before the flop and 97 on it, where SB bets 4 and calls 93
  // more.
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
      .deal({"J♣", "4♥"});
}

TEST(DecisionNodes, SittingOutSeatIsNeverLive) {
  const auto nodes = extract_nodes(heads_up_flop_beside(true).build());
  ASSERT_EQ(nodes.size(), 6u);
  // Counted before the player acts and including that player: BTN sees itself and the two blinds.
  // Counting CO's seat would make these 4 and 3.
  const std::vector<int> live = {3, 2, 2, 2, 2, 2};
  for (size_t i = 0; i < nodes.size(); ++i) EXPECT_EQ(nodes[i].n_live, live[i]) << i;
  // BB acts last against SB alone once CO's seat no longer counts as live behind it.
  EXPECT_EQ(nodes[3].street, "FLOP");
  EXPECT_EQ(nodes[3].player, "SB");
  EXPECT_EQ(nodes[3].is_ip, false);
  EXPECT_EQ(nodes[4].player, "BB");
  EXPECT_EQ(nodes[4].is_ip, true);
  EXPECT_EQ(nodes[5].is_ip, false);

  // Compares whole nodes, so the extra seat may not change any compared field, not just the live
  // count and position checked above.
  EXPECT_EQ(nodes, extract_nodes(heads_up_flop_beside(false).build()));
}

TEST(DecisionNodes, RaiseCountOnlyLiftingRaises) {
  const models::Hand h = HandBuilder()
                             .table({"BTN", "SB", "BB"})
                             .post_blinds("SB", "BB")
                             .raise("BTN", 3)
                             .allin("SB", 2)  // all-in call for 2.5 total: no raise
                             .raise("BB", 3)  // a Raise to the same total: not counted here
                             .build();
  // Stricter than is_raise_like(), which accepts a Raise entry whatever its amount. Here BTN's 3
  // is the one that counts, as SB reaches 2.5 and BB's raise to 3 lifts nothing.
  EXPECT_EQ(preflop_raises_from(h.actions), 1);
  // Ties the test to the constant, so a new version number has to be entered here as well.
  EXPECT_EQ(NODES_VERSION, 3);
}

}  // namespace
}  // namespace quillrake::core::analysis
