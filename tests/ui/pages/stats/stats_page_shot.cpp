// stats_page_shot [--db FILE --hero NAME | --demo N] [--currency SYMBOL] [--from DAY --to DAY]
//                 [--game cash|tournament] [--month YYYY-MM] FOLDER
// Draws the Stats container offscreen on a database and saves what it shows as PNGs in FOLDER:
// overall.png, position.png, position_filters.png (the Filters panel docked, a 3-bet-pot filter
// set) and monthly_report.png (the month of --month, else the current one). Without --db it
// uses the active profile's database, hero and currency; without --from and --to the hero's
// whole history. Prints the hands label and what each page drew.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/iso_datetime.h"
#include "config/logging.h"
#include "config/paths.h"
#include "config/saved_filters.h"
#include "config/settings.h"
#include "core/parsers/demo_hands.h"
#include "database/hand_import.h"
#include "database/poker_database.h"
#include "database/query_lock.h"
#include "ui/filters/filter_panel.h"
#include "ui/kit/app_style.h"
#include "ui/kit/theme.h"
#include "ui/pages/results/monthly_report_dialog.h"
#include "ui/pages/stats/stats_tab.h"

namespace {

using namespace quillrake;

// What the command line asked for. An unset field means that main() picks the default, so "not
// given" stays distinct from any real value.
struct Options {
  // Given together with hero or not at all; parse() refuses one without the other.
  std::optional<std::string> db;
  std::optional<std::string> hero;
  std::optional<std::string> currency;
  std::optional<base::Date> from, to;
  std::optional<QString> game;
  // Year and month, already checked as a real calendar month.
  std::optional<std::pair<int, int>> month;
  std::optional<int> demo;
  // The one required argument; empty means that it has not been seen yet.
  std::string folder;
};

// Walks the arguments once, each option consuming the word after it. Anything unknown, malformed
// or incomplete gives nullopt, which main() turns into the usage text.
std::optional<Options> parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // An option in last place has no value, so it matches no option branch, cannot be the folder
    // because of its dashes, and ends in the final else.
    const bool has_value = i + 1 < argc;
    if (arg == "--db" && has_value) {
      o.db = argv[++i];
    } else if (arg == "--hero" && has_value) {
      o.hero = argv[++i];
    } else if (arg == "--currency" && has_value) {
      o.currency = argv[++i];
    } else if ((arg == "--from" || arg == "--to") && has_value) {
      const auto day = base::parse_date(argv[++i]);
      if (!day) return std::nullopt;
      (arg == "--from" ? o.from : o.to) = day;
    } else if (arg == "--game" && has_value) {
      o.game = QString::fromUtf8(argv[++i]);
    } else if (arg == "--demo" && has_value) {
      int n = 0;
      const std::string_view value = argv[++i];
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
      // The whole word must be a positive number: "12x" stops before its end, "0" is below 1, and
      // a number too large for int sets the error code.
      if (ec != std::errc() || end != value.data() + value.size() || n < 1) return std::nullopt;
      o.demo = n;
    } else if (arg == "--month" && has_value) {
      // Adding a day lets the date parser check the month: "2026-03" becomes "2026-03-01", while
      // "2026-13" gives no date.
      const auto day = base::parse_date(std::string(argv[++i]) + "-01");
      if (!day) return std::nullopt;
      o.month = std::pair(day->year, day->month);
    } else if (o.folder.empty() && !arg.starts_with("--")) {
      // The first bare word is the folder; a second one falls through to the error.
      o.folder = std::string(arg);
    } else {
      return std::nullopt;
    }
  }
  // Because a hero needs a database, --hero is refused with --demo too; the demo brings its own
  // hero.
  if (o.folder.empty() || o.db.has_value() != o.hero.has_value() || (o.db && o.demo))
    return std::nullopt;
  return o;
}

// Draws the widget into an image and reports a failed write on stderr. It returns false instead of
// stopping, so the caller can go on to the next picture.
bool save(QWidget& widget, const QString& path) {
  const bool saved = widget.grab().save(path, "PNG");
  if (!saved) std::fprintf(stderr, "Could not write %s\n", qPrintable(path));
  return saved;
}

// Gives up after two minutes. The event loop keeps running meanwhile, which lets finished workers
// deliver their results.
bool wait_for(const std::function<bool()>& done) { return QTest::qWaitFor(done, 120000); }

// Lets the item views lay out their index widgets (a delayed layout) before a grab.
void settle() { QTest::qWait(200); }

}  // namespace

