/*
 * Checks the per-player flags that analyze_postflop derives for the flop, turn and river, and the
 * preflop and pot helpers beside it. Each table case holds a built Hand and the flags expected for
 * its players. The parameterised test assigns positions, runs the analysis and passes each street
 * to expect_street, which uses on() to turn a record into a set of strings for comparison. The
 * remaining tests cover an empty position map and call the preflop and pot walks directly.
 */
#include "core/analysis/postflop_flags.h"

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

/// The record as its true fields, `is_ip` as "is_ip=true|false" and sizes as "field=1.50".
FlagSet on(const StreetFlags& f) {
  FlagSet s;
// The field name is turned into its string as well as read, so the text cannot differ from the
// member. A flag added to StreetFlags has to be listed below too, or the table cases will pass
// without looking at it.
#define QR_FLAG(name) \
  if (f.name) s.insert(#name)
  QR_FLAG(reached);
  QR_FLAG(cbet_opp);
  QR_FLAG(cbet);
  QR_FLAG(faced_cbet_opp);
  QR_FLAG(folded_to_cbet);
  QR_FLAG(xr_opp);
  QR_FLAG(xr);
  QR_FLAG(faced_xr_opp);
  QR_FLAG(folded_to_xr);
  QR_FLAG(donk_opp);
  QR_FLAG(donk);
  QR_FLAG(faced_donk_opp);
  QR_FLAG(folded_to_donk);
  QR_FLAG(face_bet_opp);
  QR_FLAG(folded_to_bet);
  QR_FLAG(face_2bet_opp);
  QR_FLAG(folded_to_2bet);
  QR_FLAG(face_3bet_opp);
  QR_FLAG(folded_to_3bet);
  QR_FLAG(float_opp);
  QR_FLAG(float_bet);
  QR_FLAG(faced_float_opp);
  QR_FLAG(folded_to_float);
#undef QR_FLAG
  // This tests whether the position is known, not what it is; an unknown position adds no entry,
  // which differs from "is_ip=false".
  if (f.is_ip) s.insert(*f.is_ip ? "is_ip=true" : "is_ip=false");
// Sizes are optional and appear when present, so an unexpected size makes the sets differ just as
// a missing one does. Two decimals keep small floating-point noise out of the comparison.
#define QR_SIZE(name) \
  if (f.name) s.insert(std::string(#name "=") + base::fixed(*f.name, 2))
  QR_SIZE(faced_cbet_bet);
  QR_SIZE(faced_cbet_pot_before);
  QR_SIZE(faced_xr_bet);
  QR_SIZE(faced_xr_pot_before);
  QR_SIZE(faced_float_bet);
  QR_SIZE(faced_float_pot_before);
#undef QR_SIZE
  return s;
}

using StreetExpect = std::vector<std::pair<std::string, FlagSet>>;

struct PostflopCase {
  // Names the hand situation and is what PrintTo shows on a failure.
  std::string name;
  Hand hand;
  /// Expected FLOP, TURN and RIVER maps in result order; an empty list expects an empty map.
  StreetExpect flop, turn, river;
  // When false, the analysis gets a null position map, so is_ip stays absent and float flags are
  // not set.
  bool with_positions = true;
};

void PrintTo(const PostflopCase& c, std::ostream* os) { *os << c.name; }

const std::vector<std::string> BOARD = {"2♣", "7♦", "9♥"};

/// Heads-up single-raised pot: the button opens to 3 and the big blind calls (pot 6).
HandBuilder heads_up_srp() {
  // BB posted 1 and calls 2 more to match the raise to 3, giving 3 + 3 = 6. The flop is already
  // dealt, so cases go on with BB's first action.
  return HandBuilder()
      .table({"BTN/SB", "BB"})
      .post_blinds("BTN/SB", "BB")
      .raise("BTN/SB", 3)
      .call("BB", 2)
      .flop({"2♣", "7♦", "9♥"});
}

// The blinds are already posted here, so a case starts with UTG's action and must not post them
// again.
HandBuilder six_max() {
  return HandBuilder().table({"BTN", "SB", "BB", "UTG", "MP", "CO"}).post_blinds("SB", "BB");
}

// A continuation bet needs the lead, which the last preflop raiser holds and keeps to the turn by
// betting the flop. Checking the flop through or being donked into ends it, and the turn then has
// no c-bet or donk flags. A player who acts ahead of the leader gets donk_opp even when checking,
// and one who checks and then faces a bet gets xr_opp. The recorded pot is the one before the bet
// faced: in the check-raise case it is 6 for the c-bet of 4, then 6 + 4 = 10 for the raise to 12.
std::vector<PostflopCase> postflop_cases() {
  // Float flags appear on the turn of a single-raised pot, when the caller in position called the
  // flop bet and the raiser checks; the same line in a 3-bet pot or without positions sets none.
  // An all-in by the leader counts as a c-bet, but the player facing it gets the general bet flags
  // and not the faced_cbet ones. With seven seats is_ip is absent while the c-bet flags and sizes
  // still work: the pot there is 3 + 3 + 0.5 = 6.5. Records follow seating order, with an actor
  // who has no seat placed after the seated players.
  return {
      {"heads_up_cbet_fold",
       heads_up_srp().check("BB").bet("BTN/SB", 4).fold("BB").uncalled("BTN/SB", 4).build(),
       {{"BTN/SB", {"reached", "is_ip=true", "cbet_opp", "cbet"}},
        {"BB",
         {"reached", "is_ip=false", "donk_opp", "faced_cbet_opp", "folded_to_cbet", "xr_opp",
          "face_bet_opp", "folded_to_bet", "faced_cbet_bet=4.00", "faced_cbet_pot_before=6.00"}}},
       {},
       {}},
      {"heads_up_check_raise_fold",
       heads_up_srp()
           .check("BB")
           .bet("BTN/SB", 4)
           .raise("BB", 12)
           .fold("BTN/SB")
           .uncalled("BB", 8)
           .build(),
       {{"BTN/SB",
         {"reached", "is_ip=true", "cbet_opp", "cbet", "faced_xr_opp", "folded_to_xr",
          "face_2bet_opp", "folded_to_2bet", "faced_xr_bet=12.00", "faced_xr_pot_before=10.00"}},
        {"BB",
         {"reached", "is_ip=false", "donk_opp", "faced_cbet_opp", "xr_opp", "xr", "face_bet_opp",
          "faced_cbet_bet=4.00", "faced_cbet_pot_before=6.00"}}},
       {},
       {}},
      // The caller out of position is never a float candidate; the lead carries to the turn.
      {"heads_up_check_call_then_turn_cbet",
       heads_up_srp()
           .check("BB")
           .bet("BTN/SB", 4)
           .call("BB", 4)
           .turn("J♠")
           .check("BB")
           .bet("BTN/SB", 10)
           .fold("BB")
           .build(),
       {{"BTN/SB", {"reached", "is_ip=true", "cbet_opp", "cbet"}},
        {"BB",
         {"reached", "is_ip=false", "donk_opp", "faced_cbet_opp", "xr_opp", "face_bet_opp",
          "faced_cbet_bet=4.00", "faced_cbet_pot_before=6.00"}}},
       {{"BTN/SB", {"reached", "is_ip=true", "cbet_opp", "cbet"}},
        {"BB",
         {"reached", "is_ip=false", "donk_opp", "faced_cbet_opp", "folded_to_cbet", "xr_opp",
          "face_bet_opp", "folded_to_bet", "faced_cbet_bet=10.00", "faced_cbet_pot_before=14.00"}}},
       {}},
      // A donk bet takes the lead away: the turn has no aggressor.
      {"three_way_donk_bet",
       six_max()
           .fold("UTG")
           .fold("MP")
           .raise("CO", 3)
           .call("BTN", 3)
           .fold("SB")
           .call("BB", 2)
           .flop({"2♣", "7♦", "9♥"})
           .bet("BB", 5)
           .call("CO", 5)
           .fold("BTN")
           .turn("J♠")
           .check("BB")
           .bet("CO", 10)
           .fold("BB")
           .build(),
       {{"BTN", {"reached", "is_ip=true", "face_bet_opp", "folded_to_bet"}},
        {"BB", {"reached", "is_ip=false", "donk_opp", "donk"}},
        {"CO", {"reached", "is_ip=false", "faced_donk_opp", "face_bet_opp"}}},
       {{"BB", {"reached", "is_ip=false", "xr_opp", "face_bet_opp", "folded_to_bet"}},
        {"CO", {"reached", "is_ip=true"}}},
       {}},
      {"flop_checked_through_loses_the_lead",
       heads_up_srp()
           .check("BB")
           .check("BTN/SB")
           .turn("J♠")
           .check("BB")
           .bet("BTN/SB", 5)
           .call("BB", 5)
           .build(),
       {{"BTN/SB", {"reached", "is_ip=true", "cbet_opp"}},
        {"BB", {"reached", "is_ip=false", "donk_opp"}}},
       {{"BTN/SB", {"reached", "is_ip=true"}},
        {"BB", {"reached", "is_ip=false", "xr_opp", "face_bet_opp"}}},
       {}},
      // Pot through preflop 7.5; the flop adds 8, so the turn float goes into 15.5.
      {"float_by_caller_in_position",
       six_max()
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
           .build(),
       {{"BTN",
         {"reached", "is_ip=true", "faced_cbet_opp", "face_bet_opp", "faced_cbet_bet=4.00",
          "faced_cbet_pot_before=7.50"}},
        {"CO", {"reached", "is_ip=false", "cbet_opp", "cbet"}}},
       {{"BTN", {"reached", "is_ip=true", "float_opp", "float_bet"}},
        {"CO",
         {"reached", "is_ip=false", "cbet_opp", "faced_float_opp", "folded_to_float", "xr_opp",
          "face_bet_opp", "folded_to_bet", "faced_float_bet=9.00",
          "faced_float_pot_before=15.50"}}},
       {}},
      {"float_needs_positions",
       six_max()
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
           .build(),
       {{"BTN",
         {"reached", "faced_cbet_opp", "face_bet_opp", "faced_cbet_bet=4.00",
          "faced_cbet_pot_before=7.50"}},
        {"CO", {"reached", "cbet_opp", "cbet"}}},
       {{"BTN", {"reached"}},
        {"CO", {"reached", "cbet_opp", "xr_opp", "face_bet_opp", "folded_to_bet"}}},
       {},
       false},
      {"three_bet_pot_has_no_floats",
       HandBuilder()
           .table({"BTN", "SB", "BB"})
           .post_blinds("SB", "BB")
           .raise("BTN", 3)
           .fold("SB")
           .raise("BB", 9)
           .call("BTN", 6)
           .flop({"2♣", "7♦", "9♥"})
           .bet("BB", 8)
           .call("BTN", 8)
           .turn("J♠")
           .check("BB")
           .bet("BTN", 15)
           .fold("BB")
           .build(),
       {{"BTN",
         {"reached", "is_ip=true", "faced_cbet_opp", "face_bet_opp", "faced_cbet_bet=8.00",
          "faced_cbet_pot_before=18.50"}},
        {"BB", {"reached", "is_ip=false", "cbet_opp", "cbet"}}},
       {{"BTN", {"reached", "is_ip=true"}},
        {"BB", {"reached", "is_ip=false", "cbet_opp", "xr_opp", "face_bet_opp", "folded_to_bet"}}},
       {}},
      {"limped_pot_flop_allin",
       HandBuilder()
           .table({"BTN", "SB", "BB"})
           .post_blinds("SB", "BB")
           .call("BTN", 1)
           .call("SB", 0.5)
           .check("BB")
           .flop({"2♣", "7♦", "9♥"})
           .allin("SB", 10)
           .fold("BB")
           .call("BTN", 10)
           .build(),
       {{"BTN", {"reached", "is_ip=true", "face_bet_opp"}},
        {"SB", {"reached", "is_ip=false"}},
        {"BB", {"reached", "is_ip=false", "face_bet_opp", "folded_to_bet"}}},
       {},
       {}},
      {"aggressor_opens_with_allin",
       heads_up_srp().check("BB").allin("BTN/SB", 20).fold("BB").build(),
       {{"BTN/SB", {"reached", "is_ip=true", "cbet_opp", "cbet"}},
        {"BB", {"reached", "is_ip=false", "donk_opp", "xr_opp", "face_bet_opp", "folded_to_bet"}}},
       {},
       {}},
      {"allin_preflop_maps_empty",
       HandBuilder()
           .table({"SB", "BB"})
           .post_blinds("SB", "BB")
           .allin("SB", 50)
           .call("BB", 49)
           .deal({"2♣", "7♦", "9♥", "J♠", "K♣"})
           .build(),
       {},
       {},
       {}},
      // The sitting-out button is no live player: the cutoff is last to act.
      {"seat_without_entries_is_not_live",
       HandBuilder()
           .table({"AWAY", "SB", "BB", "CO"})
           .post_blinds("SB", "BB")
           .raise("CO", 3)
           .fold("SB")
           .call("BB", 2)
           .flop({"2♣", "7♦", "9♥"})
           .check("BB")
           .check("CO")
           .build(),
       {{"BB", {"reached", "is_ip=false", "donk_opp"}},
        {"CO", {"reached", "is_ip=true", "cbet_opp"}}},
       {},
       {}},
      {"unseated_actor_gets_a_record",
       heads_up_srp().check("BB").check("BTN/SB").bet("ghost", 2).fold("BB").fold("BTN/SB").build(),
       {{"BTN/SB",
         {"reached", "is_ip=true", "cbet_opp", "xr_opp", "face_bet_opp", "folded_to_bet"}},
        {"BB", {"reached", "is_ip=false", "donk_opp", "xr_opp", "face_bet_opp", "folded_to_bet"}},
        {"ghost", {"reached"}}},
       {},
       {}},
      {"seven_seats_is_ip_unknown",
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
           .bet("P1", 4)
           .fold("P3")
           .build(),
       {{"P1", {"reached", "cbet_opp", "cbet"}},
        {"P3",
         {"reached", "donk_opp", "faced_cbet_opp", "folded_to_cbet", "xr_opp", "face_bet_opp",
          "folded_to_bet", "faced_cbet_bet=4.00", "faced_cbet_pot_before=6.50"}}},
       {},
       {}},
  };
}

// Returns void because GoogleTest's ASSERT macros need that. A failed ASSERT leaves this helper
// but not the calling test, so the other streets are still checked.
void expect_street(const NameMap<StreetFlags>& got, const StreetExpect& want,
                   const std::string& street) {
  std::vector<std::string> names;
  for (const auto& [name, set] : want) names.push_back(name);
  // Compares the full list of names in order. The loop below walks the expected players alone and
  // would not notice an extra record.
  EXPECT_EQ(got.names(), names) << street;
  for (const auto& [name, set] : want) {
    const StreetFlags* f = got.find(name);
    // A missing player has a null record, which must not be dereferenced in the next check.
    ASSERT_NE(f, nullptr) << street << " " << name;
    EXPECT_EQ(on(*f), set) << street << " " << name;
  }
}

class Postflop : public ::testing::TestWithParam<PostflopCase> {};

TEST_P(Postflop, MatchesEveryFieldPerStreet) {
  const auto& c = GetParam();
  // Held in a local because the analysis receives a pointer to it.
  const auto positions = models::assign_positions(c.hand);
  const auto got = analyze_postflop(c.hand, c.with_positions ? &positions : nullptr);
  // The three streets are present in this order even when the hand ended earlier; a street nobody
  // acted on has an empty map.
  EXPECT_EQ(got.names(), (std::vector<std::string>{"FLOP", "TURN", "RIVER"}));
  expect_street(got.at("FLOP"), c.flop, "FLOP");
  expect_street(got.at("TURN"), c.turn, "TURN");
  expect_street(got.at("RIVER"), c.river, "RIVER");
}

INSTANTIATE_TEST_SUITE_P(Cases, Postflop, ::testing::ValuesIn(postflop_cases()), test::CaseName());

TEST(Postflop, EmptyPositionMapActsLikeNone) {
  const Hand h = six_max()
                     .fold("UTG")
                     .fold("MP")
                     .raise("CO", 3)
                     .call("BTN", 3)
                     .fold("SB")
                     .fold("BB")
                     .flop({"2♣", "7♦", "9♥"})
                     .check("CO")
                     .bet("BTN", 4)
                     .fold("CO")
                     .build();
  // A non-null pointer to a map with no entries, in contrast to the null pointer that the table
  // cases use.
  const models::PositionMap none;
  // Compares the whole results, so a difference in a field or street outside the loop below would
  // show as well.
  EXPECT_EQ(analyze_postflop(h, &none), analyze_postflop(h));
  // Held: a loop over a member of the temporary result would outlive the result.
  const auto streets = analyze_postflop(h);
  for (const auto& [name, f] : streets.at("FLOP")) {
    // An unknown position must stay absent; false would claim that the player is out of position.
    EXPECT_FALSE(f.is_ip.has_value()) << name;
    EXPECT_FALSE(f.float_opp) << name;
  }
}

TEST(Postflop, PreflopWalks) {
  // BB's raise to 12 is the last one. BTN's all-in of 3 stays below MP's 4 and so is no raise. UTG
  // adds 11 to its limp of 1, and CO adds 8 to its 4, to reach 12.
  const Hand h = six_max()
                     .call("UTG", 1)
                     .raise("MP", 4)
                     .call("CO", 4)
                     .allin("BTN", 3)
                     .fold("SB")
                     .raise("BB", 12)
                     .call("UTG", 11)
                     .fold("MP")
                     .call("CO", 8)
                     .build();
  EXPECT_EQ(preflop_last_aggressor(h), "BB");
  // Callers are counted afresh after a raise, so CO is listed for calling 12 and not for the
  // earlier call of 4. The order is that of the calls.
  EXPECT_EQ(preflop_callers_of_last_raise(h), (std::vector<std::string>{"UTG", "CO"}));
  // Folds are gathered over the whole street, both before and after the last raise.
  EXPECT_EQ(preflop_folders(h), (std::vector<std::string>{"SB", "MP"}));

  // MP's all-in of 1 equals the big blind, so it lifts nothing and the pot stays limped.
  const Hand limped = six_max().call("UTG", 1).allin("MP", 1).call("SB", 0.5).check("BB").build();
  EXPECT_EQ(preflop_last_aggressor(limped), std::nullopt);
  // Without a raise the limpers are returned. MP is not among them, as its entry is an all-in and
  // not a call.
  EXPECT_EQ(preflop_callers_of_last_raise(limped), (std::vector<std::string>{"UTG", "SB"}));
}

TEST(Postflop, PotWalk) {
  // Preflop holds 3 + 3 plus BB's dead blind of 1, making 7. The flop adds two stakes of 4 for 15,
  // and the checked turn adds nothing.
  const Hand h = HandBuilder()
                     .table({"BTN", "SB", "BB"})
                     .post_blinds("SB", "BB")
                     .raise("BTN", 3)
                     .call("SB", 2.5)
                     .fold("BB")
                     .flop({"2♣", "7♦", "9♥"})
                     .check("SB")
                     .bet("BTN", 4)
                     .call("SB", 4)
                     .turn("J♠")
                     .check("SB")
                     .check("BTN")
                     .river("K♣")
                     .check("SB")
                     .bet("BTN", 2)
                     .fold("SB")
                     .uncalled("BTN", 2)
                     .build();
  // The totals are cumulative: each one includes the streets before it.
  EXPECT_DOUBLE_EQ(pot_through_street(h, "PREFLOP"), 7.0);
  EXPECT_DOUBLE_EQ(pot_through_street(h, "FLOP"), 15.0);
  EXPECT_DOUBLE_EQ(pot_through_street(h, "TURN"), 15.0);
  // The river bet of 2 goes in and comes back uncalled, so the total stays at 15.
  EXPECT_DOUBLE_EQ(pot_through_street(h, "RIVER"), 15.0);
  // A name that is not a betting street gives zero, not the final pot.
  EXPECT_DOUBLE_EQ(pot_through_street(h, "SHOWDOWN"), 0.0);
  // A re-raise adds only what goes beyond the raiser's earlier commitment.
  const Hand reraise = HandBuilder()
                           .table({"SB", "BB"})
                           .post_blinds("SB", "BB")
                           .raise("SB", 3)
                           .raise("BB", 9)
                           .call("SB", 6)
                           .build();
  // Each player ends with 9 in, making 18. Adding up the written amounts, 0.5 + 1 + 3 + 9 + 6,
  // would give 19.5, because the raises to 3 and 9 already contain the blinds.
  EXPECT_DOUBLE_EQ(pot_through_street(reraise, "PREFLOP"), 18.0);
}

}  // namespace
}  // namespace quillrake::core::analysis
