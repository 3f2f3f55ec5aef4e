// data_analysis_shot DB PREFIX [MIN_SAMPLE MAX_CI_PP]: draws the Data Analysis page offscreen on
// the database file DB over all time (with the two bars given, else the stored ones) and saves
// PREFIX-page.png, PREFIX-info.png (the first card's explanation open), when there is a finding
// PREFIX-overlay.png (the first card's hands over the window), then PREFIX-cash-only.png (the
// page refreshed for tournaments) and PREFIX-settings.png (the settings dialog). Prints the
// page's texts.
// The settings go to a temporary data folder, never the user's.
#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/paths.h"
#include "config/settings.h"
#include "database/poker_database.h"
#include "ui/kit/app_style.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/theme.h"
#include "ui/pages/data_analysis/data_analysis_settings_dialog.h"
#include "ui/pages/data_analysis/data_analysis_tab.h"
#include "ui/pages/data_analysis/exploit_hand_list_dialog.h"

namespace kit = quillrake::ui::kit;
namespace config = quillrake::config;
using quillrake::ui::data_analysis::DataAnalysisTab;

namespace {

bool save(QWidget& window, const std::string& path) {
  // Layouts settle over a few turns of the event loop: each level posts its parent's request.
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  window.repaint();
  return window.grab().save(QString::fromStdString(path));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) {
    std::fprintf(stderr, "usage: data_analysis_shot DB PREFIX [MIN_SAMPLE MAX_CI_PP]\n");
    return 2;
  }
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QTemporaryDir home;
  setenv("XDG_DATA_HOME", home.path().toStdString().c_str(), 1);
  config::detail::reset_fixed_profile_dir();
  QApplication app(argc, argv);
  kit::install(app);
  app.setStyleSheet(kit::STYLE);
  if (argc == 5) {
    config::set_population_exploit_min_sample(std::atoi(argv[3]));
    config::set_population_exploit_max_ci(std::atof(argv[4]) / 100.0);
  }
  const std::string prefix = argv[2];

  quillrake::database::PokerDatabase db(argv[1]);
  QWidget window;
  window.setObjectName(QStringLiteral("window"));
  window.resize(1280, 1000);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* page = new DataAnalysisTab(QStringLiteral("Hero"), db, QStringLiteral("\u00a3"));
  layout->addWidget(page);
  window.show();
  {
    QEventLoop loop;
    QObject::connect(page, &DataAnalysisTab::rendered, &loop, &QEventLoop::quit);
    page->refresh({2000, 1, 1}, {2100, 12, 31}, std::nullopt, std::nullopt, QStringLiteral("cash"));
    loop.exec();
  }
  QApplication::processEvents();
  std::printf("hands_lbl: %s\n", page->hands_lbl()->text().toStdString().c_str());
  if (page->empty_state()->isVisible())
    std::printf("empty: %s\n", page->empty_state()->title_label()->text().toStdString().c_str());
  bool ok = save(window, prefix + "-page.png");
  if (!page->entries().empty()) {
    page->toggle_info(0);
    QApplication::processEvents();
    ok = save(window, prefix + "-info.png") && ok;
    page->toggle_info(0);
    {
      QEventLoop loop;
      QObject::connect(page, &DataAnalysisTab::hands_shown, &loop, &QEventLoop::quit);
      page->open_hands(0);
      loop.exec();
    }
    QApplication::processEvents();
    if (auto* popup = page->hand_list_popup()) {
      std::printf("overlay: %s / %s\n", popup->title_label()->text().toStdString().c_str(),
                  popup->count_label()->text().toStdString().c_str());
      ok = save(window, prefix + "-overlay.png") && ok;
      popup->close();
    }
  }
  // The cash-only note, and the settings dialog as it opens on the stored bars.
  page->refresh({2000, 1, 1}, {2100, 12, 31}, std::nullopt, std::nullopt,
                QStringLiteral("tournament"));
  ok = save(window, prefix + "-cash-only.png") && ok;
  quillrake::ui::data_analysis::DataAnalysisSettingsDialog dialog(
      static_cast<int>(page->min_sample()), page->max_ci());
  dialog.show();
  ok = save(dialog, prefix + "-settings.png") && ok;
  kit::wait_for_async_work(page);
  return ok ? 0 : 1;
}
