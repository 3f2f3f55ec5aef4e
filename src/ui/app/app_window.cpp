/*
 * Builds the main window, keeps the sidebar and the pages in step, and shuts background work down
 * on close. The constructor creates the header, pages and sidebar, connects them, then sets up the
 * imports and starts the filter chain that fills the pages. Navigation runs both ways over the
 * pages_ table: show_page turns a sidebar choice into a tab change, and sync_sidebar turns a tab
 * change into a sidebar mark. The folder warning and the no-hands banner are recomputed from the
 * current settings and database at each call. closeEvent depends on its order of steps.
 */
#include "ui/app/app_window.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>

#include "base/number_text.h"
#include "config/logging.h"
#include "config/profiles.h"
#include "config/settings.h"
#include "core/parsers/hand_history_scanner.h"
#include "database/poker_database.h"
#include "database/query_lock.h"
#include "ui/app/game_type_toggle.h"
#include "ui/app/tour_overlay.h"
#include "ui/app/window_import_glue.h"
#include "ui/dialogs/update_controller.h"
#include "ui/kit/activity.h"
#include "ui/kit/guarded.h"
#include "ui/kit/header_banner.h"
#include "ui/kit/loading_bar.h"
#include "ui/kit/sidebar_nav.h"
#include "ui/kit/theme.h"
#include "ui/pages/data_analysis/data_analysis_tab.h"
#include "ui/pages/population/population_tab.h"
#include "ui/pages/results/monthly_report_dialog.h"
#include "ui/pages/results/overview_tab.h"
#include "ui/pages/results/sessions_tab.h"
#include "ui/pages/stats/stats_tab.h"

