// Import and rebuild speed against the bare insert of the same rows. `import_bench --hands N`
// imports N generated hands (500 equity iterations) into a fresh database in a temporary folder,
// rebuilds every derived row from the stored hands, then writes exactly the rows the import
// stores into a second fresh database with the import's own writer alone, one commit per 500
// hands; only those writes are timed. The same writes go to a third file that does not keep the
// stats summary, so "import_ratio_unsummarised" shows the import against writes without the
// summary's. Hands are generated, and the bare rows built, a window at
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
#include <vector>

#include "base/json_writer.h"
#include "base/rounding.h"
#include "core/parsers/demo_hands.h"
#include "database/hand_import.h"
#include "database/poker_database.h"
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
    const long long rebuilt = database::rebuild_hand_player_stats(db, options).rebuilt;
    const double rebuild_s = seconds_since(start);
    std::fprintf(stderr, "rebuild: %lld hands in %.2f s\n", rebuilt, rebuild_s);
    std::fprintf(stderr, "database file: %.0f MB\n",
                 static_cast<double>(std::filesystem::file_size(root / "import.db")) / 1e6);

    double bare_s = 0, unsummarised_s = 0;
    {
      database::PokerDatabase bare((root / "bare.db").string());
      // The import's own writer, with the same statements and connection settings, storing
      // the same rows: the opponents' nodes no family reads are left out here as well.
      database::HandRowWriter writer(bare.conn, hero);
      // The same writes into a file whose stats summary is left out (its record cleared, so
      // the writer does not keep it): what the summary's own writes cost.
      database::PokerDatabase unsummarised((root / "unsummarised.db").string());
      unsummarised.conn.execute("DELETE FROM derived_state WHERE key = 'stats_summary'");
      unsummarised.conn.commit();
      database::HandRowWriter plain_writer(unsummarised.conn, hero);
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
          writer.write_batch(sets, true);
          bare_s += seconds_since(bare_start);
          const auto plain_start = Clock::now();
          plain_writer.write_batch(sets, true);
          unsummarised_s += seconds_since(plain_start);
        }
      });
    }
    std::fprintf(stderr, "bare insert: %d hands in %.2f s (%.2f s without the summary)\n", total,
                 bare_s, unsummarised_s);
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
    const double unsummarised_rate = n / unsummarised_s;
    base::Json out = base::Json::object();
    out["hands"] = total;
    out["import_hands_per_s"] = base::round_to(import_rate, 1);
    out["rebuild_hands_per_s"] = base::round_to(rebuild_rate, 1);
    out["bare_insert_hands_per_s"] = base::round_to(bare_rate, 1);
    out["import_ratio"] = base::round_to(import_rate / bare_rate, 3);
    out["rebuild_ratio"] = base::round_to(rebuild_rate / bare_rate, 3);
    // Against writes without the summary: the import as it was before, less the summary's cost.
    out["bare_unsummarised_hands_per_s"] = base::round_to(unsummarised_rate, 1);
    out["import_ratio_unsummarised"] = base::round_to(import_rate / unsummarised_rate, 3);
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
