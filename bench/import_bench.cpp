// Import and rebuild speed against the bare insert of the same rows. `import_bench --hands N`
// imports N generated hands (500 equity iterations) into a fresh database in a temporary folder,
// rebuilds every derived row from the stored hands, then writes exactly the rows the import
// builds into a second fresh database with nothing but prepared inserts and one commit per 500
// hands; only those inserts are timed. Hands are generated, and the bare rows built, a window at
// a time so the benchmark's own memory stays bounded and the peak shows the import's. The last
// line is JSON.
#include <sys/resource.h>

#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json_writer.h"
#include "base/rounding.h"
#include "core/parsers/demo_hands.h"
#include "database/hand_import.h"
#include "database/poker_database.h"
#include "database/stats_rows.h"
#include "database/work_pool.h"

namespace {

using namespace quillrake;
using Clock = std::chrono::steady_clock;

constexpr int EV_ITERATIONS = 500;
constexpr int WINDOW = 10000;
constexpr size_t BATCH = 500;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double peak_rss_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Window `w` of the generated hands: its own seed and ids, so windows never collide and no
// window needs the hands before it.
std::vector<models::Hand> demo_window(int w, int n) {
  auto hands = core::parsers::generate_demo_hands(
      n, core::parsers::DEMO_SEED + static_cast<std::uint64_t>(w));
  const std::string prefix = "demo-w" + std::to_string(w) + "-";
  for (size_t i = 0; i < hands.size(); ++i) hands[i].hand_id = prefix + std::to_string(i);
  return hands;
}

template <typename F>
void for_each_window(int total, F&& f) {
  for (int w = 0, done = 0; done < total; ++w) {
    const int n = std::min(WINDOW, total - done);
    f(demo_window(w, n));
    done += n;
  }
}

// One table's prepared insert, the same statement the import uses.
struct BareTable {
  std::string sql;
  std::optional<database::Statement> st;

  BareTable(std::string_view verb, std::string_view table, size_t columns) {
    sql = std::string(verb) + " INTO " + std::string(table) + " VALUES (";
    for (size_t i = 0; i < columns; ++i) sql += i ? ", ?" : "?";
    sql += ")";
  }
  void write(database::Connection& conn, const database::SqlRow& row) {
    if (!st) st.emplace(conn.prepare(sql));
    // The cheapest binding there is: nulls left unbound, text bound in place.
    sqlite3_stmt* raw = st->raw();
    for (size_t i = 0; i < row.size(); ++i) {
      const int index = static_cast<int>(i + 1);
      if (const auto* text = std::get_if<std::string>(&row[i])) {
        sqlite3_bind_text64(raw, index, text->data(), text->size(), SQLITE_STATIC, SQLITE_UTF8);
      } else if (const auto* whole = std::get_if<std::int64_t>(&row[i])) {
        sqlite3_bind_int64(raw, index, *whole);
      } else if (const auto* real = std::get_if<double>(&row[i])) {
        sqlite3_bind_double(raw, index, *real);
      }
    }
    st->run();
    sqlite3_clear_bindings(raw);
  }
};

struct BareWriter {
  BareTable hands{"INSERT OR IGNORE", "hands", 21};
  BareTable players{"INSERT OR IGNORE", "hand_players", 6};
  BareTable actions{"INSERT", "actions", 6};
  BareTable stats{"INSERT OR REPLACE", "hand_player_stats", database::STATS_COLS.size()};
  BareTable exploits{"INSERT OR REPLACE", "population_exploit_lines", 13};
  BareTable matchups{"INSERT OR REPLACE", "preflop_matchup_lines", 13};
  BareTable actors{"INSERT OR REPLACE", "preflop_actors", 4};
  BareTable nodes{"INSERT", "decision_nodes", 38};

