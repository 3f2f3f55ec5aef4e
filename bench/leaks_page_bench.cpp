// leaks_page_bench --hands N [--db-file PATH]: the Leaks page offscreen on a database of N hands
// (the engine benchmark's database, with the stats rows and matchup lines the Stats load reads;
// --db-file keeps and reuses it). An engine result is stored first; then, best of three each:
//   bare_lookup_ms     nodes_available + cached_result, the look-up's own work;
//   bare_card_ms       build_opportunities_card on that result;
//   open_ms            refresh until the card shows the cached result, the load drawn as it
//                      arrives after the look-up;
//   paint_ms           the first paint of the page after that;
//   view_switch_ms     the slowest switch to one of the five views, painted;
//   explain_toggle_ms  the slower of opening and closing the first matchup card's panel, painted;
//   stop_latency_ms    a filter change during a run until the old run's finish (the slowest of
//                      changes a quarter, half and three quarters into a run).
// open_ratio = open ÷ (bare look-up + bare card). The last line is the JSON summary.
// LEAKS_BENCH_SPLIT=1 prints an open's look-up and drawing, each switch's build and paint apart
// and a stop's parts (the stop asked, the page drawn, the old run's end); LEAKS_BENCH_LOOP=<view>
// only switches to that view and back, over and over, for a profiler (LEAKS_BENCH_LOOP=open: only
// opens).
#include <QApplication>
#include <QScrollArea>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "base/json_writer.h"
#include "core/parsers/demo_hands.h"
#include "database/engine_cache.h"
#include "database/engine_scope.h"
#include "database/engine_store.h"
#include "database/poker_database.h"
#include "database/query_lock.h"
#include "event_wait.h"
#include "leaks_host.h"
#include "query_timing.h"
#include "sample_database.h"
#include "ui/kit/app_style.h"
#include "ui/kit/motion_switch.h"
#include "ui/kit/theme.h"
#include "ui/pages/improve/leaks_page.h"
#include "ui/pages/improve/opportunities_card.h"

namespace {

using namespace quillrake;
using bench::best_ms;
using bench::Clock;
using bench::ms_since;
using bench::wait_for_events_until;
using ui::improve::LeaksPage;
using ui::improve::LeaksScope;

using Lock = std::lock_guard<std::recursive_mutex>;

constexpr int SAMPLE_HANDS = 3000;
// What the engine and the Stats load read, copied per hand.
constexpr std::string_view TABLES[] = {"hands", "hand_player_stats", "decision_nodes",
                                       "preflop_matchup_lines"};

// Events until `done`, without sleeping; false after a minute.
template <typename F>
bool spin_until(F&& done) {
  const auto start = Clock::now();
  while (!done()) {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    if (ms_since(start) > 120000) return false;
  }
  return true;
}

double paint_ms(QWidget* widget) {
  const auto start = Clock::now();
  QApplication::processEvents();  // layout requests
  const QPixmap painted = widget->grab();
  (void)painted;
  return ms_since(start);
}

struct Page {
  Page(database::PokerDatabase& db, const std::string& hero)
      : host(db, QString::fromStdString(hero)) {
    host.scroll()->resize(1100, 900);
    host.scroll()->show();
    QApplication::processEvents();
  }
  test::LeaksHost host;
  LeaksPage* page() { return host.page(); }
};

// The page's refresh as the container makes it, with its load ready at once.
void refresh(Page& p, database::PokerDatabase& db, const std::string& hero,
             const test::LeaksLoad& load, const LeaksScope& scope) {
  p.page()->begin_refresh(db, QString::fromStdString(hero), QStringLiteral("\u00a3"), scope);
  p.page()->refresh_engine();
  p.host.render(load);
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
    std::fprintf(stderr, "usage: leaks_page_bench --hands N [--db-file PATH]\n");
    return 2;
  }
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  ui::kit::install(app);
  app.setStyleSheet(ui::kit::STYLE);
  ui::kit::detail::set_motion_enabled(false);

  QTemporaryDir dir;
  const std::string path =
      db_file.empty() ? (std::filesystem::path(dir.path().toStdString()) / "leaks.db").string()
                      : db_file;
  bench::fill_sample_database(path, hands, SAMPLE_HANDS, TABLES);
  const std::string hero(core::parsers::DEMO_HERO);
  database::PokerDatabase db(path);
  const LeaksScope all;
  const database::Scope engine_scope = database::Scope::of(hero);
  const std::string sig = database::signature(engine_scope);

  // The container's load, made once: the page only draws it.
  auto start = Clock::now();
  const test::LeaksLoad load = test::load_leaks(db, hero, all);
  std::fprintf(stderr, "load %.0f ms, %lld hands in scope\n", ms_since(start),
               load.args.hand_count);

