/*
 * Builds the values that say what a query covers and turns one into SQL conditions with their
 * parameters. The static makers settle whose rows are meant; the const methods return a changed
 * copy, so calls can be chained and the scope they start from stays as it was. scope_conditions
 * then adds a condition for a part only where the table names a column for it.
 */
#include "database/scope.h"

#include <utility>

namespace quillrake::database {

Scope Scope::of(std::string player) {
  Scope s;
  s.who = Who::player;
  s.player = std::move(player);
  return s;
}

Scope Scope::pool_of(std::string hero) {
  Scope s;
  s.who = Who::pool;
  s.player = std::move(hero);
  return s;
}

Scope Scope::group_of(std::vector<std::string> names) {
  Scope s;
  s.who = Who::group;
  s.group = std::move(names);
  return s;
}

// Both days are overwritten, so passing nullopt lifts a period set earlier.
Scope Scope::during(std::optional<base::Date> from, std::optional<base::Date> to) const {
  Scope s = *this;
  s.d_from = from;
  s.d_to = to;
  return s;
}

Scope Scope::at_stake(std::optional<std::string> label) const {
  Scope s = *this;
  s.stake = std::move(label);
  return s;
}

Scope Scope::on_site(std::optional<std::string> key) const {
  Scope s = *this;
  s.site = std::move(key);
  return s;
}

Scope Scope::of_type(std::optional<std::string> type) const {
  Scope s = *this;
  s.session_type = std::move(type);
  return s;
}

Scope Scope::at_position(std::optional<std::string> label) const {
  Scope s = *this;
  s.position = std::move(label);
  return s;
}

detail::Conditions scope_conditions(const Scope& scope, const ScopeColumns& columns) {
  detail::Conditions c;
  const auto column = [&](std::string_view name) {
    std::string out(columns.prefix);
    out += name;
    return out;
  };
  if (!columns.player.empty()) {
    switch (scope.who) {
      case Scope::Who::anyone:
        break;
      case Scope::Who::player:
        c.add(column(columns.player) + " = ?", scope.player);
        break;
      case Scope::Who::pool:
        c.add(column(columns.player) + " <> ?", scope.player);
        // With the default columns, pool_of("Hero") gives "s.player_name <> ?" with "Hero" as its
        // parameter; a row whose name is NULL matches neither this nor the equality above.
        break;
      case Scope::Who::group:
        // One JSON parameter for the whole list, so a large group never meets the limit on
        // parameters.
        c.add_in(column(columns.player), scope.group);
        break;
    }
  }
  if (!columns.played_at.empty()) c.add_period(column(columns.played_at), scope.d_from, scope.d_to);
  if (!columns.stake.empty()) c.add_if(column(columns.stake) + " = ?", scope.stake);
  if (!columns.site.empty()) c.add_if(column(columns.site) + " = ?", scope.site);
  if (!columns.session_type.empty())
    c.add_if(column(columns.session_type) + " = ?", scope.session_type);
  // The check comes first because the next line dereferences the optional.
  if (!columns.position.empty() && detail::given(scope.position))
    c.add_in(column(columns.position), detail::seat_labels(*scope.position));
  return c;
}

}  // namespace quillrake::database
