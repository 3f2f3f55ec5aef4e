/*
 * Checks the planner of practice sessions and its helpers: which spots rest, which misses come
 * back, how many spots a matchup may take and how a finished drill is summed up. A plan draws
 * leak, boundary and control spots from a pool under caps per matchup and hand group, and the
 * result is either a full session or a problem text. The seed decides the draw, so several tests
 * plan over many seeds and pass each plan to one shared checker that names the failing seed.
 */
#include "core/coaching/practice_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/coaching/seeded_draws.h"

namespace quillrake::core::coaching {
namespace {

// 58 hands in six groups. At 3 spots a group, a session of 12 needs at least four of the groups.
const std::vector<std::string> HANDS{
    // pocket pairs
    "AA", "KK", "QQ", "JJ", "TT", "99", "88", "77", "66", "55", "44", "33", "22",
    // suited aces
    "AKs", "AQs", "AJs", "ATs", "A9s", "A8s", "A7s", "A6s", "A5s", "A4s", "A3s", "A2s",
    // suited broadways
    "KQs", "KJs", "KTs", "QJs", "QTs", "JTs",
    // other suited hands
    "K9s", "Q9s", "J9s", "T9s", "98s", "87s", "76s", "65s", "54s",
    // offsuit broadways
    "AKo", "AQo", "AJo", "ATo", "KQo", "KJo", "KTo", "QJo", "QTo", "JTo",
    // other offsuit hands
    "A9o", "K9o", "Q9o", "J9o", "T9o", "98o", "87o", "72o"};

const std::vector<std::pair<std::string, std::string>> MATCHUPS{
    {"BB", "BTN"}, {"SB", "BTN"}, {"BB", "CO"}, {"BTN", "CO"}};

Record rec(long long fold, long long call, long long raise) {
  Record r;
  r.fold = fold;
  r.call = call;
  r.raise_ = raise;
  return r;
}

// The order matters, because standard_pool casts 0, 1 and 2 to these values.
enum class Role { leak, boundary, control };

/// Leak spots are also boundary spots (the solver folds 30%); boundary-only spots fold 60% like
/// the player; control spots are clear folds the player folds too.
Spot spot(const std::string& seat, const std::string& opener, const std::string& hand, Role role) {
  switch (role) {
    case Role::leak:
      // 8 folds in 10 decisions is 80% against the solver's 30%.
      return Spot{seat, opener, hand, {0.3, 0.5, 0.2}, "", rec(8, 2, 0)};
    case Role::boundary:
      return Spot{seat, opener, hand, {0.6, 0.3, 0.1}, "", rec(6, 4, 0)};
    case Role::control:
      return Spot{seat, opener, hand, {1.0, 0.0, 0.0}, "", rec(2, 0, 0)};
  }
  return {};
}

/// Every hand in every matchup, cycling leak, boundary, control.
std::vector<Spot> standard_pool(
    const std::vector<std::pair<std::string, std::string>>& matchups = MATCHUPS) {
  std::vector<Spot> pool;
  for (const auto& [seat, opener] : matchups) {
    for (size_t i = 0; i < HANDS.size(); ++i) {
      // pool.size() grows along with i, so the sum moves by 2 per hand and the first matchup runs
      // leak, control, boundary. Each matchup adds 58 spots, which shifts the start by one, so a
      // hand changes role from one matchup to the next. The first matchup holds 20 leak spots,
      // just enough for a session on its own.
      pool.push_back(spot(seat, opener, HANDS[i], static_cast<Role>((i + pool.size()) % 3)));
    }
  }
  return pool;
}

// Keeps the asking order, so equal results mean the same spots and kinds in the same sequence.
std::vector<std::string> keys_of(const Plan& plan) {
  std::vector<std::string> out;
  for (const Spot& s : plan.spots) out.push_back(s.key().text() + "/" + s.kind);
  return out;
}

// The planner takes the time as an argument, so ages such as exactly 7 days can be tested without
// the real clock.
const char* const NOW = "2026-05-10T12:00:00";

/// Checks every rule a successful plan must keep.
void expect_sound(const Plan& plan, const std::vector<Spot>& pool, const std::set<SpotKey>& rest,
                  std::uint64_t seed) {
  // An ASSERT leaves this helper but not the test that called it, so a caller that wants to stop
  // at the first bad seed has to check HasFatalFailure() itself.
  ASSERT_FALSE(plan.problem) << "seed " << seed << ": " << *plan.problem;
  ASSERT_EQ(plan.spots.size(), static_cast<size_t>(SESSION_SIZE)) << "seed " << seed;
  const int cap = matchup_cap(pool);
  std::map<std::string, int> per_kind, per_matchup, per_group;
  std::set<SpotKey> keys;
  for (const Spot& s : plan.spots) {
    ++per_kind[s.kind];
    ++per_matchup[s.matchup()];
    ++per_group[s.group()];
    EXPECT_TRUE(keys.insert(s.key()).second) << "seed " << seed << " repeats " << s.key().text();
    // A leak spot is a boundary spot too, so the kind it was drawn for must be one it qualifies
    // for, not its single kind.
    EXPECT_TRUE(classify(s.mix, s.record).has(s.kind)) << "seed " << seed << " " << s.key().text();
    EXPECT_FALSE(rest.count(s.key())) << "seed " << seed << " asks a resting spot";
  }
  // Comparing the whole map also catches a missing or unknown kind.
  EXPECT_EQ(per_kind, (std::map<std::string, int>{{"boundary", 4}, {"control", 2}, {"leak", 6}}))
      << "seed " << seed;
  for (const auto& [m, count] : per_matchup) EXPECT_LE(count, cap) << "seed " << seed << " " << m;
  for (const auto& [g, count] : per_group)
    EXPECT_LE(count, MAX_PER_HAND_GROUP) << "seed " << seed << " " << g;
}

// Four matchups at 3 spots each make exactly 12, so a plan has to fill every matchup right up to
// its cap while also keeping the kind and group limits.
TEST(PlanSession, CapsHoldOverManySeeds) {
  const std::vector<Spot> pool = standard_pool();
  ASSERT_EQ(matchup_cap(pool), 3);
  bool shuffled = false;
  for (std::uint64_t seed = 0; seed < 1000; ++seed) {
    const Plan plan = plan_session(pool, {}, NOW, seed);
    expect_sound(plan, pool, {}, seed);
    if (HasFatalFailure()) return;
    // Asked in the order of the final shuffle, not grouped by kind.
    const bool grouped =
        std::is_sorted(plan.spots.begin(), plan.spots.end(), [](const Spot& a, const Spot& b) {
          const auto rank = [](const std::string& k) {
            return k == "leak" ? 0 : k == "boundary" ? 1 : 2;
          };
          return rank(a.kind) < rank(b.kind);
        });
    // A single seed may come out grouped by chance, so one ungrouped plan among them is enough.
    shuffled = shuffled || !grouped;
  }
  EXPECT_TRUE(shuffled);
}

TEST(PlanSession, SameSeedSamePlan) {
  const std::vector<Spot> pool = standard_pool();
  std::set<std::vector<std::string>> distinct;
  for (std::uint64_t seed : {1u, 2u, 3u, 1714000000u}) {
    const Plan a = plan_session(pool, {}, NOW, seed);
    const Plan b = plan_session(pool, {}, NOW, seed);
    EXPECT_EQ(keys_of(a), keys_of(b));
    distinct.insert(keys_of(a));
  }
  // Two seeds could give the same plan, so the check asks for more than one distinct plan, not
  // four.
  EXPECT_GT(distinct.size(), 1u);
}

// A cap of 12 is the whole session and can't bind, which leaves the limit of 3 a hand group to
// spread the hands.
TEST(PlanSession, OneMatchupIsBoundByHandGroupsAlone) {
  const std::vector<Spot> pool = standard_pool({{"BB", "BTN"}});
  ASSERT_EQ(matchup_cap(pool), 12);
  for (std::uint64_t seed = 0; seed < 200; ++seed) {
    expect_sound(plan_session(pool, {}, NOW, seed), pool, {}, seed);
    if (HasFatalFailure()) return;
  }
}

// One leak spot short of the minimum is refused, with the count in the text and no partial plan,
// even though 39 control spots are at hand.
TEST(PlanSession, TooFewLeakSpots) {
  std::vector<Spot> pool;
  for (size_t i = 0; i < 19; ++i) pool.push_back(spot("BB", "BTN", HANDS[i], Role::leak));
  for (size_t i = 19; i < HANDS.size(); ++i)
    pool.push_back(spot("BB", "BTN", HANDS[i], Role::control));
  EXPECT_EQ(leak_spot_count(pool), 19);
  const Plan plan = plan_session(pool, {}, NOW, 7);
  EXPECT_TRUE(plan.spots.empty());
  EXPECT_EQ(plan.problem,
            "Not enough of your own decisions in these spots to build a useful session yet (19 of "
            "the 20 needed).");
}

TEST(PlanSession, RecentlyMasteredSpotsRest) {
  const std::vector<Spot> pool = standard_pool();
  std::vector<const Spot*> leak_spots;
  for (const Spot& s : pool)
    if (classify(s.mix, s.record).leak) leak_spots.push_back(&s);
  ASSERT_GT(leak_spots.size(), 70u);
  // Every leak spot answered well twice, except that a few stay fresh: their last answer was
  // only close. The fresh ones are spread over the matchups so that the caps can hold.
  const auto history_with_fresh = [&](const std::set<size_t>& fresh) {
    std::vector<PastAnswer> history;
    for (size_t i = 0; i < leak_spots.size(); ++i) {
      const Spot& s = *leak_spots[i];
      history.push_back({s.seat, s.opener, s.hand, "main", 1, "2026-05-08T10:00:00"});
      history.push_back({s.seat, s.opener, s.hand, fresh.count(i) ? "occasional" : "also", 2,
                         "2026-05-09T10:00:00"});
    }
    return history;
  };
  // Five fresh spots can't fill the six leak places. The text speaks of recent practice rather
  // than too few decisions, because the pool itself has plenty of leak spots.
  const Plan plan = plan_session(pool, history_with_fresh({0, 25, 50, 70, 12}), NOW, 3);
  EXPECT_TRUE(plan.spots.empty());
  EXPECT_EQ(plan.problem,
            "You've practised the spots behind this finding recently. Come back after more "
            "hands, or in a few days.");

  // A sixth fresh leak spot is enough to plan, and no resting spot is asked.
  const std::vector<PastAnswer> history = history_with_fresh({0, 25, 50, 70, 12, 37});
  const std::set<SpotKey> rest = resting(history, NOW);
  EXPECT_EQ(rest.size(), leak_spots.size() - 6);
  for (std::uint64_t seed = 0; seed < 50; ++seed) {
    expect_sound(plan_session(pool, history, NOW, seed), pool, rest, seed);
    if (HasFatalFailure()) return;
  }
}

TEST(PlanSession, NoHonestDrawGivesTheVariedProblem) {
  const char* const problem =
      "There aren't enough different spots to build a varied session right now.";
  // One control spot only.
  std::vector<Spot> one_control;
  bool control_kept = false;
  for (const Spot& s : standard_pool()) {
    // A session needs two controls, so keeping the first and dropping the others leaves a place
    // that can't be filled.
    if (classify(s.mix, s.record).control) {
      if (control_kept) continue;
      control_kept = true;
    }
    one_control.push_back(s);
  }
  EXPECT_EQ(plan_session(one_control, {}, NOW, 11).problem, problem);
  EXPECT_TRUE(plan_session(one_control, {}, NOW, 11).spots.empty());

  // Three hand groups hold at most 9 spots at 3 a group.
  std::vector<Spot> three_groups;
  for (const Spot& s : standard_pool()) {
    const std::string g = s.group();
    if (g == "pocket pairs" || g == "suited aces" || g == "offsuit broadways")
      three_groups.push_back(s);
  }
  // Rules out the leak minimum as the cause of the refusal checked next.
  ASSERT_GE(leak_spot_count(three_groups), 20);
  EXPECT_EQ(plan_session(three_groups, {}, NOW, 11).problem, problem);
}

// Misses from the newest session have to come back with every seed. The miss from session 1 gets
// no such place, so it must be absent from at least one of the 50 plans.
TEST(PlanSession, LastSessionsMissesComeBackFirst) {
  const std::vector<Spot> pool = standard_pool();
  std::vector<const Spot*> leak_spots;
  for (const Spot& s : pool)
    if (classify(s.mix, s.record).leak) leak_spots.push_back(&s);
  const Spot& old_miss = *leak_spots[0];
  const Spot& new_miss = *leak_spots[40];
  const std::vector<PastAnswer> history{
      {old_miss.seat, old_miss.opener, old_miss.hand, "not_played", 1, "2026-05-01T10:00:00"},
      {new_miss.seat, new_miss.opener, new_miss.hand, "not_played", 2, "2026-05-02T10:00:00"},
  };
  int old_back = 0;
  for (std::uint64_t seed = 0; seed < 50; ++seed) {
    const Plan plan = plan_session(pool, history, NOW, seed);
    expect_sound(plan, pool, {}, seed);
    const auto has = [&](const Spot& want) {
      return std::any_of(plan.spots.begin(), plan.spots.end(),
                         [&](const Spot& s) { return s.key() == want.key(); });
    };
    EXPECT_TRUE(has(new_miss)) << "seed " << seed;
    if (has(old_miss)) ++old_back;
  }
  EXPECT_LT(old_back, 50);
}

TEST(PlanSession, ZeroLeakWeightsPickUniformly) {
  // Every matchup's excess is negative: the player never folds the clear folds.
  std::vector<Spot> pool = standard_pool();
  // Measured against the solver's folds, a matchup's 19 or 20 leak spots add 8 - 3 = 5 folds each,
  // about 100, while the eight hands added here take off 40 each, 320 in all. The balance is
  // negative, so no matchup has a positive weight to draw by, and the session must still be
  // filled.
  for (const auto& [seat, opener] : MATCHUPS) {
    for (const char* hand : {"82o", "83o", "94o", "T2o", "J3o", "Q4o", "K2o", "T3o"}) {
      pool.push_back(Spot{seat, opener, hand, {1.0, 0.0, 0.0}, "", rec(0, 40, 0)});
    }
  }
  for (const auto& [label, excess] : matchup_excess(pool)) ASSERT_LT(excess, 0.0) << label;
  for (std::uint64_t seed = 0; seed < 50; ++seed) {
    expect_sound(plan_session(pool, {}, NOW, seed), pool, {}, seed);
    if (HasFatalFailure()) return;
  }
}

TEST(Resting, TwoGoodAnswersWithinSevenDays) {
  // The newer answer is listed first, so resting has to put the answers in order itself. The older
  // one dates from 20 days before NOW, which shows that the 7 days are measured from the latest
  // answer.
  const auto answers = [](const char* first, const char* second, const char* second_at) {
    return std::vector<PastAnswer>{{"BB", "BTN", "AKs", second, 2, second_at},
                                   {"BB", "BTN", "AKs", first, 1, "2026-04-20T09:00:00"}};
  };
  const SpotKey aks{"BB", "BTN", "AKs"};
  // 6 days 23 hours ago, given out of order: rests.
  EXPECT_EQ(resting(answers("main", "also", "2026-05-03T13:00:00"), NOW), std::set<SpotKey>{aks});
  // Exactly 7 days ago still rests; 7 days and 1 second ago does not.
  EXPECT_EQ(resting(answers("main", "main", "2026-05-03T12:00:00"), NOW).size(), 1u);
  EXPECT_TRUE(resting(answers("main", "also", "2026-05-03T11:59:59"), NOW).empty());
  EXPECT_TRUE(resting(answers("main", "occasional", "2026-05-09T13:00:00"), NOW).empty());
  EXPECT_TRUE(resting({{"BB", "BTN", "AKs", "main", 1, "2026-05-09T13:00:00"}}, NOW).empty());
  // A good answer after a miss rests only once the last two are both good.
  std::vector<PastAnswer> three = answers("main", "main", "2026-05-09T13:00:00");
  three.push_back({"BB", "BTN", "AKs", "not_played", 3, "2026-05-10T11:00:00"});
  EXPECT_TRUE(resting(three, NOW).empty());
  // The time's fraction is ignored; an unreadable time rests nothing.
  EXPECT_EQ(resting(answers("main", "also", "2026-05-03T12:00:00"), "2026-05-10T12:00:00.5").size(),
            1u);
  EXPECT_TRUE(resting(answers("main", "also", "2026-05-09T12:00:00"), "soon").empty());
}

TEST(Revisit, MissesOfTheNewestSessionOnce) {
  EXPECT_TRUE(revisit({}).empty());
  const std::vector<PastAnswer> history{
      {"BB", "BTN", "AKs", "not_played", 1, "2026-05-01T10:00:00"},
      {"BB", "BTN", "KQs", "not_played", 2, "2026-05-02T10:00:05"},
      {"BB", "BTN", "QJs", "main", 2, "2026-05-02T10:00:01"},
      {"BB", "BTN", "T9s", "not_played", 2, "2026-05-02T10:00:02"},
      {"BB", "BTN", "KQs", "not_played", 2, "2026-05-02T10:00:09"},
      {"BB", "BTN", "55", "occasional", 2, "2026-05-02T10:00:03"},
  };
  // Session 2 is the newest, so AKs from session 1 stays out. KQs was missed twice but appears
  // once. T9s leads because it was missed at 10:00:02, before either KQs miss, though it is listed
  // after the first. 55 was close, not a miss.
  EXPECT_EQ(revisit(history), (std::vector<SpotKey>{{"BB", "BTN", "T9s"}, {"BB", "BTN", "KQs"}}));
}

TEST(MatchupCap, WidensForFewMatchups) {
  EXPECT_EQ(matchup_cap({}), 12);
  std::vector<std::pair<std::string, std::string>> matchups;
  const std::vector<std::pair<std::string, std::string>> all{
      {"BB", "BTN"}, {"SB", "BTN"}, {"BB", "CO"}, {"BTN", "CO"}, {"SB", "CO"}};
  // These follow from sharing 12 places out evenly: 12, 6, 4, 3, and for five matchups 12 / 5 =
  // 2.4, which becomes 3. An empty pool gets the same cap as a single matchup.
  const int expected[] = {12, 6, 4, 3, 3};
  for (size_t i = 0; i < all.size(); ++i) {
    matchups.push_back(all[i]);
    EXPECT_EQ(matchup_cap(standard_pool(matchups)), expected[i]) << i + 1 << " matchups";
  }
}

TEST(Summarise, CountsMissesAndTheWeakestGroup) {
  const auto answer = [](const char* hand, const char* action, const char* band) {
    return Answer{Spot{"BB", "BTN", hand, {0.3, 0.5, 0.2}, "", Record{}}, action, band};
  };
  const std::vector<Answer> answers{
      answer("AKs", "fold", "not_played"), answer("AA", "fold", "not_played"),
      answer("AQs", "fold", "not_played"), answer("KK", "call", "not_played"),
      answer("QQ", "raise", "occasional"), answer("JJ", "raise", "main"),
      answer("AJs", "call", "also")};
  const DrillSummary summary = summarise(answers);
  // "main" and "also" count as good, "occasional" as close and "not_played" as a miss. Misses keep
  // the answering order, each with the action that was chosen.
  EXPECT_EQ(summary.good, 2);
  EXPECT_EQ(summary.close, 1);
  EXPECT_EQ(summary.n, 7);
  ASSERT_EQ(summary.miss.size(), 4u);
  EXPECT_EQ(summary.miss[0].first.hand, "AKs");
  EXPECT_EQ(summary.miss[3].first.hand, "KK");
  EXPECT_EQ(summary.miss[3].second, "call");
  // Both groups have two misses, so the share of good answers decides: 1 of 4 for pocket pairs is
  // lower than 1 of 3 for suited aces.
  EXPECT_EQ(summary.weakest, (WeakestGroup{"pocket pairs", 1, 4}));

  // A full tie goes to the group answered first.
  const DrillSummary tie =
      summarise({answer("AKs", "fold", "occasional"), answer("AA", "fold", "occasional")});
  EXPECT_EQ(tie.weakest, (WeakestGroup{"suited aces", 0, 1}));

  const DrillSummary clean =
      summarise({answer("AKs", "raise", "main"), answer("AA", "raise", "also")});
  EXPECT_EQ(clean.good, 2);
  // When every answer is good there is no weakest group, rather than one at 100%.
  EXPECT_FALSE(clean.weakest);

  const DrillSummary none = summarise({});
  EXPECT_EQ(none.n, 0);
  EXPECT_EQ(none.good, 0);
  EXPECT_EQ(none.close, 0);
  EXPECT_TRUE(none.miss.empty());
  EXPECT_FALSE(none.weakest);
}

TEST(SeededDraws, UnbiasedPiecesBehave) {
  draws::Generator gen(42);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(draws::uniform_below(gen, 1), 0u);
  std::vector<int> counts(3, 0);
  for (int i = 0; i < 3000; ++i) ++counts[draws::uniform_below(gen, 3)];
  // About 1,000 each is expected, with a standard deviation near 26, so 800 leaves wide room. The
  // fixed seed also makes the counts repeat from run to run.
  for (int c : counts) EXPECT_GT(c, 800);

  std::vector<int> items{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  draws::shuffle(gen, items);
  std::vector<int> sorted = items;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

  // Zero and negative weights are never picked while another weight is positive.
  for (int i = 0; i < 500; ++i) EXPECT_EQ(draws::weighted_pick(gen, {0.0, -2.0, 0.5, 0.0}), 2u);
  // With no positive weight the pick doesn't fail: each index can come up, the negative one
  // included. ZeroLeakWeightsPickUniformly sets up the same situation for a whole plan.
  std::set<size_t> seen;
  for (int i = 0; i < 200; ++i) seen.insert(draws::weighted_pick(gen, {0.0, -1.0, 0.0}));
  EXPECT_EQ(seen, (std::set<size_t>{0, 1, 2}));
}

}  // namespace
}  // namespace quillrake::core::coaching
