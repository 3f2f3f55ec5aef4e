/*
 * Shows one card and counts the hero's hands for it off the calling thread. Unlike a page that
 * stores its hero and database, this one receives both on each refresh, and it starts the job
 * itself instead of using the shared loader.
 */
#include "ui/placeholders/overview_tab.h"

#include <QVBoxLayout>

#include "database/poker_database.h"
#include "ui/placeholders/page_scope.h"

namespace quillrake::ui::placeholders {

OverviewTab::OverviewTab(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  card_ = new ScopeCard(QStringLiteral("Overview"), this);
  layout->addWidget(card_);
}

void OverviewTab::refresh(database::PokerDatabase& db, const QString& hero,
                          const base::Date& d_from, const base::Date& d_to, const QString& currency,
                          const std::optional<QString>& stake, const std::optional<QString>& site,
                          const QString& game_type) {
  currency_ = currency;
  const PageScope scope{hero, d_from, d_to, stake, site, game_type};
  // The job captures this pointer and a copy of the scope, not the reference parameters, so the
  // database must outlive the job.
  database::PokerDatabase* database = &db;
  // Set before the job starts, so that the loading text cannot overwrite a result.
  card_->show_loading(scope);
  run_async([database, scope] { return count_hero_hands(*database, scope); },
            [this, scope](long long hands) { card_->show_count(scope, hands); },
            [this, scope](const QString& message) {
              card_->show_message(scope, QStringLiteral("Couldn't load: ") + message);
            });
}

}  // namespace quillrake::ui::placeholders
