/*
 * Builds or reopens the benchmark database and measures what it holds. A build imports at most
 * BASE_HANDS generated hands, then multiplies their rows with plain SQL inserts that go round the
 * import. The summary is therefore checked afterwards and refilled if stale, before the rows are
 * counted and the hero's range of days is read. A reused file goes straight to that check.
 */
#include "bench_database.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "base/rounding.h"
#include "core/parsers/demo_hands.h"
#include "database/hand_import.h"
#include "database/stats_rows.h"
#include "database/stats_summary.h"
#include "query_timing.h"

namespace quillrake::bench {

namespace {

constexpr long long HISTORY_SECONDS = 3LL * 365 * 86400;

// A prime step between the copies' suffixes of one original hand, so each copy seats a villain
// in other original hands.
constexpr long long SUFFIX_STRIDE = 7919;

}  // namespace

void replicate(database::PokerDatabase& db, int copies, int last_copy_hands, long long villains) {
  auto& conn = db.conn;
  // Dividing by copies + 1 keeps even the last copy short of a full turn, which would land it back
  // on the original times. With 199 copies a step is 94608000 / 200 = 473040 seconds, about five
  // and a half days.
  const long long step = HISTORY_SECONDS / (copies + 1);
  std::string last;
  {
    database::Statement st = conn.prepare("SELECT MAX(played_at) FROM hand_player_stats");
    st.step();
    last = st.column_text(0);
  }
  // Both lists grow in one loop so that each inserted column meets its own expression. The hand_id
  // expression carries no leading comma, so hand_id must stay first in STATS_COLS.
  std::string cols, shifted;
  for (std::size_t i = 0; i < database::STATS_COLS.size(); ++i) {
    const std::string c(database::STATS_COLS[i]);
    cols += (i ? ", " : "") + c;
    if (c == "hand_id")
      shifted += "hand_id || '#' || ?1";
    else if (c == "player_name")
      // ?7: the opponents' suffixes per copy, or 0 for one suffix per copy. A hand's opponents
      // share their suffix, so their names stay apart.
      shifted +=
          ", CASE WHEN player_name = ?2 THEN player_name WHEN ?7 = 0 THEN player_name || '#' ||"
          " ?1 ELSE player_name || '#' || ((?1 * ?8 + b.n) % ?7) END";
    else if (c == "played_at")
      shifted +=
          ", strftime('%Y-%m-%dT%H:%M:%S', ?6, '-' || ((CAST(round((julianday(?6) -"
          " julianday(played_at)) * 86400) AS INTEGER) + ?1 * ?3) % ?5) || ' seconds')";
    else
      shifted += ", " + c;
  }
  // The ids are frozen before the first insert, so later copies multiply the original hands and
  // not earlier copies. In a fresh database n counts from 1, so a limit on n picks the first
  // hands.
  conn.execute("CREATE TEMP TABLE base_ids AS SELECT hand_id, rowid AS n FROM hands");
  database::Statement hands = conn.prepare(
      "INSERT INTO hands (hand_id, source, session_type) SELECT b.hand_id || '#' || ?1, h.source,"
      " h.session_type FROM temp.base_ids b JOIN hands h ON h.hand_id = b.hand_id WHERE b.n <= ?2");
  database::Statement stats =
      conn.prepare("INSERT INTO hand_player_stats (" + cols + ") SELECT " + shifted +
                   " FROM hand_player_stats JOIN temp.base_ids b USING (hand_id) WHERE b.n <= ?4"
                   " ORDER BY hand_player_stats.rowid");
  const std::string hero(core::parsers::DEMO_HERO);
  for (int k = 1; k <= copies; ++k) {
    const long long limit = k == copies ? last_copy_hands : BASE_HANDS;
    hands.bind(1, static_cast<long long>(k)).bind(2, limit);
    hands.run();
    hands.reset();
    // The seventh value rounds up: 1000 villains give (1000 + 9) / 10 = 100 suffixes, and hand 5
    // of copy 1 gets (7919 + 5) % 100 = 24. Zero or fewer villains give 0, which selects one
    // suffix per copy.
    stats.bind(1, static_cast<long long>(k))
        .bind(2, hero)
        .bind(3, step)
        .bind(4, limit)
        .bind(5, HISTORY_SECONDS)
        .bind(6, last)
        .bind(7, (std::max<long long>(villains, 0) + BASE_OPPONENTS - 1) / BASE_OPPONENTS)
        .bind(8, SUFFIX_STRIDE);
    stats.run();
    stats.reset();
    // Bounds a transaction to 20 copies, at most 100000 hands; the commit after the loop takes the
    // remainder.
    if (k % 20 == 0) conn.commit();
  }
  conn.commit();
  conn.execute("DROP TABLE temp.base_ids");
}

base::Date BenchDatabase::year_start() const {
  return std::max(first_day, base::add_days(last_day, -364));
}

BenchDatabase open_bench_database(long long n, const std::string& db_file, long long villains) {
  BenchDatabase out;
  out.dir = std::make_unique<QTemporaryDir>();
  // QUERY_BENCH_KEEP=1 keeps the database for a look with other tools.
  if (std::getenv("QUERY_BENCH_KEEP")) {
    out.dir->setAutoRemove(false);
    std::cerr << "database in " << out.dir->path().toStdString() << "\n";
  }
  // Asked before the open below, which creates a missing file. On reuse n and villains play no
  // part.
  const bool reuse = !db_file.empty() && std::filesystem::exists(db_file);
  out.path = db_file.empty()
                 ? (std::filesystem::path(out.dir->path().toStdString()) / "q.db").string()
                 : db_file;
  out.hero = std::string(core::parsers::DEMO_HERO);
  database::OpenOptions open_options;
  open_options.hero = out.hero;
  out.db = std::make_unique<database::PokerDatabase>(out.path, open_options);
  database::PokerDatabase& db = *out.db;

  const auto build_start = Clock::now();
  if (!reuse) {
    const int base = static_cast<int>(std::min<long long>(n, BASE_HANDS));
    database::ImportOptions options;
    options.ev_iterations = 20;
    options.hero = out.hero;
    database::import_hands_with_outcome(db, core::parsers::generate_demo_hands(base, 42), options);
    const long long rest = n - base;
    // Rounded up so that a part copy counts: for n = 12000, rest is 7000, copies is 2 and the last
    // copy takes 7000 - 5000 = 2000 hands.
    const int copies = static_cast<int>((rest + BASE_HANDS - 1) / BASE_HANDS);
    if (copies > 0)
      replicate(db, copies,
                static_cast<int>(rest - static_cast<long long>(copies - 1) * BASE_HANDS), villains);
  }
  if (!database::detail::stats_summary_current(db.conn)) {
    const auto fill_start = Clock::now();
    database::refill_stats_summary(db.conn, out.hero);
    std::cerr << "summary filled in " << base::round_to(ms_since(fill_start) / 1000.0, 1) << " s\n";
  }
  out.summary_rows = database::stats_summary_rows(db.conn);
  out.hands = scalar(db.conn, "SELECT COUNT(*) FROM hands");
  out.stats_rows = scalar(db.conn, "SELECT COUNT(*) FROM hand_player_stats");
  std::cerr << "built " << out.hands << " hands, " << out.stats_rows << " stats rows in "
            << base::round_to(ms_since(build_start) / 1000.0, 1) << " s\n";

  database::Statement st = db.conn.prepare(
      "SELECT MIN(played_at), MAX(played_at) FROM hand_player_stats WHERE player_name = ?");
  st.bind(1, out.hero);
  st.step();
  // The first ten characters of a timestamp are its date; if they do not parse, the default day
  // stays.
  out.first_day = base::parse_date(st.column_text(0).substr(0, 10)).value_or(out.first_day);
  out.last_day = base::parse_date(st.column_text(1).substr(0, 10)).value_or(out.last_day);
  return out;
}

}  // namespace quillrake::bench
