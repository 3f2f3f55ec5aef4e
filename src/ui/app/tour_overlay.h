#pragma once

#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/iso_datetime.h"
#include "core/parsers/demo_hands.h"

class QFrame;
class QLabel;
class QPushButton;
class QTabWidget;

namespace quillrake::database {
class PokerDatabase;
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
}

namespace quillrake::ui::app {

class AppWindow;

/// What the tour reaches of the main window: the pages it switches and fills, the widgets it
/// spotlights, and the two window calls it makes. Filled by AppWindow::tour_window.
struct TourWindow {
  /// The main window, whose running page work gates freeing the example database.
  QWidget* window = nullptr;
  QWidget* central = nullptr;
  database::PokerDatabase* db = nullptr;
  QString hero;
  QTabWidget* tabs = nullptr;
  pages::results::OverviewTab* tab_overview = nullptr;
  pages::results::SessionsTab* tab_sessions = nullptr;
  stats::StatsTab* tab_stats = nullptr;
  population::PopulationTab* tab_population = nullptr;
  QWidget* filter_bar = nullptr;
  QPushButton* refresh_btn = nullptr;
  /// The window's show_page(section, sub).
  std::function<void(const QString& section, const QString& sub)> show_page;
  /// The window's _apply_filters: every page reloads for the filter bar's scope.
  std::function<void()> apply_filters;
};

/// The example data a step loads into its page while the profile holds no hands.
struct TourExample {
  database::PokerDatabase& db;
  QString hero;
  base::Date d_from;
  base::Date d_to;
};

/// One step of the tour.
struct TourStep {
  QString title;
  QString text;
  /// The widget to spotlight; absent for none.
  std::function<QWidget*(const TourWindow&)> target;
  /// Run before the step is shown (page switches).
  std::function<void(const TourWindow&)> before_show;
  /// Loads example data into a page; absent for a step that presents no page.
  std::function<void(const TourWindow&, const TourExample&)> example_refresh;
};

/// The hero of the example hands.
inline constexpr std::string_view EXAMPLE_HERO = core::parsers::DEMO_HERO;
/// The first day of the example period; the last is the day the tour started.
inline constexpr base::Date EXAMPLE_D_FROM{2000, 1, 1};

/// The eleven steps, Welcome to You're all set.
extern const std::vector<TourStep> TOUR_STEPS;

/// Walks a new player through the main window: a dark overlay over the window's central widget
/// with a rounded spotlight round the widget a step talks about, and a callout card with the
/// step's counter, title, text and Skip, Back and Next. The overlay takes every mouse press, so
/// nothing underneath can be used while it runs. On a profile without hands, the steps that
/// present a page fill it from an in-memory example database, marked by a green banner; the
/// pages get their real data back when the tour ends. An overlay serves one run and deletes
/// itself when it ends. Logs go to "ui.tour".
class TourOverlay : public QWidget {
  Q_OBJECT
 public:
  static constexpr int SPOTLIGHT_MARGIN = 8;
  static constexpr int SPOTLIGHT_RADIUS = 10;
  static constexpr int CALLOUT_WIDTH = 440;
  static constexpr int BANNER_HEIGHT = 26;
  static constexpr int EXAMPLE_HAND_COUNT = 300;
  static constexpr int EXAMPLE_EV_ITERATIONS = 100;
  /// How often a finished tour looks whether its example database may be freed.
  static constexpr int RELEASE_POLL_MS = 50;

  /// Hidden until start; a child of the window's central widget.
  explicit TourOverlay(AppWindow& window);
  ~TourOverlay() override;

  /// Runs `steps` (TOUR_STEPS when empty) from the first. Example mode is decided here: on when
  /// the window's database holds no hands.
  void start(std::vector<TourStep> steps = {});
  /// Ends the tour: hides the overlay, gives the pages their real data back when example data
  /// was shown, and deletes the overlay later. The example database is closed and freed once no
  /// page work of the window runs any more.
  void finish();

  /// A new in-memory database holding the example hands (equity at 100 iterations, no hero).
  static std::unique_ptr<database::PokerDatabase> build_example_database();

  bool running() const { return running_; }
  int current_index() const { return index_; }
  int step_count() const { return static_cast<int>(steps_.size()); }
  /// The spotlit widget's rectangle in the central widget's coordinates; null for none.
  QRect spotlight() const { return spotlight_; }
  bool example_mode() const { return example_mode_; }
  /// The example database while this tour or its release holds it; expired once freed.
  std::weak_ptr<database::PokerDatabase> example_database() const { return example_weak_; }

  QFrame* callout() const { return callout_; }
  QLabel* banner() const { return banner_; }
  QLabel* step_label() const { return step_lbl_; }
  QLabel* title_label() const { return title_lbl_; }
  QLabel* text_label() const { return text_lbl_; }
  QPushButton* skip_button() const { return skip_btn_; }
  QPushButton* back_button() const { return back_btn_; }
  QPushButton* next_button() const { return next_btn_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void show_step();
  void next();
  void back();
  void place();
  /// Builds the example database when none exists yet; false when building it failed.
  bool ensure_example_database();

  TourWindow window_;
  std::vector<TourStep> steps_;
  int index_ = 0;
  bool running_ = false;
  QRect spotlight_;
  bool example_mode_ = false;
  base::Date example_d_to_;
  bool example_failed_ = false;
  std::shared_ptr<database::PokerDatabase> example_db_;
  std::weak_ptr<database::PokerDatabase> example_weak_;

  QFrame* callout_;
  QLabel* banner_;
  QLabel* step_lbl_;
  QLabel* title_lbl_;
  QLabel* text_lbl_;
  QPushButton* skip_btn_;
  QPushButton* back_btn_;
  QPushButton* next_btn_;
};

}  // namespace quillrake::ui::app
