/*
 * Checks the generated demo hands as properties, not against stored output. One default run is
 * built once and shared, and the tests walk through it for repeatability, table layout, action
 * rules, money totals and raise sizes. Amounts are recomputed from the recorded actions, so pot,
 * rake and winnings must agree with the play. Because the hands are random but seeded, some tests
 * also require that a wanted situation occurs at least once.
 */
#include "core/parsers/demo_hands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/iso_datetime.h"
#include "base/rounding.h"

namespace quillrake::core::parsers {
namespace {

const std::vector<models::Hand>& full_run() {
  // A function-local static is initialised on first use only, so later tests reuse the same vector
  // instead of generating the hands again.
  static const auto hands = generate_demo_hands();
  return hands;
}

TEST(DemoHands, SameSeedSameHandsAndTheFirstHandsDoNotDependOnTheCount) {
  const auto& full = full_run();
  ASSERT_EQ(full.size(), 3000u);
  const auto short_run = generate_demo_hands(300, 42);
  ASSERT_EQ(short_run.size(), 300u);
  // The shorter run must equal the start of the full one. Anything drawn from the generator that
  // depended on the requested count would shift the later draws and break this.
  EXPECT_TRUE(std::equal(short_run.begin(), short_run.end(), full.begin()));
  EXPECT_EQ(generate_demo_hands(300, 42), short_run);
  EXPECT_NE(generate_demo_hands(300, 7), short_run);
  EXPECT_TRUE(generate_demo_hands(0, 42).empty());
}

TEST(DemoHands, IdsTimesAndSeatsFollowTheTable) {
  const auto& hands = full_run();
  const std::set<std::string> villains = {"TightTom",   "LooseLucy", "ManiacMike", "NitNancy",
                                          "RegularRay", "FishFrank", "SharkSam",   "CallingCarl",
                                          "AggroAmy",   "PassivePat"};
  long long previous = base::to_epoch_seconds({2026, 1, 1, 18, 0, 0, 0});
  for (size_t i = 0; i < hands.size(); ++i) {
    const models::Hand& h = hands[i];
    EXPECT_EQ(h.hand_id, "demo-" + std::to_string(i));
    ASSERT_TRUE(h.played_at);
    const long long gap = base::to_epoch_seconds(*h.played_at) - previous;
    // Despite its name this holds seconds: the gap with whole days removed. A gap of 86580 seconds
    // is one day plus 180, which passes as a whole number of minutes between two and six; at most
    // four days may be skipped.
    const long long minutes = gap % 86400;
    EXPECT_TRUE(minutes >= 120 && minutes <= 360 && minutes % 60 == 0 && gap / 86400 <= 4) << i;
    previous = base::to_epoch_seconds(*h.played_at);

    ASSERT_EQ(h.players.size(), 6u);
    std::set<std::string> names;
    int heroes = 0;
    for (size_t s = 0; s < 6; ++s) {
      EXPECT_EQ(h.players[s].seat, (std::vector<int>{1, 3, 5, 6, 8, 10})[s]);
      const double stack = *h.players[s].stack;
      // Rounding to two decimals must change nothing, so a stack carries no fraction of a penny.
      EXPECT_TRUE(stack >= 80.0 && stack <= 150.0 && stack == base::round_to(stack, 2));
      EXPECT_TRUE(h.players[s].hole_cards.empty());
      if (h.players[s].name == DEMO_HERO) {
        ++heroes;
      } else {
        EXPECT_TRUE(villains.count(h.players[s].name)) << h.players[s].name;
      }
      names.insert(h.players[s].name);
    }
    EXPECT_EQ(heroes, 1);
    // A set drops repeats, so six names in it mean that no player sits twice.
    EXPECT_EQ(names.size(), 6u);
    EXPECT_EQ(h.currency, "£");
    EXPECT_EQ(h.source, "demo");
    EXPECT_EQ(h.table_name, "Demo Table");
    EXPECT_EQ(h.table_size, 6);
    EXPECT_FALSE(h.native_currency);
    EXPECT_TRUE(h.board.empty() || (h.board.size() >= 3 && h.board.size() <= 5));
  }
}

/// Money each player put in, summed over streets: a Raise sets the street total, every other
/// amount adds to it.
std::map<std::string, double> commitments(const models::Hand& h) {
  std::map<std::string, double> total;
  // Keyed by street and player, so a raise replaces only what that player put in on the same
  // street.
  std::map<std::pair<std::string, std::string>, double> street;
  for (const auto& a : h.actions) {
    double& s = street[{a.street, a.player}];
    const double before = s;
    if (a.action == "Raise") {
      s = *a.amount;
    } else if (a.amount) {
      s += *a.amount;
    }
    // Only the change is added. A small blind of 0.05 followed by a raise to 0.30 adds 0.05 and
    // then 0.25, giving 0.30 in total and not 0.35.
    total[a.player] += s - before;
  }
  return total;
}

TEST(DemoHands, EveryHandKeepsTheActionAndAmountConventions) {
  int folded_to_big_blind = 0;
  for (const auto& h : full_run()) {
    // Seven is the shortest possible hand at six seats: two blinds and five folds.
    ASSERT_GE(h.actions.size(), 7u);
    EXPECT_EQ(h.actions[0].action, "Post SB");
    EXPECT_EQ(h.actions[0].amount, h.small_blind);
    EXPECT_EQ(h.actions[1].action, "Post BB");
    EXPECT_EQ(h.actions[1].amount, h.big_blind);
    std::map<std::string, int> raises_per_street;
    for (const auto& a : h.actions) {
      EXPECT_NE(a.action, "Uncalled Return");
      EXPECT_NE(a.action, "Allin");
      if (a.action == "Fold" || a.action == "Check") {
        EXPECT_FALSE(a.amount);
      }
      if (a.action == "Raise") ++raises_per_street[a.street];
      // Before the flop the blinds already count as a bet, so neither action may appear there.
      if (a.action == "Check" || a.action == "Bet") {
        EXPECT_NE(a.street, "PREFLOP");
      }
    }
    // The opening raise preflop is not counted by the cap of three.
    EXPECT_LE(raises_per_street["PREFLOP"], 4);
    for (const char* s : {"FLOP", "TURN", "RIVER"}) EXPECT_LE(raises_per_street[s], 3);

    double pot = 0.0;
    for (const auto& [name, amount] : commitments(h)) pot += amount;
    // The sum is built from doubles in another order than the generator may use, so a tiny
    // difference is allowed.
    EXPECT_NEAR(*h.total_pot, pot, 1e-9) << h.hand_id;
    // The rake is five percent with a ceiling of 3: a pot of 20 pays 1.00, and a pot of 80 pays
    // 3.00 instead of 4.00.
    EXPECT_EQ(h.rake, base::round_to(std::min(*h.total_pot * 0.05, 3.0), 2));
    ASSERT_EQ(h.winnings.size(), 1u);
    EXPECT_EQ(h.winnings.begin()->second, base::round_to(*h.total_pot - *h.rake, 2));

    // Nobody opened: all five others folded, so the big blind wins just the two blinds. At
    // 0.05/0.10 the pot is 0.15.
    if (h.actions.size() == 7 && h.board.empty()) {
      ++folded_to_big_blind;
      for (size_t i = 2; i < 7; ++i) EXPECT_EQ(h.actions[i].action, "Fold");
      EXPECT_EQ(h.winnings.begin()->first, h.actions[1].player);
      EXPECT_EQ(h.total_pot, base::round_to(*h.small_blind + *h.big_blind, 2));
    }
  }
  // Without this the checks inside the branch could be skipped for the entire run and the test
  // would still pass.
  EXPECT_GT(folded_to_big_blind, 0);
}

TEST(DemoHands, RaisesCarryTheStreetTotal) {
  bool small_blind_open = false, flop_raise_after_call = false;
  for (const auto& h : full_run()) {
    const auto& sb = h.actions[0].player;
    for (size_t i = 2; i < h.actions.size(); ++i) {
      const auto& a = h.actions[i];
      if (a.action != "Raise") continue;
      // A small blind opening at 0.05/0.10 raises to 0.15, 0.27 or 0.30.
      if (a.street == "PREFLOP" && a.player == sb && h.small_blind == 0.05 &&
          std::none_of(h.actions.begin() + 2, h.actions.begin() + static_cast<long>(i),
                       [](const models::Action& x) { return x.action == "Raise"; })) {
        EXPECT_TRUE(a.amount == 0.25 || a.amount == 0.27 || a.amount == 0.30) << *a.amount;
        small_blind_open = true;
      }
      if (a.street == "FLOP") {
        // The first flop raise doubles the bettor's whole commitment; the action records only
        // the raiser's part on this street (everyone left has the same preflop commitment).
        std::vector<models::Action> before(h.actions.begin(),
                                           h.actions.begin() + static_cast<long>(i));
        const auto bet = std::find_if(before.begin(), before.end(), [](const models::Action& x) {
          return x.street == "FLOP" && x.action == "Bet";
        });
        const bool first = std::none_of(before.begin(), before.end(), [](const models::Action& x) {
          return x.street == "FLOP" && x.action == "Raise";
        });
        if (first && bet != before.end()) {
          models::Hand preflop = h;
          // Dropping the later streets from a copy lets the helper above return the preflop
          // commitment alone.
          std::erase_if(preflop.actions,
                        [](const models::Action& x) { return x.street != "PREFLOP"; });
          const double pre = commitments(preflop)[a.player];
          // With 0.30 put in before the flop and a bet of 0.40, the doubled commitment is 1.40, so
          // the action must record 1.40 less 0.30, which is 1.10.
          EXPECT_NEAR(*a.amount, base::round_to(2 * (pre + *bet->amount), 2) - pre, 1e-9)
              << h.hand_id;
          flop_raise_after_call = true;
        }
      }
    }
  }
  EXPECT_TRUE(small_blind_open);
  EXPECT_TRUE(flop_raise_after_call);
}

}  // namespace
}  // namespace quillrake::core::parsers
