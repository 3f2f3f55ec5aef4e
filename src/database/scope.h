#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/iso_datetime.h"
#include "database/query_conditions.h"

// What a query covers: whose rows, a period, a stake, a site, a game type and a position. Every
// query of the database layer takes one and turns it into the conditions of its statement; each
// part adds its condition only when it is given, and an empty text counts as absent. A query
// that does not select on some part (its header says which) leaves that part out.
namespace quillrake::database {

struct Scope {
  /// Whose rows the scope holds.
  enum class Who {
    anyone,  ///< every player's
    player,  ///< the rows of `player`
    pool,    ///< everyone's but `player`'s: the opponents beside the hero
    group,   ///< the rows of every name in `group`
  };

  Who who = Who::anyone;
  std::string player;
  std::vector<std::string> group;
  /// First and last day, both included; the period applies only when both are given.
  std::optional<base::Date> d_from;
  std::optional<base::Date> d_to;
  /// A stakes label as stored in the rows.
  std::optional<std::string> stake;
  /// A site key.
  std::optional<std::string> site;
  /// "cash" or "tournament".
  std::optional<std::string> session_type;
  /// A position label; "SB" stands for the small blind and the heads-up button ("BTN/SB").
  std::optional<std::string> position;

  /// One player's rows.
  static Scope of(std::string player);
  /// Everyone's rows but the hero's.
  static Scope pool_of(std::string hero);
  /// The rows of every listed player.
  static Scope group_of(std::vector<std::string> names);
  /// Every player's rows.
  static Scope anyone() { return {}; }

  /// The same scope with another period, stake, site, game type or position.
  Scope during(std::optional<base::Date> from, std::optional<base::Date> to) const;
  Scope at_stake(std::optional<std::string> label) const;
  Scope on_site(std::optional<std::string> key) const;
  Scope of_type(std::optional<std::string> type) const;
  Scope at_position(std::optional<std::string> label) const;

  /// Both days are given.
  bool has_period() const { return d_from.has_value() && d_to.has_value(); }

  bool operator==(const Scope&) const = default;
};

/// The columns a table names the scope's parts with, each written as `prefix` + name. A part
/// whose column is empty has none in that table and adds no condition.
struct ScopeColumns {
  std::string_view prefix = "s.";
  std::string_view player = "player_name";
  std::string_view played_at = "played_at";
  std::string_view stake = "stakes_label";
  std::string_view site = "source";
  std::string_view session_type = "session_type";
  std::string_view position = "position";
};

/// The columns of the stats rows under the alias `s`, as every stats query names them.
inline constexpr ScopeColumns STATS_ROW_COLUMNS{};

/// The columns of the preflop matchup lines under the alias `m`: they hold cash hands alone and
/// name the player's seat otherwise, so game type and position add nothing there.
inline constexpr ScopeColumns MATCHUP_LINE_COLUMNS{
    .prefix = "m.", .session_type = "", .position = ""};

/// The scope's conditions, in this order, each only when its part is given: whose rows (player
/// equal, different or in the list), the period (from the first day at midnight up to, not
/// including, the day after the last), stake, site, game type, position.
detail::Conditions scope_conditions(const Scope& scope,
                                    const ScopeColumns& columns = STATS_ROW_COLUMNS);

}  // namespace quillrake::database
