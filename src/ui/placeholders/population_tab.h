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

/// The Population page until its real content lands: it names itself and its scope and counts the
/// hero's hands in that scope on its "default" channel.
class PopulationTab : public QWidget, public kit::AsyncRunner {
  Q_OBJECT
 public:
  PopulationTab(const QString& hero, database::PokerDatabase& db, const QString& currency,
                QWidget* parent = nullptr);

  /// Stores the scope and counts the hero's hands in it in the background; returns at once.
  void refresh(const base::Date& d_from, const base::Date& d_to,
               const std::optional<QString>& stake, const std::optional<QString>& site,
               const QString& game_type);

  ScopeCard* card() const { return card_; }

 private:
  QString hero_;
  database::PokerDatabase& db_;
  QString currency_;
  ScopeCard* card_;
};

}  // namespace quillrake::ui::placeholders
