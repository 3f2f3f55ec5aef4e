#pragma once

#include <QString>
#include <optional>

#include "base/iso_datetime.h"
#include "database/scope.h"

namespace quillrake::database {
class PokerDatabase;
}

namespace quillrake::ui::pages::results {

/// The filter bar's scope as a results page received it at its last refresh: what its loads,
/// drill-downs and reports read.
struct ResultsScope {
  /// The profile's database (or the tour's example); null until the first refresh.
  database::PokerDatabase* db = nullptr;
  QString hero;
  base::Date d_from{2000, 1, 1};
  base::Date d_to{2000, 1, 1};
  /// The reporting currency's symbol, put before money.
  QString currency = QStringLiteral("\u00a3");
  /// A stakes label; absent (or empty) for every stake.
  std::optional<QString> stake;
  /// A site key; absent (or empty) for every site.
  std::optional<QString> site;
  /// "cash" or "tournament".
  QString game_type = QStringLiteral("cash");

  /// The hero's rows of the period, stake and site (no game type).
  database::Scope rows() const;
  /// The same without the stake: tournaments are not kept apart by stake.
  database::Scope rows_at_every_stake() const;
  /// Whether two refreshes show the same thing: hero, days, stake, site and game type (the
  /// database and the currency are not part of it).
  bool same_view(const ResultsScope& other) const;
};

}  // namespace quillrake::ui::pages::results
