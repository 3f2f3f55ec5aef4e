/*
 * Builds a tab widget with five sub-pages, each holding one scope card, and keeps the two flags
 * that say whether the analyses are paused or stopped. A refresh packs its filters into one
 * PageScope and makes a single load_hand_count call for the whole set of cards. The cards_ array
 * ties the parts together: its index order is the tab order.
 */
#include "ui/placeholders/stats_tab.h"

#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include "database/poker_database.h"
#include "ui/placeholders/page_scope.h"

namespace quillrake::ui::placeholders {

namespace {

// The scroll area takes ownership of the card through setWidget, which is why the cards can be
// created without a parent.
QScrollArea* scroll_holding(ScopeCard* card, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(card);
  return scroll;
}

}  // namespace

StatsTab::StatsTab(const QString& hero, database::PokerDatabase& db, const QString& currency,
                   QWidget* parent)
    : QWidget(parent), hero_(hero), db_(db), currency_(currency) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  sub_tabs = new QTabWidget(this);
  layout->addWidget(sub_tabs);

  cards_ = {new ScopeCard(QStringLiteral("Stats › Overall")),
            new ScopeCard(QStringLiteral("Stats › By Position")),
            new ScopeCard(QStringLiteral("Stats › Trend")),
            new ScopeCard(QStringLiteral("Improve › Leaks")),
            new ScopeCard(QStringLiteral("Improve › Focus"))};
  overall_scroll = scroll_holding(cards_[0], sub_tabs);
  position_scroll = scroll_holding(cards_[1], sub_tabs);
  trend_page = new QWidget(sub_tabs);
  // The trend card sits in a plain widget, not a scroll area; adding it to the layout gives it
  // trend_page as parent.
  auto* trend_layout = new QVBoxLayout(trend_page);
  trend_layout->setContentsMargins(0, 0, 0, 0);
  trend_layout->addWidget(cards_[2]);
  overview_scroll = scroll_holding(cards_[3], sub_tabs);
  study_scroll = scroll_holding(cards_[4], sub_tabs);

  sub_tabs->addTab(overall_scroll, QStringLiteral("Overall"));
  sub_tabs->addTab(position_scroll, QStringLiteral("By Position"));
  sub_tabs->addTab(trend_page, QStringLiteral("Trend"));
  sub_tabs->addTab(overview_scroll, QStringLiteral("Leaks"));
  sub_tabs->addTab(study_scroll, QStringLiteral("Focus"));
}

void StatsTab::refresh(database::PokerDatabase& db, const QString& hero, const base::Date& d_from,
                       const base::Date& d_to, const QString& currency,
                       const std::optional<QString>& stake, const std::optional<QString>& site,
                       const QString& game_type) {
  currency_ = currency;
  const PageScope scope{hero, d_from, d_to, stake, site, game_type};
  load_hand_count(*this, {cards_.begin(), cards_.end()}, db, scope);
}

// Clears paused_ too, so a stopped page doesn't also report itself as paused; resume_analysis
// leaves stopped_ set.
void StatsTab::stop_analysis() {
  stopped_ = true;
  paused_ = false;
}

void StatsTab::pause_analysis() { paused_ = true; }

void StatsTab::resume_analysis() { paused_ = false; }

}  // namespace quillrake::ui::placeholders
