/*
 * Checks the storage side of the analysis engine against a real SQLite file: the data version
 * string, the conditions made from a scope, the rows and pools fed to families, the result cache,
 * and runs on read-only connections. The fixture's add() commits one decision node with its hand,
 * and the demo import supplies larger sets. Many tests compare a fast path with a plain reference
 * worked out in the test, such as a direct count of the hands or one query per family. The version
 * read before a run or a write is the reference for whether the data has moved since. Stop checks
 * are passed in as lambdas, which also lets a test count the checks or commit in the middle of a
 * run.
 */
#include "database/engine_store.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/parsers/demo_hands.h"
#include "database/database_fixture.h"
#include "database/engine_cache.h"
#include "database/hand_import.h"
#include "database/poker_database.h"

namespace quillrake::database {
namespace {

namespace coaching = core::coaching;

// Nodes added by hand and the imported demo hands share this player, so both count as the hero's
// in one query. It has to be defined before Node, whose default player reads it.
const std::string HERO(core::parsers::DEMO_HERO);

// One decision_nodes row; fields left empty are stored as null.
struct Node {
  // The defaults make a cash flop bet by the hero, so a test names just what differs. Designated
  // initialisers must keep the order of these fields. player and played_at are plain strings, so a
  // null in those columns takes an UPDATE after the insert.
  std::string hand_id;
  std::string player = HERO;
  std::optional<std::string> position = "BTN";
  std::optional<std::string> raiser = "CO";
  std::optional<std::string> stakes = "NL10";
  std::optional<std::string> action = "B";
  std::optional<std::string> hole = "AKs";
  std::string played_at = "2024-03-10T12:00:00";
  std::string session = "cash";
  std::string street = "FLOP";
};

class EngineStoreTest : public test::DatabaseTest<> {
 protected:
  std::string path() const { return db_path(); }

  // Several nodes may share a hand id: OR IGNORE keeps the first hands row, with the session type
  // of that first call, while each call adds a node of its own. The commit makes the rows visible
  // to other connections and leaves no transaction open. Pot and profit are fixed at 6.5 and -1.5,
  // which the feeder test reads back.
  void add(const Node& n) {
    db_.conn.execute("INSERT OR IGNORE INTO hands (hand_id, session_type) VALUES (?, ?)", n.hand_id,
                     n.session);
    db_.conn.execute(
        "INSERT INTO decision_nodes (hand_id, player_name, played_at, stakes_label, session_type, "
        "street, position, pf_raiser_pos, action, hole, pot_bb, profit_bb) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 6.5, -1.5)",
        n.hand_id, n.player, n.played_at, n.stakes, n.session, n.street, n.position, n.raiser,
        n.action, n.hole);
    db_.conn.commit();
  }

