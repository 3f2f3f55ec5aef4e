// The scanner on one large hand-history file: `scan_bench --mib M` writes M MiB of demo hands in
// GGPoker's export form into one file, then times a bare read of the file (its bytes into memory,
// the least any scan pays) and the incremental scan of its folder, which reads, decodes and
// parses it and holds every hand it found, as the start-up scan does. The bare read is the best
// of a few rounds taken in the same run, since absolute speeds on a shared machine vary; the
// scan runs once. The peak resident memory of the process is given beside them. The last line
// is JSON: {"mib", "bare_read_mib_per_s", "scan_mib_per_s", "ratio", "peak_rss_mb"}.
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/json_writer.h"
#include "base/rounding.h"
#include "bench_profile.h"
#include "core/parsers/demo_hands.h"
#include "core/parsers/fingerprint_store.h"
#include "core/parsers/hand_history_scanner.h"
#include "process_stats.h"

namespace {

using namespace quillrake;
using bench::peak_rss_mb;
using bench::seconds_since;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int BARE_ROUNDS = 3;
// Hands made per round of the generator, so writing the file never holds many at once.
constexpr int WINDOW = 5000;

int mib_argument(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string_view(argv[i]) == "--mib") {
      const int mib = std::atoi(argv[i + 1]);
      if (mib > 0) return mib;
    }
  }
  if (argc > 1) throw std::invalid_argument("usage: scan_bench [--mib M]");
  return 200;
}

// Writes demo hands in GGPoker's form until the file holds `bytes`; returns the hands written.
long long write_hand_file(const fs::path& path, std::uintmax_t bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::uintmax_t written = 0;
  long long number = 1;
  for (std::uint64_t round = 0; written < bytes; ++round) {
    for (const models::Hand& hand :
         core::parsers::generate_demo_hands(WINDOW, core::parsers::DEMO_SEED + round)) {
      const std::string text = bench::gg_export_hand_text(hand, number++) + "\n\n";
      out << text;
      written += text.size();
      if (written >= bytes) break;
    }
  }
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
  return number - 1;
}

// The file's bytes into memory and nothing else; returns the seconds taken.
double bare_read(const fs::path& path) {
  const auto start = Clock::now();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) throw std::runtime_error("cannot read " + path.string());
  std::string bytes;
  bytes.reserve(static_cast<size_t>(fs::file_size(path)));
  char buffer[1 << 16];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  std::fclose(file);
  const double seconds = seconds_since(start);
  if (bytes.size() != fs::file_size(path)) throw std::runtime_error("short read");
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const int mib = mib_argument(argc, argv);
  QTemporaryDir work;
  if (!work.isValid()) throw std::runtime_error("no temporary folder");
  const fs::path folder = fs::path(work.path().toStdString()) / "hands";
  fs::create_directories(folder);
  const fs::path file = folder / "session.txt";
  const long long written = write_hand_file(file, std::uintmax_t(mib) << 20);
  const double file_mib = static_cast<double>(fs::file_size(file)) / (1 << 20);
  std::fprintf(stderr, "wrote %lld hands, %.1f MiB\n", written, file_mib);

  double bare = 1e300;
  for (int round = 0; round < BARE_ROUNDS; ++round) bare = std::min(bare, bare_read(file));

  core::parsers::InMemoryFingerprintStore store;
  const auto start = Clock::now();
  const core::parsers::IncrementalScanResult scan =
      core::parsers::parse_directory_incremental({folder.string()}, store);
  const double scanned = seconds_since(start);
  const double peak = peak_rss_mb();
  if (!scan.errors.empty() || static_cast<long long>(scan.hands.size()) != written) {
    std::fprintf(stderr, "the scan found %zu hands and %zu errors, not %lld hands\n",
                 scan.hands.size(), scan.errors.size(), written);
    return 1;
  }
  std::fprintf(stderr, "bare read %.3f s, scan %.3f s\n", bare, scanned);

  base::Json out = base::Json::object();
  out["mib"] = mib;
  out["bare_read_mib_per_s"] = base::round_to(file_mib / bare, 1);
  out["scan_mib_per_s"] = base::round_to(file_mib / scanned, 1);
  out["ratio"] = base::round_to(bare / scanned, 3);
  out["peak_rss_mb"] = base::round_to(peak, 1);
  std::printf("%s\n", base::write_json(out, base::JSON_DATABASE).c_str());
  return 0;
}
