/*
 * Runs the villain graph, tournament list and population exploit queries over small hand-made
 * tables and compares the results with figures worked out by hand. Each fixture inserts its rows
 * through the QueryFixture helpers; a test then picks rows with a Scope of players, days, stake or
 * site. The graph lines are running sums, so one wrong hand shifts the points after it as well.
 * Two tests also run the same query by another route, over split connections or without an index,
 * and require equal results.
 */
#include "database/villain_queries.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "database/query_fixture.h"

namespace quillrake::database {
namespace {

using test::flag;
using test::ids_of;
using test::null;
using test::num;
using test::text;

// Five hands, a to e, on five days in a row. The comments in the constructor give each hand's net
// results, from which the expected lines follow.
class VillainGraphTest : public test::QueryFixture {
 protected:
  // A player's net is collected minus put_in: V with 10 in and 16 collected wins 6.
  struct Money {
    std::string player;
    double put_in;
    double collected;
  };

  // One stored hand: who put how much in and who collected what, plus the rows' stats.
  void hand(const std::string& hand_id, const std::vector<Money>& money) {
    // Writes the hand, its players and one action per player. The rows that carry profit, big
    // blind and start time come from separate stats_row calls, so a hand can have either side
    // without the other.
    insert("hands", {{"hand_id", text(hand_id)}});
    // Numbers the actions from 0 in the order the players are listed; the first one bets and the
    // others call.
    int seq = 0;
    for (const auto& m : money) {
      insert("hand_players", {{"hand_id", text(hand_id)},
                              {"player_name", text(m.player)},
                              {"winnings", num(m.collected)}});
      insert("actions", {{"hand_id", text(hand_id)},
                         {"street", text("PREFLOP")},
                         {"player_name", text(m.player)},
                         {"action", text(seq == 0 ? "Bet" : "Call")},
                         {"amount", num(m.put_in)},
                         {"sequence_no", flag(seq)}});
      ++seq;
    }
  }

