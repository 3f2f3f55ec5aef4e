// Stat-query speed against a bare scan. `query_bench --hands N` imports a few thousand generated
// hands into a fresh database in a temporary folder and copies their stats rows until it holds
// N hands: the copies lie over the three years that end at the last original hand (each copy
// moved earlier by its own step and wrapped round inside those years, so every day holds hands of
// several copies and a year holds about a third of them, as in a heavy player's history) and give
// the opponents names of their own, so the pool has many villains with a few thousand rows each
// rather than ten villains with all of them. It then times the hero's overall statistics, the
// statistics of the villain with the most rows, the hero's by-position breakdown and a weekly
// trend over the last year of play, each the best of a few runs, against a bare scan that sums
// the same stats-row columns over the hero's rows in the same run. The pool's by-position
// breakdown and the hero's overview for that year are timed as well. Every figure is also timed
// with the stats summary left aside (`plain_ms`), the way a scope the summary cannot answer is
// read. The copies are written round the summary, which is then filled from the stored rows as
// an open fills it (the time is shown). The last line is JSON.
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "base/json_writer.h"
#include "base/rounding.h"
#include "core/parsers/demo_hands.h"
#include "database/hand_import.h"
#include "database/overview_queries.h"
#include "database/poker_database.h"
#include "database/stats_queries.h"
#include "database/stats_rows.h"
#include "database/stats_summary.h"
#include "query_timing.h"

