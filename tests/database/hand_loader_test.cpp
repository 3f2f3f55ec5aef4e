#include "database/hand_loader.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "database/poker_database.h"

namespace quillrake::database {
namespace {

class HandLoaderTest : public ::testing::Test {
 protected:
  HandLoaderTest() : conn_((std::filesystem::path(dir_.path().toStdString()) / "l.db").string()) {
    conn_.exec_script(schema_sql());
  }

  void add_hand(const std::string& id, const char* board = "[]", const char* session = "cash") {
    conn_.execute(
        "INSERT INTO hands (hand_id, source, game_type, currency, small_blind, big_blind, "
        "played_at, board, session_type) VALUES (?, 'pokerstars', 'Texas Hold''em', '$', 0.01, "
        "0.02, '2024-05-06T07:08:09', ?, ?)",
        id, std::string(board), std::string(session));
    conn_.execute(
        "INSERT INTO hand_players (hand_id, player_name, seat, stack, hole_cards, winnings) "
        "VALUES (?, 'alice', 1, 2.0, '[\"A\\u2660\", \"K\\u2665\"]', 0.5), "
        "(?, 'bob', 2, NULL, '[]', 0.0)",
        id, id);
    conn_.execute(
        "INSERT INTO actions (hand_id, street, player_name, action, amount, sequence_no) VALUES "
        "(?, 'PREFLOP', 'bob', 'Fold', NULL, 1), (?, 'PREFLOP', 'alice', 'Post SB', 0.01, 0)",
        id, id);
  }

  QTemporaryDir dir_;
  Connection conn_;
};

TEST_F(HandLoaderTest, LoadsOneHandFieldForField) {
  add_hand("h1", "[\"2\\u2663\", \"T\\u2666\", \"J\\u2660\"]");
  conn_.execute(
      "UPDATE hands SET session_type = 'tournament', tournament_id = 't9', "
      "buy_in = 10.0, fee = 1.0 WHERE hand_id = 'h1'");
  conn_.commit();
  auto hand = load_hand(conn_, "h1");
  ASSERT_TRUE(hand);
  EXPECT_EQ(hand->session_type, "tournament");
  EXPECT_EQ(hand->tournament_id, "t9");
  EXPECT_EQ(hand->buy_in, 10.0);
  EXPECT_EQ(hand->board, (std::vector<std::string>{"2♣", "T♦", "J♠"}));
  ASSERT_EQ(hand->players.size(), 2u);
  EXPECT_EQ(hand->players[0].hole_cards, (std::vector<std::string>{"A♠", "K♥"}));
  EXPECT_FALSE(hand->players[1].stack);
  EXPECT_TRUE(hand->players[1].hole_cards.empty());
  ASSERT_EQ(hand->actions.size(), 2u);
  EXPECT_EQ(hand->actions[0].action, "Post SB");  // sequence order, not insert order
  EXPECT_FALSE(hand->actions[1].amount);
  EXPECT_EQ(hand->winnings.entries(),
            (std::vector<models::NameAmounts::Entry>{{"alice", 0.5}, {"bob", 0.0}}));
  EXPECT_EQ(base::format_iso(*hand->played_at), "2024-05-06T07:08:09");
  EXPECT_FALSE(load_hand(conn_, "nope"));
}

TEST_F(HandLoaderTest, BulkLoadAcrossBatchesKeepsEachIdOnce) {
  std::vector<std::string> ids;
  for (int i = 0; i < 1234; ++i) {
    ids.push_back("h" + std::to_string(i));
    add_hand(ids.back());
  }
  conn_.commit();
  ids.push_back("h7");
  ids.push_back("missing");
  auto hands = load_hands_bulk(conn_, ids);
  EXPECT_EQ(hands.size(), 1234u);
  EXPECT_EQ(hands.at("h1233").players.size(), 2u);
  EXPECT_TRUE(load_hands_bulk(conn_, {}).empty());

  auto aw = load_actions_and_winnings(conn_, {"h3", "missing"});
  ASSERT_EQ(aw.size(), 2u);
  EXPECT_EQ(aw.at("h3").first.size(), 2u);
  EXPECT_EQ(aw.at("h3").second.get("bob", -1.0), 0.0);
  EXPECT_TRUE(aw.at("missing").first.empty());
  EXPECT_TRUE(aw.at("missing").second.empty());

  size_t seen = 0;
  int windows = 0;
  for_each_stored_hand(conn_, 500, [&](std::vector<models::Hand>&& batch) {
    seen += batch.size();
    ++windows;
  });
  EXPECT_EQ(seen, 1234u);
  EXPECT_EQ(windows, 3);
}

TEST_F(HandLoaderTest, StoredWindowsFollowRowIdsAndEndEmpty) {
  for (const char* id : {"c", "a", "b"}) add_hand(id);
  conn_.commit();
  auto [first, after_first] = load_stored_window(conn_, 0, 2);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].hand_id, "c");  // stored order, not id order
  EXPECT_EQ(first[1].hand_id, "a");
  EXPECT_EQ(first[1].players.size(), 2u);
  auto [second, after_second] = load_stored_window(conn_, after_first, 2);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].hand_id, "b");
  auto [none, after_none] = load_stored_window(conn_, after_second, 2);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(after_none, after_second);
}