  VillainGraphTest() {
    // a: the hero loses 10, V wins 6 and T wins 4.
    hand("a", {{"Hero", 10, 0}, {"V", 10, 16}, {"T", 10, 14}});
    stats_row(
        "a", "V", "2024-01-01T10:00:00",
        {{"profit", num(6)}, {"big_blind", num(2)}, {"reached_showdown", flag(1)}, {"ev", num(4)}});
    // b: the hero wins 9, V loses 3 and T loses 6; a big blind of 0 moves no big-blind line.
    hand("b", {{"Hero", 6, 15}, {"T", 6, 0}, {"V", 3, 0}});
    stats_row("b", "V", "2024-01-02T10:00:00",
              {{"profit", num(-3)}, {"big_blind", num(0)}, {"reached_showdown", flag(0)}});
    // c: V's tournament hand never enters the graph.
    hand("c", {{"Hero", 5, 0}, {"V", 5, 10}});
    stats_row("c", "V", "2024-01-03T10:00:00",
              {{"profit", num(5)}, {"big_blind", num(1)}, {"session_type", text("tournament")}});
    // d: V and W together; the hero loses 10, V wins 6 and W wins 4. No actions for "e".
    hand("d", {{"Hero", 10, 0}, {"V", 10, 16}, {"W", 10, 14}});
    // The label says $5/$10 but the big blind is 1, and the big-blind lines gain 6 for this hand,
    // so they divide by the stored big blind and not by the label.
    stats_row("d", "V", "2024-01-04T10:00:00",
              {{"profit", num(6)}, {"big_blind", num(1)}, {"stakes_label", text("$5/$10")}});
    stats_row("d", "W", "2024-01-04T10:00:00", {{"profit", num(4)}, {"big_blind", num(1)}});
    // W has a stats row here but no hand, player or action rows, so the result counts for W while
    // nothing can be charged to the hero.
    stats_row("e", "W", "2024-01-05T10:00:00", {{"profit", num(-1)}, {"big_blind", num(1)}});
  }
};

TEST_F(VillainGraphTest, HeroLineSplitsEachPotByTheOtherSidesShares) {
  auto r = villain_graph_query(db_, "Hero", Scope::of("V"));
  const VillainGraph& g = r.graph;
  // Three points, for hands a, b and d; the tournament hand c leaves no gap in the numbering.
  EXPECT_EQ(g.x, (std::vector<long long>{1, 2, 3}));
  EXPECT_EQ(g.total, (std::vector<double>{6, 3, 9}));
  // Hand a: the hero loses 10 and V took 6 of the 10 won, so -6. Hand b: the hero wins 9, of which
  // V lost 3, so +3. Hand d repeats hand a's split, so the running sum is -6, -3, -9.
  EXPECT_EQ(g.hero, (std::vector<double>{-6, -3, -9}));
  // Only hand a is marked as reaching showdown, so this line stays at 6 while b's -3 and d's +6 go
  // to the other one. At each point the two add up to the total.
  EXPECT_EQ(g.showdown, (std::vector<double>{6, 6, 6}));
  EXPECT_EQ(g.non_showdown, (std::vector<double>{0, -3, 3}));
  EXPECT_EQ(g.ev, (std::vector<double>{4, 1, 7}));  // a null EV counts as the profit
  // Hand b has a big blind of 0: every big-blind line stays where it was.
  EXPECT_EQ(g.total_bb, (std::vector<double>{3, 3, 9}));
  EXPECT_EQ(g.showdown_bb, (std::vector<double>{3, 3, 3}));
  EXPECT_EQ(g.non_showdown_bb, (std::vector<double>{0, 0, 6}));
  // Hand a adds its EV of 4 over a big blind of 2; hand d has no EV, so its profit of 6 over 1 is
  // added.
  EXPECT_EQ(g.ev_bb, (std::vector<double>{2, 2, 8}));
  // The hero's share is divided by the same big blind: -6 / 2 = -3 for hand a, then -6 / 1 for
  // hand d.
  EXPECT_EQ(g.hero_bb, (std::vector<double>{-3, -3, -9}));
  EXPECT_DOUBLE_EQ(r.villain_total, 9);
  EXPECT_DOUBLE_EQ(r.hero_total, -9);
}

TEST_F(VillainGraphTest, PeriodAppliesOnlyWithBothDays) {
  const base::Date jan2{2024, 1, 2};
  auto one_day = villain_graph_query(db_, "Hero", Scope::of("V").during(jan2, jan2));
  // The sums start at zero inside the period, so hand b stands alone with -3 instead of continuing
  // from hand a.
  EXPECT_EQ(one_day.graph.total, (std::vector<double>{-3}));
  EXPECT_DOUBLE_EQ(one_day.hero_total, 3);
  // With one day missing the whole period is dropped: hand a from January 1 is still there, where
  // a start date alone would leave two points.
  EXPECT_EQ(
      villain_graph_query(db_, "Hero", Scope::of("V").during(jan2, std::nullopt)).graph.x.size(),
      3u);
}

TEST_F(VillainGraphTest, GroupGivesOnePointPerMemberRowAndHeroAgainstEachOnce) {
  auto r = villain_group_graph_query(db_, "Hero", Scope::group_of({"V", "W"}));
  EXPECT_EQ(r.graph.x.size(), 5u);
  // Hand d gives two points (V's +6 and W's +4); hand e has no stored actions: 0 to the hero.
  // The two rows of hand d share a start time, so only the sums around them are fixed.
  ASSERT_EQ(r.graph.total.size(), 5u);
  // The running sum is 6, 3, then 9 or 7 depending on which row of hand d comes first, then 13 and
  // 12. Index 2 is left unchecked for that reason.
  EXPECT_EQ(r.graph.total[1], 3);
  EXPECT_EQ(r.graph.total[3], 13);
  EXPECT_EQ(r.graph.total[4], 12);
  // V and W together won the hero's whole loss of 10 in hand d, so the line falls from -3 to -13.
  // Charging the full 10 for each member would give -23.
  EXPECT_EQ(r.graph.hero[1], -3);
  EXPECT_EQ(r.graph.hero[3], -13);
  EXPECT_EQ(r.graph.hero[4], -13);
  EXPECT_DOUBLE_EQ(r.villain_total, 12);
  EXPECT_DOUBLE_EQ(r.hero_total, -13);

  // A group without names gives an empty graph and zero totals; it does not widen to every player.
  auto none = villain_group_graph_query(db_, "Hero", Scope::group_of({}));
  EXPECT_EQ(none.graph, VillainGraph{});
  EXPECT_EQ(none.villain_total, 0.0);
  EXPECT_EQ(none.hero_total, 0.0);
}

TEST_F(VillainGraphTest, GroupOfMoreNamesThanTheEnginesParameterLimit) {
  // A value of -1 reads the limit without changing it.
  const int limit = sqlite3_limit(db_.conn.raw(), SQLITE_LIMIT_VARIABLE_NUMBER, -1);
  std::vector<std::string> names;
  // The loop includes `limit` itself, so these names alone are one more than the engine can bind
  // in a statement.
  for (int i = 0; i <= limit; ++i) names.push_back("Nobody " + std::to_string(i));
  // The one name with rows goes last, so a list cut off at the limit would lose it and return an
  // empty graph.
  names.push_back("W");
  ASSERT_GT(names.size(), static_cast<size_t>(limit));
  auto r = villain_group_graph_query(db_, "Hero", Scope::group_of(names));
  // W's hands are d and e: +4, then -1. The hero loses 4 to W in d and nothing in e.
  EXPECT_EQ(r.graph.total, (std::vector<double>{4, 3}));
  EXPECT_EQ(r.graph.hero, (std::vector<double>{-4, -4}));
}

// The hands' reads split over read-only connections of their own must give the lines the
// caller's connection gives; hands written in a transaction not yet committed (which the other
// connections cannot see) keep the reads on the caller's connection.
TEST_F(VillainGraphTest, SplitReadsGiveTheLinesOfOneConnection) {
  const detail::GraphParts one{1, 2000};
  const detail::GraphParts split{3, 1};
  const base::Date jan2{2024, 1, 2}, jan4{2024, 1, 4};
  const Scope scopes[] = {Scope::of("V"), Scope::group_of({"V", "W"}),
                          Scope::of("V").during(jan2, jan4), Scope::of("W")};
  // The fixture's rows must be committed first; otherwise both runs would stay on the caller's
  // connection and the comparison would show nothing about split reads.
  db_.conn.commit();
  ASSERT_FALSE(db_.conn.in_transaction());
  for (const Scope& scope : scopes) {
    const VillainGraphResult want = detail::villain_graph_in_parts(db_, "Hero", scope, one);
    const VillainGraphResult got = detail::villain_graph_in_parts(db_, "Hero", scope, split);
    // Graph and totals are compared exactly, so the split must also add the same values in an
    // order that gives the same doubles.
    EXPECT_EQ(got.graph, want.graph);
    EXPECT_EQ(got.villain_total, want.villain_total);
    EXPECT_EQ(got.hero_total, want.hero_total);
  }
  // A fixed answer beside the comparison, in case both ways are wrong alike.
  EXPECT_EQ(detail::villain_graph_in_parts(db_, "Hero", Scope::of("V"), split).graph.hero,
            (std::vector<double>{-6, -3, -9}));

  // A database in memory (the tour's example data) has no file for other connections to open.
  PokerDatabase memory(":memory:");
  // A backup cannot start while its destination has a transaction open, so one left by opening the
  // database is ended first.
  if (memory.conn.in_transaction()) memory.conn.commit();
  sqlite3_backup* copy = sqlite3_backup_init(memory.conn.raw(), "main", db_.conn.raw(), "main");
  ASSERT_NE(copy, nullptr);
  // -1 copies all the pages in a single step, which then reports SQLITE_DONE rather than
  // SQLITE_OK.
  ASSERT_EQ(sqlite3_backup_step(copy, -1), SQLITE_DONE);
  // Finishing frees the backup handle and ends its hold on both databases, so it comes before the
  // queries on the copy.
  ASSERT_EQ(sqlite3_backup_finish(copy), SQLITE_OK);
  EXPECT_EQ(database_file(memory.conn), "");
  EXPECT_EQ(detail::villain_graph_in_parts(memory, "Hero", Scope::of("V"), split).graph.hero,
            (std::vector<double>{-6, -3, -9}));
  EXPECT_EQ(villain_graph_query(memory.conn, database_file(memory.conn), "Hero", Scope::of("V"))
                .graph.hero,
            (std::vector<double>{-6, -3, -9}));

  // f: uncommitted, the hero loses 8 and V wins them all.
  hand("f", {{"Hero", 8, 0}, {"V", 8, 16}});
  stats_row("f", "V", "2024-01-06T10:00:00", {{"profit", num(8)}, {"big_blind", num(1)}});
  // This is the premise of the rest: the inserts for hand f opened a transaction that is still
  // pending.
  ASSERT_TRUE(db_.conn.in_transaction());
  const VillainGraphResult pending =
      detail::villain_graph_in_parts(db_, "Hero", Scope::of("V"), split);
  // The fourth point, -9 - 8 = -17, comes from hand f. A read on another connection would miss
  // that hand.
  EXPECT_EQ(pending.graph.hero, (std::vector<double>{-6, -3, -9, -17}));
  EXPECT_EQ(pending.graph, villain_graph_query(db_, "Hero", Scope::of("V")).graph);
}

class TournamentListTest : public test::QueryFixture {
 protected:
  // Buy-in, fee and currencies are written on the hands row alone, and site and start time on the
  // stats row. Without the hands row the tournament is still listed, but its money fields are
  // empty.
  void tournament_hand(const std::string& hand_id, const std::string& tid,
                       const std::string& played_at, bool with_hand_row = true) {
    if (with_hand_row)
      insert("hands", {{"hand_id", text(hand_id)},
                       {"session_type", text("tournament")},
                       {"tournament_id", text(tid)},
                       {"currency", text("$")},
                       {"native_currency", text("$")},
                       {"buy_in", num(10)},
                       {"fee", num(1)}});
    stats_row(hand_id, "Hero", played_at,
              {{"session_type", text("tournament")},
               {"tournament_id", text(tid)},
               {"source", text("ipoker")}});
  }
};

TEST_F(TournamentListTest, JoinsBuyInsAndLoggedResultsLatestFirst) {
  tournament_hand("t1a", "T1", "2024-01-01T10:00:00");
  tournament_hand("t1b", "T1", "2024-01-01T12:00:00");
  tournament_hand("t2a", "T2", "2024-01-03T10:00:00", false);  // no hands row names T2
  tournament_hand("t3a", "T3", "2024-01-02T10:00:00");
  stats_row("c1", "Hero", "2024-01-05T10:00:00");  // a cash hand is no tournament
  // Logged for T1 alone, so the other two show the fields of a missing result.
  db_.set_tournament_result("T1", 3, 90, 25.5, "EUR");

  auto rows = tournament_list_query(db_, Scope::of("Hero"));
  ASSERT_EQ(rows.size(), 3u);
  // The tournaments went in as T1, T2, T3 and come back as T2, T3, T1, by day and latest first.
  EXPECT_EQ(rows[0].tournament_id, "T2");
  EXPECT_EQ(rows[0].hand_count, 1);
  EXPECT_EQ(rows[0].buy_in, std::nullopt);
  EXPECT_EQ(rows[0].fee, std::nullopt);
  EXPECT_EQ(rows[1].tournament_id, "T3");
  EXPECT_EQ(rows[1].finish_position, std::nullopt);
  EXPECT_EQ(rows[1].field_size, std::nullopt);
  EXPECT_EQ(rows[1].payout, std::nullopt);
  // T3's hands row does hold "$", yet this stays empty: `currency` belongs to the logged result
  // and `native_currency` to the buy-in.
  EXPECT_EQ(rows[1].currency, std::nullopt);
  // T1's two hands make one row with a count of 2 and the first and last start times. The buy-in
  // stays 10 and is not summed over the hands.
  EXPECT_EQ(rows[2], (TournamentRow{"T1", "ipoker", 10.0, 1.0, 2, "2024-01-01T10:00:00",
                                    "2024-01-01T12:00:00", 3, 90, 25.5, "EUR", "$"}));

  // Both end days count: T3 on the 2nd and T2 on the 3rd remain, and T1 on the 1st falls out.
  EXPECT_EQ(tournament_list_query(
                db_, Scope::of("Hero").during(base::Date{2024, 1, 2}, base::Date{2024, 1, 3}))
                .size(),
            2u);
  EXPECT_TRUE(tournament_list_query(db_, Scope::of("Hero").on_site("ggpoker")).empty());
}

TEST_F(TournamentListTest, CarriesEachTournamentsOwnCurrencyWithItsBuyIn) {
  // A converted pound tournament keeps "£" as its native currency; a hand stored before the
  // conversion kept its printed symbol in `currency` alone.
  insert("hands", {{"hand_id", text("p1")},
                   {"session_type", text("tournament")},
                   {"tournament_id", text("P")},
                   {"currency", text("$")},
                   {"native_currency", text("\u00a3")},
                   {"buy_in", num(5)},
                   {"fee", num(0.5)}});
  stats_row("p1", "Hero", "2024-01-02T10:00:00",
            {{"session_type", text("tournament")}, {"tournament_id", text("P")}});
  // No native currency and no fee here: the buy-in's currency falls back to `currency`, while the
  // fee stays empty.
  insert("hands", {{"hand_id", text("e1")},
                   {"session_type", text("tournament")},
                   {"tournament_id", text("E")},
                   {"currency", text("\u20ac")},
                   {"buy_in", num(3)}});
  stats_row("e1", "Hero", "2024-01-03T10:00:00",
            {{"session_type", text("tournament")}, {"tournament_id", text("E")}});
  tournament_hand("d1", "D", "2024-01-01T10:00:00");
  // Has only a stats row, so there is no symbol to fall back on.
  tournament_hand("n1", "N", "2024-01-04T10:00:00", false);
  db_.set_tournament_result("P", 1, 10, 20.0, "\u00a3");

  auto rows = tournament_list_query(db_, Scope::of("Hero"));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].tournament_id, "N");
  EXPECT_EQ(rows[0].native_currency, std::nullopt);
  EXPECT_EQ(rows[1].tournament_id, "E");
  EXPECT_EQ(rows[1].native_currency, "\u20ac");
  EXPECT_EQ(rows[1].fee, std::nullopt);
  EXPECT_EQ(rows[2].tournament_id, "P");
  // The stored native "£" wins over the "$" in `currency`, which applies only when the native one
  // is missing.
  EXPECT_EQ(rows[2].native_currency, "\u00a3");
  EXPECT_EQ(rows[2].buy_in, 5.0);
  EXPECT_EQ(rows[2].currency, "\u00a3");
  EXPECT_EQ(rows[3].tournament_id, "D");
  EXPECT_EQ(rows[3].native_currency, "$");
}

