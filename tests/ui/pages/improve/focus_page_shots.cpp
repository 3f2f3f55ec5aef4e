// focus_page_shots <folder>: draws the Focus page's states on a temporary profile and saves them
// as list.png (every kind of card, the section open), empty.png (no strong leaks),
// and incomplete.png, for looking at them (the practice screens: training_panel_shots).
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cstdio>
#include <string>
#include <vector>

#include "core/coaching/leak_families.h"
#include "database/focus_store.h"
#include "database/poker_database.h"
#include "ui/kit/theme.h"
#include "ui/pages/improve/card_kit/css_text.h"
#include "ui/pages/improve/card_kit/fonts.h"
#include "ui/pages/improve/focus_page.h"
#include "ui/pages/improve/training_panel.h"

namespace coaching = quillrake::core::coaching;
namespace database = quillrake::database;
namespace improve = quillrake::ui::improve;
namespace card_kit = quillrake::ui::card_kit;

namespace {

// The margin on each side of the page. The window is made 2 * PAD wider than the column to make up
// for it.
constexpr int PAD = 16;

/// The page's background behind the column.
class Backdrop : public QWidget {
 protected:
  // grab() paints through this handler too, so the margins in the pictures get the background
  // colour.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(quillrake::ui::kit::BG));
  }
};

// The level decides the evidence. From 3 up a finding gets High confidence, a solver comparison
// and a benchmark of 41.0; below that it gets Medium, a pool comparison and no benchmark. The
// benchmark's rate and name are set or empty together.
coaching::Leak finding(const std::string& id, const std::string& family, const std::string& where,
                       long long level, std::vector<std::string> tags) {
  coaching::Leak leak;
  leak.leak_id = id;
  leak.family = family;
  leak.where = where;
  leak.direction = "high";
  leak.level = level;
  leak.confidence = level >= 3 ? "High" : "Medium";
  leak.comparison = level >= 3 ? "solver" : "pool";
  leak.sample = 420;
  leak.hero_rate = 58.0;
  leak.pool_rate = 44.0;
  leak.benchmark_rate = level >= 3 ? std::optional<double>(41.0) : std::nullopt;
  leak.benchmark_name = level >= 3 ? std::optional<std::string>("Solver") : std::nullopt;
  leak.frequency_per_1000 = 24.0;
  leak.street = "PREFLOP";
  leak.tags = std::move(tags);
  return leak;
}

database::TrackRow track(const coaching::Leak& leak, const std::string& status) {
  database::TrackRow row;
  row.stored.key = database::question_for_leak(leak).key();
  row.stored.status = status;
  row.stored.cycle = 1;
  row.stored.baseline_k = 120;
  row.stored.baseline_n = 210;
  row.stored.target_source = "solver";
  row.stored.target_value = 41;
  row.stored.target_lo = 38;
  row.stored.target_hi = 44;
  row.stored.focus_started_at = "2024-01-10T10:00:00";
  row.leak = leak;
  // The numbers fit together: 30 of 64 is 46.9%, and 64 with 26 more makes 90. Each track gets
  // them, whatever its status.
  row.progress = database::TrackProgress{30, 64, 46.9, 90, 26, std::nullopt, std::nullopt};
  return row;
}

bool save(QWidget& window, const QString& folder, const char* name) {
  QApplication::processEvents();
  const int w = window.width();
  // Wrapped text gets taller as the column gets narrower, so the height is worked out for the
  // width the window has now. The events run before this let the newest drawing settle into the
  // layout, and those run after the resize let it take effect before the grab.
  const int h = window.layout()->hasHeightForWidth() ? window.layout()->totalHeightForWidth(w)
                                                     : window.sizeHint().height();
  window.resize(w, h);
  QApplication::processEvents();
  const QString path = QDir(folder).filePath(QString::fromLatin1(name));
  const bool ok = window.grab().save(path);
  std::printf("%s %s\n", ok ? "wrote" : "could not write", path.toUtf8().constData());
  return ok;
}

}  // namespace

