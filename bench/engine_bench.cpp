// The leak engine's own computation over synthetic rows of all thirteen families, against a bare
// pass that only groups the same rows by every dimension key and counts hits (the least any
// engine must do).
//
// Database mode (`--db-hands N`, optionally `--db-file PATH` to keep and reuse the file): the whole
// read-only engine run over a database of N cash hands, against a bare read of every
// decision-node row, and the time from a stop request to the run returning. `--db-check` also
// compares the result with the one the per-family queries give (slow: a grouped scan per family).
// The database is made by importing a sample of generated hands and copying its hands and nodes
// under new ids until N hands are stored, so node counts and shapes per hand are the import's own.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "base/json_writer.h"
#include "core/coaching/gto_action_mix.h"
#include "core/coaching/leak_engine.h"
#include "core/parsers/demo_hands.h"
#include "database/engine_store.h"
#include "database/poker_database.h"
#include "engine_database.h"

namespace {

using namespace quillrake::core::coaching;

constexpr const char* RANKS = "AKQJT98765432";
const std::vector<std::string> STAKES = {"NL2", "NL5", "NL10", "NL25"};
const std::vector<std::string> BOARDS = {"A-high dry", "K-high wet",    "paired",
                                         "monotone",   "low connected", "broadway"};
const std::vector<std::string> CARDS = {"the board pairs", "a flush card comes",
                                        "a straight card comes", "an overcard comes",
                                        "a blank comes"};
const std::vector<std::string> SIZES = {"under 30% pot",  "about 1/3 pot", "about 1/2 pot",
                                        "2/3 to 3/4 pot", "about pot",     "overbet"};
const std::vector<std::pair<std::string, std::string>> VS_OPEN = {
    {"BB", "BTN"}, {"BB", "CO"}, {"SB", "BTN"}, {"BTN", "CO"}, {"BB", "SB"}, {"CO", "MP"}};
const std::vector<std::string> SEATS = {"UTG", "MP", "CO", "BTN", "SB", "BB"};

class Rng {
 public:
  explicit Rng(uint64_t seed) : gen_(seed) {}
  double unit() { return static_cast<double>(gen_() >> 11) * 0x1.0p-53; }
  size_t pick(size_t n) { return static_cast<size_t>(unit() * static_cast<double>(n)); }

