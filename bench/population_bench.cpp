// population_bench --hands N --villains V [--db-file PATH]: the Population page over a pool of V
// opponents in a database of N hands, against the bare work below it. Times the bare last-year
// population query and a bare fill of its rows into a plain table; the page's load (refresh to
// a filled table), first paint, a search key, a sort click and a type filter; and Pool Insights
// against the bare showdown ids and hand loading. First it fills the population summary afresh,
// as an open of a file without it does, and reports the time, its rows and its bytes on stderr.
// The last line is JSON.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "base/json_writer.h"
#include "base/number_text.h"
#include "base/rounding.h"
#include "bench_database.h"
#include "database/hand_loader.h"
#include "database/population_queries.h"
#include "database/summary_population.h"
#include "query_timing.h"
#include "ui/kit/app_style.h"
#include "ui/kit/async_runner.h"
#include "ui/kit/theme.h"
#include "ui/pages/population/pool_insights_dialog.h"
#include "ui/pages/population/population_tab.h"

using namespace quillrake;
using bench::Clock;

namespace {

// The rows as the simplest table would take them: nine texts a row, no colours or tooltips.
void bare_fill(QTableWidget& table,
               const std::map<std::string, core::analysis::PopulationRow>& rows) {
  table.setUpdatesEnabled(false);
  table.clearContents();
  table.setRowCount(static_cast<int>(rows.size()));
  int r = 0;
  for (const auto& [name, row] : rows) {
    const QString texts[9] = {QString::fromStdString(name),
                              QStringLiteral("Fish"),
                              QString::fromStdString(base::grouped_int(row.hands)),
                              QString::fromStdString(base::fixed(row.total_profit, 2)),
                              QString::number(row.vpip),
                              QString::number(row.pfr),
                              QString::number(row.three_bet),
                              QString::number(row.folded_to_3bet),
                              QString::number(row.won_saw_flop)};
    for (int c = 0; c < 9; ++c) table.setItem(r, c, new QTableWidgetItem(texts[c]));
    ++r;
  }
  table.setUpdatesEnabled(true);
}

// Handles events as they come until `done`: the worker's result is taken the moment it arrives,
// with no polling interval in the time.
template <class Done>
void wait_until(const Done& done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace

int main(int argc, char** argv) {
  long long n = 100000, villains = 1000;
  std::string db_file;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string_view(argv[i]) == "--hands") n = std::atoll(argv[i + 1]);
    if (std::string_view(argv[i]) == "--villains") villains = std::atoll(argv[i + 1]);
    if (std::string_view(argv[i]) == "--db-file") db_file = argv[i + 1];
  }
  if (n < 1 || villains < 1) {
    std::cerr << "usage: population_bench --hands N --villains V [--db-file PATH]\n";
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // The program's look: the sheet sets the table's font and cell padding the page fits to.
  ui::kit::install(app);
  app.setStyleSheet(ui::kit::STYLE);

  bench::BenchDatabase bench_db = bench::open_bench_database(n, db_file, villains);
  database::PokerDatabase& db = *bench_db.db;
  {
    // The population summary's first fill (as an open of a file without it fills it) and what
    // it keeps: rows and bytes.
    const auto fill_start = bench::Clock::now();
    {
      database::Transaction tx(db.conn, database::Transaction::Mode::immediate);
      database::detail::fill_population_summary(db.conn);
      tx.commit();
    }
    const double fill_s = bench::ms_since(fill_start) / 1000.0;
    std::fprintf(stderr, "population summary filled in %.1f s: %lld rows, %lld series, %.1f MB\n",
                 fill_s, bench::scalar(db.conn, "SELECT COUNT(*) FROM population_summary"),
                 bench::scalar(db.conn, "SELECT COUNT(*) FROM population_series"),
                 static_cast<double>(bench::scalar(
                     db.conn,
                     "SELECT COALESCE(SUM(pgsize), 0) FROM dbstat WHERE name IN "
                     "('population_summary', 'population_series', 'population_series_key')")) /
                     1e6);
  }
  const base::Date from = bench_db.year_start();
  const base::Date to = bench_db.last_day;
  const database::Scope year =
      database::Scope::pool_of(bench_db.hero).during(from, to).of_type("cash");

  std::map<std::string, core::analysis::PopulationRow> rows;
  const double bare_summary_ms =
      bench::best_ms([&] { rows = database::population_summary_query(db, year); });
  QTableWidget plain(0, 9);
  const double bare_fill_ms = bench::best_ms([&] { bare_fill(plain, rows); });
  std::fprintf(stderr, "%zu villains in the year: bare query %.1f ms, bare fill %.1f ms\n",
               rows.size(), bare_summary_ms, bare_fill_ms);

  const QString hero = QString::fromStdString(bench_db.hero);
  ui::population::PopulationTab page(hero, db, QStringLiteral("$"));
  page.resize(1400, 900);
  const int want = static_cast<int>(rows.size());
  // Best of RUNS, each from an emptied table; the emptying is not timed.
  const auto best_from = [](const auto& reset, const auto& timed) {
    double best = 0;
    for (int i = 0; i < bench::RUNS; ++i) {
      reset();
      const auto start = Clock::now();
      timed();
      const double ms = bench::ms_since(start);
      best = i == 0 ? ms : std::min(best, ms);
    }
    return best;
  };
  const double load_ms =
      best_from([&] { page.table->setRowCount(0); },
                [&] {
                  page.refresh(from, to, std::nullopt, std::nullopt, QStringLiteral("cash"));
                  wait_until([&] { return page.table->rowCount() == want; });
                });
  page.show();
  QCoreApplication::processEvents();
  const double paint_ms = bench::best_ms([&] { (void)page.grab(); });
  int flip = 0;
  const double search_ms = bench::best_ms(
      [&] { page.search()->setText(flip++ % 2 ? QStringLiteral("1") : QStringLiteral("2")); });
  page.search()->clear();
  const double sort_ms = bench::best_ms([&] { page.sort_by(2); });
  const double type_filter_ms =
      best_from([&] { page.type_filter()->setCurrentIndex(0); },
                [&] { page.type_filter()->setCurrentText(QStringLiteral("Fish \U0001F41F")); });
  std::fprintf(stderr,
               "page: load %.1f ms, paint %.1f ms, search %.1f ms, sort %.1f ms, "
               "type filter %.1f ms\n",
               load_ms, paint_ms, search_ms, sort_ms, type_filter_ms);

  const database::Scope showdowns = database::Scope::pool_of(bench_db.hero).during(from, to);
  const double bare_insights_ms = bench::best_ms([&] {
    const std::vector<std::string> ids = database::showdown_hand_ids_query(db, showdowns, 5000);
    (void)database::load_hands_bulk(db.conn, ids);
  });
  const double insights_ms = bench::best_ms([&] {
    ui::population::PoolInsightsDialog dialog(db, hero, from, to);
    wait_until([&] { return dialog.finished(); });
  });
  std::fprintf(stderr, "insights: bare %.1f ms, dialog %.1f ms\n", bare_insights_ms, insights_ms);

  base::Json out = base::Json::object();
  out["hands"] = n;
  out["villains"] = villains;
  out["bare_summary_ms"] = base::round_to(bare_summary_ms, 1);
  out["bare_fill_ms"] = base::round_to(bare_fill_ms, 1);
  out["load_ms"] = base::round_to(load_ms, 1);
  out["load_ratio"] = base::round_to(load_ms / (bare_summary_ms + bare_fill_ms), 3);
  out["paint_ms"] = base::round_to(paint_ms, 1);
  out["search_ms"] = base::round_to(search_ms, 1);
  out["sort_ms"] = base::round_to(sort_ms, 1);
  out["type_filter_ms"] = base::round_to(type_filter_ms, 1);
  out["bare_insights_ms"] = base::round_to(bare_insights_ms, 1);
  out["insights_ms"] = base::round_to(insights_ms, 1);
  out["insights_ratio"] = base::round_to(insights_ms / bare_insights_ms, 3);
  std::cout << base::write_json(out, base::JSON_DATABASE) << std::endl;
  return 0;
}