  // base chooses the nodes that count and target marks the hits among them, so action "B" is a
  // hit, "X" is a miss and a null action is left out. The last string of a dimension is what is
  // read from the node: the "hand" dimension takes its key from the hole column.
  static coaching::Family test_family(bool with_dims) {
    coaching::Family f;
    f.id = "test_family";
    f.street = "FLOP";
    f.base = "action IS NOT NULL";
    f.target = "action = 'B'";
    if (with_dims) {
      f.dims = {{"pos", "position", "position"}, {"hand", "hand", "hole"}};
    }
    return f;
  }
};

TEST_F(EngineStoreTest, EmptyDatabaseVersionAndItsMoves) {
  // The four parts are the engine version, the highest node rowid, the number of cash hands and
  // the rebuild generation. Adding h1 moves the two middle parts, giving 4:1:1:0.
  EXPECT_EQ(data_version(db_.conn), "4:0:0:0");
  add({.hand_id = "h1"});
  EXPECT_EQ(data_version(db_.conn), "4:1:1:0");
  db_.set_derived_state("stats_rebuild_generation", "3");
  db_.conn.commit();
  EXPECT_EQ(data_version(db_.conn), "4:1:1:3");
  // A tournament node raises the highest rowid from 1 to 2 but leaves the cash count at 1.
  add({.hand_id = "t1", .session = "tournament"});
  EXPECT_EQ(data_version(db_.conn), "4:2:1:3");
}

// The data version as it was read before the cash hands were kept beside them: counted from
// the hands themselves.
std::string scanned_version(Connection& conn) {
  // A null becomes "0", so a part without a value still fills its place between the colons and the
  // text can be compared with data_version as it stands.
  const auto scalar = [&conn](const char* sql) {
    Statement st = conn.prepare(sql);
    st.step();
    return st.is_null(0) ? std::string("0") : st.column_text(0);
  };
  return std::to_string(coaching::ENGINE_VERSION) + ":" +
         scalar("SELECT COALESCE(MAX(rowid), 0) FROM decision_nodes") + ":" +
         scalar("SELECT COUNT(*) FROM hands WHERE session_type = 'cash'") + ":" +
         scalar("SELECT value FROM derived_state WHERE key = 'stats_rebuild_generation'");
}

// Every kind of write to the hands, by this connection and by another one, moves the kept count
// as the count of the hands moves: the version reads the same as when it counted them.
TEST_F(EngineStoreTest, TheKeptCashCountFollowsEveryWriteToTheHands) {
  // The cash count goes 30, 30 after t1, 31 after c1, 31 after the ignored duplicate, 30 and 31
  // after the two type changes, then stays at 31 through the no-change update and the rollback.
  // The other connection adds two, giving 33, and the deletion takes away one, o1, because o3 and
  // c1 are tournament hands by then. That leaves the 32 checked at the end.
  import_demo(30);
  // Opened before the first step and kept open, so it must notice writes made elsewhere just as
  // the fixture's connection must notice its writes.
  Connection other(db_path());
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"a tournament hand", [&] { add({.hand_id = "t1", .session = "tournament"}); }},
      {"a cash hand", [&] { add({.hand_id = "c1"}); }},
      {"the same id again",
       [&] {
         // The ignored row carries the other game type on purpose: c1 stays a cash hand, so
         // neither an added hand nor a changed type may be counted.
         db_.conn.execute(
             "INSERT OR IGNORE INTO hands (hand_id, session_type) VALUES ('c1', "
             "'tournament')");
         db_.conn.commit();
       }},
      {"cash made tournament",
       [&] {
         db_.conn.execute("UPDATE hands SET session_type = 'tournament' WHERE hand_id = 'c1'");
         db_.conn.commit();
       }},
      {"tournament made cash",
       [&] {
         db_.conn.execute("UPDATE hands SET session_type = 'cash' WHERE hand_id = 't1'");
         db_.conn.commit();
       }},
      {"every game type set again as it was",
       [&] {
         // The statement assigns session_type on every hand although no value changes, so whatever
         // it takes off the count it must also put back.
         db_.conn.execute("UPDATE hands SET session_type = session_type, table_name = 'x'");
         db_.conn.commit();
       }},
      {"a write rolled back",
       [&] {
         db_.conn.execute("INSERT INTO hands (hand_id) VALUES ('gone')");
         db_.conn.rollback();
       }},
      {"hands of another connection",
       [&] {
         // These two rows give no session type and count as cash, while o3 is named a tournament
         // hand and does not.
         other.execute("INSERT INTO hands (hand_id) VALUES ('o1'), ('o2')");
         other.execute("INSERT INTO hands (hand_id, session_type) VALUES ('o3', 'tournament')");
         other.commit();
       }},
      {"deleted hands",
       [&] {
         // With no nodes left the highest rowid reads as 0, so this step moves the second part of
         // the version as well as the third.
         db_.conn.execute("DELETE FROM decision_nodes");
         db_.conn.execute("DELETE FROM hands WHERE hand_id IN ('o1', 'o3', 'c1')");
         db_.conn.commit();
       }},
  };
  for (const auto& [what, step] : steps) {
    step();
    // The check runs after each step and not just at the end, since two opposite errors in the
    // count could cancel out. The label tells which write went wrong.
    EXPECT_EQ(data_version(db_.conn), scanned_version(db_.conn)) << what;
    EXPECT_EQ(data_version(other), scanned_version(other)) << what;
  }
  // Not a version that stands still: the hands were 30 cash, then moved as above.
  EXPECT_TRUE(data_version(db_.conn).ends_with(":32:0")) << data_version(db_.conn);
}

// A file that keeps no count, or a count without its triggers, is counted from the hands, and
// the next open keeps the count again.
TEST_F(EngineStoreTest, AFileWithoutTheKeptCountIsCountedAndKeepsItAfterTheNextOpen) {
  import_demo(12);
  // Three ways to lose the count: no stored row, a row that one kind of write would no longer
  // update, and a row whose text is not a number. Each round starts from the state that the reopen
  // of the round before has restored.
  for (const char* lost :
       {"DELETE FROM derived_state WHERE key = 'cash_hand_count'",
        "DROP TRIGGER hands_cash_count_delete",
        "UPDATE derived_state SET value = 'many' WHERE key = 'cash_hand_count'"}) {
    db_.conn.exec_script(lost);
    db_.conn.commit();
    EXPECT_EQ(data_version(db_.conn), scanned_version(db_.conn)) << lost;
    EXPECT_TRUE(data_version(db_.conn).ends_with(":12:0")) << lost;
    // Opening the file again is what has to put back both the number and the triggers; the reads
    // above don't rely on either.
    db_.reopen();
    Statement st = db_.conn.prepare(
        "SELECT (SELECT value FROM derived_state WHERE key = 'cash_hand_count'), "
        "(SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger')");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.column_text(0), "12") << lost;
    // This counts every trigger in the file, not just those on hands, so a trigger added to the
    // schema for another purpose changes the expected number.
    EXPECT_EQ(st.column_int64(1), 3) << lost;
    // The statement still stands on its row, and resetting it ends that read before the writes
    // below.
    st.reset();
    // A correct number after the reopen is not enough: this insert shows that the restored
    // triggers move it again.
    add({.hand_id = "after"});
    EXPECT_EQ(data_version(db_.conn), scanned_version(db_.conn)) << lost;
    // Takes the file back to 12 cash hands, the number the next round expects.
    db_.conn.execute("DELETE FROM decision_nodes WHERE hand_id = 'after'");
    db_.conn.execute("DELETE FROM hands WHERE hand_id = 'after'");
    db_.conn.commit();
  }
}

