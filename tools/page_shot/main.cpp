// page_shot --page NAME [--game tournament] [--period NAME] [--size WxH] --shot FILE: draws one
// page offscreen on the active profile, as the main window would show it for that filter-bar
// scope (This Month and cash unless given), saves it as a PNG and prints what it shows as one
// JSON line: the page's visible texts in reading order and the cells of its visible tables.
// For looking at a page; the names it knows are listed in pages.cpp.
#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "base/json_writer.h"
#include "config/logging.h"
#include "config/paths.h"
#include "config/settings.h"
#include "database/poker_database.h"
#include "pages.h"
#include "ui/app/demo_data.h"
#include "ui/app/periods.h"
#include "ui/kit/app_style.h"
#include "ui/kit/async_runner.h"
#include "ui/kit/motion_switch.h"
#include "ui/kit/theme.h"

namespace {

using namespace quillrake;

struct Options {
  std::string page;
  std::string game = "cash";
  std::string period{ui::app::DEFAULT_PERIOD};
  std::string shot;
  int width = 1400;
  int height = 860;
};

void usage() {
  std::string names;
  for (const auto& p : page_shot::pages())
    names += (names.empty() ? "" : ", ") + std::string(p.name);
  std::cerr << "usage: page_shot --page NAME [--game tournament] [--period NAME] [--size WxH] "
               "--shot FILE\npages: "
            << names << "\n";
}

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i + 1 >= argc) return false;
    const std::string value = argv[++i];
    if (arg == "--page") {
      o.page = value;
    } else if (arg == "--game") {
      if (value != "cash" && value != "tournament") return false;
      o.game = value;
    } else if (arg == "--period") {
      o.period = value;
    } else if (arg == "--shot") {
      o.shot = value;
    } else if (arg == "--size") {
      const auto x = value.find('x');
      if (x == std::string::npos) return false;
      o.width = std::atoi(value.substr(0, x).c_str());
      o.height = std::atoi(value.substr(x + 1).c_str());
      if (o.width < 200 || o.height < 200) return false;
    } else {
      return false;
    }
  }
  return !o.page.empty() && !o.shot.empty();
}

// Top to bottom, then left to right, as a reader meets them.
bool reading_order(const std::pair<QPoint, std::string>& a,
                   const std::pair<QPoint, std::string>& b) {
  if (a.first.y() != b.first.y()) return a.first.y() < b.first.y();
  return a.first.x() < b.first.x();
}

base::Json visible_texts(QWidget* page) {
  std::vector<std::pair<QPoint, std::string>> texts;
  const auto add = [&](QWidget* w, const QString& text) {
    if (text.trimmed().isEmpty()) return;
    texts.emplace_back(w->mapTo(page, QPoint(0, 0)), text.toStdString());
  };
  for (QWidget* w : page->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(page)) continue;
    if (auto* label = qobject_cast<QLabel*>(w)) add(w, label->text());
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      // As shown: "&&" is an ampersand, a single "&" marks a shortcut.
      QString text = button->text();
      text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
      text.remove(QLatin1Char('&'));
      text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
      add(w, text);
    }
  }
  std::stable_sort(texts.begin(), texts.end(), reading_order);
  base::Json out = base::Json::array();
  for (const auto& t : texts) out.push_back(t.second);
  return out;
}

base::Json visible_tables(QWidget* page) {
  base::Json out = base::Json::array();
  for (QTableWidget* table : page->findChildren<QTableWidget*>()) {
    if (!table->isVisibleTo(page)) continue;
    base::Json headers = base::Json::array();
    for (int c = 0; c < table->columnCount(); ++c) {
      const QTableWidgetItem* h = table->horizontalHeaderItem(c);
      headers.push_back(h ? h->text().toStdString() : std::string());
    }
    base::Json rows = base::Json::array();
    for (int r = 0; r < table->rowCount(); ++r) {
      base::Json row = base::Json::array();
      for (int c = 0; c < table->columnCount(); ++c) {
        const QTableWidgetItem* item = table->item(r, c);
        row.push_back(item ? item->text().toStdString() : std::string());
      }
      rows.push_back(std::move(row));
    }
    base::Json t = base::Json::object();
    t["headers"] = std::move(headers);
    t["rows"] = std::move(rows);
    out.push_back(std::move(t));
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    usage();
    return 2;
  }
  const auto entry = std::find_if(page_shot::pages().begin(), page_shot::pages().end(),
                                  [&](const auto& p) { return p.name == options.page; });
  if (entry == page_shot::pages().end()) {
    usage();
    return 2;
  }
  // Offscreen unless a display was chosen.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ui::kit::install(app);
  app.setStyleSheet(ui::kit::STYLE);
  // The shot shows every animation's end.
  ui::kit::detail::set_motion_enabled(false);
  try {
    config::configure_logging();
    const std::string hero = config::get_hero_name().value_or(std::string());
    database::OpenOptions open;
    if (!hero.empty()) open.hero = hero;
    database::PokerDatabase db((config::profile_data_dir() / ui::app::DB_FILE_NAME).string(), open);
    const ui::app::DayRange range = ui::app::date_range(options.period);
    page_shot::PageScope scope;
    scope.db = &db;
    scope.hero = QString::fromStdString(hero);
    scope.d_from = range.first;
    scope.d_to = range.second;
    scope.currency = QString::fromStdString(config::get_currency_symbol().value_or("\u00a3"));
    scope.game_type = QString::fromStdString(options.game);

    std::unique_ptr<QWidget> page(entry->open(scope));
    page->setStyleSheet(ui::kit::STYLE);
    page->resize(options.width, options.height);
    page->show();
    ui::kit::wait_for_async_work(page.get());
    // Let the drawn page settle: layouts, the splitter's fit, queued replots.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    const bool saved = page->grab().save(QString::fromStdString(options.shot), "PNG");
    base::Json out = base::Json::object();
    out["page"] = options.page;
    out["game"] = options.game;
    out["period"] = options.period;
    out["from"] = base::format_date(range.first);
    out["to"] = base::format_date(range.second);
    out["texts"] = visible_texts(page.get());
    out["tables"] = visible_tables(page.get());
    // One line, the texts as they read (£ and — unescaped).
    std::cout << base::write_json(out, base::JsonStyle{-1, true, false, false}) << "\n";
    page.reset();
    db.close();
    if (!saved) {
      std::cerr << "page_shot: could not write " << options.shot << "\n";
      return 1;
    }
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "page_shot: " << e.what() << "\n";
    return 1;
  }
}
