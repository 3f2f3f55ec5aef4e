// trend_page_shots DIR: the Trend page, its Customise dialog and both reports on a fresh Demo
// profile, drawn offscreen and saved as PNGs in DIR to look at; their texts go to stdout.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "core/parsers/demo_hands.h"
#include "database/poker_database.h"
#include "ui/app/demo_data.h"
#include "ui/app/periods.h"
#include "ui/kit/app_style.h"
#include "ui/kit/plot.h"
#include "ui/kit/theme.h"
#include "ui/pages/results/tilt_report_dialog.h"
#include "ui/pages/stats/deviation_backtest_dialog.h"
#include "ui/pages/stats/stat_picker_dialog.h"
#include "ui/pages/stats/trend_page.h"

namespace {

using namespace quillrake;

// Parsing the HTML as a document drops the tags and decodes the entities. QTextDocument holds a
// line break inside a paragraph as U+2028, so that character is turned into a newline for the
// terminal.
QString plain(const QString& html) {
  QTextDocument doc;
  doc.setHtml(html);
  return doc.toPlainText().replace(QChar(0x2028), QLatin1Char('\n'));
}

// A failed save is reported and returned rather than ending the run, so the remaining pictures are
// still tried.
bool save(QWidget& widget, const QString& dir, const QString& name) {
  const QString path = QDir(dir).filePath(name);
  QCoreApplication::processEvents();  // lay out what the last drawing added
  const bool ok = widget.grab().save(path);
  std::cout << (ok ? "saved " : "could not save ") << path.toStdString() << "\n";
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: trend_page_shots DIR\n");
    return 2;
  }
  // Must come before QApplication, which picks its platform plugin on construction. A platform
  // already set in the environment is kept.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  ui::kit::install(app);
  app.setStyleSheet(ui::kit::STYLE);
  const QString out = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(out);

  // Declared before the database, so it is destroyed after it: the directory is removed only once
  // db is gone.
  QTemporaryDir profile;
  // The demo hands are written first, and the database is then opened on the file of that name in
  // the same directory.
  ui::app::regenerate_demo_data(profile.path().toStdString());
  database::PokerDatabase db(
      (std::filesystem::path(profile.path().toStdString()) / ui::app::DB_FILE_NAME).string());
  const QString hero = QString::fromUtf8(core::parsers::DEMO_HERO.data());
  bool ok = true;

  // Builds a new page per picture, loads the period and waits for its first drawing. On a timeout
  // it returns false without saving.
  const auto draw = [&](std::vector<std::string> ids, std::string_view period,
                        const QString& name) {
    const auto [from, to] = ui::app::date_range(period);
    ui::stats::TrendPage page(db, hero, std::move(ids), 14);
    page.resize(1000, 640);
    page.show();
    page.refresh(db, hero, ui::stats::TrendScope::days(from, to));
    // The page is new, so any count above zero means that this load has been drawn.
    if (!QTest::qWaitFor([&] { return page.render_count() > 0; }, 60000)) return false;
    std::cout << period << ": " << page.trend_info_lbl->text().toStdString() << "\n";
    if (!page.trend_hint_lbl->isHidden())
      std::cout << "  hint: " << page.trend_hint_lbl->text().toStdString() << "\n";
    if (page.trend_plot->isVisible() && !page.trend_curve_specs().empty()) {
      // The read-out over the middle bucket, as the pointer would show it.
      page.trend_plot->replot();
      // Buckets sit at x = 1, 2, 3 and so on. The whole-number division picks the middle one: 5
      // buckets give 3, 4 buckets give 2.
      const double mid = static_cast<double>((page.trend_bucket_starts().size() + 1) / 2);
      page.trend_crosshair->show_at(
          QPointF(page.trend_plot->xAxis->coordToPixel(mid),
                  static_cast<double>(page.trend_plot->axisRect()->rect().center().y())));
    }
    return save(page, out, name);
  };
  // The call stands before "&& ok" so that it runs even after an earlier failure; the other way
  // round would skip it.
  ok = draw({"vpip", "pfr", "three_bet"}, "This Month", "trend_this_month.png") && ok;
  ok = draw({"vpip", "pfr", "three_bet"}, "This Year", "trend_this_year.png") && ok;
  ok = draw({"vpip"}, "This Year", "trend_vpip_band.png") && ok;
  ok = draw({}, "This Year", "trend_none_picked.png") && ok;

  const auto [from, to] = ui::app::date_range("This Year");
  {
    ui::stats::DeviationBacktestDialog dialog(db, hero, from, to, {"vpip", "pfr", "three_bet"}, 14);
    dialog.show();
    ok = QTest::qWaitFor([&] { return dialog.render_count() > 0; }, 60000) && ok;
    for (const QLabel* card : dialog.card_labels())
      std::cout << plain(card->text()).toStdString() << "\n--\n";
    ok = save(dialog, out, "backtest.png") && ok;
  }
  {
    ui::pages::results::TiltReportDialog dialog(db, hero, from, to);
    dialog.show();
    ok = QTest::qWaitFor([&] { return dialog.render_count() > 0; }, 60000) && ok;
    // Without a card only the picture is saved, as there is no text to print.
    if (dialog.card_label() != nullptr)
      std::cout << plain(dialog.card_label()->text()).toStdString() << "\n"
                << dialog.note_label()->text().toStdString() << "\n";
    ok = save(dialog, out, "tilt.png") && ok;
  }
  {
    // Nothing is waited for here; save() handles the pending events before it grabs the dialog.
    ui::stats::StatPickerDialog dialog(ui::stats::trend_options_picker(),
                                       {"vpip", "pfr", "three_bet"}, 14);
    dialog.show();
    ok = save(dialog, out, "trend_options.png") && ok;
  }
  // Exit code 1 means that a wait or a save failed, 2 a wrong call.
  return ok ? 0 : 1;
}
