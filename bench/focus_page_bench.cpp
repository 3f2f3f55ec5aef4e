// The Focus page over a large profile: the bare stored-state load against the page's own load
// (its "focus" worker and the apply that draws the list), the first paint of the column at its
// full width, a redraw after a title toggle against bare QTextLayout of the same texts, and one
// practice answer (graded, stored and drawn).
//
// `--hands N` builds the database as `engine_bench --db-hands N` does (in a temporary folder, or
// at `--db-file PATH`, kept and reused), runs the leak engine once and stores a Focus state: three
// areas worked on and the other findings found; the drawing adds three suggestions from them.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextLayout>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "base/json_writer.h"
#include "core/parsers/demo_hands.h"
#include "database/engine_store.h"
#include "database/focus_store.h"
#include "database/poker_database.h"
#include "database/practice_store.h"
#include "engine_database.h"
#include "query_timing.h"
#include "ui/pages/improve/card_kit/compact_card.h"
#include "ui/pages/improve/card_kit/css_text.h"
#include "ui/pages/improve/card_kit/fonts.h"
#include "ui/pages/improve/focus_page.h"
#include "ui/pages/improve/training_panel.h"

namespace {

namespace coaching = quillrake::core::coaching;
namespace db = quillrake::database;
namespace improve = quillrake::ui::improve;
namespace card_kit = quillrake::ui::card_kit;
using quillrake::bench::best_ms;

// Runs the engine once, stores its result and starts work on the first three findings that
// can be started.
void store_focus_state(db::PokerDatabase& pdb, const std::string& hero) {
  const db::ReadOnlyResult run = db::compute_readonly(pdb.db_path(), db::Scope::of(hero));
  db::publish_focus_result(pdb, hero, improve::canonical_signature(hero), run.version, run.result);
  int started = 0;
  for (const coaching::Leak& leak : run.result.opportunities) {
    if (started == 3) break;
    try {
      db::start_focus(pdb.conn, hero, db::question_for_leak(leak).key());
      ++started;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "not started: %s\n", e.what());
    }
  }
  std::fprintf(stderr, "findings %zu, started %d\n", run.result.opportunities.size(), started);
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

  improve::FocusPageSeams seams;
  seams.prepare = [](const std::string&, const std::string&, const db::StopCheck&) {
    return std::optional<db::PreparedRecords>{};
  };
  improve::FocusPage page(
      QString::fromStdString(hero), pdb, [](const coaching::Leak&) {}, {}, nullptr,
      std::move(seams));
  page.resize(improve::COLUMN, 3000);
  const double page_load = best_ms([&] { page._on_loaded(improve::load_focus_page(pdb, hero)); });

  // The drawing of three areas, three suggestions and the found findings.
  improve::FocusPageLoad load = improve::load_focus_page(pdb, hero);
  for (size_t i = 0; i < 3 && i < load.model->found_other.size(); ++i) {
    coaching::Suggestion s;
    s.leak = *load.model->found_other[i].leak;
    s.key = load.model->found_other[i].key();
    load.model->suggestions.push_back(s);
  }
  const long long active = static_cast<long long>(load.model->active.size());
  const long long suggestions = static_cast<long long>(load.model->suggestions.size());
  const long long found = static_cast<long long>(load.model->found_other.size());
  const double first_paint = best_ms([&] {
    improve::FocusPage fresh_page(QString::fromStdString(hero), pdb, [](const coaching::Leak&) {});
    fresh_page.resize(improve::COLUMN, 3000);
    fresh_page.stop_analysis();
    fresh_page._on_loaded(load);
    QImage image = fresh_page.grab().toImage();
  });

  page.stop_analysis();
  page._on_loaded(load);
  (void)page.grab();
  auto toggle = [&] {
    for (auto* t : page.findChildren<card_kit::CssText*>())
      for (const card_kit::Run& run : t->runs())
        if (run.text.startsWith(QStringLiteral("1 · ")) && run.link) {
          run.link();
          QImage image = page.grab().toImage();
          return;
        }
  };
  const double redraw = best_ms(toggle);
  const auto texts = page.findChildren<card_kit::CssText*>();
  const std::vector<card_kit::CssText*> shown(texts.begin(), texts.end());
  QImage bare_image(improve::COLUMN, 3000, QImage::Format_ARGB32_Premultiplied);
  const double bare_layout_ms = best_ms([&] { bare_layout(shown, improve::COLUMN, bare_image); });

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
  page._on_loaded(practice);
  page._train(track.key());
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
  std::fprintf(stderr, "active %lld, suggestions %lld, found %lld\n", active, suggestions, found);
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
