// The guided tour's way into the main window.
#include "ui/app/app_window.h"
#include "ui/app/tour_overlay.h"

namespace quillrake::ui::app {

// Lends the tour the window's widgets, database and two actions. The pointers and the captured
// this stay owned by the window, so the result must not be used after it is gone.
TourWindow AppWindow::tour_window() {
  TourWindow w;
  w.window = this;
  w.central = centralWidget();
  w.db = &db;
  w.hero = hero;
  w.tabs = tabs_;
  w.tab_overview = tab_overview_;
  w.tab_sessions = tab_sessions_;
  w.tab_stats = tab_stats_;
  w.tab_population = tab_population_;
  w.filter_bar = filter_bar_;
  w.refresh_btn = refresh_btn_;
  w.show_page = [this](const QString& section, const QString& sub) { show_page(section, sub); };
  w.apply_filters = [this] { apply_filters(); };
  return w;
}

void AppWindow::take_tour() {
  // A second request during a tour is ignored.
  if (_tour && _tour->running()) return;
  _tour = new TourOverlay(*this);
  _tour->start();
}

}  // namespace quillrake::ui::app