// extra holds the conditions expected after the fixed ones, in order, and params the values for
// their placeholders in that same order.
struct FilterCase {
  const char* name;
  std::optional<base::Date> first, last;
  std::optional<std::string> stake, site;
  std::vector<std::string> extra;
  std::vector<SqlValue> params;
};
// GoogleTest finds this overload by argument lookup and prints the case name in failures instead
// of the raw bytes of the struct.
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class FiltersTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FiltersTest, ConditionsAndParameters) {
  const FilterCase& c = GetParam();
  // The player, game type and position of a scope are not the engine's to select on.
  const detail::Conditions f = engine_conditions(Scope::of("Hero")
                                                     .during(c.first, c.last)
                                                     .at_stake(c.stake)
                                                     .on_site(c.site)
                                                     .of_type("tournament")
                                                     .at_position("BTN"));
  // The raiser needs COALESCE because in SQL a null compared with <> gives null, which would drop
  // every node without a raiser. As text, null becomes '' and passes the condition.
  std::string expected =
      "session_type = 'cash' AND position <> 'BTN/SB' AND COALESCE(pf_raiser_pos, '') <> 'BTN/SB'";
  for (const std::string& extra : c.extra) expected += " AND " + extra;
  EXPECT_EQ(f.sql(), expected);
  EXPECT_EQ(f.params(), c.params);
}

// A date range needs both ends, so a single day adds no condition. The last day is included by
// comparing with the day after it: 29 February 2024 becomes played_at < "2024-03-01", which keeps
// all times on the 29th and crosses the month end of a leap year.
INSTANTIATE_TEST_SUITE_P(
    Scopes, FiltersTest,
    ::testing::Values(FilterCase{"nothing", {}, {}, {}, {}, {}, {}},
                      FilterCase{"first_day_only", base::Date{2024, 1, 1}, {}, {}, {}, {}, {}},
                      FilterCase{"last_day_only", {}, base::Date{2024, 1, 1}, {}, {}, {}, {}},
                      FilterCase{"both_days_month_end",
                                 base::Date{2024, 1, 1},
                                 base::Date{2024, 2, 29},
                                 {},
                                 {},
                                 {"played_at >= ?", "played_at < ?"},
                                 {std::string("2024-01-01"), std::string("2024-03-01")}},
                      FilterCase{"stake_and_site",
                                 {},
                                 {},
                                 "NL10",
                                 "stars",
                                 {"stakes_label = ?", "source = ?"},
                                 {std::string("NL10"), std::string("stars")}},
                      FilterCase{"empty_stake_and_site_count_as_absent", {}, {}, "", "", {}, {}}),
    [](const ::testing::TestParamInfo<FilterCase>& param) {
      // The name becomes part of the test's name, where GoogleTest accepts letters, digits and
      // underscores and needs each one to be unique.
      return std::string(param.param.name);
    });

TEST(EngineScope, CanonicalTextSignatureAndHandGrid) {
  EXPECT_EQ(engine_conditions(Scope::anyone()).sql(),
            "session_type = 'cash' AND position <> 'BTN/SB' AND "
            "COALESCE(pf_raiser_pos, '') <> 'BTN/SB'");
  // The signature is a JSON array of player, first day, last day, stake and site, with null for
  // what the scope leaves open. It serves as the cache key, so a change of form makes stored
  // results impossible to find.
  EXPECT_EQ(signature(Scope::of("Hero")), R"(["Hero", null, null, null, null])");
  EXPECT_EQ(signature(Scope::of("Hé")
                          .during(base::Date{2024, 5, 1}, base::Date{2024, 5, 31})
                          .at_stake("\xc2\xa3"
                                    "0.05/\xc2\xa3"
                                    "0.10")
                          .on_site("stars")),
            R"(["H\u00e9", "2024-05-01", "2024-05-31", "\u00a30.05/\u00a30.10", "stars"])");

  // The list is a 13 by 13 grid read row by row, ranks from ace to two, with suited hands right of
  // the pairs and offsuit hands left. Index 13 is thus row 1, column 0, which is AKo, and index 14
  // is KK on the diagonal.
  const auto& hands = coaching::all_hands();
  ASSERT_EQ(hands.size(), 169u);
  EXPECT_EQ(hands[0], "AA");
  EXPECT_EQ(hands[1], "AKs");
  EXPECT_EQ(hands[12], "A2s");
  EXPECT_EQ(hands[13], "AKo");
  EXPECT_EQ(hands[14], "KK");
  EXPECT_EQ(hands[168], "22");
}

