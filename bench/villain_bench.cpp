// The pool pages' speed against their bare reads, offscreen. `villain_bench --hands N
// [--db-file PATH]` builds (or reuses) a database of N cash hands: generated hands imported as the
// program imports them, then copied with all their rows under new ids, as engine_bench copies them
// (sample_database.h). On it the Data Analysis page loads the whole period with the loosest bars
// its settings dialog allows, timed from refresh to its findings on the UI thread against the bare
// groups query alone; then the drawing of those findings and the redraw an "i" click makes. The
// hands overlay of the largest finding (query, bulk read, table and first paint) is timed against
// the bare bulk read of the same hands. Each figure is the best of a few runs; the last line is
// JSON.
#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_writer.h"
#include "base/rounding.h"
#include "config/paths.h"
#include "config/settings.h"
#include "database/hand_loader.h"
#include "database/poker_database.h"
#include "database/query_lock.h"
#include "database/scope.h"
#include "database/villain_queries.h"
#include "query_timing.h"
#include "sample_database.h"
#include "ui/kit/app_style.h"
#include "ui/kit/async_runner.h"
#include "ui/kit/theme.h"
#include "ui/pages/data_analysis/data_analysis_tab.h"
#include "ui/pages/data_analysis/exploit_hand_list_dialog.h"

namespace {

using namespace quillrake;
using bench::best_ms;
using ui::data_analysis::DataAnalysisTab;

constexpr int SAMPLE_HANDS = 5000;

// The loosest bars of the settings dialog: every group with 10 called bets shows.
constexpr int MIN_SAMPLE = 10;
constexpr double MAX_CI = 0.5;

// Lets the layouts settle (each level posts its parent's request) and paints the window, as the
// event loop does before the new content is on screen.
void draw(QWidget& window) {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  window.repaint();
}

// Runs the event loop until the page has drawn the findings of the refresh just made.
void wait_for_findings(DataAnalysisTab& page) {
  QEventLoop loop;
  QObject::connect(&page, &DataAnalysisTab::rendered, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
  long long n = 100000;
  std::string db_file;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string_view(argv[i]) == "--hands") n = std::atoll(argv[i + 1]);
    if (std::string_view(argv[i]) == "--db-file") db_file = argv[i + 1];
  }
  if (n < 1) {
    std::cerr << "usage: villain_bench --hands N (N >= 1) [--db-file PATH]\n";
    return 2;
  }
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The page's two settings live in a data folder of this run, never the user's.
  QTemporaryDir home;
  setenv("XDG_DATA_HOME", home.path().toStdString().c_str(), 1);
  config::detail::reset_fixed_profile_dir();
  QApplication app(argc, argv);
  ui::kit::install(app);
  app.setStyleSheet(ui::kit::STYLE);

  QTemporaryDir dir;
  const std::string path = db_file.empty()
                               ? (std::filesystem::path(dir.path().toStdString()) / "v.db").string()
                               : db_file;
  bench::fill_sample_database(path, n, SAMPLE_HANDS, bench::HAND_TABLES);
  database::PokerDatabase db(path);
  const long long hands = db.hand_count();
  const base::Date from{2000, 1, 1};
  const base::Date to{2100, 12, 31};
  const database::Scope scope = database::Scope::anyone().during(from, to).of_type("cash");

  // Bare: the groups query alone, on this thread.
  const double bare_groups_ms = best_ms([&] {
    std::lock_guard<std::recursive_mutex> guard(database::query_lock());
    (void)database::population_exploit_groups_query(db, scope);
  });

  config::set_population_exploit_min_sample(MIN_SAMPLE);
  config::set_population_exploit_max_ci(MAX_CI);
  QWidget window;
  window.resize(1400, 900);
  auto* layout = new QVBoxLayout(&window);
  auto* page = new DataAnalysisTab(QStringLiteral("Hero"), db, QStringLiteral("$"));
  layout->addWidget(page);
  window.show();
  QApplication::processEvents();

  // The load: from refresh to the findings arriving on the UI thread (the worker's query and
  // ranking); the drawing that follows is timed on its own below.
  double analysis_ms = 0;
  for (int run = 0; run < bench::RUNS; ++run) {
    QEventLoop loop;
    bench::Clock::time_point start;
    double ms = 0;
    const auto received = QObject::connect(page, &DataAnalysisTab::findings_received,
                                           [&] { ms = bench::ms_since(start); });
    start = bench::Clock::now();
    page->refresh(from, to, std::nullopt, std::nullopt, QStringLiteral("cash"));
    wait_for_findings(*page);
    QObject::disconnect(received);
    analysis_ms = run == 0 ? ms : std::min(analysis_ms, ms);
  }
  const std::vector<ui::data_analysis::PopulationExploitEntry> entries = page->entries();
  std::fprintf(stderr, "%zu findings\n", entries.size());
  if (entries.empty()) {
    std::cerr << "no findings to draw\n";
    return 1;
  }

  // Drawing the findings, and the redraw after an "i": the cards built, laid out and painted.
  const double render_ms = best_ms([&] {
    page->render(entries);
    draw(window);
  });
  const double toggle_ms = best_ms([&] {
    page->toggle_info(0);
    draw(window);
  });

  // The largest finding's hands overlay against the bare bulk read of its hands.
  size_t largest = 0;
  for (size_t i = 1; i < entries.size(); ++i)
    if (entries[i].n > entries[largest].n) largest = i;
  std::vector<database::ExploitHandRow> rows;
  {
    std::lock_guard<std::recursive_mutex> guard(database::query_lock());
    rows = database::hands_for_population_exploit_query(
        db, scope, entries[largest].position, entries[largest].role, entries[largest].line);
  }
  std::vector<std::string> ids;
  for (const auto& r : rows) ids.push_back(r.hand_id);
  const double bare_bulk_ms = best_ms([&] {
    std::lock_guard<std::recursive_mutex> guard(database::query_lock());
    (void)database::load_hands_bulk(db.conn, ids);
  });
  // From the click to the overlay drawn: the worker's query, bulk read and cells, then the table.
  double shown_ms = 0;
  const double overlay_ms = best_ms([&] {
    QEventLoop loop;
    QObject::connect(page, &DataAnalysisTab::hands_shown, &loop, &QEventLoop::quit);
    const auto start = bench::Clock::now();
    page->open_hands(static_cast<int>(largest));
    loop.exec();
    shown_ms = bench::ms_since(start);
    draw(window);
  });
  std::fprintf(stderr, "overlay: %.1f ms to the overlay made (last run)\n", shown_ms);
  if (page->hand_list_popup() != nullptr) page->hand_list_popup()->close();
  QApplication::processEvents();
  ui::kit::wait_for_async_work(page);

  base::Json out = base::Json::object();
  out["hands"] = hands;
  out["bare_groups_ms"] = base::round_to(bare_groups_ms, 1);
  out["analysis_ms"] = base::round_to(analysis_ms, 1);
  out["analysis_ratio"] = base::round_to(analysis_ms / bare_groups_ms, 2);
  out["analysis_render_ms"] = base::round_to(render_ms, 1);
  out["info_toggle_ms"] = base::round_to(toggle_ms, 1);
  out["overlay_rows"] = static_cast<long long>(rows.size());
  out["bare_bulk_ms"] = base::round_to(bare_bulk_ms, 1);
  out["overlay_ms"] = base::round_to(overlay_ms, 1);
  out["overlay_ratio"] = base::round_to(overlay_ms / bare_bulk_ms, 2);
  std::cout << base::write_json(out, base::JSON_DATABASE) << std::endl;
  return 0;
}
