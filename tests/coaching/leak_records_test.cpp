/*
 * Takes a leak engine result out to JSON text and back, and checks that nothing changes on the
 * way. sample_leak and sample_result build one filled fixture; result_to_dict and base::write_json
 * turn it into text, and base::read_json and result_from_dict rebuild it for comparison by value.
 * The later tests edit the JSON between the two directions, either removing keys that may be
 * absent or spoiling parts that must be right, and start from a newly built fixture so that edits
 * do not mix.
 */
#include "core/coaching/leak_records.h"

#include <gtest/gtest.h>

#include <string>

#include "base/errors.h"
#include "base/json_writer.h"

namespace quillrake::core::coaching {
namespace {

using base::Json;

// The values are tied to the text in GoldenStoredText, so a change here needs the same change
// there. overall_pool_rate and mdf_rate stay unset while evidence and pool_hero_rate are filled,
// so one leak shows how both states are stored.
Leak sample_leak() {
  Leak l;
  l.leak_id = "fold_vs_open:matchup=BB vs BTN";
  l.family = "fold_vs_open";
  l.title = "Folding against an open: folds more often BB vs BTN";
  l.what = "You fold 62% of the time BB vs BTN.";
  l.where = "BB vs BTN";
  l.direction = "high";
  l.level = 3;
  l.level_name = "Potential strategic leak";
  l.confidence = "High";
  l.sample = 1200;
  l.frequency_per_1000 = 30.0;
  l.hero_rate = 62.5;
  l.pool_rate = 48.0;
  l.gap_pp = 14.5;
  l.gap_low_pp = 9.1;
  l.benchmark_rate = 50.0;
  l.benchmark_name = "Solver";
  l.priority = 27.3;
  l.impact = "High";
  l.why_priority = "Comes up 30 times.";
  l.trend = "stable";
  l.hidden_by_average = false;
  l.overall_rate = 55.0;
  l.overall_pool_rate = std::nullopt;
  Cell c;
  c.dim = "hands";
  c.key = "suited aces";
  c.n = 212;
  c.hero_rate = 41.0;
  c.pool_rate = 63.0;
  c.gap = -22.0;
  c.ci_half = 6.5;
  c.p_value = 1e-05;
  c.significant = true;
  c.share_of_excess = 0.25;
  c.vs = "solver";
  l.other_cells = {c};
  l.tags = {"overfolding", "tight_preflop"};
  l.study = "Study.";
  // The values follow the JSON order hand_ids, total_matching, boards, result_bb. A total of 40
  // beside two ids shows that the count is stored by itself, not taken from the length of the
  // list.
  l.evidence = Evidence{{"h1", "h2"}, 40, {{"A-high dry", 3}, {"paired", 1}}, -12.5};
  l.street = "PREFLOP";
  l.hotspots = {"with suited aces: 41% vs 63% for the solver (212 spots)"};
  l.caveat = "";
  l.comparison = "solver";
  l.total_opportunities = 1300;
  l.pool_hero_rate = 61.0;
  l.prescriptive = true;
  l.mdf_rate = std::nullopt;
  return l;
}

// watching stays empty, so the golden text shows an empty list written as [] and not left out.
EngineResult sample_result() {
  EngineResult r;
  r.hands = 40000;
  r.decisions = 9000;
  r.opportunities = {sample_leak()};
  r.clusters = {Cluster{"overfolding", "Folding too much under pressure", {"a:all=all", "b:x=y"}}};
  r.tested_cells = 17;
  r.notes = {"A note."};
  r.closer_to_theory = {CloserToTheory{"threebet", "3-betting against an open", "across the board",
                                       400, 12.0, 8.0, 11.0, "Solver"}};
  return r;
}

TEST(LeakRecords, GoldenStoredText) {
  // The match is exact, so key order, the space after each comma and colon, and number form all
  // count: 30.0 keeps its decimal, the integer 1200 has none, 1e-05 keeps its exponent, and unset
  // optionals appear as null. The compiler joins the pieces, so a break between two fields must
  // keep its trailing space.
  const std::string want =
      R"J({"hands": 40000, "decisions": 9000, "opportunities": [{"leak_id": "fold_vs_open:matchup=BB vs BTN", )J"
      R"J("family": "fold_vs_open", "title": "Folding against an open: folds more often BB vs BTN", )J"
      R"J("what": "You fold 62% of the time BB vs BTN.", "where": "BB vs BTN", "direction": "high", )J"
      R"J("level": 3, "level_name": "Potential strategic leak", "confidence": "High", "sample": 1200, )J"
      R"J("frequency_per_1000": 30.0, "hero_rate": 62.5, "pool_rate": 48.0, "gap_pp": 14.5, )J"
      R"J("gap_low_pp": 9.1, "benchmark_rate": 50.0, "benchmark_name": "Solver", "priority": 27.3, )J"
      R"J("impact": "High", "why_priority": "Comes up 30 times.", "trend": "stable", )J"
      R"J("hidden_by_average": false, "overall_rate": 55.0, "overall_pool_rate": null, )J"
      R"J("other_cells": [{"dim": "hands", "key": "suited aces", "n": 212, "hero_rate": 41.0, )J"
      R"J("pool_rate": 63.0, "gap": -22.0, "ci_half": 6.5, "p_value": 1e-05, "significant": true, )J"
      R"J("share_of_excess": 0.25, "vs": "solver"}], "tags": ["overfolding", "tight_preflop"], )J"
      R"J("study": "Study.", "evidence": {"hand_ids": ["h1", "h2"], "total_matching": 40, )J"
      R"J("boards": [["A-high dry", 3], ["paired", 1]], "result_bb": -12.5}, "street": "PREFLOP", )J"
      R"J("hotspots": ["with suited aces: 41% vs 63% for the solver (212 spots)"], "caveat": "", )J"
      R"J("comparison": "solver", "total_opportunities": 1300, "pool_hero_rate": 61.0, )J"
      R"J("prescriptive": true, "mdf_rate": null}], "watching": [], "clusters": [{"tag": "overfolding", )J"
      R"J("title": "Folding too much under pressure", "leak_ids": ["a:all=all", "b:x=y"]}], )J"
      R"J("tested_cells": 17, "notes": ["A note."], "closer_to_theory": [{"family": "threebet", )J"
      R"J("title": "3-betting against an open", "where": "across the board", "sample": 400, )J"
      R"J("hero_rate": 12.0, "pool_rate": 8.0, "benchmark_rate": 11.0, "benchmark_name": "Solver"}]})J";
  const std::string text = base::write_json(result_to_dict(sample_result()), base::JSON_DATABASE);
  EXPECT_EQ(text, want);
  // Reading from the text, not from the JSON value, also covers doubles such as 9.1 coming back
  // unchanged.
  EXPECT_EQ(result_from_dict(base::read_json(text)), sample_result());
}

TEST(LeakRecords, RoundTrips) {
  EngineResult empty;
  EXPECT_EQ(result_from_dict(result_to_dict(empty)), empty);

  EngineResult r = sample_result();
  r.watching = {sample_leak()};
  // The watched leak swaps the optional states of sample_leak: evidence is now unset, mdf_rate and
  // overall_pool_rate are set. With the untouched leak in opportunities, both states of all three
  // pass through the text.
  r.watching[0].evidence.reset();
  r.watching[0].mdf_rate = 33.3;
  r.watching[0].overall_pool_rate = 50.1;
  const EngineResult back =
      result_from_dict(base::read_json(base::write_json(result_to_dict(r), base::JSON_DATABASE)));
  EXPECT_EQ(back, r);
  EXPECT_FALSE(back.watching[0].evidence.has_value());
  ASSERT_TRUE(back.opportunities[0].evidence.has_value());
  EXPECT_EQ(back.opportunities[0].evidence->boards[0],
            (std::pair<std::string, long long>{"A-high dry", 3}));
}

TEST(LeakRecords, OlderLeakFieldsAreOptional) {
  Json j = leak_to_dict(sample_leak());
  for (const char* key :
       {"other_cells", "tags", "study", "evidence", "street", "hotspots", "caveat", "comparison",
        "total_opportunities", "pool_hero_rate", "prescriptive", "mdf_rate"}) {
    j.erase(key);
  }
  const Leak l = leak_from_dict(j);
  EXPECT_FALSE(l.mdf_rate.has_value());
  EXPECT_TRUE(l.prescriptive);
  EXPECT_FALSE(l.pool_hero_rate.has_value());
  // The sample holds "solver", so "pool" can only be the default for the missing key. In the same
  // way pool_hero_rate was 61.0 before its key was erased.
  EXPECT_EQ(l.comparison, "pool");
  EXPECT_TRUE(l.other_cells.empty());
  EXPECT_FALSE(l.evidence.has_value());

  // A Cell may omit its four defaulted fields; Evidence may omit its boards.
  Json cell = leak_to_dict(sample_leak())["other_cells"][0];
  for (const char* key : {"p_value", "significant", "share_of_excess", "vs"}) cell.erase(key);
  Json ev = leak_to_dict(sample_leak())["evidence"];
  ev.erase("boards");
  Json with = leak_to_dict(sample_leak());
  with["other_cells"] = Json::array({cell});
  with["evidence"] = ev;
  const Leak l2 = leak_from_dict(with);
  EXPECT_EQ(l2.other_cells[0].vs, "pool");
  EXPECT_FALSE(l2.other_cells[0].p_value.has_value());
  EXPECT_TRUE(l2.evidence->boards.empty());

  // Notes and closer-to-theory may be missing at the top level; extra top-level keys are ignored.
  Json top = result_to_dict(sample_result());
  top.erase("notes");
  top.erase("closer_to_theory");
  // This tolerance ends at the top level: StrictReadsFailWhole adds an unknown key to a leak, a
  // cell, the evidence and a closer-to-theory entry, and each must throw.
  top["engine_extra"] = 1;
  const EngineResult r = result_from_dict(top);
  EXPECT_TRUE(r.notes.empty());
  EXPECT_TRUE(r.closer_to_theory.empty());
}

// One bad nested item must make the entire read throw, not return a result with that item dropped
// or defaulted.
TEST(LeakRecords, StrictReadsFailWhole) {
  struct Case {
    const char* name;
    void (*spoil)(Json&);
  };
  const Case cases[] = {
      {"missing top-level key", [](Json& j) { j.erase("tested_cells"); }},
      {"leak with an extra key", [](Json& j) { j["opportunities"][0]["extra"] = 1; }},
      {"leak missing a required field", [](Json& j) { j["opportunities"][0].erase("trend"); }},
      {"cell with an extra key", [](Json& j) { j["opportunities"][0]["other_cells"][0]["x"] = 1; }},
      {"cell missing its key",
       [](Json& j) { j["opportunities"][0]["other_cells"][0].erase("key"); }},
      {"evidence with an extra key", [](Json& j) { j["opportunities"][0]["evidence"]["x"] = 1; }},
      {"cluster missing a field", [](Json& j) { j["clusters"][0].erase("title"); }},
      {"closer entry missing a field",
       [](Json& j) { j["closer_to_theory"][0].erase("benchmark_name"); }},
      {"closer entry with an extra key", [](Json& j) { j["closer_to_theory"][0]["x"] = 1; }},
      {"wrong type", [](Json& j) { j["opportunities"][0]["sample"] = "many"; }},
      {"top level not an object", [](Json& j) { j = Json::array(); }},
  };
  for (const Case& c : cases) {
    // Rebuilt for each case, because spoil edits the JSON in place and a leftover defect would
    // make later cases throw for the wrong reason.
    Json j = result_to_dict(sample_result());
    c.spoil(j);
    EXPECT_THROW(result_from_dict(j), base::ValueError) << c.name;
  }
}

}  // namespace
}  // namespace quillrake::core::coaching
