// villain_panel_shot NAME FILE [LAST_DAY]: on the active profile (as tools/demo_profile leaves it),
// opens the Population page over All Time (ending on LAST_DAY, YYYY-MM-DD, instead of today when
// given: the demo's hands run into the next year), clicks the row of NAME, and once its profile is
// drawn saves the page as PNGs (one per tab of the panel) and prints the panel's texts as JSON, one
// line: header, tabs and the Exploits page.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <iostream>
#include <string>

#include "base/iso_datetime.h"
#include "base/json_writer.h"
#include "config/logging.h"
#include "config/paths.h"
#include "config/settings.h"
#include "database/poker_database.h"
#include "ui/app/demo_data.h"
#include "ui/app/periods.h"
#include "ui/kit/app_style.h"
#include "ui/kit/async_runner.h"
#include "ui/kit/motion_switch.h"
#include "ui/kit/theme.h"
#include "ui/pages/population/population_tab.h"
#include "ui/pages/villains/villain_detail.h"

using namespace quillrake;

namespace {

base::Json texts_of(QWidget* root) {
  base::Json out = base::Json::array();
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(root)) continue;
    QString text;
    if (auto* label = qobject_cast<QLabel*>(w)) text = label->text();
    if (auto* button = qobject_cast<QPushButton*>(w)) text = button->text();
    if (!text.trimmed().isEmpty()) out.push_back(text.toStdString());
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::cerr << "usage: villain_panel_shot NAME FILE [LAST_DAY]\n";
    return 2;
  }
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ui::kit::install(app);
  app.setStyleSheet(ui::kit::STYLE);
  ui::kit::detail::set_motion_enabled(false);
  const QString name = QString::fromUtf8(argv[1]);
  try {
    config::configure_logging();
    const std::string hero = config::get_hero_name().value_or(std::string());
    database::OpenOptions open;
    if (!hero.empty()) open.hero = hero;
    database::PokerDatabase db((config::profile_data_dir() / ui::app::DB_FILE_NAME).string(), open);
    ui::app::DayRange range = ui::app::date_range("All Time");
    if (argc == 4) {
      const std::optional<base::Date> last = base::parse_date(argv[3]);
      if (!last) {
        std::cerr << "villain_panel_shot: not a day: " << argv[3] << "\n";
        return 2;
      }
      range = ui::app::date_range("All Time", *last);
    }
    ui::population::PopulationTab page(
        QString::fromStdString(hero), db,
        QString::fromStdString(config::get_currency_symbol().value_or("\u00a3")));
    page.resize(1600, 1000);
    page.show();
    page.refresh(range.first, range.second, std::nullopt, std::nullopt, QStringLiteral("cash"));
    ui::kit::wait_for_async_work(&page);
    QApplication::processEvents();
    int row = -1;
    for (int r = 0; r < page.table->rowCount(); ++r)
      if (page.table->item(r, 0) && page.table->item(r, 0)->text() == name) row = r;
    if (row < 0) {
      std::cerr << "villain_panel_shot: no row " << argv[1] << "\n";
      return 1;
    }
    page.on_select(row, 0);
    bool drawn = false;
    QObject::connect(page.detail, &ui::villains::VillainDetail::profile_drawn,
                     [&] { drawn = true; });
    if (!QTest::qWaitFor([&] { return drawn; }, 60000)) {
      std::cerr << "villain_panel_shot: the profile was not drawn\n";
      return 1;
    }
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    // The Exploits tab as FILE, then the other two beside it as FILE-similar.png, FILE-stats.png.
    const QString file = QString::fromUtf8(argv[2]);
    bool saved = page.grab().save(file, "PNG");
    const QString stem = file.endsWith(QStringLiteral(".png")) ? file.chopped(4) : file;
    const char* tabs[] = {"-similar.png", "-stats.png"};
    for (int tab = 1; tab <= 2; ++tab) {
      page.detail->below_tabs->setCurrentIndex(tab);
      for (int i = 0; i < 5; ++i) QApplication::processEvents();
      saved = page.grab().save(stem + QLatin1String(tabs[tab - 1]), "PNG") && saved;
    }
    page.detail->below_tabs->setCurrentIndex(0);
    base::Json out = base::Json::object();
    out["shown"] = texts_of(page.detail);
    out["similar"] = texts_of(page.detail->page(1)->widget());
    out["curves"] = static_cast<long long>(page.detail->series() ? 5 : 0);
    std::cout << base::write_json(out, base::JsonStyle{-1, true, false, false}) << "\n";
    ui::kit::wait_for_async_work(&page);
    return saved ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "villain_panel_shot: " << e.what() << "\n";
    return 1;
  }
}
