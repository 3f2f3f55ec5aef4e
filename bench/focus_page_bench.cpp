// The Focus page over a large profile: the bare stored-state load against the page's own load
// (its "focus" worker and the apply that draws the list), the first paint of the column at its
// full width, a redraw after a title toggle against bare QTextLayout of the same texts, and one
// practice answer (graded, stored and drawn). For a profiler, FOCUS_BENCH_LOOP=1 only redraws,
// over and over, and FOCUS_BENCH_LOOP=bare only lays the same texts out bare;
// FOCUS_BENCH_SPLIT=1 prints a redraw's build, layout and paint apart.
//
// `--hands N` builds the database as `engine_bench --db-hands N` does (in a temporary folder, or
// at `--db-file PATH`, kept and reused), runs the leak engine once and stores a Focus state: three
// areas worked on and the other findings found; the drawing adds three suggestions from them.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextLayout>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "base/json_writer.h"
#include "core/coaching/leak_families.h"
#include "core/parsers/demo_hands.h"
#include "database/engine_store.h"
#include "database/focus_store.h"
#include "database/poker_database.h"
#include "database/practice_store.h"
#include "database/query_lock.h"
#include "engine_database.h"
#include "query_timing.h"
#include "ui/pages/improve/card_kit/compact_card.h"
#include "ui/pages/improve/card_kit/css_text.h"
#include "ui/pages/improve/card_kit/fonts.h"
#include "ui/pages/improve/card_kit/leak_card.h"
#include "ui/pages/improve/focus_page.h"
#include "ui/pages/improve/training_panel.h"

namespace {

namespace coaching = quillrake::core::coaching;
namespace db = quillrake::database;
namespace improve = quillrake::ui::improve;
namespace card_kit = quillrake::ui::card_kit;
using quillrake::bench::best_ms;

// Findings over whole families and by position, each with a theme of its own.
std::vector<coaching::Leak> findings(size_t count) {
  std::vector<std::pair<const coaching::Family*, std::string>> cells;
  for (const coaching::Family& family : coaching::FAMILIES) cells.emplace_back(&family, "all=all");
  for (const coaching::Family& family : coaching::FAMILIES)
    for (const coaching::Dim& dim : family.dims)
      if (dim.id == "position")
        for (std::string_view seat : coaching::SEATS)
          cells.emplace_back(&family, "position=" + std::string(seat));
      else if (dim.id == "pos")
        for (const char* side : {"IP", "OOP"})
          cells.emplace_back(&family, "pos=" + std::string(side));
  std::vector<coaching::Leak> out;
  for (const auto& [family, cell] : cells) {
    if (out.size() == count) break;
    coaching::Leak leak;
    leak.leak_id = family->id + ":" + cell;
    leak.family = family->id;
    leak.title = family->title;
    leak.where = cell == "all=all" ? "" : cell.substr(cell.find('=') + 1);
    leak.direction = "high";
    leak.level = 2;
    leak.confidence = "Medium";
    leak.sample = 300;
    leak.hero_rate = 40.0;
    leak.pool_rate = 25.0;
    leak.frequency_per_1000 = 30.0;
    leak.priority = 10.0 - 0.1 * static_cast<double>(out.size());
    leak.street = family->street;
    leak.tags = {"bench_" + leak.leak_id};
    try {
      db::question_for_leak(leak);
      out.push_back(std::move(leak));
    } catch (const std::exception&) {
    }
  }
  return out;
}

// Stores a current result of 26 findings and starts work on the first three that can start.
void store_focus_state(db::PokerDatabase& pdb, const std::string& hero) {
  coaching::EngineResult result;
  result.hands = pdb.hand_count();
  result.opportunities = findings(26);
  std::string version;
  {
    std::lock_guard lock(db::query_lock());
    version = db::data_version(pdb.conn);
  }
  db::publish_focus_result(pdb, hero, improve::canonical_signature(hero), version, result);
  int started = 0;
  for (const coaching::Leak& leak : result.opportunities) {
    if (started == 3) break;
    try {
      db::start_focus(pdb.conn, hero, db::question_for_leak(leak).key());
      ++started;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "not started %s: %s\n", leak.leak_id.c_str(), e.what());
    }
  }
  std::fprintf(stderr, "findings %zu, started %d\n", result.opportunities.size(), started);
}

// Records of BB against BTN for every hand the solver answers, each folded twice.
db::TrainingRecordMap practice_records() {
  db::TrainingRecordMap records;
  const char* ranks = "AKQJT98765432";
  for (int a = 0; a < 13; ++a)
    for (int b = 0; b < 13; ++b) {
      const std::string hand = a == b  ? std::string(2, ranks[a])
                               : a < b ? std::string{ranks[a], ranks[b], 's'}
                                       : std::string{ranks[b], ranks[a], 'o'};
      if (!coaching::solver_mix("BB", "BTN", hand)) continue;
      coaching::Record r;
      r.fold = 2;
      r.hand_ids = {"a", "b"};
      records["BB|BTN|" + hand] = r;
    }
  return records;
}

