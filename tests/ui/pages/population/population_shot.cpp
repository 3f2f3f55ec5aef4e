// population_shot DIR: the Population page on the demo hands (All Time) as the program shows it
// after Ctrl+5, then with "Fish 🐟" chosen and the villain panel's frame drawn for the pooled
// group's graph, the same with the graph folded, and the Pool Insights report; four PNGs in DIR.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <cstdio>

#include "core/parsers/demo_hands.h"
#include "database/hand_import.h"
#include "database/poker_database.h"
#include "database/villain_queries.h"
#include "ui/kit/app_style.h"
#include "ui/kit/async_runner.h"
#include "ui/kit/theme.h"
#include "ui/pages/population/pool_insights_dialog.h"
#include "ui/pages/population/population_tab.h"
#include "ui/pages/villains/results_strip.h"
#include "ui/pages/villains/villain_detail.h"

using namespace quillrake;

// Exits with 2 on a wrong argument count, 1 if a picture could not be saved, and 0 otherwise.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: population_shot DIR\n");
    return 2;
  }
  QApplication app(argc, argv);
  ui::kit::install(app);
  app.setStyleSheet(ui::kit::STYLE);
  const QDir out(QString::fromLocal8Bit(argv[1]));

  // Declared before the database and the page, so it is destroyed after them: the database file is
  // closed before its directory is removed.
  QTemporaryDir home;
  database::PokerDatabase db((home.path() + "/qv_poker.db").toStdString());
  database::ImportOptions options;
  options.ev_iterations = 1;
  options.hero = std::string(core::parsers::DEMO_HERO);
  database::import_hands_with_outcome(db, core::parsers::generate_demo_hands(), options);

  const QString hero = QString::fromUtf8(core::parsers::DEMO_HERO.data());
  ui::population::PopulationTab page(hero, db, QStringLiteral("$"));
  page.resize(1400, 860);
  page.show();
  const base::Date from{2000, 1, 1};
  const base::Date to{2099, 12, 31};
  page.refresh(from, to, std::nullopt, std::nullopt, QStringLiteral("cash"));
  // refresh() loads in the background. A grab taken before this wait could show the page without
  // its rows.
  ui::kit::wait_for_async_work(&page);
  QCoreApplication::processEvents();
  bool ok = page.grab().save(out.filePath("population_page.png"), "PNG");

  // Choosing a type pins a pooled row on top, so the selection of row 0 below picks the whole
  // group and not one player.
  page.type_filter()->setCurrentText(QStringLiteral("Fish \U0001F41F"));
  page.on_select(0, 0);
  // The group's profile loads in the background: drawn before the frame is filled below.
  ui::kit::wait_for_async_work(&page);
  QCoreApplication::processEvents();
  ui::villains::VillainDetail& panel = *page.detail;
  std::vector<std::string> names;
  for (const QString& n : panel.current_group()) names.push_back(n.toStdString());
  // This query runs here on the calling thread, so its result can be handed to the panel without
  // another wait.
  const database::VillainGraphResult graph = database::villain_group_graph_query(
      db, hero.toStdString(), database::Scope::group_of(names).during(from, to));
  panel.show_content();
  panel.name_lbl()->setText(panel.current_name());
  panel.set_graph(graph.graph);
  panel.strip()->set_results(graph.graph.total, graph.villain_total, graph.hero_total,
                             QStringLiteral("$"));
  // The extra 1600 pixels give the panel something to scroll. The layout hands the widget to its
  // parent widget, so it is not deleted here.
  auto* tall = new QWidget;
  tall->setFixedHeight(1600);
  panel.exploits_layout()->addWidget(tall);
  QCoreApplication::processEvents();
  // save() stands left of the && so that this picture is still written after an earlier one
  // failed.
  ok = page.grab().save(out.filePath("population_fish.png"), "PNG") && ok;

  QScrollBar* bar = panel.page(0)->verticalScrollBar();
  (void)QTest::qWaitFor([&] { return bar->maximum() > 1000; }, 2000);
  // A scroll bar clamps its value to its maximum, so 300 is set only after the wait above has seen
  // the range grow.
  bar->setValue(300);
  (void)QTest::qWaitFor([&] { return panel.folded() && panel.fold_animation() == nullptr; }, 2000);
  QCoreApplication::processEvents();
  ok = page.grab().save(out.filePath("population_folded.png"), "PNG") && ok;

  // The dialog is a local with the page as parent. Being declared later, it is destroyed first, so
  // the page never deletes it.
  ui::population::PoolInsightsDialog dialog(db, hero, from, to, std::nullopt, std::nullopt, &page);
  dialog.show();
  (void)QTest::qWaitFor([&] { return dialog.finished(); }, 20000);
  QCoreApplication::processEvents();
  ok = dialog.grab().save(out.filePath("pool_insights.png"), "PNG") && ok;
  if (!ok) std::fprintf(stderr, "Could not write the pictures to %s\n", argv[1]);
  ui::kit::wait_for_async_work(&page);
  return ok ? 0 : 1;
}
