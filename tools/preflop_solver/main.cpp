// Solves the preflop game of the reference charts and writes the range data file with its
// provenance. A developer tool: run by hand, never by CI.
//
//   preflop_solver [--iterations N] [--threads T] [--seed S] [--equity-samples M]
//                  [--report-every K] [--cache-dir DIR] [--out FILE] [--provenance FILE]
//                  [--tree-only]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "base/digest.h"
#include "base/json_writer.h"
#include "base/number_text.h"
#include "base/rounding.h"
#include "cfr_solver.h"
#include "chart_writer.h"
#include "equity_table.h"
#include "game_tree.h"
#include "thread_pool.h"

namespace fs = std::filesystem;
using namespace quillrake;
using namespace quillrake::tools::preflop_solver;

namespace {

// Run settings. out and provenance start empty here, and parse_args fills them and cache_dir with
// paths under the repository before it reads the arguments.
struct Args {
  int iterations = 2000;
  int threads = 8;
  std::uint64_t seed = 20261221;
  int equity_samples = 50000;
  int report_every = 100;
  std::string cache_dir = "build/preflop_solver_cache";
  std::string out;
  std::string provenance;
  bool tree_only = false;
  bool dump_tree = false;
  std::string command_line;
};

// Set by the build: __FILE__ is relative to the build folder under Ninja, so it names no folder
// once the tool runs from anywhere else.
std::string source_dir() { return QUILLRAKE_SOLVER_SOURCE_DIR; }

// Runs a shell command and returns its standard output without trailing line ends. A command that
// cannot be started gives an empty string, the same as one that prints nothing; the exit status is
// not kept.
std::string run_text(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    // fgets takes at most 255 characters at a time, so a longer line arrives in pieces that the
    // loop joins again.
    char buf[256];
    while (std::fgets(buf, sizeof buf, pipe)) text += buf;
    pclose(pipe);
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// Digest of the tool's own sources, so a table can be traced to the code that made it even
// before that code is committed.
std::string sources_digest() {
  // Takes the regular files directly in the folder, whatever their extension; subfolders are not
  // entered.
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(source_dir()))
    if (entry.is_regular_file()) files.push_back(entry.path());
  // Directory iteration has no fixed order, so without the sort the same sources could give
  // different digests.
  std::sort(files.begin(), files.end());
  std::string all;
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    // The file name goes into the digest as well, so a rename changes it. Only the last path part
    // is used, which keeps the digest the same when the repository lies in another folder.
    all += f.filename().string() + "\n" + ss.str();
  }
  return base::sha256_hex(all);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Args parse_args(int argc, char** argv) {
  Args a;
  // Going up twice from tools/preflop_solver gives the repository root, so the default paths do
  // not depend on the folder the tool is started from.
  const std::string repo = fs::path(source_dir()).parent_path().parent_path().string();
  a.out = repo + "/src/core/coaching/data/preflop_ranges.json";
  a.provenance = repo + "/src/core/coaching/data/preflop_ranges.provenance.json";
  a.cache_dir = repo + "/build/preflop_solver_cache";
  // Starts at 0 so that the recorded command line includes the program name; the parsing loop
  // below starts at 1 to skip it.
  for (int i = 0; i < argc; ++i) {
    if (i > 0) a.command_line += ' ';
    a.command_line += argv[i];
  }
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Captures i by reference and moves it on, so the outer loop does not read an option's value
    // as the next option. An option at the end of the line with no value ends the run with status
    // 2.
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "missing value after " << arg << "\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--iterations")
      a.iterations = std::stoi(next());
    else if (arg == "--threads")
      a.threads = std::stoi(next());
    else if (arg == "--seed")
      a.seed = std::stoull(next());
    else if (arg == "--equity-samples")
      a.equity_samples = std::stoi(next());
    else if (arg == "--report-every")
      a.report_every = std::stoi(next());
    else if (arg == "--cache-dir")
      a.cache_dir = next();
    else if (arg == "--out")
      a.out = next();
    else if (arg == "--provenance")
      a.provenance = next();
    else if (arg == "--tree-only")
      a.tree_only = true;
    else if (arg == "--dump-tree")
      a.dump_tree = a.tree_only = true;
    else {
      // An unknown option stops the run before any work is done, so a misspelt one cannot lead to
      // a long solve with default settings.
      std::cerr << "unknown argument " << arg << "\n";
      std::exit(2);
    }
  }
  return a;
}

