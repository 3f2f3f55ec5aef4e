/*
 * Checks the loaders that turn rows of hands, hand_players and actions into models::Hand, using a
 * real database file in a temporary directory. The fixture writes the rows with plain SQL, so the
 * expected values do not depend on any import code. The batch tests give the loader a scope that
 * opens its own read-only connection to the same file, so rows must be committed before such a
 * load can see them. What the bulk load returns on the fixture's connection is the yardstick for
 * the batched load. Card text decoding is checked separately, without a database.
 */
#include "database/hand_loader.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/errors.h"
#include "database/poker_database.h"
#include "database/readonly_connection.h"

namespace quillrake::database {
namespace {

class HandLoaderTest : public ::testing::Test {
 protected:
  HandLoaderTest() : conn_((std::filesystem::path(dir_.path().toStdString()) / "l.db").string()) {
    conn_.exec_script(schema_sql());
  }

  // Stores one hand with two players and two actions, but leaves the commit to the caller, so that
  // a loop of a thousand hands need not commit after each one. Bob has a NULL stack and no cards,
  // which gives every hand both the filled and the empty form of those columns.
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
    // Sequence number 1 goes in before 0, so reading the rows in insert order would give the wrong
    // action first.
    conn_.execute(
        "INSERT INTO actions (hand_id, street, player_name, action, amount, sequence_no) VALUES "
        "(?, 'PREFLOP', 'bob', 'Fold', NULL, 1), (?, 'PREFLOP', 'alice', 'Post SB', 0.01, 0)",
        id, id);
  }

