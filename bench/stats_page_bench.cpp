// stats_page_bench --hands N [--db-file PATH]: the Stats container offscreen on the shared
// benchmark database of N hands (--db-file keeps and reuses it), with the preflop matchup lines
// of the copied hands copied too, over the hero's last year of cash play. Best of three each:
//   bare_queries_ms   the load's six queries called bare (the sum of each one's best);
//   stats_load_ms     the load as its worker runs it: the six queries plus the model (the
//                     finders over the breakdowns and matchup lines);
//   stats_paint_ms    the UI-thread part of a refresh: the delivery with _render, then the
//                     shown page's layout and paint;
//   rerender_ms       Customise OK on Overall (the dialog built and accepted): _render again on
//                     the kept load, laid out and painted;
//   data_version_ms   the data-version read every refresh makes under the lock;
//   bare_filtered_ms  the By Position reload's queries for a 3-bet-pot filter, called bare;
//   filtered_ms       that reload through the page (panel open), from the unfiltered table
//                     until the filtered one is drawn.
// stats_ratio = load ÷ bare queries; filtered_ratio = filtered ÷ bare filtered. The last line
// is the JSON summary.
#include <QApplication>
#include <QDialog>
#include <QPixmap>
#include <QScrollArea>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <mutex>
#include <string>
#include <utility>

#include "base/json_writer.h"
#include "base/rounding.h"
#include "bench_database.h"
#include "database/engine_cache.h"
#include "database/hand_filter.h"
#include "database/population_queries.h"
#include "database/query_lock.h"
#include "database/stats_queries.h"
#include "database/summary_matchups.h"
#include "event_wait.h"
#include "query_timing.h"
#include "ui/filters/filter_panel.h"
#include "ui/kit/app_style.h"
#include "ui/kit/async_runner.h"
#include "ui/kit/theme.h"
#include "ui/pages/stats/stat_picker_dialog.h"
#include "ui/pages/stats/stats_page_load.h"
#include "ui/pages/stats/stats_tab.h"

namespace {

using namespace quillrake;
using bench::best_ms;
using bench::Clock;
using bench::ms_since;
using bench::wait_for_events_until;
using Lock = std::lock_guard<std::recursive_mutex>;

// The shared database copies the stats rows alone; the Stats load also reads the matchup lines.
// Each copied hand ("id#k") gets its original's lines, at the copy's time, with the copy's
// opponent names. Lines already copied are kept.
void copy_matchup_lines(database::PokerDatabase& db, const std::string& hero) {
  const long long have = bench::scalar(db.conn, "SELECT COUNT(*) FROM preflop_matchup_lines");
  const long long originals = bench::scalar(
      db.conn, "SELECT COUNT(*) FROM preflop_matchup_lines WHERE instr(hand_id, '#') = 0");
  if (have > originals) return;
  const auto start = Clock::now();
  database::Statement st = db.conn.prepare(
      "INSERT OR IGNORE INTO preflop_matchup_lines (hand_id, player_name, played_at, "
      "stakes_label, source, big_blind, decision_type, hero_position, opponent_position, action, "
      "profit, hole_card1, hole_card2) "
      "SELECT s.hand_id, CASE WHEN m.player_name = ?1 THEN m.player_name ELSE m.player_name || "
      "substr(s.hand_id, instr(s.hand_id, '#')) END, s.played_at, m.stakes_label, m.source, "
      "m.big_blind, m.decision_type, m.hero_position, m.opponent_position, m.action, m.profit, "
      "m.hole_card1, m.hole_card2 "
      "FROM hand_player_stats s JOIN preflop_matchup_lines m "
      "ON m.hand_id = substr(s.hand_id, 1, instr(s.hand_id, '#') - 1) "
      "WHERE s.player_name = ?1 AND instr(s.hand_id, '#') > 0");
  st.bind(1, hero);
  st.run();
  db.conn.commit();
  std::cerr << "matchup lines copied in " << base::round_to(ms_since(start) / 1000.0, 1)
            << " s: " << bench::scalar(db.conn, "SELECT COUNT(*) FROM preflop_matchup_lines")
            << " lines\n";
  // The copies went round the matchup summary: it is filled again, as an open would.
  const auto fill_start = Clock::now();
  database::refill_matchup_summary(db.conn);
  std::cerr << "matchup summary filled in " << base::round_to(ms_since(fill_start) / 1000.0, 1)
            << " s: " << bench::scalar(db.conn, "SELECT COUNT(*) FROM matchup_summary")
            << " rows\n";
}

// Lays out and paints what `widget` shows, as the next frame would.
void paint(QWidget* widget) {
  QApplication::processEvents();  // layout requests
  const QPixmap painted = widget->grab();
  (void)painted;
}

}  // namespace