// One chart per line, so a new solve reads as a diff of charts; the JSON itself is the same as
// an indented file's.
std::string data_text(const base::Json& charts) {
  // Builds the outer braces and line breaks by hand and leaves names and charts to write_json,
  // since an indented dump would spread one chart over many lines. Separators go before each
  // element except the first, which avoids a trailing comma.
  std::string out = "{\n";
  bool first_list = true;
  for (const auto& [list, items] : charts.items()) {
    out += first_list ? "" : ",\n";
    first_list = false;
    out += "  " + base::write_json(list, base::JSON_DATABASE) + ": [";
    for (std::size_t i = 0; i < items.size(); ++i) {
      out += i == 0 ? "\n" : ",\n";
      out += "    " + base::write_json(items[i], base::JSON_DATABASE);
    }
    // An empty list closes on its own line as [], while a filled one puts the bracket on a new
    // line.
    out += items.empty() ? "]" : "\n  ]";
  }
  return out + "\n}\n";
}

void write_file(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  // Binary mode stops line ends from being translated, so the bytes on disk are those the data
  // digest was taken from. An existing file is replaced.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// One line per node, indented by depth: the actor and its actions, or the terminal's pot.
void dump(const GameTree& tree, int id, int depth) {
  // Indexed by the value of ActionKind, so the order must follow that enum.
  static const char* kinds[] = {"fold", "call", "raise", "allin"};
  const Node& n = tree.nodes()[static_cast<std::size_t>(id)];
  std::cout << std::string(static_cast<std::size_t>(depth) * 2, ' ');
  if (n.terminal != TerminalKind::None) {
    // Indexed by TerminalKind; the empty first text stands for None, which the branch above has
    // already ruled out.
    static const char* terms[] = {"", "folds", "flop", "allin"};
    std::cout << terms[static_cast<int>(n.terminal)] << " contrib";
    for (int s = 0; s < SEATS; ++s)
      std::cout << ' ' << base::repr_float(n.contrib[static_cast<std::size_t>(s)]);
    std::cout << " live";
    for (int s = 0; s < SEATS; ++s)
      if (n.live_mask & (1u << s)) std::cout << ' ' << SEAT_NAMES[static_cast<std::size_t>(s)];
    std::cout << '\n';
    return;
  }
  std::cout << SEAT_NAMES[static_cast<std::size_t>(n.player)] << ':';
  for (int a = 0; a < n.num_actions; ++a)
    std::cout << ' ' << kinds[static_cast<int>(n.actions[static_cast<std::size_t>(a)])] << ' '
              << base::repr_float(n.action_to_bb[static_cast<std::size_t>(a)]);
  if (!n.tag.map.empty()) std::cout << "  [" << n.tag.map << ' ' << n.tag.key.dump() << ']';
  std::cout << '\n';
  // Children are contiguous, so action a leads to node first_child + a. The recursion ends at
  // terminals, which return above.
  for (int a = 0; a < n.num_actions; ++a) dump(tree, n.first_child + a, depth + 1);
}

}  // namespace

