/*
 * Builds a page with a single card and fills it for the filter bar's scope. The hero is fixed at
 * construction, so a refresh brings only dates, stake, site and game type. A tournament scope ends
 * in a fixed message without touching the database; other game types go through the shared
 * background count.
 */
#include "ui/placeholders/data_analysis_tab.h"

#include <QVBoxLayout>

#include "database/poker_database.h"
#include "ui/placeholders/page_scope.h"

namespace quillrake::ui::placeholders {

DataAnalysisTab::DataAnalysisTab(const QString& hero, database::PokerDatabase& db,
                                 const QString& currency, QWidget* parent)
    : QWidget(parent), hero_(hero), db_(db), currency_(currency) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  card_ = new ScopeCard(QStringLiteral("Data Analysis"), this);
  layout->addWidget(card_);
}

void DataAnalysisTab::refresh(const base::Date& d_from, const base::Date& d_to,
                              const std::optional<QString>& stake,
                              const std::optional<QString>& site, const QString& game_type) {
  const PageScope scope{hero_, d_from, d_to, stake, site, game_type};
  if (game_type == QLatin1String("tournament")) {
    // Cash only: shown at once, and a load still running for an earlier scope is dropped.
    cancel_async_callbacks();
    card_->show_message(scope, QStringLiteral("Data Analysis covers cash games only."));
    return;
  }
  // The tab passes itself as the runner, so this load runs on the same channel whose callbacks the
  // tournament branch cancels.
  load_hand_count(*this, {card_}, db_, scope);
}

}  // namespace quillrake::ui::placeholders
