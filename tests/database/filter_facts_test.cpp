/*
 * Checks that filters answered from facts loaded into memory give the same hands, totals and
 * option counts as the SQL queries. One part fills a database with random rows once per suite, and
 * expect_same runs each filter both ways and compares. Further tests cover filters the facts must
 * refuse, and loading split over several connections. The cache tests use a small database of
 * their own, because they change rows between calls. Expected values mostly come from the queries
 * on the same data, so new row values or filters need no hand-worked results.
 */
#include "database/filter_facts.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "database/poker_database.h"

namespace quillrake::database {
namespace {

using base::Json;

// Stats rows of one player drawn from every value the filters compare, nulls included, plus a
// few stored oddities (heads-up positions, seven flop players, a pairing flag of 2, dates in
// other forms, profits on the result thresholds), and the opponents' actor rows.
class FilterFactsDb : public ::testing::Test {
 protected:
  // Runs once for each suite built on this fixture, so the derived parameterized suites each get a
  // freshly built database. The tests of a suite share it and must only read it.
  static void SetUpTestSuite() {
    dir_ = new QTemporaryDir();
    db_ = new PokerDatabase((std::filesystem::path(dir_->path().toStdString()) / "f.db").string());
    // The fixed seed repeats the same rows on every run with a given standard library. Adding,
    // removing or reordering a draw below shifts all the later ones.
    std::mt19937_64 rng(20240304);
    const auto pick = [&rng](std::initializer_list<SqlValue> values) {
      std::vector<SqlValue> v(values);
      return v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(rng)];
    };
    // A default-made value is the NULL entry in the lists below.
    const SqlValue none;
    const auto t = [](const char* s) { return SqlValue(std::string(s)); };
    const auto i = [](long long v) { return sql_int(v); };
    const auto d = [](double v) { return SqlValue(v); };
    Statement hand = db_->conn.prepare("INSERT INTO hands (hand_id, source) VALUES (?, 'demo')");
    Statement row = db_->conn.prepare(
        "INSERT INTO hand_player_stats (hand_id, player_name, played_at, position, pot_type,"
        " pf_role, flop_suits, flop_high, hole_notation, stakes_label, source, flop_players,"
        " flop_paired, pot_bb, eff_bb, flop_spr, vpip, saw_flop, turn_reached, river_reached,"
        " reached_showdown, flop_is_ip, profit, flop_line)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Statement actor = db_->conn.prepare("INSERT INTO preflop_actors VALUES (?, ?, ?, ?)");
    for (int n = 0; n < ROWS; ++n) {
      // The product is reduced modulo ROWS before the addition, so n = 1 gives H100419 and n = 4
      // gives H100176. 7919 is a prime that does not divide ROWS, so no id repeats, yet the ids do
      // not rise with insertion order.
      const std::string id = "H" + std::to_string(100000 + n * 7919 % ROWS);
      hand.bind(1, id);
      hand.run();
      hand.reset();
      // The order must match the 24 columns of the INSERT, since values are bound by position.
      // Each column is drawn on its own, so rows no real hand could have also occur, such as a
      // river reached without a flop. Every eleventh row belongs to another player and must stay
      // out of the hero's results.
      const std::vector<SqlValue> values = {
          t(id.c_str()),
          t(n % 11 == 0 ? "Other" : "Hero"),
          pick({t("2024-03-04T22:30:00"), t("2024-03-10T09:15:00"), t("2024-03-05T23:59:59"),
                t("2024-03-06 00:05:00"), t("2024-02-29T13:00:00"), t("2024-02-30T10:00:00"),
                t("2024-03-07T12:00:00.750"), t("2024-03-09T18:00"), t("2460000.5"), none,
                t("not a date"), t("2023-12-31T24:00:00")}),
          pick({t("UTG"), t("MP"), t("CO"), t("BTN"), t("SB"), t("BB"), t("BTN/SB"), none}),
          pick({t("limped"), t("srp"), t("3bet"), t("4bet"), none}),
          pick({t("opener"), t("caller"), t("3bettor"), t("4bettor"), t("limper"), t("blind"),
                t("folded"), none}),
          pick({t("rainbow"), t("twotone"), t("mono"), none}),
          pick({t("A"), t("K"), t("Q"), t("J"), t("low"), none}),
          pick({t("AKs"), t("AKo"), t("QQ"), t("72o"), t("T9s"), t("22"), none}),
          pick({t("$0.25/$0.50"), t("$0.50/$1.00"), t("€1/€2"), none}),
          pick({t("ipoker"), t("pokerstars"), t("ggpoker"), none}),
          pick({i(2), i(3), i(4), i(5), i(7), i(0), none}),
          pick({i(0), i(1), i(2), none}),
          pick({d(0.0), d(2.5), d(6.5), d(9.0), d(10.0), d(20.0), d(50.0), d(333.25), none}),
          pick({d(0.0), d(40.0), d(100.0), d(250.0), d(400.0), none}),
          pick({d(0.0), d(1.0), d(2.0), d(15.0), d(20.0), d(25.5), none}),
          pick({i(0), i(1), none}),
          pick({i(0), i(1), none}),
          pick({i(0), i(1), none}),
          pick({i(0), i(1), none}),
          pick({i(0), i(1), none}),
          pick({i(0), i(1), none}),
          pick({d(1.5), d(-2.0), d(0.005), d(-0.005), d(0.0049999), d(0.0), d(-50.0), none}),
          pick({t("B"), t("XC"), t("XR"), t("CF"), t("BRF"), t(""), t("bx"), none}),
      };
      // SQLite numbers parameters from 1, hence c + 1.
      for (std::size_t c = 0; c < values.size(); ++c)
        bind_value(row, static_cast<int>(c + 1), values[c]);
      row.run();
      // A statement that has been stepped must be reset before it can be bound again for the next
      // hand.
      row.reset();
      // The opponents who put money in, and sometimes the player's own actor row.
      const int actors = static_cast<int>(rng() % 4);
      for (int a = 0; a < actors; ++a) {
        // In every fifth hand the first actor, if there is one, is the hero, whose own action must
        // not pass for a villain's. Otherwise the names run V0, V1, V2.
        const std::vector<SqlValue> cells = {
            t(id.c_str()), a == 0 && n % 5 == 0 ? t("Hero") : t(("V" + std::to_string(a)).c_str()),
            pick({t("UTG"), t("MP"), t("CO"), t("BTN"), t("SB"), t("BB"), none}),
            pick({t("open"), t("limp"), t("call"), t("3bet"), t("4bet")})};
        for (std::size_t c = 0; c < cells.size(); ++c)
          bind_value(actor, static_cast<int>(c + 1), cells[c]);
        try {
          actor.run();
        } catch (const SqliteError&) {
          // The same (hand, player, action) twice: one row is enough.
        }
        actor.reset();
      }
    }
    // Some tests read the file through connections of their own, and those see committed rows
    // only.
    db_->conn.commit();
  }
  // The database goes first: its file lies in the directory that the second delete removes, and
  // some platforms refuse to remove an open file.
  static void TearDownTestSuite() {
    delete db_;
    delete dir_;
  }