namespace quillrake::ui::app {

namespace {

// The logo row's height and the banner's, which also runs behind the 52 px filter bar.
constexpr int LOGO_ROW_HEIGHT = 76;
// The sum of the two rows: 76 for the logo row and 52 for the filter bar. A change to either row
// must be carried over here, because the header's height is fixed.
constexpr int HEADER_HEIGHT = 128;

// The default profile shows the bare program name; another profile adds its display name after a
// dash.
QString window_title() {
  const std::string name = config::get_active_display_name();
  if (name == config::DEFAULT_DISPLAY_NAME) return QStringLiteral("Quillrake");
  return QStringLiteral("Quillrake — ") + QString::fromStdString(name);
}

}  // namespace

AppWindow::AppWindow(const QString& hero_name, database::PokerDatabase& database,
                     const QString& currency_symbol, QWidget* parent)
    : QMainWindow(parent),
      hero(hero_name),
      db(database),
      currency(currency_symbol),
      last_period_text_(
          QString::fromUtf8(DEFAULT_PERIOD.data(), static_cast<qsizetype>(DEFAULT_PERIOD.size()))) {
  // Without this, Qt would not deliver drag and drop events to the window, and dropped hand files
  // would not reach dropEvent.
  setAcceptDrops(true);
  setWindowTitle(window_title());
  setMinimumSize(1300, 800);
  resize(1680, 1000);

  updates_ = new dialogs::UpdateController(this);
  build_menus();

  auto* central = new QWidget(this);
  auto* root = new QVBoxLayout(central);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  header_ = new kit::HeaderBanner(central, LOGO_ROW_HEIGHT);
  header_->setFixedHeight(HEADER_HEIGHT);
  auto* header_rows = new QVBoxLayout(header_);
  header_rows->setContentsMargins(0, 0, 0, 0);
  header_rows->setSpacing(0);

  auto* logo_row = new QWidget(header_);
  logo_row->setObjectName(QStringLiteral("logo_row"));
  // The ID selector keeps the style on this row instead of passing it on to the labels inside, and
  // the transparent background lets the banner show through.
  logo_row->setStyleSheet(QStringLiteral("QWidget#logo_row { background: transparent; }"));
  logo_row->setFixedHeight(LOGO_ROW_HEIGHT);
  auto* logo_layout = new QHBoxLayout(logo_row);
  logo_layout->setContentsMargins(24, 0, 24, 0);
  logo_layout->addStretch(1);
  folder_warning_lbl_ = kit::lbl(QString(), 12, kit::RED);
  folder_warning_lbl_->setToolTip(QStringLiteral("File > Manage Hand History Folders to fix this"));
  folder_warning_lbl_->hide();
  logo_layout->addWidget(folder_warning_lbl_);
  logo_layout->addSpacing(12);
  // No worker exists yet, so the first count needs no lock.
  header_hands_lbl_ = kit::lbl(hands_text(db.hand_count(std::string("cash"))), 12, kit::WHITE);
  logo_layout->addWidget(header_hands_lbl_);
  header_rows->addWidget(logo_row);
  header_rows->addWidget(build_filter_bar());
  root->addWidget(header_);

  loading_bar_ = new kit::LoadingBar(header_);

  // The pages are created without a parent; addTab below moves them into tabs_, which then owns
  // and deletes them.
  tab_overview_ = new pages::results::OverviewTab();
  tab_overview_->set_monthly_report_opener(
      [](QWidget* over, database::PokerDatabase& report_db, const QString& report_hero,
         const QString& report_currency, const std::optional<QString>& site) {
        pages::results::open_monthly_report(report_db, report_hero, report_currency, site, over);
      });
  tab_sessions_ = new pages::results::SessionsTab();
  tab_stats_ = new stats::StatsTab(hero, db, currency);
  tab_population_ = new population::PopulationTab(hero, db, currency);
  tab_data_analysis_ = new data_analysis::DataAnalysisTab(hero, db, currency);
  connect(tab_stats_, &stats::StatsTab::rebuildRequested, this,
          kit::guarded([this] { rebuild_stats_database(); }));
  tabs_ = new QTabWidget(central);
  tabs_->addTab(tab_overview_, QStringLiteral("  Overview  "));
  tabs_->addTab(tab_sessions_, QStringLiteral("  Sessions  "));
  tabs_->addTab(tab_stats_, QStringLiteral("  Stats  "));
  tabs_->addTab(tab_population_, QStringLiteral("  Population  "));
  tabs_->addTab(tab_data_analysis_, QStringLiteral("  Data Analysis  "));

  build_no_hands_banner();

  // The sidebar takes the place of both tab bars, so the tab widgets serve as plain page stacks.
  tabs_->tabBar()->hide();
  tab_stats_->sub_tabs->tabBar()->hide();
  tab_stats_->sub_tabs->setStyleSheet(QStringLiteral("QTabWidget::pane { border: none; }"));
  tab_stats_->layout()->setSpacing(0);
  // Maps each sidebar position to a tab and, inside Stats, to a sub-page. The "stats" and
  // "improve" sections share tab_stats_, so the sub-page is what tells them apart: overview_scroll
  // means improve/leaks, overall_scroll means stats/overall. A new sub-page needs an entry here,
  // or show_page cannot open it and sync_sidebar cannot mark it.
  pages_ = {
      {QStringLiteral("overview"), QString(), tab_overview_, nullptr},
      {QStringLiteral("sessions"), QString(), tab_sessions_, nullptr},
      {QStringLiteral("stats"), QStringLiteral("overall"), tab_stats_, tab_stats_->overall_scroll},
      {QStringLiteral("stats"), QStringLiteral("position"), tab_stats_,
       tab_stats_->position_scroll},
      {QStringLiteral("stats"), QStringLiteral("trend"), tab_stats_, tab_stats_->trend_page},
      {QStringLiteral("improve"), QStringLiteral("leaks"), tab_stats_, tab_stats_->overview_scroll},
      {QStringLiteral("improve"), QStringLiteral("study"), tab_stats_, tab_stats_->study_scroll},
      {QStringLiteral("population"), QString(), tab_population_, nullptr},
      {QStringLiteral("data_analysis"), QString(), tab_data_analysis_, nullptr},
  };

  sidebar_ = new kit::SidebarNav(central);
  // Restored before collapsedChanged is connected, so that loading the saved state cannot write it
  // back to the settings.
  sidebar_->set_collapsed(config::get_sidebar_collapsed());
  connect(sidebar_, &kit::SidebarNav::navigated, this,
          kit::guarded(
              [this](const QString& section, const QString& sub) { show_page(section, sub); }));
  connect(sidebar_, &kit::SidebarNav::collapsedChanged, this,
          kit::guarded([](bool collapsed) { config::set_sidebar_collapsed(collapsed); }));
  // Connected after the tabs are added, since adding the first tab already changes the current
  // one, and sync_sidebar needs both pages_ and sidebar_ to be ready.
  connect(tabs_, &QTabWidget::currentChanged, this, kit::guarded([this](int) { sync_sidebar(); }));
  connect(tab_stats_->sub_tabs, &QTabWidget::currentChanged, this,
          kit::guarded([this](int) { sync_sidebar(); }));

  auto* body = new QHBoxLayout();
  body->setContentsMargins(16, 12, 16, 16);
  body->setSpacing(16);
  body->addWidget(sidebar_);
  auto* column = new QVBoxLayout();
  column->setSpacing(12);
  // The banner shares a column with the pages, so while hidden it takes no room and the pages fill
  // the height.
  column->addWidget(no_hands_banner_);
  column->addWidget(tabs_, 1);
  body->addLayout(column, 1);
  root->addLayout(body, 1);
  setCentralWidget(central);

  refresh_shortcut_ = new QShortcut(QKeySequence(QStringLiteral("Ctrl+R")), this);
  // The shortcuts follow the order of SECTIONS: index 0 gets Ctrl+1, index 1 gets Ctrl+2.
  // Reordering the sections therefore moves their keys too. Each lambda holds its own copy of the
  // section id, because it outlives the loop pass.
  for (size_t i = 0; i < kit::SECTIONS.size(); ++i) {
    auto* shortcut = new QShortcut(
        QKeySequence(QStringLiteral("Ctrl+") + QString::fromStdString(std::to_string(i + 1))),
        this);
    const QString section = QString::fromUtf8(kit::SECTIONS[i].id);
    connect(shortcut, &QShortcut::activated, this,
            kit::guarded([this, section] { sidebar_->go(section); }));
  }

  // refresh_btn_ is dereferenced here, so the button must exist by now. The steps below rely on
  // imports_: update_folder_warning asks it about the watched folders, so the live watch is
  // applied first. The period step comes last because it starts the chain that ends in
  // apply_filters, which refreshes every page built above.
  imports_ = new WindowImportGlue(*this, *refresh_btn_);
  connect_imports();
  apply_live_watch();
  update_folder_warning();
  update_no_hands_banner();
  _on_period_changed();
}

AppWindow::~AppWindow() = default;

QString AppWindow::hands_text(long long count) const {
  return QStringLiteral("Hero: ") + hero + QStringLiteral("  |  ") +
         QString::fromStdString(base::grouped_int(count)) + QStringLiteral(" hands loaded");
}

void AppWindow::build_no_hands_banner() {
  no_hands_banner_ = new QFrame(centralWidget());
  no_hands_banner_->setObjectName(QStringLiteral("no_hands_banner"));
  // QLabel derives from QFrame, so a rule for plain QFrame would also draw the border and
  // background around the text inside; the object name limits it to the banner.
  no_hands_banner_->setStyleSheet(
      QStringLiteral("QFrame#no_hands_banner { background: %1; border: 1px solid %2; "
                     "border-radius: 6px; }")
          .arg(QLatin1String(kit::BG2), QLatin1String(kit::BORDER)));
  auto* row = new QHBoxLayout(no_hands_banner_);
  row->setContentsMargins(16, 10, 16, 10);
  row->addWidget(kit::lbl(
      QStringLiteral("No hands imported yet — new hands are picked up automatically once you "
                     "play. Downloaded your hands (GGPoker, CoinPoker)? Import the files or drop "
                     "them here."),
      13, kit::TEXT, false, true));
  row->addStretch(1);
  banner_import_btn_ = new QPushButton(QStringLiteral("Import Hand Files..."), no_hands_banner_);
  banner_manage_btn_ =
      kit::secondary(new QPushButton(QStringLiteral("Manage Folders..."), no_hands_banner_));
  for (QPushButton* b : {banner_import_btn_, banner_manage_btn_}) {
    b->setCursor(Qt::PointingHandCursor);
    row->addWidget(b);
  }
  // Stays hidden until update_no_hands_banner has counted the hands at the end of the constructor,
  // when the frame already sits in the layout.
  no_hands_banner_->hide();
}

// Matches both parts exactly, so ("stats", "") finds nothing although "stats" has sub-pages;
// show_page uses this to detect such sections. The result points into pages_ and is valid as long
// as that vector is not changed.
const AppWindow::PageEntry* AppWindow::find_page(const QString& section, const QString& sub) const {
  for (const PageEntry& e : pages_) {
    if (e.section == section && e.sub == sub) return &e;
  }
  return nullptr;
}

void AppWindow::show_page(const QString& section, const QString& sub) {
  QString target = sub;
  // An empty sub is kept for a section like "overview", which is registered that way. "stats" has
  // no such entry, so the sidebar's remembered sub, say "trend", is taken instead.
  if (target.isEmpty() && find_page(section, QString()) == nullptr) target = sidebar_->sub(section);
  const PageEntry* entry = find_page(section, target);
  if (entry == nullptr) return;
  // Both switches can emit currentChanged and run sync_sidebar in between. Going from Overview to
  // improve/study while Stats still holds its overall page first marks stats/overall, then
  // improve/study. The target was settled before this, so the passing mark cannot alter it.
  tabs_->setCurrentWidget(entry->page);
  if (entry->sub_widget != nullptr) tab_stats_->sub_tabs->setCurrentWidget(entry->sub_widget);
  // Marks the sidebar even when the tabs were already on the right page and emitted no signal.
  sidebar_->set_current(entry->section, entry->sub);
}

void AppWindow::sync_sidebar() {
  QWidget* page = tabs_->currentWidget();
  // Stays null outside Stats, which matches the null sub_widget of the other pages' entries.
  QWidget* sub_widget = page == tab_stats_ ? tab_stats_->sub_tabs->currentWidget() : nullptr;
  for (const PageEntry& e : pages_) {
    if (e.page != page || e.sub_widget != sub_widget) continue;
    // An entry without a sub compares equal here, leaving the section alone to decide. For the
    // others, the mark is refreshed when either the section or its remembered sub differs, so a
    // sidebar that already agrees is left untouched.
    const QString remembered = e.sub.isEmpty() ? QString() : sidebar_->sub(e.section);
    if (e.section != sidebar_->section() || e.sub != remembered) {
      sidebar_->set_current(e.section, e.sub);
    }
    return;
  }
}

void AppWindow::update_folder_warning() {
  // The folders are read from the settings at each call, so calling this again after they change
  // is enough to update the label. Missing folders take precedence over the live-import warning,
  // as the label can show one message at a time.
  std::vector<std::string> dirs = config::get_hand_history_dirs();
  const size_t missing = core::parsers::missing_configured_folders(dirs).size();
  if (missing == 0) {
    // With every folder there, the label tells when live import could not watch them all.
    if (imports_ != nullptr && !imports_->watches_everything()) {
      folder_warning_lbl_->setText(QStringLiteral("⚠ Live import can't watch every folder"));
      folder_warning_lbl_->setToolTip(
          QStringLiteral("New hands there are still read by ↻ Refresh and at start-up"));
      folder_warning_lbl_->show();
    } else {
      folder_warning_lbl_->hide();
    }
    return;
  }
  // Set again because the live-import branch above may have replaced the tooltip in an earlier
  // call.
  folder_warning_lbl_->setToolTip(QStringLiteral("File > Manage Hand History Folders to fix this"));
  folder_warning_lbl_->setText(
      QStringLiteral("⚠ ") +
      QString::fromStdString(base::grouped_int(static_cast<long long>(missing))) +
      (missing == 1 ? QStringLiteral(" hand-history folder not found")
                    : QStringLiteral(" hand-history folders not found")));
  folder_warning_lbl_->show();
}

void AppWindow::update_no_hands_banner() {
  long long count = 0;
  {
    // The lock covers just the count, since workers may be using the database by now; it is
    // released before the widget is touched. The count has no "cash" filter, unlike the header's
    // first one, so a hand of another game type also hides the banner.
    std::lock_guard<std::recursive_mutex> guard(database::query_lock());
    count = db.hand_count();
  }
  no_hands_banner_->setVisible(count == 0);
}

// Compares resolved paths, so that different spellings of one file, through "..", or a symbolic
// link, count as the same. weakly_canonical also accepts a path whose last parts do not exist. If
// either path cannot be resolved, the answer is false.
bool AppWindow::is_open_database(const std::string& path) const {
  std::error_code ec;
  const auto mine = std::filesystem::weakly_canonical(db.db_path(), ec);
  if (ec) return false;
  const auto other = std::filesystem::weakly_canonical(path, ec);
  return !ec && mine == other;
}

void AppWindow::closeEvent(QCloseEvent* event) {
  // Set first, so that a late signal reaching apply_filters during the steps below does not start
  // new page loads.
  closing_ = true;
  tab_stats_->stop_analysis();
  // Cancelled before the wait, so that work finishing in the meantime does not call back into a
  // window that is closing.
  kit::cancel_async_callbacks_within(this);
  close_background_importer();
  // The wait comes after the stop and cancel steps and before the base class handles the event: db
  // is a reference the window does not own, so work using it should have ended before the window
  // goes away.
  kit::wait_for_async_work(this);
  QMainWindow::closeEvent(event);
}

}  // namespace quillrake::ui::app
