#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

#include "ui/app/periods.h"
#include "ui/kit/async_runner.h"

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QShortcut;
class QTabWidget;
class QDragEnterEvent;
class QDropEvent;

namespace quillrake::database {
class PokerDatabase;
}

namespace quillrake::ui::kit {
class HeaderBanner;
class LoadingBar;
class SidebarNav;
}  // namespace quillrake::ui::kit

namespace quillrake::ui::data_analysis {
class DataAnalysisTab;
}

namespace quillrake::ui::pages::results {
class OverviewTab;
class SessionsTab;
}  // namespace quillrake::ui::pages::results

namespace quillrake::ui::population {
class PopulationTab;
}

namespace quillrake::ui::stats {
class StatsTab;
}  // namespace quillrake::ui::stats

namespace quillrake::ui::dialogs {
class UpdateController;
}  // namespace quillrake::ui::dialogs

namespace quillrake::ui::app {

class GameTypeToggle;
class TourOverlay;
struct TourWindow;
class WindowImportGlue;

/// The one main window: the header (logo row and filter bar) with its loading strip, the
/// navigation sidebar, the no-hands banner and the five pages, built once for the hero, the
/// profile database and the currency, which stay fixed for its life. It owns the menus and the
/// shortcuts and shuts its background work down in a fixed order when it closes. Logs go to
/// "ui.app_window".
class AppWindow : public QMainWindow, public kit::AsyncRunner {
  Q_OBJECT
 public:
  AppWindow(const QString& hero, database::PokerDatabase& db,
            const QString& currency = QStringLiteral("£"), QWidget* parent = nullptr);
  ~AppWindow() override;

  /// Shows the page registered for (section, sub); an empty sub on a section with sub-pages
  /// opens the sidebar's remembered one. Only registered pairs may be passed. Marks the sidebar
  /// without a signal.
  void show_page(const QString& section, const QString& sub = QString());

  /// Reads the filter bar and refreshes every page, in the pages' order; does nothing once the
  /// window is closing.
  void apply_filters();
  /// The logo row's warning about configured folders that do not exist, or else that live
  /// import cannot watch them all.
  void update_folder_warning();
  /// The banner shows exactly while the database holds no hand.
  void update_no_hands_banner();

  // Menu actions.
  void switch_profile();
  void open_settings();
  void backup_my_data();
  void restore_from_backup();
  void verify_database_health();
  void rebuild_stats_database();
  void open_diagnostics();
  void load_demo_data();
  void getting_started();
  /// Starts the guided tour; one already running goes on.
  void take_tour();
  /// What the tour reaches of the window.
  TourWindow tour_window();
  void about();

  bool is_closing() const { return closing_; }

  /// Imports exactly the given files, folders and .zip archives and shows what it did.
  void import_paths(const QStringList& paths);

  /// Refresh, the picked and dropped imports and the live import.
  WindowImportGlue& imports() const { return *imports_; }
  /// The update checks of the Update menu and the daily one.
  dialogs::UpdateController& updates() const { return *updates_; }

  const QString hero;
  database::PokerDatabase& db;
  const QString currency;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  friend class TourOverlay;        // the tour drives the pages it shows
  friend struct WindowTestAccess;  // the tests' way to the widgets

  struct PageEntry {
    QString section;
    QString sub;
    QWidget* page;
    QWidget* sub_widget;  // the Stats container's sub-page, else null
  };

  QString hands_text(long long count) const;
  void build_menus();
  QWidget* build_filter_bar();
  void build_no_hands_banner();
  /// Connects Refresh, the imports of the File menu and the banner, and Report a Bug.
  void connect_imports();
  void sync_sidebar();
  const PageEntry* find_page(const QString& section, const QString& sub) const;
  /// Whether the database file `path` is the one this window has open.
  bool is_open_database(const std::string& path) const;

  // The filter bar's steps: period -> sites -> stakes -> apply_filters, each list loaded on
  // the window's one "default" channel so that a newer load drops an older one's result.
  void _on_period_changed();
  DayRange _current_date_range() const;
  /// None for "All Sites" (or an empty text), else the shown site's key.
  std::optional<std::string> _current_site() const;
  QString _current_game_type() const;
  void _on_sites_loaded(const std::vector<std::string>& sources);
  void _on_site_changed();
  void _on_game_type_changed();
  void _reload_stakes();
  void _on_stakes_loaded(const std::vector<std::string>& stakes);
  /// "Hero: {hero}  |  {count:,} hands loaded" with the stored hands of that game type.
  void _update_header_hands_label(const QString& game_type);

  // The live import's glue (folder watcher and background importer).
  void apply_live_watch();
  void close_background_importer();
  void reopen_background_importer();
  void pause_background_importer();
  void resume_background_importer();
  /// Closes the database once no page's worker reads it, the importer closed and analysis
  /// paused; take_database_back undoes it when what needed the files fails.
  void release_database();
  void take_database_back();

  QTabWidget* tabs_;
  pages::results::OverviewTab* tab_overview_;
  pages::results::SessionsTab* tab_sessions_;
  stats::StatsTab* tab_stats_;
  population::PopulationTab* tab_population_;
  data_analysis::DataAnalysisTab* tab_data_analysis_;

  kit::HeaderBanner* header_;
  kit::LoadingBar* loading_bar_;
  QWidget* filter_bar_;
  QComboBox* period_cb_;
  QComboBox* stakes_cb_;
  QComboBox* site_cb_;
  GameTypeToggle* game_type_toggle_;
  QLabel* info_lbl_;
  QPushButton* refresh_btn_;  // "↻ Refresh"
  QLabel* folder_warning_lbl_;
  QLabel* header_hands_lbl_;
  QFrame* no_hands_banner_;
  // The banner's "Import Hand Files..." and "Manage Folders..." buttons.
  QPushButton* banner_import_btn_;
  QPushButton* banner_manage_btn_;
  kit::SidebarNav* sidebar_;
  dialogs::UpdateController* updates_;
  /// The tour overlay last started, until it deletes itself.
  QPointer<TourOverlay> _tour;

  // The File menu's imports, Report a Bug and Refresh's shortcut, connected by connect_imports.
  QAction* import_files_action_;
  QAction* import_folder_action_;
  QAction* manage_folders_action_;
  QAction* report_bug_action_;
  QShortcut* refresh_shortcut_;
  WindowImportGlue* imports_ = nullptr;

  std::vector<PageEntry> pages_;
  bool closing_ = false;
  std::optional<DayRange> custom_range_;
  QString last_period_text_;
};

}  // namespace quillrake::ui::app
