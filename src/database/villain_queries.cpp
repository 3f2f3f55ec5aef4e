/*
 * Answers questions about opponents from the stored hands: a running results graph, a tournament
 * list and the pool's river lines. Each query turns a Scope into SQL conditions, binds them after
 * preparing the statement and copies the rows out. The graph takes a second step: it gathers the
 * distinct hand ids from its rows, settles each hand for the hero, on several threads when there
 * are enough hands, and then adds up the rows in playing order. All graph entry points end in
 * _villain_graph_from_where and differ only in where the connection, the file path and the split
 * come from.
 */
#include "database/villain_queries.h"

#include <algorithm>
#include <exception>
#include <map>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/analysis/settlement.h"
#include "database/hand_loader.h"
#include "database/query_conditions.h"
#include "database/readonly_connection.h"

namespace quillrake::database {
namespace {

// The river lines of the pool: no player condition (the detector never stores a line whose
// river bettor is the hero), cash hands alone, and `position` there is "IP" or "OOP".
constexpr ScopeColumns EXPLOIT_LINE_COLUMNS{
    .prefix = "", .player = "", .session_type = "", .position = ""};

using detail::Conditions;
namespace exploit = core::coaching::population_exploit_finder;

// One stats row copied out of the statement, so the rows outlive it. `big_blind` and `ev` stay
// optional because a missing value is handled differently from a stored number.
struct GraphRow {
  std::string hand_id;
  std::string player_name;
  double profit = 0.0;
  bool showdown = false;
  std::optional<double> big_blind;
  std::optional<double> ev;
};

// A missing or zero big blind gives 0 instead of a division by zero, so such a hand moves the
// money lines but not the big-blind lines. A win of 5 at a big blind of 2 gives 2.5.
double per_big_blind(double amount, const std::optional<double>& big_blind) {
  return big_blind && *big_blind != 0.0 ? amount / *big_blind : 0.0;
}

// Hand id -> the hero's result against each other player of it.
using Settlements = std::unordered_map<std::string, models::NameAmounts>;

// Touches nothing but its arguments, so threads may run it side by side as long as each brings its
// own connection and its own `out`.
void settle_on(Connection& conn, const std::vector<std::string>& hand_ids, const std::string& hero,
               Settlements& out) {
  for (const auto& [hand_id, data] : load_actions_and_winnings(conn, hand_ids))
    out.emplace(hand_id, core::analysis::settlement_for_player(data.first, data.second, hero));
}

// Each hand settled once. Reading every hand's actions and seats is most of a regular's graph,
// so from `parallel_from` hands they are read in `parts` slices side by side, each on a
// read-only connection of its own: only when the database is a file and `conn` holds no
// transaction, so the other connections see what it sees.
Settlements settle_hands(Connection& conn, const std::string& db_path, const std::string& hero,
                         const std::vector<std::string>& hand_ids,
                         const detail::GraphParts& split) {
  Settlements out;
  // Never more parts than hands, so no slice is empty. With fewer than two parts the work stays on
  // the caller's connection.
  const std::size_t parts = std::min<std::size_t>(split.parts, hand_ids.size());
  if (parts < 2 || hand_ids.size() < split.parallel_from || db_path.empty() ||
      conn.in_transaction()) {
    settle_on(conn, hand_ids, hero, out);
    return out;
  }
  const ConnectionScope with_connection =
      loading_connections(db_path, ReadOnlyConnection::BUSY_TIMEOUT_MS);
  // Both vectors get their full size before a thread starts. Each thread writes only element `i`,
  // so no lock is needed and nothing reallocates under a running thread.
  std::vector<Settlements> found(parts);
  std::vector<std::exception_ptr> errors(parts);
  {
    // The end of this block joins the threads, and `found` and `errors` may be read only after it.
    // If starting a thread throws, those already running are joined as well before the vectors
    // they write to are destroyed.
    std::vector<std::jthread> threads;
    threads.reserve(parts);
    for (std::size_t i = 0; i < parts; ++i)
      threads.emplace_back([&, i] {
        // An exception that left a thread's function would terminate the program, so it is stored
        // and thrown again on the calling thread.
        try {
          // Multiplying before dividing makes each slice end where the next begins: 10 hands in 3
          // parts give 0 to 3, 3 to 6 and 6 to 10, with no hand lost or read twice.
          const auto first = hand_ids.begin() + static_cast<long>(hand_ids.size() * i / parts);
          const auto last = hand_ids.begin() + static_cast<long>(hand_ids.size() * (i + 1) / parts);
          const std::vector<std::string> slice(first, last);
          with_connection([&](Connection& own) { settle_on(own, slice, hero, found[i]); });
        } catch (...) {
          errors[i] = std::current_exception();
        }
      });
  }
  // Any failed slice fails the whole call, so a graph is never drawn from part of the settlements.
  // When several failed, the one with the lowest index is reported.
  for (const std::exception_ptr& error : errors)
    if (error) std::rethrow_exception(error);
  out.reserve(hand_ids.size());
  // merge moves the map nodes without copying. It would leave duplicate keys behind, but the ids
  // are distinct and each belongs to one slice.
  for (Settlements& part : found) out.merge(part);
  return out;
}

VillainGraphResult _villain_graph_from_where(Connection& conn, const std::string& db_path,
                                             const std::string& hero, const Conditions& where,
                                             const detail::GraphParts& split) {
  std::vector<GraphRow> rows;
  std::vector<std::string> hand_ids;
  {
    // The inner block finalizes this statement before the hands are settled on the same
    // connection. The order by time, then hand id, fixes the shape of the running sums.
    Statement st = conn.prepare(
        "SELECT s.hand_id, s.player_name, s.profit, s.reached_showdown, s.big_blind, s.ev "
        "FROM hand_player_stats s" +
        where.where() + " ORDER BY s.played_at, s.hand_id");
    where.bind(st);
    std::unordered_set<std::string> seen;
    while (st.step()) {
      GraphRow row;
      row.hand_id = st.column_text(0);
      row.player_name = st.column_text(1);
      row.profit = st.column_opt_double(2).value_or(0.0);
      // Only a stored 1 is a showdown; NULL counts as none.
      row.showdown = st.column_opt_int64(3).value_or(0) == 1;
      row.big_blind = st.column_opt_double(4);
      row.ev = st.column_opt_double(5);
      // A hand has several rows when more than one player of the scope sat in it, yet its id is
      // listed once, at its first row. This has to come before the row is moved away on the next
      // line.
      if (seen.insert(row.hand_id).second) hand_ids.push_back(row.hand_id);
      rows.push_back(std::move(row));
    }
  }

  // Each hand is settled once, however many rows share it.
  const Settlements settlements = settle_hands(conn, db_path, hero, hand_ids, split);

  VillainGraphResult result;
  VillainGraph& g = result.graph;
  double total = 0, showdown = 0, non_showdown = 0, ev = 0, hero_sum = 0;
  double total_bb = 0, showdown_bb = 0, non_showdown_bb = 0, ev_bb = 0, hero_bb = 0;
  long long n = 0;
  for (const auto& row : rows) {
    // Without a stored ev the actual profit stands in, so the ev line follows the real result for
    // that row.
    const double row_ev = row.ev.value_or(row.profit);
    const double profit_bb = per_big_blind(row.profit, row.big_blind);
    total += row.profit;
    total_bb += profit_bb;
    ev += row_ev;
    ev_bb += per_big_blind(row_ev, row.big_blind);
    // Each row goes to exactly one side, so the two lines add up to the total, rounding aside. A
    // showdown win of 10 and then a loss of 4 without one give totals 10 and 6, showdown 10 and
    // 10, non-showdown 0 and -4.
    if (row.showdown) {
      showdown += row.profit;
      showdown_bb += profit_bb;
    } else {
      non_showdown += row.profit;
      non_showdown_bb += profit_bb;
    }
    // A hand without a settlement adds 0 to the hero's line but still gets its point.
    double against = 0.0;
    if (auto it = settlements.find(row.hand_id); it != settlements.end())
      against = it->second.get(row.player_name);
    hero_sum += against;
    hero_bb += per_big_blind(against, row.big_blind);

    // Points count rows, not hands, starting at 1. Every series gets one value per row, so all
    // have the same length and share `x`.
    g.x.push_back(++n);
    g.total.push_back(total);
    g.showdown.push_back(showdown);
    g.non_showdown.push_back(non_showdown);
    g.ev.push_back(ev);
    g.hero.push_back(hero_sum);
    g.total_bb.push_back(total_bb);
    g.showdown_bb.push_back(showdown_bb);
    g.non_showdown_bb.push_back(non_showdown_bb);
    g.ev_bb.push_back(ev_bb);
    g.hero_bb.push_back(hero_bb);
  }
  // These equal the last points of their series, or 0 when there were no rows.
  result.villain_total = total;
  result.hero_total = hero_sum;
  return result;
}

}  // namespace

namespace detail {

GraphParts GraphParts::standard() {
  GraphParts split;
  // hardware_concurrency may return 0 when the number is unknown; the lower bound turns that into
  // one part, which means no extra threads.
  split.parts = std::clamp(std::thread::hardware_concurrency(), 1u, MOST);
  return split;
}

VillainGraphResult villain_graph_in_parts(Connection& conn, const std::string& db_path,
                                          const std::string& hero, const Scope& scope,
                                          const GraphParts& split) {
  // A group without players has no results, so an empty graph comes back without a query.
  if (scope.who == Scope::Who::group && scope.group.empty()) return {};
  // A fresh scope carries over only the players and the dates, and the type is fixed to cash. Any
  // other filter of the caller's scope, such as stake or position, has no effect on the graph.
  Scope cash;
  cash.who = scope.who;
  cash.player = scope.player;
  cash.group = scope.group;
  return _villain_graph_from_where(
      conn, db_path, hero, scope_conditions(cash.during(scope.d_from, scope.d_to).of_type("cash")),
      split);
}

VillainGraphResult villain_graph_in_parts(PokerDatabase& db, const std::string& hero,
                                          const Scope& scope, const GraphParts& split) {
  return villain_graph_in_parts(db.conn, database_file(db.conn), hero, scope, split);
}

}  // namespace detail

std::string database_file(Connection& conn) {
  // SQLite gives an empty name for an in-memory or temporary database and null for an unknown one.
  // Both become an empty string, which keeps settle_hands on the single connection.
  const char* file = sqlite3_db_filename(conn.raw(), "main");
  return file != nullptr ? std::string(file) : std::string();
}

VillainGraphResult villain_graph_query(PokerDatabase& db, const std::string& hero,
                                       const Scope& scope) {
  return detail::villain_graph_in_parts(db, hero, scope, detail::GraphParts::standard());
}

// `db_path` must name the database behind `conn`: the rows come from `conn`, but a parallel
// settlement opens `db_path`.
VillainGraphResult villain_graph_query(Connection& conn, const std::string& db_path,
                                       const std::string& hero, const Scope& scope) {
  return detail::villain_graph_in_parts(conn, db_path, hero, scope, detail::GraphParts::standard());
}

VillainGraphResult villain_group_graph_query(PokerDatabase& db, const std::string& hero,
                                             const Scope& scope) {
  return villain_graph_query(db, hero, scope);
}

std::vector<TournamentRow> tournament_list_query(PokerDatabase& db, const Scope& scope) {
  // Stake and position are cleared and the type is forced, so a tournament's dates and count cover
  // all its hands within the rest of the scope.
  Conditions where = scope_conditions(
      scope.at_stake(std::nullopt).of_type("tournament").at_position(std::nullopt));
  where.add("s.tournament_id IS NOT NULL");
  std::vector<TournamentRow> rows;
  {
    Statement st = db.conn.prepare(
        "SELECT s.tournament_id, MIN(s.source), MIN(s.played_at), MAX(s.played_at), COUNT(*) "
        "FROM hand_player_stats s" +
        where.where() + " GROUP BY s.tournament_id ORDER BY s.tournament_id");
    where.bind(st);
    while (st.step()) {
      TournamentRow row;
      row.tournament_id = st.column_text(0);
      row.source = st.column_opt_text(1);
      row.first_played_at = st.column_opt_text(2);
      row.last_played_at = st.column_opt_text(3);
      // Counts stats rows, so a hand shared by two players of the scope counts twice.
      row.hand_count = st.column_int64(4);
      rows.push_back(std::move(row));
    }
  }
  if (rows.empty()) return rows;

  std::vector<std::string> ids;
  ids.reserve(rows.size());
  for (const auto& row : rows) ids.push_back(row.tournament_id);
  struct Price {
    std::optional<double> buy_in, fee;
    std::optional<std::string> currency;
  };
  std::unordered_map<std::string, Price> prices;
  {
    // The printed currency: the native one once converted to dollars, else the hand's own.
    Statement st = db.conn.prepare(
        "SELECT tournament_id, MIN(buy_in), MIN(fee), MIN(COALESCE(native_currency, currency))"
        " FROM hands WHERE " +
        detail::in_json_list("tournament_id") + " GROUP BY tournament_id");
    // All ids travel as one JSON text in a single parameter, so a long list cannot run into
    // SQLite's limit on bound variables.
    st.bind(1, detail::json_text_list(ids));
    while (st.step())
      prices[st.column_text(0)] = {st.column_opt_double(1), st.column_opt_double(2),
                                   st.column_opt_text(3)};
  }
  const auto results = db.get_tournament_results();
  for (auto& row : rows) {
    // Prices and results are looked up separately; a tournament missing from either keeps those
    // fields unset and stays in the list.
    if (auto it = prices.find(row.tournament_id); it != prices.end()) {
      row.buy_in = it->second.buy_in;
      row.fee = it->second.fee;
      row.native_currency = it->second.currency;
    }
    if (auto it = results.find(row.tournament_id); it != results.end()) {
      row.finish_position = it->second.finish_position;
      row.field_size = it->second.field_size;
      row.payout = it->second.payout;
      row.currency = it->second.currency;
    }
  }
  std::stable_sort(rows.begin(), rows.end(), [](const TournamentRow& a, const TournamentRow& b) {
    // Rows without a last date go to the end. Two such rows compare as equal, which a valid
    // ordering requires, and the stable sort then leaves them in the id order of the query.
    if (!a.last_played_at || !b.last_played_at) return a.last_played_at && !b.last_played_at;
    return *a.last_played_at > *b.last_played_at;
  });
  return rows;
}

exploit::ExploitGroupCounts population_exploit_groups_query(PokerDatabase& db, const Scope& scope) {
  const Conditions where = scope_conditions(scope, EXPLOIT_LINE_COLUMNS);
  // The sums look at called lines only, while COUNT(*) and the average ratio cover uncalled ones
  // too. Ten lines of which four were called, holding two bluffs, one marginal hand and one value
  // hand, give called 4, counts 2, 1 and 1, and reach_total 10.
  Statement st = db.conn.prepare(
      "SELECT position, role, line, size_bucket, "
      "SUM(CASE WHEN called = 1 THEN 1 ELSE 0 END), "
      "SUM(CASE WHEN called = 1 AND held = 'bluff' THEN 1 ELSE 0 END), "
      "SUM(CASE WHEN called = 1 AND held = 'marginal' THEN 1 ELSE 0 END), "
      "SUM(CASE WHEN called = 1 AND held = 'value' THEN 1 ELSE 0 END), "
      "AVG(s_ratio), COUNT(*) FROM population_exploit_lines" +
      where.where() +
      " GROUP BY position, role, line, size_bucket"
      " ORDER BY position, role, line, size_bucket");
  where.bind(st);
  exploit::ExploitGroupCounts groups;
  while (st.step()) {
    exploit::ExploitGroupKey key{
        st.column_opt_text(0).value_or(""), st.column_opt_text(1).value_or(""),
        st.column_opt_text(2).value_or(""), st.column_opt_text(3).value_or("")};
    exploit::ExploitCounts counts;
    counts.called = st.column_opt_int64(4).value_or(0);
    counts.bluff_count = st.column_opt_int64(5).value_or(0);
    counts.marginal_count = st.column_opt_int64(6).value_or(0);
    counts.value_count = st.column_opt_int64(7).value_or(0);
    counts.avg_s_ratio = st.column_opt_double(8).value_or(0.0);
    counts.reach_total = st.column_opt_int64(9).value_or(0);
    groups.emplace_back(std::move(key), counts);
  }
  return groups;
}

// Lists the hands behind one position, role and line. The size bucket is no filter here, so the
// hands of several groups from population_exploit_groups_query can appear together.
std::vector<ExploitHandRow> hands_for_population_exploit_query(PokerDatabase& db,
                                                               const Scope& scope,
                                                               const std::string& position,
                                                               const std::string& role,
                                                               const std::string& line) {
  // Only called lines: what the bettor held is known only when the bet was called.
  Conditions where;
  where.add("position = ?", position).add("role = ?", role).add("line = ?", line).add("called = 1");
  where.add_all(scope_conditions(scope, EXPLOIT_LINE_COLUMNS));
  // The three values and the scope's own are bound, not spliced into the text, and bind needs the
  // statement prepared from these same conditions.
  Statement st = db.conn.prepare(
      "SELECT hand_id, player_name, played_at, stakes_label, called, held "
      "FROM population_exploit_lines" +
      where.where() + " ORDER BY played_at DESC");
  where.bind(st);
  std::vector<ExploitHandRow> rows;
  while (st.step()) {
    ExploitHandRow row;
    row.hand_id = st.column_text(0);
    row.player_name = st.column_opt_text(1).value_or("");
    row.played_at = st.column_opt_text(2);
    row.stakes_label = st.column_opt_text(3);
    row.called = st.column_opt_int64(4).value_or(0) == 1;
    row.held = st.column_opt_text(5);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace quillrake::database
