/*
 * Shows one scope card that fills the page without margins; each refresh keeps the currency, packs
 * the hero and filters into a PageScope and leaves the counting to load_hand_count.
 */
#include "ui/placeholders/sessions_tab.h"

#include <QVBoxLayout>

#include "database/poker_database.h"
#include "ui/placeholders/page_scope.h"

namespace quillrake::ui::placeholders {

SessionsTab::SessionsTab(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  card_ = new ScopeCard(QStringLiteral("Sessions"), this);
  layout->addWidget(card_);
}

void SessionsTab::refresh(database::PokerDatabase& db, const QString& hero,
                          const base::Date& d_from, const base::Date& d_to, const QString& currency,
                          const std::optional<QString>& stake, const std::optional<QString>& site,
                          const QString& game_type) {
  // The currency stays with the page: the scope passed to load_hand_count is not given it.
  currency_ = currency;
  const PageScope scope{hero, d_from, d_to, stake, site, game_type};
  load_hand_count(*this, {card_}, db, scope);
}

}  // namespace quillrake::ui::placeholders
