// Filter speed against a bare count. `filter_bench --hands N` imports a few thousand generated
// hands into a fresh database in a temporary folder and copies their stats rows and preflop
// actor rows until the player holds N hands (each copy shifted later in time, its opponents
// renamed). It then opens a FilterSession over all of the player's hands and times the opening,
// its options, its run (ids and counts) under three filters (none; pot type and street; villain
// position and action with the player's position), a count, and the By Position page's
// position_filter_context under the second filter, each the best of a few runs, against a bare
// SELECT COUNT(*) of the player's stats rows in the same run. The page's context query reads the
// scope's filter facts on its first call and finds them kept on the later ones for the same
// scope: both times are shown. The last line is JSON.
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_writer.h"
#include "base/rounding.h"
#include "core/parsers/demo_hands.h"
#include "database/hand_filter.h"
#include "database/hand_import.h"
#include "database/poker_database.h"
#include "database/population_queries.h"
#include "database/stats_rows.h"
#include "query_timing.h"
#include "ui/filters/model/filter_session.h"

namespace {

using namespace quillrake;
using base::Json;
using bench::Clock;

constexpr int BASE_HANDS = 5000;

using bench::best_ms;
using bench::ms_since;
using bench::scalar;

// Copies the original hands' rows `copies` times (hands rows bare, as the filters read only the
// stats and actor rows), then commits.
void replicate(database::PokerDatabase& db, int copies, int last_copy_hands) {
  auto& conn = db.conn;
  const long long span_days =
      scalar(conn,
             "SELECT CAST(julianday(MAX(played_at)) - julianday(MIN(played_at)) AS INTEGER) + 1"
             " FROM hand_player_stats");
  std::string cols, shifted;
  for (std::size_t i = 0; i < database::STATS_COLS.size(); ++i) {
    const std::string c(database::STATS_COLS[i]);
    cols += (i ? ", " : "") + c;
    if (c == "hand_id")
      shifted += "hand_id || '#' || ?1";
    else if (c == "player_name")
      shifted += ", CASE WHEN player_name = ?2 THEN player_name ELSE player_name || '#' || ?1 END";
    else if (c == "played_at")
      shifted += ", strftime('%Y-%m-%dT%H:%M:%S', played_at, '+' || (?1 * ?3) || ' days')";
    else
      shifted += ", " + c;
  }
  conn.execute("CREATE TEMP TABLE base_ids AS SELECT hand_id, rowid AS n FROM hands");
  database::Statement hands = conn.prepare(
      "INSERT INTO hands (hand_id, source, session_type) SELECT b.hand_id || '#' || ?1, h.source,"
      " h.session_type FROM temp.base_ids b JOIN hands h ON h.hand_id = b.hand_id WHERE b.n <= ?2");
  database::Statement stats = conn.prepare(
      "INSERT INTO hand_player_stats (" + cols + ") SELECT " + shifted +
      " FROM hand_player_stats WHERE hand_id IN (SELECT hand_id FROM temp.base_ids WHERE n <= ?4)");
  database::Statement actors = conn.prepare(
      "INSERT INTO preflop_actors (hand_id, player_name, position, action)"
      " SELECT hand_id || '#' || ?1, CASE WHEN player_name = ?2 THEN player_name"
      " ELSE player_name || '#' || ?1 END, position, action FROM preflop_actors"
      " WHERE hand_id IN (SELECT hand_id FROM temp.base_ids WHERE n <= ?3)");
  const std::string hero(core::parsers::DEMO_HERO);
  for (int k = 1; k <= copies; ++k) {
    const long long limit = k == copies ? last_copy_hands : BASE_HANDS;
    hands.bind(1, static_cast<long long>(k)).bind(2, limit);
    hands.run();
    hands.reset();
    stats.bind(1, static_cast<long long>(k)).bind(2, hero).bind(3, span_days).bind(4, limit);
    stats.run();
    stats.reset();
    actors.bind(1, static_cast<long long>(k)).bind(2, hero).bind(3, limit);
    actors.run();
    actors.reset();
    if (k % 20 == 0) conn.commit();
  }
  conn.commit();
  conn.execute("DROP TABLE temp.base_ids");
}

}  // namespace

