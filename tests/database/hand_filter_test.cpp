/*
 * Tests how a JSON filter specification turns into SQL conditions on a player's hand rows, and how
 * many hands each option would leave. A small fixed set of hands goes into a temporary database
 * once per suite, and the tests then query it without changing it. One table of cases checks which
 * hands a specification keeps, while the remaining tests look at the generated text, its
 * parameters and the option counts. Expected values are worked out by hand from the fixture, so
 * changing a row there means recounting several of them.
 */
#include "database/hand_filter.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "base/errors.h"
#include "database/poker_database.h"

namespace quillrake::database {
namespace {

using base::Json;
using Ids = std::set<std::string>;

// One stats row of our fixture; null facts are left out of `facts`.
struct Row {
  // The id repeats when two players have a row for the same hand, as Hero and Villain1 do for h1.
  std::string hand_id;
  std::string player = "Hero";
  Json facts;  // column -> value
};

// Seven hands of the hero plus one opponent's row, chosen so that each key separates them.
const std::vector<Row>& fixture_rows() {
  // Several values sit on an edge: h3 wins 0.002, too little to count as won; h5 has five players
  // on the flop, beyond the last option; h2 has vpip 0 but saw the flop; and h3 and h4 lie on
  // either side of midnight. The nested pairs become a JSON object because each starts with a
  // string.
  static const std::vector<Row> rows = {
      {"h1", "Hero", {{"position", "BTN"},      {"vpip", 1},
                      {"saw_flop", 1},          {"turn_reached", 1},
                      {"river_reached", 0},     {"reached_showdown", 0},
                      {"flop_is_ip", 1},        {"pot_type", "srp"},
                      {"pf_role", "opener"},    {"flop_players", 2},
                      {"flop_line", "B"},       {"flop_suits", "rainbow"},
                      {"flop_paired", 0},       {"flop_high", "A"},
                      {"hole_notation", "AKs"}, {"pot_bb", 6.5},
                      {"eff_bb", 100.0},        {"flop_spr", 15.0},
                      {"profit", 1.5},          {"stakes_label", "$0.25/$0.50"},
                      {"source", "ipoker"},     {"played_at", "2024-03-04T22:30:00"}}},
      {"h2", "Hero", {{"position", "SB"},       {"vpip", 0},
                      {"saw_flop", 1},          {"turn_reached", 1},
                      {"river_reached", 1},     {"reached_showdown", 1},
                      {"flop_is_ip", 0},        {"pot_type", "limped"},
                      {"pf_role", "blind"},     {"flop_players", 3},
                      {"flop_line", "XC"},      {"flop_suits", "twotone"},
                      {"flop_paired", 1},       {"flop_high", "K"},
                      {"hole_notation", "72o"}, {"pot_bb", 3.0},
                      {"eff_bb", 50.0},         {"flop_spr", 16.0},
                      {"profit", -2.0},         {"stakes_label", "$0.50/$1.00"},
                      {"source", "pokerstars"}, {"played_at", "2024-03-10T09:15:00"}}},
      {"h3",
       "Hero",
       {{"position", "BTN/SB"},
        {"vpip", 1},
        {"saw_flop", 1},
        {"flop_is_ip", 0},
        {"pot_type", "3bet"},
        {"pf_role", "3bettor"},
        {"flop_players", 2},
        {"flop_line", "XR"},
        {"flop_suits", "mono"},
        {"flop_paired", 0},
        {"flop_high", "Q"},
        {"hole_notation", "QQ"},
        {"pot_bb", 20.0},
        {"eff_bb", 40.0},
        {"flop_spr", 2.0},
        {"profit", 0.002},
        {"stakes_label", "$0.25/$0.50"},
        {"source", "ggpoker"},
        {"played_at", "2024-03-05T23:59:00"}}},
      {"h4",
       "Hero",
       {{"position", "BB"},
        {"vpip", 0},
        {"saw_flop", 0},
        {"pot_type", "srp"},
        {"pf_role", "folded"},
        {"pot_bb", 2.5},
        {"profit", 0.0},
        {"stakes_label", "$0.25/$0.50"},
        {"source", "ipoker"},
        {"played_at", "2024-03-06T00:05:00"}}},
      {"h5",
       "Hero",
       {{"position", "CO"},
        {"vpip", 1},
        {"saw_flop", 1},
        {"flop_is_ip", 1},
        {"pot_type", "4bet"},
        {"pf_role", "4bettor"},
        {"flop_players", 5},
        {"flop_line", "CF"},
        {"flop_suits", "rainbow"},
        {"flop_paired", 1},
        {"flop_high", "low"},
        {"hole_notation", "88"},
        {"pot_bb", 50.0},
        {"eff_bb", 200.0},
        {"flop_spr", 1.0},
        {"profit", -50.0},
        {"stakes_label", "$0.50/$1.00"},
        {"source", "ipoker"},
        {"played_at", "2024-03-07T12:00:00"}}},
      // Stored before the filter facts existed; a tournament hand without profit.
      {"h6",
       "Hero",
       {{"position", "UTG"}, {"vpip", 0}, {"saw_flop", 0}, {"played_at", "2024-03-08T15:00:00"}}},
      {"h7",
       "Hero",
       {{"position", "BTN"},
        {"vpip", 1},
        {"saw_flop", 0},
        {"pot_type", "3bet"},
        {"pf_role", "opener"},
        {"pot_bb", 9.0},
        {"eff_bb", 100.0},
        {"profit", -1.25},
        {"stakes_label", "$0.25/$0.50"},
        {"source", "ipoker"},
        {"played_at", "2024-03-09T18:00:00"}}},
      {"h1",
       "Villain1",
       {{"position", "CO"},
        {"vpip", 1},
        {"saw_flop", 1},
        {"pf_role", "caller"},
        {"profit", -1.5},
        {"played_at", "2024-03-04T22:30:00"}}},
  };
  return rows;
}

// The fields stand in the column order of preflop_actors, since the insert below names no columns.
struct Actor {
  const char* hand_id;
  const char* player;
  const char* position;
  const char* action;
};
// In h1 the CO player calls and the SB player 3-bets, so a filter for a CO 3-bettor must not match
// by combining the two. Hero appears too, to show that the hero's own actions are left out. Hands
// h4 and h6 have no entry, so no villain filter can match them.
constexpr Actor ACTORS[] = {
    {"h1", "Hero", "BTN", "open"},     {"h1", "Villain1", "CO", "call"},
    {"h1", "Villain5", "SB", "3bet"},  {"h2", "Villain2", "BTN", "limp"},
    {"h3", "Villain3", "BB", "3bet"},  {"h5", "VillainA", "UTG", "open"},
    {"h5", "VillainB", "BTN", "3bet"}, {"h5", "Hero", "CO", "4bet"},
    {"h7", "Hero", "BTN", "open"},     {"h7", "VillainC", "CO", "3bet"},
};

// The alias s is the one the filter conditions use for the stats row. The single placeholder takes
// the one value in SCOPE_PARAMS, and it keeps Villain1's row for h1 out of the results.
const std::string SCOPE = "s.player_name = ?";
const std::vector<SqlValue> SCOPE_PARAMS = {std::string("Hero")};

// The database is built per suite and not per test, as building it is the slow part. FilterKeyTest
// inherits these functions and is a suite of its own, so it gets a fresh build through the same
// pointers.
class HandFilterDb : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new QTemporaryDir();
    db_ = new PokerDatabase((std::filesystem::path(dir_->path().toStdString()) / "f.db").string());
    std::set<std::string> hands;
    for (const Row& row : fixture_rows()) {
      // Hand h1 has two stats rows but may enter the hands table once. The source given there is
      // the same for all hands, so the site cases, which leave out h2, h3 and h6, depend on the
      // source in the stats row.
      if (hands.insert(row.hand_id).second) {
        db_->conn.execute("INSERT INTO hands (hand_id, source) VALUES (?, 'ipoker')", row.hand_id);
      }
      // Column list and placeholder list grow together, one entry per fact. A column missing from
      // the facts is left out of the insert and stays null.
      std::string columns = "hand_id, player_name";
      std::string marks = "?, ?";
      for (const auto& [column, value] : row.facts.items()) {
        columns += ", " + column;
        marks += ", ?";
      }
      Statement st = db_->conn.prepare("INSERT INTO hand_player_stats (" + columns + ") VALUES (" +
                                       marks + ")");
      // SQLite numbers parameters from 1. The two fixed ones come first, so the facts start at 3.
      st.bind(1, row.hand_id).bind(2, row.player);
      int index = 3;
      // Walks the facts in the same order as the loop above, which is what pairs each value with
      // its column.
      for (const auto& [column, value] : row.facts.items()) {
        // Binds by JSON type, so 1 is stored as an integer and 6.5 as a real. The last branch
        // expects a number.
        if (value.is_string())
          st.bind(index++, value.get<std::string>());
        else if (value.is_number_integer())
          st.bind(index++, value.get<std::int64_t>());
        else
          st.bind(index++, value.get<double>());
      }
      st.run();
    }
    for (const Actor& a : ACTORS) {
      db_->conn.execute("INSERT INTO preflop_actors VALUES (?, ?, ?, ?)", a.hand_id, a.player,
                        a.position, a.action);
    }
    db_->conn.commit();
  }
  static void TearDownTestSuite() {
    // The database goes first, so that its file is closed before the directory is deleted.
    delete db_;
    delete dir_;
  }

