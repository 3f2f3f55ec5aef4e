#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "models/hand.h"

// Where the seats sit around the replayer's table and what its window is called.
namespace quillrake::core::replay {

/// Screen angles in degrees of the four anchor places, measured from the rightward axis towards
/// the downward one (90 is the bottom of the table; angles grow clockwise).
inline constexpr std::array<std::pair<std::string_view, double>, 4> SEAT_ANCHOR_ANGLE = {{
    {"bottom", 90.0},
    {"top", -90.0},
    {"left", 180.0},
    {"right", 0.0},
}};

/// Player name -> angle in degrees, in seat order. The seats keep their real order clockwise;
/// with `preferred_seat` one of the four anchors and the hero at the table the whole table turns
/// so the hero sits there, otherwise ("actual", or no hero) the lowest seat is at the bottom.
models::NameAmounts seat_angles(const models::Hand& hand, std::string_view hero,
                                std::string_view preferred_seat);

/// The game type without a trailing blind pair (" £0.10/£0.20" and the blanks around it),
/// trimmed; the game type unchanged when nothing would remain.
std::string clean_game_type(std::string_view game_type);

/// "Replayer for <site> Hand #<id> - <stakes> <context> - <game type>", the context being
/// "Tournament #<id>", "Tournament" or "<size>-max" (empty when the size is unknown or zero,
/// leaving two spaces before the second " - ").
std::string window_title(const models::Hand& hand);

}  // namespace quillrake::core::replay
