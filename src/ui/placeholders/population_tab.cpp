/*
 * Shows one card with the hand count for the filter bar's scope, combining the hero stored at
 * construction with the filters of each refresh. The loading, counting and error texts all come
 * from the shared loader.
 */
#include "ui/placeholders/population_tab.h"

#include <QVBoxLayout>

#include "database/poker_database.h"
#include "ui/placeholders/page_scope.h"

namespace quillrake::ui::placeholders {

PopulationTab::PopulationTab(const QString& hero, database::PokerDatabase& db,
                             const QString& currency, QWidget* parent)
    : QWidget(parent), hero_(hero), db_(db), currency_(currency) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  card_ = new ScopeCard(QStringLiteral("Population"), this);
  layout->addWidget(card_);
}

void PopulationTab::refresh(const base::Date& d_from, const base::Date& d_to,
                            const std::optional<QString>& stake, const std::optional<QString>& site,
                            const QString& game_type) {
  const PageScope scope{hero_, d_from, d_to, stake, site, game_type};
  // No game type is singled out here: a tournament scope is counted in the same way as a cash one.
  load_hand_count(*this, {card_}, db_, scope);
}

}  // namespace quillrake::ui::placeholders
