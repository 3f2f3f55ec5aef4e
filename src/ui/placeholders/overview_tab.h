#pragma once

#include <QString>
#include <QWidget>
#include <optional>

#include "base/iso_datetime.h"
#include "ui/kit/async_runner.h"

namespace quillrake::database {
class PokerDatabase;
}

namespace quillrake::ui::placeholders {

class ScopeCard;

/// The Overview page until its real content lands: it names itself and its scope and counts the
/// hero's hands in that scope on its "default" channel.
class OverviewTab : public QWidget, public kit::AsyncRunner {
  Q_OBJECT
 public:
  explicit OverviewTab(QWidget* parent = nullptr);

  /// Stores the scope and counts the hero's hands in it in the background; returns at once.
  void refresh(database::PokerDatabase& db, const QString& hero, const base::Date& d_from,
               const base::Date& d_to, const QString& currency, const std::optional<QString>& stake,
               const std::optional<QString>& site, const QString& game_type);
  /// The currency symbol of the last refresh.
  const QString& currency() const { return currency_; }

  ScopeCard* card() const { return card_; }

 private:
  QString currency_;
  ScopeCard* card_;
};

}  // namespace quillrake::ui::placeholders
