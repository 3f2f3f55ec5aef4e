/*
 * Checks the statistics computed in SQL from stored player rows: hand counts, rates, money
 * results, breakdowns by position, trends and pool values. The first suite writes a few rows by
 * hand and compares the queries with worked figures, with plain SQL and with each other, and
 * counts the statements run to tell a cached answer from a fresh one. The oracle suites import one
 * generated set of hands and compare the SQL results with in-memory aggregates, or the combined
 * table query with the two separate ones. The pool cache belongs to no fixture, so tests that rely
 * on it clear it first and last.
 */
#include "database/stats_queries.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/analysis/stat_aggregation.h"
#include "core/parsers/demo_hands.h"
#include "database/hand_import.h"
#include "database/overview_queries.h"
#include "database/query_fixture.h"
#include "database/stats_summary.h"
#include "models/positions.h"

namespace quillrake::database {
namespace {

using test::flag;
using test::null;
using test::num;
using test::text;

// Counts the statements that sum rows: the summary's look at whether it describes the stored
// rows reads only their highest row id and the derived state.
int count_statement(unsigned, void* count, void*, void* sql) {
  // For a statement event SQLite passes the SQL text as the last argument and the pointer given at
  // registration as the second. A text that mentions `derived_state` is left out of the count.
  if (std::string_view(static_cast<const char*>(sql)).find("derived_state") ==
      std::string_view::npos)
    ++*static_cast<int*>(count);
  return 0;
}

class StatsQueries : public test::QueryFixture {
 protected:
  /// Statements that sum rows run by `fn` on the fixture's connection.
  template <typename Fn>
  int statements_run(Fn&& fn) {
    int count = 0;
    // The trace keeps the address of the local counter, so it is taken off again before the
    // function returns. Rows written outside `fn` are not counted.
    sqlite3_trace_v2(db_.conn.raw(), SQLITE_TRACE_STMT, count_statement, &count);
    fn();
    sqlite3_trace_v2(db_.conn.raw(), 0, nullptr, nullptr);
    return count;
  }
};

TEST_F(StatsQueries, WorkedValuesOfTheFormula) {
  // 250 rows with a big blind summing 12.5 big blinds; 7 vpip opportunities with 3 entries;
  // c-bets of 10 and 20 into pots of 25 and 35; 9 bets or raises against 4 calls after the flop.
  for (int i = 0; i < 250; ++i) {
    // The whole profit sits on the first row. The other 249 rows have a profit of 0, not null, and
    // so still count as hands: 12.5 / 250 * 100 = 5 big blinds per 100.
    std::vector<test::Cell> cells{{"big_blind", num(1.0)}, {"profit", num(i == 0 ? 12.5 : 0.0)}};
    cells.push_back({"vpip_pfr_opp", flag(i < 7 ? 1 : 0)});  // the column defaults to 1
    if (i < 3) cells.push_back({"vpip", flag(1)});
    if (i < 2) {
      cells.push_back({"flop_faced_cbet_opp", flag(1)});
      cells.push_back({"flop_faced_cbet_bet", num(i == 0 ? 10.0 : 20.0)});
      cells.push_back({"flop_faced_cbet_pot_before", num(i == 0 ? 25.0 : 35.0)});
    }
    if (i == 0) {
      // Bets and raises add up over the three streets to 4 + 3 + 2 = 9, calls to 2 + 1 + 1 = 4.
      // The factor is 9 / 4 = 2.25.
      cells.insert(cells.end(), {{"flop_bet_raise", flag(4)},
                                 {"turn_bet_raise", flag(3)},
                                 {"river_bet_raise", flag(2)},
                                 {"flop_call", flag(2)},
                                 {"turn_call", flag(1)},
                                 {"river_call", flag(1)}});
    }
    stats_row("h" + std::to_string(i), "Hero", "2026-03-01T10:00:00", cells);
  }
  const StatsQueryResult r = villain_stats_query(db_, Scope::of("Hero"));
  EXPECT_EQ(r.hand_count, 250);
  // 3 entries over 7 opportunities, not over 250 hands: 42.857 rounded to two decimals.
  EXPECT_EQ(r.values.at("vpip"), 42.86);
  EXPECT_EQ(r.opp_counts.at("vpip"), 7);
  EXPECT_EQ(r.values.at("bb100"), 5.0);
  EXPECT_EQ(r.values.at("bb_per_hand"), 0.05);
  EXPECT_EQ(r.values.at("ev_bb100"), 5.0);  // no EV stored: the profit stands in
  // Bets and pots are summed before dividing: 30 / (60 + 30) = 33.33. The mean of the two single
  // ratios, 10 / 35 and 20 / 55, would be 32.47.
  EXPECT_EQ(r.values.at("flop_fold_cbet_mdf"), 33.33);
  EXPECT_EQ(r.opp_counts.at("flop_fold_cbet_mdf"), 2);
  EXPECT_EQ(r.values.at("total_af"), 2.25);
  EXPECT_EQ(r.values.at("total_afq"), 69.23);  // 9 of 13 actions
  EXPECT_EQ(r.values.at("profit"), 12.5);
}

TEST_F(StatsQueries, EmptyScopeHasEveryIdAbsentButProfit) {
  const StatsQueryResult r = villain_stats_query(db_, Scope::of("Nobody"));
  EXPECT_EQ(r.hand_count, 0);
  // The set of ids does not depend on the rows found, so a caller can look up any known id with
  // `at` even when nothing matched.
  EXPECT_EQ(r.values.size(), 79u);
  EXPECT_EQ(r.opp_counts.size(), 69u);
  for (const auto& [id, value] : r.values) {
    // Profit is a plain sum, which is 0 over no rows; the rates have nothing to divide by and stay
    // empty.
    if (id == "profit")
      EXPECT_EQ(value, 0.0);
    else
      EXPECT_FALSE(value.has_value()) << id;
  }
  for (const auto& [id, n] : r.opp_counts) EXPECT_EQ(n, 0) << id;
  for (const auto& c : POSTFLOP_STAT_COLUMNS) EXPECT_TRUE(r.values.count(std::string(c.id)));
}

// Tournament rows have a big blind but no profit: they add nothing to a rate, whatever the game
// type asked for, and a scope of tournament rows alone has no rate at all.
TEST_F(StatsQueries, RatesCountOnlyRowsThatCarryAProfit) {
  // Cash: +6 and -2 big blinds over two hands (+200 bb/100); EV +4 and 0.
  stats_row("c1", "Hero", "2026-03-01T10:00:00",
            {{"big_blind", num(0.5)},
             {"profit", num(3.0)},
             {"ev", num(2.0)},
             {"position", text("BTN")},
             {"session_type", text("cash")}});
  // The null EV takes the profit instead, -1.0 / 0.5 = -2 big blinds, which is what brings the EV
  // rate below to 100.
  stats_row("c2", "Hero", "2026-03-01T11:00:00",
            {{"big_blind", num(0.5)},
             {"profit", num(-1.0)},
             {"ev", null()},
             {"position", text("BTN")},
             {"session_type", text("cash")}});
  // Two tournament hands at the same position, without profit or EV.
  for (const char* id : {"t1", "t2"}) {
    // These rows have a big blind above zero, so it is the null profit alone that must keep them
    // out of the rates.
    stats_row(id, "Hero", "2026-03-01T12:00:00",
              {{"big_blind", num(100.0)},
               {"profit", null()},
               {"ev", null()},
               {"position", text("BTN")},
               {"session_type", text("tournament")},
               {"tournament_id", text("T1")}});
  }
  const auto all = villain_stats_query(db_, Scope::of("Hero"));
  const auto cash = villain_stats_query(db_, Scope::of("Hero").of_type(std::string("cash")));
  EXPECT_EQ(all.hand_count, 4);
  EXPECT_EQ(cash.values.at("bb100"), 200.0);
  // Were the two tournament rows counted as hands with no gain, this would be 4 / 4 * 100 = 100
  // instead of 200.
  EXPECT_EQ(all.values.at("bb100"), 200.0);
  EXPECT_EQ(all.values.at("ev_bb100"), 100.0);  // (4 - 2) / 2 hands
  EXPECT_EQ(all.values.at("bb_per_hand"), 2.0);

  const auto tournament =
      villain_stats_query(db_, Scope::of("Hero").of_type(std::string("tournament")));
  // The hands themselves are still counted; only the rates are empty, and empty rather than 0,
  // which would read as breaking even.
  EXPECT_EQ(tournament.hand_count, 2);
  EXPECT_FALSE(tournament.values.at("bb100").has_value());
  EXPECT_FALSE(tournament.values.at("ev_bb100").has_value());
  EXPECT_FALSE(tournament.values.at("bb_per_hand").has_value());

  // The per-position pass and the trend slices share the rule.
  const PositionBreakdown by_position = position_breakdown_query(db_, Scope::of("Hero"));
  EXPECT_EQ(by_position.at("BTN").hand_count, 4);
  EXPECT_EQ(by_position.at("BTN").values.at("bb100"), 200.0);
  // A one-day period asked for as one slice must give a single value, equal to the rate of the
  // whole scope.
  const TrendSeries trend = pct_trend_query(
      db_, Scope::of("Hero").during(base::Date{2026, 3, 1}, base::Date{2026, 3, 1}), {"bb100"}, 1);
  ASSERT_EQ(trend.values.at("bb100").size(), 1u);
  EXPECT_EQ(trend.values.at("bb100")[0], 200.0);
  const TrendSeries tournament_trend =
      pct_trend_query(db_,
                      Scope::of("Hero")
                          .during(base::Date{2026, 3, 1}, base::Date{2026, 3, 1})
                          .of_type(std::string("tournament")),
                      {"bb100"}, 1);
  // A slice without any rate still has its place in the series, as an empty value, so the series
  // keeps its length.
  ASSERT_EQ(tournament_trend.values.at("bb100").size(), 1u);
  EXPECT_FALSE(tournament_trend.values.at("bb100")[0].has_value());
}

TEST_F(StatsQueries, BigBlindsEvAndPositionFlagEdges) {
  // A row without a big blind counts as a hand but not for the rates; a null EV takes the profit;
  // a null in-position flag puts a c-bet chance in neither side.
  stats_row("h1", "Hero", "2026-03-01T10:00:00",
            {{"big_blind", num(0.0)}, {"profit", num(5.0)}, {"ev", num(1.0)}});
  stats_row("h2", "Hero", "2026-03-01T11:00:00", {{"big_blind", null()}, {"profit", num(-2.0)}});
  // Neither row has a usable big blind, so there is no rate at all, while the profit needs none
  // and sums to 5 - 2 = 3.
  EXPECT_FALSE(villain_stats_query(db_, Scope::of("Hero")).values.at("bb100").has_value());
  EXPECT_EQ(villain_stats_query(db_, Scope::of("Hero")).values.at("profit"), 3.0);

  stats_row("h3", "Hero", "2026-03-01T12:00:00",
            {{"big_blind", num(2.0)},
             {"profit", num(4.0)},
             {"ev", null()},
             {"flop_cbet_opp", flag(1)},
             {"flop_cbet", flag(1)},
             {"flop_is_ip", flag(1)}});
  // Here the stored EV wins over the profit: 1.0 / 2.0 gives +0.5 big blinds where the profit
  // gives -1.
  stats_row("h4", "Hero", "2026-03-01T13:00:00",
            {{"big_blind", num(2.0)},
             {"profit", num(-2.0)},
             {"ev", num(1.0)},
             {"flop_cbet_opp", flag(1)},
             {"flop_cbet", flag(0)},
             {"flop_is_ip", null()}});
  stats_row("h5", "Hero", "2026-03-01T14:00:00",
            {{"big_blind", num(2.0)},
             {"profit", num(0.0)},
             {"flop_cbet_opp", flag(1)},
             {"flop_cbet", flag(0)},
             {"flop_is_ip", flag(0)}});
  const StatsQueryResult r = villain_stats_query(db_, Scope::of("Hero"));
  EXPECT_EQ(r.hand_count, 5);
  // The hand count above is 5, but the divisor is 3, because h1 and h2 have no big blind above
  // zero. Dividing by 5 would give 20.
  EXPECT_EQ(r.values.at("bb100"), 33.33);     // (2 - 1 + 0) / 3 hands
  EXPECT_EQ(r.values.at("ev_bb100"), 83.33);  // (2 + 0.5 + 0) / 3 hands
  // This value keeps four decimals where the percentages keep two: 1 / 3 gives 0.3333.
  EXPECT_EQ(r.values.at("bb_per_hand"), 0.3333);
  // The chance of h4 counts in the total but on neither side, so the two sides add up to 2 and not
  // to 3.
  EXPECT_EQ(r.opp_counts.at("flop_cbet"), 3);
  EXPECT_EQ(r.opp_counts.at("flop_cbet_ip"), 1);
  EXPECT_EQ(r.opp_counts.at("flop_cbet_oop"), 1);
  EXPECT_EQ(r.values.at("flop_cbet_ip"), 100.0);
  // Out of position there was one chance and no bet, so the rate is a real 0 and not an empty
  // value.
  EXPECT_EQ(r.values.at("flop_cbet_oop"), 0.0);
}

// The exact sum of doubles, rounded once (Shewchuk's partials): what a sum of fractions is
// whatever the order of adding.
double exact_sum(const std::vector<double>& values) {
  // Between two inputs the partials add up exactly to the sum of the values read so far. They do
  // not overlap and grow in magnitude from front to back.
  std::vector<double> partials;
  for (double x : values) {
    std::size_t kept = 0;
    for (double y : partials) {
      // The larger magnitude has to be in x: only then is `low` below exactly what rounding lost
      // in x + y.
      if (std::abs(x) < std::abs(y)) std::swap(x, y);
      const double high = x + y;
      const double low = y - (high - x);
      // Compacts in place. `kept` never passes the position being read, so no partial is
      // overwritten before its turn.
      if (low != 0.0) partials[kept++] = low;
      x = high;
    }
    partials.resize(kept);
    partials.push_back(x);
  }
  double total = 0.0;
  // Adds from the largest partial down and stops at the first remainder, since the smaller ones
  // can then only matter for a tie. Testing before decrementing ends the unsigned count at 0; with
  // no values the result is 0.0.
  for (std::size_t i = partials.size(); i-- > 0;) {
    const double next = total + partials[i];
    const double low = partials[i] - (next - total);
    total = next;
    if (low != 0.0) {
      // Round half-way cases as the whole sum would.
      if (i > 0 && ((low < 0 && partials[i - 1] < 0) || (low > 0 && partials[i - 1] > 0))) {
        // A remainder of exactly half a unit in the last place was rounded to even, though a
        // smaller partial of the same sign lies beyond the half. Doubled, such a remainder is one
        // full unit and is added without loss. With a total of 1, a remainder of 2^-53 and a
        // positive rest, the result becomes 1 + 2^-52.
        const double doubled = low * 2;
        if (doubled == (total + doubled) - total) total += doubled;
      }
      break;
    }
  }
  return total;
}

// Odd stored values (fractions whose plain running sum depends on the order of adding, nulls, a
// fraction and a text in integer columns, a text big blind) give the exact sums of the values
// plain SUM statements add up.
TEST_F(StatsQueries, SumsAgreeWithPlainSqlOverOddValues) {
  // Columns a row does not name keep their defaults, and the SQL expressions below read those as
  // well. The second row alone mixes a fraction in `vpip`, a null EV and a null c-bet with an
  // opportunity, so each of these meets the ordinary values of the first.
  const std::vector<std::vector<test::Cell>> rows = {
      {{"big_blind", num(0.25)},
       {"profit", num(1.1)},
       {"ev", num(0.7)},
       {"vpip", flag(1)},
       {"reached_showdown", flag(1)},
       {"won_hand", flag(1)},
       {"saw_flop", flag(1)},
       {"flop_is_ip", flag(1)},
       {"flop_cbet_opp", flag(1)},
       {"flop_cbet", flag(1)},
       {"flop_faced_cbet_opp", flag(1)},
       {"flop_faced_cbet_bet", num(0.1)},
       {"flop_faced_cbet_pot_before", num(0.2)}},
      {{"big_blind", num(0.5)},
       {"profit", num(-0.3)},
       {"ev", null()},
       {"vpip", num(0.5)},
       {"saw_flop", flag(1)},
       {"won_hand", flag(1)},
       {"flop_is_ip", flag(0)},
       {"flop_cbet_opp", flag(1)},
       {"flop_cbet", null()},
       {"flop_faced_cbet_opp", flag(1)},
       {"flop_faced_cbet_bet", num(0.7)},
       {"flop_faced_cbet_pot_before", num(1.3)}},
      {{"big_blind", null()},
       {"profit", null()},
       {"vpip_pfr_opp", flag(0)},
       {"reached_showdown", flag(1)},
       {"won_hand", flag(1)}},
      {{"big_blind", num(1.0)},
       {"profit", num(0.1)},
       {"ev", num(0.2)},
       {"vpip", text("x")},
       {"flop_is_ip", num(1.0)},
       {"flop_cbet_opp", flag(1)},
       {"flop_cbet", flag(0)}},
      {{"big_blind", text("bad")}, {"profit", num(0.3)}, {"saw_flop", flag(1)}},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::vector<test::Cell> cells = rows[i];
    cells.push_back({"position", text("BTN")});
    // The index completes the hour, giving 10:00 to 14:00 for the five rows.
    stats_row("h" + std::to_string(i), "Hero", "2026-03-01T1" + std::to_string(i) + ":00:00",
              cells);
  }

  // Says how the two sums become the expected value: `pct` and `mdf` combine both, `raw` takes the
  // first and ignores the second.
  enum class Kind { pct, mdf, raw };
  // `made` and `opp` are SQL expressions for a single row, deliberately without SUM, so that the
  // adding is done by the test itself.
  struct Case {
    const char* id;
    const char* made;
    const char* opp;
    Kind kind;
  };
  // SQLite orders any text above any number, so this gives 1 for the big blind "bad" too. Dividing
  // by that text is dividing by 0 and yields null: the row adds a hand to the divisor and nothing
  // to the sum.
  constexpr std::string_view BB = "CASE WHEN big_blind > 0 THEN 1 ELSE 0 END";
  const std::vector<Case> cases = {
      {"profit", "profit", "1", Kind::raw},
      {"bb100", "CASE WHEN big_blind > 0 THEN profit / big_blind END", BB.data(), Kind::pct},
      {"ev_bb100", "CASE WHEN big_blind > 0 THEN COALESCE(ev, profit) / big_blind END", BB.data(),
       Kind::pct},
      {"vpip", "vpip", "vpip_pfr_opp", Kind::pct},
      {"wsd", "CASE WHEN reached_showdown = 1 AND won_hand = 1 THEN 1 ELSE 0 END",
       "reached_showdown", Kind::pct},
      {"wwsf", "CASE WHEN saw_flop = 1 AND won_hand = 1 THEN 1 ELSE 0 END", "saw_flop", Kind::pct},
      {"flop_cbet_ip", "CASE WHEN flop_is_ip = 1 THEN flop_cbet END",
       "CASE WHEN flop_is_ip = 1 THEN flop_cbet_opp END", Kind::pct},
      {"flop_cbet_oop", "CASE WHEN flop_is_ip = 0 THEN flop_cbet END",
       "CASE WHEN flop_is_ip = 0 THEN flop_cbet_opp END", Kind::pct},
      {"flop_fold_cbet_mdf", "flop_faced_cbet_bet", "flop_faced_cbet_pot_before", Kind::mdf},
  };
  const StatsQueryResult r = villain_stats_query(db_, Scope::of("Hero"));
  EXPECT_EQ(r.hand_count, 5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // Reads the two expressions row by row. The expected sums thus come from `exact_sum` and not
    // from the aggregate under test.
    Statement st = db_.conn.prepare(std::string("SELECT ") + c.made + ", " + c.opp +
                                    " FROM hand_player_stats WHERE player_name = 'Hero'");
    std::vector<double> made_values, opp_values;
    while (st.step()) {
      // As SUM takes a value: a null adds nothing, a text its number (0 when it is none).
      if (!st.is_null(0)) made_values.push_back(st.column_double(0));
      if (!st.is_null(1)) opp_values.push_back(st.column_double(1));
    }
    // Each case needs at least one value to divide by, or the comparison would only pit an empty
    // result against another.
    ASSERT_EQ(opp_values.empty(), false);
    const double made = exact_sum(made_values);
    const double opp = exact_sum(opp_values);
    // The last step uses the `detail` functions for both ratios, so what is compared here is the
    // sums. That is why the check below can ask for exact equality instead of a tolerance.
    const std::optional<double> expected = c.kind == Kind::raw   ? std::optional(made)
                                           : c.kind == Kind::mdf ? detail::mdf_ceiling(made, opp)
                                                                 : detail::pct(made, opp);
    EXPECT_EQ(r.values.at(c.id), expected);
  }
  // The grouped statement sums the same way, and so does the one pass of the whole table.
  EXPECT_EQ(position_breakdown_query(db_, Scope::of("Hero")).at("BTN"), r);
  const FormulaTable table = position_table_query(db_, Scope::of("Hero"));
  EXPECT_EQ(table.all, r);
  EXPECT_EQ(table.by_position, position_breakdown_query(db_, Scope::of("Hero")));
}

// Each value is 2^62, which fits a 64-bit integer, but two of them make 2^63, one more than the
// largest. The query has to report this instead of wrapping round or turning to floating point.
TEST_F(StatsQueries, IntegerOverflowFailsAsSumDoes) {
  for (const char* id : {"h1", "h2"})
    stats_row(id, "Hero", "2026-03-01T10:00:00", {{"vpip", flag(4611686018427387904LL)}});
  try {
    villain_stats_query(db_, Scope::of("Hero"));
    ADD_FAILURE() << "no error";
  } catch (const SqliteError& e) {
    EXPECT_NE(std::string(e.what()).find("integer overflow"), std::string::npos) << e.what();
  }
}

TEST_F(StatsQueries, FormulaRunsOnAnotherConnectionWhileItHasAStatementOpen) {
  stats_row("h1", "Hero", "2026-03-01T10:00:00", {{"vpip", flag(1)}, {"position", text("CO")}});
  stats_row("h2", "Hero", "2026-03-01T11:00:00", {{"position", text("CO")}});
  // The inserts are still in an open transaction; without the commit the other connection would
  // not see the two rows.
  db_.conn.commit();
  Connection other(db_.db_path());
  Statement open = other.prepare("SELECT hand_id FROM hand_player_stats");
  // Stepped but not reset, so this connection has an active statement while the formula is set up
  // and run on it.
  ASSERT_TRUE(open.step());
  const StatsQueryResult r =
      detail::villain_stats_from_where(other, "s.player_name = ?", {SqlValue(std::string("Hero"))});
  EXPECT_EQ(r, villain_stats_query(db_, Scope::of("Hero")));
  EXPECT_EQ(r.values.at("vpip"), 50.0);
  // Two rows are stored and one was read, so a second step must still find a row.
  EXPECT_TRUE(open.step());  // the open statement carries on
}

TEST_F(StatsQueries, ScopeConditionsAndThePeriodNeedsBothDays) {
  stats_row("h1", "Hero", "2026-03-01T00:00:00", {{"stakes_label", text("$0.5/$1")}});
  // The last second of March 2 and the first of March 3 surround the upper bound. The period up to
  // March 2 compares with `< 2026-03-03`, so it takes this row and leaves the next one out.
  stats_row("h2", "Hero", "2026-03-02T23:59:59", {{"source", text("pokerstars")}});
  stats_row("h3", "Hero", "2026-03-03T00:00:00", {{"session_type", text("tournament")}});
  // An empty start time sorts before every date, so this hand drops out of any period and counts
  // only when there is none.
  stats_row("h4", "Hero", "", {});
  stats_row("h5", "Villain", "2026-03-02T10:00:00", {});
  // With both days Hero has h1 and h2. With one day missing the period is ignored altogether and
  // all four Hero rows count, rather than those on one side of the given day.
  const base::Date d1{2026, 3, 1}, d2{2026, 3, 2};
  const Scope hero = Scope::of("Hero");
  const std::vector<std::pair<Scope, long long>> cases = {
      {hero.during(d1, d2), 2},
      {hero.during(d1, std::nullopt), 4},
      {hero.during(std::nullopt, d2), 4},
      {hero.during(d1, d1), 1},
      {hero.at_stake("$0.5/$1"), 1},
      {hero.at_stake(""), 4},
      {hero.on_site("pokerstars"), 1},
      {hero.of_type("tournament"), 1},
      {Scope::anyone().during(d1, d2), 3},
      // A value that looks like SQL stays a value.
      {Scope::of("Hero' OR '1'='1"), 0},
  };
  for (const auto& [scope, hands] : cases) {
    // The scope is bound as values in both functions, so a message naming the player is enough to
    // find the failing case among the plain ones.
    EXPECT_EQ(villain_stats_query(db_, scope).hand_count, hands) << scope.player;
    // The plain count of the rows selects them alike.
    EXPECT_EQ(stats_row_count(db_, scope), hands) << scope.player;
  }
}

TEST_F(StatsQueries, SmallBlindAndHeadsUpButtonShareOneBucket) {
  stats_row("h1", "Hero", "2026-03-01T10:00:00",
            {{"position", text("SB")}, {"vpip_pfr_opp", flag(1)}});
  stats_row("h2", "Hero", "2026-03-01T11:00:00",
            {{"position", text("BTN/SB")}, {"vpip_pfr_opp", flag(1)}, {"vpip", flag(1)}});
  stats_row("h3", "Hero", "2026-03-01T12:00:00", {{"position", text("BB")}});
  stats_row("h4", "Hero", "2026-03-01T13:00:00", {{"position", null()}});
  stats_row("h5", "Solo", "2026-03-01T13:00:00", {{"position", text("BTN/SB")}});
  // The same hand as the row above but another player: the rows of one hand are told apart by
  // player, and each counts only in its own player's scope.
  stats_row("h5", "Hero", "2026-03-01T13:00:00", {{"position", text("BB")}});

  const PositionBreakdown hero = position_breakdown_query(db_, Scope::of("Hero"));
  // h1 and h2 share "SB", h3 and h5 share "BB". The row with a null position makes no bucket of
  // its own.
  ASSERT_EQ(hero.size(), 2u);
  EXPECT_EQ(hero.at("SB").hand_count, 2);
  EXPECT_EQ(hero.at("SB").values.at("vpip"), 50.0);
  EXPECT_EQ(hero.at("BB").hand_count, 2);

  const PositionBreakdown solo = position_breakdown_query(db_, Scope::of("Solo"));
  ASSERT_EQ(solo.size(), 1u);
  EXPECT_EQ(solo.at("SB").hand_count, 1);

  // Leaving Hero out keeps only Solo's row, whose heads-up button is filed under "SB" here as
  // well.
  const PositionBreakdown pool = population_by_position_query(db_, Scope::pool_of("Hero"));
  ASSERT_EQ(pool.size(), 1u);
  EXPECT_EQ(pool.at("SB").hand_count, 1);

  // The table's totals hold the row without a position too; its rows are the breakdown's.
  const FormulaTable table = position_table_query(db_, Scope::of("Hero"));
  // The buckets hold 2 + 2 = 4 hands; the fifth is h4, which has no position. The total therefore
  // cannot be had by adding up the buckets.
  EXPECT_EQ(table.all.hand_count, 5);
  EXPECT_EQ(table.all, villain_stats_query(db_, Scope::of("Hero")));
  EXPECT_EQ(table.by_position, hero);
  const FormulaTable nobody = position_table_query(db_, Scope::of("Nobody"));
  EXPECT_EQ(nobody.all, villain_stats_query(db_, Scope::of("Nobody")));
  EXPECT_TRUE(nobody.by_position.empty());
}

// What the leak finders read of a breakdown is the query's own figures, position by position.
TEST_F(StatsQueries, TheLeakFindersBreakdownCarriesEveryFigure) {
  stats_row("h1", "Hero", "2026-03-01T10:00:00",
            {{"position", text("BB")}, {"blind_def_opp", flag(1)}, {"folded_to_steal", flag(1)}});
  stats_row("h2", "Hero", "2026-03-01T11:00:00",
            {{"position", text("BB")}, {"blind_def_opp", flag(1)}, {"folded_to_steal", flag(0)}});
  stats_row("h3", "Hero", "2026-03-01T12:00:00", {{"position", text("CO")}});
  const PositionBreakdown breakdown = position_breakdown_query(db_, Scope::of("Hero"));
  // The result is a sequence and not a map, so its order is part of the check: "BB" comes before
  // "CO".
  const auto converted = leak_breakdown(breakdown);
  ASSERT_EQ(converted.size(), 2u);
  EXPECT_EQ(converted[0].first, "BB");
  EXPECT_EQ(converted[1].first, "CO");
  EXPECT_EQ(converted[0].second.hands, 2);
  EXPECT_EQ(converted[0].second.rate("fold_to_steal"), 50.0);
  EXPECT_EQ(converted[0].second.opportunities_of("fold_to_steal"), 2);
  // Without a single chance the rate is empty while the count is a plain 0, so a reader can tell
  // "never faced it" from "never folded".
  EXPECT_EQ(converted[1].second.rate("fold_to_steal"), std::nullopt);
  EXPECT_EQ(converted[1].second.opportunities_of("fold_to_steal"), 0);
  for (const auto& [label, stats] : converted) {
    const StatsQueryResult& source = breakdown.at(label);
    // Equal sizes together with the lookup of each source id show that nothing was dropped and
    // nothing added.
    EXPECT_EQ(stats.values.size(), source.values.size()) << label;
    EXPECT_EQ(stats.opportunities.size(), source.opp_counts.size()) << label;
    for (const auto& [id, value] : source.values) EXPECT_EQ(stats.rate(id), value) << id;
  }
  EXPECT_TRUE(leak_breakdown({}).empty());
}

TEST_F(StatsQueries, GroupOfOneMatchesThePlayerAndAnEmptyGroupIsEmpty) {
  stats_row("h1", "A", "2026-03-01T10:00:00", {{"vpip_pfr_opp", flag(1)}, {"vpip", flag(1)}});
  stats_row("h2", "A", "2026-03-01T11:00:00", {{"vpip_pfr_opp", flag(1)}});
  stats_row("h2", "B", "2026-03-01T11:00:00", {{"vpip_pfr_opp", flag(1)}});
  // Compares the whole result, not a few figures: hand count, values and opportunity counts must
  // all agree.
  EXPECT_EQ(villain_group_stats_query(db_, Scope::group_of({"A"})),
            villain_stats_query(db_, Scope::of("A")));
  const StatsQueryResult both = villain_group_stats_query(db_, Scope::group_of({"A", "B"}));
  EXPECT_EQ(both.hand_count, 3);
  EXPECT_EQ(both.values.at("vpip"), 33.33);  // pooled counts, not the mean of 50 and 0

  int statements = 0;
  StatsQueryResult none;
  statements = statements_run([&] { none = villain_group_stats_query(db_, Scope::group_of({})); });
  // An empty group is answered without running a summing statement. Unlike a scope that matches no
  // rows, it returns empty maps, so callers cannot count on finding the ids there.
  EXPECT_EQ(statements, 0);
  EXPECT_TRUE(none.values.empty());
  EXPECT_TRUE(none.opp_counts.empty());
  EXPECT_EQ(none.hand_count, 0);
}

TEST_F(StatsQueries, HandFilterNarrowsTheScope) {
  stats_row("h1", "Hero", "2026-03-01T10:00:00",
            {{"pot_type", text("srp")}, {"position", text("BTN")}});
  stats_row("h2", "Hero", "2026-03-01T11:00:00",
            {{"pot_type", text("3bet")}, {"position", text("BTN")}});
  stats_row("h3", "Hero", "2026-03-01T12:00:00",
            {{"pot_type", text("srp")}, {"position", text("CO")}});
  // Only h3 has another player's action stored, so the filter on that action must select exactly
  // this hand.
  insert("preflop_actors", {{"hand_id", text("h3")},
                            {"player_name", text("V")},
                            {"position", text("BTN")},
                            {"action", text("3bet")}});
  const auto spec = [](const char* json) { return std::optional(HandFilterSpec::parse(json)); };
  EXPECT_EQ(
      villain_stats_query(db_, Scope::of("Hero"), spec(R"({"pot_type": ["srp"]})")).hand_count, 2);
  // The villain keys read a second table with its own player_name column.
  EXPECT_EQ(villain_stats_query(db_, Scope::of("Hero"), spec(R"({"vact": ["3bet"]})")).hand_count,
            1);
  EXPECT_EQ(villain_stats_query(db_, Scope::of("Hero"), spec("{}")).hand_count, 3);
  const PositionBreakdown by_pos =
      position_breakdown_query(db_, Scope::of("Hero"), spec(R"({"pot_type": ["srp"]})"));
  // h1 and h3 pass the filter and stand at different positions. h2, the second hand at "BTN", is
  // filtered out, which leaves one hand in each bucket.
  ASSERT_EQ(by_pos.size(), 2u);
  EXPECT_EQ(by_pos.at("BTN").hand_count, 1);
  EXPECT_EQ(by_pos.at("CO").hand_count, 1);
}

TEST_F(StatsQueries, PoolPostflopLeavesOutHeroAndVillainAndCachesThePoolSums) {
  // Starts from an empty cache, so the statement counts below do not depend on which tests ran
  // before.
  clear_pool_postflop_cache();
  stats_row("h1", "Hero", "2026-03-01T10:00:00",
            {{"flop_cbet_opp", flag(1)}, {"flop_cbet", flag(1)}});
  stats_row("h1", "V1", "2026-03-01T10:00:00",
            {{"flop_cbet_opp", flag(1)}, {"flop_cbet", flag(0)}, {"turn_cbet_opp", flag(1)}});
  stats_row("h1", "V2", "2026-03-01T10:00:00",
            {{"flop_cbet_opp", flag(1)}, {"flop_cbet", flag(1)}});
  stats_row("h2", "V3", "2026-03-01T10:00:00",
            {{"flop_cbet_opp", flag(1)}, {"flop_cbet", flag(1)}});

  std::map<std::string, std::optional<double>> v1;
  // The first call needs one statement for the pool and one for the villain to be left out of it.
  // The next call, for another villain, finds the pool sums kept and runs only the second.
  EXPECT_EQ(
      statements_run([&] { v1 = pool_postflop_values_query(db_, Scope::pool_of("Hero"), "V1"); }),
      2);
  EXPECT_EQ(v1.size(), 37u);
  // The pool without Hero has 2 bets in 3 chances. Taking out V1's chance without a bet leaves 2
  // of 2.
  EXPECT_EQ(v1.at("flop_cbet"), 100.0);          // V2 and V3
  EXPECT_FALSE(v1.at("turn_cbet").has_value());  // V1 holds every turn chance of the pool

  std::map<std::string, std::optional<double>> v2;
  EXPECT_EQ(
      statements_run([&] { v2 = pool_postflop_values_query(db_, Scope::pool_of("Hero"), "V2"); }),
      1);
  EXPECT_EQ(v2.at("flop_cbet"), 50.0);  // V1 and V3
  // V1's turn chance is now part of the pool and was not bet, so the rate is 0 where it was empty
  // before.
  EXPECT_EQ(v2.at("turn_cbet"), 0.0);

  // Rows added later are not seen until the cache is cleared.
  stats_row("h3", "V4", "2026-03-01T10:00:00",
            {{"flop_cbet_opp", flag(1)}, {"flop_cbet", flag(0)}});
  // Still 1 of 2: V4's missed chance would bring it to 1 of 3, so the old figure shows that the
  // kept sums were used.
  EXPECT_EQ(pool_postflop_values_query(db_, Scope::pool_of("Hero"), "V2").at("flop_cbet"), 50.0);
  clear_pool_postflop_cache();
  EXPECT_EQ(
      statements_run([&] { v2 = pool_postflop_values_query(db_, Scope::pool_of("Hero"), "V2"); }),
      2);
  EXPECT_EQ(v2.at("flop_cbet"), 33.33);
  // Another scope is another cache entry.
  EXPECT_EQ(statements_run([&] {
              // The stored rows all fall on this day, so the period changes no figure; two
              // statements run only because the scope is a different key.
              pool_postflop_values_query(
                  db_,
                  Scope::pool_of("Hero").during(base::Date{2026, 3, 1}, base::Date{2026, 3, 1}),
                  "V2");
            }),
            2);
  // Leaves nothing behind for other tests, whose databases hold different rows under the same
  // scopes.
  clear_pool_postflop_cache();
}

// A clear that comes while a pool sum runs (an import's cache clear on the UI thread) is not
// undone when that sum finishes: the sum is used once and not kept.
TEST_F(StatsQueries, AClearDuringAPoolSumIsNotUndoneByItsInsert) {
  clear_pool_postflop_cache();
  stats_row("h1", "V1", "2026-03-01T10:00:00",
            {{"flop_cbet_opp", flag(1)}, {"flop_cbet", flag(1)}});
  stats_row("h2", "V2", "2026-03-01T10:00:00",
            {{"flop_cbet_opp", flag(1)}, {"flop_cbet", flag(0)}});
  bool cleared = false;
  // Clears on its first call only. It captures nothing, so that it can be passed as a C callback,
  // and gets its state through the pointer. Returning 0 lets the query go on; any other value
  // would interrupt it.
  const auto clear_once = [](void* flag) {
    bool& done = *static_cast<bool*>(flag);
    if (!done) {
      done = true;
      clear_pool_postflop_cache();
    }
    return 0;
  };
  // With a period of one virtual machine step the callback fires while the query is running, so
  // the clear falls inside it and not before or after.
  sqlite3_progress_handler(db_.conn.raw(), 1, clear_once, &cleared);
  // The interrupted caching must not harm the answer itself: without V1 the pool is V2 alone, 0 of
  // 1.
  EXPECT_EQ(pool_postflop_values_query(db_, Scope::pool_of("Hero"), "V1").at("flop_cbet"), 0.0);
  // Removed before the next queries, and before `cleared`, whose address it holds, goes out of
  // scope.
  sqlite3_progress_handler(db_.conn.raw(), 0, nullptr, nullptr);
  ASSERT_TRUE(cleared);
  // Nothing was kept, so the next query sums the pool again and sees a row added since.
  stats_row("h3", "V3", "2026-03-01T10:00:00",
            {{"flop_cbet_opp", flag(1)}, {"flop_cbet", flag(1)}});
  std::map<std::string, std::optional<double>> values;
  EXPECT_EQ(statements_run(
                [&] { values = pool_postflop_values_query(db_, Scope::pool_of("Hero"), "V1"); }),
            2);
  // V2 missed and the new V3 bet, 1 of 2. A sum kept from before the clear would still give 0.
  EXPECT_EQ(values.at("flop_cbet"), 50.0);
  // Without a clear the sum is kept as before.
  EXPECT_EQ(statements_run([&] { pool_postflop_values_query(db_, Scope::pool_of("Hero"), "V2"); }),
            1);
  clear_pool_postflop_cache();
}

// The SQL formula against the in-memory aggregates over the same generated hands.
class StatsQueriesOracle : public ::testing::Test {
 protected:
  // Runs once for each suite, as importing the hands for each test would be slow. The derived
  // suite inherits it and fills the same static pointers again for itself.
  static void SetUpTestSuite() {
    dir_ = new QTemporaryDir;
    db_ = new PokerDatabase((std::filesystem::path(dir_->path().toStdString()) / "o.db").string());
    hands_ = new std::vector<models::Hand>(core::parsers::generate_demo_hands(600, 11));
    import_hands_with_outcome(*db_, *hands_, test::demo_import_options(10));
  }
  static void TearDownTestSuite() {
    // The database goes first, so that its file is closed before the folder holding it is removed.
    delete db_;
    delete dir_;
    delete hands_;
  }