class ExploitQueryTest : public test::QueryFixture {
 protected:
  // Position, role, site and player are the same in all rows, so the groups differ by line and
  // size alone. A `held` of nullopt is stored as null, meaning an unknown holding.
  void exploit_line(const std::string& hand_id, const std::string& line, const std::string& bucket,
                    long long called, std::optional<std::string> held, double s_ratio,
                    const std::string& played_at = "2024-01-01T10:00:00",
                    const std::string& stake = "$0.5/$1") {
    insert("population_exploit_lines", {{"hand_id", text(hand_id)},
                                        {"player_name", text("V")},
                                        {"played_at", text(played_at)},
                                        {"stakes_label", text(stake)},
                                        {"source", text("ipoker")},
                                        {"position", text("IP")},
                                        {"role", text("PFA")},
                                        {"line", text(line)},
                                        {"size_bucket", text(bucket)},
                                        {"s_ratio", num(s_ratio)},
                                        {"called", flag(called)},
                                        {"held", held ? text(*held) : null()}});
  }

  // XB at size 50 has three called lines and one that was not, and e4 is called with an unknown
  // holding. e6 is the one line at $1/$2 and the latest. Both B lines went uncalled and use the
  // default start time.
  ExploitQueryTest() {
    exploit_line("e1", "XB", "50", 1, "bluff", 0.5, "2024-01-01T10:00:00");
    exploit_line("e2", "XB", "50", 1, "value", 0.4, "2024-01-01T11:00:00");
    exploit_line("e3", "XB", "50", 0, std::nullopt, 0.6, "2024-01-01T12:00:00");
    exploit_line("e4", "XB", "50", 1, std::nullopt, 0.5, "2024-01-01T13:00:00");
    exploit_line("e5", "XB", "over", 1, "marginal", 1.5, "2024-01-02T10:00:00");
    exploit_line("e6", "XB", "33", 1, "bluff", 0.3, "2024-01-03T10:00:00", "$1/$2");
    exploit_line("f1", "B", "75", 0, std::nullopt, 0.75);
    exploit_line("f2", "B", "75", 0, std::nullopt, 0.70);
  }
};