  // Returns a set, so cases compare which hands are kept and not the order in which the query
  // gives them.
  static Ids match(const Json& spec) {
    auto ids = matching_hand_ids(db_->conn, SCOPE, SCOPE_PARAMS, spec);
    return Ids(ids.begin(), ids.end());
  }

  static QTemporaryDir* dir_;
  static PokerDatabase* db_;
};
QTemporaryDir* HandFilterDb::dir_ = nullptr;
PokerDatabase* HandFilterDb::db_ = nullptr;

// Expected wherever a filter has no effect. It includes h6, whose facts are mostly null, so a
// condition added by mistake would tend to lose it.
const Ids ALL = {"h1", "h2", "h3", "h4", "h5", "h6", "h7"};

// The specification is kept as text and parsed in the test, so a case also covers how JSON values
// arrive.
struct FilterCase {
  const char* name;
  const char* spec;  // JSON text
  Ids expected;
};
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name << " " << c.spec; }

class FilterKeyTest : public HandFilterDb, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(FilterKeyTest, KeepsExactlyTheExpectedHands) {
  const FilterCase& c = GetParam();
  EXPECT_EQ(match(Json::parse(c.spec)), c.expected);
}

// Ranges such as pot include both ends: [3, 6.5] keeps h2 at 3.0 and h1 at 6.5. Hours leave out
// the upper end, so [0, 22] stops before h1 at 22:30, and a range running backwards keeps nothing.
// The player option 4 means four or more, which is how h5 with five matches. A flop line letter
// matches anywhere in the line, so C finds both XC and CF. Values a key does not know are ignored,
// and a key left with none filters nothing.
INSTANTIATE_TEST_SUITE_P(
    EachKey, FilterKeyTest,
    ::testing::Values(
        FilterCase{"played", R"({"played": true})", {"h1", "h2", "h3", "h5", "h7"}},
        // Heads-up rows carry "BTN/SB", which is neither "BTN" nor "SB".
        FilterCase{"pos", R"({"pos": ["BTN", "BB"]})", {"h1", "h4", "h7"}},
        FilterCase{"pos_sb", R"({"pos": ["SB"]})", {"h2"}},
        // The hero's own actor row never counts as the villain.
        FilterCase{"vpos", R"({"vpos": ["BTN"]})", {"h2", "h5"}},
        FilterCase{"vact", R"({"vact": ["3bet"]})", {"h1", "h3", "h5", "h7"}},
        // One opponent seated CO who 3-bet, not a CO caller beside an SB 3-bettor.
        FilterCase{"vpos_vact", R"({"vpos": ["CO"], "vact": ["3bet"]})", {"h7"}},
        FilterCase{"pot_type", R"({"pot_type": ["srp", "3bet"]})", {"h1", "h3", "h4", "h7"}},
        FilterCase{"role", R"({"role": ["opener"]})", {"h1", "h7"}},
        FilterCase{"street_flop", R"({"street": "flop"})", {"h1", "h2", "h3", "h5"}},
        FilterCase{"street_turn", R"({"street": "turn"})", {"h1", "h2"}},
        FilterCase{"street_river", R"({"street": "river"})", {"h2"}},
        FilterCase{"street_showdown", R"({"street": "showdown"})", {"h2"}},
        FilterCase{"street_unknown", R"({"street": "preflop"})", ALL},
        FilterCase{"ip", R"({"ipoop": "ip"})", {"h1", "h5"}},
        FilterCase{"oop", R"({"ipoop": "oop"})", {"h2", "h3"}},
        FilterCase{"ipoop_unknown", R"({"ipoop": "middle"})", ALL},
        FilterCase{"flop_players_2", R"({"flop_players": ["2"]})", {"h1", "h3"}},
        FilterCase{"flop_players_4_plus", R"({"flop_players": ["3", "4"]})", {"h2", "h5"}},
        FilterCase{"flop_line", R"({"flop_line": ["B", "C"]})", {"h1", "h2", "h5"}},
        FilterCase{"flop_line_r", R"({"flop_line": ["R", "Q"]})", {"h3"}},
        FilterCase{"flop_line_unrecognised", R"({"flop_line": ["Q", "bet"]})", ALL},
        FilterCase{"flop_suits", R"({"flop_suits": ["mono"]})", {"h3"}},
        FilterCase{"paired", R"({"flop_paired": ["paired"]})", {"h2", "h5"}},
        FilterCase{"unpaired", R"({"flop_paired": ["unpaired"]})", {"h1", "h3"}},
        FilterCase{"flop_high", R"({"flop_high": ["low", "A"]})", {"h1", "h5"}},
        FilterCase{"holes", R"({"holes": ["AKs", "88"]})", {"h1", "h5"}},
        FilterCase{"pot_closed", R"({"pot": [3, 6.5]})", {"h1", "h2"}},
        FilterCase{"pot_low_only", R"({"pot": [10, null]})", {"h3", "h5"}},
        FilterCase{"pot_high_only", R"({"pot": [null, 3]})", {"h2", "h4"}},
        FilterCase{"pot_open", R"({"pot": [null, null]})", ALL},
        FilterCase{"eff", R"({"eff": [50, 100]})", {"h1", "h2", "h7"}},
        FilterCase{"spr", R"({"spr": [null, 2]})", {"h3", "h5"}},
        FilterCase{"won", R"({"result": ["won"]})", {"h1"}},
        FilterCase{"lost", R"({"result": ["lost"]})", {"h2", "h5", "h7"}},
        // A null profit (the tournament row) counts as even.
        FilterCase{"even", R"({"result": ["even"]})", {"h3", "h4", "h6"}},
        FilterCase{"result_unrecognised", R"({"result": ["draw"]})", ALL},
        FilterCase{"stakes", R"({"stakes": ["$0.50/$1.00"]})", {"h2", "h5"}},
        FilterCase{"sites", R"({"sites": ["ipoker"]})", {"h1", "h4", "h5", "h7"}},
        FilterCase{"days", R"({"days": ["Sun", "Wed", "Someday"]})", {"h2", "h4"}},
        FilterCase{"days_unrecognised", R"({"days": ["Someday"]})", ALL},
        FilterCase{"hours_late", R"({"hours": [22, 24]})", {"h1", "h3"}},
        FilterCase{"hours_upper_excluded", R"({"hours": [0, 22]})", {"h2", "h4", "h5", "h6", "h7"}},
        FilterCase{"hours_no_wrap", R"({"hours": [23, 1]})", {}},
        FilterCase{
            "combined", R"({"pos": ["BTN"], "result": ["lost"], "sites": ["ipoker"]})", {"h7"}},
        FilterCase{"no_filter_values",
                   R"({"played": false, "pos": [], "street": "", "role": "any", "eff": null,
                       "flop_players": 0, "spr": [null, null], "unknown_key": ["x"]})",
                   ALL}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(HandFilterDb, FilterTextKeepsSpecOrderVillainLastAndValuesAsParameters) {
  // The villain key comes first here although its condition must come last, and the hole text
  // holds a quote and SQL to show that it travels as a parameter.
  Json spec = Json::parse(
      R"({"vact": ["3bet"], "result": ["won"], "holes": ["x') OR 1=1 --"], "pot": [2, null],
          "street": "turn"})");
  SqlFragment sql = filter_sql(spec);
  // The fragment opens with AND so that it can be added straight after a scope condition.
  EXPECT_EQ(sql.text.rfind(" AND ", 0), 0u);
  // Won begins at half a cent, which is why h3 with 0.002 counts as even.
  size_t result = sql.text.find("s.profit >= 0.005");
  size_t holes = sql.text.find("s.hole_notation IN (?)");
  size_t pot = sql.text.find("s.pot_bb >= ?");
  size_t street = sql.text.find("s.turn_reached = 1");
  size_t villain = sql.text.find("EXISTS");
  // Checked first because a failed search gives the largest possible position. Once the villain
  // condition is known to exist, the rising order below also proves that the other four were
  // found.
  ASSERT_NE(villain, std::string::npos);
  EXPECT_TRUE(result < holes && holes < pot && pot < street && street < villain) << sql.text;
  EXPECT_EQ(sql.text.find("1=1"), std::string::npos);
  // Three parameters for five keys: the result and street conditions are fixed text. They follow
  // the order of the placeholders, so the villain's action is last although it opens the
  // specification.
  EXPECT_EQ(sql.params, (std::vector<SqlValue>{std::string("x') OR 1=1 --"), std::int64_t{2},
                                               std::string("3bet")}));
  EXPECT_TRUE(match(spec).empty());

  EXPECT_EQ(filter_sql(Json::object()).text, "");
  // An unknown letter or an empty list yields empty text and not a condition that fails for all
  // hands.
  EXPECT_EQ(filter_sql(Json::parse(R"({"flop_line": ["x"], "result": []})")).text, "");
  // A range with both ends null does not count as active, and the remaining keys keep the order of
  // the specification.
  EXPECT_EQ(active_keys(Json::parse(R"({"pos": ["BB"], "eff": [null, null], "days": ["Mon"]})")),
            (std::vector<std::string>{"pos", "days"}));
}