  // A stored result for All Time.
  start = Clock::now();
  database::ReadOnlyResult run = database::compute_readonly(path, engine_scope);
  const double run_ms = ms_since(start);
  {
    const Lock hold(database::query_lock());
    database::store_result(db, sig, run.version, run.result);
  }
  std::fprintf(stderr, "engine run %.0f ms, %zu opportunities\n", run_ms,
               run.result.opportunities.size());

  const double bare_lookup_ms = best_ms([&] {
    const Lock hold(database::query_lock());
    if (database::nodes_available(db)) (void)database::cached_result(db, sig);
  });
  const database::CachedResult cached = database::cached_result(db, sig);
  const double bare_card_ms = best_ms([&] {
    delete ui::improve::build_opportunities_card(
        cached.result, [](const core::coaching::Leak&) {}, [](const core::coaching::Leak&) {});
  });

  if (const char* loop = std::getenv("LEAKS_BENCH_LOOP"); loop && std::strcmp(loop, "open") == 0) {
    for (int i = 0; i < 40; ++i) {  // for a profiler: the open, over and over
      Page p(db, hero);
      p.page()->begin_refresh(db, QString::fromStdString(hero), QStringLiteral("\u00a3"), all);
      p.page()->refresh_engine();
      if (!wait_for_events_until([&] { return p.page()->engine_result().has_value(); })) return 1;
      p.host.render(load);
    }
    return 0;
  }
  // Opening from the cache, and the first paint after it, each on a page of its own.
  double open_ms = 0.0;
  double first_paint_ms = 0.0;
  for (int i = 0; i < bench::RUNS; ++i) {
    Page p(db, hero);
    // As in the container: the look-up (one row) answers before the load (its queries) is
    // drawn, so the card is drawn once, with the result.
    start = Clock::now();
    p.page()->begin_refresh(db, QString::fromStdString(hero), QStringLiteral("\u00a3"), all);
    p.page()->refresh_engine();
    if (!wait_for_events_until([&] { return p.page()->engine_result().has_value(); })) return 1;
    const double answered = ms_since(start);
    p.host.render(load);
    const double opened = ms_since(start);
    if (std::getenv("LEAKS_BENCH_SPLIT"))
      std::fprintf(stderr, "  open: look-up answered %.1f, drawn %.1f ms\n", answered, opened);
    const double painted = paint_ms(p.host.scroll());
    open_ms = i == 0 ? opened : std::min(open_ms, opened);
    first_paint_ms = i == 0 ? painted : std::min(first_paint_ms, painted);
  }

  Page p(db, hero);
  refresh(p, db, hero, load, all);
  if (!wait_for_events_until([&] { return p.page()->engine_result().has_value(); })) return 1;
  paint_ms(p.host.scroll());

  if (const char* loop =
          std::getenv("LEAKS_BENCH_LOOP")) {  // for a profiler: one switch, over and over
    for (int i = 0; i < 40; ++i) {
      p.page()->on_leaks_view_changed(QString::fromUtf8(loop));
      paint_ms(p.host.scroll());
      p.page()->on_leaks_view_changed(QStringLiteral("Leaks vs GTO"));
      paint_ms(p.host.scroll());
    }
    return 0;
  }
  // The slowest view switch: each view from the one before it, painted.
  double view_switch_ms = 0.0;
  const QStringList& views = LeaksPage::LEAKS_VIEWS();
  for (int v = 0; v < views.size(); ++v) {
    const QString& from = views[(v + views.size() - 1) % views.size()];
    double best = 0.0;
    for (int i = 0; i < bench::RUNS; ++i) {
      p.page()->on_leaks_view_changed(from);
      paint_ms(p.host.scroll());
      start = Clock::now();
      p.page()->on_leaks_view_changed(views[v]);
      const double built = ms_since(start);
      const double paint = paint_ms(p.host.scroll());
      const double ms = ms_since(start);
      if (std::getenv("LEAKS_BENCH_SPLIT"))
        std::fprintf(stderr, "  built %.1f painted %.1f\n", built, paint);
      best = i == 0 ? ms : std::min(best, ms);
    }
    std::fprintf(stderr, "switch to %s %.1f ms\n", views[v].toUtf8().constData(), best);
    view_switch_ms = std::max(view_switch_ms, best);
  }

  // An explain panel opened and closed again.
  double explain_toggle_ms = 0.0;
  if (!load.args.matchup_leaks.empty()) {
    p.page()->on_leaks_view_changed(QStringLiteral("Leaks by Matchup"));
    paint_ms(p.host.scroll());
    double open_best = 0.0;
    double close_best = 0.0;
    for (int i = 0; i < bench::RUNS; ++i) {
      start = Clock::now();
      p.page()->on_matchup_info_toggled(0);
      paint_ms(p.host.scroll());
      const double opened = ms_since(start);
      start = Clock::now();
      p.page()->on_matchup_info_toggled(0);
      paint_ms(p.host.scroll());
      const double closed = ms_since(start);
      open_best = i == 0 ? opened : std::min(open_best, opened);
      close_best = i == 0 ? closed : std::min(close_best, closed);
    }
    explain_toggle_ms = std::max(open_best, close_best);
  }

