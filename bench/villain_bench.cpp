// The pool pages' speed against their bare reads, offscreen. `villain_bench --hands N
// [--db-file PATH]` builds (or reuses) a database of N cash hands: generated hands imported as the
// program imports them, then copied with all their rows under new ids, as engine_bench copies them,
// each copy's opponents renamed so the pool holds many villains, but one regular keeping his name
// in every 50th copy (about 10,000 hands at a million). On it the villain panel loads that regular:
// from show_villain to the drawn profile against his bare queries on this thread, read as the
// panel's worker reads them (the graph beside the others on connections of its own, the pool's
// cached sums warm), then the drawing alone, a paint and a unit switch. The Data Analysis page
// loads the whole period with the loosest bars its settings dialog allows, timed from refresh to
// its findings on the UI thread against the bare groups query alone; then the drawing of those
// findings and the redraw an "i" click makes. The hands overlay of the largest finding (query, bulk
// read, table and first paint) is timed against the bare bulk read of the same hands. Each figure
// is the best of a few runs; the last line is JSON.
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
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_writer.h"
#include "base/rounding.h"
#include "config/paths.h"
#include "config/settings.h"
#include "core/parsers/demo_hands.h"
#include "database/hand_import.h"
#include "database/hand_loader.h"
#include "database/poker_database.h"
#include "database/population_queries.h"
#include "database/query_lock.h"
#include "database/scope.h"
#include "database/stats_queries.h"
#include "database/villain_queries.h"
#include "query_timing.h"
#include "sample_database.h"
#include "ui/kit/app_style.h"
#include "ui/kit/async_runner.h"
#include "ui/kit/graph_widgets.h"
#include "ui/kit/theme.h"
#include "ui/pages/data_analysis/data_analysis_tab.h"
#include "ui/pages/data_analysis/exploit_hand_list_dialog.h"
#include "ui/pages/villains/villain_detail.h"

