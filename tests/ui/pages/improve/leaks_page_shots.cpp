// leaks_page_shots <folder> [--db PATH]: the Leaks page hosted alone on a database (the demo
// profile's, made by tools/demo_profile, or without --db 400 demo hands of a temporary one),
// over All Time: the engine's result is computed and stored, then each view is saved as a PNG
// and its texts printed, with the first matchup card's explain panel open in a sixth shot.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "core/parsers/demo_hands.h"
#include "database/engine_cache.h"
#include "database/engine_scope.h"
#include "database/engine_store.h"
#include "database/hand_import.h"
#include "database/poker_database.h"
#include "database/query_lock.h"
#include "leaks_host.h"
#include "ui/kit/app_style.h"
#include "ui/kit/motion_switch.h"
#include "ui/kit/theme.h"

namespace {

using namespace quillrake;

// Resizes the scroll area to the height of its content, so that one picture holds the whole view,
// and reports whether the file was written.
bool save(QScrollArea* scroll, const QString& folder, const QString& name) {
  // Pending layout work has to be done before the size hint is read, and again after the resize
  // before the picture is taken.
  QApplication::processEvents();
  QWidget* inner = scroll->widget();
  // Between 400 and 4000 pixels: a hint of 250 gives 400, and one of 5200 gives 4000, which cuts
  // off the rest of the view.
  const int height = std::max(400, std::min(inner->sizeHint().height(), 4000));
  scroll->resize(scroll->width(), height);
  QApplication::processEvents();
  const QString path = QDir(folder).filePath(name);
  const bool ok = scroll->grab().save(path);
  std::printf("%s %s\n", ok ? "wrote" : "could not write", path.toUtf8().constData());
  return ok;
}

void print_texts(const QWidget* root, const QString& view) {
  std::printf("== %s\n", view.toUtf8().constData());
  for (const QLabel* label : root->findChildren<QLabel*>()) {
    if (!label->isVisibleTo(root) || label->text().isEmpty()) continue;
    std::printf("  %s\n", label->text().toUtf8().constData());
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before QApplication is made, which reads it. A platform set by the caller is kept.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  if (argc != 2 && !(argc == 4 && std::strcmp(argv[2], "--db") == 0)) {
    std::fprintf(stderr, "usage: leaks_page_shots <folder> [--db PATH]\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "could not make the folder %s\n", argv[1]);
    return 1;
  }
  ui::kit::install(app);
  app.setStyleSheet(ui::kit::STYLE);
  // Switched off before the page is built, so that no picture catches a fade or a counting number
  // halfway.
  ui::kit::detail::set_motion_enabled(false);

  // Declared before the database, so it is destroyed after it and the file is not removed while
  // still open.
  QTemporaryDir dir;
  std::string path = argc == 4 ? std::string(argv[3]) : dir.filePath("leaks.db").toStdString();
  const std::string hero(core::parsers::DEMO_HERO);
  database::PokerDatabase db(path);
  // Only the temporary database is filled. One given with --db gets no hands added, though the
  // step below may store an engine result in it.
  if (argc == 2) {
    database::ImportOptions options;
    options.ev_iterations = 20;
    options.hero = hero;
    database::import_hands_with_outcome(db, core::parsers::generate_demo_hands(400), options);
  }
  // The engine's result for All Time, stored as a run would store it.
  const database::Scope scope = database::Scope::of(hero);
  {
    const std::lock_guard<std::recursive_mutex> hold(database::query_lock());
    if (database::nodes_available(db) &&
        !database::cached_result(db, database::signature(scope)).current) {
      const database::ReadOnlyResult run = database::compute_readonly(path, scope);
      database::store_result_if_current(db, database::signature(scope), run.version, run.result);
    }
  }

  test::LeaksHost host(db, QString::fromStdString(hero));
  host.scroll()->resize(1100, 900);
  // Replaces the transparent background set by LeaksHost with the theme's colour for the pictures.
  host.scroll()->setStyleSheet(
      QStringLiteral("QScrollArea{border:none;background:%1;}").arg(QLatin1String(ui::kit::BG)));
  host.scroll()->show();
  host.refresh(ui::improve::LeaksScope{});
  ui::improve::LeaksPage* page = host.page();
  // The look-up answers through the event loop, which this wait keeps running for up to a minute.
  if (!QTest::qWaitFor([&] { return !page->has_running_workers(); }, 60000)) {
    std::fprintf(stderr, "the look-up did not answer\n");
    return 1;
  }
  bool ok = true;
  // Must match LEAKS_VIEWS() in order and number, as the loop uses the view's index to pick the
  // name.
  const char* files[] = {"opportunities.png", "matchup.png", "gto.png", "position.png",
                         "your_leaks.png"};
  for (int i = 0; i < ui::improve::LeaksPage::LEAKS_VIEWS().size(); ++i) {
    const QString& view = ui::improve::LeaksPage::LEAKS_VIEWS()[i];
    page->on_leaks_view_changed(view);
    // save() stands before `&& ok`, so the later views are still saved after one has failed.
    ok = save(host.scroll(), folder, QString::fromLatin1(files[i])) && ok;
    if (page->content() != nullptr) print_texts(page->content(), view);
  }
  page->on_leaks_view_changed(QStringLiteral("Leaks by Matchup"));
  // Without a matchup leak there is no card to open, and the five views decide the exit code.
  if (host.last_load().args.matchup_leaks.empty()) return ok ? 0 : 1;
  page->on_matchup_info_toggled(0);
  ok = save(host.scroll(), folder, QStringLiteral("matchup_explained.png")) && ok;
  return ok ? 0 : 1;
}