  static void expect_matches(const StatsQueryResult& sql, const core::analysis::AllStats& mem) {
    EXPECT_EQ(sql.hand_count, mem.hands);
    int compared = 0;
    // The in-memory ids lead the comparison: each of them must exist in the SQL result, while ids
    // known only to SQL are not looked at.
    for (const auto& [id, value] : mem.stats) {
      if (id == "ev_bb100") continue;  // the oracle's EV uses its own iterations
      ASSERT_TRUE(sql.values.count(id)) << id;
      const auto& got = sql.values.at(id);
      // A value missing on one side only is a failure; one missing on both sides agrees and is not
      // counted as compared.
      ASSERT_EQ(got.has_value(), value.has_value()) << id;
      if (!value) continue;
      // Money was converted to dollars on import, so bb/100 may differ in the last digit.
      EXPECT_NEAR(*got, *value, id == "bb100" ? 0.011 : 1e-9) << id;
      ++compared;
    }
    // Keeps the check from passing on almost nothing, as it would if most values were empty on
    // both sides.
    EXPECT_GT(compared, 20);
  }

  static QTemporaryDir* dir_;
  static PokerDatabase* db_;
  static std::vector<models::Hand>* hands_;
};
QTemporaryDir* StatsQueriesOracle::dir_ = nullptr;
PokerDatabase* StatsQueriesOracle::db_ = nullptr;
std::vector<models::Hand>* StatsQueriesOracle::hands_ = nullptr;

TEST_F(StatsQueriesOracle, HeroAndVillainMatchTheInMemoryAggregates) {
  const std::string hero(core::parsers::DEMO_HERO);
  expect_matches(villain_stats_query(*db_, Scope::of(hero)),
                 core::analysis::compute_all_stats(*hands_, hero));

  // Picks the opponent seen in the most hands, to have as many filled statistics as possible. The
  // map is sorted and `max_element` returns the first of equals, so a tie goes to the name that
  // sorts first.
  std::map<std::string, int> seen;
  for (const auto& h : *hands_)
    for (const auto& p : h.players)
      if (p.name != hero) ++seen[p.name];
  const auto villain = std::max_element(seen.begin(), seen.end(), [](auto& a, auto& b) {
                         return a.second < b.second;
                       })->first;
  expect_matches(villain_stats_query(*db_, Scope::of(villain)),
                 core::analysis::compute_all_stats(*hands_, villain));
}

TEST_F(StatsQueriesOracle, EachPositionMatchesTheAggregatesOfItsHands) {
  const std::string hero(core::parsers::DEMO_HERO);
  const PositionBreakdown by_pos = position_breakdown_query(*db_, Scope::of(hero));
  // The in-memory side does not split by position, so the hands are first grouped by the hero's
  // position and each group is aggregated by itself.
  std::map<std::string, std::vector<models::Hand>> hands_at;
  for (const auto& h : *hands_) {
    const auto positions = models::assign_positions(h);
    const auto it = positions.find(hero);
    if (it == positions.end()) continue;
    // Follows the query, which files the heads-up button under "SB"; otherwise the labels and the
    // counts would not match.
    hands_at[it->second == "BTN/SB" ? "SB" : it->second].push_back(h);
  }
  // The same number of labels, with each expected one found below, means the two sets of labels
  // are equal.
  ASSERT_EQ(by_pos.size(), hands_at.size());
  for (const auto& [label, hands] : hands_at) {
    SCOPED_TRACE(label);
    ASSERT_TRUE(by_pos.count(label));
    expect_matches(by_pos.at(label), core::analysis::compute_all_stats(hands, hero));
  }
}

// Filled by position with defaults for the tail, so an entry names only what differs: `true,
// false, true` after the filter means the hero, through the summary, within the period.
struct TableCase {
  const char* name;
  const char* filter;  // a hand-filter object, or null for none
  bool hero = true;    // else the villain with the most hands
  bool plain = false;  // read past the summary
  bool period = false;
  bool matches_none = false;
};
void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

// The base already derives from `Test`, so only the parameter interface is added here;
// `TestWithParam` would bring in a second `Test`.
class PositionTableOracle : public StatsQueriesOracle,
                            public ::testing::WithParamInterface<TableCase> {};

// The one pass of the By Position table gives exactly what the two queries it replaces give,
// filtered or not, for the hero and a villain, from the summary and past it.
TEST_P(PositionTableOracle, IsTheStatsAndTheBreakdownOfTheSameScope) {
  const TableCase& c = GetParam();
  std::string player(core::parsers::DEMO_HERO);
  if (!c.hero) {
    std::map<std::string, int> seen;
    for (const auto& h : *hands_)
      for (const auto& p : h.players)
        if (p.name != player) ++seen[p.name];
    player = std::max_element(seen.begin(), seen.end(), [](auto& a, auto& b) {
               return a.second < b.second;
             })->first;
  }
  Scope scope = Scope::of(player);
  if (c.period) scope = scope.during(base::Date{2026, 1, 3}, base::Date{2026, 1, 9});
  std::optional<HandFilterSpec> filter;
  if (c.filter) filter = HandFilterSpec::parse(c.filter);
  // Works by being alive, so it is held in an optional that lasts to the end of the test and
  // covers all three queries. A local inside the `if` would be gone before the first one.
  std::optional<detail::PlainStatsOnly> plain;
  if (c.plain) plain.emplace();
  const FormulaTable table = position_table_query(*db_, scope, filter);
  EXPECT_EQ(table.all, villain_stats_query(*db_, scope, filter));
  EXPECT_EQ(table.by_position, position_breakdown_query(*db_, scope, filter));
  // Two empty results would also be equal, so each case states whether it expects no hands. A
  // filter that stops matching by mistake then fails here.
  EXPECT_EQ(table.all.hand_count == 0, c.matches_none);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PositionTableOracle,
    ::testing::Values(TableCase{"unfiltered", nullptr},
                      TableCase{"unfiltered_past_the_summary", nullptr, true, true},
                      TableCase{"an_empty_filter", "{}"},
                      TableCase{"three_bet_pots", R"({"pot_type": ["3bet"]})"},
                      TableCase{"three_bet_pots_in_a_week", R"({"pot_type": ["3bet"]})", true,
                                false, true},
                      TableCase{"a_villain_key", R"({"vact": ["3bet"]})"},
                      TableCase{"a_villains_single_raised_pots", R"({"pot_type": ["srp"]})", false},
                      TableCase{"nothing_matches", R"({"pot_type": ["none of these"]})", true,
                                false, false, true}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace quillrake::database
