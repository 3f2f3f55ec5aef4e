// Opening speed of a web window against the bare cost of an HTML view. `webwin_bench --rounds N`
// (under Xvfb: xvfb-run -a build/dev/bench/webwin_bench --rounds 10) takes turns, round by
// round, between
//  - the range-grid window: launch() of the fixture payload, timed until the child reports its
//    page loaded (through the test-only load report, which also closes the window), and
//  - a bare child: this program started again with --bare-view, which shows an empty
//    QWebEngineView of the same size and reports when that has loaded.
// Both children start a process, Qt and the HTML view's engine; the window's extra cost is
// reading the payload, building and writing the page, its fonts and scripts. The last line is
// JSON with the medians and their ratio.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QWebEngineView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/json_writer.h"
#include "base/rounding.h"
#include "ui/web/gto_range_grid_web.h"
#include "ui/web/web_child.h"
#include "ui/web/web_window.h"
#include "ui/web/web_window_launch.h"

namespace {

namespace fs = std::filesystem;
namespace web = quillrake::ui::web;
namespace base = quillrake::base;

constexpr auto TIMEOUT = std::chrono::seconds(60);

long long now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The bare child: an empty view, reported as loaded, then gone.
int run_bare_view(const std::string& report) {
  web::prepare_web_engine();
  int argc = 1;
  char name[] = "webwin_bench";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  QWebEngineView view;
  view.resize(920, 680);
  QObject::connect(&view, &QWebEngineView::loadFinished, &view, [&](bool ok) {
    std::ofstream(report, std::ios::app) << "loaded " << now_ms() << (ok ? " 1\n" : " 0\n");
    view.close();
  });
  view.show();
  view.setHtml(QString());
  return QApplication::exec();
}

// Milliseconds from `start` to the time in the report's first line, once it is there.
double wait_for_report(const fs::path& report, long long start) {
  const auto deadline = std::chrono::steady_clock::now() + TIMEOUT;
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream in(report);
    std::string word;
    long long at = 0;
    int ok = 0;
    if (in >> word >> at >> ok && word == "loaded") {
      if (ok != 1) throw std::runtime_error("a page failed to load");
      return static_cast<double>(at - start);
    }
    QThread::msleep(2);
  }
  throw std::runtime_error("no load report in " + report.string());
}

// Waits until `done` holds, so one round's child has gone before the next starts.
template <typename F>
void wait_until(F&& done) {
  const auto deadline = std::chrono::steady_clock::now() + TIMEOUT;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("a child did not end");
    QThread::msleep(5);
  }
}

bool has_files(const fs::path& folder, const std::string& prefix) {
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().rfind(prefix, 0) == 0) return true;
  return false;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--bare-view") return run_bare_view(argv[2]);
  int rounds = 10;
  fs::path exe = QUILLRAKE_EXECUTABLE;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--exe" && i + 1 < argc) {
      exe = argv[++i];
    } else {
      std::cerr << "usage: webwin_bench [--rounds N] [--exe PROGRAM]\n";
      return 2;
    }
  }
  if (std::getenv("DISPLAY") == nullptr) {
    std::cerr << "webwin_bench needs a display: run it under xvfb-run -a\n";
    return 2;
  }
  try {
    QTemporaryDir work;
    const fs::path folder = work.path().toStdString();
    setenv("TMPDIR", folder.c_str(), 1);
    std::ifstream in(fs::path(QUILLRAKE_SOURCE_DIR) / "tests" / "data" / "web" / "range_grid.json");
    std::stringstream text;
    text << in.rdbuf();
    const base::Json payload = base::read_json(text.str());
    web::set_launch_executable(exe);
    const fs::path self = fs::read_symlink("/proc/self/exe");

    std::vector<double> open_ms;
    std::vector<double> bare_ms;
    for (int round = 0; round < rounds; ++round) {
      const fs::path open_report = folder / ("open_" + std::to_string(round) + ".txt");
      setenv(web::LOAD_REPORT_ENV, open_report.c_str(), 1);
      long long start = now_ms();
      web::launch(web::gto_range_grid_web::IDENTIFIER, payload);
      open_ms.push_back(wait_for_report(open_report, start));
      // The page file goes once the child's loop has ended.
      wait_until(
          [&] { return !has_files(folder, std::string(web::gto_range_grid_web::PAGE_PREFIX)); });

      const fs::path bare_report = folder / ("bare_" + std::to_string(round) + ".txt");
      unsetenv(web::LOAD_REPORT_ENV);
      qint64 pid = 0;
      start = now_ms();
      if (!QProcess::startDetached(QString::fromStdString(self.string()),
                                   {"--bare-view", QString::fromStdString(bare_report.string())},
                                   QString(), &pid))
        throw std::runtime_error("cannot start the bare view");
      bare_ms.push_back(wait_for_report(bare_report, start));
      wait_until([&] { return !fs::exists("/proc/" + std::to_string(pid)); });

      std::cout << "round " << round + 1 << ": window " << open_ms.back() << " ms, bare view "
                << bare_ms.back() << " ms\n";
    }
    const double open = median(open_ms);
    const double bare = median(bare_ms);
    base::Json out = base::Json::object();
    out["rounds"] = rounds;
    out["open_ms_median"] = base::round_to(open, 1);
    out["bare_view_ms_median"] = base::round_to(bare, 1);
    out["open_ratio"] = base::round_to(open / bare, 3);
    std::cout << base::write_json(out, base::JSON_DATABASE) << std::endl;
  } catch (const std::exception& e) {
    std::cerr << "webwin_bench: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