TEST_F(ExploitQueryTest, GroupsCountCalledHoldingsAndEveryLine) {
  namespace pef = core::coaching::population_exploit_finder;
  // The period ends on January 2, which leaves out e6 and with it the size 33 group, so three
  // groups remain.
  auto groups = population_exploit_groups_query(
      db_, Scope::anyone().during(base::Date{2024, 1, 1}, base::Date{2024, 1, 2}));
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].first, (pef::ExploitGroupKey{"IP", "PFA", "B", "75"}));
  // A group without a called line: no holdings, every line reached.
  EXPECT_EQ(groups[0].second.called, 0);
  EXPECT_EQ(groups[0].second.bluff_count + groups[0].second.value_count, 0);
  EXPECT_EQ(groups[0].second.reach_total, 2);
  // Groups come in key order: line B before XB, and within XB "50" before "over".
  EXPECT_EQ(groups[1].first.size_bucket, "50");
  const pef::ExploitCounts& fifty = groups[1].second;
  // e1, e2 and e4 were called. Bluff, value and marginal add up to 2, so the known holdings can be
  // fewer than the calls.
  EXPECT_EQ(fifty.called, 3);  // an unknown holding still counts as called
  EXPECT_EQ(fifty.bluff_count, 1);
  EXPECT_EQ(fifty.value_count, 1);
  EXPECT_EQ(fifty.marginal_count, 0);
  // (0.5 + 0.4 + 0.6 + 0.5) / 4 = 0.5; over the three called lines alone it would be about 0.47.
  EXPECT_DOUBLE_EQ(fifty.avg_s_ratio, 0.5);  // over called and folded-to lines alike
  EXPECT_EQ(fifty.reach_total, 4);
  EXPECT_EQ(groups[2].first.size_bucket, "over");

  // The period now reaches January 3, so e6 is in range and is the one line at this stake.
  EXPECT_EQ(
      population_exploit_groups_query(
          db_,
          Scope::anyone().during(base::Date{2024, 1, 1}, base::Date{2024, 1, 3}).at_stake("$1/$2"))
          .size(),
      1u);
  EXPECT_TRUE(
      population_exploit_groups_query(
          db_,
          Scope::anyone().during(base::Date{2024, 1, 1}, base::Date{2024, 1, 3}).on_site("ggpoker"))
          .empty());
}