  // Loads anew at each call, so a test that checks many filters should keep the result.
  static FilterFacts facts() { return FilterFacts::load(db_->conn, "Hero", SCOPE, PARAMS); }

  // The facts' answer against the two functions' for one filter.
  static void expect_same(const FilterFacts& f, const Json& spec) {
    // A failed ASSERT leaves only this helper, not the calling test. It stops here because
    // evaluate throws for a filter that is not supported.
    ASSERT_TRUE(f.supports(spec)) << spec.dump();
    // The flags combine as bits. The shown total is compared below as well, although want_shown is
    // not among them.
    const auto out = f.evaluate(spec, FilterFacts::want_ids | FilterFacts::want_counts);
    auto ids = matching_hand_ids(db_->conn, SCOPE, PARAMS, spec);
    auto got = out.ids;
    // Neither side's order matters here. Sorted vectors, unlike sets, still show a hand that was
    // returned twice.
    std::sort(ids.begin(), ids.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, ids) << spec.dump();
    EXPECT_EQ(out.shown, static_cast<long long>(ids.size())) << spec.dump();
    // Counts are compared for the same filter, so a wrong count on an option shows even when the
    // matching hands agree.
    const auto counts = option_counts(db_->conn, SCOPE, PARAMS, spec);
    EXPECT_EQ(out.counts.options, counts.options) << spec.dump();
    EXPECT_EQ(out.counts.played, counts.played) << spec.dump();
  }