  // A filter change during a run: scopes of their own without a stored result, so every
  // refresh starts a run; from the change to the old run's finish (its flight moves on).
  double stop_latency_ms = 0.0;
  int day = 0;
  // When the last run of the engine returned or threw, for the split of a stop's latency.
  std::atomic<Clock::rep> run_ended{0};
  p.page()->compute_engine = [real = p.page()->compute_engine, &run_ended](
                                 const std::string& run_path, const database::Scope& run_scope,
                                 const database::StopCheck& run_stop) {
    struct Mark {
      std::atomic<Clock::rep>& at;
      ~Mark() { at = Clock::now().time_since_epoch().count(); }
    } mark{run_ended};
    return real(run_path, run_scope, run_stop);
  };
  {
    // A reused file keeps the results of earlier runs of these scopes.
    const Lock hold(database::query_lock());
    db.conn.execute("DELETE FROM leak_engine_cache");
    db.conn.commit();
  }
  for (double share : {0.25, 0.5, 0.75}) {
    LeaksScope running;
    running.d_from = base::Date{2000, 1, 1};
    running.d_to = base::Date{2099, 1, ++day};
    LeaksScope next = running;
    next.d_to = base::Date{2099, 2, day};
    refresh(p, db, hero, load, running);
    if (!spin_until([&] { return p.page()->filtered_flight().active().has_value(); })) {
      std::fprintf(stderr, "no run started: %s / %s, result %d, paused %d, closed %d\n",
                   p.page()->engine_message().toUtf8().constData(),
                   p.page()->engine_status().toUtf8().constData(),
                   p.page()->engine_result().has_value(), p.page()->analysis_paused(),
                   p.page()->filtered_flight().closed());
      return 1;
    }
    const auto started = Clock::now();
    spin_until([&] { return ms_since(started) >= run_ms * share; });
    if (!p.page()->filtered_flight().active()) {
      std::fprintf(stderr, "stop at %.2f of a run: the run had finished\n", share);
      continue;
    }
    const std::string old_sig = p.page()->filtered_flight().active()->signature;
    start = Clock::now();
    run_ended = 0;
    p.page()->begin_refresh(db, QString::fromStdString(hero), QStringLiteral("\u00a3"), next);
    p.page()->refresh_engine();  // stops the old run
    const double asked = ms_since(start);
    p.host.render(load);
    const double drawn = ms_since(start);
    const bool moved = spin_until([&] {
      const auto& active = p.page()->filtered_flight().active();
      return !active || active->signature != old_sig;
    });
    const double ms = ms_since(start);
    const Clock::rep ended = run_ended;
    const double run_end_ms = ended == 0 ? -1.0
                                         : std::chrono::duration<double, std::milli>(
                                               Clock::time_point(Clock::duration(ended)) - start)
                                               .count();
    std::fprintf(stderr, "stop at %.2f of a run: %.1f ms%s\n", share, ms,
                 moved ? "" : " (never finished)");
    if (std::getenv("LEAKS_BENCH_SPLIT"))
      std::fprintf(stderr,
                   "  stop asked %.1f, page drawn %.1f, run ended %.1f ms after the change\n",
                   asked, drawn, run_end_ms);
    stop_latency_ms = std::max(stop_latency_ms, ms);
    p.page()->pause_analysis();  // stops the next scope's run too
    spin_until([&] { return !p.page()->has_running_workers(); });
    p.page()->resume_analysis();
  }
  p.page()->stop_analysis();
  spin_until([&] { return !p.page()->has_running_workers(); });

  base::Json summary = base::Json::object();
  long long stored = 0;
  {
    const Lock hold(database::query_lock());
    stored = db.hand_count();
  }
  summary["hands"] = stored;
  summary["bare_lookup_ms"] = bare_lookup_ms;
  summary["bare_card_ms"] = bare_card_ms;
  summary["open_ms"] = open_ms;
  summary["open_ratio"] = open_ms / (bare_lookup_ms + bare_card_ms);
  summary["paint_ms"] = first_paint_ms;
  summary["view_switch_ms"] = view_switch_ms;
  summary["explain_toggle_ms"] = explain_toggle_ms;
  summary["stop_latency_ms"] = stop_latency_ms;
  std::printf("%s\n", base::write_json(summary, base::JSON_DATABASE).c_str());
  return 0;
}
