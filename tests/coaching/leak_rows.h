#pragma once

// Builders of synthetic hero rows and pool counts for the leak engine tests.

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/coaching/leak_records.h"
#include "core/coaching/leak_stats.h"

namespace quillrake::test {

using core::coaching::HeroRow;
using core::coaching::PoolCounts;

/// What every row of one batch shares.
struct RowSpec {
  std::vector<std::pair<std::string, std::optional<std::string>>> cells{};
  std::string stakes = "NL10";
  double pot_bb = 6.0;
  std::optional<double> facing_frac{};
  std::optional<double> solver_rate{};
  double profit_bb = 0.0;
  std::optional<std::string> board_class{};
};

/// Appends `count` rows of which `hits` are hits, spread evenly through the batch.
inline void add_rows(std::vector<HeroRow>& rows, int count, int hits, const RowSpec& spec) {
  for (int j = 0; j < count; ++j) {
    HeroRow r;
    r.hand_id = "h" + std::to_string(rows.size());
    r.stakes = spec.stakes;
    r.cells = spec.cells;
    r.hit =
        (static_cast<long long>(j + 1) * hits) / count > (static_cast<long long>(j) * hits) / count;
    r.pot_bb = spec.pot_bb;
    r.facing_frac = spec.facing_frac;
    r.solver_rate = spec.solver_rate;
    r.profit_bb = spec.profit_bb;
    r.board_class = spec.board_class;
    rows.push_back(std::move(r));
  }
}

/// Minute `m` from the start of 2024 as ISO text (months of 28 days are enough for ordering).
inline std::string minute_text(long long m) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "2024-%02lld-%02lldT%02lld:%02lld:00", 1 + m / (28 * 1440),
                1 + (m / 1440) % 28, (m / 60) % 24, m % 60);
  return buf;
}

/// Dates the rows so that every batch is spread evenly over the whole period (row i gets time
/// slot i * 7919 mod n), which keeps both halves and the recent fifth alike.
inline void spread_dates(std::vector<HeroRow>& rows) {
  const long long n = static_cast<long long>(rows.size());
  for (long long i = 0; i < n; ++i) {
    rows[static_cast<size_t>(i)].played_at = minute_text((i * 7919) % n);
  }
}

/// Dates the rows in their list order.
inline void dates_in_order(std::vector<HeroRow>& rows) {
  for (size_t i = 0; i < rows.size(); ++i) {
    rows[i].played_at = minute_text(static_cast<long long>(i));
  }
}

inline PoolCounts pool_at(long long k, long long n, const std::string& stakes = "NL10") {
  return PoolCounts{{stakes, {k, n}}};
}

}  // namespace quillrake::test