 private:
  std::mt19937_64 gen_;
};

std::string random_hand(Rng& rng) {
  const size_t a = rng.pick(13);
  const size_t b = rng.pick(13);
  if (a == b) return std::string(2, RANKS[a]);
  const size_t hi = std::min(a, b);
  const size_t lo = std::max(a, b);
  return std::string{RANKS[hi], RANKS[lo], rng.unit() < 0.3 ? 's' : 'o'};
}

std::string hand_group(const std::string& h) {
  auto broadway = [](char c) { return c == 'A' || c == 'K' || c == 'Q' || c == 'J' || c == 'T'; };
  if (h[0] == h[1]) return "pocket pairs";
  const bool suited = h.size() > 2 && h[2] == 's';
  if (h[0] == 'A' && suited) return "suited aces";
  if (suited && broadway(h[0]) && h[0] != 'A' && broadway(h[1])) return "suited broadways";
  if (suited) return "other suited hands";
  if (broadway(h[0]) && broadway(h[1])) return "offsuit broadways";
  return "other offsuit hands";
}

struct Data {
  FamiliesRows rows;
  FamiliesPool pools;
  size_t total = 0;
};

// Keys of one row in each dimension of the family, drawn from the dimension's vocabulary; for the
// solver families the hand and seats also give the row its solver rate.
HeroRow make_row(const Family& f, Rng& rng, size_t index) {
  HeroRow r;
  r.hand_id = "bench-" + std::to_string(index);
  const long long minute = static_cast<long long>(rng.pick(400000));
  char when[80];
  std::snprintf(when, sizeof when, "2024-%02lld-%02lldT%02lld:%02lld:00", 1 + minute / (28 * 1440),
                1 + (minute / 1440) % 28, (minute / 60) % 24, minute % 60);
  r.played_at = when;
  r.stakes = STAKES[rng.pick(STAKES.size())];
  r.pot_bb = 2.0 + 30.0 * rng.unit();
  r.profit_bb = 20.0 * rng.unit() - 10.0;
  r.board_class = BOARDS[rng.pick(BOARDS.size())];
  const bool ip = rng.unit() < 0.5;
  const auto& seats = VS_OPEN[rng.pick(VS_OPEN.size())];
  const std::string hand = random_hand(rng);
  double base_rate = 0.3 + 0.02 * static_cast<double>(f.id.size() % 7);
  for (const Dim& d : f.dims) {
    std::string key;
    if (d.id == "board") {
      key = *r.board_class;
    } else if (d.id == "pos") {
      key = ip ? "in position" : "out of position";
    } else if (d.id == "board_pos") {
      key = *r.board_class + (ip ? ", in position" : ", out of position");
    } else if (d.id == "card") {
      key = CARDS[rng.pick(CARDS.size())];
    } else if (d.id == "size" || d.id == "prev_size") {
      const size_t s = rng.pick(SIZES.size());
      key = SIZES[s];
      if (d.id == "size") r.facing_frac = 0.2 + 0.2 * static_cast<double>(s);
    } else if (d.id == "pot") {
      key = rng.unit() < 0.8 ? "single-raised pots" : "3-bet pots";
    } else if (d.id == "matchup") {
      key = f.id == "fold_vs_3bet" ? seats.second + " open vs " + seats.first + " 3-bet"
                                   : seats.first + " vs " + seats.second;
    } else if (d.id == "open_size") {
      key = rng.unit() < 0.5 ? "2.5x opens" : "3x opens";
    } else if (d.id == "position") {
      key = SEATS[rng.pick(SEATS.size())];
    } else if (d.id == "hands") {
      key = hand_group(hand);
    }
    if (key == "out of position" || key == "a blank comes" || key == "BB") base_rate += 0.08;
    r.cells.emplace_back(d.id, std::move(key));
  }
  if (f.solver_action) {
    const bool vs_3bet = f.benchmark == "solver_vs_3bet";
    const auto mix =
        vs_3bet ? gto_action_mix(DECISION_FACING_3BET_AFTER_OPEN, seats.second, seats.first, hand)
                : gto_action_mix(DECISION_VS_OPEN, seats.first, seats.second, hand);
    if (mix) {
      r.solver_rate = *f.solver_action == "fold" ? mix->fold : mix->raise;
      base_rate = 0.7 * *r.solver_rate + 0.3 * base_rate;
    }
  }
  r.hit = rng.unit() < base_rate;
  return r;
}

Data make_data(size_t total) {
  Data data;
  Rng rng(20240611);
  const size_t per_family = total / FAMILIES.size();
  for (const Family& f : FAMILIES) {
    auto& rows = data.rows[f.id];
    rows.reserve(per_family);
    for (size_t i = 0; i < per_family; ++i) rows.push_back(make_row(f, rng, data.total++));
    // Pool counts for every cell the rows name, at every stake, near the hero's rates.
    CellPools& pools = data.pools[f.id];
    for (const HeroRow& r : rows) {
      auto bump = [&](const std::string& dim, const std::string& key) {
        auto& counts = pools[{dim, key}][r.stakes];
        counts.second += 3;
        counts.first += (r.hit ? 1 : 0) + (rng.unit() < 0.45 ? 1 : 0) + (rng.unit() < 0.4 ? 1 : 0);
      };
      bump("all", "all");
      for (const auto& [dim, key] : r.cells) {
        if (key) bump(dim, *key);
      }
    }
  }
  return data;
}

const Data& data_for(size_t total) {
  static std::map<size_t, Data> cache;
  auto it = cache.find(total);
  if (it == cache.end()) it = cache.emplace(total, make_data(total)).first;
  return it->second;
}

void BM_Analyse(benchmark::State& state) {
  const Data& data = data_for(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    EngineResult r = analyse(data.rows, data.pools, static_cast<long long>(data.total / 4));
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(data.total));
}
BENCHMARK(BM_Analyse)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BareGrouping(benchmark::State& state) {
  const Data& data = data_for(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    size_t cells = 0;
    for (const Family& f : FAMILIES) {
      const auto& rows = data.rows.at(f.id);
      for (const Dim& d : f.dims) {
        std::unordered_map<std::string_view, std::pair<long long, long long>> counts;
        for (const HeroRow& r : rows) {
          if (const std::string* key = r.cell(d.id)) {
            auto& c = counts[*key];
            c.first += r.hit ? 1 : 0;
            ++c.second;
          }
        }
        cells += counts.size();
      }
    }
    benchmark::DoNotOptimize(cells);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(data.total));
}
BENCHMARK(BM_BareGrouping)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Keeps each run's seconds per iteration for the summary line.
class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const double iterations = static_cast<double>(run.iterations);
      seconds[run.benchmark_name()] = run.real_accumulated_time / iterations;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;
};

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

long long count_of(quillrake::database::Connection& conn, const char* sql) {
  auto st = conn.prepare(sql);
  return st.step() ? st.column_int64(0) : 0;
}

// Reads every decision-node row once without any condition or grouping: the least a run that
// looks at the nodes must do.
double bare_scan_seconds(const std::string& path) {
  const auto start = Clock::now();
  quillrake::database::with_readonly_connection(path, {}, [](quillrake::database::Connection& c) {
    auto st = c.prepare("SELECT player_name, street, action, position FROM decision_nodes");
    long long rows = 0;
    while (st.step()) ++rows;
    benchmark::DoNotOptimize(rows);
    return rows;
  });
  return seconds_since(start);
}

