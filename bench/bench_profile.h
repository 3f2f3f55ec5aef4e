#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "models/hand.h"

// The profile the start-up and live-import benchmarks run on: demo hands written out as
// GGPoker hand-history files in watched folders, every file imported and recorded, the hero
// and currency stored, the day's backup made and the running version seen, so that a start
// has nothing to rebuild, ask or import.
namespace quillrake::bench {

struct BenchProfile {
  std::filesystem::path data_home;  ///< XDG_DATA_HOME of the benchmark's processes
  std::filesystem::path profile_dir;
  std::filesystem::path db_path;
  std::vector<std::string> folders;  ///< the watched hand-history folders
  long long hands = 0;
  int files = 0;
};

/// The hero of every demo hand.
std::string bench_hero();

/// One hand in GGPoker's text form, numbered `number` ("Poker Hand #RC<number>").
std::string gg_hand_text(const models::Hand& hand, long long number);

/// The same hand with every line a GGPoker export holds: also the "Dealt to" line of each
/// seat (with the cards where the hand knows them) and the summary's line for each seat.
std::string gg_export_hand_text(const models::Hand& hand, long long number);

/// Points this process's data folder at `data_home` (children inherit it), then builds the
/// profile there, or reuses the one a previous run left when it has the same size. Progress
/// goes to stderr.
BenchProfile make_bench_profile(const std::filesystem::path& data_home, int hands, int files);

/// Milliseconds of the median of `values` (which it sorts).
double median(std::vector<double> values);

}  // namespace quillrake::bench
