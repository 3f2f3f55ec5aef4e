#pragma once

#include <array>
#include <string_view>

#include "base/json_writer.h"

namespace quillrake::core::coaching {

/// How one starting hand is played in one preflop spot: three fractions from 0 to 1. From the
/// solver reference "fold" is the remainder of the other two (never below 0, not rounded); from
/// real play each value is the share of the counted decisions.
struct ActionMix {
  double fold = 0.0;
  double call = 0.0;
  double raise = 0.0;

  /// The keys in their shown and stored order.
  static constexpr std::array<std::string_view, 3> KEYS{"fold", "call", "raise"};

  /// The value under "fold", "call" or "raise"; nullptr for any other key.
  const double* find(std::string_view key) const {
    if (key == "fold") return &fold;
    if (key == "call") return &call;
    if (key == "raise") return &raise;
    return nullptr;
  }
  double* find(std::string_view key) {
    return const_cast<double*>(static_cast<const ActionMix&>(*this).find(key));
  }

  friend bool operator==(const ActionMix&, const ActionMix&) = default;
};

/// {"fold": .., "call": .., "raise": ..} in that order.
inline base::Json to_json(const ActionMix& mix) {
  base::Json out = base::Json::object();
  out["fold"] = mix.fold;
  out["call"] = mix.call;
  out["raise"] = mix.raise;
  return out;
}

}  // namespace quillrake::core::coaching
