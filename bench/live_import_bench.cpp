// Live-import delay against a direct import of the same append. `live_import_bench [--rounds N]
// [--hands N] [--files N] [--profile DIR]` builds (or reuses) a profile of demo hands in imported
// hand-history files and opens the real main window on it, offscreen. Each round appends one new
// hand to a watched file and times until a separate read-only connection sees its row; the
// specified waits (the 4,000 ms quiet time and the 8,000 ms retry that the 5 s guard on a file
// still being written causes) are taken off. The baseline, in turns with the live rounds, appends
// a hand the same way and scans and imports it directly while the window's importer is held
// back. The last line is JSON.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/json_writer.h"
#include "base/rounding.h"
#include "bench_profile.h"
#include "config/logging.h"
#include "core/parsers/demo_hands.h"
#include "core/parsers/hand_history_scanner.h"
#include "database/hand_import.h"
#include "database/poker_database.h"
#include "database/sqlite.h"
#include "ui/app/app_window.h"
#include "ui/app/live_folder_watcher.h"
#include "ui/app/window_import_glue.h"
#include "ui/app/window_imports.h"
#include "ui/kit/app_style.h"
#include "ui/kit/async_runner.h"
#include "ui/kit/theme.h"

namespace {

using namespace quillrake;
namespace fs = std::filesystem;

constexpr double WAIT_MS = ui::app::DEBOUNCE_MS + 8000.0;

// The watched file the rounds append to.
fs::path target(const bench::BenchProfile& profile) {
  return fs::path(profile.folders.front()) / "session_0.txt";
}

// Appends the `k`-th extra hand to the target file; returns its id.
std::string append_hand(const bench::BenchProfile& profile, int k) {
  static const std::vector<models::Hand> extra =
      core::parsers::generate_demo_hands(200, core::parsers::DEMO_SEED + 1000);
  const long long number = 900000000 +
                           std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                                   .count() %
                               1000000 * 100 +
                           k;
  std::ofstream(target(profile), std::ios::binary | std::ios::app)
      << bench::gg_hand_text(extra[static_cast<size_t>(k)], number);
  return "RC" + std::to_string(number);
}

// Whether the recorded fingerprint of `file` has its current size: the import that read it to its
// end has recorded it.
bool recorded(database::Connection& reader, const fs::path& file) {
  auto st = reader.prepare("SELECT size FROM imported_files WHERE file_path = ?");
  st.bind(1, file.string());
  return st.step() && st.column_int64(0) == static_cast<std::int64_t>(fs::file_size(file));
}

// Runs the event loop until `done` holds, asking every 2 ms: the loop itself wakes for every
// event at once, as the program's does.
template <typename Done>
void pump_until(Done done, const char* what) {
  if (done()) return;
  QEventLoop loop;
  QTimer poll;
  poll.setTimerType(Qt::PreciseTimer);
  QElapsedTimer clock;
  clock.start();
  bool late = false;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) {
      loop.quit();
    } else if (clock.elapsed() > 120000) {
      late = true;
      loop.quit();
    }
  });
  poll.start(2);
  loop.exec();
  if (late) throw std::runtime_error(what);
}

database::Connection::Options read_only_options() {
  database::Connection::Options options;
  options.read_only = true;
  options.uri = true;
  return options;
}

bool stored(database::Connection& reader, const std::string& id);

