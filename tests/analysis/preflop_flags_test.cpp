/*
 * Plays scripted hands through analyze_preflop and compares each player's record of preflop flags
 * with a table. A hand is written as a chain of builder calls. The result's names are checked
 * first, order included, then on() turns each record into a set of field names, so a failure
 * prints flags instead of raw values. Because an absent name means false, a row pins the flags
 * that must stay off as firmly as those that must be on. A separate test asks who opened a hand
 * and whether its pot was raised at least twice.
 */
#include "core/analysis/preflop_flags.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/analysis/chip_accounting.h"
#include "hand_builder.h"

namespace quillrake::core::analysis {
namespace {

using models::Hand;
using test::HandBuilder;
using FlagSet = std::set<std::string>;

/// The record as the names of its true fields, position fields as "field=label".
FlagSet on(const PlayerHandFlags& f) {
  FlagSet s;
// Stringizing the field keeps its label equal to its name. A flag without a line below never
// reaches the set, so the table cannot notice it: a new bool in the record needs a line here too.
#define QR_FLAG(name) \
  if (f.name) s.insert(#name)
  QR_FLAG(vpip_pfr_opp);
  QR_FLAG(vpip);
  QR_FLAG(pfr);
  // In the table this goes to a player whose turn comes with one raise in, whether they then fold,
  // call or raise. Over CO's 2.5 the button has it, while the blinds, acting after the button's 8,
  // do not.
  QR_FLAG(three_bet_opp);
  QR_FLAG(three_bet);
  QR_FLAG(faced_3bet_opp);
  QR_FLAG(folded_to_3bet);
  // The as_raiser pair is for a player who had raised before the three-bet. In
  // caller_folds_to_squeeze CO had merely called, so it has faced_3bet_opp and folded_to_3bet
  // without this pair, while UTG, the opener, has all four.
  QR_FLAG(faced_3bet_as_raiser_opp);
  QR_FLAG(folded_to_3bet_as_raiser);
  QR_FLAG(four_bet_opp);
  QR_FLAG(four_bet);
  QR_FLAG(faced_4bet_opp);
  QR_FLAG(folded_to_4bet);
  QR_FLAG(squeeze_opp);
  QR_FLAG(squeeze);
  // Both the opener and a caller can hold it: when UTG opens, CO calls and the button makes it 12,
  // UTG and CO each have it as they fold in turn. If UTG raises again instead, CO faces a four-bet
  // and loses it.
  QR_FLAG(squeeze_def_opp);
  QR_FLAG(raised_vs_squeeze);
  QR_FLAG(folded_to_squeeze);
  QR_FLAG(folded_vs_open);
  QR_FLAG(limp_opp);
  QR_FLAG(limp);
  QR_FLAG(limp_call_opp);
  QR_FLAG(limp_call);
#undef QR_FLAG
  // An unset position leaves no trace in the set. That is how the seven-handed row expects records
  // without labels while the raise and fold flags stay as they would be at a smaller table.
  if (f.opener_position) s.insert("opener_position=" + *f.opener_position);
  // In the table this label appears only on the opener who faces the three-bet. Blinds that fold
  // to it cold carry none, and neither does a caller of the open.
  if (f.three_bettor_position) s.insert("three_bettor_position=" + *f.three_bettor_position);
  return s;
}

// The players are a vector of pairs and not a map, since their order is part of what is checked.
struct PreflopCase {
  std::string name;
  Hand hand;
  /// Every player of the result, in result order, with its true fields.
  std::vector<std::pair<std::string, FlagSet>> expected;
};

// GoogleTest finds this overload through the argument's namespace and prints the row's name;
// without it a failing row would be dumped as bytes.
void PrintTo(const PreflopCase& c, std::ostream* os) { *os << c.name; }

// What remains for a player who makes no choice that another flag records. It is expected of a big
// blind that checks, and even where the hand has no preflop entries at all. In the table only the
// big blind of the plain walk, with nothing after its post, lacks it.
const FlagSet OPP = {"vpip_pfr_opp"};
// A fold with no raise in yet: limp_opp records that just calling the blind was possible.
const FlagSet FOLD_FIRST = {"vpip_pfr_opp", "limp_opp"};

// The players are named after their positions, so an expected opener_position=CO can be read
// straight off the actions. The list starts at the button although UTG acts first, and results are
// expected in list order.
HandBuilder six_max() {
  return HandBuilder().table({"BTN", "SB", "BB", "UTG", "MP", "CO"}).post_blinds("SB", "BB");
}

// Neighbouring rows often differ in one decision. In caller_folds_to_squeeze CO calls the 3, which
// gives the button squeeze and UTG squeeze_def_opp. In short_allin_between_is_no_call CO is all-in
// for 2, and both flags disappear although CO keeps vpip.
std::vector<PreflopCase> preflop_cases() {
  // A player who folds to a three-bet without having entered the pot. three_bet_opp is missing
  // because two raises are already in at their first turn; four_bet_opp is present because another
  // raise would be the fourth bet.
  const FlagSet folds_to_3bet = {"vpip_pfr_opp", "faced_3bet_opp", "folded_to_3bet",
                                 "four_bet_opp"};
  // A raise names the total it reaches, a call the chips it adds: in squeeze_and_its_defence the
  // button is in for 12, so calling UTG's 30 costs 18. The two epsilon rows bracket the raise
  // threshold over an open of 3. An all-in of 3 + RAISE_EPSILON leaves the button with vpip but no
  // pfr, and the blinds still answer the open; 3 + 4 * RAISE_EPSILON gives it three_bet and turns
  // the blinds' folds into folds_to_3bet.
  return {
      {"walk",
       six_max().fold("UTG").fold("MP").fold("CO").fold("BTN").fold("SB").build(),
       {{"BTN", FOLD_FIRST},
        {"SB", FOLD_FIRST},
        {"BB", {}},
        {"UTG", FOLD_FIRST},
        {"MP", FOLD_FIRST},
        {"CO", FOLD_FIRST}}},
      // The big blind's returned half counts as acting.
      {"walk_with_return_to_big_blind",
       HandBuilder()
           .table({"BTN", "SB", "BB"})
           .post_blinds("SB", "BB")
           .fold("BTN")
           .fold("SB")
           .uncalled("BB", 0.5)
           .build(),
       {{"BTN", FOLD_FIRST}, {"SB", FOLD_FIRST}, {"BB", OPP}}},
      {"limped_pot_big_blind_checks",
       HandBuilder()
           .table({"BTN", "SB", "BB"})
           .post_blinds("SB", "BB")
           .fold("BTN")
           .call("SB", 0.5)
           .check("BB")
           .build(),
       {{"BTN", FOLD_FIRST}, {"SB", {"vpip_pfr_opp", "vpip", "limp_opp", "limp"}}, {"BB", OPP}}},
      {"big_blind_raises_over_limpers",
       HandBuilder()
           .table({"BTN", "SB", "BB"})
           .post_blinds("SB", "BB")
           .call("BTN", 1)
           .call("SB", 0.5)
           .raise("BB", 4)
           .call("BTN", 3)
           .fold("SB")
           .build(),
       {{"BTN",
         {"vpip_pfr_opp", "vpip", "limp_opp", "limp", "limp_call_opp", "limp_call", "three_bet_opp",
          "opener_position=BB"}},
        // The button's call of the raise came first, so the small blind could have squeezed.
        {"SB",
         {"vpip_pfr_opp", "vpip", "limp_opp", "limp", "limp_call_opp", "three_bet_opp",
          "folded_vs_open", "squeeze_opp", "opener_position=BB"}},
        {"BB", {"vpip_pfr_opp", "vpip", "pfr", "limp_opp"}}}},
      {"open_three_bet_untouched_blinds_fold",
       six_max()
           .fold("UTG")
           .fold("MP")
           .raise("CO", 2.5)
           .raise("BTN", 8)
           .fold("SB")
           .fold("BB")
           .fold("CO")
           .build(),
       {{"BTN",
         {"vpip_pfr_opp", "vpip", "pfr", "three_bet_opp", "three_bet", "opener_position=CO"}},
        {"SB", folds_to_3bet},
        {"BB", folds_to_3bet},
        {"UTG", FOLD_FIRST},
        {"MP", FOLD_FIRST},
        {"CO",
         {"vpip_pfr_opp", "vpip", "pfr", "limp_opp", "faced_3bet_opp", "folded_to_3bet",
          "four_bet_opp", "faced_3bet_as_raiser_opp", "folded_to_3bet_as_raiser",
          "three_bettor_position=BTN"}}}},
      {"squeeze_and_its_defence",
       six_max()
           .raise("UTG", 3)
           .fold("MP")
           .call("CO", 3)
           .raise("BTN", 12)
           .fold("SB")
           .fold("BB")
           .raise("UTG", 30)
           .fold("CO")
           .call("BTN", 18)
           .build(),
       {{"BTN",
         {"vpip_pfr_opp", "vpip", "pfr", "three_bet_opp", "three_bet", "squeeze_opp", "squeeze",
          "opener_position=UTG", "faced_4bet_opp"}},
        {"SB", folds_to_3bet},
        {"BB", folds_to_3bet},
        {"UTG",
         {"vpip_pfr_opp", "vpip", "pfr", "limp_opp", "faced_3bet_opp", "four_bet_opp", "four_bet",
          "faced_3bet_as_raiser_opp", "three_bettor_position=BTN", "squeeze_def_opp",
          "raised_vs_squeeze"}},
        {"MP", {"vpip_pfr_opp", "three_bet_opp", "folded_vs_open", "opener_position=UTG"}},
        // The caller next acts after the four-bet: no squeeze defence, only the faced four-bet.
        {"CO",
         {"vpip_pfr_opp", "vpip", "three_bet_opp", "opener_position=UTG", "faced_4bet_opp",
          "folded_to_4bet"}}}},
      {"caller_folds_to_squeeze",
       six_max()
           .raise("UTG", 3)
           .fold("MP")
           .call("CO", 3)
           .raise("BTN", 12)
           .fold("SB")
           .fold("BB")
           .fold("UTG")
           .fold("CO")
           .build(),
       {{"BTN",
         {"vpip_pfr_opp", "vpip", "pfr", "three_bet_opp", "three_bet", "squeeze_opp", "squeeze",
          "opener_position=UTG"}},
        {"SB", folds_to_3bet},
        {"BB", folds_to_3bet},
        {"UTG",
         {"vpip_pfr_opp", "vpip", "pfr", "limp_opp", "faced_3bet_opp", "folded_to_3bet",
          "four_bet_opp", "faced_3bet_as_raiser_opp", "folded_to_3bet_as_raiser",
          "three_bettor_position=BTN", "squeeze_def_opp", "folded_to_squeeze"}},
        {"MP", {"vpip_pfr_opp", "three_bet_opp", "folded_vs_open", "opener_position=UTG"}},
        {"CO",
         {"vpip_pfr_opp", "vpip", "three_bet_opp", "opener_position=UTG", "faced_3bet_opp",
          "folded_to_3bet", "four_bet_opp", "squeeze_def_opp", "folded_to_squeeze"}}}},
      // A short all-in for less than the open is no Call: the open stays uncalled.
      {"short_allin_between_is_no_call",
       six_max()
           .raise("UTG", 3)
           .fold("MP")
           .allin("CO", 2)
           .raise("BTN", 12)
           .fold("SB")
           .fold("BB")
           .fold("UTG")
           .build(),
       {{"BTN",
         {"vpip_pfr_opp", "vpip", "pfr", "three_bet_opp", "three_bet", "opener_position=UTG"}},
        {"SB", folds_to_3bet},
        {"BB", folds_to_3bet},
        {"UTG",
         {"vpip_pfr_opp", "vpip", "pfr", "limp_opp", "faced_3bet_opp", "folded_to_3bet",
          "four_bet_opp", "faced_3bet_as_raiser_opp", "folded_to_3bet_as_raiser",
          "three_bettor_position=BTN"}},
        {"MP", {"vpip_pfr_opp", "three_bet_opp", "folded_vs_open", "opener_position=UTG"}},
        {"CO", {"vpip_pfr_opp", "vpip", "three_bet_opp", "opener_position=UTG"}}}},
      {"allin_lifting_by_epsilon_is_a_call",
       HandBuilder()
           .table({"BTN", "SB", "BB", "CO"})
           .post_blinds("SB", "BB")
           .raise("CO", 3)
           .allin("BTN", 3.0 + RAISE_EPSILON)
           .fold("SB")
           .fold("BB")
           .build(),
       {{"BTN", {"vpip_pfr_opp", "vpip", "three_bet_opp", "opener_position=CO"}},
        {"SB", {"vpip_pfr_opp", "three_bet_opp", "folded_vs_open", "opener_position=CO"}},
        {"BB", {"vpip_pfr_opp", "three_bet_opp", "folded_vs_open", "opener_position=CO"}},
        {"CO", {"vpip_pfr_opp", "vpip", "pfr", "limp_opp"}}}},
      {"allin_lifting_by_more_is_a_three_bet",
       HandBuilder()
           .table({"BTN", "SB", "BB", "CO"})
           .post_blinds("SB", "BB")
           .raise("CO", 3)
           .allin("BTN", 3.0 + 4 * RAISE_EPSILON)
           .fold("SB")
           .fold("BB")
           .call("CO", 4 * RAISE_EPSILON)
           .build(),
       {{"BTN",
         {"vpip_pfr_opp", "vpip", "pfr", "three_bet_opp", "three_bet", "opener_position=CO"}},
        {"SB", folds_to_3bet},
        {"BB", folds_to_3bet},
        {"CO",
         {"vpip_pfr_opp", "vpip", "pfr", "limp_opp", "faced_3bet_opp", "four_bet_opp",
          "faced_3bet_as_raiser_opp", "three_bettor_position=BTN"}}}},
      {"heads_up_labels",
       HandBuilder()
           .table({"BTN/SB", "BB"})
           .post_blinds("BTN/SB", "BB")
           .raise("BTN/SB", 3)
           .raise("BB", 9)
           .fold("BTN/SB")
           .build(),
       {{"BTN/SB",
         {"vpip_pfr_opp", "vpip", "pfr", "limp_opp", "faced_3bet_opp", "folded_to_3bet",
          "four_bet_opp", "faced_3bet_as_raiser_opp", "folded_to_3bet_as_raiser",
          "three_bettor_position=BB"}},
        {"BB",
         {"vpip_pfr_opp", "vpip", "pfr", "three_bet_opp", "three_bet", "opener_position=BTN/SB"}}}},
      {"seven_seats_have_no_positions",
       HandBuilder()
           .table({"P1", "P2", "P3", "P4", "P5", "P6", "P7"})
           .post_blinds("P2", "P3")
           .raise("P4", 3)
           .raise("P5", 9)
           .fold("P6")
           .fold("P7")
           .fold("P1")
           .fold("P2")
           .fold("P3")
           .fold("P4")
           .build(),
       {{"P1", folds_to_3bet},
        {"P2", folds_to_3bet},
        {"P3", folds_to_3bet},
        {"P4",
         {"vpip_pfr_opp", "vpip", "pfr", "limp_opp", "faced_3bet_opp", "folded_to_3bet",
          "four_bet_opp", "faced_3bet_as_raiser_opp", "folded_to_3bet_as_raiser"}},
        {"P5", {"vpip_pfr_opp", "vpip", "pfr", "three_bet_opp", "three_bet"}},
        {"P6", folds_to_3bet},
        {"P7", folds_to_3bet}}},
      {"unseated_actor_listed_last",
       HandBuilder()
           .table({"BTN", "SB", "BB"})
           .post_blinds("SB", "BB")
           .call("ghost", 1)
           .fold("BTN")
           .fold("SB")
           .check("BB")
           .build(),
       {{"BTN", FOLD_FIRST},
        {"SB", FOLD_FIRST},
        {"BB", OPP},
        {"ghost", {"vpip_pfr_opp", "vpip", "limp_opp", "limp"}}}},
      {"no_preflop_entries", HandBuilder().table({"A", "B"}).build(), {{"A", OPP}, {"B", OPP}}},
  };
}

class PreflopFlags : public ::testing::TestWithParam<PreflopCase> {};

TEST_P(PreflopFlags, MatchesEveryField) {
  const auto& c = GetParam();
  const auto got = analyze_preflop(c.hand);
  std::vector<std::string> expected_names;
  for (const auto& [name, set] : c.expected) expected_names.push_back(name);
  // Compared as a sequence, so an extra, missing or reordered player fails here. The loop below
  // looks up expected names only and would not notice a player too many.
  EXPECT_EQ(got.names(), expected_names);
  for (const auto& [name, set] : c.expected) {
    const PlayerHandFlags* f = got.find(name);
    // find gives null for a name it does not have; ASSERT ends the test before the dereferences
    // that follow.
    ASSERT_NE(f, nullptr) << name;
    EXPECT_EQ(on(*f), set) << name;
    // Both fields describe the same moment, a turn with a three-bet to answer, so they must agree
    // for each player whatever the row lists.
    EXPECT_EQ(f->four_bet_opp, f->faced_3bet_opp) << name;
  }
}

// The last argument names the instances. GoogleTest wants those names unique and made of letters,
// digits and underscores, which limits how a new row may be called.
INSTANTIATE_TEST_SUITE_P(Cases, PreflopFlags, ::testing::ValuesIn(preflop_cases()),
                         test::CaseName());

// These hands stop as soon as the answer is settled; seats that have not acted change neither
// result.
TEST(PreflopQuestions, OpenerAndThreeBetPot) {
  // One raise, then a call that adds 2 to the blind's 1: there is an opener, but one raise does
  // not make a three-bet pot.
  const Hand single = six_max().fold("UTG").raise("MP", 3).call("BB", 2).build();
  EXPECT_EQ(preflop_opener(single), "MP");
  EXPECT_FALSE(is_3bet_plus_pot(single));

  const Hand three_bet = six_max().raise("UTG", 3).raise("CO", 9).build();
  EXPECT_EQ(preflop_opener(three_bet), "UTG");
  EXPECT_TRUE(is_3bet_plus_pot(three_bet));

  const Hand limped = six_max().call("UTG", 1).check("BB").build();
  // A limp is not an open, so the answer is empty and not the first player to put chips in.
  EXPECT_EQ(preflop_opener(limped), std::nullopt);
  EXPECT_FALSE(is_3bet_plus_pot(limped));

  // A short all-in over the big blind opens; a second one for no more is only a call.
  const Hand shoves = six_max().allin("UTG", 1.5).allin("MP", 1.5).build();
  EXPECT_EQ(preflop_opener(shoves), "UTG");
  EXPECT_FALSE(is_3bet_plus_pot(shoves));
}

}  // namespace
}  // namespace quillrake::core::analysis