TEST_F(ExploitQueryTest, HandListHoldsTheCalledLinesOfEverySizeNewestFirst) {
  auto rows = hands_for_population_exploit_query(db_, Scope::anyone(), "IP", "PFA", "XB");
  // e3 is missing because it was not called. The sizes 33, over and 50 all appear, since the list
  // asks for a line and not for a size.
  EXPECT_EQ(ids_of(rows), (std::vector<std::string>{"e6", "e5", "e4", "e2", "e1"}));
  EXPECT_EQ(rows[0], (ExploitHandRow{"e6", "V", "2024-01-03T10:00:00", "$1/$2", true, "bluff"}));
  // This is e4: an unknown holding keeps its place in the list.
  EXPECT_EQ(rows[2].held, std::nullopt);
  // Needs both filters: the period leaves e5 and e6, and the stake then drops e6.
  EXPECT_EQ(ids_of(hands_for_population_exploit_query(
                db_,
                Scope::anyone()
                    .during(base::Date{2024, 1, 2}, base::Date{2024, 1, 3})
                    .at_stake("$0.5/$1"),
                "IP", "PFA", "XB")),
            (std::vector<std::string>{"e5"}));
  // Line B has rows, but none of them were called.
  EXPECT_TRUE(hands_for_population_exploit_query(db_, Scope::anyone(), "IP", "PFA", "B").empty());
  EXPECT_TRUE(hands_for_population_exploit_query(db_, Scope::anyone(), "OOP", "PFA", "XB").empty());
}