  // Table by table within each batch of hands, as the import writes them.
  void write(database::Connection& conn, const std::vector<database::HandRowSet>& sets) {
    for (size_t begin = 0; begin < sets.size(); begin += BATCH) {
      const size_t end = std::min(sets.size(), begin + BATCH);
      for (size_t i = begin; i < end; ++i) hands.write(conn, sets[i].hand);
      for (size_t i = begin; i < end; ++i)
        for (const auto& r : sets[i].players) players.write(conn, r);
      for (size_t i = begin; i < end; ++i)
        for (const auto& r : sets[i].actions) actions.write(conn, r);
      for (size_t i = begin; i < end; ++i)
        for (const auto& r : sets[i].stats) stats.write(conn, r);
      for (size_t i = begin; i < end; ++i)
        if (sets[i].exploit) exploits.write(conn, *sets[i].exploit);
      for (size_t i = begin; i < end; ++i)
        for (const auto& r : sets[i].matchups) matchups.write(conn, r);
      for (size_t i = begin; i < end; ++i)
        for (const auto& r : sets[i].actors) actors.write(conn, r);
      for (size_t i = begin; i < end; ++i)
        for (const auto& r : sets[i].nodes) nodes.write(conn, r);
      conn.commit();
    }
  }
};

int run(int total) {
  QTemporaryDir dir;
  if (!dir.isValid()) throw std::runtime_error("cannot create a temporary folder");
  const std::filesystem::path root = dir.path().toStdString();
  const std::optional<std::string> hero{std::string(core::parsers::DEMO_HERO)};

  database::ImportOptions options;
  options.ev_iterations = EV_ITERATIONS;
  options.hero = hero;

  double import_s = 0;
  long long inserted = 0;
  {
    database::PokerDatabase db((root / "import.db").string());
    for_each_window(total, [&](std::vector<models::Hand>&& hands) {
      const auto start = Clock::now();
      inserted += database::import_hands_with_outcome(db, hands, options).inserted;
      import_s += seconds_since(start);
    });
    std::fprintf(stderr, "import: %lld hands in %.2f s\n", inserted, import_s);

    const auto start = Clock::now();
    const long long rebuilt = database::rebuild_hand_player_stats(db, options);
    const double rebuild_s = seconds_since(start);
    std::fprintf(stderr, "rebuild: %lld hands in %.2f s\n", rebuilt, rebuild_s);

    double bare_s = 0;
    {
      database::PokerDatabase bare((root / "bare.db").string());
      BareWriter writer;
      for_each_window(total, [&](std::vector<models::Hand>&& hands) {
        // Built a batch at a time (untimed, on the pool) so the rows held stay few.
        for (size_t begin = 0; begin < hands.size(); begin += BATCH) {
          const size_t count = std::min(BATCH, hands.size() - begin);
          std::vector<database::HandRowSet> sets(count);
          database::run_pool<std::pair<size_t, database::HandRowSet>>(
              count, database::default_worker_count(), 25,
              [&](size_t i) {
                return std::pair{i,
                                 database::build_hand_data(hands[begin + i], EV_ITERATIONS, hero)};
              },
              [&](std::pair<size_t, database::HandRowSet>&& r) {
                sets[r.first] = std::move(r.second);
              });
          const auto bare_start = Clock::now();
          writer.write(bare.conn, sets);
          bare_s += seconds_since(bare_start);
        }
      });
    }
    std::fprintf(stderr, "bare insert: %d hands in %.2f s\n", total, bare_s);
    {
      // What one hand writes, for reading the figures.
      database::Connection c((root / "bare.db").string());
      for (const char* t :
           {"hands", "hand_players", "actions", "hand_player_stats", "population_exploit_lines",
            "preflop_matchup_lines", "preflop_actors", "decision_nodes"}) {
        auto st = c.prepare(std::string("SELECT COUNT(*) FROM ") + t);
        st.step();
        std::fprintf(stderr, "  %s: %lld rows\n", t, static_cast<long long>(st.column_int64(0)));
      }
    }

    const double n = static_cast<double>(total);
    const double import_rate = n / import_s;
    const double rebuild_rate = n / rebuild_s;
    const double bare_rate = n / bare_s;
    base::Json out = base::Json::object();
    out["hands"] = total;
    out["import_hands_per_s"] = base::round_to(import_rate, 1);
    out["rebuild_hands_per_s"] = base::round_to(rebuild_rate, 1);
    out["bare_insert_hands_per_s"] = base::round_to(bare_rate, 1);
    out["import_ratio"] = base::round_to(import_rate / bare_rate, 3);
    out["rebuild_ratio"] = base::round_to(rebuild_rate / bare_rate, 3);
    out["peak_rss_mb"] = base::round_to(peak_rss_mb(), 1);
    std::cout << base::write_json(out, base::JSON_DATABASE) << std::endl;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int hands = 0;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string_view(argv[i]) == "--hands") hands = std::atoi(argv[i + 1]);
  }
  if (hands <= 0) {
    std::cerr << "usage: import_bench --hands N\n";
    return 2;
  }
  try {
    return run(hands);
  } catch (const std::exception& e) {
    std::cerr << "import_bench: " << e.what() << "\n";
    return 1;
  }
}
