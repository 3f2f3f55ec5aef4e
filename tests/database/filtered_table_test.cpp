// The By Position table under a hand filter, made from the rows the filter facts name, against
// the plain path that reads every row of the scope with the filter's conditions.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_writer.h"
#include "database/database_fixture.h"
#include "database/hand_filter.h"
#include "database/stats_formula.h"
#include "database/stats_queries.h"
#include "database/stats_summary.h"
#include "database/summary_check.h"

namespace quillrake::database {
namespace {

using base::Json;
using detail::filter_facts_tables;
using detail::PlainStatsOnly;

const std::string HERO(core::parsers::DEMO_HERO);

// The table by the filter facts and by the plain path; `by_facts` says whether the facts are to
// make it.
void expect_plain_table(PokerDatabase& db, const Scope& scope, const HandFilterSpec& spec,
                        bool by_facts) {
  SCOPED_TRACE(base::write_json(spec, base::JSON_DATABASE));
  const long long before = filter_facts_tables();
  const FormulaTable got = position_table_query(db, scope, spec);
  EXPECT_EQ(filter_facts_tables() > before, by_facts);
  FormulaTable plain;
  {
    PlainStatsOnly only;
    plain = position_table_query(db, scope, spec);
  }
  EXPECT_EQ(filter_facts_tables(), before + (by_facts ? 1 : 0));
  // Every sum exact on both paths: the same rows give the same table to the bit, in whatever
  // order they were read.
  EXPECT_EQ(got, plain);
}

// Demo hands with the values that make sums depend on their order and the buckets awkward:
// profits of 1e16 beside cents (a double sum in another order gives another result), reals in
// counting columns, the heads-up button, rows without a position, a big blind of 0 and rows
// without a profit, a second site, days spread over half a year.
class FilteredTable : public test::DatabaseTest<> {
 protected:
  void SetUp() override {
    import_demo(300);
    for (const char* edit : {
             "UPDATE hand_player_stats SET played_at = strftime('%Y-%m-%dT%H:%M:%S', played_at, "
             "'+' || (rowid * 7 % 180) || ' days')",
             "UPDATE hand_player_stats SET profit = 1e16 WHERE rowid % 17 = 0",
             "UPDATE hand_player_stats SET profit = -1e16 WHERE rowid % 17 = 8",
             "UPDATE hand_player_stats SET profit = 0.01 * (rowid % 13) - 0.05 WHERE rowid % 5 = 0",
             "UPDATE hand_player_stats SET vpip = 0.5, flop_cbet_opp = 2.25 WHERE rowid % 19 = 0",
             "UPDATE hand_player_stats SET position = 'BTN/SB' WHERE position = 'SB' AND rowid % 3 "
             "= 0",
             "UPDATE hand_player_stats SET position = NULL WHERE rowid % 11 = 0",
             "UPDATE hand_player_stats SET big_blind = 0 WHERE rowid % 23 = 0",
             "UPDATE hand_player_stats SET profit = NULL, ev = NULL WHERE rowid % 29 = 0",
             "UPDATE hand_player_stats SET source = 'stars' WHERE rowid % 4 = 0",
         })
      db_.conn.execute(edit);
    db_.conn.commit();
    sample_ = test::sample_scope_values(db_.conn, "hand_player_stats", HERO);
  }

