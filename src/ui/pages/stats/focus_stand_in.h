#pragma once

#include <QString>
#include <QWidget>

#include "ui/kit/async_runner.h"

namespace quillrake::database {
class PokerDatabase;
}

namespace quillrake::ui::placeholders {
class ScopeCard;
}

namespace quillrake::ui::stats {

/// The Focus page until it is built: what the Stats container asks of it (reload, the three
/// analysis relays, the rebuild request), over the database and hero it was built with. A
/// reload counts the hero's cash hands, all of them whatever the filter bar says, on its own
/// channel.
class FocusStandIn : public QWidget, public kit::AsyncRunner {
  Q_OBJECT
 public:
  FocusStandIn(const QString& hero, database::PokerDatabase& db, QWidget* parent = nullptr);

  /// Reloads the page's own state.
  void refresh();
  void stop_analysis();
  void pause_analysis();
  void resume_analysis();

  placeholders::ScopeCard* card() const { return card_; }
  /// How many reloads were asked for.
  int refresh_count() const { return refreshes_; }
  bool paused() const { return paused_; }
  bool stopped() const { return stopped_; }

 Q_SIGNALS:
  /// The page asks for Rebuild Stats Database.
  void rebuildRequested();

 private:
  QString hero_;
  database::PokerDatabase& db_;
  placeholders::ScopeCard* card_;
  int refreshes_ = 0;
  bool paused_ = false;
  bool stopped_ = false;
};

}  // namespace quillrake::ui::stats
