/*
 * Checks what opening a PokerDatabase does to a file: building the whole schema in a new one,
 * bringing older layouts up to date and leaving stored state alone on a reopen. Older files are
 * written through a bare Connection, which is closed at the end of its block before PokerDatabase
 * opens the same path and upgrades it in its constructor. The other tests cover the status of the
 * decision nodes, the replacing of file fingerprints and tournament results, and hand counts.
 */
#include "database/poker_database.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>

#include "core/analysis/decision_nodes.h"

namespace quillrake::database {
namespace {

// GoogleTest builds a new fixture for each test, so no two tests share a folder. Databases are
// locals of the test body and close before dir_ removes the folder.
class PokerDatabaseTest : public ::testing::Test {
 protected:
  // Only joins the names; neither the file nor its parent folders are created here.
  std::string path(const std::string& name) const {
    return (std::filesystem::path(dir_.path().toStdString()) / name).string();
  }
  // For queries that return a row whatever the data, such as COUNT(*); the result of step() is not
  // looked at.
  static int count(Connection& conn, const std::string& sql) {
    Statement st = conn.prepare(sql);
    st.step();
    return st.column_int(0);
  }
  static std::string current_version() { return std::to_string(core::analysis::NODES_VERSION); }
  QTemporaryDir dir_;
};

TEST_F(PokerDatabaseTest, NewDatabaseInMissingFolderIsCompleteAndEmpty) {
  // SQLite creates a missing file but not missing folders, so a/b has to be made by the
  // constructor before it connects.
  PokerDatabase db(path("a/b/qv_poker.db"));
  EXPECT_TRUE(std::filesystem::exists(path("a/b/qv_poker.db")));
  // With no hands there are no nodes to derive, so an empty database counts as complete.
  EXPECT_EQ(db.decision_nodes_status(), "complete");
  EXPECT_EQ(db.hand_count(), 0);
  for (const char* table :
       {"hands", "hand_players", "actions", "imported_files", "tournament_results",
        "study_completions", "hand_player_stats", "decision_nodes", "preflop_actors",
        "preflop_matchup_lines", "population_exploit_lines", "leak_tracks", "leak_events",
        "training_sessions", "training_answers", "leak_engine_cache", "derived_state"}) {
    EXPECT_EQ(count(db.conn,
                    std::string("SELECT COUNT(*) FROM sqlite_master WHERE name = '") + table + "'"),
              1)
        << table;
  }
  EXPECT_EQ(count(db.conn, "SELECT COUNT(*) FROM pragma_table_info('hand_player_stats')"), 168);
  EXPECT_EQ(count(db.conn, "SELECT COUNT(*) FROM pragma_table_info('decision_nodes')"), 38);
  EXPECT_EQ(count(db.conn, "SELECT COUNT(*) FROM pragma_table_info('leak_tracks')"), 44);
  // A transaction left open by the constructor would take in the caller's first writes and hide
  // them from other connections until a commit.
  EXPECT_FALSE(db.conn.in_transaction());
  Statement mode = db.conn.prepare("PRAGMA journal_mode");
  mode.step();
  EXPECT_EQ(mode.column_text(0), "wal");
}

TEST_F(PokerDatabaseTest, NodeStatusFollowsDerivedState) {
  PokerDatabase db(path("s.db"));
  // A hand has to exist, because a database without hands is complete, as the test above shows.
  db.conn.execute("INSERT INTO hands (hand_id, source) VALUES ('h1', 'demo')");
  // Removes whatever the open stored, leaving hands without a node version: missing.
  db.conn.execute("DELETE FROM derived_state");
  db.conn.commit();
  EXPECT_EQ(db.decision_nodes_status(), "missing");
  db.set_derived_state("decision_nodes_version", "1");
  db.conn.commit();
  EXPECT_EQ(db.decision_nodes_status(), "stale");
  db.set_derived_state("decision_nodes_version", current_version());
  // The rebuild flag outweighs the version: even with the current one stored, the status goes back
  // to missing while the flag is set.
  db.set_derived_state("stats_rebuild_in_progress", "1");
  db.conn.commit();
  EXPECT_EQ(db.decision_nodes_status(), "missing");
  EXPECT_TRUE(db.rebuild_in_progress());
}

TEST_F(PokerDatabaseTest, ReopenNeverOverwritesStoredNodeVersion) {
  {
    // The block closes the first connection, so the second open starts from what is on disk.
    // Writing the current version there would pass old nodes off as up to date.
    PokerDatabase db(path("r.db"));
    db.set_derived_state("decision_nodes_version", "1");
    db.conn.commit();
  }
  PokerDatabase again(path("r.db"));
  EXPECT_EQ(again.decision_nodes_status(), "stale");
}

TEST_F(PokerDatabaseTest, OldSchemaGainsColumnsAndSourceIsFilled) {
  {
    // A bare Connection runs no schema work, so the file keeps exactly the tables written here
    // until PokerDatabase opens it.
    Connection old(path("old.db"));
    old.exec_script(
        "CREATE TABLE hands (hand_id TEXT PRIMARY KEY, source TEXT, played_at TEXT);"
        "CREATE TABLE hand_player_stats (hand_id TEXT, player_name TEXT, played_at TEXT, vpip "
        "INTEGER,"
        " PRIMARY KEY (hand_id, player_name));"
        "CREATE TABLE preflop_matchup_lines (hand_id TEXT, player_name TEXT, played_at TEXT, "
        "decision_type TEXT);"
        "CREATE INDEX idx_decision_nodes_player_street ON hands(source);"
        "INSERT INTO hands VALUES ('h1', 'pokerstars', '2024-01-01T10:00:00');"
        "INSERT INTO hand_player_stats VALUES ('h1', 'alice', NULL, 1);");
  }
  PokerDatabase db(path("old.db"));
  // The old stats row had none of these four columns. The source is taken from the hand with the
  // same id, the opportunity flag and session type get 1 and 'cash', and the rake stays null
  // because it is not known.
  Statement st =
      db.conn.prepare("SELECT source, vpip_pfr_opp, session_type, rake FROM hand_player_stats");
  ASSERT_TRUE(st.step());
  EXPECT_EQ(st.column_text(0), "pokerstars");
  EXPECT_EQ(st.column_int(1), 1);
  EXPECT_EQ(st.column_text(2), "cash");
  EXPECT_TRUE(st.is_null(3));
  EXPECT_EQ(count(db.conn, "SELECT COUNT(*) FROM hands WHERE session_type = 'cash'"), 1);
  EXPECT_EQ(count(db.conn,
                  "SELECT COUNT(*) FROM pragma_table_info('hands') WHERE name IN "
                  "('tournament_id', 'buy_in', 'fee')"),
            3);
  EXPECT_EQ(count(db.conn,
                  "SELECT COUNT(*) FROM pragma_table_info('preflop_matchup_lines') "
                  "WHERE name IN ('hole_card1', 'hole_card2')"),
            2);
  // The old file has an index of this name on another table; the open must drop it, since the name
  // alone would otherwise make it look present.
  EXPECT_EQ(count(db.conn,
                  "SELECT COUNT(*) FROM sqlite_master WHERE name = "
                  "'idx_decision_nodes_player_street'"),
            0);
  EXPECT_EQ(count(db.conn,
                  "SELECT COUNT(*) FROM sqlite_master WHERE name = "
                  "'idx_hands_session_type'"),
            1);
  // Hands exist and no node version was stored: the nodes are missing, not complete.
  EXPECT_EQ(db.decision_nodes_status(), "missing");
}

// Focus tracks were keyed by the question alone and events named no hero: the open rekeys the
// tracks by (question, hero) and gives every event its track's hero, keeping every value.
TEST_F(PokerDatabaseTest, OldFocusTablesAreKeyedByQuestionAndHero) {
  {
    Connection old(path("focus.db"));
    // The key column alone is the primary key here, so a question can have one track whatever the
    // hero, and leak_events has no hero column at all.
    old.exec_script(
        "CREATE TABLE leak_tracks (key TEXT PRIMARY KEY, hero TEXT, family TEXT, status TEXT, "
        "cycle INTEGER NOT NULL DEFAULT 0, missed_runs INTEGER NOT NULL DEFAULT 0, "
        "checkpoints_done INTEGER NOT NULL DEFAULT 0, monitor_done INTEGER NOT NULL DEFAULT 0, "
        "possible_return INTEGER NOT NULL DEFAULT 0, resolved_acknowledged INTEGER NOT NULL "
        "DEFAULT 0, leak_json TEXT);"
        "CREATE TABLE leak_events (id INTEGER PRIMARY KEY AUTOINCREMENT, key TEXT NOT NULL, "
        "cycle INTEGER, at TEXT, kind TEXT, status TEXT, verdict TEXT, k INTEGER, n INTEGER, "
        "rate REAL, at_played TEXT, detail TEXT);"
        "INSERT INTO leak_tracks (key, hero, family, status, cycle, leak_json) VALUES "
        "('rfi:position=CO:high@0a1b2c3d', 'OldName', 'rfi', 'working', 2, '{}'), "
        "('rfi:position=MP:high@0a1b2c3e', 'OldName', 'rfi', 'found', 0, NULL);"
        "INSERT INTO leak_events (key, cycle, at, kind, status) VALUES "
        "('rfi:position=CO:high@0a1b2c3d', 2, '2024-01-01T00:00:00', 'focus', 'working'), "
        "('rfi:position=MP:high@0a1b2c3e', 0, '2024-01-01T00:00:00', 'status', 'found');");
  }
  PokerDatabase db(path("focus.db"));
  EXPECT_EQ(count(db.conn,
                  "SELECT COUNT(*) FROM pragma_table_info('leak_tracks') WHERE "
                  "(name = 'key' AND pk = 1) OR (name = 'hero' AND pk = 2)"),
            2);
  EXPECT_EQ(count(db.conn, "SELECT COUNT(*) FROM pragma_table_info('leak_tracks')"), 44);
  // Each old track matches one of the two branches, so a sum of 2 shows that both came through,
  // with the null leak_json still null.
  EXPECT_EQ(count(db.conn,
                  "SELECT COUNT(*) FROM leak_tracks WHERE hero = 'OldName' AND "
                  "((status = 'working' AND cycle = 2 AND leak_json = '{}') OR "
                  "(status = 'found' AND cycle = 0 AND leak_json IS NULL))"),
            2);
  EXPECT_EQ(count(db.conn, "SELECT COUNT(*) FROM leak_events WHERE hero = 'OldName'"), 2);
  // The new name's track of the same question stands beside the old one.
  db.conn.execute(
      "INSERT INTO leak_tracks (key, hero, status) VALUES ('rfi:position=CO:high@0a1b2c3d', "
      "'Hero', 'found')");
  // The second open uses its own connection, which sees only committed rows.
  db.conn.commit();
  EXPECT_EQ(count(db.conn, "SELECT COUNT(*) FROM leak_tracks"), 3);
  // A second open finds nothing to change.
  PokerDatabase again(path("focus.db"));
  EXPECT_EQ(count(again.conn, "SELECT COUNT(*) FROM leak_tracks"), 3);
  EXPECT_EQ(count(again.conn, "SELECT COUNT(*) FROM leak_events WHERE hero = 'OldName'"), 2);
}

TEST_F(PokerDatabaseTest, FingerprintsAndTournamentResultsReplace) {
  PokerDatabase db(path("f.db"));
  db.mark_files_imported({{"/h/a.txt", 1.5, 10}});
  // The path a.txt comes again with other numbers and must replace its entry, not add one: two
  // entries remain, not three.
  db.mark_files_imported({{"/h/a.txt", 2.25, 20}, {"/h/b.xml", 3.0, 30}});
  auto fps = db.get_file_fingerprints();
  ASSERT_EQ(fps.size(), 2u);
  EXPECT_EQ(fps["/h/a.txt"], (std::pair<double, long long>{2.25, 20}));
  db.set_tournament_result("t1", 3, 100, 12.5, "$");
  // The second result for t1 replaces the whole row. The "$" of the first call is not carried
  // over, so the last field is expected to be unset.
  db.set_tournament_result("t1", 1, 100, 50.0);
  db.set_tournament_result("t2", std::nullopt, std::nullopt, std::nullopt);
  auto results = db.get_tournament_results();
  EXPECT_EQ(results["t1"], (TournamentResult{1, 100, 50.0, std::nullopt}));
  EXPECT_EQ(results["t2"], TournamentResult{});
  // No commit is called in this test, so the calls above have to finish their own transactions.
  EXPECT_FALSE(db.conn.in_transaction());
}

TEST_F(PokerDatabaseTest, HandCountBySessionType) {
  // SQLite's special name for a private database in memory, which is gone once its connection
  // closes.
  PokerDatabase db(":memory:");
  db.conn.execute(
      "INSERT INTO hands (hand_id, session_type) VALUES ('a', 'cash'), "
      "('b', 'tournament'), ('c', 'cash')");
  db.conn.commit();
  EXPECT_EQ(db.hand_count(), 3);
  EXPECT_EQ(db.hand_count(std::string("tournament")), 1);
  EXPECT_EQ(db.hand_count(std::string("")), 3);
}

}  // namespace
}  // namespace quillrake::database