  // Declared before the connection because members are built in this order and destroyed in
  // reverse: the directory exists when the file is opened and is removed only after the connection
  // is gone.
  QTemporaryDir dir_;
  Connection conn_;
};

TEST_F(HandLoaderTest, LoadsOneHandFieldForField) {
  add_hand("h1", "[\"2\\u2663\", \"T\\u2666\", \"J\\u2660\"]");
  // Fills the tournament columns that add_hand leaves out of its insert.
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
  // Bob's NULL stack must come back as an absent value; a zero would be a different statement
  // about the player.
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
  // 1234 is more than two batches of 500, so the ids cross two batch boundaries.
  for (int i = 0; i < 1234; ++i) {
    ids.push_back("h" + std::to_string(i));
    add_hand(ids.back());
  }
  conn_.commit();
  // The repeated h7 stands at position 1234, in the third batch, while its first mention is in the
  // first batch. The 1236 ids asked for, less this repeat and the unknown one, give 1234 hands.
  ids.push_back("h7");
  ids.push_back("missing");
  auto hands = load_hands_bulk(conn_, ids);
  EXPECT_EQ(hands.size(), 1234u);
  EXPECT_EQ(hands.at("h1233").players.size(), 2u);
  EXPECT_TRUE(load_hands_bulk(conn_, {}).empty());

  // Where the bulk load leaves an unknown id out of its result, this loader gives it an entry with
  // no actions and no winnings, so the size equals the number of distinct ids asked for.
  auto aw = load_actions_and_winnings(conn_, {"h3", "missing"});
  ASSERT_EQ(aw.size(), 2u);
  EXPECT_EQ(aw.at("h3").first.size(), 2u);
  // The fallback of -1.0 tells a stored win of zero apart from a player with no entry.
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
  // The windows hold 500, 500 and 234 hands. The callback gets no extra empty window at the end.
  EXPECT_EQ(windows, 3);
}

TEST_F(HandLoaderTest, StoredWindowsFollowRowIdsAndEndEmpty) {
  for (const char* id : {"c", "a", "b"}) add_hand(id);
  conn_.commit();
  // The second value of the pair is the position to pass to the next call; 0 starts before the
  // first row.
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
  // An empty window returns the position it was given, so a caller that keeps asking does not lose
  // its place or start over.
  EXPECT_EQ(after_none, after_second);
}

TEST_F(HandLoaderTest, EveryLoaderGivesSeatsAndWinningsInStoredOrderNotByName) {
  for (const char* id : {"s1", "s2"}) {
    conn_.execute("INSERT INTO hands (hand_id, played_at, board) VALUES (?, ?, '[]')",
                  std::string(id), std::string("2024-05-06T07:08:09"));
    // The stored order zoe, adam, mia matches no obvious sort: by name it would be adam, mia, zoe,
    // and by seat mia, zoe, adam. A loader that sorts by either one fails below.
    conn_.execute(
        "INSERT INTO hand_players (hand_id, player_name, seat, winnings) VALUES "
        "(?, 'zoe', 4, 1.5), (?, 'adam', 6, 0.0), (?, 'mia', 1, 0.25)",
        std::string(id), std::string(id), std::string(id));
  }
  conn_.commit();
  const std::vector<std::string> stored = {"zoe", "adam", "mia"};
  const std::vector<models::NameAmounts::Entry> winnings = {
      {"zoe", 1.5}, {"adam", 0.0}, {"mia", 0.25}};
  const auto names = [](const models::Hand& hand) {
    std::vector<std::string> out;
    for (const auto& p : hand.players) out.push_back(p.name);
    return out;
  };
  // Collects the same hand s1 as each loader returns it, with a label that names the loader in a
  // failure message.
  std::vector<std::pair<std::string, models::Hand>> loaded;
  loaded.emplace_back("load_hand", *load_hand(conn_, "s1"));
  loaded.emplace_back("load_hands_bulk", load_hands_bulk(conn_, {"s2", "s1"}).at("s1"));
  loaded.emplace_back("load_stored_window", load_stored_window(conn_, 0, 5).first.at(0));
  for (bool list : {false, true}) {
    std::vector<models::Hand> got;
    BatchLoadOptions options;
    options.list_columns_only = list;
    // Two ids fit in one batch, so the sink runs once and can simply assign. The ids are asked for
    // as s2, s1, which puts s1 at index 1 although it was stored first.
    load_hands_in_batches(
        [this](const std::function<void(Connection&)>& work) { work(conn_); }, {"s2", "s1"},
        [&](size_t, size_t, std::vector<models::Hand>&& hands) { got = std::move(hands); },
        options);
    ASSERT_EQ(got.size(), 2u);
    loaded.emplace_back(list ? "batches, list columns" : "batches", got.at(1));
  }
  for (const auto& [how, hand] : loaded) {
    EXPECT_EQ(hand.hand_id, "s1") << how;
    EXPECT_EQ(names(hand), stored) << how;
    EXPECT_EQ(hand.winnings.entries(), winnings) << how;
    EXPECT_EQ(hand.players.at(0).seat, 4) << how;
  }
  EXPECT_EQ(load_actions_and_winnings(conn_, {"s2"}).at("s2").second.entries(), winnings);
}

// Counts the SELECT statements run on a connection while it lives.
class SelectCounter {
 public:
  // SQLite keeps one trace callback per connection, and a new one replaces the old, so two
  // counters must not overlap on the same connection. The tests give each counter its own block
  // for this reason.
  explicit SelectCounter(Connection& conn) : conn_(conn) {
    sqlite3_trace_v2(conn_.raw(), SQLITE_TRACE_STMT, &SelectCounter::on_statement, this);
  }
  // SQLite holds this object's address as the callback context, and a copy would unregister the
  // callback in its destructor while the first counter still needs it.
  SelectCounter(const SelectCounter&) = delete;
  SelectCounter& operator=(const SelectCounter&) = delete;
  // A zero mask and null callback end the tracing, so SQLite cannot call into a destroyed counter.
  ~SelectCounter() { sqlite3_trace_v2(conn_.raw(), 0, nullptr, nullptr); }
  // Statements run, by the table each reads.
  const std::map<std::string, int>& by_table() const { return by_table_; }

