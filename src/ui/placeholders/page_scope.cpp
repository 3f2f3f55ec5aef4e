/*
 * Turns a page's filter scope into a database count and into the text on its card. A load puts
 * every card into the loading state, runs the count through the runner, then writes either the
 * number or the error. Each of these updates rewrites the scope line too, so a card's count and
 * scope always come from the same request.
 */
#include "ui/placeholders/page_scope.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include "base/number_text.h"
#include "database/stats_queries.h"
#include "models/sites.h"
#include "ui/kit/theme.h"

namespace quillrake::ui::placeholders {

namespace {

// Keeps "no filter" apart from a filter with empty text: an unset value stays unset, while an
// empty string becomes a set, empty one.
std::optional<std::string> to_std(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  return text->toStdString();
}

}  // namespace

long long count_hero_hands(database::PokerDatabase& db, const PageScope& scope) {
  return database::stats_row_count(db, database::Scope::of(scope.hero.toStdString())
                                           .during(scope.d_from, scope.d_to)
                                           .at_stake(to_std(scope.stake))
                                           .on_site(to_std(scope.site))
                                           .of_type(scope.game_type.toStdString()));
}

QString scope_text(const PageScope& scope) {
  const QString sep = QStringLiteral("  ·  ");
  const QString stake = scope.stake ? *scope.stake : QStringLiteral("All Stakes");
  const QString site = scope.site
                           ? QString::fromStdString(models::site_label(scope.site->toStdString()))
                           : QStringLiteral("All Sites");
  // Any game type other than "tournament" reads as Cash here, while the count passes the type on
  // unchanged.
  const QString game = scope.game_type == QLatin1String("tournament")
                           ? QStringLiteral("Tournaments")
                           : QStringLiteral("Cash");
  return scope.hero + sep + QString::fromStdString(base::format_date(scope.d_from)) +
         QStringLiteral(" → ") + QString::fromStdString(base::format_date(scope.d_to)) + sep +
         stake + sep + site + sep + game;
}

// The labels are made without a parent; adding them to the layout installed on the inner frame
// makes that frame their owner. The stretch at the end takes the spare height, so the card stays
// at the top of the page.
ScopeCard::ScopeCard(const QString& title, QWidget* parent) : QWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(16, 16, 16, 16);
  auto* card = new QFrame(this);
  card->setObjectName(QStringLiteral("card"));
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->setSpacing(8);
  title_ = kit::lbl(title, 18, kit::TEXT, true);
  scope_ = kit::lbl(QString(), 13, kit::TEXT, false, true);
  count_ = kit::lbl(QString(), 15, kit::GREEN, true);
  layout->addWidget(title_);
  layout->addWidget(scope_);
  layout->addWidget(count_);
  outer->addWidget(card);
  outer->addStretch(1);
}

QString ScopeCard::title() const { return title_->text(); }
QString ScopeCard::scope_line() const { return scope_->text(); }
QString ScopeCard::count_line() const { return count_->text(); }

void ScopeCard::show_loading(const PageScope& scope) {
  scope_->setText(scope_text(scope));
  count_->setText(QStringLiteral("Loading..."));
}

// Only exactly 1 takes the singular: 1 gives "1 hand in scope", 0 gives "0 hands in scope".
void ScopeCard::show_count(const PageScope& scope, long long hands) {
  scope_->setText(scope_text(scope));
  count_->setText(
      QString::fromStdString(base::grouped_int(hands)) +
      (hands == 1 ? QStringLiteral(" hand in scope") : QStringLiteral(" hands in scope")));
}

void ScopeCard::show_message(const PageScope& scope, const QString& message) {
  scope_->setText(scope_text(scope));
  count_->setText(message);
}

void load_hand_count(kit::AsyncRunner& runner, std::vector<ScopeCard*> cards,
                     database::PokerDatabase& db, const PageScope& scope) {
  for (ScopeCard* card : cards) card->show_loading(scope);
  database::PokerDatabase* database = &db;
  // The callbacks hold their own copies of the card list and the scope, because they can run after
  // this function has returned. Only the pointers are copied, not the cards.
  runner.run_async([database, scope] { return count_hero_hands(*database, scope); },
                   [cards, scope](long long hands) {
                     for (ScopeCard* card : cards) card->show_count(scope, hands);
                   },
                   [cards, scope](const QString& message) {
                     for (ScopeCard* card : cards) {
                       card->show_message(scope, QStringLiteral("Couldn't load: ") + message);
                     }
                   });
}

}  // namespace quillrake::ui::placeholders
