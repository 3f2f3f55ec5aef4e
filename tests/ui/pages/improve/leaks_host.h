#pragma once

#include <QScrollArea>
#include <QString>
#include <string>

#include "database/poker_database.h"
#include "ui/pages/improve/leaks_page.h"

// The Leaks page hosted alone, as the Stats container hosts it: in a scroll page of its own,
// refreshed with a scope, drawn from the container's load. The load runs at once on the calling
// thread. Shared by the page's tests, its screenshot tool and its benchmark.
namespace quillrake::test {

/// What the container's load gives the Leaks page: its args (the hero's statistics in scope and
/// the three finders over the load) and the hero's GTO rows.
struct LeaksLoad {
  ui::improve::LeaksPageArgs args;
  ui::improve::GtoRows gto_rows;
};

/// The container's six queries of `scope` (three for tournaments) and the finders over them
/// (none without hands), under the query lock.
LeaksLoad load_leaks(database::PokerDatabase& db, const std::string& hero,
                     const ui::improve::LeaksScope& scope);

/// A scroll page (margins 16, 16, 16, 40) holding a LeaksPage.
class LeaksHost {
 public:
  LeaksHost(database::PokerDatabase& db, const QString& hero,
            const QString& currency = QStringLiteral("\u00a3"),
            ui::improve::LeaksPageHost host = {});
  ~LeaksHost();
  LeaksHost(const LeaksHost&) = delete;
  LeaksHost& operator=(const LeaksHost&) = delete;

  /// What the container's refresh does: the scope to the page, the engine's look-up, then the
  /// load drawn (as it would arrive later).
  void refresh(const ui::improve::LeaksScope& scope);
  void refresh(database::PokerDatabase& db, const ui::improve::LeaksScope& scope);
  /// The container's render step on a load of its own.
  void render(const LeaksLoad& load);

  QScrollArea* scroll() const { return scroll_; }
  ui::improve::LeaksPage* page() const { return page_; }
  database::PokerDatabase& db() const { return *db_; }
  const QString& hero() const { return hero_; }
  /// The last load drawn.
  const LeaksLoad& last_load() const { return last_; }

 private:
  database::PokerDatabase* db_;
  QString hero_;
  QString currency_;
  QScrollArea* scroll_;
  ui::improve::LeaksPage* page_;
  LeaksLoad last_;
};

}  // namespace quillrake::test