TEST_F(EngineStoreTest, FeedersKeepHeadsUpOutAndBucketNulls) {
  add({.hand_id = "h1"});                                         // counted, hit
  add({.hand_id = "h2", .raiser = std::nullopt, .action = "X"});  // no raiser: counted
  add({.hand_id = "h3", .position = "BTN/SB"});                   // heads-up seat: never
  add({.hand_id = "h4", .raiser = "BTN/SB"});                     // heads-up raiser: never
  add({.hand_id = "h5", .session = "tournament"});
  add({.hand_id = "h6", .street = "TURN"});
  // An opponent's miss with neither stake nor hole cards: it goes into the pool under the empty
  // stake and gets no bucket in the "hand" dimension.
  add({.hand_id = "h1",
       .player = "v1",
       .position = "CO",
       .stakes = std::nullopt,
       .action = "X",
       .hole = std::nullopt});
  add({.hand_id = "h2", .player = "v1", .position = "BB"});
  add({.hand_id = "h2", .player = "v2", .position = "BB", .action = "X"});
  add({.hand_id = "h3", .player = "v2", .position = "BTN/SB"});

  const detail::Conditions scope = engine_conditions(Scope::anyone());
  const coaching::Family fam = test_family(true);
  auto rows = family_rows(db_.conn, fam, HERO, scope);
  // The order of the rows is no part of this check, so they are sorted by hand before being read
  // by index.
  std::ranges::sort(rows, {}, &coaching::HeroRow::hand_id);
  // Of the hero's six nodes just h1 and h2 are left: h3 and h4 are heads-up, h5 is a tournament
  // hand and h6 lies on another street than the family's.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].hand_id, "h1");
  EXPECT_TRUE(rows[0].hit);
  EXPECT_FALSE(rows[1].hit);
  EXPECT_EQ(rows[0].stakes, "NL10");
  EXPECT_DOUBLE_EQ(rows[0].pot_bb, 6.5);
  EXPECT_DOUBLE_EQ(rows[0].profit_bb, -1.5);
  EXPECT_FALSE(rows[0].solver_rate);  // not a solver family
  ASSERT_EQ(rows[0].cells.size(), 2u);
  EXPECT_EQ(rows[0].cells[0], (std::pair<std::string, std::optional<std::string>>{"pos", "BTN"}));

  const coaching::CellPools pool = family_pool(db_.conn, fam, HERO, scope);
  // Each pair is hits, then nodes, for the other players and split by stake. At NL10 v1 bets and
  // v2 does not, both from BB with AKs, giving {1, 2}; v1's miss from CO without a stake gives {0,
  // 1}. The hero's own nodes are not in the pool, nor is v2's heads-up node.
  const coaching::CellPools expected = {
      {{"all", "all"}, {{"", {0, 1}}, {"NL10", {1, 2}}}},
      {{"pos", "CO"}, {{"", {0, 1}}}},
      {{"pos", "BB"}, {{"NL10", {1, 2}}}},
      {{"hand", "AKs"}, {{"NL10", {1, 2}}}},
  };
  EXPECT_EQ(pool, expected);

  // Without dimensions: empty cells and only the whole-family bucket.
  const coaching::Family bare = test_family(false);
  const auto bare_rows = family_rows(db_.conn, bare, HERO, scope);
  ASSERT_EQ(bare_rows.size(), 2u);
  EXPECT_TRUE(bare_rows[0].cells.empty());
  const coaching::CellPools bare_pool = family_pool(db_.conn, bare, HERO, scope);
  EXPECT_EQ(bare_pool, (coaching::CellPools{{{"all", "all"}, {{"", {0, 1}}, {"NL10", {1, 2}}}}}));

  // Both days are needed for a date condition; the last day is included.
  const base::Date march_10{2024, 3, 10};
  // The dates are compared as text: the upper bound is "2024-03-11", and "2024-03-10T12:00:00"
  // sorts before it. In the next check the bound is "2024-03-10", which sorts before the stored
  // time and shuts both rows out.
  EXPECT_EQ(family_rows(db_.conn, fam, HERO,
                        engine_conditions(Scope::anyone().during(base::Date{2024, 3, 1}, march_10)))
                .size(),
            2u);
  EXPECT_EQ(family_rows(db_.conn, fam, HERO,
                        engine_conditions(
                            Scope::anyone().during(base::Date{2024, 3, 1}, base::Date{2024, 3, 9})))
                .size(),
            0u);
  EXPECT_EQ(
      family_rows(db_.conn, fam, HERO,
                  engine_conditions(Scope::anyone().during(base::Date{2024, 3, 11}, std::nullopt)))
          .size(),
      2u);
}

TEST_F(EngineStoreTest, ForeignFamilyTextWithASecondStatementNeverRuns) {
  add({.hand_id = "h1"});
  coaching::Family evil = test_family(false);
  // The text is shaped to finish the CASE expression and the SELECT, then start a second statement
  // and turn the rest of the query into a comment.
  evil.target = "1) THEN 1 END FROM decision_nodes; DELETE FROM hands; --";
  EXPECT_THROW(family_rows(db_.conn, evil, HERO, engine_conditions(Scope::anyone())), SqliteError);
  // One node and one cash hand are still counted, so the DELETE had no effect.
  EXPECT_EQ(data_version(db_.conn), "4:1:1:0");
}