// A file made before the spot index gets it at the next open, and the hand list reads the same
// rows through it as through the time index alone.
TEST_F(ExploitQueryTest, OlderFileGainsTheSpotIndexWithTheSameHandList) {
  // Gives the index's columns in index order, and an empty list when the file has no such index,
  // so one comparison covers both presence and layout.
  const auto index_columns = [](Connection& conn) {
    std::vector<std::string> names;
    Statement st =
        conn.prepare("SELECT name FROM pragma_index_info('idx_exploit_spot') ORDER BY seqno");
    while (st.step()) names.push_back(st.column_text(0));
    return names;
  };
  // The four columns that the hand list fixes to one value come first and the start time last, so
  // within a spot the index already runs in time order.
  const std::vector<std::string> spot{"position", "role", "line", "called", "played_at"};
  ASSERT_EQ(index_columns(db_.conn), spot);
  const Scope period = Scope::anyone().during(base::Date{2024, 1, 1}, base::Date{2024, 1, 2});
  const auto indexed = hands_for_population_exploit_query(db_, period, "IP", "PFA", "XB");
  EXPECT_EQ(ids_of(indexed), (std::vector<std::string>{"e5", "e4", "e2", "e1"}));

  // With the index gone the same query must return equal rows in the same order.
  db_.conn.exec_script("DROP INDEX idx_exploit_spot");
  EXPECT_EQ(hands_for_population_exploit_query(db_, period, "IP", "PFA", "XB"), indexed);
  // The drop has to be in the file before the second connection opens it; until then that
  // connection would still see the index.
  db_.conn.commit();
  PokerDatabase reopened(db_path());
  // Opening alone brought the index back, with the same column order.
  EXPECT_EQ(index_columns(reopened.conn), spot);
  EXPECT_EQ(hands_for_population_exploit_query(reopened, period, "IP", "PFA", "XB"), indexed);
}

}  // namespace
}  // namespace quillrake::database