// Asks a read-only connection of its own, on a thread of its own, every millisecond whether
// the row of `id` is there, and notes when it first is: the moment does not wait for the UI
// thread, which is busy with the import's aftermath just then.
class RowWatch {
 public:
  RowWatch(const std::string& uri, const std::string& id)
      : thread_([this, uri, id] {
          database::Connection reader(uri, read_only_options());
          while (!stop_) {
            if (stored(reader, id)) {
              seen_at_ = std::chrono::steady_clock::now();
              seen_ = true;
              return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }) {}
  ~RowWatch() {
    stop_ = true;
    thread_.join();
  }
  bool seen() const { return seen_; }
  /// Valid once seen() is true.
  std::chrono::steady_clock::time_point seen_at() const { return seen_at_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<bool> seen_{false};
  std::chrono::steady_clock::time_point seen_at_;
  std::thread thread_;
};

bool stored(database::Connection& reader, const std::string& id) {
  auto st = reader.prepare("SELECT 1 FROM hands WHERE hand_id = ?");
  st.bind(1, id);
  return st.step();
}

int run(int argc, char** argv) {
  int rounds = 5, hands = 100000, files = 1000;
  std::string profile_dir =
      QDir::temp().filePath(QStringLiteral("quillrake_bench_profile")).toStdString();
  for (int i = 1; i + 1 < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--rounds") rounds = std::atoi(argv[i + 1]);
    if (arg == "--hands") hands = std::atoi(argv[i + 1]);
    if (arg == "--files") files = std::atoi(argv[i + 1]);
    if (arg == "--profile") profile_dir = argv[i + 1];
  }
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  ui::kit::install(app);
  app.setStyleSheet(ui::kit::STYLE);
  const bench::BenchProfile profile = bench::make_bench_profile(profile_dir, hands, files);
  config::configure_logging();

  const std::string ro = "file:" + profile.db_path.string() + "?mode=ro";
  int appended = 0;
  const fs::path file = target(profile);
  std::vector<double> live_ms, bare_ms;
  {
    database::PokerDatabase db(profile.db_path.string());
    database::PokerDatabase direct(profile.db_path.string());  // the baseline's own connection
    database::Connection reader(ro, read_only_options());
    ui::app::AppWindow window(QString::fromStdString(bench::bench_hero()), db, QStringLiteral("$"));
    window.show();
    ui::app::WindowImportGlue& imports = window.imports();
    // Nothing of the window's runs: no page load, no import, no change waiting for quiet.
    const auto quiet = [&] { return imports.idle() && !ui::kit::has_running_async_work(&window); };
    pump_until(quiet, "the first page loads never ended");
    for (int r = 0; r < rounds; ++r) {
      {
        const std::string id = append_hand(profile, appended++);
        const auto appended_at = std::chrono::steady_clock::now();
        RowWatch watch(ro, id);
        pump_until([&] { return watch.seen(); }, "the live import never came");
        live_ms.push_back(
            std::chrono::duration<double, std::milli>(watch.seen_at() - appended_at).count());
        std::fprintf(stderr, "live round %d: %.0f ms\n", r + 1, live_ms.back());
        pump_until([&] { return recorded(reader, file) && quiet(); },
                   "the live import never recorded its file");
      }
      {
        // The baseline takes its turn in the same window's company, the importer held back so
        // that only the direct import writes; the change it leaves is let through afterwards.
        imports.pause_background_importer();
        const std::string id = append_hand(profile, appended++);
        QElapsedTimer clock;
        clock.start();
        auto scan = core::parsers::parse_directory_incremental(profile.folders, direct);
        database::ImportOptions options;
        options.ev_iterations = ui::app::IMPORT_EV_ITERATIONS;
        options.hero = bench::bench_hero();
        database::import_hands_with_outcome(direct, scan.hands, options);
        direct.mark_files_imported(scan.new_fingerprints);
        bare_ms.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        if (!stored(reader, id)) throw std::runtime_error("the direct import missed the hand");
        std::fprintf(stderr, "bare round %d: %.0f ms\n", r + 1, bare_ms.back());
        imports.resume_background_importer();
        pump_until(quiet, "the window never settled after the direct import");
      }
    }
    window.close();
    direct.close();
  }

  const double live = bench::median(live_ms);
  const double bare = bench::median(bare_ms);
  base::Json out = base::Json::object();
  out["db_hands"] = profile.hands;
  out["rounds"] = rounds;
  out["live_ms_median"] = base::round_to(live, 1);
  out["wait_ms"] = WAIT_MS;
  out["live_overhead_ms"] = base::round_to(live - WAIT_MS, 1);
  out["bare_import_ms"] = base::round_to(bare, 1);
  out["live_ratio"] = base::round_to((live - WAIT_MS) / bare, 3);
  std::cout << base::write_json(out, base::JSON_DATABASE) << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "live_import_bench: " << e.what() << "\n";
    return 1;
  }
}
