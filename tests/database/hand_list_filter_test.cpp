/*
 * Checks a filter session over a fixed list of hands by comparing its answers with those of
 * matching_hand_ids and option_counts for the same list and filter. The fixtures write stats rows
 * through one connection and commit, after which the session opens the same file by path and sees
 * only what was committed. A small hand-made data set covers filters, options, bad input, threads,
 * rebuilds and closing, while a generated one is large enough for sliced reading.
 */
#include "database/hand_list_filter.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <future>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/errors.h"
#include "database/poker_database.h"

namespace quillrake::database {
namespace {

using base::Json;

// One row of hand_player_stats. The defaults let a test name only the leading fields; a NULL role
// or pot type has to be given explicitly as std::nullopt, as for h3 below.
struct StatsRow {
  std::string hand_id;
  std::string player;
  std::optional<std::string> stakes;
  std::optional<std::string> source;
  std::optional<double> pot_bb;
  std::optional<std::string> position;
  std::optional<std::string> pf_role = "opener";
  std::optional<std::string> pot_type = "srp";
  int saw_flop = 0;
};

// A profile database in a folder of its own, written through a connection of the test's.
class SessionDb : public ::testing::Test {
 protected:
  explicit SessionDb(const std::string& folder = "db") {
    const auto dir = std::filesystem::path(tmp_.path().toStdString()) / folder;
    // SQLite creates a missing database file but not a missing folder, so the folder must exist
    // before the database is opened.
    std::filesystem::create_directories(dir);
    path_ = (dir / "qv_poker.db").string();
    db_.emplace(path_);
  }

  void add(const StatsRow& r) {
    // The hand row comes before the stats row that refers to it. OR IGNORE lets a second player be
    // added to the same hand, as happens with h1.
    db_->conn.execute("INSERT OR IGNORE INTO hands (hand_id) VALUES (?)", r.hand_id);
    db_->conn.execute(
        "INSERT INTO hand_player_stats (hand_id, player_name, played_at, stakes_label, source,"
        " pot_bb, position, pf_role, pot_type, saw_flop) VALUES (?, ?, '2024-05-01T10:00:00', ?,"
        " ?, ?, ?, ?, ?, ?)",
        r.hand_id, r.player, r.stakes, r.source, r.pot_bb, r.position, r.pf_role, r.pot_type,
        r.saw_flop);
  }
  void actor(const std::string& hand_id, const std::string& player, const std::string& position,
             const std::string& action) {
    db_->conn.execute("INSERT INTO preflop_actors VALUES (?, ?, ?, ?)", hand_id, player, position,
                      action);
  }
  void commit() { db_->conn.commit(); }

  // What the two functions answer for the same list, through a scope table of the test's own.
  std::pair<std::vector<std::string>, FilterOptionCounts> reference(
      const std::vector<std::string>& ids, const std::string& subject, const Json& spec) {
    Connection conn(path_);
    conn.exec_script("CREATE TEMP TABLE scope (hand_id TEXT PRIMARY KEY)");
    for (const auto& id : ids) conn.execute("INSERT OR IGNORE INTO temp.scope VALUES (?)", id);
    const std::vector<SqlValue> params = {subject};
    auto matched = matching_hand_ids(conn, HandListFilter::SCOPE_SQL, params, spec);
    std::sort(matched.begin(), matched.end());
    return {matched, option_counts(conn, HandListFilter::SCOPE_SQL, params, spec)};
  }