// Coverage is a map from "seat|opponent" to the covered hands, joined by spaces in the order of
// all_hands(). The test builds the same text by asking solver_rate about all 169 hands for each
// pair, so the two can't drift apart without a failure.
TEST(EngineCoverage, SolverCoverageMatchesTheSolverRate) {
  const coaching::Family& fold_vs_open = coaching::FAMILY_BY_ID.at("fold_vs_open");
  const coaching::SolverCoverage coverage = coaching::solver_coverage(fold_vs_open);
  ASSERT_FALSE(coverage.empty());
  coaching::CoverageSets sets;
  for (const auto& [pair, classes] : coverage) {
    const auto bar = pair.find('|');
    ASSERT_NE(bar, std::string::npos);
    EXPECT_NE(pair.substr(0, bar), pair.substr(bar + 1));
    std::string rebuilt;
    for (const std::string& hand : coaching::all_hands()) {
      if (!coaching::solver_rate(fold_vs_open, pair.substr(0, bar), pair.substr(bar + 1), hand))
        continue;
      if (!rebuilt.empty()) rebuilt += ' ';
      rebuilt += hand;
      // Keeps the same answers as sets, the form that covered_by takes below.
      sets[pair].insert(hand);
    }
    EXPECT_EQ(classes, rebuilt) << pair;
  }
  const auto& [first_pair, first_set] = *sets.begin();
  const std::string seat = first_pair.substr(0, first_pair.find('|'));
  const std::string opp = first_pair.substr(first_pair.find('|') + 1);
  const std::string hand = *first_set.begin();
  EXPECT_TRUE(coaching::covered_by(sets, seat, opp, hand));
  // A missing opponent or hand counts as not covered, and so does a pair that the sets don't hold.
  EXPECT_FALSE(coaching::covered_by(sets, seat, std::nullopt, hand));
  EXPECT_FALSE(coaching::covered_by(sets, seat, opp, std::nullopt));
  EXPECT_FALSE(coaching::covered_by({}, seat, opp, hand));
  // The heads-up seat "BTN/SB" is looked up as "SB", on either side of the pair. Which seats the
  // first pair holds depends on the solver data, hence the conditions.
  if (seat == "SB") {
    EXPECT_TRUE(coaching::covered_by(sets, std::string("BTN/SB"), opp, hand));
  }
  if (opp == "SB") {
    EXPECT_TRUE(coaching::covered_by(sets, seat, std::string("BTN/SB"), hand));
  }

  EXPECT_TRUE(coaching::solver_coverage(coaching::FAMILY_BY_ID.at("flop_cbet")).empty());
}

TEST(EngineTexts, RebuildEstimateAndHistoryMessage) {
  // The estimate never drops to zero minutes: no hands still give 1. It is still 1 at 87,040 hands
  // and is 2 at 100,000.
  for (const auto& [hands, minutes] : std::vector<std::pair<long long, long long>>{
           {0, 1}, {87040, 1}, {100000, 2}, {800000, 14}}) {
    EXPECT_EQ(rebuild_minutes(hands), minutes) << hands;
  }
  EXPECT_EQ(history_message("stale", 1234),
            "Quillrake's hand analysis has improved since your hands were last analysed. Run "
            "Tools \u2192 Rebuild Stats Database once (about 1 minute for your 1,234 hands) so "
            "leaks and Focus use the corrected analysis. Until then they're not shown, rather than "
            "mixing old and new.");
  // Covers what the stale message can't show with its small number: the plural "minutes", and a
  // text that goes on with a semicolon after the bracket.
  EXPECT_NE(history_message("missing", 800000).find("(about 14 minutes for your 800,000 hands); "),
            std::string::npos);
}