int main(int argc, char** argv) {
  long long n = 100000;
  std::string db_file;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string_view(argv[i]) == "--hands") n = std::atoll(argv[i + 1]);
    if (std::string_view(argv[i]) == "--db-file") db_file = argv[i + 1];
  }
  if (n < 1) {
    std::cerr << "usage: filter_bench --hands N (N >= 1) [--db-file PATH]\n";
    return 2;
  }

  QTemporaryDir dir;
  // --db-file keeps the generated database at PATH and reuses it on the next run (a developer
  // option: building a million hands takes minutes). Delete the file to build it afresh.
  const bool reuse = !db_file.empty() && std::filesystem::exists(db_file);
  if (db_file.empty())
    db_file = (std::filesystem::path(dir.path().toStdString()) / "f.db").string();
  const std::string hero(core::parsers::DEMO_HERO);
  std::vector<std::string> ids;
  {
    database::PokerDatabase db(db_file);
    const auto build_start = Clock::now();
    if (!reuse) {
      const int base = static_cast<int>(std::min<long long>(n, BASE_HANDS));
      database::ImportOptions options;
      options.ev_iterations = 20;
      options.hero = hero;
      database::import_hands_with_outcome(db, core::parsers::generate_demo_hands(base, 42),
                                          options);
      const long long rest = n - base;
      const int copies = static_cast<int>((rest + BASE_HANDS - 1) / BASE_HANDS);
      if (copies > 0)
        replicate(db, copies,
                  static_cast<int>(rest - static_cast<long long>(copies - 1) * BASE_HANDS));
    }
    std::cerr << "built " << scalar(db.conn, "SELECT COUNT(*) FROM hands") << " hands, "
              << scalar(db.conn, "SELECT COUNT(*) FROM hand_player_stats") << " stats rows, "
              << scalar(db.conn, "SELECT COUNT(*) FROM preflop_actors") << " actor rows in "
              << base::round_to(ms_since(build_start) / 1000.0, 1) << " s\n";
    database::Statement st =
        db.conn.prepare("SELECT hand_id FROM hand_player_stats WHERE player_name = ?");
    st.bind(1, hero);
    while (st.step()) ids.push_back(st.column_text(0));
  }

  // A connection of our own for the bare count and the page's context query.
  database::PokerDatabase db(db_file);
  const std::string bare_sql = "SELECT COUNT(*) FROM hand_player_stats WHERE player_name = ?";
  const auto bare_count = [&] {
    database::Statement st = db.conn.prepare(bare_sql);
    st.bind(1, hero);
    st.step();
  };
  bare_count();  // warm the page cache
  const double bare_ms = best_ms(bare_count);

  const Json none = Json::object();
  const Json two_keys = {{"pot_type", {"3bet", "srp"}}, {"street", "flop"}};
  const Json villain = {{"vpos", {"BTN", "CO"}}, {"vact", {"3bet"}}, {"pos", {"BB", "SB"}}};

  std::optional<ui::filters::FilterSession> session;
  double open_ms = 0;
  {
    const auto start = Clock::now();
    session.emplace(db_file, ids, hero);
    open_ms = ms_since(start);
  }
  const double options_ms = best_ms([&] { session->options(); });
  const auto ratio = [&](double ms) { return base::round_to(ms / bare_ms, 2); };
  Json apply = Json::object();
  for (const auto& [name, spec] : {std::pair{"none", &none}, std::pair{"two_keys", &two_keys},
                                   std::pair{"villain", &villain}}) {
    std::size_t shown = 0;
    const double ms = best_ms([&, spec = spec] { shown = session->run(*spec)->ids.size(); });
    std::cerr << name << ": " << shown << " of " << ids.size() << " hands\n";
    apply[name] = {{"ms", base::round_to(ms, 1)}, {"ratio", ratio(ms)}};
  }
  const double count_ms = best_ms([&] { session->count(two_keys); });
  // The first call reads the scope's facts; the page's later calls for the same scope find them
  // kept.
  const auto first_context = Clock::now();
  database::position_filter_context(db, database::Scope::of(hero), two_keys);
  const double context_first_ms = ms_since(first_context);
  const double context_ms =
      best_ms([&] { database::position_filter_context(db, database::Scope::of(hero), two_keys); });
  Json out = Json::object();
  out["hands"] = static_cast<long long>(ids.size());
  out["bare_count_ms"] = base::round_to(bare_ms, 2);
  out["open_ms"] = base::round_to(open_ms, 1);
  out["options_ms"] = base::round_to(options_ms, 1);
  out["apply"] = apply;
  out["count_ms"] = base::round_to(count_ms, 1);
  out["position_context_ms"] = base::round_to(context_ms, 1);
  out["position_context_first_ms"] = base::round_to(context_first_ms, 1);
  std::cout << base::write_json(out, base::JSON_DATABASE) << std::endl;
  return 0;
}