  QTemporaryDir tmp_;
  std::string path_;
  // Optional because the path is known only once the constructor body has made the folder. It is
  // declared after tmp_, so the database closes before the directory is removed.
  std::optional<PokerDatabase> db_;
};

class HandListFilterTest : public SessionDb {
 protected:
  HandListFilterTest() {
    add({"h1", "Hero", "$0.50/$1.00", "pokerstars", 4.0, "BTN", "opener", "3bet", 1});
    add({"h2", "Hero", "$0.25/$0.50", "ipoker", 10.01, "SB", "caller", "srp", 1});
    add({"h3", "Hero", "€0.25/€0.50", "ggpoker", std::nullopt, "BB", std::nullopt, std::nullopt});
    add({"h4", "Hero", "£0.10/£0.25", "coinpoker", 2.0, "CO"});
    add({"h5", "Hero", "$0.25/$0.50", "demo", 7.5, "BTN", "3bettor", "3bet", 1});
    add({"h6", "Hero", std::nullopt, "grosvenor_xml", 1.0, "UTG"});
    add({"h1", "Villain", "$0.50/$1.00", "pokerstars", 4.0, "BB"});
    add({"h7", "Villain", "$1/$2", "ipoker", 99.0, "BTN"});  // not the subject's hand
    actor("h1", "Villain", "BB", "3bet");
    actor("h1", "Hero", "BTN", "open");
    actor("h5", "Other", "CO", "call");
    commit();
  }
  // Holds the awkward cases on purpose: h2 appears twice, h7 has a row for Villain only, and
  // "missing" is not in the database.
  const std::vector<std::string> ids_ = {"h1", "h2", "h3", "h4", "h5", "h6", "h7", "h2", "missing"};
};

struct RunCase {
  const char* name;
  const char* spec;
};
// GoogleTest finds this function by its name and uses it to show the case in test output, where it
// would otherwise print the raw bytes of the struct.
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name << " " << c.spec; }

class HandListFilterRun : public HandListFilterTest,
                          public ::testing::WithParamInterface<RunCase> {};

TEST_P(HandListFilterRun, EqualsTheTwoFunctions) {
  HandListFilter session(path_, ids_, "Hero");
  const Json spec = Json::parse(GetParam().spec);
  const auto run = session.run(spec);
  ASSERT_TRUE(run.has_value());
  auto ids = run->ids;
  std::sort(ids.begin(), ids.end());
  const auto [matched, counts] = reference(ids_, "Hero", spec);
  EXPECT_EQ(ids, matched);
  EXPECT_EQ(run->counts.options, counts.options);
  EXPECT_EQ(run->counts.played, counts.played);
  // The count is a separate call and must agree with the number of ids that run returns.
  EXPECT_EQ(session.count(spec), static_cast<long long>(matched.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Specs, HandListFilterRun,
    ::testing::Values(RunCase{"none", "{}"}, RunCase{"pot type", R"({"pot_type": ["3bet"]})"},
                      RunCase{"villain", R"({"vpos": ["BB"], "vact": ["3bet"]})"},
                      RunCase{"played and pot", R"({"played": true, "pot": [3, null]})"},
                      RunCase{"a number as a position", R"({"pos": [1], "sites": ["ipoker"]})"},
                      RunCase{"stakes the list lacks", R"({"stakes": ["$5/$10"]})"}));

TEST_F(HandListFilterTest, TheListsOwnHandsOnly) {
  HandListFilter session(path_, ids_, "Hero");
  const auto run = session.run(Json::object());
  ASSERT_TRUE(run.has_value());
  auto ids = run->ids;
  std::sort(ids.begin(), ids.end());
  // h7 is listed but holds no row of the subject; "missing" holds no row at all; h2 once.
  EXPECT_EQ(ids, (std::vector<std::string>{"h1", "h2", "h3", "h4", "h5", "h6"}));
  // BB comes from Villain in h1 and CO from Other in h5. Hero's own opening from BTN in h1 is not
  // counted as an opponent's position.
  EXPECT_EQ(run->counts.options.at("vpos"),
            (std::map<std::string, long long>{{"BB", 1}, {"CO", 1}}));
}

TEST_F(HandListFilterTest, OptionsOfTheListInTheDatabasesOrder) {
  HandListFilter session(path_, ids_, "Hero");
  const HandListOptions options = session.options();
  // The subject's rows alone (not h7's villain row), each label once.
  EXPECT_EQ(options.stakes,
            (std::vector<std::string>{"$0.50/$1.00", "$0.25/$0.50", "€0.25/€0.50", "£0.10/£0.25"}));
  EXPECT_EQ(options.sources, (std::vector<std::string>{"pokerstars", "ipoker", "ggpoker",
                                                       "coinpoker", "demo", "grosvenor_xml"}));
  // This is the pot of h2. The 99.0 of h7 belongs to Villain's row and must not count.
  EXPECT_EQ(options.largest_pot, 10.01);
  EXPECT_EQ(options.missing, 1);  // h3 has no preflop role
}

TEST_F(HandListFilterTest, AMalformedSpecFailsThatCallOnly) {
  HandListFilter session(path_, ids_, "Hero");
  EXPECT_THROW(session.run(Json{{"flop_players", {"two"}}}), base::ValueError);
  EXPECT_THROW(session.count(Json{{"flop_players", {"two"}}}), base::ValueError);
  // The session must still work after the two failures; h1 and h5 are Hero's two hands on BTN.
  const auto run = session.run(Json{{"pos", {"BTN"}}});
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(run->ids.size(), 2u);
}

TEST_F(HandListFilterTest, CallsFromSeveralThreadsAnswerAsOne) {
  HandListFilter session(path_, ids_, "Hero");
  const std::vector<Json> specs = {Json::object(), Json{{"pot_type", {"3bet"}}},
                                   Json{{"pos", {"BTN", "SB"}}}, Json{{"pos", {1}}}};
  // Answers taken on one thread before any concurrency starts, to serve as the reference.
  std::vector<long long> expected;
  for (const Json& spec : specs) expected.push_back(session.count(spec));
  std::vector<std::future<bool>> calls;
  for (int t = 0; t < 8; ++t) {
    // std::launch::async forces a real thread, where the default policy could defer the work until
    // get(). The index t is captured by value because the loop changes it while the threads run.
    calls.push_back(std::async(std::launch::async, [&, t] {
      bool same = true;
      for (int n = 0; n < 25; ++n) {
        // Shifts the filters by thread, so different ones are asked at the same time: thread 0
        // starts with filter 0 and thread 1 with filter 1, each going round all four.
        const std::size_t k = static_cast<std::size_t>(t + n) % specs.size();
        same = same && session.count(specs[k]) == expected[k];
        same = same && !session.options().stakes.empty();
      }
      return same;
    }));
  }
  for (auto& c : calls) EXPECT_TRUE(c.get());
}

TEST_F(HandListFilterTest, ARebuildIsSeen) {
  HandListFilter session(path_, ids_, "Hero");
  // Asking before the change makes the session read the old rows first, so the later answer of 1
  // shows that it noticed the new generation and did not reuse them.
  EXPECT_EQ(session.count(Json{{"pos", {"MP"}}}), 0);
  // A rebuild rewrites the rows and moves the generation.
  db_->conn.execute("UPDATE hand_player_stats SET position = 'MP' WHERE hand_id = 'h4'");
  db_->conn.execute(
      "INSERT OR REPLACE INTO derived_state (key, value) VALUES ('stats_rebuild_generation', '7')");
  commit();
  EXPECT_EQ(session.count(Json{{"pos", {"MP"}}}), 1);
}

TEST_F(HandListFilterTest, ClosedSessionFails) {
  HandListFilter session(path_, ids_, "Hero");
  session.close();
  EXPECT_THROW(session.run(Json::object()), std::runtime_error);
  EXPECT_THROW(session.options(), std::runtime_error);
}

// A database path with the characters a URI gives meaning to opens that file, read-only.
class HandListFilterPath : public SessionDb {
 protected:
  // In a URI, an unescaped "?" starts the query, "#" starts the fragment and "%" starts an escape,
  // so the path would be cut off or misread unless these characters were encoded.
  HandListFilterPath() : SessionDb("odd ?name#100%") {
    add({"h1", "Hero", "$1/$2", "ipoker", 3.0, "BTN"});
    commit();
  }
};

TEST_F(HandListFilterPath, OpensTheFileItNames) {
  HandListFilter session(path_, {"h1"}, "Hero");
  EXPECT_EQ(session.count(Json::object()), 1);
  EXPECT_EQ(session.options().stakes, std::vector<std::string>{"$1/$2"});
}

TEST_F(HandListFilterPath, AMissingFileFailsToOpen) {
  // By default SQLite would create the missing file and open it empty. The session must report an
  // error instead of showing an empty list.
  EXPECT_THROW(HandListFilter((std::filesystem::path(path_).parent_path() / "none.db").string(),
                              {"h1"}, "Hero"),
               SqliteError);
}

// A list large enough to be read in slices on connections side by side.
class HandListFilterLarge : public SessionDb {};

TEST_F(HandListFilterLarge, SlicedReadingEqualsTheFunctions) {
  std::vector<std::string> ids;
  const char* positions[] = {"UTG", "MP", "CO", "BTN", "SB", "BB"};
  const char* stakes[] = {"$0.25/$0.50", "$0.50/$1.00", "$1/$2"};
  const std::size_t n = HandListFilter::PARALLEL_FROM + 1000;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string id = "L" + std::to_string(i);
    ids.push_back(id);
    // The remainders spread the values evenly: hand L3 gets $0.25/$0.50, a pot of 3 and BTN, so it
    // meets both conditions of the last filter below.
    add({id, "Hero", stakes[i % 3], "ipoker", static_cast<double>(i % 37), positions[i % 6],
         i % 9 ? "opener" : "caller", i % 4 ? "srp" : "3bet", static_cast<int>(i % 2)});
    // Only every third hand gets an opponent. Since i is a multiple of 3, that is either MP with a
    // call, as for L0, or SB with a 3bet, as for L3.
    if (i % 3 == 0) actor(id, "V", positions[(i + 1) % 6], i % 2 ? "3bet" : "call");
  }
  commit();
  HandListFilter session(path_, ids, "Hero");
  // The last filter holds a number the facts cannot compare: the engine answers it over the
  // session's own table.
  for (const Json& spec : {Json::object(), Json{{"vpos", {"MP", "BB"}}, {"pot", {10, 20}}},
                           Json{{"pos", {1, "BTN"}}, {"stakes", {"$0.25/$0.50"}}}}) {
    const auto run = session.run(spec);
    ASSERT_TRUE(run.has_value());
    auto got = run->ids;
    std::sort(got.begin(), got.end());
    const auto [matched, counts] = reference(ids, "Hero", spec);
    // Guards against a filter that matches nothing, for which the comparisons would hold without
    // testing the slices. L12, with a pot of 12 and an opponent in MP, is one match for the second
    // filter.
    EXPECT_FALSE(matched.empty()) << spec.dump();
    EXPECT_EQ(got, matched) << spec.dump();
    EXPECT_EQ(run->counts.options, counts.options) << spec.dump();
    EXPECT_EQ(session.count(spec), static_cast<long long>(matched.size())) << spec.dump();
  }
  // L0, L1 and L2 bring the three labels in this order, so joining the slices must keep the order
  // of the database.
  EXPECT_EQ(session.options().stakes,
            (std::vector<std::string>{"$0.25/$0.50", "$0.50/$1.00", "$1/$2"}));
}

}  // namespace
}  // namespace quillrake::database