namespace {

using namespace quillrake;
using bench::Clock;

constexpr int BASE_HANDS = 5000;

using bench::best_ms;
using bench::ms_since;
using bench::scalar;

constexpr long long HISTORY_SECONDS = 3LL * 365 * 86400;

// Copies the original hands' rows `copies` times (hands rows bare, as the queries read only the
// stats rows), then commits. Copy k is moved k steps earlier than the original, counted back from
// the last original hand and wrapped round within `HISTORY_SECONDS`, so the copies fill the three
// years evenly; the rows of one hand move together and keep their order.
void replicate(database::PokerDatabase& db, int copies, int last_copy_hands) {
  auto& conn = db.conn;
  const long long step = HISTORY_SECONDS / (copies + 1);
  std::string last;
  {
    database::Statement st = conn.prepare("SELECT MAX(played_at) FROM hand_player_stats");
    st.step();
    last = st.column_text(0);
  }
  std::string cols, shifted;
  for (std::size_t i = 0; i < database::STATS_COLS.size(); ++i) {
    const std::string c(database::STATS_COLS[i]);
    cols += (i ? ", " : "") + c;
    if (c == "hand_id")
      shifted += "hand_id || '#' || ?1";
    else if (c == "player_name")
      shifted += ", CASE WHEN player_name = ?2 THEN player_name ELSE player_name || '#' || ?1 END";
    else if (c == "played_at")
      shifted +=
          ", strftime('%Y-%m-%dT%H:%M:%S', ?6, '-' || ((CAST(round((julianday(?6) -"
          " julianday(played_at)) * 86400) AS INTEGER) + ?1 * ?3) % ?5) || ' seconds')";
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
  const std::string hero(core::parsers::DEMO_HERO);
  for (int k = 1; k <= copies; ++k) {
    const long long limit = k == copies ? last_copy_hands : BASE_HANDS;
    hands.bind(1, static_cast<long long>(k)).bind(2, limit);
    hands.run();
    hands.reset();
    stats.bind(1, static_cast<long long>(k))
        .bind(2, hero)
        .bind(3, step)
        .bind(4, limit)
        .bind(5, HISTORY_SECONDS)
        .bind(6, last);
    stats.run();
    stats.reset();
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
    std::cerr << "usage: query_bench --hands N (N >= 1) [--db-file PATH]\n";
    return 2;
  }

  QTemporaryDir dir;
  // QUERY_BENCH_KEEP=1 keeps the database for a look with other tools.
  if (std::getenv("QUERY_BENCH_KEEP")) {
    dir.setAutoRemove(false);
    std::cerr << "database in " << dir.path().toStdString() << "\n";
  }
  // --db-file keeps the generated database at PATH and reuses it on the next run (a developer
  // option: building a million hands takes minutes). Delete the file to build it afresh.
  const bool reuse = !db_file.empty() && std::filesystem::exists(db_file);
  if (db_file.empty())
    db_file = (std::filesystem::path(dir.path().toStdString()) / "q.db").string();
  const std::string hero(core::parsers::DEMO_HERO);
  database::OpenOptions open_options;
  open_options.hero = hero;
  database::PokerDatabase db(db_file, open_options);

  const auto build_start = Clock::now();
  if (!reuse) {
    const int base = static_cast<int>(std::min<long long>(n, BASE_HANDS));
    database::ImportOptions options;
    options.ev_iterations = 20;
    options.hero = hero;
    database::import_hands_with_outcome(db, core::parsers::generate_demo_hands(base, 42), options);
    const long long rest = n - base;
    const int copies = static_cast<int>((rest + BASE_HANDS - 1) / BASE_HANDS);
    if (copies > 0)
      replicate(db, copies,
                static_cast<int>(rest - static_cast<long long>(copies - 1) * BASE_HANDS));
  }
  if (!database::detail::stats_summary_current(db.conn)) {
    const auto fill_start = Clock::now();
    database::refill_stats_summary(db.conn, hero);
    std::cerr << "summary filled in " << base::round_to(ms_since(fill_start) / 1000.0, 1) << " s\n";
  }
  const long long summary_rows = database::stats_summary_rows(db.conn);
  const long long hands = scalar(db.conn, "SELECT COUNT(*) FROM hands");
  const long long rows = scalar(db.conn, "SELECT COUNT(*) FROM hand_player_stats");
  std::cerr << "built " << hands << " hands, " << rows << " stats rows in "
            << base::round_to(ms_since(build_start) / 1000.0, 1) << " s\n";

  // The bare scan: the counting columns summed over the hero's rows, nothing else.
  std::string bare = "SELECT COUNT(*)";
  for (std::size_t i = 12; i < database::STATS_COLS.size() - 11; ++i)
    bare += ", SUM(" + std::string(database::STATS_COLS[i]) + ")";
  bare += " FROM hand_player_stats WHERE player_name = ?";
  const auto bare_scan = [&] {
    database::Statement st = db.conn.prepare(bare);
    st.bind(1, hero);
    st.step();
  };
  bare_scan();  // warm the page cache

  std::string villain;
  {
    database::Statement st = db.conn.prepare(
        "SELECT player_name FROM hand_player_stats WHERE player_name <> ? GROUP BY player_name"
        " ORDER BY COUNT(*) DESC LIMIT 1");
    st.bind(1, hero);
    if (st.step()) villain = st.column_text(0);
  }
  long long villain_rows = 0;
  base::Date first{2026, 1, 1}, last{2026, 1, 1};
  {
    database::Statement st = db.conn.prepare(
        "SELECT MIN(played_at), MAX(played_at) FROM hand_player_stats WHERE player_name = ?");
    st.bind(1, hero);
    st.step();
    first = base::parse_date(st.column_text(0).substr(0, 10)).value_or(first);
    last = base::parse_date(st.column_text(1).substr(0, 10)).value_or(last);
  }

  // The Trend page's longest usual range: the last year of play in weeks.
  const base::Date year_start = std::max(first, base::add_days(last, -364));

  const double bare_ms = best_ms(bare_scan);
  // Each figure by the summary and then down the plain path, in the same run.
  struct Figure {
    double ms = 0, plain_ms = 0;
  };
  const auto both = [](auto&& f) {
    Figure fig;
    fig.ms = best_ms(f);
    database::detail::PlainStatsOnly plain;
    fig.plain_ms = best_ms(f);
    return fig;
  };
  const Figure hero_fig =
      both([&] { database::villain_stats_query(db, database::Scope::of(hero)); });
  const Figure villain_fig = both([&] {
    villain_rows = database::villain_stats_query(db, database::Scope::of(villain)).hand_count;
  });
  const Figure position_fig =
      both([&] { database::position_breakdown_query(db, database::Scope::of(hero)); });
  const Figure pool_fig =
      both([&] { database::population_by_position_query(db, database::Scope::pool_of(hero)); });
  long long slices = 0;
  const Figure trend_fig = both([&] {
    slices = static_cast<long long>(
        database::pct_trend_query(db, database::Scope::of(hero).during(year_start, last),
                                  {"vpip", "pfr", "three_bet", "wtsd"})
            .starts.size());
  });
  const Figure overview_fig = both([&] {
    database::hero_overview_query(db, database::Scope::of(hero).during(year_start, last));
  });
  std::cerr << "villain " << villain << " with " << villain_rows << " rows; trend of " << slices
            << " weekly slices; " << summary_rows << " summary rows\n";

  const auto ratio = [&](double ms) { return base::round_to(ms / bare_ms, 2); };
  const auto figure = [&](const Figure& f, int places, bool with_ratio) {
    base::Json j = base::Json::object();
    j["ms"] = base::round_to(f.ms, places);
    if (with_ratio) j["ratio"] = ratio(f.ms);
    j["plain_ms"] = base::round_to(f.plain_ms, places);
    return j;
  };
  base::Json out = base::Json::object();
  out["hands"] = hands;
  out["summary_rows"] = summary_rows;
  out["bare_scan_ms"] = base::round_to(bare_ms, 1);
  out["hero_stats"] = figure(hero_fig, 1, true);
  out["villain_stats"] = figure(villain_fig, 2, false);
  out["by_position"] = figure(position_fig, 1, true);
  out["pool_by_position"] = figure(pool_fig, 1, false);
  out["trend"] = figure(trend_fig, 1, false);
  out["overview"] = figure(overview_fig, 1, false);
  std::cout << base::write_json(out, base::JSON_DATABASE) << std::endl;
  return 0;
}
