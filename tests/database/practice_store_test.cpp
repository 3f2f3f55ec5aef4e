/*
 * Covers the store behind the preflop drills, from stored hands to practice results. Hands written
 * by add_hand pass through compute_records, which keeps decisions that match the solver setup and
 * groups them by spot. Those records can be cached under a data and chart version and are turned
 * into a drill pool by pool_for. Sessions then run through start_session, record_answer and
 * finish_session, and history and practice_summary read them back. Two parameter tables pin down
 * which decisions and which findings qualify; a row in them starts from an accepted case and
 * changes what its name says.
 */
#include "database/practice_store.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <ostream>

#include "core/coaching/practice_spots.h"
#include "database/engine_store.h"
#include "database/poker_database.h"

namespace quillrake::database {
namespace {

namespace coaching = core::coaching;

// ---------------------------------------------------------------------------------------------
// The context check, as a table over one base decision: the hero in the BB calls a 2.5bb
// button open, six dealt in, everyone 100bb deep.

struct ContextCase {
  // Also becomes the GoogleTest case name, so it may hold letters, digits and underscores and must
  // be unique within the table.
  const char* name;
  long long dealt = 6;
  std::vector<std::pair<std::string, std::string>> actions;
  // Keyed by player name and in the same unit as big_blind, not in big blinds: a stack of 160 with
  // a big blind of 2 is 80 deep.
  std::map<std::string, std::optional<double>> stacks;
  std::optional<double> big_blind = 1.0;
  // A seat, whereas the actions and stacks identify the same opener by player name. Cases have to
  // keep the two consistent themselves.
  std::string opener_seat = "BTN";
  std::optional<double> open_bb = 2.5;
  bool ok = true;
};
void PrintTo(const ContextCase& c, std::ostream* os) { *os << c.name; }

using Actions = std::vector<std::pair<std::string, std::string>>;
// Blind posts and folds in front of the open do not count as a limp or a raise. The last btn raise
// follows the hero's call and has to be ignored: counted, it would make two raises and refuse the
// plain case.
const Actions PLAIN_OPEN{{"sb", "Post SB"}, {"Hero", "Post BB"}, {"utg", "Fold"},
                         {"mp", "Fold"},    {"co", "Fold"},      {"btn", "Raise"},
                         {"sb", "Fold"},    {"Hero", "Call"},    {"btn", "Raise"}};
const std::map<std::string, std::optional<double>> DEEP{
    {"Hero", 100.0}, {"btn", 100.0}, {"sb", 100.0}};

// Returns an accepted decision with fresh copies of the shared actions and stacks, so a case can
// alter its own without touching the others.
ContextCase base_case(const char* name) {
  ContextCase c;
  c.name = name;
  c.actions = PLAIN_OPEN;
  c.stacks = DEEP;
  return c;
}

std::vector<ContextCase> context_cases() {
  std::vector<ContextCase> out;
  out.push_back(base_case("plain_open"));
  {
    // The setup needs exactly six dealt in. Five and seven are the nearest counts on either side,
    // and both are refused.
    auto c = base_case("five_dealt");
    c.dealt = 5;
    c.ok = false;
    out.push_back(c);
  }
  {
    auto c = base_case("seven_dealt");
    c.dealt = 7;
    c.ok = false;
    out.push_back(c);
  }
  {
    // The utg call comes before the raise, so the hero no longer faces a lone open into unopened
    // folds.
    auto c = base_case("after_a_limp");
    c.actions = {{"sb", "Post SB"},
                 {"Hero", "Post BB"},
                 {"utg", "Call"},
                 {"btn", "Raise"},
                 {"Hero", "Call"}};
    c.ok = false;
    out.push_back(c);
  }
  {
    auto c = base_case("after_two_raises");
    c.actions = {{"sb", "Post SB"},
                 {"Hero", "Post BB"},
                 {"co", "Raise"},
                 {"btn", "Raise"},
                 {"Hero", "Fold"}};
    c.ok = false;
    out.push_back(c);
  }
  {
    // An all-in is a different action from "Raise" and does not stand in for the open, even though
    // the stacks and open size still fit.
    auto c = base_case("after_an_allin_open");
    c.actions = {{"sb", "Post SB"}, {"Hero", "Post BB"}, {"btn", "Allin"}, {"Hero", "Call"}};
    c.ok = false;
    out.push_back(c);
  }
  {
    // Posting the big blind is not a decision. Without a later action by the hero there is nothing
    // to compare with the solver.
    auto c = base_case("hero_never_acts");
    c.actions = {{"sb", "Post SB"}, {"Hero", "Post BB"}, {"btn", "Raise"}};
    c.ok = false;
    out.push_back(c);
  }
  {
    // Reading stops at the hero's first decision, so the btn call after the hero's raise cannot be
    // mistaken for a limp.
    auto c = base_case("call_after_hero_ignored");
    c.actions = {{"sb", "Post SB"},
                 {"Hero", "Post BB"},
                 {"btn", "Raise"},
                 {"Hero", "Raise"},
                 {"btn", "Call"}};
    out.push_back(c);
  }
  {
    // The tolerance around the expected open is 0.25bb and includes its edge: 2.75 is accepted
    // against the button's 2.5, while 2.8 is 0.3 away and refused.
    auto c = base_case("open_0_3_too_large");
    c.open_bb = 2.8;
    c.ok = false;
    out.push_back(c);
  }
  {
    auto c = base_case("open_exactly_0_25_larger");
    c.open_bb = 2.75;
    out.push_back(c);
  }
  {
    // 2.05 is 0.45 below the button's 2.5 yet passes for the cutoff, so the expected size depends
    // on opener_seat. The raiser keeps the name btn, as the seat is passed separately.
    auto c = base_case("open_exactly_0_25_smaller_cutoff");
    c.opener_seat = "CO";
    c.actions = {{"sb", "Post SB"}, {"Hero", "Post BB"}, {"btn", "Raise"}, {"Hero", "Call"}};
    c.open_bb = 2.05;
    out.push_back(c);
  }
  {
    auto c = base_case("no_open_size");
    c.open_bb = std::nullopt;
    c.ok = false;
    out.push_back(c);
  }
  {
    // The big blind has no opening size to compare with, so the case is refused although 2.5 would
    // fit the button.
    auto c = base_case("opener_seat_never_opens");
    c.opener_seat = "BB";
    c.ok = false;
    out.push_back(c);
  }
  {
    auto c = base_case("no_big_blind");
    c.big_blind = std::nullopt;
    c.ok = false;
    out.push_back(c);
  }
  {
    // Depth is the stack divided by the big blind, so zero has to be refused just as a missing
    // value is.
    auto c = base_case("zero_big_blind");
    c.big_blind = 0.0;
    c.ok = false;
    out.push_back(c);
  }
  {
    // A player absent from the map is refused, and so is one present with a null stack, which
    // reads as 0 and falls below the minimum depth.
    auto c = base_case("opener_without_stack_entry");
    c.stacks = {{"Hero", 100.0}};
    c.ok = false;
    out.push_back(c);
  }
  {
    auto c = base_case("null_stack_counts_zero");
    c.stacks = {{"Hero", 100.0}, {"btn", std::nullopt}};
    c.ok = false;
    out.push_back(c);
  }
  {
    // The shorter of the two stacks sets the depth: min(160, 400) / 2 = 80, the lowest accepted
    // value. Reading chips as big blinds would give 160 and refuse it.
    auto c = base_case("effective_exactly_80");
    c.stacks = {{"Hero", 160.0}, {"btn", 400.0}};
    c.big_blind = 2.0;
    out.push_back(c);
  }
  {
    // 125 is the highest accepted depth, so the range is 80 to 125 with both ends included. The
    // next two cases miss it by 0.1 on either side, once through the opener's stack and once
    // through the hero's.
    auto c = base_case("effective_exactly_125");
    c.stacks = {{"Hero", 125.0}, {"btn", 300.0}};
    out.push_back(c);
  }
  {
    auto c = base_case("effective_79_9");
    c.stacks = {{"Hero", 300.0}, {"btn", 79.9}};
    c.ok = false;
    out.push_back(c);
  }
  {
    auto c = base_case("effective_125_1");
    c.stacks = {{"Hero", 125.1}, {"btn", 300.0}};
    c.ok = false;
    out.push_back(c);
  }
  return out;
}

class RecordContextTest : public ::testing::TestWithParam<ContextCase> {};

TEST_P(RecordContextTest, DecidesWhetherTheDecisionMatchesTheSolverSetup) {
  const ContextCase& c = GetParam();
  EXPECT_EQ(record_context_ok("Hero", c.dealt, c.actions, c.stacks, c.big_blind, c.opener_seat,
                              c.open_bb),
            c.ok);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordContextTest, ::testing::ValuesIn(context_cases()),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// ---------------------------------------------------------------------------------------------
// Stored rows written directly, so each case controls exactly one column.

struct StoredNode {
  // The remaining defaults describe an eligible decision, so a test sets the id and then just the
  // field it is about. The id ties together the rows written for a hand.
  std::string hand_id;
  std::string played_at = "2024-03-01T12:00:00";
  std::string position = "BB";
  std::string raiser = "BTN";
  std::string hole = "KJo";
  // F, C or R for fold, call and raise, as stored in decision_nodes. add_hand translates it into
  // the words used in the actions table.
  std::string action = "C";
  double open_bb = 2.5;
  std::string player = "Hero";
  std::string session_type = "cash";
  int dealt = 6;
  std::string pf_type = "vs_open";
};

class PracticeStoreTest : public ::testing::Test {
 protected:
  // The path is built from dir_, which must already exist at this point.
  PracticeStoreTest() : db_((std::filesystem::path(dir_.path().toStdString()) / "p.db").string()) {}

  // A six-handed hand where "btn" opens and the node's player answers.
  void add_hand(const StoredNode& n) {
    Connection& c = db_.conn;
    c.execute(
        "INSERT INTO hands (hand_id, source, played_at, big_blind, session_type) "
        "VALUES (?, 'demo', ?, 1.0, ?)",
        n.hand_id, n.played_at, n.session_type);
    // btn comes first so that the opener has a stack row whenever two or more are dealt. With
    // seven names here, dealt may go up to 8; a higher value would index past the end.
    const std::vector<std::string> others{"btn", "sb", "utg", "mp", "co", "x6", "x7"};
    c.execute("INSERT INTO hand_players (hand_id, player_name, stack) VALUES (?, ?, 100.0)",
              n.hand_id, n.player);
    for (int i = 0; i < n.dealt - 1; ++i) {
      c.execute("INSERT INTO hand_players (hand_id, player_name, stack) VALUES (?, ?, 100.0)",
                n.hand_id, others[static_cast<size_t>(i)]);
    }
    // Any letter other than F or R turns into a call, including the "X" of the other_action case,
    // so there the node's own column is the part that differs. The player posts the big blind here
    // whatever n.position says.
    const std::vector<std::pair<std::string, std::string>> actions{
        {"sb", "Post SB"},
        {n.player, "Post BB"},
        {"btn", "Raise"},
        {"sb", "Fold"},
        {n.player, n.action == "F"   ? "Fold"
                   : n.action == "R" ? "Raise"
                                     : "Call"}};
    // Gives the actions their order within the street, which the context check relies on to find
    // what came before the hero's decision.
    int seq = 0;
    for (const auto& [player, action] : actions) {
      c.execute(
          "INSERT INTO actions (hand_id, street, player_name, action, sequence_no) "
          "VALUES (?, 'PREFLOP', ?, ?, ?)",
          n.hand_id, player, action, seq++);
    }
    c.execute(
        "INSERT INTO decision_nodes (hand_id, node_order, player_name, played_at, session_type, "
        "big_blind, street, position, action, pf_type, pf_raiser_pos, open_size_bb, hole) "
        "VALUES (?, 0, ?, ?, ?, 1.0, 'PREFLOP', ?, ?, ?, ?, ?, ?)",
        n.hand_id, n.player, n.played_at, n.session_type, n.position, n.action, n.pf_type, n.raiser,
        n.open_bb, n.hole);
    // Ends the transaction so that another connection, such as the one compute_records_readonly
    // opens from the path, can see the rows.
    c.commit();
  }

  // Meant for queries that return a row, such as COUNT(*), because the result of step is not
  // checked.
  long long count(const std::string& sql) {
    Statement st = db_.conn.prepare(sql);
    st.step();
    return st.column_int64(0);
  }

  // Declared before db_ on purpose: members are built in this order and destroyed in reverse, so
  // the directory exists before the database opens and outlives its closing.
  QTemporaryDir dir_;
  PokerDatabase db_;
};

TEST_F(PracticeStoreTest, RecordsKeepOnlyEligibleDecisions) {
  // Both checks are preconditions on the chart. KJo in the BB against BTN must have a solver mix,
  // and MP against UTG must not be trainable, or the cases below would test something else.
  ASSERT_TRUE(coaching::solver_mix("BB", "BTN", "KJo"));
  ASSERT_FALSE(coaching::matchup_trainable("MP", "UTG"));

  StoredNode good;
  good.hand_id = "good";
  add_hand(good);
  StoredNode raise = good;
  raise.hand_id = "raise";
  raise.action = "R";
  raise.played_at = "2024-03-02T09:00:00";
  add_hand(raise);

  // Each of these differs from an eligible decision in one respect.
  std::vector<StoredNode> refused;
  // Copies the eligible node, gives it its own hand id and applies one change. The rows are
  // collected first and written together afterwards.
  auto variant = [&](const char* id, auto change) {
    StoredNode n = good;
    n.hand_id = id;
    change(n);
    refused.push_back(n);
  };
  variant("unverified", [](StoredNode& n) {
    n.position = "MP";
    n.raiser = "UTG";
    n.open_bb = 2.0;
  });
  variant("heads_up", [](StoredNode& n) { n.position = "BTN/SB"; });
  variant("hu_raiser", [](StoredNode& n) { n.raiser = "BTN/SB"; });
  variant("tournament", [](StoredNode& n) { n.session_type = "tournament"; });
  // add_hand uses the player's name in all its tables, so this is a complete, otherwise eligible
  // hand of someone else.
  variant("villain", [](StoredNode& n) { n.player = "Villain"; });
  variant("five_dealt", [](StoredNode& n) { n.dealt = 5; });
  variant("seven_dealt", [](StoredNode& n) { n.dealt = 7; });
  variant("big_open", [](StoredNode& n) { n.open_bb = 2.8; });
  variant("not_vs_open", [](StoredNode& n) { n.pf_type = "rfi"; });
  variant("other_action", [](StoredNode& n) { n.action = "X"; });
  variant("no_hole", [](StoredNode& n) { n.hole = ""; });
  for (const StoredNode& n : refused) add_hand(n);

  const TrainingRecordMap records = compute_records(db_.conn, "Hero");
  // One spot remains out of thirteen stored hands: good and raise share the seat, opener and hand
  // class that form the key.
  ASSERT_EQ(records.size(), 1u);
  const coaching::Record& r = records.at("BB|BTN|KJo");
  EXPECT_EQ(r.fold, 0);
  EXPECT_EQ(r.call, 1);
  EXPECT_EQ(r.raise_, 1);
  // last is the time of the newest hand, and hand_ids runs newest first, so the raise from 2 March
  // comes before the call from 1 March.
  EXPECT_EQ(r.last, "2024-03-02T09:00:00");
  EXPECT_EQ(r.hand_ids, (std::vector<std::string>{"raise", "good"}));
  EXPECT_TRUE(compute_records(db_.conn, "Nobody").empty());
}

TEST_F(PracticeStoreTest, ASpotMetThirtyTimesKeepsTheTwentyFiveNewestHands) {
  // Ids run from h100 to h129, dated 1 to 30 March, so the id order is also the time order.
  for (int i = 0; i < 30; ++i) {
    StoredNode n;
    n.hand_id = "h" + std::to_string(100 + i);
    n.played_at =
        "2024-03-" + std::string(i + 1 < 10 ? "0" : "") + std::to_string(i + 1) + "T10:00:00";
    // i = 0, 3, ..., 27 are folds, ten in total; the other twenty are calls.
    n.action = i % 3 == 0 ? "F" : "C";
    add_hand(n);
  }
  const TrainingRecordMap records = compute_records(db_.conn, "Hero");
  const coaching::Record& r = records.at("BB|BTN|KJo");
  EXPECT_EQ(r.n(), 30);
  EXPECT_EQ(r.fold, 10);
  EXPECT_EQ(r.last, "2024-03-30T10:00:00");
  // The cap applies to the list of ids and not to the counts, which still cover all 30. The 25
  // newest run from h129 down to h105.
  ASSERT_EQ(r.hand_ids.size(), 25u);
  EXPECT_EQ(r.hand_ids.front(), "h129");
  EXPECT_EQ(r.hand_ids.back(), "h105");
}

TEST_F(PracticeStoreTest, RecordsRoundTripThroughTheirJsonAndFeedTheDrills) {
  TrainingRecordMap records;
  records["BB|BTN|KJo"] = coaching::Record{2, 1, 1, "2024-01-02T03:04:05", {"b", "a"}};
  records["BB|CO|KJo"] = coaching::Record{1, 0, 0, "2024-01-01T00:00:00", {"c"}};
  // A key that does not split into seat, opener and hand survives the JSON round trip but is
  // skipped when the records are turned into spots below.
  records["broken-key"] = coaching::Record{1, 0, 0, "", {}};
  EXPECT_EQ(records_from_stored_json(records_to_json(records)), records);

  const coaching::RecordMap map = records_from_json(records);
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map[0].first, (coaching::SpotKey{"BB", "BTN", "KJo"}));

  const auto mix = actual_mix(records, "BB", "BTN");
  ASSERT_EQ(mix.size(), 1u);
  // Shares of the four decisions in this spot: 2/4, 1/4 and 1/4. The BB against CO record belongs
  // to another matchup and stays out.
  EXPECT_DOUBLE_EQ(mix.at("KJo").fold, 0.5);
  EXPECT_DOUBLE_EQ(mix.at("KJo").call, 0.25);
  EXPECT_DOUBLE_EQ(mix.at("KJo").raise, 0.25);

  // A frozen coverage narrows the pool to the population the finding was measured on.
  const coaching::Scope all;
  // nullopt means no frozen coverage and leaves the pool whole, while an empty coverage a few
  // lines down covers nothing and gives an empty pool. The two must not be swapped.
  EXPECT_EQ(pool_for(std::nullopt, all, records).size(), 2u);
  const coaching::CoverageSets coverage{{"BB|BTN", {"KJo"}}};
  const auto pool = pool_for(coverage, all, records);
  ASSERT_EQ(pool.size(), 1u);
  EXPECT_EQ(pool[0].opener, "BTN");
  EXPECT_TRUE(pool_for(coaching::CoverageSets{}, all, records).empty());
}

TEST_F(PracticeStoreTest, CachedRecordsAreReturnedOnlyForTheCurrentVersions) {
  EXPECT_FALSE(cached_records(db_.conn, "Hero"));

  // The stored text on an empty database, in the one-line ASCII layout.
  store_records(db_.conn, "Hero", data_version(db_.conn), chart_version(), {});
  // store_records commits its own write, so the caller is not left with an open transaction.
  EXPECT_FALSE(db_.conn.in_transaction());
  EXPECT_EQ(db_.derived_state("training_records|Hero"),
            "{\"version\": \"4:0:0:0\", \"chart\": \"" + chart_version() + "\", \"records\": {}}");
  // A stored empty map is a valid answer, distinct from the empty optional that means the cache
  // has to be rebuilt.
  EXPECT_EQ(cached_records(db_.conn, "Hero"), TrainingRecordMap{});
  // The hero's name is part of the storage key, so one player's records are not served for
  // another.
  EXPECT_FALSE(cached_records(db_.conn, "Other"));

  StoredNode n;
  n.hand_id = "h1";
  // Writing a hand changes data_version, which makes the entry stored above out of date.
  add_hand(n);
  // Computed before the import: no longer returned after it.
  EXPECT_FALSE(cached_records(db_.conn, "Hero"));

  const TrainingRecordMap fresh = compute_records(db_.conn, "Hero");
  ASSERT_EQ(fresh.size(), 1u);
  store_records(db_.conn, "Hero", data_version(db_.conn), chart_version(), fresh);
  EXPECT_EQ(cached_records(db_.conn, "Hero"), fresh);

  // Another chart version, or a row that does not read, counts as missing.
  store_records(db_.conn, "Hero", data_version(db_.conn), "000000000000", fresh);
  EXPECT_FALSE(cached_records(db_.conn, "Hero"));
  // Text that is not JSON, a value that is no object, and objects with missing fields or versions
  // that do not match are all treated as a missing cache, without an exception.
  for (const char* bad :
       {"not json", "[1, 2]", "{\"version\": 4}", "{\"version\": \"x\", \"chart\": \"y\"}"}) {
    db_.set_derived_state("training_records|Hero", bad);
    db_.conn.commit();
    EXPECT_FALSE(cached_records(db_.conn, "Hero")) << bad;
  }
  // Version and chart are current here, so the record itself is what fails to read: a list of two
  // numbers. One such record discards the whole cached map.
  base::Json broken = base::Json::object();
  broken["version"] = data_version(db_.conn);
  broken["chart"] = chart_version();
  broken["records"] = base::Json::object({{"BB|BTN|KJo", base::Json::array({1, 2})}});
  db_.set_derived_state("training_records|Hero", base::write_json(broken, base::JSON_DATABASE));
  db_.conn.commit();
  EXPECT_FALSE(cached_records(db_.conn, "Hero"));
}

TEST_F(PracticeStoreTest, ReadOnlyPreparationReadsOneSnapshot) {
  StoredNode n;
  n.hand_id = "h1";
  add_hand(n);
  // Opens the database by path instead of using db_.conn. The result carries the data and chart
  // versions beside the records, the same values store_records needs to label them.
  const auto prepared = compute_records_readonly(db_.db_path(), "Hero");
  ASSERT_TRUE(prepared);
  EXPECT_EQ(prepared->version, data_version(db_.conn));
  EXPECT_EQ(prepared->chart, chart_version());
  EXPECT_EQ(prepared->records, compute_records(db_.conn, "Hero"));
}

TEST_F(PracticeStoreTest, AStopInsideALongReadAnswersNothing) {
  StoredNode n;
  n.hand_id = "h1";
  add_hand(n);
  // Many preflop rows of the hero that the first read walks through and rejects, so the read
  // runs well past one progress interval.
  db_.conn.execute(
      "WITH RECURSIVE i(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM i WHERE x < 20000) "
      "INSERT INTO decision_nodes (hand_id, player_name, street, pf_type, session_type, position) "
      "SELECT 'h1', 'Hero', 'PREFLOP', 'rfi', 'cash', 'BTN' FROM i");
  db_.conn.commit();
  // Counts the calls to the stop function. Without it, an empty result could not be told apart
  // from one that never asked.
  int asked = 0;
  const auto stopped = compute_records_readonly(db_.db_path(), "Hero", [&] {
    ++asked;
    return true;
  });
  // A stop gives an empty optional and no partial records, so a caller cannot store half a result.
  EXPECT_FALSE(stopped);
  EXPECT_GT(asked, 0);
  // Without a stop the same data prepares normally.
  EXPECT_TRUE(compute_records_readonly(db_.db_path(), "Hero", [] { return false; }));
}

TEST_F(PracticeStoreTest, ReadOnlyPreparationOfAMissingFileFails) {
  // A missing file raises an error, which keeps it apart from the empty optional of a stopped
  // read.
  EXPECT_THROW(compute_records_readonly(db_.db_path() + ".missing", "Hero"), SqliteError);
}

TEST_F(PracticeStoreTest, TrackRowsGiveStatusCycleAndFrozenCoverage) {
  TrackRow track;
  track.stored.key = "fold_vs_open:all=all:high@0123abcd";
  track.stored.status = "working";
  track.stored.cycle = 2;
  // Coverage is JSON text that maps a seat and opener pair to its hands, separated by spaces.
  track.stored.coverage = "{\"BB|BTN\": \"AKs KJo\"}";

  coaching::Leak leak;
  leak.leak_id = "fold_vs_open:all=all";
  leak.family = "fold_vs_open";
  leak.comparison = "solver";
  leak.level = 3;
  leak.confidence = "High";
  EXPECT_TRUE(finding_trainability(leak, &track).ok);
  // Without a track the finding is hidden, although the leak itself is unchanged from the line
  // above.
  EXPECT_FALSE(finding_trainability(leak, nullptr).show);

  TrainingRecordMap records;
  records["BB|BTN|KJo"] = coaching::Record{1, 0, 0, "2024-01-01T00:00:00", {"a"}};
  records["BB|CO|KJo"] = coaching::Record{1, 0, 0, "2024-01-01T00:00:00", {"b"}};
  const auto pool = pool_for(track, coaching::Scope{}, records);
  // Coverage limits the recorded spots and does not add to them: AKs is covered but has no record,
  // and the CO spot has a record but is not covered. KJo against BTN is left.
  ASSERT_EQ(pool.size(), 1u);
  EXPECT_EQ(pool[0].key(), (coaching::SpotKey{"BB", "BTN", "KJo"}));
  track.stored.coverage.reset();
  EXPECT_EQ(pool_for(track, coaching::Scope{}, records).size(), 2u);

  // The overload taking a track copies its key and cycle into the session row, which the query
  // below reads back.
  const long long id = start_session(db_.conn, track, 12, "2024-05-01T10:00:00");
  Statement st =
      db_.conn.prepare("SELECT track_key, track_cycle FROM training_sessions WHERE id = ?");
  st.bind_all(id);
  ASSERT_TRUE(st.step());
  EXPECT_EQ(st.column_text(0), "fold_vs_open:all=all:high@0123abcd");
  EXPECT_EQ(st.column_int64(1), 2);
}

TEST(ChartVersion, IsTwelveLowerCaseHexDigits) {
  const std::string& v = chart_version();
  ASSERT_EQ(v.size(), 12u);
  for (char ch : v) EXPECT_TRUE((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f')) << v;
}

// ---------------------------------------------------------------------------------------------
// Sessions and answers.

coaching::Spot bb_vs_btn(const std::string& hand, const std::string& kind = "leak") {
  // The seat and opener are fixed, so tests tell answers apart by hand alone.
  coaching::Spot s;
  s.seat = "BB";
  s.opener = "BTN";
  s.hand = hand;
  // In the order fold, call, raise, as the stored solver columns confirm further down.
  s.mix = coaching::ActionMix{0.2, 0.5, 0.3};
  s.kind = kind;
  return s;
}

TEST_F(PracticeStoreTest, AnsweringTheSameQuestionTwiceKeepsOneRowCountedOnce) {
  const long long id = start_session(db_.conn, "k1", 2, 12, "2024-05-01T10:00:00");
  EXPECT_FALSE(db_.conn.in_transaction());
  record_answer(db_.conn, id, 1, bb_vs_btn("KJo"), "fold", "not_played", "2024-05-01T10:00:05");
  // Same session and sequence number as the line above, so this answer replaces the first one,
  // including its grade and time.
  record_answer(db_.conn, id, 1, bb_vs_btn("KJo"), "call", "main", "2024-05-01T10:00:09");
  record_answer(db_.conn, id, 2, bb_vs_btn("A5s"), "raise", "also", "2024-05-01T10:00:20");
  record_answer(db_.conn, id, 3, bb_vs_btn("72o"), "call", "occasional", "2024-05-01T10:00:30");
  EXPECT_FALSE(db_.conn.in_transaction());

  EXPECT_EQ(count("SELECT COUNT(*) FROM training_answers"), 3);
  Statement st = db_.conn.prepare(
      "SELECT track_key, track_cycle, started_at, planned_n, chart_version, answered_n, good_n, "
      "close_n, miss_n, finished_at FROM training_sessions WHERE id = ?");
  st.bind_all(id);
  ASSERT_TRUE(st.step());
  EXPECT_EQ(st.column_text(0), "k1");
  EXPECT_EQ(st.column_int64(1), 2);
  EXPECT_EQ(st.column_text(2), "2024-05-01T10:00:00");
  EXPECT_EQ(st.column_int64(3), 12);
  EXPECT_EQ(st.column_text(4), chart_version());
  // The counts reflect the rows that remain: main and also are good, occasional is close. Adding
  // up on each call instead would give four answers and one miss, from the replaced not_played.
  EXPECT_EQ(st.column_int64(5), 3);
  EXPECT_EQ(st.column_int64(6), 2);
  EXPECT_EQ(st.column_int64(7), 1);
  EXPECT_EQ(st.column_int64(8), 0);
  EXPECT_TRUE(st.is_null(9));

  Statement a = db_.conn.prepare(
      "SELECT position, opener, open_bb, stack_bb, hole, kind, chosen, solver_fold, solver_call, "
      "solver_raise, grade, answered_at FROM training_answers WHERE session_id = ? AND seq = 1");
  a.bind_all(id);
  ASSERT_TRUE(a.step());
  EXPECT_EQ(a.column_text(0), "BB");
  EXPECT_EQ(a.column_text(1), "BTN");
  // The stored open and stack sizes are checked although bb_vs_btn sets neither, so they must come
  // from defaults or the seats.
  EXPECT_DOUBLE_EQ(a.column_double(2), 2.5);
  EXPECT_DOUBLE_EQ(a.column_double(3), 100.0);
  EXPECT_EQ(a.column_text(4), "KJo");
  EXPECT_EQ(a.column_text(5), "leak");
  EXPECT_EQ(a.column_text(6), "call");
  EXPECT_DOUBLE_EQ(a.column_double(7), 0.2);
  EXPECT_DOUBLE_EQ(a.column_double(8), 0.5);
  EXPECT_DOUBLE_EQ(a.column_double(9), 0.3);
  EXPECT_EQ(a.column_text(10), "main");
  EXPECT_EQ(a.column_text(11), "2024-05-01T10:00:09");

  // A session without a cycle stores null.
  const long long other = start_session(db_.conn, "k1", std::nullopt, 12);
  Statement c = db_.conn.prepare("SELECT track_cycle FROM training_sessions WHERE id = ?");
  c.bind_all(other);
  ASSERT_TRUE(c.step());
  EXPECT_TRUE(c.is_null(0));
}

TEST_F(PracticeStoreTest, HistoryHoldsEveryAnswerOfTheTrackByTimeThenSequence) {
  const long long s1 = start_session(db_.conn, "k1", 1, 3, "2024-05-01T10:00:00");
  const long long s2 = start_session(db_.conn, "k1", 2, 3, "2024-05-02T10:00:00");
  const long long elsewhere = start_session(db_.conn, "k2", 1, 3, "2024-05-01T10:00:00");
  // Answers are written out of order so that insertion order cannot pass for the expected one.
  // Both s1 answers carry the same time, which leaves the sequence number to put KJo before A5s.
  record_answer(db_.conn, s2, 1, bb_vs_btn("QQ"), "raise", "main", "2024-05-02T10:00:01");
  record_answer(db_.conn, s1, 2, bb_vs_btn("A5s"), "fold", "not_played", "2024-05-01T10:00:01");
  record_answer(db_.conn, s1, 1, bb_vs_btn("KJo"), "call", "main", "2024-05-01T10:00:01");
  record_answer(db_.conn, elsewhere, 1, bb_vs_btn("72o"), "fold", "main", "2024-05-01T09:00:00");
  finish_session(db_.conn, s1, "2024-05-01T10:05:00");
  // s2 stays open: its answers still count in the history.

  const auto past = history(db_.conn, "k1");
  // The k2 answer has the earliest time of all, so it would come first if the track key were not
  // applied.
  ASSERT_EQ(past.size(), 3u);
  EXPECT_EQ(past[0].hand, "KJo");
  EXPECT_EQ(past[1].hand, "A5s");
  EXPECT_EQ(past[1].grade, "not_played");
  EXPECT_EQ(past[1].session_id, s1);
  EXPECT_EQ(past[2].hand, "QQ");
  EXPECT_EQ(past[2].answered_at, "2024-05-02T10:00:01");
  EXPECT_TRUE(history(db_.conn, "none").empty());
}

TEST_F(PracticeStoreTest, SummaryCountsFinishedSessionsOnly) {
  // An empty optional stands for no finished session, both for an unknown key and for a session
  // still open.
  EXPECT_FALSE(practice_summary(db_.conn, "k1"));
  const long long s1 = start_session(db_.conn, "k1", 1, 2, "2024-05-01T10:00:00");
  record_answer(db_.conn, s1, 1, bb_vs_btn("KJo"), "call", "main", "2024-05-01T10:00:01");
  record_answer(db_.conn, s1, 2, bb_vs_btn("A5s"), "fold", "not_played", "2024-05-01T10:00:02");
  EXPECT_FALSE(practice_summary(db_.conn, "k1"));  // not finished yet
  finish_session(db_.conn, s1, "2024-05-01T10:05:00");

  auto one = practice_summary(db_.conn, "k1");
  ASSERT_TRUE(one);
  EXPECT_EQ(one->sessions, 1);
  EXPECT_EQ(one->decisions, 2);
  EXPECT_EQ(one->last_at, "2024-05-01T10:05:00");
  EXPECT_EQ(one->last_good, 1);
  EXPECT_EQ(one->last_n, 2);
  // With a single finished session there is no earlier result to compare with, so prev_good is
  // empty and not 0.
  EXPECT_FALSE(one->prev_good);

  const long long s2 = start_session(db_.conn, "k1", 1, 1, "2024-05-03T10:00:00");
  record_answer(db_.conn, s2, 1, bb_vs_btn("QQ"), "raise", "also", "2024-05-03T10:00:01");
  finish_session(db_.conn, s2, "2024-05-03T10:01:00");
  start_session(db_.conn, "k1", 1, 5, "2024-05-04T10:00:00");  // open: left out

  auto two = practice_summary(db_.conn, "k1");
  ASSERT_TRUE(two);
  EXPECT_EQ(two->sessions, 2);
  // Decisions add up over finished sessions, 2 + 1, while last_good and last_n describe the newest
  // one and prev_good the one before it. The open session from 4 May changes none of them.
  EXPECT_EQ(two->decisions, 3);
  EXPECT_EQ(two->last_at, "2024-05-03T10:01:00");
  EXPECT_EQ(two->last_good, 1);
  EXPECT_EQ(two->last_n, 1);
  EXPECT_EQ(two->prev_good, 1);

  // Many keys at once: nothing of one key's totals carries over to the next.
  const long long s3 = start_session(db_.conn, "k2", 1, 1, "2024-05-05T10:00:00");
  record_answer(db_.conn, s3, 1, bb_vs_btn("72o"), "call", "not_played", "2024-05-05T10:00:01");
  finish_session(db_.conn, s3, "2024-05-05T10:02:00");
  // The repeated k1 gives one entry. A key without finished sessions still gets an entry, holding
  // an empty optional, so callers can look up the keys they passed.
  const auto many = practice_summaries(db_.conn, {"k1", "k2", "none", "k1"});
  ASSERT_EQ(many.size(), 3u);
  ASSERT_TRUE(many.at("k1"));
  EXPECT_EQ(many.at("k1")->sessions, 2);
  EXPECT_EQ(many.at("k1")->prev_good, 1);
  ASSERT_TRUE(many.at("k2"));
  EXPECT_EQ(many.at("k2")->sessions, 1);
  EXPECT_EQ(many.at("k2")->decisions, 1);
  EXPECT_EQ(many.at("k2")->last_at, "2024-05-05T10:02:00");
  EXPECT_EQ(many.at("k2")->last_good, 0);
  EXPECT_FALSE(many.at("k2")->prev_good);
  EXPECT_FALSE(many.at("none"));
}

TEST(PracticeAgo, CountsCalendarDays) {
  const base::Date today{2024, 5, 10};
  EXPECT_EQ(ago(std::string("2024-05-10T00:00:01"), today), "today");
  // A date after today, such as a stored time a little ahead of the clock, reads as today and not
  // as a negative count.
  EXPECT_EQ(ago(std::string("2024-05-11T08:00:00"), today), "today");
  EXPECT_EQ(ago(std::string("2024-05-09T23:59:59"), today), "yesterday");
  EXPECT_EQ(ago(std::string("2024-05-09T00:00:00"), today), "yesterday");
  // Dates are subtracted and the time of day is ignored: 10 - 7 = 3, even though barely two days
  // separate 23:00 on the 7th from the start of the 10th.
  EXPECT_EQ(ago(std::string("2024-05-07T23:00:00"), today), "3 days ago");
  EXPECT_EQ(ago(std::string("2024-05-07T23:00:00.250000"), today), "3 days ago");
  // Empty, absent and unreadable times give an empty text instead of an error.
  EXPECT_EQ(ago(std::string(""), today), "");
  EXPECT_EQ(ago(std::nullopt, today), "");
  EXPECT_EQ(ago(std::string("not a time"), today), "");
}

// ---------------------------------------------------------------------------------------------
// Trainability, first matching rule wins.

struct TrainCase {
  const char* name;
  std::string leak_id;
  std::string family = "fold_vs_open";
  bool prescriptive = true;
  std::string comparison = "solver";
  long long level = 3;
  std::string confidence = "High";
  std::optional<std::string> status = "working";
  bool has_finding = true;
  // ok says the finding can be trained and show says whether it is offered at all. Together they
  // give three outcomes: trainable, shown with a reason why not, and hidden with an empty reason.
  bool ok = false;
  bool show = false;
  std::string reason;
};
void PrintTo(const TrainCase& c, std::ostream* os) { *os << c.name; }

std::vector<TrainCase> train_cases() {
  const std::string matchup = "fold_vs_open:matchup=BB vs BTN";
  std::vector<TrainCase> out;
  // Starts from a trainable finding with both flags set, then applies the change, so the change
  // has the last word. The false defaults in the struct are overwritten here.
  auto add = [&](const char* name, auto change) {
    TrainCase c;
    c.name = name;
    c.leak_id = matchup;
    c.ok = true;
    c.show = true;
    change(c);
    out.push_back(c);
  };
  // Leaves reason empty, which is part of the expected result for hidden findings.
  auto hidden = [](TrainCase& c) {
    c.ok = false;
    c.show = false;
  };
  add("matchup_trainable", [](TrainCase&) {});
  add("no_finding", [&](TrainCase& c) {
    c.has_finding = false;
    hidden(c);
  });
  add("no_track", [&](TrainCase& c) {
    c.status = std::nullopt;
    hidden(c);
  });
  add("other_family", [&](TrainCase& c) {
    c.family = "threebet";
    hidden(c);
  });
  add("not_prescriptive", [&](TrainCase& c) {
    c.prescriptive = false;
    hidden(c);
  });
  add("pool_comparison", [&](TrainCase& c) {
    c.comparison = "pool";
    hidden(c);
  });
  add("level_two", [&](TrainCase& c) {
    c.level = 2;
    hidden(c);
  });
  add("low_confidence", [&](TrainCase& c) {
    c.confidence = "Low";
    hidden(c);
  });
  // High and Medium both pass, so Low is the value that hides a finding.
  add("medium_confidence", [](TrainCase& c) { c.confidence = "Medium"; });
  add("watching_track", [&](TrainCase& c) {
    c.status = "watching";
    hidden(c);
  });
  add("resolved_track", [&](TrainCase& c) {
    c.status = "resolved";
    hidden(c);
  });
  // A paused track can still be trained, unlike a watching or resolved one.
  add("paused_track", [](TrainCase& c) { c.status = "paused"; });
  add("whole_family", [](TrainCase& c) { c.leak_id = "fold_vs_open:all=all"; });
  add("hand_group", [](TrainCase& c) { c.leak_id = "fold_vs_open:hands=suited aces"; });
  // The finding passes the earlier rules, but the chart does not cover this pair. It therefore
  // stays visible and the text explains why training is off.
  add("unverified_matchup", [](TrainCase& c) {
    c.leak_id = "fold_vs_open:matchup=MP vs UTG";
    c.ok = false;
    c.reason = "Quillrake's checked solver data doesn't cover MP vs UTG.";
  });
  add("open_size_cells", [](TrainCase& c) {
    c.leak_id = "fold_vs_open:open_size=3x+";
    c.ok = false;
    c.reason =
        "This finding is about situations the solver charts don't cover (3x+), so Quillrake "
        "can't train it.";
  });
  return out;
}

class TrainabilityTest : public ::testing::TestWithParam<TrainCase> {};

TEST_P(TrainabilityTest, FollowsTheFirstMatchingRule) {
  const TrainCase& c = GetParam();
  // Stays empty for the no_finding case, which has to be hidden even though its track status is
  // working.
  std::optional<coaching::Leak> leak;
  if (c.has_finding) {
    leak.emplace();
    leak->leak_id = c.leak_id;
    leak->family = c.family;
    leak->prescriptive = c.prescriptive;
    leak->comparison = c.comparison;
    leak->level = c.level;
    leak->confidence = c.confidence;
  }
  const Trainability t = finding_trainability(leak, c.status);
  EXPECT_EQ(t.ok, c.ok);
  EXPECT_EQ(t.show, c.show);
  EXPECT_EQ(t.reason, c.reason);
  // A scope is present exactly when training is possible, so callers must check ok or the scope
  // before reading it.
  EXPECT_EQ(t.scope.has_value(), c.ok);
}

INSTANTIATE_TEST_SUITE_P(Cases, TrainabilityTest, ::testing::ValuesIn(train_cases()),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(TrainabilityScope, NamesTheMatchupOrTheGroup) {
  coaching::Leak leak;
  leak.family = "fold_vs_open";
  leak.comparison = "solver";
  leak.level = 3;
  leak.confidence = "High";
  leak.leak_id = "fold_vs_open:matchup=BB vs BTN";
  // A found track qualifies as well, in addition to the working and paused ones in the table.
  const Trainability m = finding_trainability(leak, std::string("found"));
  ASSERT_TRUE(m.scope && m.scope->matchups);
  EXPECT_EQ(*m.scope->matchups, (std::vector<std::pair<std::string, std::string>>{{"BB", "BTN"}}));
  EXPECT_FALSE(m.scope->group);
  // The same leak now names a group of hands, so the scope carries group and leaves matchups
  // empty. For these two kinds of finding, one of the fields is set and the other is not.
  leak.leak_id = "fold_vs_open:hands=pocket pairs";
  const Trainability g = finding_trainability(leak, std::string("found"));
  ASSERT_TRUE(g.scope);
  EXPECT_FALSE(g.scope->matchups);
  EXPECT_EQ(g.scope->group, "pocket pairs");
}

}  // namespace
}  // namespace quillrake::database