TEST_F(HandFilterDb, SkipLeavesOutOneKeyOrOneHalfOfTheVillainCondition) {
  Json spec = Json::parse(R"({"vpos": ["CO"], "vact": ["3bet"], "pos": ["BTN"]})");
  // Leaving out vpos drops the position test but keeps the action test, so the EXISTS condition
  // remains with one half.
  SqlFragment no_vpos = filter_sql(spec, std::string("vpos"));
  EXPECT_EQ(no_vpos.text.find("pa.position"), std::string::npos);
  EXPECT_NE(no_vpos.text.find("pa.action IN (?)"), std::string::npos);
  // The position BTN comes before 3bet although pos is written last, because the villain condition
  // closes the text.
  EXPECT_EQ(no_vpos.params, (std::vector<SqlValue>{std::string("BTN"), std::string("3bet")}));
  SqlFragment no_pos = filter_sql(spec, std::string("pos"));
  EXPECT_EQ(no_pos.text.find("s.position"), std::string::npos);
}

TEST_F(HandFilterDb, FlopPlayersThatIsNotAWholeNumberFails) {
  // Unlike an unknown flop line letter, which is ignored, a player count that cannot be read as a
  // number raises an error.
  EXPECT_THROW(filter_sql(Json::parse(R"({"flop_players": ["two"]})")), base::ValueError);
}

