/*
 * Turns a player's stats rows into overview figures, running profit lines, session rows, trend
 * slices and a plain hand sequence. Three of the four queries first ask the stored summary and
 * fall back to reading hand_player_stats when it gives no answer; the hand sequence reads the rows
 * directly. Both paths end in the same intermediate form, so rounding, rates and running sums are
 * written once and do not depend on the path taken. The trend keeps the scope's game type and
 * position, while the others force cash and drop the position.
 */
#include "database/overview_queries.h"

#include <algorithm>
#include <span>

#include "base/rounding.h"
#include "database/formula_sums.h"
#include "database/query_conditions.h"
#include "database/stats_queries.h"
#include "database/stats_summary.h"

namespace quillrake::database {

using detail::Conditions;

namespace {

// The scope's cash rows: its player, period, stake and site.
Conditions cash_scope(const Scope& scope) {
  return scope_conditions(scope.of_type("cash").at_position(std::nullopt));
}

// Summed columns of the overview statement, in select order after the row count.
constexpr std::array<std::string_view, 13> OVERVIEW_SUMS = {
    "vpip_pfr_opp",    "vpip",           "pfr",
    "three_bet",       "three_bet_opp",  "folded_to_3bet",
    "faced_3bet_opp",  "four_bet",       "four_bet_opp",
    "folded_to_4bet",  "faced_4bet_opp", "saw_flop",
    "reached_showdown"};

// The overview's sums in two calls of the formula's aggregates, which sum as the summary does:
// the extras (with the row count), then OVERVIEW_SUMS and the rake.
std::string overview_sql(const Conditions& scope) {
  // The statement has two result columns, each packing many sums: the extras in column 0 and the
  // plain sums in column 1. The argument order here fixes the order in which read_sums hands the
  // values back.
  std::string sql = "SELECT " + std::string(detail::FORMULA_EXTRAS) + "(";
  for (std::size_t i = 0; i < detail::EXTRA_ARGS.size(); ++i)
    sql += (i ? ", s." : "s.") + std::string(detail::EXTRA_ARGS[i]);
  sql += "), " + std::string(detail::MULTI_SUM) + "(";
  for (std::string_view col : OVERVIEW_SUMS) {
    sql += "s.";
    sql += col;
    sql += ", ";
  }
  // The rake comes last, after the trailing comma of the loop, and is therefore read as the last
  // element of the second group.
  return sql + "s.rake) FROM hand_player_stats s" + scope.where();
}

// A sum of 15 big blinds over 400 hands gives 100 * 15 / 400 = 3.75. Without hands there is no
// rate, which is kept apart from a rate of zero.
std::optional<double> per_100(double sum, double hands) {
  if (hands == 0) return std::nullopt;
  return base::round_to(100.0 * sum / hands, 2);
}

double seconds_of(const std::string& iso) {
  const auto dt = base::parse_iso(iso);
  if (!dt) return 0.0;
  // Microseconds are added as a fraction, so 250000 of them count as 0.25 seconds.
  return static_cast<double>(base::to_epoch_seconds(*dt)) + dt->microsecond / 1e6;
}

// The sums behind the overview's figures.
struct OverviewSums {
  // The keys are views of the string literals in OVERVIEW_SUMS, which live as long as the program,
  // so the map may be copied or returned freely.
  std::map<std::string_view, double> sum;  // OVERVIEW_SUMS
  double hands = 0, won_showdown = 0, won_saw_flop = 0, profit = 0, bb_sum = 0, bb_hands = 0,
         ev_bb_sum = 0, rake = 0;
};

OverviewSums plain_overview_sums(Connection& conn, const Conditions& scope) {
  Statement st = detail::prepare_with_sums(conn, overview_sql(scope));
  scope.bind(st);
  st.step();  // an aggregate without GROUP BY always gives one row
  std::array<double, detail::EXTRAS_OUT> extras{};
  // One element more than OVERVIEW_SUMS, for the rake at the end.
  std::array<double, OVERVIEW_SUMS.size() + 1> columns{};
  detail::read_sums(st, 0, extras);
  detail::read_sums(st, 1, columns);
  // A name's position in EXTRA_SUMS is also its position in the values read, so the name asked for
  // must be one of that list.
  const auto extra = [&](std::string_view name) {
    const auto at = std::find(detail::EXTRA_SUMS.begin(), detail::EXTRA_SUMS.end(), name);
    return extras[static_cast<std::size_t>(at - detail::EXTRA_SUMS.begin())];
  };
  OverviewSums o;
  for (std::size_t i = 0; i < OVERVIEW_SUMS.size(); ++i) o.sum[OVERVIEW_SUMS[i]] = columns[i];
  o.won_showdown = extra("won_showdown");
  o.won_saw_flop = extra("won_saw_flop");
  o.profit = extra("profit_sum");
  o.bb_sum = extra("bb_sum");
  o.bb_hands = extra("bb_hands");
  o.ev_bb_sum = extra("ev_bb_sum");
  o.rake = columns.back();
  o.hands = extras.back();
  return o;
}

// The same sums from the summary, whose extra sums are the overview's own.
OverviewSums summary_overview_sums(const std::vector<double>& sums) {
  OverviewSums o;
  // The summary is read by name, not by position. The rake and the hand count have names of their
  // own there, "rake_sum" and "row_count".
  for (std::string_view name : OVERVIEW_SUMS) o.sum[name] = summary_value(sums, name);
  o.won_showdown = summary_value(sums, "won_showdown");
  o.won_saw_flop = summary_value(sums, "won_saw_flop");
  o.profit = summary_value(sums, "profit_sum");
  o.bb_sum = summary_value(sums, "bb_sum");
  o.bb_hands = summary_value(sums, "bb_hands");
  o.ev_bb_sum = summary_value(sums, "ev_bb_sum");
  o.rake = summary_value(sums, "rake_sum");
  o.hands = summary_value(sums, "row_count");
  return o;
}

}  // namespace

HeroOverviewResult hero_overview_query(PokerDatabase& db, const Scope& hero_scope) {
  const Scope cash = hero_scope.of_type("cash").at_position(std::nullopt);
  const Conditions scope = scope_conditions(cash);
  HeroOverviewResult result;
  {
    // The summary is used when it can answer this scope; otherwise the rows are added up by the
    // statement above. Everything after this line sees only OverviewSums.
    const auto query = detail::summary_query(db.conn, cash);
    const OverviewSums o = query ? summary_overview_sums(detail::summary_sums(db.conn, *query))
                                 : plain_overview_sums(db.conn, scope);
    auto& v = result.values;
    using detail::pct;
    v["hands"] = o.hands;
    v["profit"] = o.profit;
    v["rake"] = o.rake;
    v["bb100"] = per_100(o.bb_sum, o.bb_hands);
    v["ev_bb100"] = per_100(o.ev_bb_sum, o.bb_hands);
    const auto& sum = o.sum;
    v["vpip"] = pct(sum.at("vpip"), sum.at("vpip_pfr_opp"));
    v["pfr"] = pct(sum.at("pfr"), sum.at("vpip_pfr_opp"));
    v["three_bet"] = pct(sum.at("three_bet"), sum.at("three_bet_opp"));
    v["fold_3bet"] = pct(sum.at("folded_to_3bet"), sum.at("faced_3bet_opp"));
    v["four_bet"] = pct(sum.at("four_bet"), sum.at("four_bet_opp"));
    v["fold_4bet"] = pct(sum.at("folded_to_4bet"), sum.at("faced_4bet_opp"));
    // These three chain together: with 200 flops seen, 60 showdowns reached and 33 of them won,
    // wtsd is 60 of 200 = 30 and wsd is 33 of 60 = 55.
    v["wtsd"] = pct(sum.at("reached_showdown"), sum.at("saw_flop"));
    v["wwsf"] = pct(o.won_saw_flop, sum.at("saw_flop"));
    v["wsd"] = pct(o.won_showdown, sum.at("reached_showdown"));
  }

  // Ties of start time in the order the rows were stored, on either path.
  std::optional<std::vector<detail::LinePoint>> points = detail::summary_line_points(db.conn, cash);
  // An empty list is a valid answer, meaning no hands; only an absent one leads to the statement.
  // The selected columns must stay in the order line_point reads them, starting at column 0.
  if (!points) {
    Statement st = db.conn.prepare(
        "SELECT s.profit, s.ev, s.reached_showdown, s.big_blind, s.rake FROM hand_player_stats s" +
        scope.where() + " ORDER BY s.played_at, s.rowid");
    scope.bind(st);
    // Gives the optional a list even when no row follows, since the code below dereferences it.
    points.emplace();
    while (st.step()) points->push_back(detail::line_point(st, 0));
  }
  auto& g = result.graph;
  for (auto* line : {&g.total, &g.showdown, &g.non_showdown, &g.ev, &g.total_bb, &g.showdown_bb,
                     &g.non_showdown_bb, &g.ev_bb, &g.rake, &g.rake_bb})
    line->reserve(points->size());
  g.x.reserve(points->size());
  long long n = 0;
  double total = 0, showdown = 0, non_showdown = 0, ev = 0, rake = 0;
  double total_bb = 0, showdown_bb = 0, non_showdown_bb = 0, ev_bb = 0, rake_bb = 0;
  for (const detail::LinePoint& p : *points) {
    const double bb = p.big_blind;
    // Each hand is converted with its own big blind, because stakes may differ within the scope.
    // Winning 10 at a big blind of 2 and losing 10 at a big blind of 1 leaves the money line at 0
    // but the big blind line at 5 - 10 = -5. A hand without a positive big blind adds 0, so those
    // lines stay flat there.
    const auto in_bb = [bb](double amount) { return bb > 0 ? amount / bb : 0.0; };
    total += p.profit;
    ev += p.ev;
    rake += p.rake;
    total_bb += in_bb(p.profit);
    ev_bb += in_bb(p.ev);
    rake_bb += in_bb(p.rake);
    // A hand's profit goes to exactly one of the two lines while the other repeats its last value,
    // which keeps their sum equal to the total.
    if (p.showdown) {
      showdown += p.profit;
      showdown_bb += in_bb(p.profit);
    } else {
      non_showdown += p.profit;
      non_showdown_bb += in_bb(p.profit);
    }
    // Every list gets one element per hand, also where its sum did not change, so one index means
    // the same hand in all of them.
    g.x.push_back(++n);
    g.total.push_back(total);
    g.showdown.push_back(showdown);
    g.non_showdown.push_back(non_showdown);
    g.ev.push_back(ev);
    g.total_bb.push_back(total_bb);
    g.showdown_bb.push_back(showdown_bb);
    g.non_showdown_bb.push_back(non_showdown_bb);
    g.ev_bb.push_back(ev_bb);
    g.rake.push_back(rake);
    g.rake_bb.push_back(rake_bb);
  }
  return result;
}

std::vector<SessionRow> sessions_query(PokerDatabase& db, const Scope& hero_scope) {
  const Scope cash = hero_scope.of_type("cash").at_position(std::nullopt);
  // One row from a group's sums in the formula's layout and its first and last start time.
  const auto session = [](std::string day, std::optional<std::string> label,
                          std::span<const double> sums, const std::string& first,
                          const std::string& last) {
    const auto extra = [&](std::string_view name) {
      const auto at = std::find(detail::EXTRA_SUMS.begin(), detail::EXTRA_SUMS.end(), name);
      return sums[static_cast<std::size_t>(at - detail::EXTRA_SUMS.begin())];
    };
    SessionRow row;
    row.day = std::move(day);
    row.stakes_label = std::move(label);
    // The row count sits directly behind the named sums.
    row.hands = static_cast<long long>(sums[detail::EXTRA_SUMS.size()]);
    row.profit = base::round_to(extra("profit_sum"), 2);
    // A session row shows 0.0 where the overview would have no rate, as its fields are plain
    // numbers.
    row.bb100 = per_100(extra("bb_sum"), extra("bb_hands")).value_or(0.0);
    row.ev_bb100 = per_100(extra("ev_bb_sum"), extra("bb_hands")).value_or(0.0);
    // From a first hand at 20:00:00 to a last one at 21:30:00 the span is 5400 seconds, or 1.5
    // hours. It runs between hand starts, so the length of the last hand is not included.
    const double span = seconds_of(last) - seconds_of(first);
    row.hours = span > 0 ? base::round_to(span / 3600.0, 2) : 0.0;
    return row;
  };
  std::vector<SessionRow> rows;
  // An empty list from the summary is final too and returns no rows; the statement below runs only
  // when the summary cannot answer.
  if (auto kept = detail::summary_sessions(db.conn, cash)) {
    rows.reserve(kept->size());
    // Only the leading EXTRAS_OUT values are passed on, as they have the layout that the lambda
    // shares with the statement. The strings can be moved because the kept list is not used again.
    for (detail::SummarySession& s : *kept)
      rows.push_back(session(std::move(s.day), std::move(s.stakes_label),
                             std::span(s.sums).first(detail::EXTRAS_OUT), s.first_at, s.last_at));
    return rows;
  }
  const Conditions scope = scope_conditions(cash);
  // The formula's exact sums, as the summary adds them. Null labels sort first ascending, so
  // last when descending.
  std::string sql = "SELECT substr(s.played_at, 1, 10) AS day, s.stakes_label, " +
                    std::string(detail::FORMULA_EXTRAS) + "(";
  for (std::size_t i = 0; i < detail::EXTRA_ARGS.size(); ++i)
    sql += (i ? ", s." : "s.") + std::string(detail::EXTRA_ARGS[i]);
  // The day is the first ten characters of the start time, so play from 23:50 to 00:40 gives two
  // rows, one for each day.
  sql += "), MIN(s.played_at), MAX(s.played_at) FROM hand_player_stats s" + scope.where() +
         " GROUP BY day, s.stakes_label ORDER BY day DESC, s.stakes_label DESC";
  Statement st = detail::prepare_with_sums(db.conn, sql);
  scope.bind(st);
  std::array<double, detail::EXTRAS_OUT> sums{};
  while (st.step()) {
    // Clears the previous group's values, since the array is shared by all rows.
    sums.fill(0.0);
    detail::read_sums(st, 2, sums);
    rows.push_back(session(st.column_text(0), st.column_opt_text(1), sums, st.column_text(3),
                           st.column_text(4)));
  }
  return rows;
}

TrendSeries pct_trend_query(PokerDatabase& db, const Scope& scope,
                            const std::vector<std::string>& stat_ids, int interval_days) {
  TrendSeries series;
  // Creates an entry for each requested id up front, so the caller finds it even when no slice
  // follows.
  for (const auto& id : stat_ids) series.values[id];
  if (!scope.has_period()) return series;
  // A step of 0 would put each slice's end before its start and the loop would never advance.
  const int step = std::max(interval_days, 1);
  const base::Date d_to = *scope.d_to;
  // Every slice has the same conditions with other days: one statement serves them all.
  std::optional<detail::SummarySlices> summary;
  if (const auto query = detail::summary_query(db.conn, scope)) summary.emplace(db.conn, *query);
  std::optional<detail::FormulaStatement> formula;
  for (base::Date start = *scope.d_from; start <= d_to;) {
    // Both ends belong to the slice, hence step - 1. With a step of 7 and a period from day 1 to
    // day 17 the slices are 1 to 7, 8 to 14 and 15 to 17.
    const base::Date end = std::min(base::add_days(start, step - 1), d_to);
    StatsQueryResult r;
    if (summary) {
      const std::vector<double> sums = summary->run(scope.during(start, end));
      // The formula's own sums lead the summary's list; the values after them are cut off before
      // the result is computed.
      r = detail::formula_result(std::span(sums).first(detail::formula_width()));
    } else {
      const Conditions slice = scope_conditions(scope.during(start, end));
      // Prepared on the first slice and again only if the condition text changes. The days of a
      // slice travel as parameters, which are passed anew on each run.
      if (!formula || formula->where_sql() != slice.sql()) formula.emplace(db.conn, slice.sql());
      r = formula->run(slice.params());
    }
    series.starts.push_back(base::format_date(start));
    series.hand_counts.push_back(r.hand_count);
    for (const auto& id : stat_ids) {
      const auto it = r.values.find(id);
      // An id the formula does not know still gets an empty entry, so each value list stays
      // aligned with starts and hand_counts.
      series.values[id].push_back(it == r.values.end() ? std::nullopt : it->second);
    }
    start = base::add_days(end, 1);
  }
  return series;
}

std::vector<VpipSequenceRow> hero_vpip_sequence_query(PokerDatabase& db, const Scope& hero_scope) {
  const Conditions scope = cash_scope(hero_scope);
  Statement st = db.conn.prepare(
      "SELECT s.played_at, s.profit, s.big_blind, s.vpip, s.vpip_pfr_opp"
      " FROM hand_player_stats s" +
      scope.where() + " ORDER BY s.played_at");
  scope.bind(st);
  std::vector<VpipSequenceRow> rows;
  while (st.step()) {
    VpipSequenceRow row;
    // The fields are read as optionals, so a stored null reaches the caller as absent and is not
    // mistaken for a zero.
    row.played_at = st.column_opt_text(0);
    row.profit = st.column_opt_double(1);
    row.big_blind = st.column_opt_double(2);
    row.vpip = st.column_opt_int64(3);
    row.vpip_pfr_opp = st.column_opt_int64(4);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace quillrake::database
