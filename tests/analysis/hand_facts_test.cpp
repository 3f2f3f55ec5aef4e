/*
 * Runs short hands built with HandBuilder through the fact extraction and compares pot type,
 * roles, action tags, stack depths and flop lines with values worked out by hand. Some checks read
 * the combined result for a hand, others call one stage directly; the stack stage takes the actors
 * that the preflop summary found for the same hand, so the summary must run first. A raise in
 * these hands names the street total, while a call or all-in names the chips added, and that
 * decides how an all-in is classed. The big blind stays at the builder's 1.0, so depths in big
 * blinds equal chip amounts.
 */
#include "core/analysis/hand_facts.h"

#include <gtest/gtest.h>

#include "hand_builder.h"

namespace quillrake::core::analysis::facts {
namespace {

using test::HandBuilder;
using Tags = std::vector<std::string>;

TEST(HandFacts, WalkLimpAndLimpReraise) {
  const auto walk = hand_facts(HandBuilder()
                                   .table({"BTN", "SB", "BB"})
                                   .post_blinds("SB", "BB")
                                   .fold("BTN")
                                   .fold("SB")
                                   .build());
  // Posting blinds and folding leave the pot without a type. BB never acts and keeps the role
  // "blind", while SB's fold replaces that role with "folded".
  EXPECT_FALSE(walk.hand.pot_type.has_value());
  EXPECT_EQ(walk.players.at("BB").pf_role, "blind");
  EXPECT_EQ(walk.players.at("SB").pf_role, "folded");
  EXPECT_TRUE(walk.actors.empty());

  const auto limped = hand_facts(HandBuilder()
                                     .table({"BTN", "SB", "BB"})
                                     .post_blinds("SB", "BB")
                                     .fold("BTN")
                                     .call("SB", 0.5)
                                     .check("BB")
                                     .build());
  // SB's 0.5 completes the blind to 1, which counts as a limp. BB's check adds nothing voluntary,
  // so the role stays "blind".
  EXPECT_EQ(limped.hand.pot_type, "limped");
  EXPECT_EQ(limped.players.at("SB").pf_role, "limper");
  EXPECT_EQ(limped.actors.at("SB"), Tags{"limp"});
  EXPECT_EQ(limped.players.at("BB").pf_role, "blind");

  const auto s = preflop_summary(HandBuilder()
                                     .table({"BTN", "SB", "BB", "UTG"})
                                     .post_blinds("SB", "BB")
                                     .call("UTG", 1)
                                     .raise("BTN", 4)
                                     .fold("SB")
                                     .fold("BB")
                                     .raise("UTG", 12)
                                     .raise("BTN", 30)
                                     .raise("UTG", 60)
                                     .allin("BTN", 70)  // a fifth raise is still "4bet"
                                     .build());
  // The raises run 4, 12, 30, 60 and 70. UTG makes the second and fourth, hence "3bet" and "4bet"
  // after the limp, and the role follows the last of these tags.
  EXPECT_EQ(s.pot_type, "4bet");
  EXPECT_EQ(s.actors.at("UTG"), (Tags{"limp", "3bet", "4bet"}));
  EXPECT_EQ(s.roles.at("UTG"), "4bettor");
  // Names come in order of first voluntary action: UTG limps before BTN raises, although BTN is
  // seated first. The blinds only posted and folded, so they are absent.
  EXPECT_EQ(s.actors.names(), (std::vector<std::string>{"UTG", "BTN"}));
}

// An all-in amount is what the player adds, so it has to be joined to earlier chips before it is
// compared with the bet. BTN's 1 just matches the big blind, and BB's 3 on top of the blind of 1
// reaches SB's 4 without passing it. SB's raise is then the only one, which makes the pot "srp".
TEST(HandFacts, AllInForNoMoreThanTheBetIsACall) {
  const auto s = preflop_summary(HandBuilder()
                                     .table({"BTN", "SB", "BB"})
                                     .post_blinds("SB", "BB")
                                     .allin("BTN", 1)  // limp before any raise
                                     .raise("SB", 4)
                                     .allin("BB", 3)  // all-in call after it
                                     .build());
  EXPECT_EQ(s.actors.at("BTN"), Tags{"limp"});
  EXPECT_EQ(s.actors.at("BB"), Tags{"call"});
  EXPECT_EQ(s.pot_type, "srp");
}

TEST(HandFacts, FlopTextureAndNotation) {
  EXPECT_EQ(flop_texture(std::vector<std::string>{"J♠", "7♦", "2♣"}).high, "J");
  EXPECT_EQ(flop_texture(std::vector<std::string>{"T♠", "7♦", "2♣"}).high, "low");
  // The high card is the top rank on the flop, not the paired one: K here, although the pair is
  // eights.
  const FlopFacts paired = flop_texture(std::vector<std::string>{"8♠", "8♦", "K♣"});
  EXPECT_EQ(paired.paired, 1);
  EXPECT_EQ(paired.high, "K");
  EXPECT_EQ(paired.suits, "rainbow");
  // One unreadable rank voids the whole flop: the result equals a default FlopFacts, with nothing
  // kept from the two good cards.
  EXPECT_EQ(flop_texture(std::vector<std::string>{"8♠", "Z♦", "K♣"}), FlopFacts{});
  // Hole cards may write the ten as "10" and the suit as a letter, and the label still uses T. Bad
  // input gives an empty optional here instead of an exception.
  EXPECT_EQ(hole_notation(std::vector<std::string>{"Ah", "10h"}), "ATs");
  EXPECT_EQ(hole_notation(std::vector<std::string>{"9♣", "9♦"}), "99");
  EXPECT_EQ(hole_notation(std::vector<std::string>{"T♣", "9♦"}), "T9o");
  EXPECT_FALSE(hole_notation(std::vector<std::string>{"Ah"}).has_value());
  EXPECT_FALSE(hole_notation(std::vector<std::string>{"Ah", "1h"}).has_value());
}

TEST(HandFacts, StackFacts) {
  // Heads-up, a raise called all-in for less: the raiser is capped and both SPRs are 0.
  models::Hand h = HandBuilder()
                       .seat("BTN", 1, 100)
                       .seat("BB", 2, 20)
                       .button(1)
                       .post_sb("BTN", 0.5)
                       .post_bb("BB", 1)
                       .raise("BTN", 50)
                       .allin("BB", 19)
                       .deal({"2♣", "7♦", "9♥", "J♠", "3♣"})
                       .build();
  // The builder never fills total_pot, so it is set by hand; 40 at a big blind of 1 gives the
  // pot_bb of 40.
  h.total_pot = 40;
  const auto f = hand_facts(h);
  // BB can put in just 1 + 19 = 20, so 30 of BTN's 50 is unmatched and does not count as
  // committed. BTN still has chips behind, but the SPR uses the smaller remaining stack, which is
  // 0.
  EXPECT_EQ(preflop_committed(h).get("BTN"), 20.0);
  EXPECT_EQ(f.players.at("BTN").flop_spr, 0.0);
  EXPECT_EQ(f.players.at("BB").flop_spr, 0.0);
  EXPECT_EQ(f.players.at("BTN").eff_bb, 20.0);
  EXPECT_EQ(f.hand.pot_bb, 40.0);
  EXPECT_EQ(f.hand.flop_players, 2);

  // An opener nobody called: its effective stack is against everyone else, the folders' against
  // the opener; a player with an unknown stack gets none and counts for nobody.
  models::Hand open = HandBuilder()
                          .seat("BTN", 1, 50)
                          .seat("SB", 2, 300)
                          .seat("BB", 3, 80)
                          .seat("UTG", 4, 500)
                          .button(1)
                          .post_blinds("SB", "BB")
                          .raise("BTN", 3)
                          .fold("SB")
                          .fold("BB")
                          .build();
  open.players[3].stack.reset();
  const auto st = stack_facts(open, preflop_summary(open).actors);
  EXPECT_EQ(st.at("BTN").eff_bb, 50.0);  // against SB's 300
  EXPECT_EQ(st.at("SB").eff_bb, 50.0);   // against the opener
  // BB's 80 is measured against the opener's 50; measured against SB's 300 it would have stayed
  // 80.
  EXPECT_EQ(st.at("BB").eff_bb, 50.0);
  EXPECT_FALSE(st.at("UTG").eff_bb.has_value());
  EXPECT_FALSE(st.at("BTN").flop_spr.has_value());  // no flop
}

TEST(HandFacts, FlopLineLetters) {
  const models::Hand h = HandBuilder()
                             .table({"BTN", "SB", "BB"})
                             .post_blinds("SB", "BB")
                             .call("BTN", 1)
                             .fold("SB")
                             .check("BB")
                             .flop({"2♣", "7♦", "9♥"})
                             .check("BB")
                             .bet("BTN", 1)
                             .raise("BB", 4)
                             .allin("BTN", 50)
                             .call("BB", 46)
                             .build();
  const auto f = hand_facts(h);
  // Preflop actions leave no letters, so BB's first check is missing and SB's line is empty. BTN's
  // all-in of 50 exceeds the bet of 4 and reads as R; BB's 46 on top of 4 matches it and reads as
  // C.
  EXPECT_EQ(f.players.at("BB").flop_line, "XRC");
  EXPECT_EQ(f.players.at("BTN").flop_line, "BR");
  EXPECT_EQ(f.players.at("SB").flop_line, "");
  EXPECT_EQ(f.hand.flop_players, 2);
}

}  // namespace
}  // namespace quillrake::core::analysis::facts
