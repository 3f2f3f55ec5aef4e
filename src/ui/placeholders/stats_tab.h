#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <optional>

#include "base/iso_datetime.h"
#include "ui/kit/async_runner.h"

class QScrollArea;
class QTabWidget;

namespace quillrake::database {
class PokerDatabase;
}

namespace quillrake::ui::placeholders {

class ScopeCard;

/// The Stats container until its real sub-pages land: five sub-pages (Overall, By Position,
/// Trend, and the Improve section's Leaks and Focus) that name themselves and the scope, filled
/// by one background load on its "default" channel.
class StatsTab : public QWidget, public kit::AsyncRunner {
  Q_OBJECT
 public:
  StatsTab(const QString& hero, database::PokerDatabase& db, const QString& currency,
           QWidget* parent = nullptr);

  /// Stores the scope and reloads every sub-page through one background load; returns at once.
  void refresh(database::PokerDatabase& db, const QString& hero, const base::Date& d_from,
               const base::Date& d_to, const QString& currency, const std::optional<QString>& stake,
               const std::optional<QString>& site, const QString& game_type);

  /// Stops the Leaks and Focus analyses for good (the window is closing).
  void stop_analysis();
  /// Holds the analyses back while the stats are rebuilt.
  void pause_analysis();
  /// Lets them run again after a rebuild, whether it succeeded or not.
  void resume_analysis();

  bool analysis_paused() const { return paused_; }
  bool analysis_stopped() const { return stopped_; }
  /// The currency symbol of the last refresh, else the one it was built with.
  const QString& currency() const { return currency_; }

  /// The five sub-pages, in tab order; their tab bar is the window's to hide.
  QTabWidget* sub_tabs;
  QScrollArea* overall_scroll;
  QScrollArea* position_scroll;
  QWidget* trend_page;
  QScrollArea* overview_scroll;
  QScrollArea* study_scroll;

  /// The card of each sub-page, in tab order.
  const std::array<ScopeCard*, 5>& cards() const { return cards_; }

 Q_SIGNALS:
  /// The Focus page asks for Rebuild Stats Database.
  void rebuildRequested();

 private:
  QString hero_;
  database::PokerDatabase& db_;
  QString currency_;
  bool paused_ = false;
  bool stopped_ = false;
  std::array<ScopeCard*, 5> cards_{};
};

}  // namespace quillrake::ui::placeholders
