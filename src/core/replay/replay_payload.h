#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "base/json_writer.h"
#include "models/hand.h"

// The replayer page's data: every step of every hand computed and formatted in advance, so the
// page draws what it is given and derives no pot, stack, fold or card state of its own.
namespace quillrake::core::replay {

/// The five replayer settings as one consistent set.
struct ReplayerSettings {
  bool hide_names = false;
  bool show_known = true;
  bool show_hero = true;
  std::string preferred_seat = "bottom";
  bool chips_in_bb = true;
  bool operator==(const ReplayerSettings&) const = default;
};

/// The five settings read from the settings store, each once.
ReplayerSettings read_replayer_settings();

/// Card size on the page, px.
inline constexpr int CARD_W = 42;
inline constexpr int CARD_H = 58;

/// Suit -> top and bottom colour of a card face.
inline constexpr std::array<std::tuple<std::string_view, std::string_view, std::string_view>, 4>
    CARD_GRADIENT = {{
        {"♥", "#ff6b6b", "#c62828"},
        {"♦", "#5b9dff", "#1a56c4"},
        {"♣", "#4fd17a", "#1f7a3f"},
        {"♠", "#7a8290", "#3a3f47"},
    }};

/// Bet chips by size: upper bound in big blinds (exclusive), number of discs, disc colour.
inline constexpr std::array<std::tuple<double, int, std::string_view>, 6> CHIP_TIERS = {{
    {0.75, 1, "#e8e8ec"},
    {1.5, 1, "#3fae52"},
    {4.0, 2, "#2f6fd1"},
    {10.0, 3, "#2b2d31"},
    {25.0, 4, "#8a4fd1"},
    {1e18, 5, "#d13f3f"},
}};

/// CARD_GRADIENT as a JSON object from suit to [top, bottom].
base::Json card_gradient_json();
/// CHIP_TIERS as a JSON list of [bound, discs, colour].
base::Json chip_tiers_json();

/// The card back: a 42 x 58 SVG with rounded corners, a dark fill, a lattice of faint diagonal
/// lines and a thin dark outline.
std::string card_back_svg();
/// card_back_svg as "data:image/svg+xml;base64,..." (made once).
const std::string& card_back_data_uri();

/// Colour of a position badge: the button yellow, the small blind blue, the big blind red, any
/// other label (or none) dim.
std::string_view pos_color(std::string_view position);

/// The page payload of `hands` shown from `start_index`, with `hero` as the subject, formatted
/// with `settings`: hero, start_index, settings, preferred_seat_choices and one entry per hand
/// with its seats and every step (events + 1 entries).
base::Json build_payload(std::span<const models::Hand> hands, std::string_view hero,
                         size_t start_index, const ReplayerSettings& settings);

/// The page payload with the settings as stored now (each read once): the list shown from
/// `start_index`, or `hand` alone at index 0 when the list is empty.
base::Json build_payload(const models::Hand& hand, std::string_view hero,
                         std::span<const models::Hand> hand_list = {}, size_t start_index = 0);

/// The played time as "2024-03-05 21:07", or "—" when the hand has none.
std::string played_minute_text(const models::Hand& hand);

/// "Hand 1 of 3  ·  2024-03-05 21:07" for hand `index` (from 0) of `count`; "—" for the time
/// when the hand has none.
std::string combo_label(const models::Hand& hand, size_t index, size_t count);

}  // namespace quillrake::core::replay
