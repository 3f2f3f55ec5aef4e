// Start-up speed against a bare window. `startup_bench [--rounds N] [--hands N] [--files N]
// [--profile DIR]` builds (or reuses) a profile of demo hands in imported hand-history files,
// then times child processes from their start to the line each prints when its window is first
// shown: the real start-up of the program on that profile, taking turns with a bare child that
// shows an empty QMainWindow. Both run on the offscreen platform. The real child's step times go
// to stderr as medians; the last line is JSON.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json_writer.h"
#include "base/rounding.h"
#include "bench_profile.h"
#include "ui/app/app_window.h"
#include "ui/app/startup.h"

namespace {

using namespace quillrake;

constexpr const char* SHOWN = "window shown";

// The real start-up, closing its window as soon as it was shown.
int real_child(int argc, char** argv) {
  ui::app::StartupHooks hooks;
  hooks.on_window_shown = [](ui::app::AppWindow& window) {
    std::printf("%s\n", SHOWN);
    std::fflush(stdout);
    QTimer::singleShot(0, &window, [&window] { window.close(); });
  };
  hooks.on_step = [](const std::string& step, double seconds) {
    std::fprintf(stderr, "step %s %.1f\n", step.c_str(), seconds * 1000.0);
  };
  return ui::app::run_application(argc, argv, hooks);
}

int bare_child(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.resize(1680, 1000);
  window.show();
  std::printf("%s\n", SHOWN);
  std::fflush(stdout);
  QTimer::singleShot(0, &window, [&window] { window.close(); });
  return QApplication::exec();
}

struct ChildRun {
  double shown_ms = 0;
  std::vector<std::pair<std::string, double>> steps;  // in the order they ran
};

ChildRun run_child(const QString& kind) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  if (!env.contains(QStringLiteral("QT_QPA_PLATFORM"))) {
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  }
  child.setProcessEnvironment(env);
  QElapsedTimer clock;
  clock.start();
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), kind});
  ChildRun run;
  QByteArray out;
  while (!out.contains(SHOWN)) {
    if (!child.waitForReadyRead(120000)) throw std::runtime_error("the child never showed");
    out += child.readAllStandardOutput();
  }
  run.shown_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  if (!child.waitForFinished(120000)) throw std::runtime_error("the child did not end");
  for (const QByteArray& line : child.readAllStandardError().split('\n')) {
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() == 3 && parts[0] == "step") {
      run.steps.emplace_back(parts[1].toStdString(), parts[2].toDouble());
    }
  }
  return run;
}

int parent(int argc, char** argv) {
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
  QCoreApplication app(argc, argv);
  const bench::BenchProfile profile = bench::make_bench_profile(profile_dir, hands, files);

  std::vector<double> real_ms, bare_ms;
  std::vector<std::pair<std::string, std::vector<double>>> steps;
  for (int r = 0; r < rounds; ++r) {
    // Taking turns, each first in every other round, so drift on the machine hits both alike.
    for (int k = 0; k < 2; ++k) {
      const bool real = (r + k) % 2 == 0;
      const ChildRun run = run_child(real ? QStringLiteral("real") : QStringLiteral("bare"));
      (real ? real_ms : bare_ms).push_back(run.shown_ms);
      for (const auto& [step, ms] : run.steps) {
        auto it = std::find_if(steps.begin(), steps.end(),
                               [&, &step = step](const auto& s) { return s.first == step; });
        if (it == steps.end()) it = steps.insert(steps.end(), {step, {}});
        it->second.push_back(ms);
      }
      std::fprintf(stderr, "round %d: %s window shown after %.0f ms\n", r + 1,
                   real ? "real" : "bare", run.shown_ms);
    }
  }
  for (const auto& [step, values] : steps) {
    std::fprintf(stderr, "step %s: median %.1f ms\n", step.c_str(), bench::median(values));
  }
  const double startup = bench::median(real_ms);
  const double bare = bench::median(bare_ms);
  base::Json out = base::Json::object();
  out["db_hands"] = profile.hands;
  out["rounds"] = rounds;
  out["startup_ms_median"] = base::round_to(startup, 1);
  out["bare_window_ms_median"] = base::round_to(bare, 1);
  out["startup_ratio"] = base::round_to(startup / bare, 3);
  std::cout << base::write_json(out, base::JSON_DATABASE) << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc >= 3 && std::string_view(argv[1]) == "--child") {
      return std::string_view(argv[2]) == "real" ? real_child(argc, argv) : bare_child(argc, argv);
    }
    return parent(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "startup_bench: " << e.what() << "\n";
    return 1;
  }
}
