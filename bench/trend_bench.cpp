// The Trend page and its two reports against their bare queries, offscreen.
// `trend_bench --hands N [--db-file PATH]` runs on the shared benchmark database (bench_database.h)
// over the hero's last year of play and times, each the best of ten runs (a bare query and the
// page or dialog it is compared with are run in turn, so both see the machine alike):
// - the bare trend query of the default statistics at 14 days, and the page's load of it (refresh
//   to every widget updated; the plot is painted on the next turn of the event loop), its paint
//   (a replot and a grab of the page) and a hover move of the read-out;
// - the page's load of All Time (from 2000-01-01, weekly);
// - the bare backtest query (the statistics and bb/100 over cash hands) and the backtest dialog
//   (opened to drawn);
// - the bare VPIP sequence query and the tilt report dialog (opened to drawn).
// The last line is JSON: {"hands", "buckets", "trend_query_ms", "trend_load_ms", "trend_ratio",
// "trend_paint_ms", "hover_ms", "trend_all_time_ms", "backtest_query_ms", "backtest_ms",
// "backtest_ratio", "vpip_query_ms", "tilt_ms", "tilt_ratio"}.
#include <QApplication>
#include <QEventLoop>
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>

#include "base/json_writer.h"
#include "base/rounding.h"
#include "bench_database.h"
#include "core/reports/deviation_backtest.h"
#include "database/overview_queries.h"
#include "event_wait.h"
#include "query_timing.h"
#include "ui/kit/app_style.h"
#include "ui/kit/plot.h"
#include "ui/kit/theme.h"
#include "ui/pages/results/tilt_report_dialog.h"
#include "ui/pages/stats/deviation_backtest_dialog.h"
#include "ui/pages/stats/stat_picker_dialog.h"
#include "ui/pages/stats/trend_page.h"