  /// The days, stakes and villain the scopes are drawn from.
  test::ScopeSample sample_;
};

// Filters a panel could set, over scopes of the hero and a villain: each table the plain one.
TEST_F(FilteredTable, RandomFiltersAndScopesGiveThePlainTableToTheBit) {
  std::mt19937_64 random(20261228);
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  const auto subset = [&](const std::vector<std::string>& values) {
    Json out = Json::array();
    for (const auto& v : values)
      if (pick(3) == 0) out.push_back(v);
    return out;
  };
  const std::vector<std::string> positions = {"UTG", "MP", "CO", "BTN", "SB", "BB"};
  const long long span = base::days_from_civil(sample_.last) - base::days_from_civil(sample_.first);
  int matched_none = 0, matched_some = 0;
  for (int n = 0; n < 120; ++n) {
    Json spec = Json::object();
    const auto maybe = [&](const char* key, Json value) {
      if (pick(4) == 0) spec[key] = std::move(value);
    };
    maybe("played", true);
    maybe("vpos", subset(positions));
    maybe("vact", subset({"open", "limp", "call", "3bet", "4bet"}));
    maybe("pot_type", subset({"limped", "srp", "3bet", "4bet"}));
    maybe("role", subset({"opener", "caller", "3bettor", "4bettor", "blind", "folded"}));
    maybe("street", std::vector<std::string>{"flop", "turn", "river", "showdown"}[pick(4)]);
    maybe("flop_players", subset({"2", "3", "4"}));
    maybe("flop_line", subset({"B", "X", "C", "R", "F"}));
    maybe("ipoop", pick(2) ? "ip" : "oop");
    maybe("flop_suits", subset({"rainbow", "twotone", "mono"}));
    maybe("flop_high", subset({"A", "K", "Q", "J", "low"}));
    maybe("pot", Json::array({Json(static_cast<double>(pick(12))), Json()}));
    maybe("result", subset({"won", "lost", "even"}));
    maybe("days", subset({"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}));
    maybe("hours", Json::array({static_cast<int>(pick(12)), static_cast<int>(12 + pick(13))}));
    if (filter_sql(spec).text.empty()) spec["pot_type"] = Json::array({"3bet"});

    Scope scope = Scope::of(pick(4) == 0 ? sample_.villain : HERO);
    if (pick(2) == 0) {
      base::Date a = base::add_days(
          sample_.first, static_cast<long long>(pick(static_cast<std::size_t>(span) + 1)));
      base::Date b = base::add_days(
          sample_.first, static_cast<long long>(pick(static_cast<std::size_t>(span) + 1)));
      if (b < a) std::swap(a, b);
      scope = scope.during(a, b);
    }
    if (pick(3) == 0) scope = scope.at_stake(sample_.stakes[pick(sample_.stakes.size())]);
    if (pick(3) == 0) scope = scope.on_site(pick(2) ? "demo" : "stars");
    if (pick(4) == 0) scope = scope.of_type("cash");
    if (pick(5) == 0) scope = scope.at_position(positions[pick(positions.size())]);
    SCOPED_TRACE("case " + std::to_string(n));
    expect_plain_table(db_, scope, spec, true);
    ++(position_table_query(db_, scope, spec).all.hand_count == 0 ? matched_none : matched_some);
  }
  // The draw reaches both ends: filters that keep rows and filters that keep none.
  EXPECT_GT(matched_some, 30);
  EXPECT_GT(matched_none, 10);
}

// The rows' table read in slices side by side on connections of their own is the one
// statement's to the bit, with stored values the engine converts (text where numbers belong),
// and an integer sum past 64 bits fails alike.
TEST_F(FilteredTable, SlicesReadSideBySideGiveTheOneStatementsTable) {
  db_.conn.execute("UPDATE hand_player_stats SET flop_cbet = 'x' WHERE rowid % 31 = 0");
  db_.conn.execute("UPDATE hand_player_stats SET big_blind = '0.5abc' WHERE rowid % 37 = 0");
  db_.conn.execute("UPDATE hand_player_stats SET profit = '2.5' WHERE rowid % 41 = 0");
  db_.conn.commit();
  const auto rowids_of = [&](const std::string& where) {
    std::vector<std::int64_t> rowids;
    Statement st = db_.conn.prepare("SELECT s.rowid FROM hand_player_stats s" +
                                    (where.empty() ? "" : " WHERE " + where) + " ORDER BY 1");
    while (st.step()) rowids.push_back(st.column_int64(0));
    return rowids;
  };
  for (const std::string& where :
       {"s.player_name = '" + HERO + "'", std::string("s.pot_type = '3bet'"), std::string()}) {
    SCOPED_TRACE(where);
    detail::Conditions rows;
    if (!where.empty()) rows.add(where);
    const FormulaTable one = detail::formula_table(db_.conn, rows);
    const std::vector<std::int64_t> rowids = rowids_of(where);
    ASSERT_GT(rowids.size(), 100u);
    for (unsigned parts : {1u, 2u, 3u, 7u})
      EXPECT_EQ(detail::formula_table_of_rows(db_.conn, rowids, parts), one) << parts << " slices";
  }

  db_.conn.execute("UPDATE hand_player_stats SET three_bet = 4611686018427387904 WHERE rowid <= 2");
  db_.conn.commit();
  for (unsigned parts : {1u, 2u}) {
    try {
      detail::formula_table_of_rows(db_.conn, rowids_of(""), parts);
      ADD_FAILURE() << "no error in " << parts << " slices";
    } catch (const SqliteError& e) {
      EXPECT_NE(std::string(e.what()).find("integer overflow"), std::string::npos) << e.what();
    }
  }
}

struct PlainCase {
  const char* name;
  const char* spec;
  bool hero = true;  // else every player's rows
};
void PrintTo(const PlainCase& c, std::ostream* os) { *os << c.name; }

class FilteredTablePlain : public FilteredTable, public ::testing::WithParamInterface<PlainCase> {};

// What the facts do not compare exactly, and scopes of more than one player, stay on the plain
// path.
TEST_P(FilteredTablePlain, IsLeftToThePlainPath) {
  const PlainCase& c = GetParam();
  expect_plain_table(db_, c.hero ? Scope::of(HERO) : Scope::pool_of(HERO),
                     HandFilterSpec::parse(c.spec), false);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilteredTablePlain,
    ::testing::Values(PlainCase{"a_number_as_a_pot_type", R"({"pot_type": [3]})"},
                      PlainCase{"a_real_of_flop_players", R"({"flop_players": [2.0]})"},
                      PlainCase{"the_pool", R"({"pot_type": ["3bet"]})", false}),
    [](const auto& p) { return std::string(p.param.name); });

// A stored value of another type than the facts compare leaves every filter of that scope to
// the plain path.
TEST_F(FilteredTable, AnOddStoredValueLeavesTheScopeToThePlainPath) {
  db_.conn.execute(
      "UPDATE hand_player_stats SET flop_suits = CAST(flop_suits AS BLOB) WHERE rowid = "
      "(SELECT MIN(rowid) FROM hand_player_stats WHERE player_name = '" +
      HERO + "' AND flop_suits IS NOT NULL)");
  db_.conn.commit();
  expect_plain_table(db_, Scope::of(HERO), HandFilterSpec::parse(R"({"pot_type": ["3bet"]})"),
                     false);
}

// Copies of the first three of the hero's 3-bet pots, committed through a connection of its
// own (as the live importer writes).
void commit_three_more(const std::string& path) {
  PokerDatabase other(path);
  const std::string copied = "SELECT hand_id FROM hand_player_stats WHERE player_name = '" + HERO +
                             "' AND pot_type = '3bet' AND instr(hand_id, '#') = 0 ORDER BY rowid "
                             "LIMIT 3";
  other.conn.execute(
      "INSERT INTO hands (hand_id, source) SELECT hand_id || '#2', source FROM "
      "hands WHERE hand_id IN (" +
      copied + ")");
  other.conn.execute(
      "INSERT INTO hand_player_stats (hand_id, player_name, played_at, position, pot_type, "
      "profit, big_blind, vpip) SELECT hand_id || '#2', player_name, played_at, position, "
      "pot_type, profit, big_blind, vpip FROM hand_player_stats WHERE player_name = '" +
      HERO + "' AND hand_id IN (" + copied + ")");
  other.conn.commit();
}

const HandFilterSpec& three_bet() {
  static const HandFilterSpec spec = HandFilterSpec::parse(R"({"pot_type": ["3bet"]})");
  return spec;
}

// A commit of another connection after the facts were read: the next table holds its rows.
TEST_F(FilteredTable, RowsCommittedSinceTheFactsWereReadCount) {
  const long long before = position_table_query(db_, Scope::of(HERO), three_bet()).all.hand_count;
  commit_three_more(db_path());
  EXPECT_EQ(position_table_query(db_, Scope::of(HERO), three_bet()).all.hand_count, before + 3);
  expect_plain_table(db_, Scope::of(HERO), three_bet(), true);
}

// The commit lands between the facts' reading and the table's: the rowids the facts gave do not
// name the new rows, so the table is made again from facts read afresh.
TEST_F(FilteredTable, RowsCommittedWhileTheTableIsReadCount) {
  const long long before = position_table_query(db_, Scope::of(HERO), three_bet()).all.hand_count;
  struct Hook {
    std::string path;
    int commits = 0;
  } hook{db_path()};
  // The trace runs as a statement starts, before it takes its snapshot.
  sqlite3_trace_v2(
      db_.conn.raw(), SQLITE_TRACE_STMT,
      [](unsigned, void* context, void*, void* sql) {
        auto* h = static_cast<Hook*>(context);
        if (h->commits == 0 && std::string_view(static_cast<const char*>(sql)).find("json_each") !=
                                   std::string_view::npos) {
          ++h->commits;
          commit_three_more(h->path);
        }
        return 0;
      },
      &hook);
  const FormulaTable table = position_table_query(db_, Scope::of(HERO), three_bet());
  sqlite3_trace_v2(db_.conn.raw(), 0, nullptr, nullptr);
  ASSERT_EQ(hook.commits, 1);
  EXPECT_EQ(table.all.hand_count, before + 3);
  PlainStatsOnly only;
  EXPECT_EQ(table, position_table_query(db_, Scope::of(HERO), three_bet()));
}

}  // namespace
}  // namespace quillrake::database