// Lays out and draws every CssText text of `root` with QTextLayout alone, at `width`.
void bare_layout(const std::vector<card_kit::CssText*>& texts, int width, QImage& image) {
  QPainter p(&image);
  double y = 0;
  for (const card_kit::CssText* t : texts) {
    for (const card_kit::Run& run : t->runs()) {
      QTextLayout layout(run.text, card_kit::supersampled(run.font));
      layout.beginLayout();
      while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width * card_kit::S);
        line.setPosition(QPointF(0, y));
        y += t->line_height();
      }
      layout.endLayout();
      p.save();
      p.scale(1.0 / card_kit::S, 1.0 / card_kit::S);
      layout.draw(&p, QPointF(0, 0));
      p.restore();
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  long long hands = 100000;
  std::string file;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--hands") == 0) hands = std::stoll(argv[i + 1]);
    if (std::strcmp(argv[i], "--db-file") == 0) file = argv[i + 1];
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  card_kit::load_fonts();

  std::optional<QTemporaryDir> dir;
  if (file.empty()) {
    dir.emplace();
    file = (std::filesystem::path(dir->path().toStdString()) / "focus.db").string();
  }
  const bool fresh = !std::filesystem::exists(file);
  quillrake::bench::make_engine_database(file, hands);
  const std::string hero(quillrake::core::parsers::DEMO_HERO);
  db::PokerDatabase pdb(file);
  if (fresh || db::tracks(pdb.conn, hero).empty()) store_focus_state(pdb, hero);
  const std::string signature = improve::canonical_signature(hero);

  const double bare_load = best_ms([&] { db::load_focus_state(pdb, hero, signature); });

  // No page here prepares practice records: a preparation left running on a worker would share
  // the machine with the timings after it.
  auto no_preparation = [] {
    improve::FocusPageSeams seams;
    seams.prepare = [](const std::string&, const std::string&, const db::StopCheck&) {
      return std::optional<db::PreparedRecords>{};
    };
    return seams;
  };
  improve::FocusPage page(
      QString::fromStdString(hero), pdb, [](const coaching::Leak&) {}, {}, nullptr,
      no_preparation());
  page.resize(improve::COLUMN, 3000);
  const double page_load = best_ms([&] { page.on_loaded(improve::load_focus_page(pdb, hero)); });

  // The drawing of three areas, three suggestions and the found findings.
  improve::FocusPageLoad load = improve::load_focus_page(pdb, hero);
  // Three areas leave no slot free, so the three suggestions are taken from the found ones.
  auto& found_other = load.model->found_other;
  for (size_t i = 0; i < 3 && !found_other.empty(); ++i) {
    coaching::Suggestion s;
    s.leak = *found_other.front().leak;
    s.key = found_other.front().key();
    load.model->found_by_key[s.key] = found_other.front();
    load.model->suggestions.push_back(s);
    found_other.erase(found_other.begin());
  }
  const long long active = static_cast<long long>(load.model->active.size());
  const long long suggestions = static_cast<long long>(load.model->suggestions.size());
  const long long found = static_cast<long long>(load.model->found_other.size());
  const double first_paint = best_ms([&] {
    improve::FocusPage fresh_page(
        QString::fromStdString(hero), pdb, [](const coaching::Leak&) {}, {}, nullptr,
        no_preparation());
    fresh_page.resize(improve::COLUMN, 3000);
    fresh_page.stop_analysis();
    fresh_page.on_loaded(load);
    QImage image = fresh_page.grab().toImage();
  });

  page.stop_analysis();
  page.on_loaded(load);
  (void)page.grab();
  // Opens the first card in full and draws the page; shutting it again is not timed.
  auto click_first_link = [](QWidget* root, const QString& prefix) {
    for (auto* t : root->findChildren<card_kit::CssText*>())
      for (const card_kit::Run& run : t->runs())
        if (run.link && run.text.startsWith(prefix)) {
          run.link();
          return true;
        }
    return false;
  };
  auto toggle = [&] {
    if (!click_first_link(&page, QStringLiteral("1 · "))) std::fprintf(stderr, "no title\n");
    QImage image = page.grab().toImage();
  };
  auto shut = [&] {
    const auto cards = page.findChildren<card_kit::LeakCard*>();
    if (!cards.isEmpty()) click_first_link(cards.front(), QString());
    QApplication::processEvents();
  };
  // The texts a redraw draws: the card in full, the shut layers left out.
  auto shown_texts = [&] {
    std::vector<card_kit::CssText*> shown;
    for (card_kit::CssText* t : page.findChildren<card_kit::CssText*>())
      if (t->isVisibleTo(&page)) shown.push_back(t);
    return shown;
  };
  if (const char* loop = std::getenv("FOCUS_BENCH_LOOP")) {  // for a profiler, over and over
    if (std::strcmp(loop, "bare") == 0) {                    // the baseline
      shut();
      toggle();
      const std::vector<card_kit::CssText*> shown = shown_texts();
      QImage image(improve::COLUMN, 3000, QImage::Format_ARGB32_Premultiplied);
      const auto start = quillrake::bench::Clock::now();
      for (int i = 0; i < 60; ++i) bare_layout(shown, improve::COLUMN, image);
      std::fprintf(stderr, "bare %.2f ms each\n", quillrake::bench::ms_since(start) / 60);
      return 0;
    }
    double total = 0;
    for (int i = 0; i < 60; ++i) {  // the redraw
      shut();
      const auto start = quillrake::bench::Clock::now();
      toggle();
      total += quillrake::bench::ms_since(start);
    }
    std::fprintf(stderr, "redraw %.2f ms each\n", total / 60);
    return 0;
  }
  double redraw = 0;
  for (int i = 0; i < quillrake::bench::RUNS; ++i) {
    shut();
    const auto start = quillrake::bench::Clock::now();
    toggle();
    const double ms = quillrake::bench::ms_since(start);
    redraw = i == 0 ? ms : std::min(redraw, ms);
  }
  if (std::getenv("FOCUS_BENCH_SPLIT")) {  // the redraw's build, layout and paint apart
    QWidget empty;
    empty.resize(improve::COLUMN, 3000);
    std::fprintf(stderr, "  empty grab %.2f ms\n",
                 best_ms([&] { QImage image = empty.grab().toImage(); }));
    for (int i = 0; i < quillrake::bench::RUNS; ++i) {
      shut();
      const auto start = quillrake::bench::Clock::now();
      click_first_link(&page, QStringLiteral("1 · "));
      const double built = quillrake::bench::ms_since(start);
      QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      const double laid = quillrake::bench::ms_since(start);
      QImage image = page.grab().toImage();
      const double painted = quillrake::bench::ms_since(start);
      std::fprintf(stderr, "  built %.2f laid out %.2f painted %.2f ms\n", built, laid - built,
                   painted - laid);
    }
  }
  const std::vector<card_kit::CssText*> shown = shown_texts();
  QImage bare_image(improve::COLUMN, 3000, QImage::Format_ARGB32_Premultiplied);
  const double bare_layout_ms = best_ms([&] { bare_layout(shown, improve::COLUMN, bare_image); });
  shut();

  // One practice answer: graded, stored and drawn.
  improve::FocusPageLoad practice;
  practice.state = "ready";
  practice.result = coaching::EngineResult{};
  practice.model = db::FocusModel{};
  db::TrackRow track;
  track.leak = coaching::Leak{};
  track.leak->leak_id = "fold_vs_open:matchup=BB vs BTN";
  track.leak->family = "fold_vs_open";
  track.leak->where = "BB vs BTN";
  track.leak->direction = "high";
  track.leak->level = 3;
  track.leak->confidence = "High";
  track.leak->comparison = "solver";
  track.stored.key = db::question_for_leak(*track.leak).key();
  track.stored.status = "working";
  practice.model->active.push_back(track);
  practice.records = practice_records();
  page.on_loaded(practice);
  page.train(track.key());
  double practice_step = 0;
  if (improve::TrainingPanel* panel = page.panel()) {
    panel->start();
    for (int i = 0; i < quillrake::bench::RUNS; ++i) {
      const auto start = quillrake::bench::Clock::now();
      panel->choose("fold");
      (void)panel->grab();
      const double ms = quillrake::bench::ms_since(start);
      practice_step = i == 0 ? ms : std::min(practice_step, ms);
      panel->next();
    }
  }
  // The bench's sessions are not the player's.
  pdb.conn.execute("DELETE FROM training_answers");
  pdb.conn.execute("DELETE FROM training_sessions");
  pdb.conn.commit();

  quillrake::base::Json out = quillrake::base::Json::object();
  out["hands"] = pdb.hand_count();
  std::fprintf(stderr, "active %lld, suggestions %lld, found %lld, texts %zu\n", active,
               suggestions, found, shown.size());
  out["bare_load_ms"] = bare_load;
  out["page_load_ms"] = page_load;
  out["load_ratio"] = page_load / bare_load;
  out["first_paint_ms"] = first_paint;
  out["bare_layout_ms"] = bare_layout_ms;
  out["redraw_ms"] = redraw;
  out["redraw_ratio"] = redraw / bare_layout_ms;
  out["practice_step_ms"] = practice_step;
  std::printf("%s\n", quillrake::base::write_json(out, quillrake::base::JSON_DATABASE).c_str());
  return 0;
}