namespace {

using namespace quillrake;
using bench::Clock;
using bench::ms_since;

// The best of ten calls: the ratios compare short times on a shared machine.
template <typename F>
double best_ms(F&& f) {
  double best = 0;
  for (int i = 0; i < 10; ++i) {
    const auto start = Clock::now();
    f();
    const double ms = ms_since(start);
    best = i == 0 ? ms : std::min(best, ms);
  }
  return best;
}

// The best of ten calls of `bare` and of `timed`, taken in turn, so that the ratio of the two
// compares runs made in the same conditions of a shared machine.
template <typename F, typename G>
std::pair<double, double> best_pair_ms(F&& bare, G&& timed) {
  double best_bare = 0;
  double best_timed = 0;
  for (int i = 0; i < 10; ++i) {
    auto start = Clock::now();
    bare();
    const double bare_ms = ms_since(start);
    start = Clock::now();
    timed();
    const double timed_ms = ms_since(start);
    best_bare = i == 0 ? bare_ms : std::min(best_bare, bare_ms);
    best_timed = i == 0 ? timed_ms : std::min(best_timed, timed_ms);
  }
  return {best_bare, best_timed};
}

// Sleeps until events come and handles them until `done` holds, then handles what they posted
// in turn (layouts, the queued replot, paints) until nothing is left, as the window's own event
// loop would. The timed processEvents overload never sleeps (it drops WaitForMoreEvents): the
// UI thread would spin beside the worker it waits for.
template <typename F>
void wait_until(F&& done) {
  bench::wait_for_events_until(done);
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

double round1(double x) { return base::round_to(x, 1); }
double round2(double x) { return base::round_to(x, 2); }

}  // namespace

int main(int argc, char** argv) {
  long long n = 100000;
  std::string db_file;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string_view(argv[i]) == "--hands") n = std::atoll(argv[i + 1]);
    if (std::string_view(argv[i]) == "--db-file") db_file = argv[i + 1];
  }
  if (n < 1) {
    std::cerr << "usage: trend_bench --hands N (N >= 1) [--db-file PATH]\n";
    return 2;
  }
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  ui::kit::install(app);
  app.setStyleSheet(ui::kit::STYLE);

  bench::BenchDatabase bench_db = bench::open_bench_database(n, db_file);
  database::PokerDatabase& db = *bench_db.db;
  const QString hero = QString::fromStdString(bench_db.hero);
  const base::Date from = bench_db.year_start();
  const base::Date to = bench_db.last_day;
  const std::vector<std::string> ids(ui::stats::TREND_DEFAULT_STAT_IDS.begin(),
                                     ui::stats::TREND_DEFAULT_STAT_IDS.end());
  const database::Scope year = database::Scope::of(bench_db.hero).during(from, to);

  long long buckets = 0;
  ui::stats::TrendPage page(db, hero, ids, 14);
  page.resize(1100, 700);
  page.show();
  const auto scope = ui::stats::TrendScope::days(from, to);
  const auto load = [&](const ui::stats::TrendScope& s) {
    const int before = page.render_count();
    page.refresh(db, hero, s);
    wait_until([&] { return page.render_count() > before; });
  };
  const auto [trend_query_ms, trend_load_ms] = best_pair_ms(
      [&] {
        buckets =
            static_cast<long long>(database::pct_trend_query(db, year, ids, 14).starts.size());
      },
      [&] { load(scope); });
  const double trend_paint_ms = best_ms([&] {
    page.trend_plot->replot();
    page.grab();
  });
  // A sweep of pointer moves across the plot, each drawn at once.
  const int moves = 200;
  double hover_ms = 0;
  {
    const QRect area = page.trend_plot->axisRect()->rect();
    hover_ms = best_ms([&] {
                 for (int i = 0; i < moves; ++i) {
                   const double x = area.left() + (area.width() - 1) * i / double(moves - 1);
                   page.trend_crosshair->show_at(QPointF(x, area.center().y()));
                 }
               }) /
               moves;
  }

  ui::stats::TrendPage all_time(db, hero, ids, 7);
  all_time.resize(1100, 700);
  all_time.show();
  const double trend_all_time_ms = best_ms([&] {
    const int before = all_time.render_count();
    all_time.refresh(db, hero, ui::stats::TrendScope::days(base::Date{2000, 1, 1}, to));
    wait_until([&] { return all_time.render_count() > before; });
  });

  const database::Scope cash = year.of_type(std::string("cash"));
  const auto [backtest_query_ms, backtest_ms] = best_pair_ms(
      [&] { database::pct_trend_query(db, cash, core::reports::backtest_query_ids(ids), 14); },
      [&] {
        ui::stats::DeviationBacktestDialog dialog(db, hero, from, to, ids, 14);
        wait_until([&] { return dialog.render_count() > 0; });
      });

  const auto [vpip_query_ms, tilt_ms] =
      best_pair_ms([&] { database::hero_vpip_sequence_query(db, year); },
                   [&] {
                     ui::pages::results::TiltReportDialog dialog(db, hero, from, to);
                     wait_until([&] { return dialog.render_count() > 0; });
                   });

  base::Json out = base::Json::object();
  out["hands"] = bench_db.hands;
  out["buckets"] = buckets;
  out["trend_query_ms"] = round1(trend_query_ms);
  out["trend_load_ms"] = round1(trend_load_ms);
  out["trend_ratio"] = round2(trend_load_ms / trend_query_ms);
  out["trend_paint_ms"] = round1(trend_paint_ms);
  out["hover_ms"] = round2(hover_ms);
  out["trend_all_time_ms"] = round1(trend_all_time_ms);
  out["backtest_query_ms"] = round1(backtest_query_ms);
  out["backtest_ms"] = round1(backtest_ms);
  out["backtest_ratio"] = round2(backtest_ms / backtest_query_ms);
  out["vpip_query_ms"] = round1(vpip_query_ms);
  out["tilt_ms"] = round1(tilt_ms);
  out["tilt_ratio"] = round2(tilt_ms / vpip_query_ms);
  std::cout << base::write_json(out, base::JSON_DATABASE) << std::endl;
  return 0;
}
