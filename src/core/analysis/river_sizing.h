#pragma once

#include <array>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/hand.h"

// How often the pool's river bettors showed a strong hand, by the size of the last river bet
// against the pot before it. Counted over loaded hand records for the Pool Insights report.
namespace quillrake::core::analysis {

/// A range of bet ÷ pot-before ratios: `low` included, `high` excluded.
struct SizingBucket {
  std::string_view label;
  double low;
  double high;
};

/// The buckets in order; a ratio below 0.33 belongs to none.
inline constexpr std::array<SizingBucket, 3> SIZING_BUCKETS{{
    {"33-50% pot", 0.33, 0.5},
    {"50-100% pot", 0.5, 1.0},
    {"100%+ pot (overbet)", 1.0, std::numeric_limits<double>::infinity()},
}};

/// The shown hands of one bucket: strong when the best five cards make three of a kind or
/// better, weak otherwise.
struct BucketCounts {
  std::string_view label;
  long long strong = 0;
  long long weak = 0;
  bool operator==(const BucketCounts&) const = default;
};

/// Every bucket of SIZING_BUCKETS, in that order, with its counts.
using RiverSizingCounts = std::array<BucketCounts, SIZING_BUCKETS.size()>;

/// Counts each hand whose last river bet, raise or all-in (a call all-in included) was made by
/// a player other than `exclude_player` who showed two hole cards on a full board, in the bucket
/// of that action's chips over the pot before it. A hand counts at most once; one without such
/// an action, outside every bucket, with a bettor not seated, fewer than five board cards, or
/// cards that cannot be ranked counts nowhere.
RiverSizingCounts classify_river_sizing_vs_strength(
    const std::vector<models::Hand>& hands,
    const std::optional<std::string>& exclude_player = std::nullopt);

namespace detail {

/// The last river action that put chips in with a bet, raise or all-in.
struct RiverBet {
  std::string player;
  double chips = 0.0;       ///< what the action added (a raise: over the raiser's river chips)
  double pot_before = 0.0;  ///< every chip in before it, earlier river chips included
  bool operator==(const RiverBet&) const = default;
};

/// The hand's last river bet, in the hand's money unit; none when nobody bet, raised or went
/// all-in on the river with chips added.
std::optional<RiverBet> river_bet_and_pot_before(const models::Hand& hand);

/// Index into SIZING_BUCKETS of bet ÷ pot before; none for a pot of 0 or less or a ratio below
/// every bucket.
std::optional<size_t> sizing_bucket(double bet, double pot_before);

}  // namespace detail

}  // namespace quillrake::core::analysis
