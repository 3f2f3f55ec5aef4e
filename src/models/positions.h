#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "models/hand.h"

namespace quillrake::models {

/// Player name -> position label ("BTN", "SB", ...).
using PositionMap = std::map<std::string, std::string, std::less<>>;

namespace detail {
inline constexpr std::string_view LABELS_2[] = {"BTN/SB", "BB"};
inline constexpr std::string_view LABELS_3[] = {"BTN", "SB", "BB"};
inline constexpr std::string_view LABELS_4[] = {"BTN", "SB", "BB", "CO"};
inline constexpr std::string_view LABELS_5[] = {"BTN", "SB", "BB", "UTG", "CO"};
inline constexpr std::string_view LABELS_6[] = {"BTN", "SB", "BB", "UTG", "MP", "CO"};
}  // namespace detail

/// Position labels by number of seated players, button first then clockwise (seat order).
/// Index is the count; entries 0 and 1 are empty, and there is none for seven or more.
inline constexpr std::array<std::span<const std::string_view>, 7> POSITION_LABELS = {{
    {},
    {},
    detail::LABELS_2,
    detail::LABELS_3,
    detail::LABELS_4,
    detail::LABELS_5,
    detail::LABELS_6,
}};

/// The labels for `seated` players; empty when there are none (fewer than 2, more than 6).
std::span<const std::string_view> position_labels(size_t seated);

/// Postflop acting rank (later acts higher): SB 0, BB 1, UTG 2, MP 3, CO 4, BTN and BTN/SB 5.
inline constexpr std::array<std::pair<std::string_view, int>, 7> POSTFLOP_RANK = {{
    {"SB", 0},
    {"BB", 1},
    {"UTG", 2},
    {"MP", 3},
    {"CO", 4},
    {"BTN", 5},
    {"BTN/SB", 5},
}};

/// The postflop rank of a label; nullopt for an unknown label.
std::optional<int> postflop_rank(std::string_view label);

/// Labels every player with a seat number, counting seats upwards from the button and wrapping
/// round; only the order of seat numbers matters. Empty when there is no button seat, nobody sits
/// on it, or the seated count has no labels.
PositionMap assign_positions(const Hand& hand);

/// True when `player` acts after `other` postflop; false when either has no label.
bool has_position_on(const PositionMap& positions, std::string_view player, std::string_view other);

/// Whether `player` acts after every other name of `live_players` postflop (the player's own name
/// is skipped; no other names gives true). nullopt when the player or any other live name has no
/// label.
std::optional<bool> is_last_to_act(const PositionMap& positions, std::string_view player,
                                   std::span<const std::string> live_players);

}  // namespace quillrake::models