// Opens or generates a database, loads the Stats container once, then saves page after page,
// waiting for the background work before each new grab. Returns 2 for a bad command line, 1 if a
// wait runs out or a picture could not be written, otherwise 0.
int main(int argc, char** argv) {
  const std::optional<Options> options = parse(argc, argv);
  if (!options) {
    std::fprintf(stderr,
                 "usage: stats_page_shot [--db FILE --hero NAME] [--currency SYMBOL] "
                 "[--from DAY --to DAY] [--game cash|tournament] [--month YYYY-MM] FOLDER\n");
    return 2;
  }
  QApplication app(argc, argv);
  ui::kit::install(app);
  app.setStyleSheet(ui::kit::STYLE);
  config::configure_logging();
  // Creates missing parent folders as well.
  QDir().mkpath(QString::fromStdString(options->folder));
  const auto out = [&](const char* name) {
    return QString::fromStdString((std::filesystem::path(options->folder) / name).string());
  };

  // Declared before the database, so it is destroyed after it and the folder is removed only once
  // the demo file is no longer open.
  QTemporaryDir scratch;
  std::string db_path = options->db.value_or((config::profile_data_dir() / "qv_poker.db").string());
  std::string hero = options->hero.value_or(config::get_hero_name().value_or(""));
  if (options->demo) {
    // A demo run replaces both defaults, so it never opens the profile's own database.
    db_path = QDir(scratch.path()).filePath(QStringLiteral("demo.db")).toStdString();
    hero = std::string(core::parsers::DEMO_HERO);
  }
  const QString currency = QString::fromStdString(
      options->currency.value_or(config::get_currency_symbol().value_or("£")));
  database::OpenOptions open_options;
  open_options.hero = hero;
  database::PokerDatabase db(db_path, open_options);
  if (options->demo) {
    database::ImportOptions import;
    import.ev_iterations = 20;
    import.hero = hero;
    database::import_hands_with_outcome(db, core::parsers::generate_demo_hands(*options->demo, 7),
                                        import);
  }
  // Remembered here because the Filters panel is opened below; the stored state is written back
  // once that picture has been saved.
  const bool was_open = config::get_panel_open("by_position", false);

  base::Date from = options->from.value_or(base::Date{2000, 1, 1});
  base::Date to = options->to.value_or(base::now_local().date());
  ui::stats::StatsTab tab(QString::fromStdString(hero), db, currency);
  tab.resize(1400, 900);
  tab.show();
  tab.refresh(db, QString::fromStdString(hero), from, to, currency, std::nullopt, std::nullopt,
              options->game);
  // The render count is needed as well as the idle workers, so that a moment in which nothing is
  // running but nothing has been drawn either does not end the wait.
  if (!wait_for([&] { return tab.render_count() > 0 && !tab.has_running_workers(); })) return 1;
  QApplication::processEvents();
  std::printf("%s: %s\n", hero.c_str(), qPrintable(tab.hands_lbl->text()));

  tab.sub_tabs->setCurrentWidget(tab.overall_scroll);
  settle();
  bool ok = save(tab, out("overall.png"));

  tab.sub_tabs->setCurrentWidget(tab.position_scroll);
  settle();
  if (QTableWidget* table = tab.position_table()) {
    std::printf("By Position: %d rows, %d columns\n", table->rowCount(), table->columnCount());
  }
  // save() stands first so that it runs even after an earlier failure; with the operands swapped,
  // one failed picture would skip the others.
  ok = save(tab, out("position.png")) && ok;

  tab.show_position_filters(true);
  // The filter is set on the panel and then applied by the explicit refresh, so no click is
  // needed.
  tab.position_filters->load_spec(database::HandFilterSpec::parse(R"({"pot_type": ["3bet"]})"));
  tab.refresh_position_filtered();
  if (!wait_for([&] {
        // All three must be quiet: the debounce timer is still counting before the reload starts,
        // the panel may be busy itself, and the workers do the query. Checking the workers alone
        // could pass before they begin.
        return !tab.position_debounce()->isActive() && !tab.position_filters->busy() &&
               !tab.has_running_workers();
      }))
    return 1;
  settle();
  ok = save(tab, out("position_filters.png")) && ok;
  config::set_panel_open("by_position", was_open);

  const base::DateTime now = base::now_local();
  // Without --month the report covers the current local month.
  const auto [year, month] = options->month.value_or(std::pair(now.year, now.month));
  ui::pages::results::MonthlyReportDialog report(db, QString::fromStdString(hero), currency,
                                                 std::nullopt, year, month);
  report.show();
  // Ends on a drawn report or on a busy bar that is gone. The dialog has to be shown first,
  // because a child of a hidden window is never visible and the wait would end at once.
  if (!wait_for([&] { return report.render_count() > 0 || !report.busy_bar()->isVisible(); }))
    return 1;
  settle();
  ok = save(report, out("monthly_report.png")) && ok;
  return ok ? 0 : 1;
}
