/*
 * Feeds scripted hands to analyze_probe and compares, player by player, who had the chance to
 * probe, who took it, and what the preflop aggressor faced. A probe here is a turn or river Bet by
 * an out-of-position preflop caller after the street before was checked through. Two builders
 * bring a raised pot to the flop, many rows continue from there, and on() turns each record into a
 * set of names and name=size strings. A last test covers flop_bet_and_call, which tells whether a
 * given player bet the flop and who called.
 */
#include "core/analysis/probe_flags.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/number_text.h"
#include "hand_builder.h"

namespace quillrake::core::analysis {
namespace {

using models::Hand;
using test::HandBuilder;
using FlagSet = std::set<std::string>;

// Flags and sizes share one set, so a size that is filled in where the row expects none fails just
// like a wrong flag.
FlagSet on(const ProbeFlags& f) {
  FlagSet s;
#define QR_FLAG(name) \
  if (f.name) s.insert(#name)
  QR_FLAG(probe_turn_opp);
  QR_FLAG(probe_turn);
  QR_FLAG(faced_probe_turn_opp);
  QR_FLAG(folded_to_probe_turn);
  QR_FLAG(probe_river_opp);
  QR_FLAG(probe_river);
  QR_FLAG(faced_probe_river_opp);
  QR_FLAG(folded_to_probe_river);
#undef QR_FLAG
// Adjacent literals join, so a faced bet of 4 becomes faced_probe_turn_bet=4.00. The condition
// tests whether a size is present, not whether it is above zero. Printing two decimals turns the
// comparison into one of text, so floating-point noise further down does not matter.
#define QR_SIZE(name) \
  if (f.name) s.insert(std::string(#name "=") + base::fixed(*f.name, 2))
  QR_SIZE(faced_probe_turn_bet);
  QR_SIZE(faced_probe_turn_pot_before);
  QR_SIZE(faced_probe_river_bet);
  QR_SIZE(faced_probe_river_pot_before);
#undef QR_SIZE
  return s;
}

struct ProbeCase {
  std::string name;
  Hand hand;
  // One entry per player in result order; an empty set says the player is in the result with
  // nothing true and no size filled in.
  std::vector<std::pair<std::string, FlagSet>> expected;
};

void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }

/// Heads-up: the button opens to 3, the big blind calls (pot 6).
HandBuilder heads_up_srp() {
  // The raise is a total of 3 and the big blind adds 2 to its posted 1. After the flop the big
  // blind acts first, which makes it the out-of-position caller who can probe.
  return HandBuilder()
      .table({"BTN/SB", "BB"})
      .post_blinds("BTN/SB", "BB")
      .raise("BTN/SB", 3)
      .call("BB", 2)
      .flop({"2♣", "7♦", "9♥"});
}

/// Three-handed: the button opens to 3, both blinds call (pot 9).
HandBuilder three_way_srp() {
  // 0.5 + 2.5 and 1 + 2 bring both blinds to 3. Both act ahead of the button after the flop, so
  // one street can offer two players a chance.
  return HandBuilder()
      .table({"BTN", "SB", "BB"})
      .post_blinds("SB", "BB")
      .raise("BTN", 3)
      .call("SB", 2.5)
      .call("BB", 2)
      .flop({"2♣", "7♦", "9♥"});
}

// A chance depends on the street before. In river_probe_after_called_flop_bet the flop was bet, so
// the big blind's turn check earns no probe_turn_opp, but the checked turn opens the river chance.
// The faced fields belong to the aggressor alone: in second_out_of_position_caller_probes the
// small blind folds to the same bet of 6 and gets none. Without an aggressor, position labels or
// flop play, each player's set is empty.
std::vector<ProbeCase> probe_cases() {
  // The aggressor is the last raiser, not the opener: in the three-bet pot CO opened, then called
  // the button's 9, so CO is the one to probe. pot_before is the pot the probe goes into, folded
  // blinds included: 9 + 9 + 0.5 + 1 = 19.50 there, and 6 + 4 + 4 = 14.00 in the river row.
  return {
      {"turn_probe_folded_to",
       heads_up_srp().check("BB").check("BTN/SB").turn("J♠").bet("BB", 4).fold("BTN/SB").build(),
       {{"BTN/SB",
         {"faced_probe_turn_opp", "folded_to_probe_turn", "faced_probe_turn_bet=4.00",
          "faced_probe_turn_pot_before=6.00"}},
        {"BB", {"probe_turn_opp", "probe_turn"}}}},
      {"turn_checked_to_raiser_who_bets",
       heads_up_srp()
           .check("BB")
           .check("BTN/SB")
           .turn("J♠")
           .check("BB")
           .bet("BTN/SB", 4)
           .fold("BB")
           .build(),
       {{"BTN/SB", {}}, {"BB", {"probe_turn_opp"}}}},
      {"river_probe_after_called_flop_bet",
       heads_up_srp()
           .check("BB")
           .bet("BTN/SB", 4)
           .call("BB", 4)
           .turn("J♠")
           .check("BB")
           .check("BTN/SB")
           .river("K♣")
           .bet("BB", 8)
           .call("BTN/SB", 8)
           .build(),
       {{"BTN/SB",
         {"faced_probe_river_opp", "faced_probe_river_bet=8.00",
          "faced_probe_river_pot_before=14.00"}},
        {"BB", {"probe_river_opp", "probe_river"}}}},
      // The first caller's check uses up only its own chance.
      {"second_out_of_position_caller_probes",
       three_way_srp()
           .check("SB")
           .check("BB")
           .check("BTN")
           .turn("J♠")
           .check("SB")
           .bet("BB", 6)
           .fold("BTN")
           .fold("SB")
           .build(),
       {{"BTN",
         {"faced_probe_turn_opp", "folded_to_probe_turn", "faced_probe_turn_bet=6.00",
          "faced_probe_turn_pot_before=9.00"}},
        {"SB", {"probe_turn_opp"}},
        {"BB", {"probe_turn_opp", "probe_turn"}}}},
      // An all-in is no probe and marks no bet: the next caller still has a chance.
      {"allin_uses_up_only_own_chance",
       three_way_srp()
           .check("SB")
           .check("BB")
           .check("BTN")
           .turn("J♠")
           .allin("SB", 20)
           .call("BB", 20)
           .fold("BTN")
           .build(),
       {{"BTN", {}}, {"SB", {"probe_turn_opp"}}, {"BB", {"probe_turn_opp"}}}},
      {"caller_in_position_never_probes",
       HandBuilder()
           .table({"BTN", "SB", "BB", "CO"})
           .post_blinds("SB", "BB")
           .raise("CO", 3)
           .call("BTN", 3)
           .fold("SB")
           .fold("BB")
           .flop({"2♣", "7♦", "9♥"})
           .check("CO")
           .check("BTN")
           .turn("J♠")
           .check("CO")
           .bet("BTN", 5)
           .fold("CO")
           .build(),
       {{"BTN", {}}, {"SB", {}}, {"BB", {}}, {"CO", {}}}},
      {"three_bet_pot_caller_out_of_position",
       HandBuilder()
           .table({"BTN", "SB", "BB", "CO"})
           .post_blinds("SB", "BB")
           .raise("CO", 3)
           .raise("BTN", 9)
           .fold("SB")
           .fold("BB")
           .call("CO", 6)
           .flop({"2♣", "7♦", "9♥"})
           .check("CO")
           .check("BTN")
           .turn("J♠")
           .bet("CO", 10)
           .call("BTN", 10)
           .build(),
       {{"BTN",
         {"faced_probe_turn_opp", "faced_probe_turn_bet=10.00",
          "faced_probe_turn_pot_before=19.50"}},
        {"SB", {}},
        {"BB", {}},
        {"CO", {"probe_turn_opp", "probe_turn"}}}},
      {"limped_pot_has_no_aggressor",
       HandBuilder()
           .table({"BTN", "SB", "BB"})
           .post_blinds("SB", "BB")
           .call("BTN", 1)
           .call("SB", 0.5)
           .check("BB")
           .flop({"2♣", "7♦", "9♥"})
           .check("SB")
           .check("BB")
           .check("BTN")
           .turn("J♠")
           .bet("SB", 2)
           .fold("BB")
           .fold("BTN")
           .build(),
       {{"BTN", {}}, {"SB", {}}, {"BB", {}}}},
      {"unknown_positions",
       HandBuilder()
           .table({"P1", "P2", "P3", "P4", "P5", "P6", "P7"})
           .post_blinds("P2", "P3")
           .fold("P4")
           .fold("P5")
           .fold("P6")
           .fold("P7")
           .raise("P1", 3)
           .fold("P2")
           .call("P3", 2)
           .flop({"2♣", "7♦", "9♥"})
           .check("P3")
           .check("P1")
           .turn("J♠")
           .bet("P3", 4)
           .fold("P1")
           .build(),
       {{"P1", {}}, {"P2", {}}, {"P3", {}}, {"P4", {}}, {"P5", {}}, {"P6", {}}, {"P7", {}}}},
      {"allin_preflop_no_flop_entries",
       HandBuilder()
           .table({"BTN/SB", "BB"})
           .post_blinds("BTN/SB", "BB")
           .raise("BTN/SB", 3)
           .allin("BB", 49)
           .call("BTN/SB", 47)
           .deal({"2♣", "7♦", "9♥", "J♠", "K♣"})
           .build(),
       {{"BTN/SB", {}}, {"BB", {}}}},
  };
}

class Probe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(Probe, MatchesEveryField) {
  const auto& c = GetParam();
  const auto got = analyze_probe(c.hand);
  std::vector<std::string> names;
  for (const auto& [name, set] : c.expected) names.push_back(name);
  // Checks presence and order together, since the lookups below cover only the players a row
  // expects.
  EXPECT_EQ(got.names(), names);
  for (const auto& [name, set] : c.expected) {
    const ProbeFlags* f = got.find(name);
    // A missing player has to end the test here, as the next line dereferences the record.
    ASSERT_NE(f, nullptr) << name;
    EXPECT_EQ(on(*f), set) << name;
  }
}

// These instances are reported under Cases/Probe, which keeps them apart from the plain test in
// suite Probe below.
INSTANTIATE_TEST_SUITE_P(Cases, Probe, ::testing::ValuesIn(probe_cases()), test::CaseName());

// The result is a pair: whether the named player made a flop Bet, and the names of those who
// called it.
TEST(Probe, FlopBetAndCallers) {
  // The button only calls here, 3 and then 9 more to reach the small blind's 12, so it has no bet
  // of its own.
  const Hand h = three_way_srp()
                     .check("SB")
                     .bet("BB", 3)
                     .call("BTN", 3)
                     .raise("SB", 12)
                     .fold("BB")
                     .call("BTN", 9)
                     .build();
  // Only the aggressor's own Bet counts; the donk by the big blind is not it.
  EXPECT_FALSE(flop_bet_and_call(h, "BTN").first);
  // The small blind calls twice: 4 against the button's bet, then 8 more after the big blind's
  // raise to 12.
  const Hand cbet = three_way_srp()
                        .check("SB")
                        .check("BB")
                        .bet("BTN", 4)
                        .call("SB", 4)
                        .raise("BB", 12)
                        .call("SB", 8)
                        .fold("BTN")
                        .build();
  const auto [bet, callers] = flop_bet_and_call(cbet, "BTN");
  EXPECT_TRUE(bet);
  // Despite two calls the small blind is listed once. The big blind answered the bet with a raise
  // and is no caller.
  EXPECT_EQ(callers, (std::vector<std::string>{"SB"}));
  const Hand shove =
      three_way_srp().check("SB").check("BB").allin("BTN", 40).call("SB", 40).build();
  // An all-in does not count as the Bet, even as the first chips of the street and even when it is
  // called, in line with the all-in row of the probe table.
  EXPECT_FALSE(flop_bet_and_call(shove, "BTN").first);
}

}  // namespace
}  // namespace quillrake::core::analysis