// Counts the SELECT statements run on a connection while it lives.
class SelectCounter {
 public:
  explicit SelectCounter(Connection& conn) : conn_(conn) {
    sqlite3_trace_v2(conn_.raw(), SQLITE_TRACE_STMT, &SelectCounter::on_statement, this);
  }
  SelectCounter(const SelectCounter&) = delete;
  SelectCounter& operator=(const SelectCounter&) = delete;
  ~SelectCounter() { sqlite3_trace_v2(conn_.raw(), 0, nullptr, nullptr); }
  // Statements run, by the table each reads.
  const std::map<std::string, int>& by_table() const { return by_table_; }

 private:
  static int on_statement(unsigned, void* self, void* statement, void*) {
    const std::string sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    const auto from = sql.find(" FROM ");
    if (sql.rfind("SELECT", 0) == 0 && from != std::string::npos) {
      const auto start = from + 6;
      ++static_cast<SelectCounter*>(self)
            ->by_table_[sql.substr(start, sql.find(' ', start) - start)];
    }
    return 0;
  }

  Connection& conn_;
  std::map<std::string, int> by_table_;
};

TEST_F(HandLoaderTest, ReadsEachTableOncePerBatchOfFiveHundredIds) {
  std::vector<std::string> ids;
  for (int i = 0; i < 1234; ++i) {
    ids.push_back("h" + std::to_string(i));
    add_hand(ids.back());
  }
  conn_.commit();
  {
    SelectCounter counter(conn_);
    EXPECT_EQ(load_hands_bulk(conn_, ids).size(), 1234u);
    // Batches of 500, 500 and 234 ids: three statements on each table.
    EXPECT_EQ(counter.by_table(),
              (std::map<std::string, int>{{"actions", 3}, {"hand_players", 3}, {"hands", 3}}));
  }
  {
    SelectCounter counter(conn_);
    EXPECT_EQ(load_actions_and_winnings(conn_, ids).size(), 1234u);
    EXPECT_EQ(counter.by_table(),
              (std::map<std::string, int>{{"actions", 3}, {"hand_players", 3}}));
  }
  {
    // Exactly 500 ids are one batch; one more starts a second.
    SelectCounter counter(conn_);
    load_hands_bulk(conn_, std::vector<std::string>(ids.begin(), ids.begin() + 500));
    EXPECT_EQ(counter.by_table().at("hands"), 1);
  }
  {
    SelectCounter counter(conn_);
    load_hands_bulk(conn_, std::vector<std::string>(ids.begin(), ids.begin() + 501));
    EXPECT_EQ(counter.by_table().at("hands"), 2);
  }
}

}  // namespace
}  // namespace quillrake::database
