/*
 * Checks that the ids carried by coaching notes have an entry in LEAK_HAND_CONDITIONS, so a note
 * can lead to hands. Stat maps with extreme values go through the villain and the hero note
 * generator, and the ids found are gathered into one set per generator. The villain's set is
 * compared with a written-out list, the hero's with the condition table's own keys.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "core/coaching/leak_notes.h"
#include "database/drilldown_queries.h"
#include "database/stats_formula.h"

namespace quillrake::database {
namespace {

namespace coaching = core::coaching;

// The notes take a stats result's maps as they are.
static_assert(std::is_same_v<decltype(StatsQueryResult::values), coaching::StatPercents>);
static_assert(std::is_same_v<decltype(StatsQueryResult::opp_counts), coaching::StatOpportunities>);

// Every stat a note rule reads, at `value`; ceilings of 0 so every fold rate passes them.
coaching::StatPercents every_stat_at(double value) {
  coaching::StatPercents values;
  for (const char* id : {"vpip",
                         "three_bet",
                         "fold_3bet_as_raiser",
                         "four_bet",
                         "fold_4bet",
                         "fold_to_steal",
                         "flop_fold_cbet",
                         "wtsd",
                         "wsd",
                         "flop_cbet",
                         "turn_cbet",
                         "river_cbet",
                         "flop_xr",
                         "turn_xr",
                         "flop_float",
                         "turn_probe",
                         "river_probe",
                         "flop_cbet_ip",
                         "flop_cbet_oop",
                         "turn_fold_cbet",
                         "river_fold_cbet",
                         "flop_fold_xr",
                         "turn_fold_xr",
                         "flop_fold_float",
                         "turn_fold_probe",
                         "river_fold_probe"})
    values[id] = value;
  // These stay at 0 whatever `value` is: at 100 a fold rate stands 100 points above its ceiling,
  // at 0 it is level with it.
  for (const char* id :
       {"flop_fold_cbet_mdf", "turn_fold_cbet_mdf", "river_fold_cbet_mdf", "flop_fold_xr_mdf",
        "turn_fold_xr_mdf", "flop_fold_float_mdf", "turn_fold_probe_mdf", "river_fold_probe_mdf"})
    values[id] = 0.0;
  // Level with vpip, so both maps have no gap between the two; the limping map in the test brings
  // the gap of 30 against 10.
  values["pfr"] = value;
  return values;
}

// Notes without an id are skipped and repeated ids merge, so the test compares which ids occur,
// not how often or in what order.
std::set<std::string> ids_of(const std::vector<coaching::LeakNote>& notes) {
  std::set<std::string> ids;
  for (const coaching::LeakNote& n : notes)
    if (n.leak_id) ids.insert(*n.leak_id);
  return ids;
}

bool has_hand_condition(const std::string& id) {
  return std::any_of(LEAK_HAND_CONDITIONS.begin(), LEAK_HAND_CONDITIONS.end(),
                     [&](const auto& entry) { return entry.first == id; });
}

TEST(LeakNoteIds, EveryNoteOpensAHandList) {
  // All stats at 0 fire every low band, all at 100 every high band, and a low PFR limping.
  coaching::StatPercents limping{{"vpip", 30.0}, {"pfr", 10.0}};
  std::set<std::string> villain, hero;
  // The ids of the three maps are merged, so a rule needs to fire for just one of them.
  for (const auto& values : {every_stat_at(0), every_stat_at(100), limping}) {
    for (const std::string& id : ids_of(coaching::generate_leaks(values))) villain.insert(id);
    for (const std::string& id : ids_of(coaching::generate_hero_leaks(values))) hero.insert(id);
  }

  EXPECT_EQ(villain, (std::set<std::string>{"three_bet_low", "fold_3bet_high", "fold_3bet_good",
                                            "four_bet_high", "fold_4bet_high", "fold_cbet_high",
                                            "fold_cbet_low", "wtsd_high", "wtsd_low", "wsd_low",
                                            "vpip_loose"}));
  // The hero's rules use every key but the VPIP pair and the high fold to c-bet.
  std::set<std::string> hero_keys;
  // Built from the table itself, so a key added there without a hero rule fails the comparison, as
  // does a hero id that the table lacks.
  for (const auto& [id, condition] : LEAK_HAND_CONDITIONS) hero_keys.emplace(id);
  for (const char* id : {"vpip_loose", "vpip_tight", "fold_cbet_high"}) hero_keys.erase(id);
  EXPECT_EQ(hero, hero_keys);
  // Fixes the size as well, since the equality above would still hold if table and rules lost the
  // same key.
  EXPECT_EQ(hero.size(), 35u);
  for (const std::string& id : villain) EXPECT_TRUE(has_hand_condition(id)) << id;
}

}  // namespace
}  // namespace quillrake::database