TEST_F(EngineStoreTest, CacheReadsStoresOnlyCurrentResults) {
  const std::string sig = signature(Scope::of(HERO));
  EXPECT_FALSE(cached_result(db_, sig).result);

  coaching::EngineResult result;
  result.hands = 12;
  result.notes = {"a note \xc2\xa3"};
  const std::string version = data_version(db_.conn);
  // The version is the one read before the result was ready to store. It has to equal the current
  // version at the moment of storing, or the result is refused.
  ASSERT_TRUE(store_result_if_current(db_, sig, version, result));
  auto cached = cached_result(db_, sig);
  ASSERT_TRUE(cached.result);
  EXPECT_EQ(*cached.result, result);
  EXPECT_TRUE(cached.current);

  // The data moves on: the stored row is still read, but as stale, and an old result is refused.
  add({.hand_id = "h1"});
  cached = cached_result(db_, sig);
  ASSERT_TRUE(cached.result);
  EXPECT_FALSE(cached.current);
  coaching::EngineResult newer = result;
  // A different number of hands makes an overwritten row visible: the reads below must go on
  // giving 12.
  newer.hands = 99;
  EXPECT_FALSE(store_result_if_current(db_, sig, version, newer));
  EXPECT_EQ(cached_result(db_, sig).result->hands, 12);
  // A stop asked at the last moment also keeps the table as it was.
  EXPECT_FALSE(
      store_result_if_current(db_, sig, data_version(db_.conn), newer, [] { return true; }));
  EXPECT_EQ(cached_result(db_, sig).result->hands, 12);
  // A refused store must end its own transaction too, or the next commit on this connection would
  // take in more than its caller meant.
  EXPECT_FALSE(db_.conn.in_transaction());

  // A store that cannot begin its own transaction leaves the caller's pending work alone.
  db_.conn.execute("INSERT INTO hands (hand_id) VALUES ('pending')");
  ASSERT_TRUE(db_.conn.in_transaction());
  // The version is current and no stop is asked, so the open transaction is the sole reason for
  // refusing.
  EXPECT_FALSE(store_result_if_current(db_, sig, data_version(db_.conn), newer));
  ASSERT_TRUE(db_.conn.in_transaction());
  db_.conn.commit();
  // One node from h1 and two cash hands, h1 and the pending one: the caller's insert outlived the
  // refused store and was committed.
  EXPECT_EQ(data_version(db_.conn), "4:1:2:0");
  EXPECT_EQ(cached_result(db_, sig).result->hands, 12);

  // Unreadable rows count as absent.
  for (const char* text : {"not json", "{}", "[1, 2]"}) {
    // Written under the current version, so nothing but the text itself can make the result
    // absent.
    db_.conn.execute("INSERT OR REPLACE INTO leak_engine_cache VALUES (?, ?, ?)", sig,
                     data_version(db_.conn), text);
    db_.conn.commit();
    cached = cached_result(db_, sig);
    EXPECT_FALSE(cached.result) << text;
    EXPECT_FALSE(cached.current) << text;
  }
  EXPECT_TRUE(evidence_rows(db_.conn, HERO, {}).empty());
}

TEST_F(EngineStoreTest, ReadOnlyRunMatchesTheSharedRunAndKeepsItsSnapshot) {
  import_demo(400);
  ASSERT_TRUE(nodes_available(db_));
  const coaching::EngineResult shared = run_leak_engine(db_.conn, Scope::of(HERO));
  const std::string before = data_version(db_.conn);

  // A hand committed by another connection after the run's first read is not seen by the run.
  bool committed = false;
  // The stop check is called while the run is under way, which makes it a place to commit from
  // another connection at a known moment. The flag limits this to one insert, and returning false
  // lets the run go on.
  const auto run = compute_readonly(path(), Scope::of(HERO), [&] {
    if (!committed) {
      committed = true;
      db_.conn.execute("INSERT INTO hands (hand_id, session_type) VALUES ('late', 'cash')");
      db_.conn.commit();
    }
    return false;
  });
  EXPECT_TRUE(committed);
  // The run reports the version of the data it really read, so its result can't later be stored as
  // if it included the late hand.
  EXPECT_EQ(run.version, before);
  EXPECT_NE(data_version(db_.conn), before);
  EXPECT_EQ(result_json_text(run.result), result_json_text(shared));
  // Guards the comparison above, which two empty results would also pass.
  EXPECT_GT(run.result.hands, 0);

  // Evidence rows come newest first.
  Statement st =
      db_.conn.prepare("SELECT hand_id FROM hand_player_stats WHERE player_name = ? LIMIT 3");
  st.bind(1, HERO);
  std::vector<std::string> ids;
  while (st.step()) ids.push_back(st.column_text(0));
  const auto evidence = evidence_rows(db_.conn, HERO, ids);
  ASSERT_EQ(evidence.size(), ids.size());
  for (size_t i = 1; i < evidence.size(); ++i)
    EXPECT_GE(evidence[i - 1].played_at, evidence[i].played_at);
}

// Every field, so a row that moved or changed shows up in the diff.
std::string row_text(const coaching::HeroRow& r) {
  // to_string keeps six decimals, so smaller differences don't show. Absent values print as "-",
  // which keeps the fields in place.
  std::string out = r.hand_id + "|" + r.played_at + "|" + r.stakes + "|" + (r.hit ? "hit" : "miss");
  out += "|" + std::to_string(r.pot_bb) + "|" + std::to_string(r.profit_bb);
  out += "|" + (r.facing_frac ? std::to_string(*r.facing_frac) : "-");
  out += "|" + (r.solver_rate ? std::to_string(*r.solver_rate) : "-");
  out += "|" + r.board_class.value_or("-");
  for (const auto& [dim, key] : r.cells) out += "|" + dim + "=" + key.value_or("-");
  return out;
}

std::vector<std::string> rows_text(const std::vector<coaching::HeroRow>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(row_text(r));
  return out;
}

// Rows are compared in order, so a feed must give them in the same order as the queries. Equal
// sizes together with a lookup of each wanted id rule out extra families. A failed ASSERT leaves
// this helper but not the test that called it.
void expect_same_feed(const FamiliesFeed& got, const FamiliesFeed& want) {
  EXPECT_EQ(got.hero_hands, want.hero_hands);
  ASSERT_EQ(got.rows.size(), want.rows.size());
  for (const auto& [id, rows] : want.rows) {
    ASSERT_TRUE(got.rows.contains(id)) << id;
    EXPECT_EQ(rows_text(got.rows.at(id)), rows_text(rows)) << id;
  }
  EXPECT_EQ(got.pools, want.pools);
}

