/*
 * Checks who had a chance to steal the blinds before the flop, who tried, who succeeded, and how
 * the blinds responded. A table of hands feeds one parameterised test, which first compares the
 * players in the result and their order, then each player's flags. Flags are compared as sets of
 * names, so a case lists just the flags that should be true and any extra one fails. The table
 * also covers the hands for which the whole result is empty.
 */
#include "core/analysis/steal_flags.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "hand_builder.h"

namespace quillrake::core::analysis {
namespace {

using models::Hand;
using test::HandBuilder;
using FlagSet = std::set<std::string>;

// Turns the five booleans into the names of those that are set. A new field in StealFlags needs a
// line here, or the tests will not notice its value.
FlagSet on(const StealFlags& f) {
  FlagSet s;
  if (f.steal_opp) s.insert("steal_opp");
  if (f.steal_att) s.insert("steal_att");
  if (f.steal_success) s.insert("steal_success");
  if (f.blind_def_opp) s.insert("blind_def_opp");
  if (f.folded_to_steal) s.insert("folded_to_steal");
  return s;
}

struct StealCase {
  std::string name;
  Hand hand;
  /// Every player of the result in result order; an empty list expects an empty result.
  std::vector<std::pair<std::string, FlagSet>> expected;
};

void PrintTo(const StealCase& c, std::ostream* os) { *os << c.name; }

// Gives each case its own builder with the blinds posted; the action then starts with UTG.
HandBuilder six_max() {
  return HandBuilder().table({"BTN", "SB", "BB", "UTG", "MP", "CO"}).post_blinds("SB", "BB");
}

// In these cases a steal chance goes to CO, BTN or SB when everyone before them has folded, so CO
// keeps steal_opp after folding to the button. UTG and MP never get one, and an open from UTG
// takes it from everybody behind. A full call also ends the chances, whether it is a limp before
// the raise or a cold call between the raise and the blinds. Unlike the showdown analysis, an
// actor without a seat does get a record here, placed after the seats and with no flags.
std::vector<StealCase> steal_cases() {
  // Success needs both blinds to give up without a call or re-raise: BB's call in the second case
  // leaves BTN with only the first two flags.
  const FlagSet stole = {"steal_opp", "steal_att", "steal_success"};
  // A blind that folds to the steal has both flags. One that calls or re-raises keeps only the
  // chance, so a fold rate can be taken as the second flag over the first.
  const FlagSet gave_up = {"blind_def_opp", "folded_to_steal"};
  return {
      {"button_steals_blinds_fold",
       six_max().fold("UTG").fold("MP").fold("CO").raise("BTN", 2.5).fold("SB").fold("BB").build(),
       {{"BTN", stole},
        {"SB", gave_up},
        {"BB", gave_up},
        {"UTG", {}},
        {"MP", {}},
        {"CO", {"steal_opp"}}}},
      {"big_blind_defends_to_a_flop",
       six_max()
           .fold("UTG")
           .fold("MP")
           .fold("CO")
           .raise("BTN", 2.5)
           .fold("SB")
           .call("BB", 1.5)
           .flop({"2♣", "7♦", "9♥"})
           .check("BB")
           .check("BTN")
           .build(),
       {{"BTN", {"steal_opp", "steal_att"}},
        {"SB", gave_up},
        {"BB", {"blind_def_opp"}},
        {"UTG", {}},
        {"MP", {}},
        {"CO", {"steal_opp"}}}},
      // The re-raise puts the big blind at level 2: no defence chance left for it.
      {"small_blind_reraises",
       six_max()
           .fold("UTG")
           .fold("MP")
           .fold("CO")
           .raise("BTN", 2.5)
           .raise("SB", 9)
           .fold("BB")
           .fold("BTN")
           .build(),
       {{"BTN", {"steal_opp", "steal_att"}},
        {"SB", {"blind_def_opp"}},
        {"BB", {}},
        {"UTG", {}},
        {"MP", {}},
        {"CO", {"steal_opp"}}}},
      {"early_open_is_no_steal",
       six_max().raise("UTG", 3).fold("MP").fold("CO").fold("BTN").fold("SB").fold("BB").build(),
       {{"BTN", {}}, {"SB", {}}, {"BB", {}}, {"UTG", {}}, {"MP", {}}, {"CO", {}}}},
      {"cold_call_ends_blind_defence",
       six_max()
           .fold("UTG")
           .fold("MP")
           .raise("CO", 2.5)
           .call("BTN", 2.5)
           .fold("SB")
           .fold("BB")
           .flop({"2♣", "7♦", "9♥"})
           .build(),
       {{"BTN", {}},
        {"SB", {}},
        {"BB", {}},
        {"UTG", {}},
        {"MP", {}},
        {"CO", {"steal_opp", "steal_att"}}}},
      {"limp_ends_steal_chances",
       six_max()
           .call("UTG", 1)
           .fold("MP")
           .fold("CO")
           .raise("BTN", 4)
           .fold("SB")
           .fold("BB")
           .fold("UTG")
           .build(),
       {{"BTN", {}}, {"SB", {}}, {"BB", {}}, {"UTG", {}}, {"MP", {}}, {"CO", {}}}},
      // An all-in for less than the big blind is no Call, so later steal chances remain.
      {"short_allin_is_no_limp",
       six_max().allin("UTG", 0.8).fold("MP").fold("CO").fold("BTN").fold("SB").check("BB").build(),
       {{"BTN", {"steal_opp"}},
        {"SB", {"steal_opp"}},
        {"BB", {}},
        {"UTG", {}},
        {"MP", {}},
        {"CO", {"steal_opp"}}}},
      {"small_blind_steals_big_blind_defends",
       HandBuilder()
           .table({"BTN", "SB", "BB"})
           .post_blinds("SB", "BB")
           .fold("BTN")
           .raise("SB", 3)
           .fold("BB")
           .build(),
       {{"BTN", {"steal_opp"}}, {"SB", stole}, {"BB", gave_up}}},
      {"four_seats_first_in_is_cutoff",
       HandBuilder()
           .table({"BTN", "SB", "BB", "CO"})
           .post_blinds("SB", "BB")
           .fold("CO")
           .fold("BTN")
           .fold("SB")
           .build(),
       {{"BTN", {"steal_opp"}}, {"SB", {"steal_opp"}}, {"BB", {}}, {"CO", {"steal_opp"}}}},
      {"unseated_actor_gets_false_record",
       HandBuilder()
           .table({"BTN", "SB", "BB"})
           .post_blinds("SB", "BB")
           .fold("ghost")
           .raise("BTN", 3)
           .fold("SB")
           .fold("BB")
           .build(),
       {{"BTN", stole}, {"SB", gave_up}, {"BB", gave_up}, {"ghost", {}}}},
      {"heads_up_is_empty",
       HandBuilder()
           .table({"BTN/SB", "BB"})
           .post_blinds("BTN/SB", "BB")
           .raise("BTN/SB", 3)
           .fold("BB")
           .build(),
       {}},
      {"seven_seats_are_empty",
       HandBuilder()
           .table({"P1", "P2", "P3", "P4", "P5", "P6", "P7"})
           .post_blinds("P2", "P3")
           .raise("P1", 3)
           .fold("P2")
           .fold("P3")
           .build(),
       {}},
      {"empty_button_seat_is_empty",
       HandBuilder().table({"A", "B", "C"}, 9).post_blinds("B", "C").raise("A", 3).build(),
       {}},
  };
}

// Needs no state of its own: each case carries its hand and expectations as the parameter.
class Steal : public ::testing::TestWithParam<StealCase> {};

TEST_P(Steal, MatchesEveryField) {
  const auto& c = GetParam();
  const auto got = analyze_steal(c.hand);
  // Collected first so that the name comparison catches missing, extra and misplaced players
  // together. For the heads-up, seven-seat and empty-button hands it is the only check, since the
  // loop over an empty list does nothing.
  std::vector<std::string> expected_names;
  for (const auto& [name, set] : c.expected) expected_names.push_back(name);
  EXPECT_EQ(got.names(), expected_names);
  for (const auto& [name, set] : c.expected) {
    const StealFlags* f = got.find(name);
    // Has to abort the test, because the next line dereferences the pointer.
    ASSERT_NE(f, nullptr) << name;
    EXPECT_EQ(on(*f), set) << name;
  }
}

// The cases are built by calling steal_cases here, and ValuesIn keeps its own copy of them for the
// run.
INSTANTIATE_TEST_SUITE_P(Cases, Steal, ::testing::ValuesIn(steal_cases()), test::CaseName());

}  // namespace
}  // namespace quillrake::core::analysis
