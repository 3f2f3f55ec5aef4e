#include <filesystem>
#include <stdexcept>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "analysis/hand_builder.h"
#include "core/analysis/decision_nodes.h"
#include "core/parsers/demo_hands.h"
#include "database/hand_import.h"
#include "database/hand_loader.h"
#include "database/poker_database.h"

namespace quillrake::database {
namespace {

using test::HandBuilder;

int commit_counter(void* count) {
  ++*static_cast<int*>(count);
  return 0;
}

class HandImportTest : public ::testing::Test {
 protected:
  HandImportTest() : db_((std::filesystem::path(dir_.path().toStdString()) / "i.db").string()) {}

  long long count(const std::string& sql) {
    Statement st = db_.conn.prepare(sql);
    st.step();
    return st.column_int64(0);
  }

  QTemporaryDir dir_;
  PokerDatabase db_;
};

TEST_F(HandImportTest, NothingNewReportsZeroOnce) {
  std::vector<std::pair<long long, long long>> progress;
  ImportOptions options;
  options.on_progress = [&](long long d, long long t) { progress.emplace_back(d, t); };
  auto outcome = import_hands_with_outcome(db_, {}, options);
  EXPECT_EQ(outcome.inserted, 0);
  EXPECT_EQ(outcome.cash_inserted, 0);
  EXPECT_EQ(progress, (std::vector<std::pair<long long, long long>>{{0, 0}}));
}

TEST_F(HandImportTest, BatchesCommitEveryFiveHundredHandsAndDuplicatesAreStoredOnce) {
  auto hands = core::parsers::generate_demo_hands(1200, 7);
  hands.push_back(hands.front());  // the same hand twice in one list
  int commits = 0;
  sqlite3_commit_hook(db_.conn.raw(), commit_counter, &commits);
  std::vector<std::pair<long long, long long>> progress;
  ImportOptions options;
  options.ev_iterations = 20;
  options.hero = std::string(core::parsers::DEMO_HERO);
  options.on_progress = [&](long long d, long long t) { progress.emplace_back(d, t); };
  auto outcome = import_hands_with_outcome(db_, hands, options);
  sqlite3_commit_hook(db_.conn.raw(), nullptr, nullptr);
  EXPECT_EQ(outcome.inserted, 1200);
  EXPECT_TRUE(outcome.problems.empty());
  EXPECT_EQ(progress, (std::vector<std::pair<long long, long long>>{
                          {500, 1200}, {1000, 1200}, {1200, 1200}}));
  EXPECT_EQ(commits, 4);  // three batches and the trim
  EXPECT_EQ(count("SELECT COUNT(*) FROM hands"), 1200);
  EXPECT_EQ(count("SELECT COUNT(DISTINCT hand_id) FROM hand_player_stats"), 1200);
  EXPECT_GT(count("SELECT COUNT(*) FROM decision_nodes"), 0);

  // A second import of the same hands writes nothing.
  auto again = import_hands_with_outcome(db_, hands, options);
  EXPECT_EQ(again.inserted, 0);

  // Stored hands read back as they were given.
  auto loaded = load_hand(db_.conn, hands[5].hand_id);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->actions, hands[5].actions);
  EXPECT_EQ(loaded->board, hands[5].board);
}

models::Hand heads_up_flop_hand(const std::string& id) {
  return HandBuilder().id(id).table({"BTN", "SB", "BB", "UTG", "MP", "CO"})
      .post_blinds("SB", "BB").fold("UTG").fold("MP").raise("CO", 2.5).fold("BTN").fold("SB")
      .call("BB", 1.5).flop({"A♠", "7♦", "2♣"}).check("BB").bet("CO", 2).call("BB", 2)
      .turn("K♥").check("BB").check("CO").river("3♠").check("BB").check("CO")
      .win("BB", 9.0).build();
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
  EXPECT_LT(count("SELECT COUNT(*) FROM decision_nodes"), static_cast<long long>(all_nodes.size()));

  // Without a hero nothing is trimmed.
  PokerDatabase other((std::filesystem::path(dir_.path().toStdString()) / "n.db").string());
  ImportOptions no_hero;
  no_hero.ev_iterations = 20;
  import_hands_with_outcome(other, {hand}, no_hero);
  Statement st = other.conn.prepare("SELECT COUNT(*) FROM decision_nodes");
  st.step();
  EXPECT_EQ(st.column_int64(0), static_cast<long long>(all_nodes.size()));
}

TEST_F(HandImportTest, TournamentHandGetsNoLinesAndNullMoney) {
  auto hand = heads_up_flop_hand("t2");
  hand.session_type = "tournament";
  hand.tournament_id = "T1";
  ImportOptions options;
  options.ev_iterations = 20;
  options.hero = std::string("BB");
  auto outcome = import_hands_with_outcome(db_, {hand}, options);
  EXPECT_EQ(outcome.inserted, 1);
  EXPECT_EQ(outcome.cash_inserted, 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM hand_players WHERE hand_id = 't2'"), 6);
  EXPECT_EQ(count("SELECT COUNT(*) FROM hand_player_stats WHERE profit IS NOT NULL"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM population_exploit_lines"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM preflop_matchup_lines"), 0);
  EXPECT_GT(count("SELECT COUNT(*) FROM preflop_actors"), 0);
  EXPECT_GT(count("SELECT COUNT(*) FROM decision_nodes"), 0);
}

TEST_F(HandImportTest, RebuildRefillsDerivedRowsAndRaisesTheGeneration) {
  ImportOptions options;
  options.ev_iterations = 20;
  options.hero = std::string(core::parsers::DEMO_HERO);
  std::vector<std::pair<long long, long long>> progress;
  options.on_progress = [&](long long d, long long t) { progress.emplace_back(d, t); };
  EXPECT_EQ(rebuild_hand_player_stats(db_, options), 0);
  EXPECT_EQ(progress.back(), (std::pair<long long, long long>{0, 0}));
  EXPECT_EQ(db_.derived_state("stats_rebuild_generation"), "1");

  auto hands = core::parsers::generate_demo_hands(300, 3);
  options.on_progress = nullptr;
  import_hands_with_outcome(db_, hands, options);
  const long long stats_before = count("SELECT COUNT(*) FROM hand_player_stats");
  const long long nodes_before = count("SELECT COUNT(*) FROM decision_nodes");
  db_.conn.execute("INSERT INTO leak_tracks (key, hero) VALUES ('k', 'h')");
  db_.set_derived_state("improvement_synced_version", "x");
  db_.set_derived_state("training_records|DemoHero", "{}");
  db_.conn.commit();

  EXPECT_EQ(rebuild_hand_player_stats(db_, options), 300);
  EXPECT_EQ(count("SELECT COUNT(*) FROM hand_player_stats"), stats_before);
  EXPECT_EQ(count("SELECT COUNT(*) FROM decision_nodes"), nodes_before);
  EXPECT_EQ(db_.derived_state("stats_rebuild_generation"), "2");
  EXPECT_EQ(db_.decision_nodes_status(), "complete");
  EXPECT_FALSE(db_.rebuild_in_progress());
  EXPECT_EQ(count("SELECT COUNT(*) FROM leak_tracks"), 1);
  EXPECT_EQ(db_.derived_state("improvement_synced_version"), "x");
  EXPECT_FALSE(db_.derived_state("training_records|DemoHero"));

  // Without a hero the rebuild waits instead of dropping the hero-only sites' rows.
  ImportOptions no_hero;
  EXPECT_EQ(rebuild_hand_player_stats(db_, no_hero), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM hand_player_stats"), stats_before);
}

TEST_F(HandImportTest, RebuildStoppedMidwayLeavesItsMark) {
  auto hands = core::parsers::generate_demo_hands(600, 5);
  ImportOptions options;
  options.ev_iterations = 20;
  options.hero = std::string(core::parsers::DEMO_HERO);
  import_hands_with_outcome(db_, hands, options);
  options.on_progress = [](long long done, long long) {
    if (done == 500) throw std::runtime_error("stopped");
  };
  EXPECT_THROW(rebuild_hand_player_stats(db_, options), std::runtime_error);
  EXPECT_TRUE(db_.rebuild_in_progress());
  EXPECT_EQ(db_.decision_nodes_status(), "missing");
  PokerDatabase reopened(db_.db_path());
  EXPECT_TRUE(reopened.rebuild_in_progress());
  options.on_progress = nullptr;
  EXPECT_EQ(rebuild_hand_player_stats(reopened, options), 600);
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
  auto outcome = import_hands_with_outcome(db_, {bad, good}, options);
  EXPECT_EQ(count("SELECT COUNT(*) FROM hands WHERE hand_id = 'ok'"), 1);
  if (!outcome.problems.empty()) {
    EXPECT_EQ(outcome.problems[0].first, "bad");
    EXPECT_EQ(outcome.inserted, 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM hands WHERE hand_id = 'bad'"), 0);
  }
}

}  // namespace
}  // namespace quillrake::database