class EngineFeedTest : public EngineStoreTest {
 protected:
  // Demo hands plus nodes the demo never makes: a null player, a null stake, dates stored out of
  // order and equal, far-apart rowids, and a family with a null dimension and one shared with a
  // real family.
  void fill() {
    import_demo(300);
    add({.hand_id = "x1", .played_at = "2024-01-02T00:00:00"});
    add({.hand_id = "x2", .stakes = std::nullopt, .played_at = "2023-12-31T23:00:00"});
    add({.hand_id = "x3", .action = "X", .played_at = "2023-12-31T23:00:00"});
    add({.hand_id = "x4", .player = "v9", .stakes = std::nullopt, .street = "PREFLOP"});
    // Set afterwards, since Node can't hold a null player; the date of x3 is cleared below for the
    // same reason.
    db_.conn.execute("UPDATE decision_nodes SET player_name = NULL WHERE rowid = 5");
    db_.conn.execute("UPDATE decision_nodes SET played_at = NULL WHERE hand_id = 'x3'");
    // Rowids far apart at both ends, for the split into storage ranges.
    db_.conn.execute("UPDATE decision_nodes SET rowid = -7 WHERE rowid = 2");
    // This is 2 to the power 62. The span down to -7 fits in a signed 64-bit integer, but twice
    // that span does not, so the arithmetic of the split is put to the test. Almost all rows also
    // lie close together at the low end.
    db_.conn.execute("UPDATE decision_nodes SET rowid = 4611686018427387904 WHERE hand_id = 'x4'");
    db_.conn.commit();
  }

  static std::vector<coaching::Family> families() {
    std::vector<coaching::Family> out = coaching::FAMILIES;
    coaching::Family extra = test_family(true);
    extra.dims.push_back({"nothing", "nothing", ""});
    // A dimension that a real family uses as well, so one scan has to serve the same value to two
    // families.
    extra.dims.push_back(coaching::FAMILY_BY_ID.at("flop_cbet").dims.front());
    out.push_back(extra);
    // Only stored-form dates, out of storage order.
    coaching::Family dated = test_family(false);
    // Rows and pools are keyed by family id, so a copy under the old id would overwrite the
    // results of test_family.
    dated.id = "dated_family";
    dated.base = "action IS NOT NULL AND played_at IS NOT NULL";
    out.push_back(dated);
    return out;
  }

  // What the per-family queries give, one family at a time.
  FamiliesFeed one_at_a_time(Connection& conn, const std::vector<coaching::Family>& fams,
                             const detail::Conditions& scope) {
    // This is the reference for the feed tests: each family gets a query for its rows and one for
    // its pool, with nothing shared between families.
    FamiliesFeed out;
    for (const coaching::Family& f : fams) {
      out.rows[f.id] = family_rows(conn, f, HERO, scope);
      out.pools[f.id] = family_pool(conn, f, HERO, scope);
    }
    out.hero_hands = hero_hand_count(conn, HERO, scope);
    return out;
  }
};

TEST_F(EngineFeedTest, OneScanGivesWhatTheQueriesGiveOneAtATime) {
  fill();
  const auto fams = families();
  const std::vector<detail::Conditions> scopes = {
      engine_conditions(Scope::anyone()),
      engine_conditions(Scope::anyone().during(base::Date{2024, 1, 1}, base::Date{2024, 12, 31})),
      engine_conditions(Scope::anyone().at_stake(std::string("NL10"))),
      {},  // no conditions at all
  };
  for (size_t i = 0; i < scopes.size(); ++i) {
    SCOPED_TRACE(i);
    const FamiliesFeed want = one_at_a_time(db_.conn, fams, scopes[i]);
    // Makes sure that the widest engine scope gives rows to compare; a narrower one may rightly
    // leave a family empty.
    if (i == 0) {
      ASSERT_GT(want.rows.at("fold_vs_open").size(), 0u);
    }
    expect_same_feed(feed_families(db_.conn, fams, HERO, scopes[i]), want);
    // Split into storage ranges on connections of their own, then joined.
    ReadOnlyConnection ro(path());
    // The split run gets the caller's connection and the version read on it, so its workers'
    // separate connections can be held to the same state of the data.
    const std::string version = data_version(ro.conn);
    for (int workers : {2, 5}) {
      expect_same_feed(
          feed_families_split(path(), ro.conn, version, fams, HERO, scopes[i], {}, workers, 1),
          want);
    }
  }
}