int main(int argc, char** argv) {
  long long hands = 0;
  std::string db_file;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--hands") == 0) hands = std::stoll(argv[i + 1]);
    if (std::strcmp(argv[i], "--db-file") == 0) db_file = argv[i + 1];
  }
  if (hands <= 0) {
    std::fprintf(stderr, "usage: stats_page_bench --hands N [--db-file PATH]\n");
    return 2;
  }
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The page reads and writes its settings; keep them away from the real profile.
  QTemporaryDir home;
  setenv("XDG_DATA_HOME", home.path().toUtf8().constData(), 1);
  QApplication app(argc, argv);
  ui::kit::install(app);
  app.setStyleSheet(ui::kit::STYLE);

  bench::BenchDatabase bench_db = bench::open_bench_database(hands, db_file);
  database::PokerDatabase& db = *bench_db.db;
  const std::string hero = bench_db.hero;
  copy_matchup_lines(db, hero);
  const base::Date from = bench_db.year_start();
  const base::Date to = bench_db.last_day;
  const ui::stats::StatsScope scope{from, to, std::nullopt, std::nullopt, std::string("cash")};
  const database::Scope own = scope.rows_of(hero);
  const database::Scope lines = own.of_type(std::nullopt);

  // The six queries bare (each one's time on stderr), then as the worker runs them with the
  // model.
  const database::Scope pool = scope.pool_of(hero);
  const database::Scope pool_lines = pool.of_type(std::nullopt);
  const std::pair<const char*, std::function<void()>> queries[] = {
      {"hero stats", [&] { database::villain_stats_query(db, own); }},
      {"hero by position", [&] { database::position_breakdown_query(db, own); }},
      {"pool by position", [&] { database::population_by_position_query(db, pool); }},
      {"hero matchups", [&] { database::hero_matchup_breakdown_query(db, lines); }},
      {"pool matchups", [&] { database::population_matchup_breakdown_query(db, pool_lines); }},
      {"gto rows", [&] { database::gto_matchup_rows_query(db, lines); }},
      {"ungraded lines", [&] { database::ungraded_matchup_lines_count(db, lines); }},
  };
  double bare_ms = 0;
  for (const auto& [name, query] : queries) {
    const double ms = best_ms([&] {
      Lock lock(database::query_lock());
      query();
    });
    std::cerr << name << ": " << base::round_to(ms, 1) << " ms\n";
    bare_ms += ms;
  }
  ui::stats::StatsPageLoad kept;
  const double load_ms = best_ms([&] {
    Lock lock(database::query_lock());
    kept = ui::stats::load_stats_page(db, hero, scope);
  });
  const double version_ms = best_ms([&] {
    Lock lock(database::query_lock());
    database::data_version(db.conn);
  });

  ui::stats::StatsTab tab(QString::fromStdString(hero), db, QStringLiteral("£"));
  tab.resize(1400, 900);
  tab.show();
  QApplication::processEvents();
  const QString hero_name = QString::fromStdString(hero);

  // The UI-thread part of a refresh: the event that delivers the load runs _render.
  double paint_ms = 0;
  for (int run = 0; run < bench::RUNS; ++run) {
    const int renders = tab.render_count();
    tab.refresh(db, hero_name, from, to, QStringLiteral("£"), std::nullopt, std::nullopt,
                QStringLiteral("cash"));
    double this_run = 0;
    while (tab.render_count() == renders) {
      const auto start = Clock::now();
      QApplication::processEvents(QEventLoop::AllEvents, 5);
      if (tab.render_count() != renders) {
        paint(&tab);
        this_run = ms_since(start);
      }
    }
    wait_for_events_until([&] { return !ui::kit::has_running_async_work(&tab); });
    paint_ms = run == 0 ? this_run : std::min(paint_ms, this_run);
  }

  // Customise OK with the selection unchanged: the kept load drawn again.
  tab.run_dialog = [](QDialog&) { return static_cast<int>(QDialog::Accepted); };
  QPushButton* customise = nullptr;
  const double rerender_ms = best_ms([&] {
    for (QPushButton* b : tab.overall_scroll->widget()->findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("Customise") && !b->isHidden()) customise = b;
    customise->click();
    paint(&tab);
  });

  // Of which the dialog's own building, for context.
  const double dialog_ms = best_ms([&] {
    ui::stats::StatPickerDialog dialog(ui::stats::overall_stats_picker(), tab.overall_stat_ids());
  });

  // A 3-bet-pot reload, bare and through the page with its panel open.
  const database::HandFilterSpec three_bet =
      database::HandFilterSpec::parse(R"({"pot_type": ["3bet"]})");
  const double bare_filtered_ms = best_ms([&] {
    Lock lock(database::query_lock());
    database::position_table_query(db, own, three_bet);
    database::position_filter_context(db, own, three_bet);
  });
  const double filtered_table_ms = best_ms([&] {
    Lock lock(database::query_lock());
    database::position_table_query(db, own, three_bet);
  });
  const double filtered_context_ms = best_ms([&] {
    Lock lock(database::query_lock());
    database::position_filter_context(db, own, three_bet);
  });
  std::cerr << "3-bet pots: the table " << base::round_to(filtered_table_ms, 1)
            << " ms, the panel's context " << base::round_to(filtered_context_ms, 1) << " ms\n";
  tab.sub_tabs->setCurrentWidget(tab.position_scroll);
  tab.show_position_filters(true);
  wait_for_events_until([&] { return !ui::kit::has_running_async_work(&tab); });
  // The player's edit, and the frame it draws, come before the reload's debounce ends.
  const auto set_filter = [&](const database::HandFilterSpec& spec) {
    tab.position_filters->load_spec(spec);
    tab.position_debounce()->stop();
    paint(&tab);
  };
  const auto reload = [&] {
    tab.refresh_position_filtered();
    // The reload runs on the container's own channel; the Leaks and Focus pages inside it may
    // be busy with work of their own, which is not this reload's.
    wait_for_events_until(
        [&] { return !tab.position_filters->busy() && !tab.has_running_workers(); });
    paint(&tab);
  };
  // Each timed reload follows the unfiltered table, so each one changes every number shown.
  double filtered_ms = 0;
  for (int run = 0; run < bench::RUNS; ++run) {
    set_filter(database::HandFilterSpec::object());
    reload();
    set_filter(three_bet);
    const auto start = Clock::now();
    reload();
    const double ms = ms_since(start);
    filtered_ms = run == 0 ? ms : std::min(filtered_ms, ms);
  }
  tab.show_position_filters(false);

  std::cerr << "last year " << base::format_date(from) << " to " << base::format_date(to) << ": "
            << kept.stats.hand_count << " hero hands, " << kept.hero_by_position.size()
            << " positions, " << kept.gto_rows.size()
            << " GTO rows; the Customise dialog builds in " << base::round_to(dialog_ms, 1)
            << " ms of the re-render\n";
  base::Json out = base::Json::object();
  out["hands"] = bench_db.hands;
  out["bare_queries_ms"] = base::round_to(bare_ms, 1);
  out["stats_load_ms"] = base::round_to(load_ms, 1);
  out["stats_ratio"] = base::round_to(load_ms / bare_ms, 2);
  out["stats_paint_ms"] = base::round_to(paint_ms, 1);
  out["rerender_ms"] = base::round_to(rerender_ms, 1);
  out["data_version_ms"] = base::round_to(version_ms, 2);
  out["bare_filtered_ms"] = base::round_to(bare_filtered_ms, 1);
  out["filtered_ms"] = base::round_to(filtered_ms, 1);
  out["filtered_ratio"] = base::round_to(filtered_ms / bare_filtered_ms, 2);
  std::cout << base::write_json(out, base::JSON_DATABASE) << std::endl;
  return 0;
}