namespace {

using namespace quillrake;
using bench::best_ms;
using ui::data_analysis::DataAnalysisTab;

constexpr int SAMPLE_HANDS = 5000;
// Every this many copies the regular keeps his name.
constexpr long long REGULAR_EVERY = 50;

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

long long count_of(database::Connection& conn, const std::string& sql) {
  database::Statement st = conn.prepare(sql);
  return st.step() ? st.column_int64(0) : 0;
}

// "INSERT INTO t (columns) SELECT ?1 || hand_id, ... FROM t WHERE hand_id IN (the sample's
// first ?2 ids)": one copy of a table's sample rows under the prefix ?1; in a table with player
// names (`named`) each player but the hero (?3) renamed with the suffix ?1, the regular (?4) kept
// when ?5 is 1.
std::string copy_statement(database::Connection& conn, std::string_view table, bool& named) {
  std::string columns, values;
  named = false;
  database::Statement info = conn.prepare("SELECT name FROM pragma_table_info(?)");
  info.bind(1, table);
  while (info.step()) {
    const std::string name = info.column_text(0);
    columns += (columns.empty() ? "" : ", ") + name;
    std::string value = name;
    if (name == "hand_id") value = "?1 || hand_id";
    if (name == "player_name") {
      named = true;
      value =
          "CASE WHEN player_name = ?3 OR (?5 = 1 AND player_name = ?4) THEN player_name ELSE "
          "player_name || '#' || ?1 END";
    }
    values += (values.empty() ? "" : ", ") + value;
  }
  const std::string t(table);
  return "INSERT INTO " + t + " (" + columns + ") SELECT " + values + " FROM " + t +
         " WHERE hand_id IN (SELECT hand_id FROM temp.sample LIMIT ?2)";
}

// The sample's opponent with the most hands: the regular whom every 50th copy keeps.
std::string regular_of(database::Connection& conn, const std::string& hero) {
  database::Statement st = conn.prepare(
      "SELECT player_name FROM hand_player_stats WHERE player_name <> ? AND hand_id NOT LIKE 'c%' "
      "GROUP BY player_name ORDER BY COUNT(*) DESC, player_name LIMIT 1");
  st.bind(1, hero);
  return st.step() ? st.column_text(0) : std::string();
}

// fill_sample_database with the copies' opponents renamed: imports SAMPLE_HANDS generated hands
// into an empty file, then copies every table of HAND_TABLES until `hands` are stored. Returns the
// regular's name.
std::string fill_villain_database(const std::string& path, long long hands) {
  database::PokerDatabase db(path);
  const std::string hero(core::parsers::DEMO_HERO);
  if (db.hand_count() == 0) {
    database::ImportOptions options;
    options.ev_iterations = 20;
    options.hero = hero;
    const int n = static_cast<int>(std::min<long long>(hands, SAMPLE_HANDS));
    database::import_hands_with_outcome(db, core::parsers::generate_demo_hands(n), options);
    std::fprintf(stderr, "imported %d sample hands\n", n);
  }
  const std::string regular = regular_of(db.conn, hero);
  if (db.hand_count() >= hands) return regular;
  db.conn.exec_script(
      "CREATE TEMP TABLE sample AS SELECT hand_id FROM hands WHERE hand_id NOT LIKE 'c%'");
  const long long size = count_of(db.conn, "SELECT COUNT(*) FROM temp.sample");
  std::vector<database::Statement> copies;
  std::vector<bool> named;
  for (std::string_view table : bench::HAND_TABLES) {
    bool has_names = false;
    copies.push_back(db.conn.prepare(copy_statement(db.conn, table, has_names)));
    named.push_back(has_names);
  }
  const auto start = bench::Clock::now();
  for (long long copy = (db.hand_count() + size - 1) / size; db.hand_count() < hands; ++copy) {
    const std::string prefix = "c" + std::to_string(copy) + "-";
    const long long room = hands - db.hand_count();
    for (size_t t = 0; t < copies.size(); ++t) {
      database::Statement& st = copies[t];
      st.bind(1, prefix).bind(2, room);
      if (named[t])
        st.bind(3, hero).bind(4, regular).bind(5, copy % REGULAR_EVERY == 0 ? 1LL : 0LL);
      st.run();
      st.reset();
    }
    db.conn.commit();
    if (copy % 20 == 0)
      std::fprintf(stderr, "  %lld hands after %.0f s\n", db.hand_count(),
                   bench::ms_since(start) / 1000.0);
  }
  db.conn.exec_script("DROP TABLE temp.sample");
  return regular;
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
  const std::string regular = fill_villain_database(path, n);
  database::PokerDatabase db(path);
  const long long hands = db.hand_count();
  const base::Date from{2000, 1, 1};
  const base::Date to{2100, 12, 31};
  const database::Scope scope = database::Scope::anyone().during(from, to).of_type("cash");

  // The villain panel on the regular, all time, the way the Population page asks for him.
  const std::string hero(core::parsers::DEMO_HERO);
  const ui::villains::PanelScope villain_scope{from, to, std::nullopt, std::nullopt,
                                               QStringLiteral("cash")};
  std::map<std::string, core::analysis::PopulationRow> pool_rows;
  {
    std::lock_guard<std::recursive_mutex> guard(database::query_lock());
    pool_rows = database::population_summary_query(
        db, database::Scope::pool_of(hero).during(from, to).of_type("cash"));
  }
  const core::analysis::PopulationAverages averages =
      core::analysis::compute_population_averages(pool_rows);
  ui::villains::VillainLoad bare_load;
  const double bare_villain_ms = best_ms([&] {
    std::lock_guard<std::recursive_mutex> guard(database::query_lock());
    bare_load = ui::villains::load_villain(db, hero, regular, villain_scope);
  });
  std::fprintf(stderr, "regular %s: %lld hands, %zu pool rows\n", regular.c_str(),
               bare_load.stats.hand_count, pool_rows.size());

  double villain_load_ms = 0, villain_draw_ms = 0, villain_paint_ms = 0, unit_switch_ms = 0;
  {
    QWidget window;
    window.resize(1100, 1000);
    auto* layout = new QVBoxLayout(&window);
    auto* panel =
        new ui::villains::VillainDetail(QString::fromStdString(hero), db, QStringLiteral("$"));
    layout->addWidget(panel);
    window.show();
    QApplication::processEvents();
    const QString name = QString::fromStdString(regular);
    for (int run = 0; run < bench::RUNS; ++run) {
      QEventLoop loop;
      QObject::connect(panel, &ui::villains::VillainDetail::profile_drawn, &loop,
                       &QEventLoop::quit);
      const auto start = bench::Clock::now();
      panel->show_villain(name, from, to, std::nullopt, averages, pool_rows, std::nullopt,
                          QStringLiteral("cash"));
      loop.exec();
      const double ms = bench::ms_since(start);
      villain_load_ms = run == 0 ? ms : std::min(villain_load_ms, ms);
      draw(window);
    }
    villain_draw_ms = best_ms([&] {
      panel->draw_profile(name, bare_load, false);
      for (int i = 0; i < 5; ++i) QApplication::processEvents();
    });
    villain_paint_ms = best_ms([&] { window.repaint(); });
    bool big_blinds = false;
    unit_switch_ms = best_ms([&] {
      big_blinds = !big_blinds;
      (big_blinds ? panel->unit_switch()->bb_button() : panel->unit_switch()->money_button())
          ->click();
      draw(window);
    });
    ui::kit::wait_for_async_work(panel);
  }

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
  {
    // Where the overlay's time goes, on stderr only: the hands read (without the query), the
    // overlay built, and shown with its first paint (the window under it drawn).
    double load = 0, build = 0, shown = 0;
    for (int run = 0; run < bench::RUNS; ++run) {
      auto start = bench::Clock::now();
      ui::data_analysis::ExploitHandList list;
      {
        std::lock_guard<std::recursive_mutex> guard(database::query_lock());
        list = ui::data_analysis::load_exploit_hand_list(db, rows, "$");
      }
      const double l = bench::ms_since(start);
      start = bench::Clock::now();
      auto* dialog = new ui::data_analysis::ExploitHandListDialog(std::move(list), db,
                                                                  QStringLiteral("t"), page);
      const double b = bench::ms_since(start);
      start = bench::Clock::now();
      dialog->show();
      for (int i = 0; i < 5; ++i) QApplication::processEvents();
      const double s = bench::ms_since(start);
      delete dialog;
      QApplication::processEvents();
      const auto keep = [run](double& best, double v) { best = run == 0 ? v : std::min(best, v); };
      keep(load, l);
      keep(build, b);
      keep(shown, s);
    }
    std::fprintf(stderr, "overlay parts: read %.1f, build %.1f, shown %.1f ms\n", load, build,
                 shown);
  }
  ui::kit::wait_for_async_work(page);

  base::Json out = base::Json::object();
  out["hands"] = hands;
  out["bare_villain_ms"] = base::round_to(bare_villain_ms, 1);
  out["villain_load_ms"] = base::round_to(villain_load_ms, 1);
  out["villain_ratio"] = base::round_to(villain_load_ms / bare_villain_ms, 2);
  out["villain_draw_ms"] = base::round_to(villain_draw_ms, 1);
  out["villain_paint_ms"] = base::round_to(villain_paint_ms, 1);
  out["unit_switch_ms"] = base::round_to(unit_switch_ms, 1);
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
