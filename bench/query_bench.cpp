// Stat-query speed against a bare scan. `query_bench --hands N [--db-file PATH]` runs on the
// shared benchmark database (bench_database.h: a few thousand generated hands copied until it
// holds N, over three years of play). It times the hero's overall statistics, the statistics of
// the villain with the most rows, the hero's by-position breakdown and a weekly trend over the
// last year of play, each the best of a few runs, against a bare scan that sums the same
// stats-row columns over the hero's rows in the same run. The pool's by-position breakdown and
// the hero's overview for that year are timed as well. Every figure is also timed with the stats
// summary left aside (`plain_ms`), the way a scope the summary cannot answer is read. The last
// line is JSON.
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "base/json_writer.h"
#include "base/rounding.h"
#include "bench_database.h"
#include "database/overview_queries.h"
#include "database/poker_database.h"
#include "database/stats_queries.h"
#include "database/stats_rows.h"
#include "database/stats_summary.h"
#include "query_timing.h"

namespace {

using namespace quillrake;

using bench::best_ms;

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

  bench::BenchDatabase bench_db = bench::open_bench_database(n, db_file);
  database::PokerDatabase& db = *bench_db.db;
  const std::string& hero = bench_db.hero;
  const long long summary_rows = bench_db.summary_rows;
  const long long hands = bench_db.hands;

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
  const base::Date last = bench_db.last_day;

  // The Trend page's longest usual range: the last year of play in weeks.
  const base::Date year_start = bench_db.year_start();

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
