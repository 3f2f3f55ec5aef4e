/*
 * Turns a clicked id, session row or matchup spot into one SELECT and reads the hits as hand-list
 * rows. The stat, leak, position and chance queries pick a condition and share _hands_matching,
 * while the two matchup queries share MATCHUP_ROWS_SQL. Every path ends in read_rows, so each
 * SELECT must list the same five columns in the same order. Conditions gathers the text and its
 * parameters together: where() goes into the statement first, then bind() fills it.
 */
#include "database/drilldown_queries.h"

#include <map>

#include "core/coaching/matchup_leak_finder.h"
#include "database/query_conditions.h"
#include "database/stats_queries.h"

namespace quillrake::database {
namespace {

using detail::Conditions;

// Linear search by exact id. An unknown id gives nullopt, which the callers turn into an empty
// list before any statement is prepared.
template <size_t N>
std::optional<std::string_view> condition_of(
    std::string_view id,
    const std::array<std::pair<std::string_view, std::string_view>, N>& table) {
  for (const auto& [key, condition] : table)
    if (key == id) return condition;
  return std::nullopt;
}

// Group label -> member seats, the inverse of the finder's seat -> group table.
const std::map<std::string, std::vector<std::string>, std::less<>>& opponent_group_members() {
  // Built on the first call and kept. Seats are appended in table order, and std::less<> lets a
  // string_view be looked up without building a string.
  static const auto members = [] {
    std::map<std::string, std::vector<std::string>, std::less<>> out;
    for (const auto& [seat, group] : core::coaching::matchup_leak_finder::OPPONENT_POSITION_GROUPS)
      out[std::string(group)].emplace_back(seat);
    return out;
  }();
  return members;
}

// Reads columns by position. A NULL played_at becomes an empty text, while a NULL stake, profit or
// ev stays absent.
std::vector<models::HandListRow> read_rows(Statement& st) {
  std::vector<models::HandListRow> rows;
  while (st.step()) {
    models::HandListRow row;
    row.hand_id = st.column_text(0);
    row.played_at = st.column_opt_text(1).value_or("");
    row.stakes_label = st.column_opt_text(2);
    row.profit = st.column_opt_double(3);
    row.ev = st.column_opt_double(4);
    rows.push_back(std::move(row));
  }
  return rows;
}

// The stats-row hand lists: the scope, the table's condition, then the hand filter with its
// parameters last.
std::vector<models::HandListRow> _hands_matching(PokerDatabase& db, const Scope& scope,
                                                 std::string_view condition,
                                                 const std::optional<HandFilterSpec>& hand_filter) {
  // The condition is spliced in as SQL text, so callers pass only text built from the program's
  // own tables, written against the alias s.
  Conditions where = scope_conditions(scope);
  where.add(condition);
  if (hand_filter) {
    SqlFragment filter = filter_sql(*hand_filter);
    where.add_fragment(filter.text, filter.params);
  }
  Statement st = db.conn.prepare(
      "SELECT s.hand_id, s.played_at, s.stakes_label, s.profit, s.ev "
      "FROM hand_player_stats s" +
      where.where());
  where.bind(st);
  return read_rows(st);
}

// The LEFT JOIN keeps a line that has no stats row, with ev NULL. Matching the player as well as
// the hand keeps out the ev of others in the same hand.
constexpr std::string_view MATCHUP_ROWS_SQL =
    "SELECT m.hand_id, m.played_at, m.stakes_label, m.profit, s.ev "
    "FROM preflop_matchup_lines m LEFT JOIN hand_player_stats s "
    "ON s.hand_id = m.hand_id AND s.player_name = m.player_name";

}  // namespace

std::vector<std::string> opponent_group_members(std::string_view group) {
  const auto& members = opponent_group_members();
  auto it = members.find(group);
  return it == members.end() ? std::vector<std::string>{} : it->second;
}

std::vector<models::HandListRow> hands_for_stat_query(
    PokerDatabase& db, const Scope& scope, std::string_view stat_id,
    const std::optional<HandFilterSpec>& hand_filter) {
  auto condition = condition_of(stat_id, STAT_COLUMN_CONDITIONS);
  if (!condition) return {};
  return _hands_matching(db, scope, *condition, hand_filter);
}

std::vector<models::HandListRow> hands_for_leak_query(PokerDatabase& db, const Scope& scope,
                                                      std::string_view leak_id) {
  // For example, "three_bet_low" selects s.three_bet_opp = 1 AND s.three_bet = 0, the chances
  // passed up.
  auto condition = condition_of(leak_id, LEAK_HAND_CONDITIONS);
  if (!condition) return {};
  return _hands_matching(db, scope, *condition, std::nullopt);
}

std::vector<models::HandListRow> hands_for_position_query(
    PokerDatabase& db, const Scope& scope, const std::optional<HandFilterSpec>& hand_filter) {
  // Always true, so only the scope and the filter narrow the rows.
  return _hands_matching(db, scope, "1 = 1", hand_filter);
}

std::vector<models::HandListRow> hands_for_postflop_chance_query(PokerDatabase& db,
                                                                 const Scope& scope,
                                                                 std::string_view stat_id) {
  for (const auto& stat : POSTFLOP_STAT_COLUMNS) {
    if (stat.id != stat_id) continue;
    // The column name comes from our own table, never from the caller.
    const std::string condition = "s." + std::string(stat.opp) + " = 1";
    return _hands_matching(db, scope, condition, std::nullopt);
  }
  return {};
}

std::vector<models::HandListRow> hands_for_session_query(
    PokerDatabase& db, const std::string& hero, const std::string& session_date,
    const std::optional<std::string>& stakes_label, const std::optional<std::string>& site) {
  // The day is compared with the first ten characters of played_at, the YYYY-MM-DD part, so the
  // time of day plays no role.
  Conditions where;
  where.add("s.player_name = ?", hero)
      .add("s.session_type = ?", std::string("cash"))
      .add("substr(s.played_at, 1, 10) = ?", session_date);
  // An absent label needs IS NULL, because in SQL "= NULL" matches no row.
  if (detail::given(stakes_label))
    where.add("s.stakes_label = ?", *stakes_label);
  else
    where.add("s.stakes_label IS NULL");
  where.add_if("s.source = ?", site);
  Statement st = db.conn.prepare(
      "SELECT s.hand_id, s.played_at, s.stakes_label, s.profit, s.ev "
      "FROM hand_player_stats s" +
      where.where() + " ORDER BY s.played_at");
  where.bind(st);
  return read_rows(st);
}

std::vector<models::HandListRow> hands_for_preflop_matchup_query(
    PokerDatabase& db, const Scope& scope, const std::string& decision_type,
    const std::string& hero_position, const std::string& opponent_position) {
  // A group label is tried first: "UTG/MP" gives "UTG" and "MP". A plain seat such as "SB" is no
  // group, so seat_labels expands it instead.
  std::vector<std::string> opponents = opponent_group_members(opponent_position);
  if (opponents.empty()) opponents = detail::seat_labels(opponent_position);
  // The scope must test columns of m here; a test on s would drop the lines that have no stats
  // row.
  Conditions where = scope_conditions(scope, MATCHUP_LINE_COLUMNS);
  where.add("m.decision_type = ?", decision_type)
      .add_in("m.hero_position", detail::seat_labels(hero_position))
      .add_in("m.opponent_position", opponents);
  Statement st =
      db.conn.prepare(std::string(MATCHUP_ROWS_SQL) + where.where() + " ORDER BY m.played_at DESC");
  where.bind(st);
  return read_rows(st);
}

std::vector<models::HandListRow> hands_by_matchup_hand_ids_query(
    PokerDatabase& db, const std::string& player_name, const std::string& decision_type,
    const std::vector<std::string>& hand_ids) {
  if (hand_ids.empty()) return {};
  // Player and decision type are still tested, since an id alone could also match lines of other
  // players or decisions.
  Conditions where;
  where.add("m.player_name = ?", player_name)
      .add("m.decision_type = ?", decision_type)
      .add_in("m.hand_id", hand_ids);
  Statement st =
      db.conn.prepare(std::string(MATCHUP_ROWS_SQL) + where.where() + " ORDER BY m.played_at DESC");
  where.bind(st);
  return read_rows(st);
}

}  // namespace quillrake::database