// The application object is created before argc is tested because it takes Qt's own options out of
// the arguments, which leaves the folder to be counted. The exit code is 2 for wrong usage, 1 when
// the folder or a picture can't be written, and 0 otherwise.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: focus_page_shots <folder>\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(folder)) return 1;
  card_kit::load_fonts();
  // Declared before the database, so the database is destroyed first and the folder removed after
  // it.
  QTemporaryDir dir;
  database::PokerDatabase db((dir.path() + "/shots.db").toStdString());

  // CO and MP share this tag, so the related line has a common theme to name.
  const std::string tag = coaching::CLUSTER_TITLES.front().first;
  const coaching::Leak bb = finding("fold_vs_open:matchup=BB vs BTN", "fold_vs_open", "BB vs BTN",
                                    3, {"passive_preflop"});
  const coaching::Leak co = finding("rfi:position=CO", "rfi", "CO", 2, {tag});
  const coaching::Leak mp = finding("rfi:position=MP", "rfi", "MP", 2, {tag});
  const coaching::Leak btn = finding("rfi:position=BTN", "rfi", "BTN", 2, {});

  improve::FocusPageLoad load;
  load.state = "ready";
  load.result = coaching::EngineResult{};
  load.result->opportunities = {bb, co};
  load.model = database::FocusModel{};
  // Refers into load.model, so the optional mustn't be assigned again while the model is being
  // filled.
  database::FocusModel& model = *load.model;
  model.hands_per_week = 900;
  model.active.push_back(track(bb, "working"));
  database::TrackRow paused = track(
      finding("fold_vs_open:matchup=SB vs BTN", "fold_vs_open", "SB vs BTN", 3, {}), "paused");
  model.paused.push_back(paused);
  coaching::Suggestion s;
  s.leak = co;
  s.key = database::question_for_leak(co).key();
  s.required = 150;
  s.related = {mp};
  model.suggestions.push_back(s);
  database::HistoryEntry resolved;
  resolved.track = track(btn, "resolved");
  resolved.track.stored.resolved_at = "2024-03-02T10:00:00";
  resolved.final_rate = 40.0;
  resolved.final_n = 180;
  model.just_resolved.push_back(resolved);
  model.history.push_back(resolved);
  database::TrackRow deliberate =
      track(finding("rfi:position=UTG", "rfi", "UTG", 2, {}), "deliberate");
  deliberate.stored.deliberate_note = "NL25 pool folds too much";
  model.deliberate.push_back(deliberate);
  model.watching.push_back(track(finding("rfi:position=SB", "rfi", "SB", 1, {}), "watching"));
  load.records = database::TrainingRecordMap{};

  // Declared after the database: the layout makes the window the page's parent, so the page is
  // destroyed with it while the database still exists.
  Backdrop window;
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(PAD, PAD, PAD, PAD);
  improve::FocusPageSeams seams;
  // Returns no records and does no work, so the pictures don't depend on a preparation.
  seams.prepare = [](const std::string&, const std::string&, const database::StopCheck&) {
    return std::optional<database::PreparedRecords>{};
  };
  auto* page = new improve::FocusPage(
      QStringLiteral("Hero"), db, [](const coaching::Leak&) {},
      [](const coaching::Leak&, const improve::MixGrid&) {}, nullptr, std::move(seams));
  // Analyses end for good here, so the stale load further down can't start one and change what is
  // drawn.
  page->stop_analysis();
  layout->addWidget(page);
  window.resize(improve::COLUMN + 2 * PAD, 600);
  window.show();

  page->on_loaded(load);
  // The first card in full, the section open.
  for (auto* t : page->findChildren<card_kit::CssText*>())
    for (const card_kit::Run& run : t->runs())
      if (run.link && (run.text.startsWith(QStringLiteral("1 · ")))) run.link();
  // Opening the card replaces widgets, so pending events are run and the texts are then looked up
  // afresh for the second link.
  QApplication::processEvents();
  for (auto* t : page->findChildren<card_kit::CssText*>())
    for (const card_kit::Run& run : t->runs())
      if (run.link && run.text.startsWith(QStringLiteral("Everything Quillrake found"))) run.link();
  bool ok = save(window, folder, "list.png");

  improve::FocusPageLoad empty;
  empty.state = "stale";
  empty.result = coaching::EngineResult{};
  empty.model = database::FocusModel{};
  empty.records = database::TrainingRecordMap{};
  page->on_loaded(empty);
  // save() stands before && so that a failure with one picture doesn't keep the next from being
  // drawn.
  ok = save(window, folder, "empty.png") && ok;

  // An incomplete load needs only the status and the hand count, from which the text gives a
  // reason and an estimate.
  improve::FocusPageLoad incomplete;
  incomplete.state = "incomplete";
  incomplete.nodes_status = "stale";
  incomplete.hand_count = 48210;
  page->on_loaded(incomplete);
  ok = save(window, folder, "incomplete.png") && ok;
  return ok ? 0 : 1;
}
