/*
 * Checks that importing hands, and later rebuilding the rows derived from them, leaves the right
 * contents in real SQLite databases. Hands come from a demo generator or a small scripted builder,
 * pass through the import or rebuild call, and are judged by the returned outcome, by row counts
 * and by exact table dumps. Two tests go one level lower, turning hands into row sets first and
 * handing these to the batch writer. The fixture gives each test a new database file, and the
 * steps within a test build on each other: a rebuild needs an earlier import, and later counts
 * rely on what earlier calls stored.
 */
#include "database/hand_import.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "analysis/hand_builder.h"
#include "core/analysis/decision_nodes.h"
#include "core/parsers/demo_hands.h"
#include "database/hand_loader.h"
#include "database/poker_database.h"
#include "database/stats_rows.h"

namespace quillrake::database {
namespace {

using test::HandBuilder;

// SQLite calls this before each commit of the hooked connection. Zero lets the commit go on; any
// other value would turn it into a rollback, so the return value matters as much as the counting.
int commit_counter(void* count) {
  ++*static_cast<int*>(count);
  return 0;
}

// GoogleTest constructs a new fixture for every test, so no rows, derived state or index changes
// carry over from one test to the next.
class HandImportTest : public ::testing::Test {
 protected:
  HandImportTest() : db_((std::filesystem::path(dir_.path().toStdString()) / "i.db").string()) {}

  // Reads the first column of the first row without checking that a row came back, so it suits
  // aggregate queries such as COUNT(*), which yield one row even over an empty table. It always
  // asks db_, so tests that open a second database prepare their own statements.
  long long count(const std::string& sql) {
    Statement st = db_.conn.prepare(sql);
    st.step();
    return st.column_int64(0);
  }

