/*
 * Builds database scopes from the stored filter: rows() takes the every-stake scope and narrows it
 * by stake, with both optional labels passed through text().
 */
#include "ui/pages/results/results_scope.h"

namespace quillrake::ui::pages::results {

namespace {

// Folds an empty string into absent, so same_view treats a stake of "" and no stake as equal.
std::optional<std::string> text(const std::optional<QString>& value) {
  if (!value || value->isEmpty()) return std::nullopt;
  return value->toStdString();
}

}  // namespace

database::Scope ResultsScope::rows() const { return rows_at_every_stake().at_stake(text(stake)); }

database::Scope ResultsScope::rows_at_every_stake() const {
  return database::Scope::of(hero.toStdString()).during(d_from, d_to).on_site(text(site));
}

bool ResultsScope::same_view(const ResultsScope& other) const {
  return hero == other.hero && d_from == other.d_from && d_to == other.d_to &&
         text(stake) == text(other.stake) && text(site) == text(other.site) &&
         game_type == other.game_type;
}

}  // namespace quillrake::ui::pages::results