TEST_F(HandFilterDb, OptionCountsApplyEveryOtherKey) {
  auto counts = option_counts(db_->conn, SCOPE, SCOPE_PARAMS, Json::object());
  using Counts = std::map<std::string, long long>;
  // BTN counts h1 and h7, and the heads-up seat BTN/SB has its own entry. CO is 1, since
  // Villain1's CO row is outside the scope.
  EXPECT_EQ(counts.options["pos"],
            (Counts{{"BB", 1}, {"BTN", 2}, {"BTN/SB", 1}, {"CO", 1}, {"SB", 1}, {"UTG", 1}}));
  // Even takes in h3 with 0.002, h4 with 0.0 and h6 with no profit at all.
  EXPECT_EQ(counts.options["result"], (Counts{{"even", 3}, {"lost", 3}, {"won", 1}}));
  // The five players of h5 are counted under 4, in line with what choosing that option keeps.
  // Hands without a flop have no count here.
  EXPECT_EQ(counts.options["flop_players"], (Counts{{"2", 2}, {"3", 1}, {"4", 1}}));
  EXPECT_EQ(counts.options["flop_paired"], (Counts{{"paired", 2}, {"unpaired", 2}}));
  // A line adds to each letter in it: B, XC, XR and CF give seven counts from four hands, with C
  // and X at 2.
  EXPECT_EQ(counts.options["flop_line"],
            (Counts{{"B", 1}, {"C", 2}, {"F", 1}, {"R", 1}, {"X", 2}}));
  EXPECT_EQ(
      counts.options["days"],
      (Counts{{"Fri", 1}, {"Mon", 1}, {"Sat", 1}, {"Sun", 1}, {"Thu", 1}, {"Tue", 1}, {"Wed", 1}}));
  // Counts opponents' rows: BTN comes from h2 and h5, CO from h1 and h7. Hero's own seats are left
  // out.
  EXPECT_EQ(counts.options["vpos"],
            (Counts{{"BB", 1}, {"BTN", 2}, {"CO", 2}, {"SB", 1}, {"UTG", 1}}));
  EXPECT_EQ(counts.options["holes"].size(), 4u);  // null notations left out
  // Five hands count as played: h1, h3, h5 and h7 through vpip, and h2 because it saw the flop.
  // Hands h4 and h6 did neither.
  EXPECT_EQ(counts.played, 5);

  // A key's own counts ignore its choices; the other keys' counts follow them.
  auto one = option_counts(db_->conn, SCOPE, SCOPE_PARAMS, Json::parse(R"({"pos": ["BTN"]})"));
  auto two =
      option_counts(db_->conn, SCOPE, SCOPE_PARAMS, Json::parse(R"({"pos": ["BTN", "SB"]})"));
  EXPECT_EQ(one.options["pos"], counts.options["pos"]);
  EXPECT_EQ(two.options["pos"], counts.options["pos"]);
  // On BTN there remain h1, which won 1.5, and h7, which lost 1.25. The result option without a
  // hand stays in the list with 0.
  EXPECT_EQ(one.options["result"], (Counts{{"even", 0}, {"lost", 1}, {"won", 1}}));
  // Adding SB brings in h2, a loss of 2.0, so lost rises from 1 to 2.
  EXPECT_EQ(two.options["result"], (Counts{{"even", 0}, {"lost", 2}, {"won", 1}}));
  EXPECT_EQ(one.played, 2);

  // Villain counts restricted by the other villain key, on the same actor row.
  auto by_action =
      option_counts(db_->conn, SCOPE, SCOPE_PARAMS, Json::parse(R"({"vact": ["3bet"]})"));
  // The action filter keeps the 3-bettors: SB in h1, BB in h3, BTN in h5 and CO in h7. CO falls
  // from 2 to 1, since the CO player in h1 merely called.
  EXPECT_EQ(by_action.options["vpos"], (Counts{{"BB", 1}, {"BTN", 1}, {"CO", 1}, {"SB", 1}}));
  // The action counts ignore their own choice, so call, limp and open still show. The one open is
  // the UTG player in h5; Hero's opens and 4-bet are not counted.
  EXPECT_EQ(by_action.options["vact"],
            (Counts{{"3bet", 4}, {"call", 1}, {"limp", 1}, {"open", 1}}));
}

TEST_F(HandFilterDb, FactsMissingCountsRowsWithoutRole) {
  // Within the scope, h6 is the one row without pf_role, the column whose absence marks a hand
  // stored without filter facts.
  EXPECT_EQ(facts_missing(db_->conn, SCOPE, SCOPE_PARAMS), 1);
}

}  // namespace
}  // namespace quillrake::database