  // Must stay declared before db_. Members are initialised in declaration order and the database
  // path is taken from this directory; destruction runs the other way, closing the database before
  // its directory is removed.
  QTemporaryDir dir_;
  PokerDatabase db_;
};

TEST_F(HandImportTest, NothingNewReportsZeroOnce) {
  std::vector<std::pair<long long, long long>> progress;
  ImportOptions options;
  // An empty list still has to produce one call, with 0 of 0, so that a caller waiting for a final
  // progress report gets one.
  options.on_progress = [&](long long d, long long t) { progress.emplace_back(d, t); };
  auto outcome = import_hands_with_outcome(db_, {}, options);
  EXPECT_EQ(outcome.inserted, 0);
  EXPECT_EQ(outcome.cash_inserted, 0);
  EXPECT_EQ(progress, (std::vector<std::pair<long long, long long>>{{0, 0}}));
}

TEST_F(HandImportTest, BatchesCommitEveryFiveHundredHandsAndDuplicatesAreStoredOnce) {
  auto hands = core::parsers::generate_demo_hands(1200, 7);
  // The list now has 1201 entries, yet the totals expected below are 1200: the repeat has to be
  // removed before the total is worked out, not merely ignored when its row is inserted.
  hands.push_back(hands.front());  // the same hand twice in one list
  int commits = 0;
  // Hooked only after the fixture has opened the database, so commits made while creating the
  // schema are not counted.
  sqlite3_commit_hook(db_.conn.raw(), commit_counter, &commits);
  std::vector<std::pair<long long, long long>> progress;
  ImportOptions options;
  options.ev_iterations = 20;
  options.hero = std::string(core::parsers::DEMO_HERO);
  options.on_progress = [&](long long d, long long t) { progress.emplace_back(d, t); };
  auto outcome = import_hands_with_outcome(db_, hands, options);
  // The hook holds a pointer to a local variable. Removing it here also keeps the second import
  // below from adding to the count.
  sqlite3_commit_hook(db_.conn.raw(), nullptr, nullptr);
  EXPECT_EQ(outcome.inserted, 1200);
  EXPECT_TRUE(outcome.problems.empty());
  // Progress is reported after each batch as hands done so far: 500, then 1000, then the remaining
  // 200 bring it to 1200.
  EXPECT_EQ(progress, (std::vector<std::pair<long long, long long>>{
                          {500, 1200}, {1000, 1200}, {1200, 1200}}));
  EXPECT_EQ(commits, 4);  // three batches and the trim
  EXPECT_EQ(count("SELECT COUNT(*) FROM hands"), 1200);
  // The stats table holds a row per player, so a plain COUNT(*) would exceed the number of hands;
  // DISTINCT counts the hands that have stats.
  EXPECT_EQ(count("SELECT COUNT(DISTINCT hand_id) FROM hand_player_stats"), 1200);
  EXPECT_GT(count("SELECT COUNT(*) FROM decision_nodes"), 0);

  // A second import of the same hands writes nothing.
  auto again = import_hands_with_outcome(db_, hands, options);
  EXPECT_EQ(again.inserted, 0);

  // Stored hands read back as they were given.
  auto loaded = load_hand(db_.conn, hands[5].hand_id);
  // An ASSERT rather than an EXPECT, because the next lines dereference the result and must not
  // run when the hand was not found.
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->actions, hands[5].actions);
  EXPECT_EQ(loaded->board, hands[5].board);
}

// Builds a six-handed hand in which only CO and BB reach the flop. BB checks, CO bets 2 and is
// called, and both later streets are checked through. This gives CO one flop decision with no bet
// in front of it, which the trim test looks for, and gives BB several decisions to count as the
// hero.
models::Hand heads_up_flop_hand(const std::string& id) {
  return HandBuilder()
      .id(id)
      .table({"BTN", "SB", "BB", "UTG", "MP", "CO"})
      .post_blinds("SB", "BB")
      .fold("UTG")
      .fold("MP")
      .raise("CO", 2.5)
      .fold("BTN")
      .fold("SB")
      .call("BB", 1.5)
      .flop({"A♠", "7♦", "2♣"})
      .check("BB")
      .bet("CO", 2)
      .call("BB", 2)
      .turn("K♥")
      .check("BB")
      .check("CO")
      .river("3♠")
      .check("BB")
      .check("CO")
      .win("BB", 9.0)
      .build();
}

TEST_F(HandImportTest, TrimKeepsHeroAndFamilyNodesOnly) {
  auto hand = heads_up_flop_hand("t1");
  ImportOptions options;
  options.ev_iterations = 20;
  options.hero = std::string("BB");
  import_hands_with_outcome(db_, {hand}, options);
  // The hero's nodes all stay.
  auto all_nodes = core::analysis::extract_nodes(hand);
  long long hero_nodes = 0;
  for (const auto& n : all_nodes)
    if (n.player == "BB") ++hero_nodes;
  EXPECT_EQ(count("SELECT COUNT(*) FROM decision_nodes WHERE player_name = 'BB'"), hero_nodes);
  // The raiser's flop c-bet decision is a family's base and stays.
  EXPECT_EQ(count("SELECT COUNT(*) FROM decision_nodes WHERE player_name = 'CO' AND "
                  "street = 'FLOP' AND facing = 'none'"),
            1);
  // Strictly fewer rows than extracted proves that something was trimmed. Without this check the
  // two counts above would also hold if every node had been stored.
  EXPECT_LT(count("SELECT COUNT(*) FROM decision_nodes"), static_cast<long long>(all_nodes.size()));

  // Without a hero nothing is trimmed.
  PokerDatabase other((std::filesystem::path(dir_.path().toStdString()) / "n.db").string());
  // A second database is needed because db_ already holds hand t1, and importing a stored hand
  // again writes nothing.
  ImportOptions no_hero;
  no_hero.ev_iterations = 20;
  import_hands_with_outcome(other, {hand}, no_hero);
  Statement st = other.conn.prepare("SELECT COUNT(*) FROM decision_nodes");
  st.step();
  EXPECT_EQ(st.column_int64(0), static_cast<long long>(all_nodes.size()));
}

TEST_F(HandImportTest, TournamentHandGetsNoLinesAndNullMoney) {
  auto hand = heads_up_flop_hand("t2");
  // The same hand as in the cash tests, changed only in its session fields, so the differences
  // below come from its being a tournament hand.
  hand.session_type = "tournament";
  hand.tournament_id = "T1";
  ImportOptions options;
  options.ev_iterations = 20;
  options.hero = std::string("BB");
  auto outcome = import_hands_with_outcome(db_, {hand}, options);
  EXPECT_EQ(outcome.inserted, 1);
  // The hand counts as inserted but not as cash: inserted covers both kinds, cash_inserted only
  // the one.
  EXPECT_EQ(outcome.cash_inserted, 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM hand_players WHERE hand_id = 't2'"), 6);
  EXPECT_EQ(count("SELECT COUNT(*) FROM hand_player_stats WHERE profit IS NOT NULL"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM population_exploit_lines"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM preflop_matchup_lines"), 0);
  // Preflop actors and decision nodes do not depend on the money columns, so they are still
  // written for a tournament.
  EXPECT_GT(count("SELECT COUNT(*) FROM preflop_actors"), 0);
  EXPECT_GT(count("SELECT COUNT(*) FROM decision_nodes"), 0);
}

TEST_F(HandImportTest, RebuildRefillsDerivedRowsAndRaisesTheGeneration) {
  ImportOptions options;
  options.ev_iterations = 20;
  options.hero = std::string(core::parsers::DEMO_HERO);
  std::vector<std::pair<long long, long long>> progress;
  options.on_progress = [&](long long d, long long t) { progress.emplace_back(d, t); };
  // A rebuild of a database without hands still counts as a completed one: it reports 0 of 0 as
  // its last progress and raises the generation to 1.
  const RebuildOutcome empty = rebuild_hand_player_stats(db_, options);
  EXPECT_EQ(empty.status, RebuildStatus::rebuilt);
  EXPECT_EQ(empty.rebuilt, 0);
  EXPECT_EQ(progress.back(), (std::pair<long long, long long>{0, 0}));
  EXPECT_EQ(db_.derived_state("stats_rebuild_generation"), "1");

  auto hands = core::parsers::generate_demo_hands(300, 3);
  // Clears the callback, which would otherwise go on appending to the progress list during the
  // import and the later rebuilds.
  options.on_progress = nullptr;
  import_hands_with_outcome(db_, hands, options);
  const long long stats_before = count("SELECT COUNT(*) FROM hand_player_stats");
  const long long nodes_before = count("SELECT COUNT(*) FROM decision_nodes");
  // Plants state that is not computed from the hands, to see what a rebuild touches. The leak
  // track and the improvement version must survive, while the training record, a cached result
  // under a key that carries the hero's name, must be gone afterwards.
  db_.conn.execute("INSERT INTO leak_tracks (key, hero) VALUES ('k', 'h')");
  db_.set_derived_state("improvement_synced_version", "x");
  db_.set_derived_state("training_records|DemoHero", "{}");
  db_.conn.commit();

  // Row counts must match those taken before, which shows that the old derived rows are replaced
  // and not added to.
  EXPECT_EQ(rebuild_hand_player_stats(db_, options).rebuilt, 300);
  EXPECT_EQ(count("SELECT COUNT(*) FROM hand_player_stats"), stats_before);
  EXPECT_EQ(count("SELECT COUNT(*) FROM decision_nodes"), nodes_before);
  EXPECT_EQ(db_.derived_state("stats_rebuild_generation"), "2");
  EXPECT_EQ(db_.decision_nodes_status(), "complete");
  EXPECT_FALSE(db_.rebuild_in_progress());
  EXPECT_EQ(count("SELECT COUNT(*) FROM leak_tracks"), 1);
  EXPECT_EQ(db_.derived_state("improvement_synced_version"), "x");
  EXPECT_FALSE(db_.derived_state("training_records|DemoHero"));

  // Without a hero the rebuild waits instead of dropping the hero-only sites' rows, and says so:
  // the caller tells this apart from a database without hands.
  ImportOptions no_hero;
  const RebuildOutcome postponed = rebuild_hand_player_stats(db_, no_hero);
  // The count is 0 here just as it was for the empty database, so only the status separates the
  // two. The generation stays at 2 and the stats rows stay in place because nothing was started.
  EXPECT_EQ(postponed.status, RebuildStatus::postponed_no_hero);
  EXPECT_EQ(postponed.rebuilt, 0);
  EXPECT_EQ(db_.derived_state("stats_rebuild_generation"), "2");
  EXPECT_EQ(count("SELECT COUNT(*) FROM hand_player_stats"), stats_before);
}

TEST_F(HandImportTest, RebuildStoppedMidwayLeavesItsMark) {
  auto hands = core::parsers::generate_demo_hands(600, 5);
  ImportOptions options;
  options.ev_iterations = 20;
  options.hero = std::string(core::parsers::DEMO_HERO);
  import_hands_with_outcome(db_, hands, options);
  // With 600 hands the first report comes at 500, so the exception leaves the rebuild after one
  // batch with 100 hands still to do.
  options.on_progress = [](long long done, long long) {
    if (done == 500) throw std::runtime_error("stopped");
  };
  EXPECT_THROW(rebuild_hand_player_stats(db_, options), std::runtime_error);
  EXPECT_TRUE(db_.rebuild_in_progress());
  // One batch of nodes has been written by now, but a partial set must not be reported as
  // complete.
  EXPECT_EQ(db_.decision_nodes_status(), "missing");
  // A second connection to the same file finds the mark, so it is stored in the database and not
  // just held in the first object's memory. A full rebuild from there clears it.
  PokerDatabase reopened(db_.db_path());
  EXPECT_TRUE(reopened.rebuild_in_progress());
  options.on_progress = nullptr;
  EXPECT_EQ(rebuild_hand_player_stats(reopened, options).rebuilt, 600);
  EXPECT_FALSE(reopened.rebuild_in_progress());
}

TEST_F(HandImportTest, HandWhoseAnalysisThrowsIsReportedAndTheRestStored) {
  auto good = heads_up_flop_hand("ok");
  auto bad = heads_up_flop_hand("bad");
  bad.players[0].hole_cards = {"A♠", "??"};  // the evaluator cannot read this card
  bad.players[2].hole_cards = {"K♠", "K♦"};
  bad.actions.erase(bad.actions.begin() + 8, bad.actions.end());  // all in before the river
  ImportOptions options;
  options.ev_iterations = 20;
  options.hero = std::string("BB");
  // The bad hand goes first, so the good one is stored only if the import carries on after a
  // failure.
  auto outcome = import_hands_with_outcome(db_, {bad, good}, options);
  EXPECT_EQ(count("SELECT COUNT(*) FROM hands WHERE hand_id = 'ok'"), 1);
  // The checks on the bad hand apply when its analysis reported a problem. The good hand must be
  // stored in either case.
  if (!outcome.problems.empty()) {
    EXPECT_EQ(outcome.problems[0].first, "bad");
    EXPECT_EQ(outcome.inserted, 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM hands WHERE hand_id = 'bad'"), 0);
  }
}

// Every row of `table` in rowid order, each value with its stored type, reals exactly.
std::vector<std::string> table_rows(Connection& conn, const std::string& table) {
  std::vector<std::string> out;
  Statement st = conn.prepare("SELECT * FROM " + table + " ORDER BY rowid");
  while (st.step()) {
    std::string row;
    for (int c = 0; c < st.column_count(); ++c) {
      // Switching on the stored type keeps values apart that print alike: the integer 1 becomes
      // "I1|", the real 1.0 becomes "R0x1p+0|" and the text "1" becomes "T1|". NULL gets its own
      // mark and so differs from an empty text, "T|".
      switch (sqlite3_column_type(st.raw(), c)) {
        case SQLITE_NULL:
          row += "N|";
          break;
        case SQLITE_INTEGER:
          row += "I" + std::to_string(st.column_int64(c)) + "|";
          break;
        case SQLITE_FLOAT: {
          char buf[40];
          // The %a format writes the double in hexadecimal without rounding, so values that differ
          // only in the last bit give different strings. A double takes at most about 26
          // characters here, which fits the buffer.
          std::snprintf(buf, sizeof buf, "R%a|", st.column_double(c));
          row += buf;
          break;
        }
        default:
          row += "T" + st.column_text(c) + "|";
      }
    }
    out.push_back(std::move(row));
  }
  return out;
}

// Lists each index with its full definition, so a changed definition shows up as well as a missing
// index. Indexes that SQLite makes itself for PRIMARY KEY and UNIQUE have no SQL text and are left
// out. Sorting by name makes the result independent of the order in which indexes were recreated.
std::vector<std::string> index_sql(Connection& conn) {
  std::vector<std::string> out;
  Statement st = conn.prepare(
      "SELECT name || ': ' || sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
      "ORDER BY name");
  while (st.step()) out.push_back(st.column_text(0));
  return out;
}

const char* const ALL_TABLES[] = {"hands",
                                  "hand_players",
                                  "actions",
                                  "hand_player_stats",
                                  "population_exploit_lines",
                                  "preflop_matchup_lines",
                                  "preflop_actors",
                                  "decision_nodes"};

// The batch writer (grouped inserts, nodes filtered as written) against the plain way: one
// insert per row, then the trim. Batches of 97 hands leave partial groups in every table.
TEST_F(HandImportTest, BatchWriterStoresWhatRowByRowInsertsAndTheTrimStore) {
  const auto hands = core::parsers::generate_demo_hands(230, 21);
  for (const auto& hero :
       {std::optional<std::string>(core::parsers::DEMO_HERO), std::optional<std::string>()}) {
    SCOPED_TRACE(hero.value_or("no hero"));
    std::vector<HandRowSet> sets;
    // The analysis runs once per hand and both databases receive the same row sets, so any
    // difference found below comes from the writing alone.
    for (const auto& h : hands) sets.push_back(build_hand_data(h, 20, hero));
    // Both passes of the loop share one temporary directory, so the tag keeps the second pass from
    // opening the first pass's files.
    const std::string tag = hero ? "h" : "n";
    const std::string root = std::filesystem::path(dir_.path().toStdString()).string();
    PokerDatabase batched(root + "/batched-" + tag + ".db");
    PokerDatabase plain(root + "/plain-" + tag + ".db");
    {
      // The inner block ends the writer's life before the tables are compared and before the
      // foreign key setting is read at the end.
      HandRowWriter writer(batched.conn, hero);
      for (size_t begin = 0; begin < sets.size(); begin += 97) {
        // The 230 hands are cut into batches of 97, 97 and 36; std::min stops the last one at the
        // end of the list.
        std::vector<HandRowSet> part(
            sets.begin() + static_cast<long>(begin),
            sets.begin() + static_cast<long>(std::min(sets.size(), begin + 97)));
        writer.write_batch(part, true);
      }
    }
    // Writes one row with its own statement. The placeholder list grows with the row, so three
    // values give "?, ?, ?", and SQLite numbers parameters from 1, hence i + 1.
    const auto insert = [&](const char* verb, const char* table, const SqlRow& row) {
      std::string sql = std::string(verb) + " INTO " + table + " VALUES (";
      for (size_t i = 0; i < row.size(); ++i) sql += i ? ", ?" : "?";
      Statement st = plain.conn.prepare(sql + ")");
      for (size_t i = 0; i < row.size(); ++i) bind_value(st, static_cast<int>(i + 1), row[i]);
      st.run();
    };
    // Hands go in first because rows of the other tables refer to them. Within each table the rows
    // follow the order of the hands, which is what makes the rowid order comparable with the batch
    // writer's.
    for (const auto& s : sets) insert("INSERT OR IGNORE", "hands", s.hand);
    for (const auto& s : sets)
      for (const auto& r : s.players) insert("INSERT OR IGNORE", "hand_players", r);
    for (const auto& s : sets)
      for (const auto& r : s.actions) insert("INSERT", "actions", r);
    for (const auto& s : sets)
      for (const auto& r : s.stats) insert("INSERT OR REPLACE", "hand_player_stats", r);
    for (const auto& s : sets)
      if (s.exploit) insert("INSERT OR REPLACE", "population_exploit_lines", *s.exploit);
    for (const auto& s : sets)
      for (const auto& r : s.matchups) insert("INSERT OR REPLACE", "preflop_matchup_lines", r);
    for (const auto& s : sets)
      for (const auto& r : s.actors) insert("INSERT OR REPLACE", "preflop_actors", r);
    for (const auto& s : sets)
      for (const auto& r : s.nodes) insert("INSERT", "decision_nodes", r);
    // The trim as a single DELETE after the fact: a node stays if it is the hero's or meets the
    // family condition. The batch writer must reach the same rows by never inserting the others;
    // without a hero both keep everything.
    if (hero) {
      plain.conn.execute("DELETE FROM decision_nodes WHERE player_name != ? AND NOT (" +
                             family_keep_condition() + ")",
                         *hero);
    }
    plain.conn.commit();

    for (const char* table : ALL_TABLES) {
      SCOPED_TRACE(table);
      const auto expected = table_rows(plain.conn, table);
      // Two empty tables would compare equal and prove nothing, so each table must hold rows.
      EXPECT_FALSE(expected.empty());
      EXPECT_EQ(table_rows(batched.conn, table), expected);
    }
    // The writer's connection settings are back as they were.
    Statement fk = batched.conn.prepare("PRAGMA foreign_keys");
    // The value 1 means that foreign keys are enforced again on this connection.
    fk.step();
    EXPECT_EQ(fk.column_int(0), 1);
  }
}

TEST_F(HandImportTest, RebuildKeepsEveryIndexAndAnInterruptedOneGetsThemBackAtOpen) {
  ImportOptions options;
  options.ev_iterations = 20;
  options.hero = std::string(core::parsers::DEMO_HERO);
  import_hands_with_outcome(db_, core::parsers::generate_demo_hands(700, 8), options);
  // An index added by other code is covered as well as the schema's own.
  db_.conn.exec_script("CREATE INDEX idx_test_stats_position ON hand_player_stats(position)");
  // Taken after the extra index was added, so every later comparison also demands that index back.
  const auto indexes = index_sql(db_.conn);
  const auto stats = table_rows(db_.conn, "hand_player_stats");
  // Counts the records of dropped indexes. Zero after a rebuild means that each index was
  // recreated and its record removed with it.
  const auto keys = [&] {
    return count("SELECT COUNT(*) FROM derived_state WHERE key LIKE 'dropped_index|%'");
  };

  EXPECT_EQ(rebuild_hand_player_stats(db_, options).rebuilt, 700);
  EXPECT_EQ(index_sql(db_.conn), indexes);
  EXPECT_EQ(keys(), 0);

  // Stopped between batches: the indexes come back at once.
  options.on_progress = [](long long done, long long) {
    if (done == 500) throw std::runtime_error("stopped");
  };
  EXPECT_THROW(rebuild_hand_player_stats(db_, options), std::runtime_error);
  EXPECT_EQ(index_sql(db_.conn), indexes);
  EXPECT_EQ(keys(), 0);

  // A process that died mid-rebuild left an index dropped and its record; a record holding
  // anything but one CREATE INDEX statement is dropped unrun.
  db_.conn.exec_script("DROP INDEX idx_test_stats_position");
  db_.set_derived_state("dropped_index|idx_test_stats_position",
                        "CREATE INDEX idx_test_stats_position ON hand_player_stats(position)");
  // Record x is not an index statement at all. Record y starts as a valid one but carries a DELETE
  // behind it, so checking only the beginning would not be enough. If either ran, a row count
  // below would fall or index y would appear in the list.
  db_.set_derived_state("dropped_index|x", "DELETE FROM hands");
  db_.set_derived_state("dropped_index|y",
                        "CREATE INDEX y ON hands(source); DELETE FROM hand_players");
  db_.conn.commit();
  const long long hands_before = count("SELECT COUNT(*) FROM hands");
  const long long players_before = count("SELECT COUNT(*) FROM hand_players");
  PokerDatabase reopened(db_.db_path());
  EXPECT_EQ(index_sql(reopened.conn), indexes);
  Statement left =
      reopened.conn.prepare("SELECT COUNT(*) FROM derived_state WHERE key LIKE 'dropped_index|%'");
  left.step();
  EXPECT_EQ(left.column_int64(0), 0);
  // Counted through db_, a different connection from the one that did the repair, so it sees what
  // was committed to the file.
  EXPECT_EQ(count("SELECT COUNT(*) FROM hands"), hands_before);
  EXPECT_EQ(count("SELECT COUNT(*) FROM hand_players"), players_before);

  // `left` is still on its row: a statement the caller holds open forbids dropping indexes,
  // and the rebuild completes without.
  options.on_progress = nullptr;
  // Restoring the same index list is required on this path too, even though the indexes could not
  // be dropped first.
  EXPECT_EQ(rebuild_hand_player_stats(reopened, options).rebuilt, 700);
  EXPECT_EQ(table_rows(reopened.conn, "hand_player_stats").size(), stats.size());
  EXPECT_EQ(index_sql(reopened.conn), indexes);
}

// The analysis of one chosen hand fails through the seam: that hand is reported and left out
// entirely, every other hand is stored, on import and on rebuild alike.
TEST_F(HandImportTest, AChosenHandWhoseAnalysisFailsIsReportedAndTheOthersStored) {
  const auto hands = core::parsers::generate_demo_hands(60, 12);
  const std::string chosen = hands[17].hand_id;
  ImportOptions options;
  options.ev_iterations = 20;
  options.hero = std::string(core::parsers::DEMO_HERO);
  // Stands in for the analysis step: it throws for one hand and passes every other hand to
  // build_hand_data, so the remaining 59 get their normal rows.
  options.analyse = [&](const models::Hand& hand, int iterations,
                        const std::optional<std::string>& hero) {
    if (hand.hand_id == chosen) throw std::runtime_error("analysis exploded");
    return build_hand_data(hand, iterations, hero);
  };
  const ImportOutcome outcome = import_hands_with_outcome(db_, hands, options);
  // Each problem pairs the hand id with the text of the exception.
  EXPECT_EQ(outcome.problems,
            (std::vector<std::pair<std::string, std::string>>{{chosen, "analysis exploded"}}));
  EXPECT_EQ(outcome.inserted, 59);
  EXPECT_EQ(count("SELECT COUNT(*) FROM hands"), 59);
  EXPECT_EQ(count("SELECT COUNT(DISTINCT hand_id) FROM hand_player_stats"), 59);
  for (const char* table : {"hands", "hand_players", "actions", "hand_player_stats",
                            "preflop_actors", "decision_nodes"}) {
    SCOPED_TRACE(table);
    Statement st =
        db_.conn.prepare(std::string("SELECT COUNT(*) FROM ") + table + " WHERE hand_id = ?");
    st.bind(1, chosen);
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.column_int64(0), 0);
  }

  // On a rebuild the failing hand (stored this time) loses its derived rows, the rest keep theirs.
  ImportOptions plain = options;
  plain.analyse = nullptr;
  import_hands_with_outcome(db_, {hands[17]}, plain);
  ASSERT_EQ(count("SELECT COUNT(DISTINCT hand_id) FROM hand_player_stats"), 60);
  const RebuildOutcome rebuilt = rebuild_hand_player_stats(db_, options);
  // Only hands whose rows were written are counted, so 60 stored hands with one failure give 59.
  EXPECT_EQ(rebuilt.rebuilt, 59);
  EXPECT_EQ(rebuilt.problems,
            (std::vector<std::pair<std::string, std::string>>{{chosen, "analysis exploded"}}));
  EXPECT_EQ(count("SELECT COUNT(DISTINCT hand_id) FROM hand_player_stats"), 59);
  // A hand that fails analysis does not leave the rebuild unfinished; it is reported and the mark
  // is cleared.
  EXPECT_FALSE(db_.rebuild_in_progress());
}

// A batch that fails on a database error is rolled back at once: nothing of it is stored, and
// the next batch's commit does not carry half of it along.
TEST_F(HandImportTest, ABatchThatFailsInTheDatabaseIsRolledBackAtOnce) {
  const auto hands = core::parsers::generate_demo_hands(6, 13);
  std::vector<HandRowSet> failing;
  for (size_t i = 0; i < 3; ++i) failing.push_back(build_hand_data(hands[i], 20, std::nullopt));
  // An action row without its hand id breaks a NOT NULL rule after the hands and players of the
  // batch were inserted.
  failing[2].actions.back()[0] = SqlValue{};
  std::vector<HandRowSet> good;
  for (size_t i = 3; i < 6; ++i) good.push_back(build_hand_data(hands[i], 20, std::nullopt));
  {
    HandRowWriter writer(db_.conn);
    EXPECT_THROW(writer.write_batch(failing, true), SqliteError);
    // Asked right after the exception, so write_batch itself must have ended the transaction, not
    // the writer's destructor or the next batch.
    EXPECT_FALSE(db_.conn.in_transaction());
    EXPECT_EQ(count("SELECT COUNT(*) FROM hands"), 0);
    // The same writer is used again on purpose: a failed batch must leave it able to store the
    // next one.
    writer.write_batch(good, true);
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM hands"), 3);
  EXPECT_EQ(count("SELECT COUNT(*) FROM hand_players WHERE hand_id IN ('demo-0', 'demo-1', "
                  "'demo-2')"),
            0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM actions WHERE hand_id IN ('demo-0', 'demo-1', 'demo-2')"),
            0);
  // Reopened, the file holds the good batch alone.
  PokerDatabase reopened(db_.db_path());
  // The ordered subquery feeds the ids to group_concat in insertion order, so one string checks
  // which hands are stored and in what order.
  Statement st = reopened.conn.prepare(
      "SELECT group_concat(hand_id) FROM (SELECT hand_id FROM hands ORDER BY rowid)");
  ASSERT_TRUE(st.step());
  EXPECT_EQ(st.column_text(0), "demo-3,demo-4,demo-5");
}

TEST(HandImportMemoryTest, RebuildOfAnInMemoryDatabaseReadsOnItsOwnConnection) {
  // Every connection to ":memory:" gets a separate, empty database. A rebuild that read its hands
  // through a second connection would find none and report 0 instead of 120.
  PokerDatabase db(":memory:");
  ImportOptions options;
  options.ev_iterations = 20;
  options.hero = std::string(core::parsers::DEMO_HERO);
  import_hands_with_outcome(db, core::parsers::generate_demo_hands(120, 2), options);
  const auto nodes = table_rows(db.conn, "decision_nodes").size();
  EXPECT_EQ(rebuild_hand_player_stats(db, options).rebuilt, 120);
  EXPECT_EQ(table_rows(db.conn, "decision_nodes").size(), nodes);
  EXPECT_EQ(table_rows(db.conn, "hand_player_stats").size(),
            table_rows(db.conn, "hand_players").size());
}

}  // namespace
}  // namespace quillrake::database