// Builds the tree, gets the equity table from the cache or computes it, then solves the game twice
// with the same options and iteration count. The free solve supplies the quoted-row distances and
// a comparison figure; the locked solve supplies the charts. Both output files are written at the
// very end, so a run that stops earlier leaves existing ones untouched.
int main(int argc, char** argv) {
  const Args args = parse_args(argc, argv);
  const auto start = std::chrono::steady_clock::now();
  const GameParams params = GameParams::standard();
  const GameTree tree(params);
  int decisions = 0;
  // Nodes with terminal None are those where a player acts; the count is printed here and recorded
  // in the provenance later.
  for (const Node& n : tree.nodes()) decisions += n.terminal == TerminalKind::None ? 1 : 0;
  std::cout << "tree: " << tree.nodes().size() << " nodes, " << decisions << " decisions, "
            << tree.terminal_count() << " terminals" << std::endl;
  // Node 0 is the root. --dump-tree also sets tree_only, so the run ends right after the listing.
  if (args.dump_tree) dump(tree, 0, 0);
  if (args.tree_only) return 0;

  // The sources are described before the long solve, so edits made while it runs cannot make
  // the provenance name code that did not produce the tables.
  const std::string repo = fs::path(source_dir()).parent_path().parent_path().string();
  // Error output is dropped, so when git fails the text is empty and the provenance records the
  // commit as null.
  const std::string commit = run_text("git -C '" + repo + "' rev-parse HEAD 2>/dev/null");
  // Porcelain status prints one line per changed or untracked file and nothing otherwise, so any
  // output marks the sources as dirty. The path limits this to the tool's own folder; changes
  // elsewhere in the repository do not count.
  const bool sources_dirty =
      !run_text("git -C '" + repo + "' status --porcelain -- tools/preflop_solver 2>/dev/null")
           .empty();
  const std::string sources_sha256 = sources_digest();

  // The calling thread works too, so 8 threads means 7 workers plus this one. Both solvers and the
  // equity computation share this pool.
  ThreadPool pool(args.threads);
  EquityTable equity;
  fs::create_directories(args.cache_dir);
  // Sample count and seed are part of the name, so runs with different settings keep separate
  // tables: 50000 samples with seed 7 use equity_50000_7.bin.
  const std::string cache = args.cache_dir + "/equity_" + std::to_string(args.equity_samples) +
                            "_" + std::to_string(args.seed) + ".bin";
  const auto equity_start = std::chrono::steady_clock::now();
  bool cached = EquityTable::load(cache, args.equity_samples, args.seed, equity);
  if (!cached) {
    std::cout << "equity: " << args.equity_samples << " boards per pair of classes" << std::endl;
    // Progress is printed at multiples of 20 and at the last step, so the final line appears even
    // when the total is not a multiple of 20.
    equity = EquityTable::compute(args.equity_samples, args.seed, pool, [](int done, int total) {
      if (done % 20 == 0 || done == total)
        std::cout << "equity: " << done << "/" << total << std::endl;
    });
    equity.save(cache);
  }
  // On a cached run this is the loading time; otherwise it covers computing and saving too.
  // equity_cached in the provenance tells the two apart.
  const double equity_seconds = seconds_since(equity_start);
  // Indices are row * 13 + column with the ace first: AA is 0, AKs is 1, KK is 1 * 13 + 1 = 14 and
  // QQ is 2 * 13 + 2 = 28. These well-known match-ups let a person spot a wrong table before the
  // long solve.
  std::cout << "equity: AA vs KK " << base::fixed(equity.equity(0, 14), 4) << ", AKs vs QQ "
            << base::fixed(equity.equity(1, 28), 4) << (cached ? " (cached)" : "") << std::endl;

  const CfrSolver::Options cfr_options;
  // The pot here is just the two blinds, 0.5 + 1 = 1.5 with the struct's defaults. Every
  // percentage of the pot below is relative to it, not to the pot of a particular hand.
  const double pot = params.small_blind_bb + params.big_blind_bb;
  auto exploitability_json = [&](const CfrSolver::Exploitability& e) {
    // nash_conv is divided by SEATS for the mean gain. A nash_conv of 0.009 with a pot of 1.5
    // gives a mean of 0.0015 bb, which is 0.1% of the pot, while the undivided figure is 0.6%.
    base::Json ex;
    ex["nash_conv_bb_per_hand"] = base::round_to(e.nash_conv, 6);
    ex["mean_best_response_gain_bb_per_hand"] = base::round_to(e.nash_conv / SEATS, 6);
    ex["mean_best_response_gain_pct_of_pot"] = base::round_to(e.nash_conv / SEATS / pot * 100, 4);
    ex["nash_conv_pct_of_pot"] = base::round_to(e.nash_conv / pot * 100, 4);
    base::Json seats = base::Json::object();
    for (int s = 0; s < SEATS; ++s) {
      const auto si = static_cast<std::size_t>(s);
      seats[SEAT_NAMES[si]] = {{"ev_bb", base::round_to(e.ev[si], 5)},
                               {"best_response_bb", base::round_to(e.best_response[si], 5)}};
    }
    ex["seats"] = seats;
    return ex;
  };
  // Runs the iterations, measuring exploitability every report_every; returns the history.
  auto solve = [&](CfrSolver& solver, const char* label, CfrSolver::Exploitability& last) {
    // Each solve has its own clock, and its seconds include the exploitability measurements as
    // well as the iterations.
    const auto solve_start = std::chrono::steady_clock::now();
    base::Json history = base::Json::array();
    while (solver.iterations() < args.iterations) {
      solver.iterate();
      // The last iteration is measured even when it is not a multiple: 250 iterations with a
      // report every 100 are measured at 100, 200 and 250. That way last describes the final
      // strategy that the charts are made from.
      if (solver.iterations() % args.report_every != 0 && solver.iterations() != args.iterations)
        continue;
      last = solver.exploitability();
      const double pct = last.nash_conv / SEATS / pot * 100;
      history.push_back({{"iteration", solver.iterations()},
                         {"seconds", base::round_to(seconds_since(solve_start), 1)},
                         {"nash_conv_bb", base::round_to(last.nash_conv, 6)},
                         {"mean_gain_pct_of_pot", base::round_to(pct, 4)}});
      // The console shows thousandths of a big blind, hence the factor 1000; the history keeps big
      // blinds.
      std::cout << label << " iteration " << solver.iterations() << "  "
                << base::fixed(seconds_since(solve_start), 1) << " s  nash_conv "
                << base::fixed(last.nash_conv * 1000, 2) << " mbb/hand  mean gain "
                << base::fixed(pct, 3) << "% of pot" << std::endl;
    }
    return base::Json{{"seconds", base::round_to(seconds_since(solve_start), 1)},
                      {"history", history}};
  };

  // First the free solve, whose distance from the quoted rows is the sanity figure; then the
  // shipped solve with the quoted rows locked, so every other chart answers them.
  CfrSolver free_solver(tree, equity, pool, cfr_options);
  // Filled by solve through its reference parameter and used much later for the free_solve entry
  // of the provenance.
  CfrSolver::Exploitability free_last;
  const base::Json free_run = solve(free_solver, "free", free_last);
  const base::Json distances = ChartWriter(tree, free_solver).quoted_row_distances();

  // A fresh solver, so nothing learned in the free solve carries over into the shipped one.
  CfrSolver solver(tree, equity, pool, cfr_options);
  // The rows must be locked before the first iteration, because the other strategies have to adapt
  // to them from the start. The returned count goes into the provenance.
  const int locked_rows = ChartWriter::lock_quoted_rows(tree, solver);
  std::cout << "locked " << locked_rows << " quoted rows" << std::endl;
  CfrSolver::Exploitability last;
  const base::Json locked_run = solve(solver, "locked", last);
  // Measures the same finished strategies again, but lets the best response depart from the locked
  // rows too. Comparing it with last shows how much of the gain comes from holding those rows
  // fixed.
  const CfrSolver::Exploitability unlocked_br = solver.exploitability(false);
  // Adds the two rounded figures, so the recorded total matches the sum of the two recorded parts
  // apart from floating-point error.
  const double solve_seconds =
      free_run["seconds"].get<double>() + locked_run["seconds"].get<double>();

  ChartWriter writer(tree, solver);
  // The text is made once, and this same string is both digested and written, so data_sha256
  // describes the file's exact content.
  const std::string data = data_text(writer.charts());

  base::Json prov;
  prov["tool"] = "tools/preflop_solver";
  prov["tool_commit"] = commit.empty() ? base::Json(nullptr) : base::Json(commit);
  prov["tool_sources_dirty"] = sources_dirty;
  prov["tool_sources_sha256"] = sources_sha256;
  prov["command_line"] = args.command_line;
  prov["method"] =
      "discounted CFR (alpha 1.5, beta 0, gamma 2), full-width traversal with one strategy per "
      "hand class and range vectors of the 169 classes, every seat updated each iteration; "
      "exploitability by a best response of each seat to the others' average strategies in the "
      "same model";
  // Taken from the options object both solvers received; the method text above spells the same
  // parameters out by hand and must be edited along with them.
  prov["cfr"] = {
      {"alpha", cfr_options.alpha}, {"beta", cfr_options.beta}, {"gamma", cfr_options.gamma}};
  base::Json run;
  run["iterations"] = solver.iterations();
  run["iterations_note"] = "per solve; the free and the locked solve run the same count";
  run["threads"] = args.threads;
  run["seed"] = args.seed;
  run["equity_samples_per_class_pair"] = args.equity_samples;
  run["equity_seconds"] = base::round_to(equity_seconds, 1);
  run["equity_cached"] = cached;
  run["solve_seconds"] = base::round_to(solve_seconds, 1);
  run["free_solve_seconds"] = free_run["seconds"];
  run["locked_solve_seconds"] = locked_run["seconds"];
  // Counted from before the tree was built, so it covers equity, both solves and the making of the
  // charts, but not the checks and file writing that follow.
  run["total_seconds"] = base::round_to(seconds_since(start), 1);
  run["tree_nodes"] = tree.nodes().size();
  run["tree_decisions"] = decisions;
  run["tree_terminals"] = tree.terminal_count();
  prov["run"] = run;
  prov["game"] = params.to_json();
  base::Json emission;
  emission["frequencies"] = "average strategy, rounded to 3 decimals (ties to even)";
  emission["min_reach"] = ChartWriter::MIN_REACH;
  emission["min_frequency"] = ChartWriter::MIN_FREQUENCY;
  emission["squeeze_vs_second_caller_raise"] = "the all-in of the second caller";
  emission["quoted_rows"] =
      "locked in the shipped solve where they fix a whole strategy, and written exactly as "
      "quoted; quoted_rows gives the free solve's distance from each";
  prov["emission"] = emission;
  // The shipped solve's figures sit at the top level; the unlocked best response and the free
  // solve are nested under them, each with a measure text saying what was compared.
  base::Json ex = exploitability_json(last);
  ex["pot_bb"] = pot;
  ex["measure"] =
      "shipped solve, quoted rows locked; each seat's best response keeps the locked rows";
  ex["history"] = locked_run["history"];
  base::Json unlocked = exploitability_json(unlocked_br);
  unlocked["measure"] = "shipped solve; the best response may also change the locked rows";
  ex["with_locked_rows_free"] = unlocked;
  base::Json free_ex = exploitability_json(free_last);
  free_ex["measure"] = "free solve without locks (the one the quoted-row distances come from)";
  free_ex["history"] = free_run["history"];
  ex["free_solve"] = free_ex;
  prov["exploitability"] = ex;
  prov["locked_quoted_rows"] = locked_rows;
  prov["quoted_rows"] = distances;
  prov["checks"] = writer.checks();
  prov["data_sha256"] = base::sha256_hex(data);

  // The data goes first and the provenance, which carries its digest, second.
  write_file(args.out, data);
  write_file(args.provenance, base::write_json(prov, base::JSON_INDENTED) + "\n");
  std::cout << "wrote " << args.out << " (sha256 " << base::sha256_hex(data) << ")" << std::endl;
  std::cout << "wrote " << args.provenance << std::endl;
  return 0;
}
