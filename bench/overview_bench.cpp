// Overview and Sessions page speed. `overview_bench --hands N [--db-file PATH]` runs offscreen on
// the shared benchmark database (bench_database.h) over the last year of play and times, each the
// best of a few runs:
//   overview_query_ms   the Overview's query alone (hero_overview_query);
//   overview_load_ms    what the page's worker does: the query and the page's model of it (the
//                       lines in the reporting currency); overview_ratio = load / query;
//   overview_paint_ms   from the delivery of a load to the first complete grab() of the page
//                       (cards, stats box, the thinned lines, the replot, the picture);
//   replot_ms           a full replot of the five lines;
//   unit_switch_ms      a click on the other unit, to the replotted graph;
//   hover_ms            one pointer move of the crosshair (read-out and guide), the mean of a
//                       sweep across the graph;
//   sessions_query_ms   the Sessions page's query alone (sessions_query);
//   sessions_load_ms    the query and the page's model (the table of sessions and its tiles);
//                       sessions_ratio = load / query.
// The last line is JSON.
#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_writer.h"
#include "base/rounding.h"
#include "bench_database.h"
#include "database/overview_queries.h"
#include "database/poker_database.h"
#include "database/stats_summary.h"
#include "query_timing.h"
#include "ui/kit/app_style.h"
#include "ui/kit/graph_widgets.h"
#include "ui/kit/motion_switch.h"
#include "ui/kit/plot.h"
#include "ui/kit/theme.h"
#include "ui/pages/results/overview_tab.h"
#include "ui/pages/results/sessions_tab.h"

namespace {

using namespace quillrake;
using bench::best_ms;
using bench::Clock;
using bench::ms_since;

// The page area of the main window at its usual size.
constexpr int PAGE_WIDTH = 1400;
constexpr int PAGE_HEIGHT = 860;

}  // namespace

int main(int argc, char** argv) {
  long long n = 100000;
  std::string db_file;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string_view(argv[i]) == "--hands") n = std::atoll(argv[i + 1]);
    if (std::string_view(argv[i]) == "--db-file") db_file = argv[i + 1];
  }
  if (n < 1) {
    std::cerr << "usage: overview_bench --hands N (N >= 1) [--db-file PATH]\n";
    return 2;
  }
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ui::kit::install(app);
  app.setStyleSheet(ui::kit::STYLE);
  ui::kit::detail::set_motion_enabled(false);

  bench::BenchDatabase bench_db = bench::open_bench_database(n, db_file);
  database::PokerDatabase& db = *bench_db.db;
  const QString hero = QString::fromStdString(bench_db.hero);
  const base::Date from = bench_db.year_start();
  const base::Date to = bench_db.last_day;
  const database::Scope year = database::Scope::of(bench_db.hero).during(from, to);
  const std::string currency = "\u00a3";

  // ---- Overview ----
  database::hero_overview_query(db, year);  // warm the page cache
  const double overview_query_ms = best_ms([&] { database::hero_overview_query(db, year); });
  ui::pages::results::OverviewLoad load;
  const double overview_load_ms =
      best_ms([&] { load = ui::pages::results::load_overview(db, year, currency); });
  const auto year_hands = static_cast<long long>(load.money.total.size());

  ui::pages::results::OverviewTab overview;
  overview.resize(PAGE_WIDTH, PAGE_HEIGHT);
  overview.show();
  QApplication::processEvents();
  // Deliveries as the worker hands them over, each from a copy made before the clock starts.
  double paint_best = 0;
  for (int i = 0; i < bench::RUNS; ++i) {
    ui::pages::results::OverviewLoad copy = load;
    const auto start = Clock::now();
    overview.render_cash(std::move(copy));
    const QImage picture = overview.grab().toImage();
    const double ms = ms_since(start);
    if (picture.isNull()) std::cerr << "no picture\n";
    paint_best = i == 0 ? ms : std::min(paint_best, ms);
  }

  QCustomPlot* plot = overview.plot();
  const double replot_ms = best_ms([&] { plot->replot(QCustomPlot::rpImmediateRefresh); });

  QPushButton* bb = overview.unit_switch()->bb_button();
  QPushButton* money = overview.unit_switch()->money_button();
  double switch_best = 0;
  for (int i = 0; i < bench::RUNS; ++i) {
    for (QPushButton* button : {bb, money}) {
      const auto start = Clock::now();
      button->click();
      QApplication::processEvents();
      const double ms = ms_since(start);
      switch_best = (i == 0 && button == bb) ? ms : std::min(switch_best, ms);
    }
  }

  // A sweep of 120 pointer places across the data area, each read out and its guide drawn.
  const QRect area = plot->axisRect()->rect();
  constexpr int MOVES = 120;
  const auto hover_start = Clock::now();
  for (int i = 0; i < MOVES; ++i) {
    const double x = area.left() + 1 + (area.width() - 2) * (i + 0.5) / MOVES;
    overview.crosshair()->show_at(QPointF(x, area.center().y()));
  }
  const double hover_ms = ms_since(hover_start) / MOVES;

  // ---- Sessions ----
  database::sessions_query(db, year);
  std::vector<database::SessionRow> sessions;
  const double sessions_query_ms = best_ms([&] { sessions = database::sessions_query(db, year); });
  ui::pages::results::SessionsTab sessions_page;
  sessions_page.resize(PAGE_WIDTH, PAGE_HEIGHT);
  sessions_page.show();
  QApplication::processEvents();
  sessions_page.refresh(db, hero, from, to, QString::fromStdString(currency));
  ui::kit::wait_for_async_work(&sessions_page);
  const double sessions_load_ms =
      best_ms([&] { sessions_page.render_cash(database::sessions_query(db, year)); });
  double plain_sessions_ms = 0;
  {
    database::detail::PlainStatsOnly plain;
    plain_sessions_ms = best_ms([&] { database::sessions_query(db, year); });
  }
  std::cerr << year_hands << " hands and " << sessions.size() << " sessions from "
            << base::format_date(from) << " to " << base::format_date(to) << "; "
            << overview.curves()[0].curve->data()->size() << " points drawn of the total line; "
            << "sessions without the summary " << base::round_to(plain_sessions_ms, 1) << " ms\n";

  base::Json out = base::Json::object();
  out["hands"] = bench_db.hands;
  out["overview_query_ms"] = base::round_to(overview_query_ms, 1);
  out["overview_load_ms"] = base::round_to(overview_load_ms, 1);
  out["overview_ratio"] = base::round_to(overview_load_ms / overview_query_ms, 2);
  out["overview_paint_ms"] = base::round_to(paint_best, 1);
  out["replot_ms"] = base::round_to(replot_ms, 1);
  out["unit_switch_ms"] = base::round_to(switch_best, 1);
  out["hover_ms"] = base::round_to(hover_ms, 2);
  out["sessions_query_ms"] = base::round_to(sessions_query_ms, 1);
  out["sessions_load_ms"] = base::round_to(sessions_load_ms, 1);
  out["sessions_ratio"] = base::round_to(sessions_load_ms / sessions_query_ms, 2);
  std::cout << base::write_json(out, base::JSON_DATABASE) << std::endl;
  db.close();
  return 0;
}
