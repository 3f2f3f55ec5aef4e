// The support bundle against its bare parts. `support_bundle_bench --files N [--rounds R]` makes
// a profile whose one hand-history folder holds N small hand files (1,000 to a sub-folder) and
// four 2 MB log files, then in turns times a bare walk that counts the hand files plus a bare
// deflate zip of the four logs (the baseline), and build_support_bundle on the same profile;
// each gets the best of R rounds (3 unless given), the two taking turns going first. Then the
// Diagnostics dialog builds the bundle as the player would, and the longest time the event loop
// went without turning meanwhile is measured by a 1 ms timer. The last line is JSON:
// {"files", "bare_ms", "bundle_ms", "ratio", "ui_max_stall_ms"}.
#include <zip.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <list>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/json_writer.h"
#include "base/rounding.h"
#include "config/logging.h"
#include "config/paths.h"
#include "database/poker_database.h"
#include "database/support_bundle.h"
#include "ui/dialogs/diagnostics_dialog.h"
#include "ui/kit/desktop_open.h"
#include "ui/kit/queued_asker.h"

namespace {

using namespace quillrake;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int FILES_PER_FOLDER = 1000;
constexpr std::uintmax_t LOG_BYTES = 2'000'000;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Log lines as the program writes them, with varying figures so deflate has real work.
std::string log_text(unsigned seed) {
  std::mt19937_64 random(seed);
  std::string text;
  text.reserve(LOG_BYTES + 200);
  while (text.size() < LOG_BYTES) {
    const std::uint64_t r = random();
    text += "2026-03-0" + std::to_string(1 + r % 9) + " 1" + std::to_string(r % 10) + ":" +
            std::to_string(10 + (r >> 8) % 50) + ":" + std::to_string(10 + (r >> 16) % 50) + "," +
            std::to_string(100 + (r >> 24) % 900) + " INFO     database.hand_import: Imported " +
            std::to_string((r >> 32) % 500) + " hands from /home/player/hands/GG" +
            std::to_string(r % 100000) + ".txt in " + std::to_string((r >> 40) % 1000) + " ms\n";
  }
  text.resize(LOG_BYTES);
  return text;
}

// The baseline walk: every name ending in .txt or .xml below `root`, links not followed.
long long bare_walk(const fs::path& root) {
  long long n = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    const std::string ext = entry.path().extension().string();
    if ((ext == ".txt" || ext == ".xml") && !entry.is_directory()) ++n;
  }
  return n;
}

// The baseline zip: the four logs read and deflated into one archive.
void bare_zip(const std::vector<fs::path>& logs, const fs::path& dest) {
  int code = 0;
  zip_t* archive = zip_open(dest.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!archive) throw std::runtime_error("cannot create " + dest.string());
  std::list<std::string> held;
  for (const fs::path& log : logs) {
    std::ifstream in(log, std::ios::binary);
    std::string& bytes =
        held.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    const zip_int64_t index =
        zip_file_add(archive, ("logs/" + log.filename().string()).c_str(), source, 0);
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
  }
  if (zip_close(archive) != 0) throw std::runtime_error(zip_strerror(archive));
}

}  // namespace

int main(int argc, char** argv) {
  long long files = 0;
  int rounds = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--files" && i + 1 < argc) {
      files = std::atoll(argv[++i]);
    } else if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::atoi(argv[++i]);
    } else {
      std::cerr << "usage: support_bundle_bench --files N [--rounds R]\n";
      return 2;
    }
  }
  if (files <= 0 || rounds <= 0) {
    std::cerr << "support_bundle_bench: --files and --rounds take positive numbers\n";
    return 2;
  }
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);

  QTemporaryDir root;
  if (!root.isValid()) {
    std::cerr << "support_bundle_bench: no temporary folder\n";
    return 1;
  }
  const fs::path top = root.path().toStdString();
  setenv("XDG_DATA_HOME", (top / "home").string().c_str(), 1);
  setenv("HOME", (top / "home").string().c_str(), 1);
  const fs::path data = config::profile_data_dir();
  const fs::path hh = top / "hands";
  std::cerr << "making " << files << " hand files...\n";
  for (long long i = 0; i < files; ++i) {
    const fs::path folder = hh / ("day" + std::to_string(i / FILES_PER_FOLDER));
    if (i % FILES_PER_FOLDER == 0) fs::create_directories(folder);
    write_file(folder / ("HH" + std::to_string(i) + (i % 10 == 0 ? ".xml" : ".txt")), "hand\n");
  }
  const fs::path log = config::log_path();
  std::vector<fs::path> logs = {log};
  for (int k = 1; k <= 3; ++k) logs.push_back(log.string() + "." + std::to_string(k));
  for (size_t k = 0; k < logs.size(); ++k) write_file(logs[k], log_text(static_cast<unsigned>(k)));
  write_file(data / "settings.json", "{\"hand_history_dirs\": [\"" + hh.string() + "\"]}");
  database::PokerDatabase db((data / "qv_poker.db").string());

  database::SupportBundleSource source;
  source.conn = &db.conn;
  source.data_dir = data;
  source.log_path = log;
  source.app_version = "bench";
  const fs::path out = top / "out";
  fs::create_directories(out);

  double bare = 1e300;
  double bundle = 1e300;
  const auto time_bare = [&] {
    const Clock::time_point start = Clock::now();
    if (bare_walk(hh) != files) throw std::runtime_error("the bare walk miscounted");
    bare_zip(logs, out / "bare.zip");
    bare = std::min(bare, ms_since(start));
  };
  const auto time_bundle = [&] {
    const Clock::time_point start = Clock::now();
    database::build_support_bundle(out / "bundle.zip", source);
    bundle = std::min(bundle, ms_since(start));
  };
  for (int round = 0; round < rounds; ++round) {
    if (round % 2 == 0) {
      time_bare();
      time_bundle();
    } else {
      time_bundle();
      time_bare();
    }
  }

  // The dialog: the event loop must keep turning while the bundle is made.
  ui::kit::QueuedAsker asker;
  asker.queue(ui::kit::Answer::choose(QString::fromStdString((out / "dialog.zip").string())));
  asker.queue(ui::kit::Answer::press(ui::kit::StandardButton::no));
  ui::kit::set_program_launcher([](const QString&, const QStringList&) { return true; });
  double stall = 0.0;
  {
    ui::dialogs::DiagnosticsDialog dialog(db);
    dialog.show();
    QApplication::processEvents();
    QElapsedTimer since_tick;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      stall = std::max(stall, static_cast<double>(since_tick.nsecsElapsed()) / 1e6);
      since_tick.restart();
    });
    tick.start();
    since_tick.start();
    dialog.create_support_bundle();
    while (dialog.building()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
    stall = std::max(stall, static_cast<double>(since_tick.nsecsElapsed()) / 1e6);
  }
  ui::kit::set_program_launcher({});
  if (!fs::exists(out / "dialog.zip") || !asker.problems().isEmpty()) {
    std::cerr << "support_bundle_bench: the dialog made no bundle "
              << asker.problems().join("; ").toStdString() << "\n";
    return 1;
  }

  base::Json result = base::Json::object();
  result["files"] = files;
  result["bare_ms"] = base::round_to(bare, 1);
  result["bundle_ms"] = base::round_to(bundle, 1);
  result["ratio"] = base::round_to(bundle / bare, 3);
  result["ui_max_stall_ms"] = base::round_to(stall, 1);
  std::cout << base::write_json(result, base::JSON_DATABASE) << std::endl;
  return 0;
}
