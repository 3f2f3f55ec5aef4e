/*
 * Turns a `Scope` into SQL conditions and reads player statistics and preflop matchup lines into
 * plain result types. The condition object supplies both the text placed in a statement and the
 * values bound to it, so every statement here is built, bound and then stepped in that order. The
 * pool summary, the matchup breakdown and the ungraded count first ask the stored summary and scan
 * the rows only when it gives no answer, which means both paths must yield the same figures. The
 * other queries read rows directly or, for the filter panel, go through `filter_context`.
 */
#include "database/population_queries.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "base/errors.h"
#include "base/rounding.h"
#include "core/analysis/hand_notation.h"
#include "core/parsers/hero_detection.h"
#include "database/filter_facts.h"
#include "database/formula_sums.h"
#include "database/query_conditions.h"
#include "database/stats_queries.h"
#include "database/summary_matchups.h"
#include "database/summary_population.h"
#include "database/summary_tables.h"

namespace quillrake::database {
namespace {

using detail::Conditions;
namespace matchup = core::coaching::matchup_leak_finder;
namespace gto = core::coaching::gto_matchup_leak_finder;
namespace reads = core::coaching::villain_reads;

const std::string CASH = "cash";

// The stats-row conditions of a scope without its position (no query here selects on it).
Conditions rows_of(const Scope& scope) { return scope_conditions(scope.at_position(std::nullopt)); }

// The shared conditions of every matchup-line query: the player (equal, or for the pool
// different from the hero), the period when both dates are given, stake and site.
Conditions _matchup_lines_filter(const Scope& scope) {
  // Every statement that uses these conditions names `preflop_matchup_lines` as `m`; further
  // conditions added by the callers rely on the same alias.
  return scope_conditions(scope, MATCHUP_LINE_COLUMNS);
}

// Heads-up, the button also posts the small blind, so the combined seat is counted with the small
// blind. A null position takes the ELSE branch and stays null; the readers below turn it into
// empty text.
constexpr std::string_view HERO_SEAT_AS_SB =
    "CASE WHEN m.hero_position = 'BTN/SB' THEN 'SB' ELSE m.hero_position END";
constexpr std::string_view OPPONENT_SEAT_AS_SB =
    "CASE WHEN m.opponent_position = 'BTN/SB' THEN 'SB' ELSE m.opponent_position END";

// One group of the breakdown, as either path gives it.
struct MatchupLineGroup {
  // Decision type, hero seat and opponent seat, in that order on both paths.
  matchup::MatchupKey key;
  std::string action;
  long long lines = 0;
  long long bb_lines = 0;  ///< lines with a big blind result
  double bb_sum = 0;       ///< their big blinds, summed exactly
};

// Groups in key order make the breakdown: the mean result of each, groups of one key together.
matchup::MatchupBreakdown breakdown_of(std::vector<MatchupLineGroup>& groups) {
  // Consumes `groups`: the key and action texts are moved out, so the caller must not read them
  // afterwards.
  matchup::MatchupBreakdown out;
  for (MatchupLineGroup& g : groups) {
    matchup::ActionResult result;
    result.count = g.lines;
    // `count` covers all lines of the group, while the mean divides by the lines that have a big
    // blind result. Three such lines that sum to 4.5 big blinds give 100 * 1.5 = 150.0. With none
    // of them `bb100` is left unset, which also avoids a division by zero.
    if (g.bb_lines > 0)
      result.bb100 = base::round_to(100.0 * (g.bb_sum / static_cast<double>(g.bb_lines)), 2);
    // Only the last entry is compared, so groups of one key must arrive next to each other;
    // unsorted input would produce the same key twice. The key is moved just when it opens a new
    // entry, never before the comparison.
    if (out.empty() || !(out.back().first == g.key))
      out.emplace_back(std::move(g.key), matchup::MatchupActions{});
    out.back().second.emplace_back(std::move(g.action), result);
  }
  return out;
}

// Without an ELSE, a null, zero or negative big blind gives null, which COUNT skips. A profit of 6
// at a big blind of 2 counts as 3.
constexpr std::string_view BB_RESULT = "CASE WHEN m.big_blind > 0 THEN m.profit / m.big_blind END";

// Both the hero's and the pool's breakdown come from here; the player condition inside the scope
// is what tells them apart.
matchup::MatchupBreakdown matchup_breakdown(PokerDatabase& db, const Scope& scope) {
  std::vector<MatchupLineGroup> groups;
  if (auto kept = detail::summary_matchups(db.conn, scope)) {
    // A key part of rank 0 reads as empty text, the same form the scan below gives to a null
    // column, so the keys of both paths match.
    const auto text = [](const detail::MatchupKeyValue& v) { return v.rank ? v.bytes : ""; };
    for (const detail::MatchupGroup& g : kept->groups)
      groups.push_back({{text(g.key[0]), text(g.key[1]), text(g.key[2])},
                        text(g.key[3]),
                        g.lines,
                        g.bb_lines,
                        g.bb_sum.result()});
    return breakdown_of(groups);
  }
  // The results summed exactly, as the summary sums them, so both paths agree to the bit.
  const Conditions where = _matchup_lines_filter(scope);
  // Columns 0 to 3 are the key and action, 4 counts all lines, 5 those with a big blind result,
  // and 6 holds the exact sum. The ORDER BY repeats the grouping columns because `breakdown_of`
  // joins neighbours only.
  Statement st = detail::prepare_with_sums(
      db.conn, "SELECT m.decision_type, " + std::string(HERO_SEAT_AS_SB) + " AS hp, " +
                   std::string(OPPONENT_SEAT_AS_SB) + " AS op, m.action, COUNT(*), COUNT(" +
                   std::string(BB_RESULT) + "), " + std::string(detail::MULTI_SUM) + "(" +
                   std::string(BB_RESULT) + ") FROM preflop_matchup_lines m" + where.where() +
                   " GROUP BY m.decision_type, hp, op, m.action ORDER BY m.decision_type, hp, op, "
                   "m.action");
  where.bind(st);
  while (st.step()) {
    MatchupLineGroup g{{st.column_opt_text(0).value_or(""), st.column_opt_text(1).value_or(""),
                        st.column_opt_text(2).value_or("")},
                       st.column_opt_text(3).value_or(""),
                       st.column_int64(4),
                       st.column_int64(5),
                       0.0};
    // The aggregate was given one expression, so a span over the single `bb_sum` receives its
    // whole result.
    detail::read_sums(st, 6, std::span<double>(&g.bb_sum, 1));
    groups.push_back(std::move(g));
  }
  return breakdown_of(groups);
}

}  // namespace

// Fills the map from the summary or from one grouped scan, then applies the name filter to
// whichever result it got.
std::map<std::string, core::analysis::PopulationRow> population_summary_query(PokerDatabase& db,
                                                                              const Scope& scope) {
  std::map<std::string, core::analysis::PopulationRow> rows;
  if (auto kept = detail::summary_population_rows(db.conn, scope)) {
    detail::count_summary_answer();
    rows = std::move(*kept);
  } else {
    // The same twelve sums, each as exact as the summary's, so both paths agree to the bit.
    const Conditions where = rows_of(scope);
    // Joins the expressions into one argument list, "a, b, c". Their order decides which slot of
    // `values` each sum lands in, and `population_row` receives those slots by position.
    std::string sums;
    for (std::string_view e : detail::POPULATION_SUMS)
      sums += (sums.empty() ? "" : ", ") + std::string(e);
    Statement st = detail::prepare_with_sums(
        db.conn, "SELECT s.player_name, " + std::string(detail::MULTI_SUM) + "(" + sums +
                     ") FROM hand_player_stats s" + where.where() + " GROUP BY s.player_name");
    where.bind(st);
    std::array<double, detail::POPULATION_SUMS.size()> values{};
    while (st.step()) {
      std::string name = st.column_text(0);
      // The array is reused for every player, so it is zeroed first to keep one player's sums out
      // of the next row.
      values.fill(0.0);
      detail::read_sums(st, 1, values);
      rows.emplace(name, detail::population_row(name, values.data()));
    }
  }
  // Done after both branches, so anonymous seats are dropped whichever path supplied the rows.
  std::erase_if(rows,
                [](const auto& row) { return core::parsers::is_anon_placeholder(row.first); });
  return rows;
}

std::map<std::string, long long> hero_hand_sources_query(PokerDatabase& db, const Scope& scope) {
  const Conditions where = rows_of(scope.of_type(std::nullopt));
  Statement st = db.conn.prepare("SELECT s.source, COUNT(*) FROM hand_player_stats s" +
                                 where.where() + " GROUP BY s.source");
  where.bind(st);
  // SQL groups null and empty sources separately, but both become the key "" here. Adding instead
  // of assigning keeps both: 3 null rows and 2 empty ones give 5.
  std::map<std::string, long long> sources;
  while (st.step()) sources[st.column_opt_text(0).value_or("")] += st.column_int64(1);
  return sources;
}

std::vector<std::string> showdown_hand_ids_query(PokerDatabase& db, const Scope& scope,
                                                 const std::optional<long long>& limit) {
  Conditions where = rows_of(scope.of_type(std::nullopt));
  where.add("s.reached_showdown = 1");
  // Newest first, so a cap keeps the latest showdowns of the period rather than any of them.
  // A hand's rows share its start time, so the pairs are distinct by hand; ordering by the time
  // first lets the scan walk the time index backwards and stop at the cap (grouping by hand
  // first would sort every showdown of the period).
  Statement st =
      db.conn.prepare("SELECT DISTINCT s.played_at, s.hand_id FROM hand_player_stats s" +
                      where.where() + " ORDER BY s.played_at DESC, s.hand_id DESC LIMIT ?");
  // Binding the conditions returns the index of the next free parameter, which is the LIMIT
  // placeholder at the end of the text.
  const int next = where.bind(st);
  // SQLite takes a negative LIMIT as no bound. A negative cap from the caller is therefore raised
  // to 0, which returns nothing rather than everything.
  st.bind(next, limit ? std::max<long long>(*limit, 0) : -1LL);  // -1: no cap
  std::vector<std::string> ids;
  // Guards against a hand whose rows carry different start times: its id is kept at the newest
  // one. LIMIT counts pairs, so such a repeat still uses up one of the places.
  std::set<std::string> seen;
  while (st.step()) {
    std::string id = st.column_text(1);
    if (seen.insert(id).second) ids.push_back(std::move(id));
  }
  return ids;
}

std::vector<std::string> available_stakes_query(PokerDatabase& db, const Scope& scope) {
  Conditions where = rows_of(scope.at_stake(std::nullopt));
  where.add("s.stakes_label IS NOT NULL");
  // Ordering by big blind before label puts a repeated label's smallest big blind first, which the
  // loop below depends on.
  Statement st = db.conn.prepare(
      "SELECT DISTINCT s.stakes_label, COALESCE(s.big_blind, 0) AS bb FROM hand_player_stats s" +
      where.where() + " ORDER BY bb, s.stakes_label");
  where.bind(st);
  std::vector<std::string> labels;
  std::set<std::string> seen;
  // A label seen under several big blinds is listed once, at its smallest.
  while (st.step()) {
    std::string label = st.column_text(0);
    if (seen.insert(label).second) labels.push_back(std::move(label));
  }
  return labels;
}

std::vector<std::string> available_sites_query(PokerDatabase& db, const Scope& scope) {
  Conditions where =
      rows_of(scope.at_stake(std::nullopt).on_site(std::nullopt).of_type(std::nullopt));
  where.add("s.source IS NOT NULL").add("s.source <> ''");
  Statement st = db.conn.prepare("SELECT DISTINCT s.source FROM hand_player_stats s" +
                                 where.where() + " ORDER BY s.source");
  where.bind(st);
  std::vector<std::string> sites;
  while (st.step()) sites.push_back(st.column_text(0));
  return sites;
}

PositionFilterContext position_filter_context(PokerDatabase& db, const Scope& rows,
                                              const std::optional<HandFilterSpec>& hand_filter) {
  const Conditions scope = rows_of(rows);
  // An absent filter becomes an empty specification, so the call below has one form for both
  // cases.
  const HandFilterSpec spec = hand_filter.value_or(HandFilterSpec::object());
  // One pass over the scope's filter facts, kept while the data and the scope stay the same.
  FilterContext found = filter_context(db.conn, rows.player, scope.sql(), scope.params(), spec);
  PositionFilterContext context;
  context.total = found.total;
  context.shown = found.shown;
  context.counts = std::move(found.counts);
  context.missing = found.missing;
  // Rounds up to tens: 43.2 gives ceil(4.32) = 5 and so 50, while exactly 40 stays 40. A missing
  // pot, or one of 10 or less, leaves the default of 10.
  if (found.largest_pot && *found.largest_pot > 10.0)
    context.pot_max = static_cast<long long>(std::ceil(*found.largest_pot / 10.0)) * 10;
  return context;
}

matchup::MatchupBreakdown hero_matchup_breakdown_query(PokerDatabase& db, const Scope& scope) {
  return matchup_breakdown(db, scope);
}

matchup::MatchupBreakdown population_matchup_breakdown_query(PokerDatabase& db,
                                                             const Scope& scope) {
  return matchup_breakdown(db, scope);
}

std::vector<gto::GtoMatchupRow> gto_matchup_rows_query(PokerDatabase& db, const Scope& scope) {
  Conditions where = _matchup_lines_filter(scope);
  where.add("m.hole_card1 IS NOT NULL").add("m.hole_card2 IS NOT NULL");
  Statement st =
      db.conn.prepare("SELECT m.hand_id, m.decision_type, " + std::string(HERO_SEAT_AS_SB) + ", " +
                      std::string(OPPONENT_SEAT_AS_SB) +
                      ", m.action, m.profit, m.big_blind, m.hole_card1, m.hole_card2 "
                      "FROM preflop_matchup_lines m" +
                      where.where());
  where.bind(st);
  // One entry per stored line, without grouping. The big blind stays optional so that the receiver
  // can tell a missing one from a value, and the hole cards need no fallback because the
  // conditions exclude nulls.
  std::vector<gto::GtoMatchupRow> rows;
  while (st.step()) {
    gto::GtoMatchupRow row;
    row.hand_id = st.column_text(0);
    row.decision_type = st.column_text(1);
    row.hero_position = st.column_opt_text(2).value_or("");
    row.opponent_position = st.column_opt_text(3).value_or("");
    row.action = st.column_opt_text(4).value_or("");
    row.profit = st.column_opt_double(5).value_or(0.0);
    row.big_blind = st.column_opt_double(6);
    row.hole_card1 = st.column_text(7);
    row.hole_card2 = st.column_text(8);
    rows.push_back(std::move(row));
  }
  return rows;
}

long long ungraded_matchup_lines_count(PokerDatabase& db, const Scope& scope) {
  // Uses the same kept summary as the breakdown, so no rows are read when it can answer.
  if (auto kept = detail::summary_matchups(db.conn, scope)) return kept->ungraded;
  Conditions where = _matchup_lines_filter(scope);
  where.add("m.hole_card1 IS NULL");
  Statement st = db.conn.prepare("SELECT COUNT(*) FROM preflop_matchup_lines m" + where.where());
  where.bind(st);
  // COUNT without GROUP BY yields exactly one row even when nothing matches, so the result of the
  // step needs no check.
  st.step();
  return st.column_int64(0);
}

std::vector<reads::VillainSpotRow> villain_preflop_spots_query(PokerDatabase& db,
                                                               const Scope& scope) {
  const Conditions where = _matchup_lines_filter(scope);
  // Each CASE adds 1 for its own action. A line with another action adds to none of the three
  // sums, yet its spot still appears, possibly with three zeros.
  Statement st = db.conn.prepare(
      "SELECT m.decision_type, m.hero_position, m.opponent_position, "
      "SUM(CASE WHEN m.action = 'fold' THEN 1 ELSE 0 END), "
      "SUM(CASE WHEN m.action = 'call' THEN 1 ELSE 0 END), "
      "SUM(CASE WHEN m.action = 'raise' THEN 1 ELSE 0 END) "
      "FROM preflop_matchup_lines m" +
      where.where() +
      " GROUP BY m.decision_type, m.hero_position, m.opponent_position"
      " ORDER BY m.decision_type, m.hero_position, m.opponent_position");
  where.bind(st);
  std::vector<reads::VillainSpotRow> spots;
  while (st.step()) {
    reads::VillainSpotRow row;
    row.decision_type = st.column_text(0);
    row.position = st.column_opt_text(1).value_or("");
    row.opponent_position = st.column_opt_text(2).value_or("");
    row.folds = st.column_opt_int64(3).value_or(0);
    row.calls = st.column_opt_int64(4).value_or(0);
    row.raises = st.column_opt_int64(5).value_or(0);
    spots.push_back(std::move(row));
  }
  return spots;
}

reads::ShownContinues villain_shown_continues_query(PokerDatabase& db, const Scope& scope) {
  Conditions where = _matchup_lines_filter(scope);
  where.add("m.action <> 'fold'").add("m.hole_card1 IS NOT NULL").add("m.hole_card2 IS NOT NULL");
  Statement st = db.conn.prepare(
      "SELECT m.decision_type, m.hero_position, m.opponent_position, m.hole_card1, m.hole_card2 "
      "FROM preflop_matchup_lines m" +
      where.where() + " ORDER BY m.played_at DESC");
  where.bind(st);
  // Rows arrive newest first and a spot is appended when first met, which gives both the order of
  // the spots and the order of the hands within each. Lines with equal start times have no defined
  // order between them.
  reads::ShownContinues shown;
  while (st.step()) {
    std::string notation;
    try {
      notation = core::analysis::hand_notation(st.column_text(3), st.column_text(4));
    } catch (const base::ValueError&) {
      continue;  // cards stored in a form that makes no hand: that one line is dropped
    }
    reads::SpotKey key{st.column_text(0), st.column_opt_text(1).value_or(""),
                       st.column_opt_text(2).value_or("")};
    // A linear search over the spots found so far keeps their order of arrival, which a sorted map
    // would lose.
    auto it = std::find_if(shown.begin(), shown.end(),
                           [&](const auto& entry) { return entry.first == key; });
    if (it == shown.end()) {
      shown.emplace_back(std::move(key), std::vector<std::string>{});
      // The iterator is taken afresh, since the append may have invalidated the old one.
      it = std::prev(shown.end());
    }
    it->second.push_back(std::move(notation));
  }
  return shown;
}

}  // namespace quillrake::database