 private:
  // For this trace event the third argument is the prepared statement. Text that does not begin
  // with SELECT, or has no FROM between blanks, is not counted.
  static int on_statement(unsigned, void* self, void* statement, void*) {
    const std::string sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    const auto from = sql.find(" FROM ");
    if (sql.rfind("SELECT", 0) == 0 && from != std::string::npos) {
      // Skips the six characters of " FROM ", then takes the word up to the next blank: "SELECT x
      // FROM hands WHERE y" counts under hands. If the table name ends the text, find returns npos
      // and substr stops at the end of the string.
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
    // The exact comparison of the map also shows that this loader does not read the hands table at
    // all.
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

// What load_hands_in_batches gave its sink, by first position.
struct Batches {
  // Several workers may deliver at once, and in no fixed order. The lock guards the map, and its
  // key puts the batches back into list order.
  std::mutex mutex;
  std::map<size_t, std::pair<size_t, std::vector<models::Hand>>> by_first;
  // The returned function holds a pointer to this object, which must therefore outlive the load.
  BatchSink sink() {
    return [this](size_t first, size_t count, std::vector<models::Hand>&& hands) {
      std::lock_guard lock(mutex);
      by_first.emplace(first, std::pair(count, std::move(hands)));
    };
  }
};

class BatchLoadTest : public HandLoaderTest {
 protected:
  std::string path() const {
    return (std::filesystem::path(dir_.path().toStdString()) / "l.db").string();
  }
  // Each call opens a read-only connection that lives just as long as the work passed to it, and
  // counts itself, so a test can tell how many were opened. The path is copied into the function,
  // but the counter is reached through the fixture.
  ConnectionScope own_connections() {
    const std::string file = path();
    return [file, this](const std::function<void(Connection&)>& work) {
      ++opened_;
      ReadOnlyConnection ro(file);
      work(ro.conn);
    };
  }
  // Atomic because the scope may run on several worker threads at the same time.
  std::atomic<int> opened_{0};
};

TEST_F(BatchLoadTest, BatchesOfFiveHundredPositionsAsTheBulkLoadReadsThem) {
  std::vector<std::string> ids;
  for (int i = 0; i < 1234; ++i) {
    ids.push_back("h" + std::to_string(i));
    add_hand(ids.back());
  }
  conn_.exec_script("UPDATE hands SET raw_text = 'PokerStars Hand #1' WHERE hand_id = 'h5'");
  conn_.commit();
  // These three lines overwrite h700, h900 and h10, which are then in the list no more. The first
  // batch covers 500 positions but only 499 distinct hands, since h11 stands at both 10 and 11;
  // the second also yields 499, as one position is unknown.
  ids[700] = "missing";
  ids[900] = "h3";  // named twice, in two batches
  ids[10] = "h11";  // and twice in one
  const auto whole = load_hands_bulk(conn_, ids);
  for (int workers : {1, 3}) {
    Batches got;
    BatchLoadOptions options;
    options.workers = workers;
    opened_ = 0;
    load_hands_in_batches(own_connections(), ids, got.sink(), options);
    // One connection per worker, not per batch: a single worker reads all three batches through
    // the one it opened.
    EXPECT_EQ(opened_.load(), workers) << workers;
    ASSERT_EQ(got.by_first.size(), 3u) << workers;
    // The count passed to the sink is of positions in the list, including unknown and repeated
    // ids, so it can exceed the number of hands delivered.
    EXPECT_EQ(got.by_first.at(0).first, 500u);
    EXPECT_EQ(got.by_first.at(500).first, 500u);
    EXPECT_EQ(got.by_first.at(1000).first, 234u);
    // Each batch's hands are those of its positions, each once, in position order, and equal to
    // what the bulk load reads.
    for (const auto& [first, batch] : got.by_first) {
      std::vector<std::string> expected;
      // Rebuilds the expected ids from the positions alone, skipping unknown ids and later
      // repeats. h3 is expected in both the first and second batch, because repeats are dropped
      // within a batch and not across them.
      for (size_t i = first; i < first + batch.first; ++i) {
        if (whole.count(ids[i]) &&
            std::find(expected.begin(), expected.end(), ids[i]) == expected.end())
          expected.push_back(ids[i]);
      }
      std::vector<std::string> loaded;
      for (const auto& hand : batch.second) {
        loaded.push_back(hand.hand_id);
        EXPECT_EQ(hand, whole.at(hand.hand_id)) << hand.hand_id;
      }
      EXPECT_EQ(loaded, expected) << first;
    }
  }
  // A smaller batch size cuts the list into batches of that size, each read as above.
  {
    Batches got;
    BatchLoadOptions options;
    options.workers = 3;
    options.batch_size = 300;
    load_hands_in_batches(own_connections(), ids, got.sink(), options);
    std::vector<std::pair<size_t, size_t>> shape;
    for (const auto& [first, batch] : got.by_first) {
      shape.emplace_back(first, batch.first);
      std::set<std::string> expected;
      for (size_t i = first; i < first + batch.first; ++i)
        if (whole.count(ids[i])) expected.insert(ids[i]);
      std::set<std::string> loaded;
      for (const auto& hand : batch.second) {
        loaded.insert(hand.hand_id);
        EXPECT_EQ(hand, whole.at(hand.hand_id)) << hand.hand_id;
      }
      EXPECT_EQ(loaded, expected) << first;
      // The sets above would hide a hand delivered twice; comparing the sizes reveals it.
      EXPECT_EQ(batch.second.size(), expected.size()) << first;
    }
    EXPECT_EQ(shape, (std::vector<std::pair<size_t, size_t>>{
                         {0, 300}, {300, 300}, {600, 300}, {900, 300}, {1200, 34}}));
  }
  // With only a list's columns, the hand is the same but for the fields no list cell reads,
  // which keep their defaults.
  conn_.exec_script(
      "UPDATE hands SET native_currency = '\u00a3', native_big_blind = 0.015, button_seat = 2, "
      "total_pot = 0.3, rake = 0.01, table_name = 'Ares', table_size = 6, small_blind = 0.01, "
      "native_small_blind = 0.008, session_type = 'tournament', tournament_id = 't1', "
      "buy_in = 5, fee = 0.5 WHERE hand_id = 'h5'");
  conn_.commit();
  // Read again because the update has changed h5 since the earlier bulk load.
  const models::Hand h5_whole = load_hands_bulk(conn_, {"h5"}).at("h5");
  Batches lean;
  BatchLoadOptions options;
  options.list_columns_only = true;
  load_hands_in_batches(own_connections(), {"h5", "h6"}, lean.sink(), options);
  ASSERT_EQ(lean.by_first.at(0).second.size(), 2u);
  models::Hand h5 = lean.by_first.at(0).second.front();
  const models::Hand defaults;
  // The checks against the defaults must come before the assignments further down, which overwrite
  // these same fields.
  EXPECT_EQ(h5.raw_text, defaults.raw_text);
  EXPECT_EQ(h5.table_name, defaults.table_name);
  EXPECT_EQ(h5.table_size, defaults.table_size);
  EXPECT_EQ(h5.game_type, defaults.game_type);
  EXPECT_EQ(h5.currency, defaults.currency);
  EXPECT_EQ(h5.session_type, defaults.session_type);
  EXPECT_FALSE(h5.players.front().stack);
  // What the cells read is as the whole load has it.
  EXPECT_EQ(h5.native_currency, "\u00a3");
  EXPECT_EQ(h5.button_seat, 2);
  // Copies in just the fields that the list load leaves out. The comparison of whole hands that
  // follows then proves every other compared field equal, without naming each one.
  h5.raw_text = h5_whole.raw_text;
  h5.table_name = h5_whole.table_name;
  h5.table_size = h5_whole.table_size;
  h5.game_type = h5_whole.game_type;
  h5.currency = h5_whole.currency;
  h5.small_blind = h5_whole.small_blind;
  h5.native_small_blind = h5_whole.native_small_blind;
  h5.session_type = h5_whole.session_type;
  h5.tournament_id = h5_whole.tournament_id;
  h5.buy_in = h5_whole.buy_in;
  h5.fee = h5_whole.fee;
  for (size_t i = 0; i < h5.players.size(); ++i) h5.players[i].stack = h5_whole.players[i].stack;
  EXPECT_EQ(h5, h5_whole);
  // An empty list loads nothing and opens nothing.
  opened_ = 0;
  Batches none;
  load_hands_in_batches(own_connections(), {}, none.sink());
  EXPECT_TRUE(none.by_first.empty());
  EXPECT_EQ(opened_.load(), 0);
}

TEST_F(BatchLoadTest, DamagedHandsAreReportedAndTheFirstFailureEndsTheLoad) {
  std::vector<std::string> ids;
  for (int i = 0; i < 1100; ++i) {
    ids.push_back("h" + std::to_string(i));
    add_hand(ids.back());
  }
  // One board is cut off inside a string, and one player's cards are an object where a list
  // belongs. h600 falls in the second batch and h1050 in the third.
  conn_.exec_script(
      "UPDATE hands SET board = '[\"A' WHERE hand_id = 'h600';"
      "UPDATE hand_players SET hole_cards = '{}' WHERE hand_id = 'h1050' AND player_name = "
      "'alice'");
  conn_.commit();
  LoadProblems problems;
  Batches got;
  BatchLoadOptions options;
  options.workers = 2;
  options.problems = &problems;
  load_hands_in_batches(own_connections(), ids, got.sink(), options);
  // Two workers may report in either order. Sorted as text, h1050 comes before h600, since '1' is
  // less than '6'.
  std::sort(problems.begin(), problems.end());
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0].first, "h1050");
  EXPECT_EQ(problems[0].second,
            "stored hole cards of alice cannot be read: not a JSON list of card texts");
  EXPECT_EQ(problems[1].first, "h600");
  // Just the damaged hand is left out; the other 499 of its batch still arrive.
  EXPECT_EQ(got.by_first.at(500).second.size(), 499u);

  // A sink that fails stops every worker; the failure comes back.
  std::atomic<int> sunk{0};
  EXPECT_THROW(load_hands_in_batches(
                   own_connections(), ids,
                   [&](size_t, size_t, std::vector<models::Hand>&&) {
                     ++sunk;
                     throw std::runtime_error("sink full");
                   },
                   options),
               std::runtime_error);
  // Each of the two workers may already be delivering a batch when the first failure occurs, so
  // two calls are possible, but the third batch must not reach the sink.
  EXPECT_LE(sunk.load(), 2);
  // So does a connection that cannot be opened.
  EXPECT_THROW(load_hands_in_batches(
                   [](const std::function<void(Connection&)>& work) {
                     // The failure arises in the scope itself, before any work starts, and must
                     // still reach the caller with its own type.
                     ReadOnlyConnection ro("/no/such/folder/x.db");
                     work(ro.conn);
                   },
                   ids, got.sink()),
               SqliteError);
}

TEST_F(BatchLoadTest, TheHookSeesEachBatchFirstAndTheStopFlagEndsBetweenBatches) {
  std::vector<std::string> ids;
  for (int i = 0; i < 1600; ++i) {
    ids.push_back("h" + std::to_string(i));
    add_hand(ids.back());
  }
  conn_.commit();
  std::atomic<bool> stop{false};
  std::vector<size_t> hooked;
  Batches got;
  BatchLoadOptions options;
  options.stop = &stop;
  options.before_batch = [&](size_t first) {
    hooked.push_back(first);
    if (first == 1000) stop = true;  // asked while the third batch starts: it is not read
  };
  load_hands_in_batches(own_connections(), ids, got.sink(), options);
  // The 1600 ids make four batches. The hook is not called for position 1500, because the load
  // ends once the flag is seen.
  EXPECT_EQ(hooked, (std::vector<size_t>{0, 500, 1000}));
  // Only the batches at 0 and 500 were delivered. Stopping this way is not an error, so the call
  // returns normally.
  EXPECT_EQ(got.by_first.size(), 2u);
}

TEST(DecodeCards, TheWrittenFormAndAnyOtherJsonListReadAlike) {
  // On the left a doubled backslash is a JSON escape that the decoder must resolve; a single one
  // is turned into the character by the compiler. The pairs thus compare escaped text with plain
  // UTF-8.
  const std::pair<const char*, std::vector<std::string>> good[] = {
      {"[\"A\\u2660\", \"K\\u2666\"]", {"A\u2660", "K\u2666"}},
      {"[\"10\\u2665\"]", {"10\u2665"}},
      {" [ ] ", {}},
      {"[]", {}},
      {"[\"A\u2660\",\"K\u2666\"]", {"A\u2660", "K\u2666"}},  // raw UTF-8, no blank
      {"[\"Q\\u2663\", \"x\\\"y\"]", {"Q\u2663", "x\"y"}},    // another escape
      {"[\"\\ud83c\\udca1\"]", {"\U0001F0A1"}},               // a surrogate pair
      {"[\r\"A\\u2660\"\r]", {"A\u2660"}},
  };
  for (const auto& [text, cards] : good) EXPECT_EQ(decode_cards(std::string(text)), cards) << text;
  // A NULL column and an empty text both mean no cards and are not errors.
  EXPECT_TRUE(decode_cards(std::nullopt).empty());
  EXPECT_TRUE(decode_cards(std::string()).empty());
  // In order: an unclosed string, a number as an element, an object, an escape with two hex digits
  // where four are needed, a trailing comma, text after the list, and the JSON word null, which is
  // refused although a NULL column is accepted.
  for (const char* bad : {"[\"A", "[1]", "{}", "[\"A\\u26\"]", "[\"A\", ]", "[\"A\"] x", "null"}) {
    EXPECT_THROW(decode_cards(std::string(bad)), base::ValueError) << bad;
  }
}

}  // namespace
}  // namespace quillrake::database