// Stops a run after `after` and returns milliseconds from the request to the run's return.
double stop_latency_ms(const std::string& path, const std::string& hero, double after) {
  std::atomic<bool> stop{false};
  auto run = std::async(std::launch::async, [&] {
    try {
      quillrake::database::compute_readonly(path, quillrake::database::Scope::of(hero),
                                            [&] { return stop.load(); });
      return false;
    } catch (const quillrake::database::EngineCancelled&) {
      return true;
    }
  });
  std::this_thread::sleep_for(std::chrono::duration<double>(after));
  const auto asked = Clock::now();
  stop = true;
  const bool cancelled = run.get();
  const double ms = seconds_since(asked) * 1000.0;
  std::fprintf(stderr, "stop at %.2f s: %s after %.1f ms\n", after,
               cancelled ? "cancelled" : "run had finished", ms);
  return ms;
}

// The engine's result from the per-family queries, one family at a time: what the one-pass feed
// must reproduce byte for byte.
std::string per_family_result(const std::string& path, const std::string& hero) {
  namespace db = quillrake::database;
  return db::with_readonly_connection(path, {}, [&](db::Connection& c) {
    const db::detail::Conditions scope = db::engine_conditions(db::Scope::anyone());
    FamiliesRows rows;
    FamiliesPool pools;
    for (const Family& f : FAMILIES) {
      rows[f.id] = db::family_rows(c, f, hero, scope);
      pools[f.id] = db::family_pool(c, f, hero, scope);
    }
    return db::result_json_text(analyse(rows, pools, db::hero_hand_count(c, hero, scope)));
  });
}

void database_mode(long long hands, std::string path, bool check, quillrake::base::Json& summary) {
  std::optional<QTemporaryDir> dir;
  if (path.empty()) {
    dir.emplace();
    path = (std::filesystem::path(dir->path().toStdString()) / "engine.db").string();
  }
  quillrake::bench::make_engine_database(path, hands);
  const std::string hero(quillrake::core::parsers::DEMO_HERO);
  long long nodes = 0;
  long long stored = 0;
  quillrake::database::with_readonly_connection(path, {}, [&](quillrake::database::Connection& c) {
    nodes = count_of(c, "SELECT COUNT(*) FROM decision_nodes");
    stored = count_of(c, "SELECT COUNT(*) FROM hands");
    return 0;
  });
  const double bare = bare_scan_seconds(path);
  // Two runs, the faster counts: the first also warms the page cache.
  double best = 0.0;
  quillrake::core::coaching::EngineResult result;
  for (int i = 0; i < 2; ++i) {
    const auto start = Clock::now();
    result = quillrake::database::compute_readonly(path, quillrake::database::Scope::of(hero), [] {
               return false;
             }).result;
    const double s = seconds_since(start);
    best = i == 0 ? s : std::min(best, s);
  }
  // The slowest of stops asked a quarter, half and three quarters into a run.
  double stop_ms = 0.0;
  for (double share : {0.25, 0.5, 0.75}) {
    stop_ms = std::max(stop_ms, stop_latency_ms(path, hero, best * share));
  }
  summary["db_hands"] = stored;
  summary["db_nodes"] = nodes;
  summary["db_findings"] =
      static_cast<long long>(result.opportunities.size() + result.watching.size());
  summary["db_bare_scan_s"] = bare;
  summary["db_ratio_to_bare_scan"] = best / bare;
  summary["db_run_s"] = best;
  summary["stop_ms"] = stop_ms;
  if (check) {
    summary["db_same_as_per_family_queries"] =
        per_family_result(path, hero) == quillrake::database::result_json_text(result);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  long long db_hands = 0;
  std::string db_file;
  bool db_check = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--db-check") == 0) db_check = true;
    if (i + 1 == argc) break;
    if (std::strcmp(argv[i], "--db-hands") == 0) db_hands = std::stoll(argv[i + 1]);
    if (std::strcmp(argv[i], "--db-file") == 0) db_file = argv[i + 1];
  }
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();

  quillrake::base::Json summary = quillrake::base::Json::object();
  for (const char* size : {"100000", "1000000"}) {
    const std::string engine = std::string("BM_Analyse/") + size + "/iterations:3";
    const std::string bare = std::string("BM_BareGrouping/") + size + "/iterations:3";
    if (!collector.seconds.contains(engine)) continue;
    const double s = collector.seconds[engine];
    quillrake::base::Json entry = quillrake::base::Json::object();
    const auto rows = static_cast<long long>(data_for(std::stoull(size)).total);
    entry["rows"] = rows;
    entry["seconds"] = s;
    entry["rows_per_second"] = static_cast<double>(rows) / s;
    if (collector.seconds.contains(bare)) {
      entry["bare_grouping_seconds"] = collector.seconds[bare];
      entry["ratio_to_bare_grouping"] = s / collector.seconds[bare];
    }
    // What the run found, so a change that skips the judging shows up here too.
    const Data& data = data_for(std::stoull(size));
    const EngineResult result = analyse(data.rows, data.pools, rows / 4);
    entry["findings"] =
        static_cast<long long>(result.opportunities.size() + result.watching.size());
    entry["tested_cells"] = result.tested_cells;
    summary["analyse_" + std::string(size)] = std::move(entry);
  }
  if (db_hands > 0) database_mode(db_hands, db_file, db_check, summary);
  std::printf("%s\n", quillrake::base::write_json(summary, quillrake::base::JSON_DATABASE).c_str());
  return 0;
}
