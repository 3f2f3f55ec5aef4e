#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "models/hand.h"

// Synthetic six-handed cash hands so the program can be tried without hand histories of one's
// own. The poker is simplified (weighted random decisions, a random winner, no hole cards), but
// every hand follows the action and amount conventions of parsed hands.
namespace quillrake::core::parsers {

/// The hero's name in every demo hand.
inline constexpr std::string_view DEMO_HERO = "DemoHero";

/// Hands Load Demo Data generates, and its seed.
inline constexpr int DEMO_HAND_COUNT = 3000;
inline constexpr std::uint64_t DEMO_SEED = 42;

/// `n` hands in time order, ids "demo-0" onward, source "demo", currency "£", starting at
/// 2026-01-01 18:00. Deterministic: the same seed gives the same hands, and the first k hands do
/// not depend on `n`.
std::vector<models::Hand> generate_demo_hands(int n = DEMO_HAND_COUNT,
                                              std::uint64_t seed = DEMO_SEED);

}  // namespace quillrake::core::parsers