TEST_F(EngineFeedTest, SplitRunKeepsTheCallersSnapshotWhenACommitComesBetween) {
  fill();
  const auto fams = families();
  const detail::Conditions scope = engine_conditions(Scope::anyone());
  ReadOnlyConnection ro(path());
  // Read with the first feed before the late node is added, so version and expected rows describe
  // the same state.
  const std::string version = data_version(ro.conn);
  const FamiliesFeed before = feed_families(ro.conn, fams, HERO, scope);
  add({.hand_id = "late"});  // seen by any connection opened from now on
  expect_same_feed(feed_families_split(path(), ro.conn, version, fams, HERO, scope, {}, 4, 1),
                   before);
  // The late node is a hero's flop bet that fits test_family, so a current read does differ.
  // Without this check the comparison above could pass because the commit changed nothing.
  EXPECT_NE(feed_families(db_.conn, fams, HERO, scope).rows.at("test_family").size(),
            before.rows.at("test_family").size());
}

TEST_F(EngineFeedTest, SplitRunStopsAtEveryCheckAndPassesFailuresOn) {
  fill();
  const detail::Conditions scope = engine_conditions(Scope::anyone());
  ReadOnlyConnection ro(path());
  const std::string version = data_version(ro.conn);
  // Before the scans, once they have ended and once the parts are joined.
  for (int k : {1, 2, 3}) {
    // The lambda lets k - 1 checks pass and then answers true at each later one, so k picks the
    // check at which the run has to end.
    int calls = 0;
    EXPECT_THROW(feed_families_split(
                     path(), ro.conn, version, coaching::FAMILIES, HERO, scope,
                     [&] { return ++calls >= k; }, 3, 1),
                 EngineCancelled)
        << k;
  }
  // A worker that cannot open the file fails the run with the open's own error.
  EXPECT_THROW(feed_families_split(path() + ".missing", ro.conn, version, coaching::FAMILIES, HERO,
                                   scope, {}, 3, 1),
               SqliteError);
}

// For a statement event SQLite passes the prepared statement as the third argument. Its SQL text
// is searched for the table name, and the context pointer leads to the caller's counter.
int count_node_statements(unsigned, void* count, void*, void* sql) {
  const char* text = sqlite3_sql(static_cast<sqlite3_stmt*>(sql));
  if (text && std::string_view(text).find("decision_nodes") != std::string_view::npos) {
    ++*static_cast<int*>(count);
  }
  return 0;
}

TEST_F(EngineStoreTest, StopBeforeTheFirstFamilyRunsNoEngineQuery) {
  import_demo(50);
  int node_statements = 0;
  sqlite3_trace_v2(db_.conn.raw(), SQLITE_TRACE_STMT, count_node_statements, &node_statements);
  EXPECT_THROW(run_leak_engine(db_.conn, Scope::of(HERO), [] { return true; }), EngineCancelled);
  // The callback holds a pointer to a local variable, so it must be removed before the test
  // returns, while the connection lives on.
  sqlite3_trace_v2(db_.conn.raw(), 0, nullptr, nullptr);
  EXPECT_EQ(node_statements, 0);
  EXPECT_THROW(compute_readonly(path(), Scope::of(HERO), [] { return true; }), EngineCancelled);
  EXPECT_STREQ(EngineCancelled().what(), "");

  // A stop at any check of a run, between queries or inside one, ends it the same way.
  int checks = 0;
  // The counter is never below zero, so this run goes to its end and just counts its checks.
  compute_readonly(path(), Scope::of(HERO), [&] { return ++checks < 0; });
  ASSERT_GT(checks, 27);  // the progress handler asked too
  // Stops at the second check, halfway and at the very last. The last works because a run over
  // unchanged data asks at least as often as the counted one.
  for (int k : {2, checks / 2, checks}) {
    int calls = 0;
    EXPECT_THROW(compute_readonly(path(), Scope::of(HERO), [&] { return ++calls >= k; }),
                 EngineCancelled)
        << k;
  }
}

TEST_F(EngineStoreTest, ProgressHandlerStopsALongQueryInTheMiddle) {
  // Counting to 200 million would take far longer than the test should, and it is a single step()
  // call, so a stop can't come between rows.
  const std::string long_query =
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000000) "
      "SELECT COUNT(*) FROM n";
  int calls = 0;
  // It keeps answering true after the third call. The error path asks again, and that answer turns
  // SQLite's interrupt error into EngineCancelled.
  const StopCheck stop_on_third = [&] { return ++calls >= 3; };
  EXPECT_THROW(with_readonly_connection(path(), stop_on_third,
                                        [&](Connection& c) {
                                          Statement st = c.prepare(long_query);
                                          return st.step();
                                        }),
               EngineCancelled);
  EXPECT_EQ(calls, 4);  // interrupted at the third check; the error path asks once more

  // Without a stop, failures pass unchanged; and the connection never writes.
  EXPECT_THROW(with_readonly_connection(path(), {},
                                        [](Connection& c) {
                                          c.execute("INSERT INTO hands (hand_id) VALUES ('x')");
                                          return 0;
                                        }),
               SqliteError);
  // Neither the cancelled query nor the refused insert left anything in the file.
  EXPECT_EQ(data_version(db_.conn), "4:0:0:0");
  EXPECT_THROW(compute_readonly(path() + ".missing", Scope::of(HERO)), SqliteError);
}

}  // namespace
}  // namespace quillrake::database