  // Must share no factor with 7919, or hand ids would repeat. Any size below 7919 meets this.
  static constexpr int ROWS = 1500;
  // The condition relies on the alias s for the stats table, and its one placeholder takes the
  // single value in PARAMS. The facts and the queries get the same pair, so both look at the same
  // rows.
  static inline const std::string SCOPE = "s.player_name = ?";
  static inline const std::vector<SqlValue> PARAMS = {std::string("Hero")};
  static QTemporaryDir* dir_;
  static PokerDatabase* db_;
};
QTemporaryDir* FilterFactsDb::dir_ = nullptr;
PokerDatabase* FilterFactsDb::db_ = nullptr;

struct SpecCase {
  const char* name;
  const char* spec;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SpecCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const SpecCase& c, std::ostream* os) { *os << c.name << " " << c.spec; }

class FilterFactsSpec : public FilterFactsDb, public ::testing::WithParamInterface<SpecCase> {};

TEST_P(FilterFactsSpec, MatchesAndCountsAsTheQueriesDo) {
  expect_same(facts(), Json::parse(GetParam().spec));
}

// No case carries an expected result, as the queries supply it. The odd ones matter most: empty
// lists and null ends, values no row holds, unknown keys, reversed hours, and numbers given as
// text or text as numbers. All must be supported by the facts; filters they refuse belong in the
// FilterFactsOutside cases.
INSTANTIATE_TEST_SUITE_P(
    Specs, FilterFactsSpec,
    ::testing::Values(
        SpecCase{"none", "{}"}, SpecCase{"no filter values", R"({"pos": [], "street": "any",
          "played": false, "pot": [null, null], "holes": "", "spr": 0})"},
        SpecCase{"played", R"({"played": true})"},
        SpecCase{"positions and heads-up", R"({"pos": ["BTN", "SB", "BTN/SB"]})"},
        SpecCase{"a lone text", R"({"pos": "CO", "role": "opener"})"},
        SpecCase{"values no row holds", R"({"stakes": ["$5/$10"], "holes": ["AKs", "ZZ"]})"},
        SpecCase{"two keys", R"({"pot_type": ["3bet", "srp"], "street": "flop"})"},
        SpecCase{"streets", R"({"street": "showdown", "ipoop": "oop"})"},
        SpecCase{"unknown one-value texts", R"({"street": "preflop", "ipoop": "behind"})"},
        SpecCase{"flop players", R"({"flop_players": ["2", "4"]})"},
        SpecCase{"flop players as numbers", R"({"flop_players": [3, 7], "flop_paired": ["x"]})"},
        SpecCase{"flop players with a zero", R"({"flop_players": ["0", "03"]})"},
        SpecCase{"flop line", R"({"flop_line": ["R", "F"], "flop_suits": ["mono", "rainbow"]})"},
        SpecCase{"no known letter", R"({"flop_line": ["Z", 5], "result": ["draw"]})"},
        SpecCase{"paired", R"({"flop_paired": ["paired"], "flop_high": ["A", "low"]})"},
        SpecCase{"result", R"({"result": ["won", "even"]})"},
        SpecCase{"days", R"({"days": ["Mon", "Sun", "Funday"]})"},
        SpecCase{"hours to midnight", R"({"hours": [22, 24]})"},
        SpecCase{"hours the wrong way", R"({"hours": [20, 4]})"},
        SpecCase{"ranges", R"({"pot": [6.5, null], "eff": [null, 100], "spr": [1.5, 20]})"},
        SpecCase{"range with a text end", R"({"pot": ["5", 20], "eff": "deep"})"},
        SpecCase{"range with one end", R"({"spr": [2]})"},
        SpecCase{"villain position", R"({"vpos": ["BTN", "CO"]})"},
        SpecCase{"villain action", R"({"vact": ["3bet"], "pos": ["BB", "SB"]})"},
        SpecCase{"one villain both ways", R"({"vpos": ["CO"], "vact": ["3bet", "call"]})"},
        SpecCase{"villain values no row holds", R"({"vpos": ["HJ"], "vact": ["squeeze"]})"},
        SpecCase{"unknown keys", R"({"colour": ["red"], "pos": ["BB"]})"},
        SpecCase{"everything", R"({"played": true, "pos": ["BTN", "CO", "BB"], "vpos": ["SB",
          "BB", "CO"], "vact": ["call", "3bet", "open"], "pot_type": ["srp", "3bet"], "role":
          ["opener", "caller", "blind"], "street": "flop", "flop_players": ["2", "3"],
          "flop_line": ["B", "X"], "ipoop": "ip", "flop_suits": ["rainbow", "twotone"],
          "flop_paired": ["unpaired"], "flop_high": ["A", "K", "low"], "pot": [2, null], "eff":
          [null, 250], "spr": [null, 20], "result": ["won", "lost"], "stakes": ["$0.25/$0.50",
          "€1/€2"], "sites": ["ipoker", "ggpoker"], "days": ["Mon", "Tue", "Sat"], "hours": [0,
          23]})"}));

// Specs a panel could write, drawn at random: every one supported and equal.
TEST_F(FilterFactsDb, RandomPanelSpecsMatchTheQueries) {
  // Loaded once for all 120 filters, which also shows that evaluating one filter leaves nothing
  // behind that alters the next.
  const FilterFacts f = facts();
  std::mt19937_64 rng(99);
  // Keeps each value with a chance of one in three, so the list can come out empty. For the six
  // positions that happens in about 9 of 100 draws, which tests a key that is present without
  // values.
  const auto subset = [&rng](std::vector<std::string> values) {
    Json out = Json::array();
    for (const auto& v : values) {
      if (rng() % 3 == 0) out.push_back(v);
    }
    return out;
  };
  const std::vector<std::string> positions = {"UTG", "MP", "CO", "BTN", "SB", "BB"};
  for (int n = 0; n < 120; ++n) {
    Json spec = Json::object();
    // Sets the key one time in four, so a filter has between five and six of the 22 keys on
    // average. The value is an argument and is drawn before this test, so it uses up random
    // numbers even when the key is dropped.
    const auto maybe = [&rng, &spec](const char* key, Json value) {
      if (rng() % 4 == 0) spec[key] = std::move(value);
    };
    maybe("played", true);
    maybe("pos", subset(positions));
    maybe("vpos", subset(positions));
    maybe("vact", subset({"open", "limp", "call", "3bet", "4bet"}));
    // No row holds A5s, so a choice without matches is drawn too.
    maybe("holes", subset({"AKs", "AKo", "QQ", "72o", "T9s", "22", "A5s"}));
    maybe("pot_type", subset({"limped", "srp", "3bet", "4bet"}));
    maybe("role", subset({"opener", "caller", "3bettor", "4bettor", "limper", "blind", "folded"}));
    maybe("street", std::vector<std::string>{"flop", "turn", "river", "showdown"}[rng() % 4]);
    maybe("flop_players", subset({"2", "3", "4"}));
    maybe("flop_line", subset({"B", "X", "C", "R", "F"}));
    maybe("ipoop", rng() % 2 ? "ip" : "oop");
    maybe("flop_suits", subset({"rainbow", "twotone", "mono"}));
    maybe("flop_paired", subset({"unpaired", "paired"}));
    maybe("flop_high", subset({"A", "K", "Q", "J", "low"}));
    // The three ranges differ in shape: pot has only a lower end from 0 to 11, eff only an upper
    // end from 0 to 299, and spr both, from at most 4.5 up to 15.5.
    maybe("pot", Json::array({Json(static_cast<double>(rng() % 12)), Json()}));
    maybe("eff", Json::array({Json(), Json(static_cast<double>(rng() % 300))}));
    maybe("spr", Json::array({Json(0.5 * static_cast<double>(rng() % 10)), Json(15.5)}));
    maybe("result", subset({"won", "lost", "even"}));
    maybe("stakes", subset({"$0.25/$0.50", "$0.50/$1.00", "€1/€2"}));
    maybe("sites", subset({"ipoker", "pokerstars", "ggpoker"}));
    maybe("days", subset({"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}));
    // The start is 0 to 11 and the end 12 to 24, so the hours are never reversed here. That form
    // has a fixed case of its own above.
    maybe("hours", Json::array({static_cast<int>(rng() % 12), static_cast<int>(12 + rng() % 13)}));
    expect_same(f, spec);
  }
}

struct OutsideCase {
  const char* name;
  const char* spec;
};
void PrintTo(const OutsideCase& c, std::ostream* os) { *os << c.name << " " << c.spec; }

class FilterFactsOutside : public FilterFactsDb,
                           public ::testing::WithParamInterface<OutsideCase> {};

// Values the engine would compare through its type rules are left to the queries.
TEST_P(FilterFactsOutside, AreNotSupported) {
  const FilterFacts f = facts();
  const Json spec = Json::parse(GetParam().spec);
  EXPECT_FALSE(f.supports(spec));
  // Calling evaluate without asking supports first must fail loudly and not return a wrong answer,
  // even when only the total is wanted.
  EXPECT_THROW(f.evaluate(spec, FilterFacts::want_shown), std::invalid_argument);
}

// Some differ little from supported filters: the whole number 3 is accepted for flop players, but
// the real 2.0 is not. The huge range end is 2^53 + 1, which a double cannot hold and would round
// to 9007199254740992.
INSTANTIATE_TEST_SUITE_P(
    Specs, FilterFactsOutside,
    ::testing::Values(OutsideCase{"a number as a position", R"({"pos": [1]})"},
                      OutsideCase{"a flag as a villain", R"({"vpos": [true]})"},
                      OutsideCase{"an object as a stake", R"({"stakes": [{"bb": 1}]})"},
                      OutsideCase{"a word of flop players", R"({"flop_players": ["two"]})"},
                      OutsideCase{"a blank in flop players", R"({"flop_players": [" 2"]})"},
                      OutsideCase{"a real of flop players", R"({"flop_players": [2.0]})"},
                      OutsideCase{"a huge range end", R"({"pot": [9007199254740993, null]})"}));

TEST_F(FilterFactsDb, SlicesReadSideBySideGiveTheSameFacts) {
  const FilterFacts whole = facts();
  long long first = 0, last = 0;
  {
    Statement st = db_->conn.prepare(
        "SELECT MIN(rowid), MAX(rowid) FROM hand_player_stats s WHERE s.player_name = ?");
    st.bind(1, "Hero");
    st.step();
    first = st.column_int64(0);
    last = st.column_int64(1);
  }
  std::vector<Connection> conns;
  // The pointers to these connections are taken only after the vector has stopped growing, since
  // growth would move its elements and leave them dangling.
  for (int n = 0; n < 3; ++n) conns.emplace_back(db_->db_path());
  std::vector<FilterFacts::Part> parts;
  // The ranges must meet without gap or overlap, and BETWEEN includes both ends, hence the + 1 on
  // the second and third start. With first 2 and last 1500 the cuts are 501 and 1000, giving 2 to
  // 501, 502 to 1000 and 1001 to 1500.
  const long long cut1 = first + (last - first) / 3, cut2 = first + 2 * (last - first) / 3;
  const std::vector<std::pair<long long, long long>> ranges = {
      {first, cut1}, {cut1 + 1, cut2}, {cut2 + 1, last}};
  for (std::size_t n = 0; n < 3; ++n) {
    // The unary plus keeps SQLite from using the rowid range to look up rows, without changing
    // which rows match. The values follow the placeholders: name, lower end, upper end.
    parts.push_back({&conns[n],
                     "s.player_name = ? AND +s.rowid BETWEEN ? AND ?",
                     {std::string("Hero"), sql_int(ranges[n].first), sql_int(ranges[n].second)}});
  }
  const FilterFacts sliced = FilterFacts::load(parts, "Hero");
  // A row lost or read twice at a cut shows up here, before the filters are compared.
  ASSERT_EQ(sliced.rows(), whole.rows());
  for (const char* text : {"{}", R"({"vpos": ["BTN"], "vact": ["3bet", "open"]})",
                           R"({"holes": ["AKs", "QQ"], "days": ["Mon"]})"}) {
    const Json spec = Json::parse(text);
    auto a = whole.evaluate(spec, FilterFacts::want_ids | FilterFacts::want_counts);
    auto b = sliced.evaluate(spec, FilterFacts::want_ids | FilterFacts::want_counts);
    std::sort(a.ids.begin(), a.ids.end());
    std::sort(b.ids.begin(), b.ids.end());
    EXPECT_EQ(a.ids, b.ids) << text;
    EXPECT_EQ(a.counts.options, b.counts.options) << text;
    EXPECT_EQ(a.counts.played, b.counts.played) << text;
  }
  // Missing facts must also add up across the slices to what the query finds on one connection.
  EXPECT_EQ(sliced.facts_missing(), facts_missing(db_->conn, SCOPE, PARAMS));
}

// The actor table read on connections of its own while the rows are read, in shares that cut
// through hands: the actor rows of other players' hands, the player's own and hands without any
// come out as in one reading.
TEST_F(FilterFactsDb, ActorsReadBesideTheRowsMatchTheQueries) {
  std::vector<Connection> conns;
  // The first connection reads the stats rows and the other three the actor table.
  for (int n = 0; n < 4; ++n) conns.emplace_back(db_->db_path());
  const FilterFacts::Part part{&conns[0], SCOPE, PARAMS};
  std::vector<Connection*> side = {&conns[1], &conns[2], &conns[3]};
  // The single part is passed as a span of one, so it must outlive the call.
  const FilterFacts f = FilterFacts::load(std::span(&part, 1), "Hero", {side, ROWS});
  ASSERT_EQ(f.rows(), facts().rows());
  // Most of these filter on villains, as only those answers depend on how the actor rows were
  // joined to their hands. HJ and squeeze are stored nowhere and must match nothing.
  for (const char* text :
       {"{}", R"({"vpos": ["BTN", "CO"]})", R"({"vact": ["3bet", "open"], "pos": ["BB"]})",
        R"({"vpos": ["SB", "UTG", "MP"], "vact": ["call", "limp", "4bet"]})",
        R"({"vpos": ["HJ"], "vact": ["squeeze"]})"}) {
    expect_same(f, Json::parse(text));
  }
}

TEST_F(FilterFactsDb, OptionsComeAsTheDatabaseListsThem) {
  const FilterFacts f = facts();
  std::vector<std::string> stakes;
  // There is no ORDER BY, so the labels come in whatever order the engine yields them.
  Statement st = db_->conn.prepare(
      "SELECT DISTINCT s.stakes_label FROM hand_player_stats s WHERE s.player_name = ? AND"
      " s.stakes_label IS NOT NULL");
  st.bind(1, "Hero");
  while (st.step()) stakes.push_back(st.column_text(0));
  // The lists are compared unsorted, so the facts must give the labels in the query's order too.
  EXPECT_EQ(f.stakes(), stakes);
  Statement pot =
      db_->conn.prepare("SELECT MAX(s.pot_bb) FROM hand_player_stats s WHERE s.player_name = ?");
  pot.bind(1, "Hero");
  pot.step();
  // Both sides are optional: MAX skips NULL pots and is itself NULL when no pot is stored.
  EXPECT_EQ(f.largest_pot(), pot.column_opt_double(0));
}

// A database of its own: rows are added while the cache holds its facts.
class FilterFactsCache : public ::testing::Test {
 protected:
  FilterFactsCache() : db_((std::filesystem::path(dir_.path().toStdString()) / "c.db").string()) {
    add("h1", "BTN");
    add("h2", "SB");
    db_.conn.commit();
  }
  // Leaves the commit to the caller, which lets a test look at the state before and after it.
  // Without a connection the row goes through the fixture's own. Columns not named here, such as
  // pot_bb, are left unset.
  void add(const char* id, const char* position, Connection* conn = nullptr) {
    Connection& c = conn ? *conn : db_.conn;
    c.execute("INSERT INTO hands (hand_id) VALUES (?)", id);
    c.execute(
        "INSERT INTO hand_player_stats (hand_id, player_name, position, played_at) VALUES (?,"
        " 'Hero', ?, '2024-01-01T10:00:00')",
        id, position);
  }
  // Goes through filter_context at each call with an empty filter, so facts kept past a change
  // would show as an old count.
  long long total() {
    return filter_context(db_.conn, "Hero", "s.player_name = ?", {std::string("Hero")},
                          Json::object())
        .total;
  }
  // Declared before db_ so that the directory exists when the database opens and is removed only
  // after it has closed.
  QTemporaryDir dir_;
  PokerDatabase db_;
};

TEST_F(FilterFactsCache, ReadsAgainAfterAnyChange) {
  EXPECT_EQ(total(), 2);
  add("h3", "BB");  // this connection's own change, not committed yet
  EXPECT_EQ(total(), 3);
  // SQLite allows one writer at a time, so this transaction must end before the other connection
  // can add its row.
  db_.conn.commit();
  Connection other(db_.db_path());
  add("h4", "CO", &other);
  other.commit();  // another connection's commit
  EXPECT_EQ(total(), 4);
  const auto a = cached_filter_facts(db_.conn, "Hero", "s.player_name = ?", {std::string("Hero")});
  const auto b = cached_filter_facts(db_.conn, "Hero", "s.player_name = ?", {std::string("Hero")});
  // Compares addresses, not contents. As a is still held, its address cannot have been reused for
  // newly loaded facts.
  EXPECT_EQ(a.get(), b.get());  // nothing changed: kept
}

TEST_F(FilterFactsCache, StoredValuesOfAnotherTypeLeaveEverythingToTheQueries) {
  // A text that is no number stays text even in a numeric column. The change is uncommitted, but
  // this same connection sees it.
  db_.conn.execute("UPDATE hand_player_stats SET pot_bb = 'big' WHERE hand_id = 'h1'");
  const FilterFacts f =
      FilterFacts::load(db_.conn, "Hero", "s.player_name = ?", {std::string("Hero")});
  // Even the empty filter is refused, since the odd value affects the loaded facts as a whole and
  // not just filters on the pot.
  EXPECT_FALSE(f.supports(Json::object()));
  // The context still answers, through the queries.
  const auto context = filter_context(db_.conn, "Hero", "s.player_name = ?", {std::string("Hero")},
                                      Json{{"pot", {5, nullptr}}});
  EXPECT_EQ(context.total, 2);
  // Of the two hands only h1 passes the lower end of 5. The pot of h2 was never set, and a
  // comparison with NULL is not true.
  EXPECT_EQ(context.shown, 1);  // a text is above every number
}

}  // namespace
}  // namespace quillrake::database
