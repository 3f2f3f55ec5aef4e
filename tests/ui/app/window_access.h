/*
 * Copies private pointers out of the main window and its import glue, so that tests can reach them
 * without public accessors on those classes. The copies pass no ownership: they are good only
 * while the window lives, and a member that is replaced later needs a fresh call. The window
 * fixture asks anew each time through its own small wrappers.
 */
#pragma once

#include "ui/app/app_window.h"
#include "ui/app/window_import_glue.h"

namespace quillrake::ui::app {

/// The tests' one way to the main window's widgets and to its imports' watcher and importer,
/// which are private to them; both name this struct their friend.
struct WindowTestAccess {
  /// The window's pieces, as they are when asked.
  struct Parts {
    QTabWidget* tabs;
    pages::results::OverviewTab* tab_overview;
    pages::results::SessionsTab* tab_sessions;
    stats::StatsTab* tab_stats;
    population::PopulationTab* tab_population;
    data_analysis::DataAnalysisTab* tab_data_analysis;
    kit::HeaderBanner* header;
    kit::LoadingBar* loading_bar;
    QWidget* filter_bar;
    QComboBox* period_cb;
    QComboBox* stakes_cb;
    QComboBox* site_cb;
    GameTypeToggle* game_type_toggle;
    QLabel* info_lbl;
    QPushButton* refresh_btn;
    QLabel* folder_warning_lbl;
    QLabel* header_hands_lbl;
    QFrame* no_hands_banner;
    QPushButton* banner_import_btn;
    QPushButton* banner_manage_btn;
    kit::SidebarNav* sidebar;
    QAction* import_files_action;
    QAction* import_folder_action;
    QAction* manage_folders_action;
    QAction* report_bug_action;
    QShortcut* refresh_shortcut;
    // Unlike the raw pointers above, a QPointer turns null by itself once its object is deleted,
    // so check it before each use.
    QPointer<TourOverlay> tour;
  };

  // The braces fill Parts by position, so this list must keep the order of the fields. Swapping
  // two neighbours of one type, such as the three combo boxes, would still compile and hand tests
  // the wrong widget.
  static Parts of(const AppWindow& w) {
    return {w.tabs_,
            w.tab_overview_,
            w.tab_sessions_,
            w.tab_stats_,
            w.tab_population_,
            w.tab_data_analysis_,
            w.header_,
            w.loading_bar_,
            w.filter_bar_,
            w.period_cb_,
            w.stakes_cb_,
            w.site_cb_,
            w.game_type_toggle_,
            w.info_lbl_,
            w.refresh_btn_,
            w.folder_warning_lbl_,
            w.header_hands_lbl_,
            w.no_hands_banner_,
            w.banner_import_btn_,
            w.banner_manage_btn_,
            w.sidebar_,
            w.import_files_action_,
            w.import_folder_action_,
            w.manage_folders_action_,
            w.report_bug_action_,
            w.refresh_shortcut_,
            w._tour};
  }

  static LiveFolderWatcher* live_watcher(const WindowImportGlue& imports) {
    return imports._live_watcher;
  }
  static BackgroundImporter* importer(const WindowImportGlue& imports) {
    return imports._bg_import;
  }
};

}  // namespace quillrake::ui::app
