#pragma once

#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "base/iso_datetime.h"
#include "ui/kit/async_runner.h"

class QLabel;

namespace quillrake::database {
class PokerDatabase;
}

// What the stand-in pages share until the real pages replace them: the filter bar's scope, the
// count of the hero's hands in it, and a card that names the page and its scope.
namespace quillrake::ui::placeholders {

/// The filter bar's scope as one page received it.
struct PageScope {
  QString hero;
  base::Date d_from;
  base::Date d_to;
  std::optional<QString> stake;
  std::optional<QString> site;
  QString game_type;
};

/// The hero's stats rows in the scope (one per hand). Runs on the caller's thread; the caller
/// holds the query lock.
long long count_hero_hands(database::PokerDatabase& db, const PageScope& scope);

/// "DemoHero  ·  2026-01-01 → 2026-01-31  ·  All Stakes  ·  All Sites  ·  Cash".
QString scope_text(const PageScope& scope);

/// A card naming one page, its scope and the hand count in it.
class ScopeCard : public QWidget {
  Q_OBJECT
 public:
  explicit ScopeCard(const QString& title, QWidget* parent = nullptr);

  /// The page's title line.
  QString title() const;
  /// The scope line, empty until the first load.
  QString scope_line() const;
  /// The count line: "{n:,} hands in scope", "Loading..." or a message.
  QString count_line() const;

  void show_loading(const PageScope& scope);
  void show_count(const PageScope& scope, long long hands);
  void show_message(const PageScope& scope, const QString& message);

 private:
  QLabel* title_;
  QLabel* scope_;
  QLabel* count_;
};

/// Shows `cards` loading, then counts the hero's hands in `scope` on `runner`'s "default"
/// channel and shows the count, or "Couldn't load: " and the message, on every card. The cards
/// belong to the runner's widget, so they outlive any delivery.
void load_hand_count(kit::AsyncRunner& runner, std::vector<ScopeCard*> cards,
                     database::PokerDatabase& db, const PageScope& scope);

}  // namespace quillrake::ui::placeholders
